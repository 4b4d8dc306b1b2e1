// The rows of one enrichment written together: a file is never left with a
// new analysis beside an old embedding, with half of its passages, or with
// passages whose words the content search does not know.
//
// Saves are written by a thread of the store's own, so the threads that
// compute them go on with their next file. It gathers the saves that arrive
// within a few tens of milliseconds and writes them in one transaction, and
// their text rows go into content_text in one statement at its end
// (writeContentTexts says why: one statement per file would make the word
// index write out a small segment per file). Every commit rewrites the
// pages the transaction touched and writes one segment of the word index, so
// fewer, larger transactions cost the one writer far less a file.
//
// The one writer is what several workers wait on, so whatever of a save can
// be made before it is made by the thread that queues it: the bytes the
// writer binds (the path and the texts as UTF-8, the vectors as stored, the
// vector's small copy), bound without a further copy.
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
    // Made by the thread that queued the save (prepare()), not by the writer.
    // The vectors are bound as they are (StoreSql::vectorBytes' bytes).
    QByteArray pathText;                // the path as UTF-8
    QByteArray smallVector;             // the file vector's small copy
    std::vector<QByteArray> chunkTexts; // UTF-8, one for each of rows.chunks
    // The file's row of content_text as UTF-8: none when the save brings no
    // text, empty when its text is blank (the row is removed only).
    std::optional<QByteArray> contentText;
    bool done = false;
    bool ok = false;

    void prepare()
    {
        pathText = path.toUtf8();
        if (rows.embedding && !rows.embedding->empty())
            smallVector = QuantisedVector::encode(*rows.embedding);
        // The passages bring the text row; without them the file's own text.
        std::optional<QString> body;
        if (rows.chunks) {
            chunkTexts.reserve(rows.chunks->size());
            for (const Chunk& ch : *rows.chunks)
                chunkTexts.push_back(ch.text.toUtf8());
            body = passagesText(*rows.chunks);
        } else if (rows.text) {
            body = *rows.text;
        }
        if (body)
            contentText = body->trimmed().isEmpty() ? QByteArray("") : body->toUtf8();
    }

    // Lets go of the rows once written; the outcome stays.
    void release()
    {
        rows = {};
        pathText = smallVector = QByteArray();
        chunkTexts = {};
        contentText.reset();
    }
};

namespace {

// Bytes the caller keeps until the statement is stepped and reset.
void bindText(sqlite3_stmt* stmt, int i, const QByteArray& utf8)
{
    sqlite3_bind_text(stmt, i, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
}

void bindBlob(sqlite3_stmt* stmt, int i, const QByteArray& bytes)
{
    sqlite3_bind_blob(stmt, i, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
}

// As StoreSql::vectorBytes stores it, without the copy (an empty vector as
// an empty blob, not as null).
void bindVector(sqlite3_stmt* stmt, int i, const std::vector<float>& vec)
{
    if (vec.empty())
        sqlite3_bind_zeroblob(stmt, i, 0);
    else
        sqlite3_bind_blob(stmt, i, vec.data(), int(vec.size() * sizeof(float)), SQLITE_STATIC);
}

// "(?1,?2),(?3,?4),…" for `rows` rows, or "?1,?2,…" for `rows` single values.
QString placeholders(int rows, int perRow)
{
    QString out;
    for (int r = 0; r < rows; ++r) {
        if (r)
            out += QLatin1Char(',');
        if (perRow > 1)
            out += QLatin1Char('(');
        for (int c = 0; c < perRow; ++c) {
            if (c)
                out += QLatin1Char(',');
            out += QLatin1Char('?') + QString::number(r * perRow + c + 1);
        }
        if (perRow > 1)
            out += QLatin1Char(')');
    }
    return out;
}

} // namespace

bool SQLiteStore::writeEnrichmentRows(QueuedSave& save)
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
    // A file changed on disk since its last analysis is read again: what that
    // analysis made of the old content goes, also where this save brings
    // nothing in its place (no vector, no passages, no text, no summary), so
    // the file is never found by words it no longer holds.
    sqlite3_stmt* olderProbe = kept.statement(QStringLiteral(
        "SELECT 1 FROM analysis a CROSS JOIN file f ON f.path = a.path WHERE a.path = ?1 AND a.analyzed_at < f.modified"));
    if (!olderProbe)
        return failed();
    bindText(olderProbe, 1, save.pathText);
    const int probed = sqlite3_step(olderProbe);
    sqlite3_reset(olderProbe);
    sqlite3_clear_bindings(olderProbe);
    if (probed != SQLITE_ROW && probed != SQLITE_DONE)
        return failed();
    const bool replacesOlder = probed == SQLITE_ROW;
    if (replacesOlder) {
        const auto drop = [&](const char* sql) {
            sqlite3_stmt* st = kept.statement(QString::fromLatin1(sql));
            if (!st)
                return false;
            bindText(st, 1, save.pathText);
            return StoreSql::stepToEnd(st);
        };
        if ((!rows.embedding || rows.embedding->empty()) && !drop("DELETE FROM embedding WHERE path=?1"))
            return failed();
        if (!rows.chunks && !drop("DELETE FROM chunk WHERE path=?1"))
            return failed();
        // Removed with the batch's other text rows (writeContentTexts).
        if (!save.contentText)
            save.contentText = QByteArray("");
    }
    if (rows.embedding && !rows.embedding->empty()) {
        sqlite3_stmt* vec = kept.statement(QStringLiteral("INSERT OR REPLACE INTO embedding(path,dim,vec) VALUES(?1,?2,?3)"));
        if (!vec)
            return failed();
        bindText(vec, 1, save.pathText);
        sqlite3_bind_int64(vec, 2, qint64(rows.embedding->size()));
        bindVector(vec, 3, *rows.embedding);
        if (!StoreSql::stepToEnd(vec))
            return failed();
        if (!save.smallVector.isEmpty()) {
            sqlite3_stmt* small = kept.statement(QStringLiteral("INSERT OR REPLACE INTO embedding_q8(path,q) VALUES(?1,?2)"));
            if (!small)
                return failed();
            bindText(small, 1, save.pathText);
            bindBlob(small, 2, save.smallVector);
            if (!StoreSql::stepToEnd(small))
                return failed();
        }
    }
    QStringList entities = rows.entities;
    if (rows.withUserTags) {
        // Read here, in the transaction that writes them, so a tag added while
        // the file was being read is kept too, and the workers do not queue
        // on the foreground reader for it.
        sqlite3_stmt* tags = kept.statement(QStringLiteral("SELECT tag FROM user_tags WHERE path = ?1 ORDER BY rowid"));
        if (!tags)
            return failed();
        bindText(tags, 1, save.pathText);
        QStringList own;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(tags)) == SQLITE_ROW)
            own << StoreSql::columnText(tags, 0);
        sqlite3_reset(tags);
        sqlite3_clear_bindings(tags);
        if (rc != SQLITE_DONE)
            return failed();
        entities = mergeUnique(entities, own);
    }
    // A run that made no summary leaves an earlier one in place, unless that
    // one is of the file's old content.
    sqlite3_stmt* analysis = kept.statement(QStringLiteral(
        "INSERT INTO analysis(path,summary,entities,method,analyzed_at) "
        "VALUES(?1,?2,?3,?4,?5) ON CONFLICT(path) DO UPDATE SET "
        "summary=CASE WHEN excluded.summary='' AND ?6=0 THEN analysis.summary "
        "ELSE excluded.summary END, entities=excluded.entities, "
        "method=excluded.method, analyzed_at=excluded.analyzed_at"));
    if (!analysis)
        return failed();
    bindText(analysis, 1, save.pathText);
    StoreSql::bindText(analysis, 2, rows.summary);
    StoreSql::bindText(analysis, 3, entities.join(QLatin1Char('\n')));
    StoreSql::bindText(analysis, 4, rows.method);
    sqlite3_bind_int64(analysis, 5, QDateTime::currentSecsSinceEpoch());
    sqlite3_bind_int(analysis, 6, replacesOlder ? 1 : 0);
    if (!StoreSql::stepToEnd(analysis))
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
        sqlite3_stmt* drop = kept.statement(QStringLiteral("DELETE FROM chunk WHERE path=?1"));
        if (!drop)
            return failed();
        bindText(drop, 1, save.pathText);
        if (!StoreSql::stepToEnd(drop))
            return failed();
        for (size_t i = 0; i < rows.chunks->size(); ++i) {
            const Chunk& ch = (*rows.chunks)[i];
            sqlite3_stmt* add = kept.statement(QStringLiteral("INSERT OR REPLACE INTO chunk(path,ord,start,text,dim,vec) "
                                                              "VALUES(?1,?2,?3,?4,?5,?6)"));
            if (!add)
                return failed();
            bindText(add, 1, save.pathText);
            sqlite3_bind_int64(add, 2, ch.ord);
            sqlite3_bind_int64(add, 3, ch.start);
            bindText(add, 4, save.chunkTexts[i]);
            sqlite3_bind_int64(add, 5, qint64(ch.vec.size()));
            bindVector(add, 6, ch.vec);
            if (!StoreSql::stepToEnd(add))
                return failed();
        }
    } else if (rows.noPassagesAt) {
        sqlite3_stmt* settled = kept.statement(QString::fromLatin1(settleBacklogSql));
        if (!settled)
            return failed();
        sqlite3_bind_text(settled, 1, "passages", -1, SQLITE_STATIC);
        bindText(settled, 2, save.pathText);
        sqlite3_bind_int64(settled, 3, *rows.noPassagesAt);
        if (!StoreSql::stepToEnd(settled))
            return failed();
    }
    return true;
}

bool SQLiteStore::writeEnrichmentBatch(const std::vector<std::shared_ptr<QueuedSave>>& saves)
{
    for (const auto& s : saves)
        if (!writeEnrichmentRows(*s))
            return false;
    // The text rows after every other row, in the order of their saves; of a
    // path saved twice, its later save's text, in that save's place.
    std::vector<const QueuedSave*> texts;
    QHash<QByteArray, size_t> slot;
    for (const auto& s : saves) {
        if (!s->contentText)
            continue;
        const auto earlier = slot.constFind(s->pathText);
        if (earlier != slot.constEnd())
            texts[*earlier] = nullptr;
        slot.insert(s->pathText, texts.size());
        texts.push_back(s.get());
    }
    std::erase(texts, nullptr);
    if (!writeContentTexts(texts)) {
        recordSQLiteError(wqStatements->connection(), QStringLiteral("saveEnrichment"));
        return false;
    }
    return true;
}

bool SQLiteStore::writeContentTexts(const std::vector<const QueuedSave*>& texts)
{
    // Delete, then insert (replaceContentText says why), each for many paths
    // in one statement. Inside a transaction SQLite opens a statement
    // savepoint for every statement that may have to be undone halfway (one
    // that fires a trigger, as these do), and the word index (FTS5) writes the
    // words it holds in memory to a new segment of its own at every
    // savepoint: a statement per file made a segment per file, merged again
    // and again later. Every old row goes first, then the new ones, so the
    // batch's words stay in memory until the commit and are written once;
    // the new ones go in one statement for the whole batch, since a second
    // insert's savepoint would write out the first one's words as a segment
    // of their own (at 64 rows a statement, two for a batch of 128, and
    // the writer's processor time about 6 % more).
    StatementCache& kept = *wqStatements;
    for (size_t from = 0; from < texts.size(); from += kContentRowsPerStatement) {
        const int n = int(std::min(texts.size() - from, kContentRowsPerStatement));
        sqlite3_stmt* drop =
            kept.statement(QStringLiteral("DELETE FROM content_text WHERE path IN (%1)").arg(placeholders(n, 1)));
        if (!drop)
            return false;
        for (int i = 0; i < n; ++i)
            bindText(drop, i + 1, texts[from + size_t(i)]->pathText);
        if (!StoreSql::stepToEnd(drop))
            return false;
    }
    std::vector<const QueuedSave*> rows;
    rows.reserve(texts.size());
    for (const QueuedSave* t : texts)
        if (!t->contentText->isEmpty())
            rows.push_back(t);
    for (size_t from = 0; from < rows.size(); from += kContentRowsPerStatement) {
        const int n = int(std::min(rows.size() - from, kContentRowsPerStatement));
        sqlite3_stmt* add =
            kept.statement(QStringLiteral("INSERT INTO content_text(path, body) VALUES%1").arg(placeholders(n, 2)));
        if (!add)
            return false;
        for (int i = 0; i < n; ++i) {
            bindText(add, 2 * i + 1, rows[from + size_t(i)]->pathText);
            bindText(add, 2 * i + 2, *rows[from + size_t(i)]->contentText);
        }
        if (!StoreSql::stepToEnd(add))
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
    mine->prepare();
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
        // Those who queued a save keep it until their batch is given (several
        // hundred at once): what it held for the writer goes now.
        for (const auto& save : batch)
            save->release();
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
