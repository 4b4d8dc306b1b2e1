// Folder tree queries: the entries directly in a folder, totals at or below a
// path, and the size breakdown of a folder's children from folder totals
// summed once over the file rows (FolderTotals.h).
//
// A folder is known only through paths. Every scope here is the case-sensitive
// folder scope (FolderScope): /A/B never reaches /A/BC or /a/b, and '_' or '%'
// in a name are plain characters. "One level below" is a path in the scope, not
// the folder itself, whose rest after the folder and its slash holds no slash;
// length() and substr() both count characters, so decomposed accents line up.
// The root "/" binds as the empty text, so its children are the top-level entries.
#include "Model/Store/SQLiteStore.h"
#include "Model/Store/FolderListings.h"
#include "Model/Store/FolderTotals.h"
#include "Model/Store/FolderTotalsRead.h"
#include "Model/Store/KeptFolderTotals.h"
#include "Model/Store/StoreSql.h"
#include "Model/Store/TableMark.h"

#include "Platform/SplitWork.h"

#include <sqlite3.h>

#include <limits>
#include <string_view>
#include <utility>

namespace {

// Rows exactly one level below the folder bound to ?1.
QString directlyIn()
{
    return FolderScope::clause(QStringLiteral("path"), 1)
        + QStringLiteral(" AND path <> ?1 AND instr(substr(path, length(?1) + 2), '/') = 0");
}

} // namespace

qint64 SQLiteStore::directChildCount(const QString& of)
{
    return scalar(QStringLiteral("SELECT COUNT(*) FROM file WHERE ") + directlyIn(), {FolderScope::bindValue(of)});
}

std::vector<ScannedFile> SQLiteStore::directChildren(const QString& of, int limit)
{
    return rows(QLatin1String(cols) + QStringLiteral(" WHERE ") + directlyIn()
                    + QStringLiteral(" ORDER BY is_dir DESC, name COLLATE NOCASE LIMIT ") + QString::number(limit),
                {FolderScope::bindValue(of)}, limit);
}

std::vector<ScannedFile> SQLiteStore::childDirectories(const QString& of, int limit)
{
    return rows(QLatin1String(cols) + QStringLiteral(" WHERE is_dir=1 AND ") + directlyIn()
                    + QStringLiteral(" ORDER BY name COLLATE NOCASE LIMIT ") + QString::number(limit),
                {FolderScope::bindValue(of)}, limit);
}

qint64 SQLiteStore::bytesUnder(const QString& prefix)
{
    return scalar(QStringLiteral("SELECT COALESCE(SUM(size),0) FROM file WHERE is_dir=0 AND ")
                      + FolderScope::clause(QStringLiteral("path"), 1),
                  {FolderScope::bindValue(prefix)});
}

qint64 SQLiteStore::countUnder(const QString& prefix)
{
    return scalar(QStringLiteral("SELECT COUNT(*) FROM file WHERE ") + FolderScope::clause(QStringLiteral("path"), 1),
                  {FolderScope::bindValue(prefix)});
}

QList<DirChild> SQLiteStore::directoryChildren(const QString& of, int limit, qint64 recentSince)
{
    std::vector<QList<DirChild>> one = directoryChildrenOf({of}, limit, recentSince);
    return one.empty() ? QList<DirChild>() : std::move(one.front());
}

std::vector<QList<DirChild>> SQLiteStore::directoryChildrenOf(const QStringList& folders, int limit,
                                                              qint64 recentSince,
                                                              std::vector<std::optional<FolderListing>>* listings)
{
    if (listings)
        listings->assign(size_t(folders.size()), std::nullopt);
    // Below 1 no file counts as recent.
    const qint64 recent = recentSince < 1 ? std::numeric_limits<qint64>::max() : recentSince;
    std::optional<FolderTotalsToKeep> toKeep;
    std::vector<QList<DirChild>> children = onQueue(bgq, [&](sqlite3* c) {
        std::vector<QList<DirChild>> out(size_t(folders.size()));
        FolderTotals* totals = currentFolderTotals(c);
        toKeep = std::exchange(folderTotalsToKeep, std::nullopt);
        if (!totals)
            return out;
        // Each folder's rows are built on their own (names and paths made
        // for every entry), so a tree that asks for hundreds of folders at a
        // time has them built across the cores.
        totals->setRecentSince(recent);
        const FolderListings* known = listings ? folderListings.get() : nullptr;
        SplitWork::run(out.size(), 32, 0, 1, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                const QString bound = FolderScope::bindValue(folders[qsizetype(i)]);
                out[i] = totals->childrenFor(bound, limit);
                // A folder cut at the limit shows more than its rows: it is listed.
                if (known && totals->entriesIn(bound.toStdString()) <= limit)
                    (*listings)[i] = known->of(folders[qsizetype(i)].toStdString());
            }
        });
        return out;
    });
    // Kept once the rows are built, on a thread of their own.
    if (toKeep)
        keepFolderTotals(std::move(*toKeep));
    return children;
}

void SQLiteStore::keepFolderTotals(FolderTotalsToKeep what)
{
    // A scan or maintenance changes the rows again soon: nothing is kept meanwhile.
    {
        std::lock_guard<std::mutex> lock(lifecycleMutex);
        if (scanInProgress || maintenanceInProgress)
            return;
    }
    std::lock_guard<std::mutex> lock(folderTotalsKeeperMutex);
    // At most one write at a time; an earlier one is long done by now.
    if (folderTotalsKeeper.joinable())
        folderTotalsKeeper.join();
    // The totals are shared with bgq, which goes on reading children from
    // them meanwhile: encode reads only what the pass made (paths, parents,
    // sums, the files), never the recent sums that bgq moves.
    folderTotalsKeeper = std::thread([this, what = std::move(what)] {
        const std::string body = KeptFolderTotals::encode(*what.totals, *what.listings);
        onQueue(wq, [&](sqlite3* c) { return c ? KeptFolderTotals::save(c, what.fileChanges, body) : false; });
    });
}

void SQLiteStore::waitForKeptFolderTotals()
{
    std::lock_guard<std::mutex> lock(folderTotalsKeeperMutex);
    if (folderTotalsKeeper.joinable())
        folderTotalsKeeper.join();
}

FolderTotals* SQLiteStore::currentFolderTotals(sqlite3* c)
{
    // Nothing committed since the totals were last found current: they
    // still are. (data_version moves with every commit of another
    // connection; it is read before the mark, so a commit in between
    // only makes the next call look again.)
    if (c && !folderTotalsVersionStmt)
        sqlite3_prepare_v2(c, "PRAGMA data_version", -1, &folderTotalsVersionStmt, nullptr);
    qint64 version = 0;
    if (folderTotalsVersionStmt) {
        if (sqlite3_step(folderTotalsVersionStmt) == SQLITE_ROW)
            version = sqlite3_column_int64(folderTotalsVersionStmt, 0);
        sqlite3_reset(folderTotalsVersionStmt);
    }
    if (folderTotals && version != 0 && version == folderTotalsVersion)
        return folderTotals.get();
    // The mark and the rows are read in one transaction, so the totals
    // are those of the state the mark names.
    if (!c || !StoreSql::exec(c, "BEGIN"))
        return nullptr;
    const std::optional<StoreSql::TableMark> mark = StoreSql::tableMark(c, {"file"});
    if (!folderTotals || !mark || mark != folderTotalsMark) {
        folderTotals.reset();
        folderListings.reset();
        folderTotalsMark.reset();
        auto totals = std::make_shared<FolderTotals>();
        auto listed = std::make_shared<FolderListings>();
        // Totals kept at this very count of the file rows are those a pass
        // would sum now; only the folders listed whole are read again.
        const bool counted = mark && mark->counted && mark->values.size() == 1;
        const bool kept = counted && KeptFolderTotals::load(c, mark->values.front(), *totals, *listed);
        int rc = SQLITE_DONE;
        if (kept) {
            rc = FolderTotalsRead::finishWithListed(c, *totals, true, *listed);
        } else {
            // The highest row id bounds the rows' number and splits the table
            // into the slices read side by side (FolderTotalsRead.h).
            const qint64 maxRowid = scalarOn(c, QStringLiteral("SELECT max(rowid) FROM file"));
            // Without a mark the rows are still read, in one slice.
            rc = FolderTotalsRead::read(
                c, mark.value_or(StoreSql::TableMark{}), maxRowid, FolderTotalsRead::slicesFor(maxRowid),
                [this] { return StoreSql::openConnection(m_dbPath, SQLITE_OPEN_READONLY, 5000); }, *totals, *listed);
            if (rc == SQLITE_DONE && counted)
                folderTotalsToKeep = FolderTotalsToKeep{totals, listed, mark->values.front()};
        }
        if (rc == SQLITE_DONE) {
            folderTotals = std::move(totals);
            folderListings = std::move(listed);
            folderTotalsMark = mark;
        } else {
            recordSQLiteError(c, QStringLiteral("folder totals"));
        }
    }
    StoreSql::endRead(c);
    folderTotalsVersion = folderTotals ? version : 0;
    return folderTotals.get();
}
