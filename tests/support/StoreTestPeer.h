// Test access to the store's private runners, connections and queues.
#pragma once

#include "Model/Store/SQLiteStore.h"

#include <sqlite3.h>

struct StoreTestPeer {
    static std::vector<ScannedFile> rows(SQLiteStore& s, const QString& sql, const QStringList& args,
                                         int limit)
    {
        return s.rows(sql, args, limit);
    }
    static qint64 scalar(SQLiteStore& s, const QString& sql, const QStringList& args = {})
    {
        return s.scalar(sql, args);
    }
    static auto kvRows(SQLiteStore& s, const QString& sql, const QStringList& args = {})
    {
        return s.kvRows(sql, args);
    }
    static QSet<qint64> ids(SQLiteStore& s, const QString& sql) { return s.ids(sql); }
    static sqlite3* db(SQLiteStore& s) { return s.db; }
    // Returns once the folder totals the store is keeping in the index are written.
    static void waitForKeptFolderTotals(SQLiteStore& s) { s.waitForKeptFolderTotals(); }
    static sqlite3* readDB(SQLiteStore& s) { return s.readDB; }
    // The memory the scan writer holds for the rows it compares entries with.
    static size_t knownRowsHeldBytes(SQLiteStore& s) { return s.knownRows.heldBytes(); }
    // The store's own connections, each with the name of its use.
    static std::vector<std::pair<const char*, sqlite3*>> connections(SQLiteStore& s)
    {
        return {{"scan writer", s.db}, {"foreground reads", s.readDB}, {"write queue", s.analysisDB},
                {"background reads", s.bgDB}, {"full-text upkeep", s.ftsDB}};
    }
    // Runs a write on the write queue's connection.
    static bool execOnWriteQueue(SQLiteStore& s, const QString& sql)
    {
        return s.onQueue(s.wq, [&](sqlite3* c) {
            return c && sqlite3_exec(c, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        });
    }
    // Holds the write queue: an enrichment writer that starts meanwhile waits
    // for it with the batch it took.
    static std::unique_lock<std::mutex> holdWriteQueue(SQLiteStore& s) { return std::unique_lock(s.wq.mutex); }
    // Holds the queue the log's copier runs on: it copies nothing meanwhile,
    // as on a machine too busy to give it a core.
    static std::unique_lock<std::mutex> holdCopierQueue(SQLiteStore& s) { return std::unique_lock(s.ftsQueue.mutex); }
    // Whether an enrichment writer is at work, and how many saves wait for it.
    static bool enrichmentWriterRunning(SQLiteStore& s)
    {
        std::lock_guard lock(s.m_saveMutex);
        return s.m_saveWriting;
    }
    static size_t queuedSaves(SQLiteStore& s)
    {
        std::lock_guard lock(s.m_saveMutex);
        return s.m_pendingSaves.size();
    }
    // searchEnriched's two ways: the SQL statement alone, and the kept analysis
    // rows alone (nothing when they do not serve the request).
    static std::vector<ScannedFile> searchEnrichedSQL(SQLiteStore& s, const QStringList& terms,
                                                      const std::optional<QString>& group,
                                                      const std::optional<QString>& scope, int limit,
                                                      const QString& order)
    {
        return s.searchEnrichedSQL(terms, group, scope, limit, order);
    }
    static std::optional<std::vector<ScannedFile>> searchEnrichedKept(SQLiteStore& s, const QStringList& terms,
                                                                      const std::optional<QString>& group,
                                                                      const std::optional<QString>& scope,
                                                                      int limit, const QString& order)
    {
        return s.searchEnrichedKept(terms, group, scope, limit, order);
    }
    // The memory the kept analysis rows hold.
    static size_t keptAnalysisBytes(SQLiteStore& s) { return s.keptAnalysisBytes(); }
    // searchFTS from the kept names alone (nothing when they do not serve the request).
    static std::optional<std::vector<ScannedFile>> searchFTSKept(SQLiteStore& s, const QStringList& terms,
                                                                 const std::optional<QString>& group,
                                                                 const std::optional<QString>& scope, int limit,
                                                                 const QString& order)
    {
        return s.searchFTSKept(terms, group, scope, limit, order);
    }
    // From how many kept names a name search asks the trigram index for a
    // rare fragment's rows first (0: always).
    static void setKeptIndexedFromRows(SQLiteStore& s, size_t rows) { s.keptIndexedFromRows = rows; }
    // From how many rows a scan's batch commits ask for the log to be copied
    // into the database file beside the writer.
    static void setBatchCopiesFromRows(SQLiteStore& s, qint64 rows) { s.batchCopiesFromRows = rows; }
    // Runs `f` as a foreground read (under the read lock).
    template <class F>
    static auto foreground(SQLiteStore& s, F&& f)
    {
        return s.onForeground(std::forward<F>(f));
    }
};
