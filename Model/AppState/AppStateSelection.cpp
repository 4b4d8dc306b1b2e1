// The single selection of Find, the browse multiple selection and its bulk
// actions: sharing with assistants and moving to the Trash; sharing paths and
// whole sources with assistants.
#include "Model/AppState/AppState.h"

#include "Model/Store/SQLiteStore.h"
#include "Model/Thumbnails/ThumbnailCache.h"
#include "Platform/Desktop/Trash.h"
#include "Platform/SensitivePaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

// The analysis is looked up by path on each selection. Without a stored one the previous value is
// cleared, so the panel does not show another file's analysis.
void AppState::selectResult(const ScannedFile& file)
{
    setSelectedFileObj(file);
    setSelectedFileID(file.id);
    if (const auto a = store().analysis(file.path))
        setSelectedAnalysis(SelectedAnalysis{a->summary, a->entities, a->method});
    else
        setSelectedAnalysis(std::nullopt);
}

// Moves by step rows and stops at both ends: with 10 rows and row 8 selected, a step of 5 selects
// row 9. A selected id that is not among the rows counts as row 0.
void AppState::moveSelection(int step)
{
    const Files& rows = displayResults();
    if (rows.isEmpty())
        return;
    qsizetype current = 0;
    if (const auto id = selectedFileID()) {
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (rows[i].id == *id) {
                current = i;
                break;
            }
    }
    const qsizetype target = std::clamp<qsizetype>(current + step, 0, rows.size() - 1);
    selectResult(rows[target]);
}

void AppState::toggleSearchSelect(qint64 id)
{
    IdSet sel = searchSelected();
    // remove returns false when the id was not in the set, which is the case where it has to be
    // added.
    if (!sel.remove(id))
        sel.insert(id);
    setSearchSelected(sel);
}

// Replaces the selection with the range between the anchor and the row under the pointer. The
// first call sets the anchor and later calls keep it: with the anchor at 2, reaching row 5 selects
// 2 to 5, and going back to row 1 selects 1 to 2.
void AppState::browseDragSelect(qint64 id, const QList<qint64>& orderedIds)
{
    const qsizetype i = orderedIds.indexOf(id);
    if (i < 0)
        return;
    if (!browseAnchorIndex)
        browseAnchorIndex = i;
    // The anchor is a position remembered from an earlier call, and the list may be shorter now;
    // going on would index past its end.
    if (*browseAnchorIndex >= orderedIds.size())
        return;
    const qsizetype lo = std::min<qsizetype>(*browseAnchorIndex, i);
    const qsizetype hi = std::max<qsizetype>(*browseAnchorIndex, i);
    IdSet sel;
    for (qsizetype k = lo; k <= hi; ++k)
        sel.insert(orderedIds[k]);
    setSearchSelected(sel);
}

bool AppState::isSensitivePath(const QString& path) const
{
    return SensitivePaths::isSensitive(path);
}

// The join leaves out shared paths that have no row in the index, since there is no id to publish
// for them.
AppState::IdSet AppState::sharedIds()
{
    return store().ids(QStringLiteral("SELECT f.rowid FROM mcp_exposure m JOIN file f ON f.path = m.path"));
}

// Returns how many items were shared: a folder adds the number exposeUnder reports and a file adds
// one, so a folder reporting 40 plus one file gives 41. Relative and sensitive paths are passed
// over without a message.
qint64 AppState::nominatePaths(const QStringList& paths)
{
    qint64 count = 0;
    for (const QString& given : paths) {
        // The allow-list holds absolute paths as the index writes them.
        if (!given.startsWith(QLatin1Char('/')))
            continue;
        // Cleaned before the check, so the check and the stored row see the same path:
        // /home/a/../b is treated as /home/b.
        const QString path = QDir::cleanPath(given);
        if (isSensitivePath(path))
            continue;
        if (QFileInfo(path).isDir()) {
            count += store().exposeUnder(path);
        } else {
            store().setExposure(path, true);
            ++count;
        }
    }
    // Read back from the store because exposing a folder yields a count here, not the ids of its
    // files.
    setNominated(sharedIds());
    return count;
}

void AppState::sourceShare(const QString& location)
{
    for (const SuggestedRoot& r : roots()) {
        if (rootLocation(r) == location)
            return sourceShare(r);
    }
    // A location that is not among the sources is shared through a temporary entry, which is not
    // added to the list.
    SuggestedRoot given;
    given.path = location;
    given.name = QDir(location).dirName();
    sourceShare(given);
}

void AppState::sourceShare(const SuggestedRoot& root)
{
    const QString folder = rootLocation(root);
    const QString name = root.name;
    QPointer<AppState> self(this);
    // The worker uses its own reference to the store and copies of the folder and name, so it can
    // finish even if this object is destroyed meanwhile.
    std::shared_ptr<SQLiteStore> store = m_store;
    (void)QtConcurrent::run([self, store, folder, name] {
        // exposeUnder leaves the sensitive rows under the folder out.
        const qint64 files = folder.isEmpty() ? 0 : store->folderInventory(folder).files;
        const qint64 count = folder.isEmpty() ? 0 : store->exposeUnder(folder);
        // The difference is what was held back: 120 indexed files with 117 exposed gives 3 kept
        // private. It is cut off at zero because the two numbers come from separate calls.
        const qint64 kept = std::max<qint64>(0, files - count);
        // Posted to the application object, which does not depend on this one still existing; self
        // is tested once the call runs on the main thread.
        QMetaObject::invokeMethod(
            qApp,
            [self, name, count, kept] {
                if (!self)
                    return;
                self->setNominated(self->sharedIds());
                QString line = count < 1 ? QStringLiteral("Nothing shared from “") + name
                                               + QStringLiteral("” — it holds no indexed files that may be shared")
                                         : QStringLiteral("Shared “") + name + QStringLiteral("” with AI");
                if (count >= 1 && kept >= 1)
                    line += QStringLiteral(" — ") + grouped(kept) + QStringLiteral(" sensitive file")
                            + (kept == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" kept private");
                self->flashToast(line);
                Q_EMIT self->sourceShared();
            },
            Qt::QueuedConnection);
    });
}

qint64 AppState::sourceFileCount(const QString& location)
{
    return location.isEmpty() ? 0 : store().folderInventory(location).files;
}

// Files already shared are passed over and not written again. The new set is built from the ids at
// hand and published once, after the loop, and the sensitive files left out are named in one
// toast.
void AppState::nominateAll(const Files& files)
{
    IdSet shared = nominated();
    QStringList skipped;
    for (const ScannedFile& f : files) {
        if (shared.contains(f.id))
            continue;
        if (isSensitivePath(f.path)) {
            skipped << f.name;
            continue;
        }
        shared.insert(f.id);
        store().setExposure(f.path, true);
    }
    setNominated(shared);
    if (!skipped.isEmpty())
        flashToast(QStringLiteral("Not shared (sensitive location): ") + skipped.join(QStringLiteral(", ")));
}

// Moves the selected files to the Trash first and changes the index afterwards from the report, so
// a file that could not be moved keeps its row.
void AppState::bulkTrash()
{
    const Files files = searchSelectedFiles();
    if (files.isEmpty())
        return;
    QStringList paths;
    for (const ScannedFile& f : files)
        paths << f.path;
    // The outer function does the moving and returns a second one, which applies the report to the
    // store, the thumbnails and the selection.
    inBackground([this, files, paths]() -> std::function<void()> {
        const Trash::Report report = Trash::moveToTrash(paths);
        return [this, files, report] {
            QStringList plain;
            for (const ScannedFile& f : files) {
                if (!report.moved.contains(f.path))
                    continue;
                // A moved folder takes every row under it along (and their
                // sharing rows and thumbnails).
                if (f.isDir) {
                    store().deleteUnder(f.path);
                    ThumbnailCache::shared().forgetFolder(f.path);
                } else {
                    plain << f.path;
                    ThumbnailCache::shared().forget(f.path);
                }
            }
            // Plain files are collected and removed in one call, while folders are removed one by
            // one above because their contents go too.
            if (!plain.isEmpty())
                store().deleteByPaths(plain);

            // What could not be moved stays selected, so it can be retried.
            IdSet keep;
            QStringList failedNames;
            for (const ScannedFile& f : files)
                if (report.failed.contains(f.path)) {
                    keep.insert(f.id);
                    failedNames << f.name;
                }
            setSearchSelected(keep);
            // The anchor is a row position, and the rows shift once the moved files are gone.
            browseAnchorIndex.reset();
            // With three moved and one failure this reads "Moved 3 to Trash; could not move 1:
            // notes.txt".
            QString message = QStringLiteral("Moved %1 to Trash").arg(grouped(report.moved.size()));
            if (!failedNames.isEmpty())
                message += QStringLiteral("; could not move %1: %2")
                               .arg(grouped(failedNames.size()))
                               .arg(failedNames.join(QStringLiteral(", ")));
            flashToast(message);
            refreshIndexStats();
            refreshResults();
        };
    });
}
