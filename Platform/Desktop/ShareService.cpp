#include "Platform/Desktop/ShareService.h"

#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

namespace {

// The tool runs in the background of a small shell that ends with its exit
// status. The shell is our child, never the tool: when the watch is over the
// shell alone is stopped and the tool, which may by then be the mail program
// itself, goes on as nobody's child.
const QString kShell = QStringLiteral("/bin/sh");
const QString kRunTool = QStringLiteral("\"$0\" \"$@\" & wait $!");

// xdg-email's status when it finds no way to open a mail message.
constexpr int kNoMethodAvailable = 3;

} // namespace

QString ShareService::reason(MailFailure failure)
{
    switch (failure) {
    case MailFailure::noMailProgram:
        return QStringLiteral("no mail program is set up");
    case MailFailure::didNotStart:
        break;
    }
    return QStringLiteral("the mail program didn't start");
}

QString ShareService::mailProgram() const
{
    if (folders.isEmpty())
        return {};
    return QStandardPaths::findExecutable(mailTool, folders);
}

bool ShareService::sendByMail(const QString& path, QObject* context, MailFailed failed) const
{
    return sendByMail(QStringList{path}, context, std::move(failed));
}

bool ShareService::sendByMail(const QStringList& paths, QObject* context, MailFailed failed) const
{
    const QString program = mailProgram();
    if (program.isEmpty() || paths.isEmpty())
        return false;
    QStringList args{QStringLiteral("-c"), kRunTool, program};
    for (const QString& path : paths) {
        if (!QFileInfo::exists(path))
            return false;
        args << QStringLiteral("--attach") << path;
    }
    // No parent: the watch ends by itself, whatever happens to `context`.
    auto* process = new QProcess;
    // The mail program inherits these; it must not write into a pipe that
    // closes once the watch is over.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->setProgram(kShell);
    process->setArguments(args);
    const auto letGo = std::make_shared<bool>(false);
    QPointer<QObject> receiver(context);
    QObject::connect(process, &QProcess::finished, process,
                     [process, letGo, receiver, failed](int code, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (*letGo || !receiver || !failed)
                             return;
                         if (status == QProcess::NormalExit && code == 0)
                             return;
                         failed(status == QProcess::NormalExit && code == kNoMethodAvailable
                                    ? MailFailure::noMailProgram
                                    : MailFailure::didNotStart);
                     });
    process->start();
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    QTimer::singleShot(watchMs, process, [process, letGo] {
        if (process->state() == QProcess::NotRunning)
            return;
        *letGo = true;
        process->kill();
    });
    return true;
}
