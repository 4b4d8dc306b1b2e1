#include "Platform/Desktop/FileOpener.h"

#include "Platform/Desktop/WatchedLaunch.h"
#include "Platform/Paths.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QSet>
#include <QUrl>

namespace {

// Types the desktop would run, install or hand to a launcher rather than show.
bool isRunnableType(const QMimeType& mime)
{
    static const QStringList runnable{
        // Programs, libraries and scripts.
        QStringLiteral("application/x-executable"), QStringLiteral("application/x-pie-executable"),
        QStringLiteral("application/x-sharedlib"), QStringLiteral("application/x-object"),
        QStringLiteral("application/x-shellscript"), QStringLiteral("application/x-csh"),
        QStringLiteral("application/x-perl"), QStringLiteral("application/x-ruby"),
        QStringLiteral("text/x-python"), QStringLiteral("text/x-python3"), QStringLiteral("application/x-php"),
        QStringLiteral("application/x-java-archive"), QStringLiteral("application/vnd.appimage"),
        QStringLiteral("application/x-iso9660-appimage"),
        // Launchers.
        QStringLiteral("application/x-desktop"), QStringLiteral("application/x-java-jnlp-file"),
        QStringLiteral("application/x-ms-shortcut"), QStringLiteral("application/x-ms-application"),
        // Installers and packages.
        QStringLiteral("application/vnd.debian.binary-package"), QStringLiteral("application/x-rpm"),
        QStringLiteral("application/x-redhat-package-manager"), QStringLiteral("application/vnd.snap"),
        QStringLiteral("application/x-flatpak"), QStringLiteral("application/vnd.flatpak"),
        QStringLiteral("application/vnd.flatpak.ref"), QStringLiteral("application/vnd.flatpak.repo"),
        QStringLiteral("application/vnd.android.package-archive"), QStringLiteral("application/x-xpinstall"),
        // Windows programs and scripts (run through Wine where it is installed).
        QStringLiteral("application/x-msdownload"), QStringLiteral("application/x-ms-dos-executable"),
        QStringLiteral("application/x-msdos-program"), QStringLiteral("application/x-ms-ne-executable"),
        QStringLiteral("application/x-msi"), QStringLiteral("application/x-ole-storage-msi"),
        QStringLiteral("application/x-bat"), QStringLiteral("text/vbscript"),
    };
    for (const QString& t : runnable)
        if (mime.inherits(t))
            return true;
    return false;
}

// Names that run, install or launch something, also where the type database
// does not know them or reads their content as something else (a snap is a
// squashfs image, an .msi an OLE document).
bool hasRunnableExtension(const QString& path)
{
    static const QSet<QString> extensions{
        QStringLiteral("appimage"), QStringLiteral("run"), QStringLiteral("bin"), QStringLiteral("sh"),
        QStringLiteral("bash"), QStringLiteral("zsh"), QStringLiteral("csh"), QStringLiteral("ksh"),
        QStringLiteral("fish"), QStringLiteral("command"), QStringLiteral("py"), QStringLiteral("pl"),
        QStringLiteral("rb"), QStringLiteral("jar"), QStringLiteral("jnlp"), QStringLiteral("desktop"),
        QStringLiteral("deb"), QStringLiteral("rpm"), QStringLiteral("snap"), QStringLiteral("flatpak"),
        QStringLiteral("flatpakref"), QStringLiteral("flatpakrepo"), QStringLiteral("apk"), QStringLiteral("xpi"),
        QStringLiteral("exe"), QStringLiteral("com"), QStringLiteral("scr"), QStringLiteral("pif"),
        QStringLiteral("msi"), QStringLiteral("msp"), QStringLiteral("msix"), QStringLiteral("appx"),
        QStringLiteral("bat"), QStringLiteral("cmd"), QStringLiteral("lnk"), QStringLiteral("vbs"),
        QStringLiteral("vbe"), QStringLiteral("wsf"), QStringLiteral("ps1"), QStringLiteral("reg"),
        QStringLiteral("application"),
    };
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 && extensions.contains(name.mid(dot + 1).toLower());
}

// Content that runs whatever the name says: an ELF program, a script with a
// "#!" line, a Windows program, a desktop entry.
bool hasRunnableContent(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(64);
    return head.startsWith("\x7f" "ELF") || head.startsWith("#!") || head.startsWith("MZ") ||
           head.trimmed().startsWith("[Desktop Entry]");
}

// True when opening the item would run or install something: a file with an
// execute permission, runnable content, or a runnable or installer type.
bool isRunnable(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return false;
    if (info.isFile() && (info.permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther)))
        return true;
    if (hasRunnableExtension(path) || hasRunnableContent(path))
        return true;
    QMimeDatabase db;
    return isRunnableType(db.mimeTypeForFile(path)) ||
           isRunnableType(db.mimeTypeForFile(path, QMimeDatabase::MatchContent));
}

QStringList applicationFolders()
{
    return Paths::applicationFolders() << QStringLiteral("/var/lib/flatpak/exports/share/applications");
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

std::function<void(const QString&)>& failureReporter()
{
    static std::function<void(const QString&)> report;
    return report;
}

void reportFailure(const QString& text)
{
    if (failureReporter())
        failureReporter()(text);
}

// How the desktop's opener is used (setOpenerWatchMs, setOpenThroughUrlHandler).
struct OpenerSettings {
    int watchMs = 10'000;
    bool throughUrlHandler = false;
};

OpenerSettings& openerSettings()
{
    static OpenerSettings settings;
    return settings;
}

// Hands `target` (a file or a folder) to the desktop's opener and tells
// `failure` when it did not open: xdg-open ends with a non-zero status when
// no program takes the target (3 when it finds none, 4 when the one it found
// failed). An opener still running when the watch is over has become, or
// waits on, the program that shows the target, and is let go to stay open.
void openWithOpener(const QString& target, const QString& failure)
{
    const bool started = WatchedLaunch::start(QStringLiteral("xdg-open"), {target}, openerSettings().watchMs, nullptr,
                                              [failure](const WatchedLaunch::Outcome& outcome) {
                                                  if (!outcome.succeeded())
                                                      reportFailure(failure);
                                              });
    if (!started)
        reportFailure(failure);
}

} // namespace

namespace FileOpener {

void setFailureReporter(std::function<void(const QString& message)> report)
{
    failureReporter() = std::move(report);
}

QString noFileManagerText(const QString& path)
{
    const QFileInfo info(path);
    const QString name = info.fileName().isEmpty() ? path : info.fileName();
    // Where the item is comes first: after a restore or an export that
    // succeeded, the missing file manager is no failure of that work.
    return QStringLiteral("“") + name + QStringLiteral("” is in ") + QDir::toNativeSeparators(info.absolutePath())
        + QStringLiteral(" — no file manager opened to show it.");
}

QString noFileManagerText(const QStringList& paths)
{
    if (paths.size() < 2)
        return noFileManagerText(paths.value(0));
    QStringList folders;
    for (const QString& p : paths) {
        const QString folder = QDir::toNativeSeparators(QFileInfo(p).absolutePath());
        if (!folders.contains(folder))
            folders << folder;
    }
    // At most three folders by name, the rest counted.
    const qsizetype named = folders.size() > 3 ? 2 : folders.size();
    QString where = folders.mid(0, named).join(QStringLiteral(", "));
    if (folders.size() > 3)
        where += QStringLiteral(" and %1 more folders").arg(folders.size() - named);
    else if (folders.size() > 1)
        where = folders.mid(0, named - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + folders.last();
    const QString name = QFileInfo(paths.first()).fileName();
    return QStringLiteral("The %1 copies of “%2” are in %3 — no file manager opened to show them.")
        .arg(paths.size())
        .arg(name.isEmpty() ? paths.first() : name, where);
}

Action decide(const QString& path, const QString& ext, bool isPackage)
{
    if (ext == QLatin1String("app"))
        return isInstalledApplication(path) ? Action::launchApplication : Action::reveal;
    if (isPackage)
        return Action::reveal;
    return isRunnable(path) ? Action::reveal : Action::open;
}

void reveal(const QString& path) { reveal(QStringList{path}); }

void reveal(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    QStringList uris;
    for (const QString& p : paths)
        uris << QUrl::fromLocalFile(p).toString();
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return;
    openWithOpener(QFileInfo(paths.first()).absolutePath(), noFileManagerText(paths));
}

void showFolder(const QString& folder) { openWithOpener(folder, noFileManagerText(folder)); }

QString goneText(const QString& path)
{
    const QFileInfo info(path);
    const QString name = info.fileName().isEmpty() ? path : info.fileName();
    return QStringLiteral("Couldn't open “") + name + QStringLiteral("”: it is no longer in ")
        + QDir::toNativeSeparators(info.absolutePath()) + QStringLiteral(" — moved or deleted since the last scan.");
}

QString noProgramText(const QString& path)
{
    const QFileInfo info(path);
    const QString name = info.fileName().isEmpty() ? path : info.fileName();
    return QStringLiteral("Couldn't open “") + name + QStringLiteral("” — no program is set up to open it.");
}

void setOpenThroughUrlHandler(bool on) { openerSettings().throughUrlHandler = on; }

void setOpenerWatchMs(int ms) { openerSettings().watchMs = ms; }

void open(const QString& path, const QString& ext, bool isPackage)
{
    // The desktop's opener would only log that the file does not exist.
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        reportFailure(goneText(path));
        return;
    }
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
        if (openerSettings().throughUrlHandler)
            QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        else
            openWithOpener(path, noProgramText(path));
        return;
    }
}

} // namespace FileOpener
