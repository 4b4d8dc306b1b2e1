#include "Platform/Desktop/Trash.h"

#include "Platform/Paths.h"

#include <QFile>
#include <QFileInfo>

namespace Trash {

bool moveItem(const QString& path, QString* location)
{
    // A path that does not exist (a symlink to nothing still does) cannot be trashed.
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return false;
    QString inTrash;
    if (!QFile::moveToTrash(path, &inTrash))
        return false;
    if (location)
        *location = inTrash;
    return true;
}

Report moveToTrash(const QStringList& paths)
{
    Report r;
    for (const QString& path : paths) {
        if (moveItem(path))
            r.moved << path;
        else
            r.failed << path;
    }
    return r;
}

QString homeFolder() { return Paths::userDataRoot() + QStringLiteral("/Trash"); }

} // namespace Trash
