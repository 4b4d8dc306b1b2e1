#include "Model/Shell/FileOpener.h"

#include "Model/Thumbnails/DesktopThumbnails.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QUrl>

namespace {

// Types the desktop would run rather than show.
bool isRunnable(const QMimeType& mime)
{
    static const QStringList runnable{
        QStringLiteral("application/x-desktop"),        QStringLiteral("application/x-executable"),
        QStringLiteral("application/x-pie-executable"), QStringLiteral("application/x-sharedlib"),
        QStringLiteral("application/x-shellscript"),    QStringLiteral("application/x-perl"),
        QStringLiteral("application/x-ruby"),           QStringLiteral("text/x-python"),
        QStringLiteral("text/x-python3"),               QStringLiteral("application/vnd.appimage"),
        QStringLiteral("application/x-iso9660-appimage"), QStringLiteral("application/x-msdownload"),
        QStringLiteral("application/x-ms-dos-executable"), QStringLiteral("application/x-ms-shortcut"),
        QStringLiteral("application/x-bat"),            QStringLiteral("application/x-java-archive"),
        QStringLiteral("application/x-flatpak"),        QStringLiteral("application/vnd.debian.binary-package"),
    };
    for (const QString& t : runnable)
        if (mime.inherits(t))
            return true;
    return false;
}

QStringList applicationFolders()
{
    return DesktopThumbnails::applicationFolders() << QStringLiteral("/var/lib/flatpak/exports/share/applications");
}

bool isInstalledApplication(const QString& path)
{
    if (!path.endsWith(QLatin1String(".desktop")))
        return false;
    const QString folder = QFileInfo(path).canonicalPath();
    for (const QString& d : applicationFolders())
        if (!folder.isEmpty() && folder == QFileInfo(d).canonicalFilePath())
            return true;
    return false;
}

} // namespace

namespace FileOpener {

Action decide(const QString& path, const QString& ext, bool isPackage)
{
    if (ext == QLatin1String("app"))
        return isInstalledApplication(path) ? Action::launchApplication : Action::reveal;
    if (isPackage)
        return Action::reveal;
    QMimeDatabase db;
    if (isRunnable(db.mimeTypeForFile(path)))
        return Action::reveal;
    return Action::open;
}

void reveal(const QString& path)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

void open(const QString& path, const QString& ext, bool isPackage)
{
    switch (decide(path, ext, isPackage)) {
    case Action::reveal:
        reveal(path);
        return;
    case Action::launchApplication:
        // gio launches a desktop entry the way the desktop does, without a shell.
        if (!QProcess::startDetached(QStringLiteral("/usr/bin/gio"), {QStringLiteral("launch"), path}))
            QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        return;
    case Action::open:
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        return;
    }
}

} // namespace FileOpener
