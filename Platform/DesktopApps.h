// Installed applications as the desktop knows them: desktop entries (*.desktop)
// in the XDG application folders, found by their desktop-file id, and programs
// found by name on PATH and in the user's own bin folders. The search's list of
// applications (Model/Search/DesktopApps.h) and the assistant-client detection
// (Model/Access/LocalClients.h) both read the desktop through here.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace DesktopApps {

struct Entry {
    QString name; // Name=
    QString path; // the .desktop file
    QString exec; // Exec= as written
    QString icon; // Icon=: a theme icon name or an absolute path
};

// The desktop's application folders, highest precedence first: the user's,
// then $XDG_DATA_DIRS, then the flatpak exports (the user's, the system's).
QStringList applicationFolders();
// The [Desktop Entry] group of one file; nothing for a file that is not a
// shown application (Type other than Application, NoDisplay, Hidden, no Name).
std::optional<Entry> readEntry(const QString& path);

// The entry of the installed application with desktop-file id `id`
// ("code.desktop", "com.visualstudio.code.desktop") in the first of `folders`
// that has the id; a Hidden entry there counts as uninstalled. Entries marked
// NoDisplay still count: the application is installed, only not listed.
std::optional<Entry> findEntry(const QString& id, const QStringList& folders = applicationFolders());

// Where programs of the user are looked for: every folder of $PATH, then
// ~/.local/bin and ~/bin.
QStringList programFolders();
// The executable file `name` (a bare name) in the first of `folders` that has
// one; nothing when none has.
std::optional<QString> findProgram(const QString& name, const QStringList& folders = programFolders());

} // namespace DesktopApps
