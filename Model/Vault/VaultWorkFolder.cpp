// The vault file's leftovers: the private work folder of opening and the
// unfinished vaults an interrupted seal leaves beside its target.
#include "Model/Vault/VaultFile.h"

#include "Platform/Paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace VidaverEraru {

namespace {

// Whether another seal or open (of this process or another) holds `path`:
// they lock what they use for as long as they use it.
bool inUse(const QString& path, bool folder)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

} // namespace

QString workFolder() { return Paths::cacheFolder() + QStringLiteral("/vault-work"); }

void cleanLeftovers(const QString& vaultFolder)
{
    const QFileInfo work(workFolder());
    if (work.isDir() && !work.isSymLink()) {
        const QDir dir(work.absoluteFilePath());
        for (const QFileInfo& entry :
             dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            if (entry.isDir() && !entry.isSymLink()) {
                if (!inUse(entry.absoluteFilePath(), true))
                    QDir(entry.absoluteFilePath()).removeRecursively();
            }
            else
                QFile::remove(entry.absoluteFilePath());
        }
    }
    if (vaultFolder.isEmpty())
        return;
    // Only the names seal gives its unfinished files: "<vault>.part-" and 12 hex digits.
    static const QRegularExpression part(QStringLiteral(R"(^.+\.part-[0-9a-f]{12}$)"));
    const QDir folder(vaultFolder);
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!entry.isSymLink() && part.match(entry.fileName()).hasMatch()
            && !inUse(entry.absoluteFilePath(), false))
            QFile::remove(entry.absoluteFilePath());
    }
}

} // namespace VidaverEraru
