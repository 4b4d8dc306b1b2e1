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
    const QString program = mailProgram();
    if (program.isEmpty() || !QFileInfo::exists(path))
        return false;
    // The mail program stays open after Korvane quits, so it is not our child.
    return QProcess::startDetached(program, {QStringLiteral("--attach"), path});
}
