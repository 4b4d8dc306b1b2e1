// Bringing another application forward: an installed application by its
// desktop-file id (launched the way the desktop launches it, which also
// raises a running one), a program by its path, a web address in the default
// browser. No shell reads a path or an address, and failures are not
// reported beyond the Boolean (or, for a web address, the answer).
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QObject;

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

// The same through `opener` (default: xdg-open on PATH or in /usr/bin),
// telling `done` on the main thread whether the browser took the address:
// true once the opener exits with success, false when it cannot start, fails
// or crashes. An opener still running after `waitMs` has started a browser
// that keeps it (some desktops' openers wait for it): that counts as opened.
// `done` is not called when `context` is destroyed first; the opener itself
// is never killed (WatchedLaunch).
void openWebAddress(const QUrl& url, QObject* context, std::function<void(bool opened)> done,
                    const QString& opener = {}, int waitMs = 10000);

} // namespace AppLauncher
