// What an output of a file action looked like when the action made it, so
// that undo removes only what is still the action's own work: a copy the user
// has since edited, or a folder that has since received other files, is not
// deleted outright.
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

struct OutputStamp {
    QString path;
    qint64 size = 0;      // bytes (a folder: of everything in it)
    qint64 modified = 0;  // milliseconds since 1970 (a folder: its own time)
    QString tree;         // a folder: a digest of every entry's name, kind, size and time

    bool operator==(const OutputStamp&) const = default;

    // The item at `path` as it is now (links are not followed); none when nothing is there.
    static std::optional<OutputStamp> of(const QString& path);
    // Whether the item at `path` is still as stamped.
    bool unchanged() const;

    QJsonObject toJson() const;
    static std::optional<OutputStamp> fromJson(const QJsonValue& json);
};
