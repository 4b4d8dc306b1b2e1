// Enrichment records: analyses, embeddings, passages and photo metadata, and
// the backlogs of files still to enrich, split into passages, summarise or describe.
#include "Model/Store/SQLiteStore.h"
#include "Model/Store/StoreSql.h"
#include "Platform/QuantisedVector.h"

#include <QDateTime>

#include <sqlite3.h>

using StoreSql::bindText;

namespace {

// Stores what enrichment learned about a file, keyed by its path, and finds the files that still
// lack some of it. Writes go through the queue wq, backlog queries through bgq, and the foreground
// reads apart from both. The passage and summary backlogs are walked by ascending file rowid, so a
// caller passes the last rowid it got to fetch the next batch. A file leaves such a walk once its
// rows are written, or once settleBacklog has recorded that stage as settled for the file's
// current modification time.
void bindOptText(sqlite3_stmt* s, int i, const std::optional<QString>& v)
{
    if (v)
        bindText(s, i, *v);
    else
        sqlite3_bind_null(s, i);
}
// An absent value becomes SQL NULL, so a reader can tell "not known" from a real 0.
void bindOptInt(sqlite3_stmt* s, int i, const std::optional<qint64>& v)
{
    if (v)
        sqlite3_bind_int64(s, i, *v);
    else
        sqlite3_bind_null(s, i);
}
void bindOptReal(sqlite3_stmt* s, int i, const std::optional<double>& v)
{
    if (v)
        sqlite3_bind_double(s, i, *v);
    else
        sqlite3_bind_null(s, i);
}

// Prepares, lets `bind` fill the parameters, steps once; false when any part failed.
template <class F>
bool runOnce(sqlite3* conn, const char* sql, F&& bind)
{
    sqlite3_stmt* stmt = nullptr;
    // A failed prepare leaves stmt null, so returning here leaks nothing.
    if (!conn || sqlite3_prepare_v2(conn, sql, -1, &stmt, nullptr) != SQLITE_OK || !stmt)
        return false;
    bind(stmt);
    const int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    // Success means the statement ran to its end. SQL that yields a row stops at SQLITE_ROW and
    // counts as failed, so use this for writes and not for a SELECT.
    return rc == SQLITE_DONE;
}

// "SELECT <selectCols> FROM file JOIN analysis ... <condition> AND LOWER(file.ext) IN (...)
// AND file.rowid > n ORDER BY file.rowid LIMIT n": the ascending walks of the backlogs.
QString backlogSql(const char* fromWhere, const QStringList& exts, QStringList& args, qint64 afterRow, int limit)
{
    // fromWhere must already hold a WHERE, because the text goes on with AND. The extensions are
    // bound through args, while afterRow and limit are written in as numbers. With rowids 38, 41,
    // 45 and 50 matching, afterRow 40 and limit 2 give 41 and 45, and the next call with 45 gives
    // 50.
    return QStringLiteral("SELECT %1 %2 AND LOWER(file.ext) IN (%3) AND file.rowid > %4 ORDER BY file.rowid LIMIT %5")
        .arg(QLatin1String(SQLiteStore::selectCols), QLatin1String(fromWhere),
             StoreSql::placeholders(exts, args, true), QString::number(afterRow), QString::number(limit));
}

} // namespace

// Kept in lower case because imagesNeedingVLM compares them with LOWER(ext); an entry with a
// capital would match no file.
const QStringList SQLiteStore::vlmImageExts = {"png", "jpg", "jpeg", "heic", "heif",
                                               "tiff", "tif", "gif", "bmp", "webp"};

// ---- writes --------------------------------------------------------------------

void SQLiteStore::saveAnalysis(const QString& path, const QString& summary, const QStringList& entities,
                               const QString& method)
{
    // The lambda holds the arguments by reference, so it relies on onQueue having run it before
    // this method returns. The whole row is replaced, so an empty summary here also wipes an
    // earlier one, unlike in writeEnrichmentRows.
    onQueue(wq, [&](sqlite3* c) {
        return runOnce(c, "INSERT OR REPLACE INTO analysis(path,summary,entities,method,analyzed_at) VALUES(?,?,?,?,?)",
                       [&](sqlite3_stmt* s) {
                           bindText(s, 1, path);
                           bindText(s, 2, summary);
                           bindText(s, 3, entities.join(QLatin1Char('\n')));
                           bindText(s, 4, method);
                           // writeEnrichmentRows compares this stamp with file.modified to decide
                           // whether an analysis is of old content, so both must stay in the same
                           // unit, seconds since the epoch.
                           sqlite3_bind_int64(s, 5, QDateTime::currentSecsSinceEpoch());
                       });
    });
}

void SQLiteStore::updateSummary(const QString& path, const QString& summary)
{
    // A path without an analysis row changes nothing and still counts as success. The method and
    // analyzed_at stay as they were, so a new summary does not make an old analysis look fresh.
    onQueue(wq, [&](sqlite3* c) {
        return runOnce(c, "UPDATE analysis SET summary=? WHERE path=?", [&](sqlite3_stmt* s) {
            bindText(s, 1, summary);
            bindText(s, 2, path);
        });
    });
}

void SQLiteStore::saveEmbedding(const QString& path, const std::vector<float>& vec)
{
    // An empty vector leaves a stored embedding in place instead of clearing it.
    if (vec.empty())
        return;
    // Encoded before queuing, so the write queue does not spend its time on it.
    const QByteArray small = QuantisedVector::encode(vec);
    // IMMEDIATE takes the write lock at the start, so a database busy with another writer fails
    // here, before any row has changed.
    onQueue(wq, [&](sqlite3* c) {
        // The vector and its small copy together, or neither.
        if (!StoreSql::exec(c, "BEGIN IMMEDIATE TRANSACTION;"))
            return false;
        bool ok = runOnce(c, "INSERT OR REPLACE INTO embedding(path,dim,vec) VALUES(?,?,?)", [&](sqlite3_stmt* s) {
            bindText(s, 1, path);
            sqlite3_bind_int(s, 2, int(vec.size()));
            // The size is in bytes while dim counts floats: 512 floats make a blob of 2048 bytes.
            sqlite3_bind_blob(s, 3, vec.data(), int(vec.size() * sizeof(float)), SQLITE_TRANSIENT);
        });
        if (ok && !small.isEmpty())
            ok = runOnce(c, "INSERT OR REPLACE INTO embedding_q8(path,q) VALUES(?,?)", [&](sqlite3_stmt* s) {
                bindText(s, 1, path);
                sqlite3_bind_blob(s, 2, small.constData(), int(small.size()), SQLITE_TRANSIENT);
            });
        StoreSql::exec(c, ok ? "COMMIT;" : "ROLLBACK;");
        return ok;
    });
}

void SQLiteStore::saveChunks(const QString& path, const std::vector<Chunk>& chunks)
{
    onQueue(wq, [&](sqlite3* c) {
        // The old passages go and the new ones arrive together, or not at all.
        if (!StoreSql::exec(c, "BEGIN IMMEDIATE TRANSACTION;"))
            return false;
        // Inserting alone would not be enough: when a file goes from five passages to three, the
        // last two old ones would stay. With an empty list this delete is all that happens to the
        // chunk table.
        bool ok = runOnce(c, "DELETE FROM chunk WHERE path=?", [&](sqlite3_stmt* s) { bindText(s, 1, path); });
        if (ok && !chunks.empty()) {
            sqlite3_stmt* ins = nullptr;
            ok = sqlite3_prepare_v2(c, "INSERT OR REPLACE INTO chunk(path,ord,start,text,dim,vec) VALUES(?,?,?,?,?,?)",
                                    -1, &ins, nullptr) == SQLITE_OK && ins;
            for (size_t i = 0; ok && i < chunks.size(); ++i) {
                const Chunk& ch = chunks[i];
                // A statement that has been stepped refuses new bindings until it is reset, so
                // this comes before the binds on every round.
                sqlite3_reset(ins);
                sqlite3_clear_bindings(ins);
                bindText(ins, 1, path);
                sqlite3_bind_int(ins, 2, ch.ord);
                sqlite3_bind_int(ins, 3, ch.start);
                bindText(ins, 4, ch.text);
                sqlite3_bind_int(ins, 5, int(ch.vec.size()));
                sqlite3_bind_blob(ins, 6, ch.vec.data(), int(ch.vec.size() * sizeof(float)), SQLITE_TRANSIENT);
                ok = sqlite3_step(ins) == SQLITE_DONE;
            }
            if (ins)
                sqlite3_finalize(ins);
        }
        // The content search's words follow the passages.
        ok = ok && replaceContentText(*wqStatements, path, passagesText(chunks));
        // A commit that fails falls through to the rollback, so the connection is not left inside
        // a transaction, where the next BEGIN would fail.
        if (ok && StoreSql::exec(c, "COMMIT;"))
            return true;
        StoreSql::exec(c, "ROLLBACK;");
        return false;
    });
}

void SQLiteStore::saveImageMeta(const QString& path, const ImageMeta& m)
{
    // The row is replaced whole, so a field absent from m clears the value stored before. The
    // parameter numbers follow the column list; a new column has to be added in both places.
    onQueue(wq, [&](sqlite3* c) {
        return runOnce(c,
                       "INSERT OR REPLACE INTO image_meta(path,make,model,lens,iso,fnumber,exposure,focal,taken_at,"
                       "lat,lon,width,height,place) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                       [&](sqlite3_stmt* s) {
                           bindText(s, 1, path);
                           bindOptText(s, 2, m.make);
                           bindOptText(s, 3, m.model);
                           bindOptText(s, 4, m.lens);
                           bindOptInt(s, 5, m.iso);
                           bindOptReal(s, 6, m.fNumber);
                           bindOptText(s, 7, m.exposure);
                           bindOptReal(s, 8, m.focalMM);
                           bindOptInt(s, 9, m.takenAt ? std::optional<qint64>(qint64(*m.takenAt)) : std::nullopt);
                           // A photo without a position gets NULL and not 0, since latitude 0,
                           // longitude 0 is a real place.
                           bindOptReal(s, 10, m.lat);
                           bindOptReal(s, 11, m.lon);
                           bindOptInt(s, 12, m.width);
                           bindOptInt(s, 13, m.height);
                           bindOptText(s, 14, m.place);
                       });
    });
}

// ---- foreground reads ------------------------------------------------------------

std::optional<SQLiteStore::Analysis> SQLiteStore::analysis(const QString& path)
{
    return onForeground([&](sqlite3* conn) -> std::optional<Analysis> {
        sqlite3_stmt* s =
            prepareBound(conn, QStringLiteral("SELECT summary,entities,method FROM analysis WHERE path = ?"), {path});
        // No result can mean that the path has no analysis or that the query could not be
        // prepared; the caller sees no difference.
        if (!s)
            return std::nullopt;
        std::optional<Analysis> out;
        if (sqlite3_step(s) == SQLITE_ROW) {
            // Undoes the newline join done on saving. Skipping empty parts turns the empty text of
            // an empty list back into no entities, not one blank entity. An entity that itself
            // holds a newline comes back as two.
            out = Analysis{StoreSql::columnText(s, 0),
                           StoreSql::columnText(s, 1).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                           StoreSql::columnText(s, 2)};
        }
        sqlite3_finalize(s);
        return out;
    });
}

bool SQLiteStore::hasEmbedding(const QString& path)
{
    return scalar(QStringLiteral("SELECT COUNT(*) FROM embedding WHERE path = ? LIMIT 1"), {path}) > 0;
}

// The ids are file rowids, while embeddings are stored by path, hence the join. An id without a
// file or a vector is simply missing from the result, so look it up with that in mind.
QHash<qint64, std::vector<float>> SQLiteStore::embeddings(const std::vector<qint64>& forIds)
{
    QHash<qint64, std::vector<float>> out;
    if (forIds.empty())
        return out;
    onForeground([&](sqlite3* conn) {
        sqlite3_stmt* s = prepareBound(conn,
                                       QStringLiteral("SELECT f.rowid, e.vec FROM embedding e JOIN file f ON f.path = "
                                                      "e.path WHERE f.rowid IN (")
                                           + StoreSql::idList(forIds) + QLatin1Char(')'),
                                       {});
        if (!s)
            return 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            // Covers both a NULL and an empty blob.
            if (sqlite3_column_bytes(s, 1) <= 0)
                continue;
            out.insert(sqlite3_column_int64(s, 0), StoreSql::columnVector(s, 1));
        }
        sqlite3_finalize(s);
        return 0;
    });
    return out;
}

std::vector<ScannedFile> SQLiteStore::imagesNeedingVLM(int limit)
{
    QStringList args;
    // The inner SELECT limits this to files already analysed by a method without "VLM" in its
    // name; a file with no analysis is not returned.
    const QString sql = QLatin1String(cols) + QStringLiteral(" WHERE is_dir=0 AND LOWER(ext) IN (")
        + StoreSql::placeholders(vlmImageExts, args)
        + QStringLiteral(") AND path IN (SELECT path FROM analysis WHERE method NOT LIKE '%VLM%') "
                         "ORDER BY modified DESC LIMIT ")
        + QString::number(limit);
    return rows(sql, args, limit);
}

// ---- backlogs (background read queue) ----------------------------------------------

std::vector<ScannedFile> SQLiteStore::enrichBatch(std::optional<qint64> afterMod, std::optional<qint64> afterRow,
                                                  const QStringList& terms, const std::optional<QString>& group,
                                                  const std::optional<QString>& scope, const QStringList& exts,
                                                  int limit)
{
    const Clause where = enrichWhere(afterMod, afterRow, terms, group, scope, exts);
    // The rowid breaks ties between files of the same modified time, which gives paging by
    // afterMod and afterRow a fixed order. The LEFT JOIN keeps files that have no analysis yet.
    const QString sql = QStringLiteral("SELECT %1 FROM file LEFT JOIN analysis a ON a.path=file.path%2 ORDER BY "
                                       "file.modified DESC, file.rowid DESC LIMIT %3")
                            .arg(QLatin1String(selectCols), where.first, QString::number(limit));
    return onQueue(bgq, [&](sqlite3* c) { return rowsOnBound(c, sql, where.second, limit); });
}

qint64 SQLiteStore::enrichRemaining(const QStringList& terms, const std::optional<QString>& group,
                                    const std::optional<QString>& scope, const QStringList& exts)
{
    // No paging position is passed, so the count covers the whole filter and not just what follows
    // a batch. The join repeats enrichBatch's, as both take their condition from enrichWhere.
    const Clause where = enrichWhere(std::nullopt, std::nullopt, terms, group, scope, exts);
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM file LEFT JOIN analysis a ON a.path=file.path") + where.first;
    return onQueue(bgq, [&](sqlite3* c) { return scalarOnBound(c, sql, where.second); });
}

qint64 SQLiteStore::enrichedTotal()
{
    // Counts every analysis row, without the filters enrichRemaining applies.
    return onQueue(bgq, [&](sqlite3* c) { return scalarOn(c, QStringLiteral("SELECT COUNT(*) FROM analysis")); });
}

std::optional<StoreSql::TableMark> SQLiteStore::enrichMark()
{
    return onQueue(bgq, [&](sqlite3* c) { return StoreSql::tableMark(c, {"file", "analysis"}); });
}

std::vector<ScannedFile> SQLiteStore::chunkBacklogBatch(qint64 afterRow, const QStringList& exts, int limit)
{
    if (exts.isEmpty())
        return {};
    QStringList args;
    // A file counts as split once it has a passage with ord 0. That test sits in the join and not
    // in the WHERE, where it would drop the very files without passages. A file settled at
    // modified 1000 is skipped until its modified becomes, say, 1200; IS also treats two NULL
    // times as equal.
    const QString sql = backlogSql("FROM file JOIN analysis a ON a.path=file.path LEFT JOIN chunk c ON c.path=file.path "
                                   "AND c.ord=0 WHERE c.path IS NULL AND file.is_dir=0 AND NOT EXISTS (SELECT 1 FROM "
                                   "backlog_settled t WHERE t.stage='passages' AND t.path=file.path AND "
                                   "t.modified IS file.modified)",
                                   exts, args, afterRow, limit);
    return onQueue(bgq, [&](sqlite3* c) { return rowsOnBound(c, sql, args, limit); });
}

std::vector<ScannedFile> SQLiteStore::summaryBacklogBatch(qint64 afterRow, const QStringList& exts, int limit)
{
    if (exts.isEmpty())
        return {};
    QStringList args;
    // Looks for an analysis whose summary is the empty text, so files not analysed at all, or with
    // a NULL summary, are left out.
    const QString sql = backlogSql("FROM file JOIN analysis a ON a.path=file.path WHERE a.summary='' AND file.is_dir=0 "
                                   "AND NOT EXISTS (SELECT 1 FROM backlog_settled t WHERE t.stage='summary' AND "
                                   "t.path=file.path AND t.modified IS file.modified)",
                                   exts, args, afterRow, limit);
    return onQueue(bgq, [&](sqlite3* c) { return rowsOnBound(c, sql, args, limit); });
}

void SQLiteStore::settleBacklog(BacklogStage stage, const QString& path, qint64 modified)
{
    onQueue(wq, [&](sqlite3* c) {
        return runOnce(c, settleBacklogSql,
                       [&](sqlite3_stmt* s) {
                           // These words must match the stage names in the two backlog queries,
                           // and "passages" also the one writeEnrichmentRows binds. SQLITE_STATIC
                           // is enough because literals outlive the statement.
                           sqlite3_bind_text(s, 1, stage == BacklogStage::passages ? "passages" : "summary", -1,
                                             SQLITE_STATIC);
                           bindText(s, 2, path);
                           // Ties the mark to one version of the file: the walks compare it with
                           // file.modified, so a later change brings the file back.
                           sqlite3_bind_int64(s, 3, modified);
                       });
    });
}
