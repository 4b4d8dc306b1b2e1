#include "Platform/Desktop/AppLauncher.h"

#include "Platform/DesktopApps.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>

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

} // namespace AppLauncher
