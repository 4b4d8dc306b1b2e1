// The nominated files' vectors read from their small copies (embedding_q8),
// and the floats of the few the meaning search scores exactly.
#include "mcp-server/MCPStore.h"
#include "mcp-server/RunOnThreads.h"

#include "Platform/SentenceEmbedding.h"
#include "Platform/SqliteColumn.h"

#include <QByteArrayView>

#include <algorithm>
#include <cstring>
#include <sqlite3.h>
#include <atomic>
#include <optional>

namespace {

// One statement walked in the order of its first column (a path, compared
// byte by byte as SQLite's BINARY collation does).
class Walk {
public:
    Walk(sqlite3* conn, const char* sql)
    {
        if (sqlite3_prepare_v2(conn, sql, -1, &m_st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_st);
            m_st = nullptr;
        }
    }
    ~Walk() { sqlite3_finalize(m_st); }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    bool prepared() const { return m_st != nullptr; }
    bool failed() const { return m_failed; }
    bool atRow() const { return m_row; }
    sqlite3_stmt* statement() const { return m_st; }
    QByteArrayView key() const
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_st, 0));
        return QByteArrayView(text, text ? sqlite3_column_bytes(m_st, 0) : 0);
    }
    void step()
    {
        const int rc = sqlite3_step(m_st);
        m_row = rc == SQLITE_ROW;
        m_failed = m_failed || (rc != SQLITE_ROW && rc != SQLITE_DONE);
    }
    // Steps on while the row's key is below `key`; true when it then equals it.
    bool reach(QByteArrayView key)
    {
        while (m_row && compare(this->key(), key) < 0)
            step();
        return m_row && compare(this->key(), key) == 0;
    }

    static int compare(QByteArrayView a, QByteArrayView b)
    {
        const int c = std::memcmp(a.data(), b.data(), size_t(std::min(a.size(), b.size())));
        return c != 0 ? c : a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
    }

private:
    sqlite3_stmt* m_st = nullptr;
    bool m_row = false;
    bool m_failed = false;
};

} // namespace

namespace {

// Sets at least this large are read in runs of nominated paths, each on its
// own connection and thread.
constexpr size_t kCopiesPerRun = 12000;
constexpr size_t kMostCopyRuns = 6;

// Where a run starts: found by the run itself, while the runs before it
// are already reading.
struct Start {
    std::atomic<int> state{0}; // 0: not yet known, 1: `key`, 2: no such row (the run reads nothing)
    QByteArray key;
};

// One run of nominated paths matched with the small copies, in path order.
struct Run {
    std::vector<QString> paths;
    QuantisedVectors small;
    qint64 missing = 0;
    bool failed = false;
    bool tooManyMissing = false;
};

// The first known start after run `r`: the key it ends before, nothing for
// the last run; false while that is not known yet.
bool endOf(const std::vector<Start>& starts, size_t r, std::optional<QByteArray>& to)
{
    for (size_t n = r + 1; n < starts.size(); ++n) {
        const int state = starts[n].state.load(std::memory_order_acquire);
        if (state == 0)
            return false;
        if (state == 1) {
            to = starts[n].key;
            return true;
        }
    }
    to.reset();
    return true;
}

// Drops the rows of `run` from `to` on.
void cutAt(Run& run, const std::optional<QByteArray>& to)
{
    while (to && !run.paths.empty() && Walk::compare(run.paths.back().toUtf8(), *to) >= 0) {
        run.paths.pop_back();
        run.small.dropLast();
    }
}

// Run `r`: the nominated paths from its start to the next run's. It begins
// before that is known; rows it read past it are dropped once it is.
void readRun(sqlite3* conn, const std::vector<Start>& starts, size_t r, size_t expected, qint64 missingAllowed,
             const std::atomic_bool& stop, Run& run)
{
    const QByteArray& from = starts[r].key;
    std::optional<QByteArray> to;
    bool ended = false;
    Walk shares(conn, "SELECT path FROM mcp_exposure WHERE path >= ?1 ORDER BY path");
    Walk vectors(conn, "SELECT path FROM embedding WHERE path >= ?1 ORDER BY path");
    Walk copies(conn, "SELECT path, q FROM embedding_q8 WHERE path >= ?1 ORDER BY path");
    Walk floats(conn, "SELECT vec FROM embedding WHERE path = ?1");
    if (!shares.prepared() || !vectors.prepared() || !copies.prepared() || !floats.prepared()) {
        run.failed = true;
        return;
    }
    run.paths.reserve(expected);
    run.small.reserve(expected, expected * size_t(SentenceEmbedding::kDimension));
    for (Walk* w : {&shares, &copies}) {
        sqlite3_bind_text(w->statement(), 1, from.constData(), int(from.size()), SQLITE_STATIC);
        w->step();
    }
    std::vector<float> vect;
    constexpr int kLookupsBeforeWalk = 512;
    int lookups = 0;
    bool walking = false;
    for (; shares.atRow(); shares.step()) {
        if (stop) {
            run.failed = true;
            return;
        }
        const QByteArrayView path = shares.key();
        if (!ended && endOf(starts, r, to)) {
            ended = true;
            cutAt(run, to);
        }
        if (ended && to && Walk::compare(path, *to) >= 0)
            break;
        if (copies.reach(path)) {
            const auto small = QuantisedVector::view(sqlite3_column_blob(copies.statement(), 1),
                                                     sqlite3_column_bytes(copies.statement(), 1));
            if (small) {
                run.paths.push_back(QString::fromUtf8(path));
                run.small.append(*small);
                continue;
            }
        }
        // No copy (a copy goes with any change of its vector, so a copy
        // means a vector): is there a vector? Looked up by its key while such
        // paths are few, else found by walking the vectors' keys alongside.
        if (++lookups > kLookupsBeforeWalk) {
            if (!walking) {
                walking = true;
                sqlite3_bind_text(vectors.statement(), 1, path.data(), int(path.size()), SQLITE_TRANSIENT);
                vectors.step();
            }
            if (!vectors.reach(path))
                continue; // nominated, without a vector
        }
        sqlite3_reset(floats.statement());
        sqlite3_bind_text(floats.statement(), 1, path.data(), int(path.size()), SQLITE_TRANSIENT);
        floats.step();
        const int bytes = floats.atRow() ? sqlite3_column_bytes(floats.statement(), 0) : 0;
        if (bytes <= 0)
            continue; // an empty vector is no vector, as in the float read
        if (++run.missing > missingAllowed) {
            run.tooManyMissing = true;
            return;
        }
        SentenceEmbedding::fromBlob(sqlite3_column_blob(floats.statement(), 0), bytes, vect);
        run.paths.push_back(QString::fromUtf8(path));
        run.small.append(vect);
    }
    run.failed = shares.failed() || vectors.failed() || copies.failed() || floats.failed();
    if (!ended) {
        // The run reached the end before the next start was known.
        while (!endOf(starts, r, to))
            std::this_thread::yield();
        cutAt(run, to);
    }
}

} // namespace

MCPStore::SmallRead MCPStore::readSmallCopies(qint64 rows, VectorSet& set) const
{
    sqlite3* conn = m_vdb;
    if (!conn)
        return SmallRead::failed;
    {
        // An index from before the copies, or one none were written to yet.
        Walk probe(conn, "SELECT 1 FROM embedding_q8 LIMIT 1");
        if (!probe.prepared())
            return SmallRead::floatsNeeded;
        probe.step();
        if (probe.failed())
            return SmallRead::failed;
        if (!probe.atRow())
            return SmallRead::floatsNeeded;
    }
    if (rows <= 0)
        return SmallRead::done;
    // Runs of the nominated paths, each on a connection and thread of its
    // own, each in its own snapshot (a change in between moves the change
    // counts, and the next call reads again). Each run finds where it starts;
    // the one before ends there.
    const size_t runs = std::clamp<size_t>(size_t(rows) / kCopiesPerRun, 1, kMostCopyRuns);
    while (m_runConnections.size() < runs)
        if (sqlite3* c = openVectorConnection())
            m_runConnections.push_back(c);
        else
            return SmallRead::failed;
    // An index written mostly before the copies is read as floats, as
    // before; a few vectors without theirs are read one by one.
    const qint64 missingAllowed = std::max<qint64>(256, rows / 64) / qint64(runs);
    std::vector<Run> parts(runs);
    std::vector<Start> starts(runs);
    starts[0].state = 1; // from the first path on
    const auto read = [&](size_t r) {
        // Read by copying rather than mapped: setting up the mapping of each
        // page of these 100 MB or so costs the kernel more than the copies.
        // Each page is read once, in key order: a small page cache is reused
        // page after page, where the usual 2,000 pages would each be fresh
        // memory the kernel clears first.
        sqlite3* c = m_runConnections[r];
        QByteArray cacheSize = "-2000";
        {
            Walk kept(c, "PRAGMA cache_size");
            if (kept.prepared())
                kept.step();
            if (kept.atRow())
                cacheSize = kept.key().toByteArray();
        }
        sqlite3_exec(c, "PRAGMA mmap_size=0; PRAGMA cache_size=-256", nullptr, nullptr, nullptr);
        if (r > 0) {
            const QByteArray sql = "SELECT path FROM mcp_exposure ORDER BY path LIMIT 1 OFFSET "
                + QByteArray::number(rows * qint64(r) / qint64(runs));
            Walk boundary(c, sql.constData());
            if (boundary.prepared())
                boundary.step();
            if (boundary.atRow())
                starts[r].key = boundary.key().toByteArray();
            // Fewer rows than counted: this run reads nothing.
            starts[r].state.store(boundary.atRow() ? 1 : 2, std::memory_order_release);
        }
        if (starts[r].state.load() == 1)
            readRun(c, starts, r, size_t(rows) / runs + 1, missingAllowed, m_stopReads, parts[r]);
        sqlite3_exec(c, kMapWholeFile, nullptr, nullptr, nullptr);
        sqlite3_exec(c, ("PRAGMA cache_size=" + cacheSize).constData(), nullptr, nullptr, nullptr);
    };
    runOnThreads(runs, read);
    size_t vectors = 0;
    for (const Run& part : parts) {
        if (part.tooManyMissing)
            return SmallRead::floatsNeeded;
        if (part.failed || m_stopReads)
            return SmallRead::failed;
        vectors += part.paths.size();
    }
    set.paths.reserve(vectors);
    for (Run& part : parts) {
        set.paths.insert(set.paths.end(), std::make_move_iterator(part.paths.begin()),
                         std::make_move_iterator(part.paths.end()));
        set.small.append(std::move(part.small));
    }
    return SmallRead::done;
}

bool MCPStore::refreshSmallCopies(CachedVectors& cache, const ChangeMark& mark) const
{
    const ChangeMark& kept = *cache.mark;
    // Each insert counts one; so does an update or a removal, which leave
    // no new row: as many new rows as counts means inserts only.
    const qint64 changes = mark.vectors - kept.vectors;
    if (!mark.counted || !kept.counted || mark.nominations != kept.nominations || changes <= 0 || changes > 256)
        return false;
    struct Written {
        QString path;
        std::vector<float> vect;
    };
    std::vector<Written> written;
    const bool read = query(m_vdb,
                            QStringLiteral("SELECT e.path, e.vec, x.path IS NOT NULL FROM embedding e "
                                           "LEFT JOIN mcp_exposure x ON x.path = e.path "
                                           "WHERE e.rowid > CAST(?1 AS INTEGER) ORDER BY e.rowid"),
                            {QString::number(cache.lastVector)}, [&](sqlite3_stmt* st) {
                                if (sqlite3_column_int(st, 2) == 0) {
                                    written.push_back({}); // counted, not in the set
                                    return true;
                                }
                                Written w;
                                w.path = SqliteColumn::text(st, 0);
                                SentenceEmbedding::fromBlob(sqlite3_column_blob(st, 1), sqlite3_column_bytes(st, 1),
                                                            w.vect);
                                written.push_back(std::move(w));
                                return true;
                            });
    if (!read || qint64(written.size()) != changes)
        return false;
    const VectorSet& current = *cache.set;
    // The set is in path order, by the bytes of the UTF-8 text.
    const auto before = [](const QString& a, const QByteArray& b) {
        const QByteArray ua = a.toUtf8();
        const int c = std::memcmp(ua.constData(), b.constData(), size_t(std::min(ua.size(), b.size())));
        return c != 0 ? c < 0 : ua.size() < b.size();
    };
    std::vector<std::pair<size_t, const std::vector<float>*>> replacements;
    for (const Written& w : written) {
        if (w.path.isNull())
            continue;
        const QByteArray key = w.path.toUtf8();
        const auto at = std::lower_bound(current.paths.begin(), current.paths.end(), key, before);
        if (at == current.paths.end() || *at != w.path || w.vect.empty())
            return false; // a nominated file's first vector, or an empty one: read again
        replacements.emplace_back(size_t(at - current.paths.begin()), &w.vect);
    }
    // Checked before anything changes, so a refresh is whole or not at all.
    for (const auto& [i, vect] : replacements)
        if (current.small.length(i) != vect->size())
            return false;
    // A set a call still reads is left as it is: the change goes to a copy.
    VectorSet& set = cache.writable(true);
    for (const auto& [i, vect] : replacements)
        set.small.replace(i, *vect);
    return true;
}

std::vector<std::vector<float>> MCPStore::storedVectors(const std::vector<QString>& paths) const
{
    std::vector<std::vector<float>> out(paths.size());
    sqlite3_stmt* st = nullptr;
    if (!m_rdb || sqlite3_prepare_v2(m_rdb, "SELECT vec FROM embedding WHERE path = ?1", -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return out;
    }
    for (size_t i = 0; i < paths.size(); ++i) {
        const QByteArray path = paths[i].toUtf8();
        sqlite3_bind_text(st, 1, path.constData(), int(path.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW)
            SentenceEmbedding::fromBlob(sqlite3_column_blob(st, 0), sqlite3_column_bytes(st, 0), out[i]);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    return out;
}
