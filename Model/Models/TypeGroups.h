// The vocabulary the index classifies files with: nine built-in type groups
// with their extension lists and colours, layered under the user's own groups.
// Used by the directory walk (to stamp each file's group), the screens and
// enrichment. Everything is constant except `customGroups`, which the custom
// groups feature replaces as a whole.
#pragma once

#include "Model/Models/Vesperin.h"

#include <QColor>
#include <QJsonObject>
#include <QJsonValue>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QList>
#include <optional>

// A type group of the user's own. Identity: `name`. Stored as a JSON object
// with exactly the keys "name", "colorHex" and "exts" (all required).
struct CustomGroup {
    QString name;
    QString colorHex; // six hex digits, with or without "#"
    QStringList exts; // without dots, lower-cased when saved

    QJsonObject toJson() const;
    // Strict: every key must be present with the right type.
    static std::optional<CustomGroup> fromJson(const QJsonValue& v);
    // A whole list fails when any element fails.
    static std::optional<QList<CustomGroup>> listFromJson(const QByteArray& data);
    static QByteArray listToJson(const QList<CustomGroup>& groups);
};

// A group's colour for both appearances: built-in groups take palette hues
// that differ between light and dark; a custom group uses its one colour for both.
using GroupColor = TokenPair;

namespace TypeGroups {

struct Entry {
    QString name;
    GroupColor color;
};

// The nine built-in groups in display order.
const QList<Entry>& builtinOrder();
// Lower-case extension -> built-in group name (114 extensions).
const QHash<QString, QString>& map();

// The user's groups; consulted before the built-in map. Thread-safe to read
// and replace (the walk reads it from its own thread).
QList<CustomGroup> customGroups();
void setCustomGroups(const QList<CustomGroup>& groups);

// The group of an extension (any case, no dot); custom groups first.
std::optional<QString> group(const QString& ext);
// Whether a file is a picture (a photo or image: the Images or RAW group of
// its extension's built-in type, else the group the index gave it), whose
// tile waits for its thumbnail behind a photo placeholder; any other file, a
// folder too, shows its type instead.
bool isPicture(const QString& ext, const std::optional<QString>& indexedGroup, bool isDir);
// Built-in groups in order, then the custom groups in list order.
QList<Entry> order();
// Every extension of the named group: built-in ones (in no particular order),
// then those of custom groups with that name, lower-cased.
QStringList extensions(const QString& groupName);
// Colour of the first group in `order()` with that exact name; the muted
// foreground colour when none matches or no name is given.
GroupColor color(const std::optional<QString>& groupName);

} // namespace TypeGroups
