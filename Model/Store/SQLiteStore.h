// The index database: the one object of the application that opens
// korvane.sqlite. It owns the five connections, the four serial "queues"
// (a connection plus a mutex each; every dispatch is synchronous), the
// recursive read lock and the scan/maintenance condition. Every feature reads
// and writes the index through it. It never throws: failed reads give empty
// results, failed writes do nothing.
//
// The class is implemented across several files, one per concern:
// SQLiteStore.cpp (connections, schema, runners); later files add the scan
// writer, full-text index, queries and records.
#pragma once

#include "Model/Models/ScannedFile.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class SQLiteStore {
public:
    // Opens (or creates) <supportFolder>/Korvane/korvane.sqlite, moving the former
    // product's database over once. `supportFolder` defaults to the user's data
    // folder ($XDG_DATA_HOME). Never fails: problems are logged or ignored.
    explicit SQLiteStore(const QString& supportFolder = QString());
    ~SQLiteStore();
    SQLiteStore(const SQLiteStore&) = delete;
    SQLiteStore& operator=(const SQLiteStore&) = delete;

    // Location of korvane.sqlite.
    QString dbPath() const { return m_dbPath; }

    // Standard selections the queries build on.
    static constexpr const char* cols =
        "SELECT rowid,path,name,ext,grp,size,modified,is_package,is_dir,accessed FROM file";
    static constexpr const char* selectCols =
        "file.rowid, file.path, file.name, file.ext, file.grp, file.size, file.modified, "
        "file.is_package, file.is_dir";
    static constexpr const char* fromJoin = "FROM file LEFT JOIN analysis a ON a.path = file.path";

    // Scan / maintenance exclusion: at most one scan or one full-text
    // maintenance step at a time. Waits have no time limit.
    void enterScan();
    void leaveScan();
    void enterMaintenance();
    void leaveMaintenance();

    // "Korvane SQLite error during <operation>: <message>" for the connection's
    // current error ("unknown SQLite error" when there is none).
    static void recordSQLiteError(sqlite3* conn, const QString& operation);

    // Maps a row of `cols` (or `selectCols`, optionally with a trailing score)
    // onto a ScannedFile by column position.
    static ScannedFile buildFile(sqlite3_stmt* stmt);

    // ---- Scan writer (SQLiteStoreScan.cpp) ----

    // ---- Full-text name index (SQLiteStoreFTS.cpp) ----

    // ---- Search queries and filter clauses (SQLiteStoreSearch.cpp) ----

    // ---- Enrichment records (SQLiteStoreEnrichment.cpp) ----

    // ---- Library statistics (SQLiteStoreStats.cpp) ----

    // ---- Folder tree queries (SQLiteStoreFolders.cpp) ----

    // ---- Assistant and scoped queries (SQLiteStoreAssistant.cpp) ----

    // ---- Duplicate candidates (SQLiteStoreDuplicates.cpp) ----

    // ---- Collections storage (SQLiteStoreCollections.cpp) ----

    // ---- Tags, assistant exposure, archive marks, Glacier records (SQLiteStoreTags.cpp) ----

    // ---- Index export, import and maintenance (SQLiteStoreMaintenance.cpp) ----

private:
    friend struct StoreTestPeer;

    // One serial queue: a connection and the mutex that serialises its use.
    struct Queue {
        explicit Queue(const char* l) : label(l) {}
        const char* label;
        sqlite3* conn = nullptr;
        std::mutex mutex;
    };

    // Runs f(connection) on the queue; the caller waits for the result.
    template <class F>
    auto onQueue(Queue& q, F&& f) -> decltype(f(static_cast<sqlite3*>(nullptr)))
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        return f(q.conn);
    }

    // Runs f(connection) as a foreground read: under the recursive read lock,
    // on readDB (or db while readDB is absent).
    template <class F>
    auto onForeground(F&& f) -> decltype(f(static_cast<sqlite3*>(nullptr)))
    {
        std::lock_guard<std::recursive_mutex> lock(rlock);
        return f(readDB ? readDB : db);
    }

    void openAll();
    // Runs one schema statement on db; logs its failure unless `ignoreFailure`.
    void execSchema(const char* sql, bool ignoreFailure = false);

    // Statement runners. Arguments bind as text to ?1, ?2, ... in order.
    std::vector<ScannedFile> rows(const QString& sql, const QStringList& args, int limit);
    static std::vector<ScannedFile> rowsOnBound(sqlite3* conn, const QString& sql,
                                                const QStringList& args, int limit);
    qint64 scalar(const QString& sql, const QStringList& args = {});
    static qint64 scalarOn(sqlite3* conn, const QString& sql);
    static qint64 scalarOnBound(sqlite3* conn, const QString& sql, const QStringList& args);
    std::vector<std::pair<QString, qint64>> kvRows(const QString& sql, const QStringList& args = {});
    QSet<qint64> ids(const QString& sql);
    // Prepares on db (the scan writer's connection); logs "prepare: <sql>" on failure.
    sqlite3_stmt* prepare(const QString& sql);

    // Prepares `sql` on `conn` and binds `args` as text; nullptr on failure.
    static sqlite3_stmt* prepareBound(sqlite3* conn, const QString& sql, const QStringList& args);

    QString m_dbPath;

    sqlite3* db = nullptr;         // read-write: schema and scan writer
    sqlite3* readDB = nullptr;     // read-only: foreground reads
    sqlite3* analysisDB = nullptr; // read-write: the write queue
    sqlite3* bgDB = nullptr;       // read-only: background reads
    sqlite3* ftsDB = nullptr;      // read-write: full-text maintenance

    std::recursive_mutex rlock;
    Queue wq{"korvane.store.write"};
    Queue bgq{"korvane.store.bgread"};
    Queue scanWriteQueue{"korvane.store.scan-write"};
    Queue ftsQueue{"korvane.store.fts"};

    std::mutex lifecycleMutex;
    std::condition_variable lifecycle;
    bool scanInProgress = false;
    bool maintenanceInProgress = false;

    // State of the running scan (scan writer).
    sqlite3_stmt* insertStmt = nullptr;
    sqlite3_stmt* lookupStmt = nullptr;
    sqlite3_stmt* seenStmt = nullptr;
    qint64 batchCount = 0;
    qint64 currentScanId = 0;
    QStringList currentRoots;
};
