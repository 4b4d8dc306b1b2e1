// Bringing another application forward: an installed application by its
// desktop-file id (launched the way the desktop launches it, which also
// raises a running one), a program by its path, a web address in the default
// browser. No shell is involved and failures are not reported beyond the
// Boolean.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace AppLauncher {

// Launches the application whose desktop entry has id `desktopId` in one of
// `folders`; false when there is no such entry or it could not start.
bool launchDesktopId(const QString& desktopId, const QStringList& folders);
// Starts the program at `path` (an executable file) with no arguments, or
// hands any other existing file to its default application; false when the
// path does not exist or nothing started.
bool openPath(const QString& path);
// Opens `url` (http or https only) in the default browser.
bool openWebAddress(const QUrl& url);

} // namespace AppLauncher
