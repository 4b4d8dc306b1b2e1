// The index's side of the drive tools: counts below a path and the cold
// archive's marks, read and written through the feature context's store
// unless a test hands in its own. Any thread: the store is kept alive by
// each call.
#include "Model/Drive/DriveState.h"

#include "Model/Drive/RestoredRow.h"
#include "Model/Store/SQLiteStore.h"

void DriveState::useIndexDefaults()
{
    const auto store = [context = m_context] { return context.sharedStore(); };
    if (!m_services.indexedCount)
        m_services.indexedCount = [store](const QString& path) -> qint64 {
            const auto db = store();
            return db ? db->indexedCount(path, std::nullopt) : 0;
        };
    if (!m_services.archivedPaths)
        m_services.archivedPaths = [store](const QString& path) {
            const auto db = store();
            return db ? db->archivedPaths(path) : QStringList();
        };
    // The marks of a batch of archives go in at once, unless a test watches
    // them one by one.
    if (!m_services.markArchived && !m_services.markArchivedAll)
        m_services.markArchivedAll = [store](const SQLiteStore::ArchiveMarks& archives) {
            if (const auto db = store())
                db->markArchived(archives);
        };
    if (!m_services.markArchived)
        m_services.markArchived = [store](const QString& path, const QString& archive, const QString& entry) {
            if (const auto db = store())
                db->markArchived(path, archive, entry);
        };
    if (!m_services.clearArchived)
        m_services.clearArchived = [store](const QString& path) {
            if (const auto db = store())
                db->clearArchived(path);
        };
    if (!m_services.archivedInfo)
        m_services.archivedInfo = [store](const QString& path) -> std::optional<QPair<QString, QString>> {
            const auto db = store();
            const auto info = db ? db->archivedInfo(path) : std::nullopt;
            if (!info)
                return std::nullopt;
            return qMakePair(info->archivePath, info->entry);
        };
    if (!m_services.indexFile)
        m_services.indexFile = [store](const QString& path) {
            if (const auto db = store())
                db->indexSingle(RestoredRow::forFile(path));
        };
}
