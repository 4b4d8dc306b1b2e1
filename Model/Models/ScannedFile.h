// One file or folder row of the index, as every query of the store returns it
// and every feature passes it around. Identity: `id` (the row id).
#pragma once

#include <QString>
#include <QMetaType>
#include <QVariant>
#include <optional>

struct ScannedFile {
    qint64 id = 0;
    QString name;                 // last path component; empty when NULL
    QString path;                 // absolute path, unique in the index
    QString ext;                  // extension as recorded by the scanner
    std::optional<QString> group; // type group; absent when the row has none
    qint64 size = 0;
    double modified = 0;          // seconds since 1970 (whole seconds)
    bool isPackage = false;
    bool isDir = false;
    double accessed = 0;          // seconds since 1970; 0 when not known

    bool operator==(const ScannedFile&) const = default;
};

// One folder row as the scanner produces it, stored in `dir_index`.
struct DirRow {
    QString path;
    QString name;
    qint64 childCount = 0;
    QString content; // children's names joined by spaces, at most 280 characters
    // When the walk listed the folder to its end and kept every entry of it
    // that is not hidden: the start of that walk (seconds since 1970), so a
    // folder not modified since then still holds exactly the entries the
    // index has below it. 0 when the walk left an entry out or did not list
    // the folder itself.
    qint64 listedWholeAt = 0;
};

// Its members hold no pointer into the row itself, so lists move rows bytewise.
Q_DECLARE_TYPEINFO(ScannedFile, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(ScannedFile)

// A row as QML reads it: a plain object with the field names as keys
// (FileRowModel::toMap).
QVariant toQml(const ScannedFile& v);
