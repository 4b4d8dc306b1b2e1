// The single selection of Find, the browse multiple selection and its bulk
// actions: sharing with assistants and moving to the Trash.
#include "Model/AppState/AppState.h"

#include "Model/Store/SQLiteStore.h"
#include "Model/Thumbnails/ThumbnailCache.h"
#include "Platform/Desktop/Trash.h"

#include <QFileInfo>

#include <algorithm>

void AppState::selectResult(const ScannedFile& file)
{
    setSelectedFileObj(file);
    setSelectedFileID(file.id);
    if (const auto a = store().analysis(file.path))
        setSelectedAnalysis(SelectedAnalysis{a->summary, a->entities, a->method});
    else
        setSelectedAnalysis(std::nullopt);
}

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
    if (!sel.remove(id))
        sel.insert(id);
    setSearchSelected(sel);
}

void AppState::browseDragSelect(qint64 id, const QList<qint64>& orderedIds)
{
    const qsizetype i = orderedIds.indexOf(id);
    if (i < 0)
        return;
    if (!browseAnchorIndex)
        browseAnchorIndex = i;
    if (*browseAnchorIndex >= orderedIds.size())
        return;
    const qsizetype lo = std::min<qsizetype>(*browseAnchorIndex, i);
    const qsizetype hi = std::max<qsizetype>(*browseAnchorIndex, i);
    IdSet sel;
    for (qsizetype k = lo; k <= hi; ++k)
        sel.insert(orderedIds[k]);
    setSearchSelected(sel);
}

bool AppState::isSensitivePath(const QString& path)
{
    return std::any_of(denyPatterns.begin(), denyPatterns.end(),
                       [&](const QString& p) { return path.contains(p, Qt::CaseSensitive); });
}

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

void AppState::bulkTrash()
{
    const Files files = searchSelectedFiles();
    if (files.isEmpty())
        return;
    QStringList paths;
    for (const ScannedFile& f : files)
        paths << f.path;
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
            browseAnchorIndex.reset();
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
