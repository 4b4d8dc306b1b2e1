// The single selection of Find, the multiple selection of its rows and the
// bulk action on it: moving to the Trash.
#include "Model/Search/FindState.h"

#include "Model/Models/Format.h"
#include "Model/Store/SQLiteStore.h"
#include "Model/Thumbnails/ThumbnailCache.h"
#include "Platform/Desktop/Trash.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>

// The object, the id and the detail pane are set together here, so moveSelection, which looks up
// the id, starts from the same file that openSelected opens.
void FindState::selectResult(const ScannedFile& file)
{
    setSelectedFileObj(file);
    setSelectedFileID(file.id);
    if (m_services.showAnalysis)
        m_services.showAnalysis(file);
}

// Called by applyOutcome and publishResults once new results are in place. A selected file that is
// still listed stays selected, otherwise the first row takes over, and an empty list clears the
// selection and the detail pane.
void FindState::maintainSelection()
{
    // Rows are matched by id, because a new query delivers new ScannedFile objects. Returning
    // early keeps the stored object and does not call showAnalysis again.
    if (const auto& sel = selectedFileObj()) {
        for (const ScannedFile& f : displayResults())
            if (f.id == sel->id)
                return;
    }
    if (displayResults().isEmpty()) {
        setSelectedFileObj(std::nullopt);
        setSelectedFileID(std::nullopt);
        if (m_services.showAnalysis)
            m_services.showAnalysis(std::nullopt);
        return;
    }
    selectResult(displayResults().front());
}

void FindState::moveSelection(int step)
{
    const Files& rows = displayResults();
    if (rows.isEmpty())
        return;
    // Without a selected id, or with one that is no longer listed, the step counts from row 0.
    qsizetype current = 0;
    if (const auto id = selectedFileID()) {
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (rows[i].id == *id) {
                current = i;
                break;
            }
    }
    // Steps past either end stop at the last or first row: with 5 rows, row 3 and a step of 4 give
    // 7, clamped to 4. The upper bound needs the empty check above.
    const qsizetype target = std::clamp<qsizetype>(current + step, 0, rows.size() - 1);
    selectResult(rows[target]);
}

void FindState::selectRow(int row)
{
    if (row >= 0 && row < displayResults().size())
        selectResult(displayResults()[row]);
}

void FindState::toggleResultSelection(qint64 id)
{
    if (id < 0)
        return;
    IdSet sel = selectedResultIDs();
    if (!sel.remove(id))
        sel.insert(id);
    setSelectedResultIDs(sel);
}

void FindState::openSelected()
{
    if (const auto& file = selectedFileObj(); file && m_services.open)
        m_services.open(*file);
}

// Unlike openSelected, this goes through selectedFile, which falls back to the first result when
// nothing is selected.
void FindState::revealSelected()
{
    if (const auto file = selectedFile(); file && m_services.reveal)
        m_services.reveal(*file);
}

void FindState::toggleSearchSelect(qint64 id)
{
    IdSet sel = searchSelected();
    if (!sel.remove(id))
        sel.insert(id);
    setSearchSelected(sel);
}

void FindState::browseDragSelect(qint64 id, const QList<qint64>& orderedIds)
{
    const qsizetype i = orderedIds.indexOf(id);
    if (i < 0)
        return;
    // The first row reached becomes the anchor and stays it for later calls.
    if (!browseAnchorIndex)
        browseAnchorIndex = i;
    // The anchor is a position, not an id, so a list that has become shorter may no longer contain
    // it.
    if (*browseAnchorIndex >= orderedIds.size())
        return;
    const qsizetype lo = std::min<qsizetype>(*browseAnchorIndex, i);
    const qsizetype hi = std::max<qsizetype>(*browseAnchorIndex, i);
    // The set is rebuilt on each call, so the range can shrink: from anchor 2, reaching row 5
    // selects 2 to 5, and going back to row 3 leaves 2 and 3.
    IdSet sel;
    for (qsizetype k = lo; k <= hi; ++k)
        sel.insert(orderedIds[k]);
    setSearchSelected(sel);
}

void FindState::browseRowTapped(qint64 id, const QList<qint64>& ordered, bool shift, bool toggle)
{
    Q_UNUSED(toggle);
    const qsizetype i = ordered.indexOf(id);
    if (i < 0)
        return;
    // Shift without a usable anchor falls through to the plain toggle below, which sets one.
    if (shift && browseAnchorIndex && *browseAnchorIndex >= 0 && *browseAnchorIndex < ordered.size()) {
        const qsizetype a = qsizetype(*browseAnchorIndex);
        IdSet range;
        // The anchor does not move here: with anchor 4, tapping row 1 selects 1 to 4, and then
        // tapping row 6 selects 4 to 6.
        for (qsizetype k = std::min(a, i); k <= std::max(a, i); ++k)
            range.insert(ordered.at(k));
        setSearchSelected(range);
        return;
    }
    IdSet selected = m_searchSelected;
    if (!selected.remove(id))
        selected.insert(id);
    setSearchSelected(selected);
    // The tapped row becomes the anchor even when the tap unselected it.
    browseAnchorIndex = i;
}

void FindState::clearSearchSelection()
{
    setSearchSelected({});
    browseAnchorIndex.reset();
}

// The move runs on the executor, and the function it returns updates the store, thumbnails and
// selection on the main thread.
void FindState::bulkTrash()
{
    // The files are captured by value, so results that change during the move do not alter what is
    // handled afterwards.
    const Files files = searchSelectedFiles();
    if (files.isEmpty())
        return;
    QStringList paths;
    for (const ScannedFile& f : files)
        paths << f.path;
    inBackground([this, files, paths]() -> std::function<void()> {
        const Trash::Report report = Trash::moveToTrash(paths);
        return [this, files, report] {
            SQLiteStore& store = *sharedStore();
            QStringList plain;
            for (const ScannedFile& f : files) {
                if (!report.moved.contains(f.path))
                    continue;
                // A moved folder takes every row under it along (and their
                // sharing rows and thumbnails).
                if (f.isDir) {
                    store.deleteUnder(f.path);
                    ThumbnailCache::shared().forgetFolder(f.path);
                } else {
                    plain << f.path;
                    ThumbnailCache::shared().forget(f.path);
                }
            }
            // Plain files are gathered first and deleted in one store call.
            if (!plain.isEmpty())
                store.deleteByPaths(plain);

            // What could not be moved stays selected, so it can be retried.
            IdSet keep;
            QStringList failedNames;
            for (const ScannedFile& f : files)
                if (report.failed.contains(f.path)) {
                    keep.insert(f.id);
                    failedNames << f.name;
                }
            setSearchSelected(keep);
            browseAnchorIndex.reset();
            QString message = QStringLiteral("Moved %1 to Trash").arg(groupedNumber(report.moved.size()));
            if (!failedNames.isEmpty())
                message += QStringLiteral("; could not move %1: %2")
                               .arg(groupedNumber(failedNames.size()))
                               .arg(failedNames.join(QStringLiteral(", ")));
            // One failure is enough for the failure kind. With 3 moved and 2 failed the toast
            // reads "Moved 3 to Trash; could not move 2: " and the two names.
            m_context.flashToast(message, failedNames.isEmpty() ? ToastKind::note : ToastKind::failure);
            if (m_services.refreshIndexStats)
                m_services.refreshIndexStats();
            // The query starts after the deletions above, so it reads the index without the moved
            // rows.
            refreshResults();
        };
    });
}


void FindState::selectAllResults()
{
    IdSet all;
    for (const ScannedFile& f : displayResults())
        if (f.id >= 0)
            all.insert(f.id);
    setSelectedResultIDs(all);
}

void FindState::clearResultSelection() { setSelectedResultIDs({}); }

qint64 FindState::selectableResultCount() const
{
    // The same test as in selectAllResults, so rows with negative ids are left out of both.
    return std::count_if(displayResults().cbegin(), displayResults().cend(),
                         [](const ScannedFile& f) { return f.id >= 0; });
}
