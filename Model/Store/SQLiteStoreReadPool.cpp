// Read-only connections beside readDB, so the stages of one search (names,
// enriched content, folders, meaning) run side by side instead of one after
// another on the foreground connection.
#include "Model/Store/SQLiteStore.h"
#include "Model/Store/StoreSql.h"


#include <sqlite3.h>

namespace {

// Stages of one search that read through the pool at the same time.
constexpr int kPooledReaders = 3;
// The same as readDB's.
constexpr int kReaderFlags = SQLITE_OPEN_READONLY;
constexpr int kReaderBusyMs = 2000;

struct Lent {
    const SQLiteStore* store = nullptr;
    sqlite3* conn = nullptr;
};
thread_local Lent lent;

sqlite3* openReader(const QString& path)
{
    return StoreSql::openConnection(path, kReaderFlags, kReaderBusyMs);
}

} // namespace

struct SQLiteStore::ReadPool {
    std::mutex mutex;
    std::condition_variable returned;
    std::vector<sqlite3*> idle; // the most recently returned last
    std::vector<sqlite3*> all;
    sqlite3* vectors = nullptr;
};

void SQLiteStore::ReadPoolCloser::operator()(ReadPool* pool) const
{
    for (sqlite3* c : pool->all)
        sqlite3_close_v2(c);
    if (pool->vectors)
        sqlite3_close_v2(pool->vectors);
    delete pool;
}

SQLiteStore::ReadPool& SQLiteStore::readPool()
{
    // SQLite's default page cache each (readDB's large one serves the name
    // search): the vector reader's pages are copied out once per change and
    // need not stay.
    std::call_once(m_readPoolOnce, [this] {
        m_readPool.reset(new ReadPool);
        for (int i = 0; i < kPooledReaders; ++i)
            if (sqlite3* c = openReader(m_dbPath))
                m_readPool->all.push_back(c);
        m_readPool->idle = m_readPool->all;
        m_readPool->vectors = openReader(m_dbPath);
        m_readPoolOpen.store(true, std::memory_order_release);
    });
    return *m_readPool;
}

qint64 SQLiteStore::releasePoolCaches()
{
    // A pool never opened has nothing cached: it is not opened for this.
    if (!m_readPoolOpen.load(std::memory_order_acquire))
        return 0;
    qint64 released = 0;
    {
        // The lent connections are in use; they keep their pages.
        std::lock_guard<std::mutex> lock(m_readPool->mutex);
        for (sqlite3* c : m_readPool->idle)
            released += releaseConnectionCache(c);
    }
    std::unique_lock<std::mutex> lock(vectorMutex, std::try_to_lock);
    if (lock.owns_lock())
        released += releaseConnectionCache(m_readPool->vectors);
    return released;
}

sqlite3* SQLiteStore::leasedReader() const
{
    return lent.store == this ? lent.conn : nullptr;
}

sqlite3* SQLiteStore::vectorReader()
{
    return readPool().vectors;
}

SQLiteStore::ReaderLease::ReaderLease(SQLiteStore& store) : m_store(store)
{
    if (lent.store) // this thread holds a lease already (of this store or another)
        return;
    ReadPool& pool = store.readPool();
    std::unique_lock<std::mutex> lock(pool.mutex);
    if (pool.all.empty())
        return;
    pool.returned.wait(lock, [&] { return !pool.idle.empty(); });
    m_conn = pool.idle.back();
    pool.idle.pop_back();
    lent = {&store, m_conn};
}

SQLiteStore::ReaderLease::~ReaderLease()
{
    if (!m_conn)
        return;
    lent = {};
    ReadPool& pool = m_store.readPool();
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        pool.idle.push_back(m_conn);
    }
    pool.returned.notify_one();
}
