#include "Platform/Desktop/Trash.h"

#include <QFile>
#include <QFileInfo>

namespace Trash {

Report moveToTrash(const QStringList& paths)
{
    Report r;
    for (const QString& path : paths) {
        // A path that does not exist (a symlink to nothing still does) cannot be trashed.
        const QFileInfo info(path);
        if ((info.exists() || info.isSymLink()) && QFile::moveToTrash(path))
            r.moved << path;
        else
            r.failed << path;
    }
    return r;
}

} // namespace Trash
