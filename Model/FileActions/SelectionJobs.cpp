/*
 * Archives files folder by folder, and lets an original go only after its archive has been proven.
 * Each group is first checked on disk and read into snapshots, then written, verified and compared
 * with the expected names and sizes. Only then are the originals removed one at a time, with the
 * snapshot deciding whether a file has changed since. The store is updated per removed file, and
 * the outcome gathers the counts across all groups.
 */
#include "Model/FileActions/SelectionJobs.h"

#include "Model/Drive/KorvaneArchive.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/Originals.h"
#include "Platform/SafeMove.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <map>

namespace SelectionJobs {

QString archiveName(const QString& parentFolder, const QStringList& names)
{
    // For /home/a/Reports, the single name "x.pdf" gives "x.pdf.tar.zst" and two names give
    // "Reports selection.tar.zst".
    const QString label = names.size() == 1 ? names.first()
                                            : QFileInfo(parentFolder).fileName() + QStringLiteral(" selection");
    return QString(label).replace(QLatin1Char('/'), QLatin1Char('_')) + QStringLiteral(".tar.zst");
}

GlacierOutcome archiveToGlacier(const QList<ScannedFile>& files, SQLiteStore& store,
                                const std::function<bool(const QString& path)>& trash,
                                const Compressor::Toolbox& tools)
{
    GlacierOutcome out;
    // Groups by folder, in the order the folders first appear.
    QStringList parents;
    std::map<QString, QList<ScannedFile>> groups;
    for (const ScannedFile& f : files) {
        if (f.isDir)
            continue;
        const QString parent = QFileInfo(f.path).absolutePath();
        if (!groups.count(parent))
            parents << parent;
        groups[parent] << f;
    }
    for (const QString& parent : parents) {
        const QList<ScannedFile>& group = groups[parent];
        const QString glacier = QDir(parent).filePath(glacierFolderName);
        QDir().mkpath(glacier);
        QStringList names;
        QList<QPair<QString, qint64>> expected;
        QList<Originals::Read> originals; // as they were before the archive read them
        bool readable = true;
        for (const ScannedFile& f : group) {
            originals << Originals::read(f.path);
            const QFileInfo info(f.path);
            names << info.fileName();
            // What goes into the archive is what is on disk now.
            readable = readable && info.isFile() && !info.isSymLink();
            expected << qMakePair(info.fileName(), info.size());
        }
        // One file that is missing, a link or not a regular file turns away its whole group before
        // any archive is written.
        if (!readable) {
            out.notArchived += int(group.size());
            continue;
        }
        const QString archive = KorvaneArchive::uniqueURL(glacier, archiveName(parent, names));
        // The checks run in order and stop at the first failure, so only an archive that was
        // written is verified and listed.
        const bool sound = KorvaneArchive::archiveItems(parent, names, archive, tools)
            && KorvaneArchive::verifyArchive(archive, tools)
            && KorvaneArchive::missingFiles(archive, expected, tools).isEmpty();
        if (!sound) {
            QFile::remove(archive);
            out.notArchived += int(group.size());
            continue;
        }
        const qint64 packed = QFileInfo(archive).size();
        qint64 trashedBytes = 0;
        int trashed = 0;
        for (int i = 0; i < group.size(); ++i) {
            const ScannedFile& f = group.at(i);
            const Originals::Removal removal = Originals::remove(Originals::Operation::selectionGlacier, originals.at(i), trash);
            // Tested before the removal flag, so a changed file is counted as changed and not also
            // as not trashed.
            if (removal.changed) {
                out.changed << f.path;
                continue;
            }
            if (!removal.removed) {
                ++out.notTrashed;
                continue;
            }
            store.addGlacier(f.path, archive, QStringLiteral("korvane"), names.at(i), f.ext,
                             f.size, packed);
            store.deleteUnder(f.path);
            trashedBytes += expected.at(i).second;
            ++trashed;
        }
        if (trashed == 0) {
            // Nothing refers to it: the originals are all still in place.
            QFile::remove(archive);
            continue;
        }
        out.archived += trashed;
        out.archives << archive;
        // Adds only a gain: 10 MB trashed for a 3 MB archive adds 7 MB, but if just 2 MB of it
        // went to the Trash nothing is added, so the total never drops.
        if (trashedBytes > packed)
            out.freed += trashedBytes - packed;
    }
    return out;
}

} // namespace SelectionJobs
