#include "Model/Drive/FolderArchive.h"

#include "Model/Models/Format.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace FolderArchive {

QList<QPair<QString, qint64>> expectedFiles(const QString& folder)
{
    QList<QPair<QString, qint64>> files;
    const QFileInfo root(folder);
    const QDir parent(root.absolutePath());
    QDirIterator it(root.absoluteFilePath(), QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo f = it.fileInfo();
        if (!f.isSymLink() && f.isFile())
            files << qMakePair(parent.relativeFilePath(f.absoluteFilePath()), f.size());
    }
    return files;
}

Result archive(const QString& folder, const QString& destination, const KorvaneArchive::Toolbox& tools)
{
    Result r;
    r.original = Originals::read(folder);
    const QList<QPair<QString, qint64>> expected = expectedFiles(folder);
    const auto stopped = [&tools] { return tools.stop && tools.stop->load(); };
    const std::optional<QString> written = KorvaneArchive::archiveDirectory(folder, destination, tools);
    if (stopped()) {
        if (written)
            QFile::remove(*written);
        r.cancelled = true;
        return r;
    }
    if (!written)
        return r;
    r.written = true;
    const KorvaneArchive::Listing listing = KorvaneArchive::listMembers(*written, tools);
    r.missing = listing.complete ? KorvaneArchive::missingFiles(listing, expected) : QStringList{QStringLiteral("*")};
    r.verified = KorvaneArchive::verifyArchive(*written, tools) && listing.complete && r.missing.isEmpty();
    if (!r.verified || stopped()) {
        QFile::remove(*written);
        r.verified = false;
        r.cancelled = stopped();
        return r;
    }
    r.archive = *written;
    r.archiveBytes = QFileInfo(*written).size();
    return r;
}

QString archivedText(const QString& name, qint64 folderBytes, qint64 archiveBytes)
{
    return QStringLiteral("Archived “%1”: %2 → %3 · verified").arg(name, byteSizeOrDash(folderBytes), byteSizeOrDash(archiveBytes));
}

QString failedCheckText(const QString& name)
{
    return QStringLiteral("Archive of “%1” failed its integrity check — original kept.").arg(name);
}

QString notArchivedText(const QString& name) { return QStringLiteral("Couldn't archive “%1”.").arg(name); }

Originals::Removal trashOriginal(const Result& archived, const std::function<bool(const QString&)>& trash)
{
    return Originals::remove(Originals::Operation::folderArchive, archived.original, trash);
}

QString changedText(const QString& name)
{
    return QStringLiteral("Kept “%1”: it %2.").arg(name, Originals::changedReason());
}

QString cancelledText(const QString& name)
{
    return QStringLiteral("Archive of “%1” cancelled — nothing was written, the folder is untouched.").arg(name);
}

} // namespace FolderArchive
