#include "Platform/Desktop/AppLauncher.h"

#include "Platform/DesktopApps.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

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
    // Told once, whichever of exit, failure or the wait comes first.
    struct Once {
        QPointer<QObject> context;
        std::function<void(bool)> done;
        bool told = false;
        void tell(bool opened)
        {
            if (told)
                return;
            told = true;
            if (context && done)
                done(opened);
        }
    };
    auto once = std::make_shared<Once>(Once{context, std::move(done)});
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        QTimer::singleShot(0, context, [once] { once->tell(false); });
        return;
    }
    QString program = opener;
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"), {QStringLiteral("/usr/bin")});
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty()) {
        QTimer::singleShot(0, context, [once] { once->tell(false); });
        return;
    }
    // Unparented, so neither the context's end nor the wait kills a browser
    // the opener runs in the foreground; it deletes itself when it exits.
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, [process, once](int code, QProcess::ExitStatus status) {
        once->tell(status == QProcess::NormalExit && code == 0);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, once](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        once->tell(false);
        process->deleteLater();
    });
    QTimer::singleShot(waitMs, context, [once] { once->tell(true); });
    process->start();
}

} // namespace AppLauncher
