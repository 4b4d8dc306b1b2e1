// Handing back the page caches of the store's connections once a long piece
// of work is over (a scan, the background enrichment pass).
#include "Model/Store/SQLiteStore.h"

#include <algorithm>
#include <mutex>

#include <sqlite3.h>

namespace {

qint64 cacheUsed(sqlite3* conn)
{
    int current = 0, highest = 0;
    if (!conn || sqlite3_db_status(conn, SQLITE_DBSTATUS_CACHE_USED, &current, &highest, 0) != SQLITE_OK)
        return 0;
    return current;
}

} // namespace

qint64 SQLiteStore::releaseConnectionCache(sqlite3* conn)
{
    if (!conn || sqlite3_txn_state(conn, nullptr) == SQLITE_TXN_WRITE)
        return 0;
    const qint64 before = cacheUsed(conn);
    sqlite3_db_release_memory(conn);
    return std::max<qint64>(0, before - cacheUsed(conn));
}

qint64 SQLiteStore::releaseCaches()
{
    qint64 released = 0;
    // Only connections no one is using now: a busy one is left as it is, so
    // this never waits for a scan, a write or a search.
    for (Queue* q : {&wq, &bgq, &scanWriteQueue, &ftsQueue}) {
        std::unique_lock<std::mutex> lock(q->mutex, std::try_to_lock);
        if (lock.owns_lock())
            released += releaseConnectionCache(q->conn);
    }
    {
        std::unique_lock<std::recursive_mutex> lock(rlock, std::try_to_lock);
        if (lock.owns_lock())
            released += releaseConnectionCache(readDB);
    }
    return released + releasePoolCaches();
}
