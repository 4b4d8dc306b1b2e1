#include "Platform/Desktop/ShareService.h"

#include "Platform/Desktop/WatchedLaunch.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {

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
    QStringList args;
    for (const QString& path : paths) {
        if (!QFileInfo::exists(path))
            return false;
        args << QStringLiteral("--attach") << path;
    }
    // The tool is let go once the watch is over: by then it has become (or
    // waits on) the mail program.
    return WatchedLaunch::start(program, args, watchMs, context, [failed](const WatchedLaunch::Outcome& outcome) {
        if (!failed || outcome.succeeded())
            return;
        failed(outcome.kind == WatchedLaunch::Outcome::Kind::exited && outcome.exitCode == kNoMethodAvailable
                   ? MailFailure::noMailProgram
                   : MailFailure::didNotStart);
    });
}
