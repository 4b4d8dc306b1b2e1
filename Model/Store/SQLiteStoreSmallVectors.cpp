// The small copies of the file vectors (embedding_q8) for an index written
// before the app kept them: made once, in batches on the writer.
#include "Model/Store/SQLiteStore.h"
#include "Model/Store/StoreSql.h"
#include "Platform/QuantisedVector.h"
#include "Platform/SentenceEmbedding.h"

#include <sqlite3.h>

namespace {

constexpr const char* kFilledKey = "embedding_q8_filled";
constexpr int kCopiesPerBatch = 2000;

} // namespace

qint64 SQLiteStore::fillSmallVectorCopies()
{
    const auto filled = [](sqlite3* c) {
        sqlite3_stmt* st = prepareBound(c, QStringLiteral("SELECT value FROM meta WHERE key = ?1"),
                                        {QString::fromLatin1(kFilledKey)});
        const bool done = st && sqlite3_step(st) == SQLITE_ROW && StoreSql::columnText(st, 0) == QLatin1String("1");
        sqlite3_finalize(st);
        return done;
    };
    qint64 written = 0;
    qint64 after = 0; // the vectors' row ids walked so far
    for (;;) {
        // One batch a transaction, so other writes go between them.
        const std::optional<bool> more = onQueue(wq, [&](sqlite3* c) -> std::optional<bool> {
            if (!c || filled(c))
                return false;
            if (!StoreSql::exec(c, "BEGIN IMMEDIATE TRANSACTION;"))
                return std::nullopt;
            sqlite3_stmt* read = prepareBound(
                c,
                QStringLiteral("SELECT e.rowid, e.path, e.vec FROM embedding e WHERE e.rowid > CAST(?1 AS INTEGER) "
                               "AND NOT EXISTS (SELECT 1 FROM embedding_q8 q WHERE q.path = e.path) "
                               "ORDER BY e.rowid LIMIT %1")
                    .arg(kCopiesPerBatch),
                {QString::number(after)});
            sqlite3_stmt* write = prepareBound(c, QStringLiteral("INSERT OR REPLACE INTO embedding_q8(path, q) VALUES(?1, ?2)"), {});
            bool ok = read && write;
            int rows = 0;
            std::vector<float> vect;
            while (ok && sqlite3_step(read) == SQLITE_ROW) {
                ++rows;
                after = sqlite3_column_int64(read, 0);
                SentenceEmbedding::fromBlob(sqlite3_column_blob(read, 2), sqlite3_column_bytes(read, 2), vect);
                const QByteArray small = QuantisedVector::encode(vect);
                if (small.isEmpty())
                    continue; // an empty vector, or one only floats can hold
                sqlite3_bind_text(write, 1, static_cast<const char*>(sqlite3_column_blob(read, 1)),
                                  sqlite3_column_bytes(read, 1), SQLITE_TRANSIENT);
                sqlite3_bind_blob(write, 2, small.constData(), int(small.size()), SQLITE_TRANSIENT);
                ok = sqlite3_step(write) == SQLITE_DONE;
                sqlite3_reset(write);
                written += ok ? 1 : 0;
            }
            sqlite3_finalize(read);
            sqlite3_finalize(write);
            // Every vector has its copy now; the app writes one with each
            // vector from here on.
            if (ok && rows < kCopiesPerBatch)
                ok = StoreSql::exec(c, QStringLiteral("INSERT OR REPLACE INTO meta(key, value) VALUES('%1', '1');")
                                           .arg(QLatin1String(kFilledKey))
                                           .toUtf8()
                                           .constData());
            StoreSql::exec(c, ok ? "COMMIT;" : "ROLLBACK;");
            if (!ok)
                return std::nullopt;
            return rows == kCopiesPerBatch;
        });
        if (!more || !*more)
            break;
    }
    return written;
}
