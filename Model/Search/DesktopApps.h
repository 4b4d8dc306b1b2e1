// Installed applications: the desktop entries (*.desktop) of the XDG data
// folders, offered to every search as entries with negative ids. Opening one
// starts it the way the desktop does (FileOpener, through gio).
#pragma once

#include "Model/Models/ScannedFile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace DesktopApps {

struct Entry {
    QString name;     // Name=
    QString path;     // the .desktop file
    QString exec;     // Exec= as written
};

// The desktop's application folders, highest precedence first (the user's,
// then $XDG_DATA_DIRS), and the system's flatpak exports.
QStringList applicationFolders();
// The [Desktop Entry] group of one file; nothing for a file that is not a
// shown application (Type other than Application, NoDisplay, Hidden, no Name).
std::optional<Entry> readEntry(const QString& path);
// Every shown application of `folders` (walked four levels deep), one per
// desktop-file id (the first folder wins), in name order, as entries with
// ids -1, -2, ...: ext "app", group "Applications", a package.
QList<ScannedFile> load(const QStringList& folders);
// The applications whose lower-cased name contains every word of `text`;
// names starting with the first word first, then by name; at most `limit`.
QList<ScannedFile> matches(const QList<ScannedFile>& apps, const QString& text, int limit);

} // namespace DesktopApps
