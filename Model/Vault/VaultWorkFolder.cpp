// The vault file's leftovers: the private work folder of opening and the
// unfinished vaults an interrupted seal leaves beside its target.
#include "Model/Vault/VaultFile.h"

#include "Platform/Paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace VidaverEraru {

QString workFolder() { return Paths::cacheFolder() + QStringLiteral("/vault-work"); }

void cleanLeftovers(const QString& vaultFolder)
{
    const QFileInfo work(workFolder());
    if (work.isDir() && !work.isSymLink()) {
        const QDir dir(work.absoluteFilePath());
        for (const QFileInfo& entry :
             dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            if (entry.isDir() && !entry.isSymLink())
                QDir(entry.absoluteFilePath()).removeRecursively();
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
        if (!entry.isSymLink() && part.match(entry.fileName()).hasMatch())
            QFile::remove(entry.absoluteFilePath());
    }
}

} // namespace VidaverEraru
