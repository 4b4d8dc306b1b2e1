// The rows of one enrichment written together: a file is never left with a
// new analysis beside an old embedding, with half of its passages, or with
// passages whose words the content search does not know.
//
// Saves are written by a thread of the store's own, so the threads that
// compute them go on with their next file. It gathers the saves that arrive
// within a few tens of milliseconds and writes them in one transaction, and
// their text rows go into content_text in one statement at its end
// (SQLiteStoreContentText.cpp says why: one statement per file would make the
// word index write out a small segment per file). Every commit rewrites the
// pages the transaction touched and writes one segment of the word index, so
// fewer, larger transactions cost the one writer far less a file.
#include "Model/Store/SQLiteStore.h"
#include "Model/Store/EnrichmentWriteTotals.h"
#include "Model/Store/StoreSql.h"
#include "Platform/QuantisedVector.h"

#include <QDateTime>

#include <chrono>

#include <pthread.h>

#include <sqlite3.h>

namespace {

QVariant optional(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }
QVariant optional(const std::optional<qint64>& v) { return v ? QVariant(*v) : QVariant(); }
QVariant optional(const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(); }

} // namespace

struct SQLiteStore::QueuedSave {
    QString path;
    EnrichmentRows rows;
    // Made by the thread that queued the save, not by the writer: the small
    // copy of the vector and the passages' text for the content search.
    QByteArray smallVector;
    std::optional<QString> passagesText;
    bool done = false;
    bool ok = false;
};

bool SQLiteStore::writeEnrichmentRows(const QueuedSave& save)
{
    const QString& path = save.path;
    const EnrichmentRows& rows = save.rows;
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
    if (rows.embedding && !rows.embedding->empty() && !save.smallVector.isEmpty()
        && !stepBound(kept, QStringLiteral("INSERT OR REPLACE INTO embedding_q8(path,q) VALUES(?1,?2)"),
                      {path, save.smallVector}))
        return failed();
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
        if (!stageContentText(kept, path, save.passagesText.value_or(QString())))
            return failed();
    } else if (rows.text && !stageContentText(kept, path, *rows.text)) {
        return failed();
    }
    return true;
}

bool SQLiteStore::writeEnrichmentBatch(const std::vector<std::shared_ptr<QueuedSave>>& saves)
{
    for (const auto& s : saves)
        if (!writeEnrichmentRows(*s))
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
    if (mine->rows.embedding && !mine->rows.embedding->empty())
        mine->smallVector = QuantisedVector::encode(*mine->rows.embedding);
    if (mine->rows.chunks)
        mine->passagesText = passagesText(*mine->rows.chunks);
    std::unique_lock<std::mutex> lock(m_saveMutex);
    m_saveDone.wait(lock, [this] { return m_pendingSaves.size() < kMaxQueuedSaves; });
    m_pendingSaves.push_back(mine);
    if (!m_saveWriter.joinable()) {
        m_saveWriterQuit = false;
        m_saveWriter = std::thread([this] { saveWriterLoop(); });
    }
    // The writer waits for a first save, then for enough of them: only those
    // two wake it, not every save (six workers queuing woke it for each one
    // and queued behind it for the lock it took to look).
    if (m_pendingSaves.size() == 1 || m_pendingSaves.size() == kSaveGatherCount)
        m_saveDone.notify_all();
    return mine;
}

void SQLiteStore::saveWriterLoop()
{
    pthread_setname_np(pthread_self(), "korvane.saves");
    m_saveCheckpointer = std::make_unique<WalCheckpointer>([this] {
        onQueue(ftsQueue, [this](sqlite3* copier) {
            // Busy or short of readers' pages is fine: the rest waits for the next.
            int logPages = -1;
            m_savePagesSinceLook = 0;
            const int rc = StoreSql::checkpointBeside(copier, &logPages);
            if (rc == SQLITE_OK && logPages >= 0)
                m_saveLogPages = logPages;
            return rc;
        });
    });
    std::unique_lock<std::mutex> lock(m_saveMutex);
    for (;;) {
        m_saveDone.wait(lock, [this] { return !m_pendingSaves.empty() || m_saveWriterQuit; });
        if (m_pendingSaves.empty())
            return; // asked to stop, nothing left
        // Gather: more saves for one transaction, unless someone waits for
        // one (a single save, or the end of a run) or the store closes.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSaveGatherMs);
        m_saveDone.wait_until(lock, until, [this] {
            return m_pendingSaves.size() >= kSaveGatherCount || m_saveWaiters > 0 || m_saveWriterQuit;
        });
        std::vector<std::shared_ptr<QueuedSave>> batch;
        batch.swap(m_pendingSaves);
        m_saveWriting = true;
        m_saveDone.notify_all(); // room again for those waiting to queue
        lock.unlock();
        std::vector<char> ok(batch.size(), 0);
        // A long log: let the copy of what is committed finish, so that this
        // transaction starts the log again instead of growing it.
        if (m_saveLogPages + m_savePagesSinceLook >= kSaveLogRestartPages)
            m_saveCheckpointer->waitIdle();
        onQueue(wq, [&](sqlite3* c) {
            if (!c)
                return;
            int written = 0, unused = 0;
            sqlite3_db_status(c, SQLITE_DBSTATUS_CACHE_WRITE, &written, &unused, 1);
            const std::int64_t cpu0 = EnrichmentWriteTotals::nanos(CLOCK_THREAD_CPUTIME_ID);
            const std::int64_t wall0 = EnrichmentWriteTotals::nanos(CLOCK_MONOTONIC);
            // All together; when any file fails, each on its own instead.
            const bool together = batch.size() > 1 && inTransaction(c, [&] { return writeEnrichmentBatch(batch); });
            for (size_t i = 0; i < batch.size(); ++i)
                ok[i] = together || inTransaction(c, [&] { return writeEnrichmentBatch({batch[i]}); });
            // The pages these transactions wrote to the log (counted since the call above).
            sqlite3_db_status(c, SQLITE_DBSTATUS_CACHE_WRITE, &written, &unused, 1);
            m_savePagesSinceLook += written;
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
        m_saveWriting = false;
        m_saveDone.notify_all();
    }
}

void SQLiteStore::stopSaveWriter()
{
    {
        std::lock_guard<std::mutex> lock(m_saveMutex);
        m_saveWriterQuit = true;
    }
    m_saveDone.notify_all();
    if (m_saveWriter.joinable())
        m_saveWriter.join();
}

bool SQLiteStore::waitForSave(const std::shared_ptr<QueuedSave>& save)
{
    if (!save)
        return false;
    std::unique_lock<std::mutex> lock(m_saveMutex);
    ++m_saveWaiters;
    m_saveDone.notify_all();
    m_saveDone.wait(lock, [&] { return save->done; });
    --m_saveWaiters;
    return save->ok;
}
