// The blocking halves of the actions on the search results ticked in Find:
// copying them into a folder and archiving them into Glacier archives beside
// them. Each runs on a worker thread, touches nothing of the state object and
// gives back what it did; the caller words the outcome.
#pragma once

#include "Model/Drive/Compressor.h"
#include "Model/Models/ScannedFile.h"
#include "Platform/SafeMove.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class SQLiteStore;

namespace SelectionJobs {

using CopyOutcome = SafeMove::CopyOutcome;

// Copies each item (a folder whole) into `folder`, never replacing anything
// (SafeMove::copyIntoFolder); a taken name is numbered from 1, so the first
// copy of report.pdf beside it is "report 1.pdf".
inline CopyOutcome copyInto(const QStringList& sources, const QString& folder)
{
    return SafeMove::copyIntoFolder(sources, folder, 1);
}

struct GlacierOutcome {
    // Files archived, moved to the Trash, recorded and dropped from the index.
    int archived = 0;
    // Archived files that could not be moved to the Trash: they stay, with
    // their index rows and without a Glacier record.
    int notTrashed = 0;
    // Archived files kept because they changed after the archive read them
    // (it holds their older bytes): they stay like those not trashed.
    QStringList changed;
    // Files whose folder's archive could not be written or failed its checks.
    int notArchived = 0;
    // Bytes given back: what went to the Trash less the archives kept for it.
    qint64 freed = 0;
    // The archives kept, one per folder.
    QStringList archives;
};

// The folder a selection's archives go to, inside the files' own folder.
inline const QString glacierFolderName = QStringLiteral("Vesperin Glacier");

// The archive's name for the files of one folder: the only file's name, or
// "<folder> selection", with "/" made "_", and ".tar.zst".
QString archiveName(const QString& parentFolder, const QStringList& names);

// Archives `files` (no folders), grouped by the folder that holds them, into
// one verified ".tar.zst" per folder in "<folder>/Vesperin Glacier". An
// archive counts only when it is complete, passes zstd's test and lists every
// file of its group by name with the size it has on disk; otherwise it is
// removed and its files are left alone. Then each file goes to the Trash, and
// only a file that went gets its Glacier record (codec "korvane", the
// archive's whole size as packed size) and loses its index rows. An archive
// none of whose files went to the Trash is removed again.
GlacierOutcome archiveToGlacier(const QList<ScannedFile>& files, SQLiteStore& store,
                                const std::function<bool(const QString& path)>& trash,
                                const Compressor::Toolbox& tools);

} // namespace SelectionJobs
