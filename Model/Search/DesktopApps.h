// Installed applications: the desktop entries (*.desktop) of the XDG data
// folders, offered to every search as entries with negative ids. Opening one
// starts it the way the desktop does (FileOpener, through gio). The entries
// themselves are read by Platform/DesktopApps.h.
#pragma once

#include "Model/Models/ScannedFile.h"
#include "Platform/DesktopApps.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace DesktopApps {

// Every shown application of `folders` (walked four levels deep), one per
// desktop-file id (the first folder wins), in name order, as entries with
// ids -1, -2, ...: ext "app", group "Applications", a package.
QList<ScannedFile> load(const QStringList& folders);
// The applications whose lower-cased name contains every word of `text`;
// names starting with the first word first, then by name; at most `limit`.
QList<ScannedFile> matches(const QList<ScannedFile>& apps, const QString& text, int limit);

} // namespace DesktopApps
