// The rows of one enrichment written together: a file is never left with a
// new analysis beside an old embedding, with half of its passages, or with
// passages whose words the content search does not know.
//
// The saves waiting at one moment share a transaction, and their text rows go
// into content_text in one statement at its end (SQLiteStoreContentText.cpp
// says why: one statement per file would make the word index write out a
// small segment per file).
#include "Model/Store/SQLiteStore.h"
#include "Model/Store/EnrichmentWriteTotals.h"
#include "Model/Store/StoreSql.h"
#include "Platform/QuantisedVector.h"

#include <QDateTime>

#include <sqlite3.h>

namespace {

QVariant optional(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }
QVariant optional(const std::optional<qint64>& v) { return v ? QVariant(*v) : QVariant(); }
QVariant optional(const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(); }

} // namespace

struct SQLiteStore::QueuedSave {
    QString path;
    EnrichmentRows rows;
    bool done = false;
    bool ok = false;
};

bool SQLiteStore::writeEnrichmentRows(const QString& path, const EnrichmentRows& rows)
{
    StatementCache& kept = *wqStatements;
    sqlite3* const c = kept.connection();
    // The failing statement's message, read before the rollback replaces it.
    const auto failed = [&] {
        recordSQLiteError(c, QStringLiteral("saveEnrichment"));
        return false;
    };
    if (rows.embedding && !rows.embedding->empty()
        && !stepBound(kept, QStringLiteral("INSERT OR REPLACE INTO embedding(path,dim,vec) VALUES(?1,?2,?3)"),
                      {path, qint64(rows.embedding->size()), StoreSql::vectorBytes(*rows.embedding)}))
        return failed();
    if (rows.embedding && !rows.embedding->empty()) {
        const QByteArray small = QuantisedVector::encode(*rows.embedding);
        if (!small.isEmpty()
            && !stepBound(kept, QStringLiteral("INSERT OR REPLACE INTO embedding_q8(path,q) VALUES(?1,?2)"),
                          {path, small}))
            return failed();
    }
    QStringList entities = rows.entities;
    if (rows.withUserTags) {
        // Read here, in the transaction that writes them, so a tag added while
        // the file was being read is kept too, and the workers do not queue
        // on the foreground reader for it.
        sqlite3_stmt* tags = kept.statement(QStringLiteral("SELECT tag FROM user_tags WHERE path = ?1 ORDER BY rowid"));
        if (!tags)
            return failed();
        StoreSql::bindText(tags, 1, path);
        QStringList own;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(tags)) == SQLITE_ROW)
            own << StoreSql::columnText(tags, 0);
        sqlite3_reset(tags);
        if (rc != SQLITE_DONE)
            return failed();
        entities = mergeUnique(entities, own);
    }
    // A run that made no summary leaves an earlier one in place.
    if (!stepBound(kept,
                   QStringLiteral("INSERT INTO analysis(path,summary,entities,method,analyzed_at) "
                                  "VALUES(?1,?2,?3,?4,?5) ON CONFLICT(path) DO UPDATE SET "
                                  "summary=CASE WHEN excluded.summary='' THEN analysis.summary "
                                  "ELSE excluded.summary END, entities=excluded.entities, "
                                  "method=excluded.method, analyzed_at=excluded.analyzed_at"),
                   {path, rows.summary, entities.join(QLatin1Char('\n')), rows.method,
                    QDateTime::currentSecsSinceEpoch()}))
        return failed();
    if (rows.imageMeta) {
        const ImageMeta& m = *rows.imageMeta;
        const QVariant taken = m.takenAt ? QVariant(qint64(*m.takenAt)) : QVariant();
        if (!stepBound(kept,
                       QStringLiteral("INSERT OR REPLACE INTO image_meta(path,make,model,lens,iso,fnumber,"
                                      "exposure,focal,taken_at,lat,lon,width,height,place) "
                                      "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14)"),
                       {path, optional(m.make), optional(m.model), optional(m.lens), optional(m.iso),
                        optional(m.fNumber), optional(m.exposure), optional(m.focalMM), taken, optional(m.lat),
                        optional(m.lon), optional(m.width), optional(m.height), optional(m.place)}))
            return failed();
    }
    if (rows.chunks) {
        if (!stepBound(kept, QStringLiteral("DELETE FROM chunk WHERE path=?1"), {path}))
            return failed();
        for (const Chunk& ch : *rows.chunks)
            if (!stepBound(kept,
                           QStringLiteral("INSERT OR REPLACE INTO chunk(path,ord,start,text,dim,vec) "
                                          "VALUES(?1,?2,?3,?4,?5,?6)"),
                           {path, ch.ord, ch.start, ch.text, qint64(ch.vec.size()), StoreSql::vectorBytes(ch.vec)}))
                return failed();
        if (!stageContentText(kept, path, passagesText(*rows.chunks)))
            return failed();
    } else if (rows.text && !stageContentText(kept, path, *rows.text)) {
        return failed();
    }
    return true;
}

bool SQLiteStore::writeEnrichmentBatch(const std::vector<std::shared_ptr<QueuedSave>>& saves)
{
    for (const auto& s : saves)
        if (!writeEnrichmentRows(s->path, s->rows))
            return false;
    if (!writeStagedContentText(*wqStatements)) {
        recordSQLiteError(wqStatements->connection(), QStringLiteral("saveEnrichment"));
        return false;
    }
    return true;
}

bool SQLiteStore::saveEnrichment(const QString& path, const EnrichmentRows& rows)
{
    return waitForSave(queueEnrichment(path, rows));
}

std::shared_ptr<SQLiteStore::QueuedSave> SQLiteStore::queueEnrichment(const QString& path, EnrichmentRows rows)
{
    auto mine = std::make_shared<QueuedSave>();
    mine->path = path;
    mine->rows = std::move(rows);
    std::unique_lock<std::mutex> lock(m_saveMutex);
    m_saveDone.wait(lock, [this] { return m_pendingSaves.size() < kMaxQueuedSaves; });
    m_pendingSaves.push_back(mine);
    if (m_saveWriting)
        return mine; // the running writer takes it with its next batch
    // Group commit: this thread writes every save waiting at this moment in
    // one transaction, then those that arrived meanwhile, until none waits.
    // Enrichment workers that queue their saves go on reading their next
    // file meanwhile, so the batches grow with the work waiting.
    m_saveWriting = true;
    if (!m_saveCheckpointer)
        m_saveCheckpointer = std::make_unique<WalCheckpointer>([this] {
            onQueue(ftsQueue, [](sqlite3* copier) {
                // Busy or short of readers' pages is fine: the rest waits for the next.
                return sqlite3_wal_checkpoint_v2(copier, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            });
        });
    while (!m_pendingSaves.empty()) {
        std::vector<std::shared_ptr<QueuedSave>> batch;
        batch.swap(m_pendingSaves);
        m_saveDone.notify_all(); // room again for those waiting to queue
        lock.unlock();
        std::vector<char> ok(batch.size(), 0);
        onQueue(wq, [&](sqlite3* c) {
            if (!c)
                return;
            const std::int64_t cpu0 = EnrichmentWriteTotals::nanos(CLOCK_THREAD_CPUTIME_ID);
            const std::int64_t wall0 = EnrichmentWriteTotals::nanos(CLOCK_MONOTONIC);
            // All together; when any file fails, each on its own instead.
            const bool together = batch.size() > 1 && inTransaction(c, [&] { return writeEnrichmentBatch(batch); });
            for (size_t i = 0; i < batch.size(); ++i)
                ok[i] = together || inTransaction(c, [&] { return writeEnrichmentBatch({batch[i]}); });
            EnrichmentWriteTotals::add(together ? 1 : qint64(batch.size()), qint64(batch.size()),
                                       EnrichmentWriteTotals::nanos(CLOCK_THREAD_CPUTIME_ID) - cpu0,
                                       EnrichmentWriteTotals::nanos(CLOCK_MONOTONIC) - wall0);
        });
        m_saveCheckpointer->kick();
        lock.lock();
        for (size_t i = 0; i < batch.size(); ++i) {
            batch[i]->ok = ok[i] != 0;
            batch[i]->done = true;
        }
        m_saveDone.notify_all();
    }
    m_saveWriting = false;
    return mine;
}

bool SQLiteStore::waitForSave(const std::shared_ptr<QueuedSave>& save)
{
    if (!save)
        return false;
    std::unique_lock<std::mutex> lock(m_saveMutex);
    m_saveDone.wait(lock, [&] { return save->done; });
    return save->ok;
}
