/*
 * Binds each index call of the file tools to one store through small callbacks; most forward
 * directly, while the sharing calls first look up the path's row to tell a folder from a file.
 */
#include "Model/Assistant/StoreActionIndex.h"

#include "Model/Store/SQLiteStore.h"

FileAssistantTools::Index storeActionIndex(SQLiteStore& store, std::function<QStringList()> sources)
{
    SQLiteStore* s = &store;
    FileAssistantTools::Index index;
    index.fileRow = [s](const QString& path) { return s->fileRow(path); };
    index.deleteByPaths = [s](const QStringList& paths) { s->deleteByPaths(paths); };
    index.moveRows = [s, sources](const QString& from, const QString& to) {
        // The library folders are asked for again at each move, so a changed list applies without
        // rebuilding the index.
        s->moveRows(from, to, sources ? sources() : QStringList{QStringLiteral("/")});
    };
    index.deleteUnder = [s](const QString& folder) { s->deleteUnder(folder); };
    index.exposure = [s](const QString& path) { return s->exposure(path); };
    // A folder shared by the assistant shares what is in it, as it does from
    // every screen; taking that share back takes its contents with it.
    index.setExposure = [s](const QString& path, bool allowContent) {
        const std::optional<ScannedFile> row = s->fileRow(path);
        // Only granting spreads to the contents; with allowContent false, just the folder's own
        // entry is set below.
        if (allowContent && row && row->isDir)
            s->exposeUnder(path);
        s->setExposure(path, allowContent);
    };
    index.removeExposureRow = [s](const QString& path) {
        const std::optional<ScannedFile> row = s->fileRow(path);
        // The row decides, not the disk: a folder whose row is already gone is handled like a
        // single file.
        if (row && row->isDir)
            s->removeExposure(path);
        else
            s->removeExposureRow(path);
    };
    index.exportFilteredDatabase = [s](const QStringList& paths, const QString& destination) {
        return s->exportFilteredDatabase(paths, destination);
    };
    return index;
}
