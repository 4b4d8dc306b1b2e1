// The stored sentence vectors, kept in memory for the meaning search: reading
// 100,000 vectors (200 MB of blobs) per query costs far more than scoring them.
#include "Model/Store/SQLiteStore.h"
#include "Model/Store/StoreSql.h"
#include "Model/Store/TableMark.h"

#include <sqlite3.h>

#include <cstring>

const SQLiteStore::StoredVectors& SQLiteStore::storedVectors(sqlite3* conn)
{
    // The vectors and the file rows they are joined to: their change counts
    // move with every write of them, by the store's own connections or another
    // process (TableMark.h). The mark is read before the rows: a commit in
    // between makes the next call read again.
    const std::optional<StoreSql::TableMark> version =
        conn && conn == vectorReader() ? StoreSql::tableMark(conn, {"embedding", "file"}) : std::nullopt;
    if (version && vectorCache.version == version)
        return vectorCache;
    StoredVectors& kept = vectorCache;
    kept.version.reset();
    kept.ids.clear();
    kept.vectors.clear(); // its memory is kept for the new rows
    sqlite3_stmt* stmt = prepareBound(
        conn, QStringLiteral("SELECT f.rowid, e.vec FROM embedding e JOIN file f ON f.path = e.path"), {});
    if (!stmt)
        return kept;
    const qint64 rows = scalarOnBound(conn, QStringLiteral("SELECT COUNT(*) FROM embedding"), {});
    std::vector<float> floats; // one blob's floats, reused row after row
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const int bytes = sqlite3_column_bytes(stmt, 1);
        const auto* blob = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, 1));
        if (!blob || bytes <= 0)
            continue;
        floats.resize(size_t(bytes) / sizeof(float));
        std::memcpy(floats.data(), blob, floats.size() * sizeof(float));
        if (kept.ids.empty() && rows > 0) {
            kept.ids.reserve(size_t(rows));
            kept.vectors.reserve(size_t(rows), size_t(rows) * floats.size());
        }
        kept.ids.push_back(sqlite3_column_int64(stmt, 0));
        kept.vectors.append(floats.data(), floats.size());
    }
    sqlite3_finalize(stmt);
    // A read cut short by an error is used once but not kept.
    if (rc == SQLITE_DONE)
        kept.version = version;
    return kept;
}
