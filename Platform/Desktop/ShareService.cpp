#include "Platform/Desktop/ShareService.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

QString ShareService::mailProgram() const
{
    if (folders.isEmpty())
        return {};
    return QStandardPaths::findExecutable(mailTool, folders);
}

bool ShareService::sendByMail(const QString& path) const
{
    return sendByMail(QStringList{path});
}

bool ShareService::sendByMail(const QStringList& paths) const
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
    // The mail program stays open after Korvane quits, so it is not our child.
    return QProcess::startDetached(program, args);
}
