#include "Platform/Desktop/AppLauncher.h"

#include "Platform/Desktop/WatchedLaunch.h"
#include "Platform/DesktopApps.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace AppLauncher {

bool launchDesktopId(const QString& desktopId, const QStringList& folders)
{
    const std::optional<DesktopApps::Entry> entry = DesktopApps::findEntry(desktopId, folders);
    if (!entry)
        return false;
    // gio runs the entry's Exec= as the desktop does, without a shell.
    return QProcess::startDetached(QStringLiteral("/usr/bin/gio"), {QStringLiteral("launch"), entry->path});
}

bool openPath(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    if (info.isFile() && info.isExecutable())
        return QProcess::startDetached(info.absoluteFilePath(), {});
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

bool openWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return false;
    return QDesktopServices::openUrl(url);
}

void openWebAddress(const QUrl& url, QObject* context, std::function<void(bool opened)> done, const QString& opener,
                    int waitMs)
{
    // Told on the next turn of the event loop, as an opener's answer is.
    const auto notOpened = [context, done] {
        QTimer::singleShot(0, context, [done] {
            if (done)
                done(false);
        });
    };
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        notOpened();
        return;
    }
    QString program = opener;
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"), {QStringLiteral("/usr/bin")});
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    // The opener is never stopped from here: one that runs the browser in
    // the foreground is let go with it once the watch is over.
    const bool started = WatchedLaunch::start(program, {url.toString(QUrl::FullyEncoded)}, waitMs, context,
                                              [done](const WatchedLaunch::Outcome& outcome) {
                                                  if (done)
                                                      done(outcome.succeeded());
                                              });
    if (!started)
        notOpened();
}

} // namespace AppLauncher
