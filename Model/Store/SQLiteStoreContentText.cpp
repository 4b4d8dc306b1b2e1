// The words inside files for the content search. Without an on-device model
// summaries stay empty, so the analysis alone never finds a document by a word
// of its text. Each file's text (its passages joined, or the whole text of a
// file too short for passages) is one row of content_text, written in the
// transaction that writes the passages; the triggers of the schema keep the
// word index content_fts in step with it, whoever deletes or replaces a row.
#include "Model/Store/SQLiteStore.h"
#include "Model/Store/StoreSql.h"

#include <sqlite3.h>

#include <algorithm>
#include <optional>

namespace {

constexpr const char* kFilledMarker = "content_text_filled";
// Paths of passages per fill transaction: the write queue is let go between
// them, so enrichment keeps writing while an old database is filled.
constexpr int kFillBatch = 500;
// Matching text rows a content search ranks at most (see searchContent).
constexpr int kContentCandidates = 5000;

bool hasWordCharacter(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

QString quoted(QString text)
{
    return QLatin1Char('"') + text.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

std::optional<QString> textOf(sqlite3* conn, const QString& sql, const QStringList& args)
{
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(conn, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK || !stmt) {
        sqlite3_finalize(stmt);
        return std::nullopt;
    }
    for (int i = 0; i < args.size(); ++i)
        StoreSql::bindText(stmt, i + 1, args.at(i));
    std::optional<QString> out;
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        out = StoreSql::columnText(stmt, 0);
    else if (rc == SQLITE_DONE)
        out = QString();
    sqlite3_finalize(stmt);
    return out;
}

} // namespace

QString SQLiteStore::contentMatch(const QStringList& words, const QStringList& phrases)
{
    // Phrases side by side must all occur. Inside quotes nothing is an
    // operator; a quoted word is a phrase of the words the tokenizer finds in it.
    // The last word may be one still being typed: it also matches as the
    // start of a longer word (from three characters on; a shorter start would
    // expand to too many words).
    QStringList kept;
    for (const QString& w : words)
        if (hasWordCharacter(w))
            kept << w;
    QStringList parts;
    for (qsizetype i = 0; i < kept.size(); ++i)
        parts << quoted(kept[i]) + (i + 1 == kept.size() && kept[i].size() >= 3 ? QStringLiteral("*") : QString());
    for (const QString& p : phrases)
        if (hasWordCharacter(p))
            parts << quoted(p);
    return parts.join(QLatin1Char(' '));
}

std::vector<ScannedFile> SQLiteStore::searchContent(const QStringList& words, const QStringList& phrases,
                                                    const std::optional<QString>& group,
                                                    const std::optional<QString>& scope, int limit,
                                                    const QString& order)
{
    const QString match = contentMatch(words, phrases);
    if (match.isEmpty() || limit <= 0)
        return {};
    // The search runs on every key press. Ranking a match (bm25) and looking
    // up its file row by path cost a few microseconds each, so a word found in
    // most of a large library would cost hundreds of milliseconds: only the
    // kContentCandidates most recently written text rows that match are
    // ranked. Without a group or scope only the best `limit` of them are
    // looked up; with one, every candidate is, and the filter picks.
    const bool filtered = group || scope;
    QStringList args{match};
    QString sql = QStringLiteral("SELECT %1 FROM (SELECT id, r FROM (SELECT rowid AS id, rank AS r FROM content_fts "
                                 "WHERE content_fts MATCH ? ORDER BY rowid DESC LIMIT %2) ORDER BY r%3) m "
                                 "CROSS JOIN content_text t ON t.id = m.id CROSS JOIN file ON file.path = t.path "
                                 "WHERE file.is_dir = 0")
                      .arg(QLatin1String(selectCols), QString::number(kContentCandidates),
                           filtered ? QString() : QStringLiteral(" LIMIT ") + QString::number(limit));
    sql += StoreSql::andGroupAndScope(group, scope, args);
    sql += QStringLiteral(" ORDER BY m.r, ") + order + QStringLiteral(" LIMIT ") + QString::number(limit);
    return rows(sql, args, limit);
}

QString SQLiteStore::passagesText(const std::vector<Chunk>& chunks)
{
    QStringList texts;
    texts.reserve(qsizetype(chunks.size()));
    for (const Chunk& ch : chunks)
        texts << ch.text;
    return texts.join(QLatin1Char('\n'));
}

bool SQLiteStore::replaceContentText(StatementCache& cache, const QString& path, const QString& body)
{
    // Delete, then insert: a replacing insert would remove the old row without
    // its delete trigger, leaving its words in the index.
    if (!stepBound(cache, QStringLiteral("DELETE FROM content_text WHERE path = ?1"), {path}))
        return false;
    if (body.trimmed().isEmpty())
        return true;
    return stepBound(cache, QStringLiteral("INSERT INTO content_text(path, body) VALUES(?1, ?2)"), {path, body});
}

bool SQLiteStore::contentTextFromPassages(sqlite3* conn, const QString& pathsSql, const QVariantList& args)
{
    return stepBound(conn, QStringLiteral("DELETE FROM content_text WHERE path IN (%1)").arg(pathsSql), args)
           && stepBound(conn,
                        QStringLiteral("INSERT INTO content_text(path, body) SELECT path, group_concat(text, char(10)) "
                                       "FROM (SELECT path, text FROM chunk WHERE path IN (%1) AND text <> '' "
                                       "ORDER BY path, ord) GROUP BY path HAVING trim(group_concat(text, '')) <> ''")
                            .arg(pathsSql),
                        args);
}

bool SQLiteStore::fillContentText()
{
    const auto filled = onQueue(wq, [&](sqlite3* c) -> std::optional<QString> {
        if (!c)
            return std::nullopt;
        return textOf(c, QStringLiteral("SELECT value FROM meta WHERE key = ?1"), {QLatin1String(kFilledMarker)});
    });
    if (!filled)
        return false;
    if (*filled == QLatin1String("1"))
        return true;
    QString after; // every path sorts after the empty text
    for (;;) {
        // One batch: the next kFillBatch paths of passages after `after`.
        const std::optional<bool> more = onQueue(wq, [&](sqlite3* c) -> std::optional<bool> {
            const std::optional<QString> last = textOf(
                c,
                QStringLiteral("SELECT MAX(path) FROM (SELECT DISTINCT path FROM chunk WHERE path > ?1 ORDER BY "
                               "path LIMIT %1)")
                    .arg(kFillBatch),
                {after});
            if (!last)
                return std::nullopt;
            if (last->isEmpty()) {
                if (!stepBound(c, QStringLiteral("INSERT OR REPLACE INTO meta(key, value) VALUES(?1, '1')"),
                               {QLatin1String(kFilledMarker)}))
                    return std::nullopt;
                return false;
            }
            const bool ok = inTransaction(c, [&] {
                return contentTextFromPassages(
                    c,
                    QStringLiteral("SELECT DISTINCT path FROM chunk WHERE path > ?1 AND path <= ?2 AND path NOT IN "
                                   "(SELECT path FROM content_text)"),
                    {after, *last});
            });
            if (!ok) {
                recordSQLiteError(c, QStringLiteral("fillContentText"));
                return std::nullopt;
            }
            after = *last;
            return true;
        });
        if (!more)
            return false;
        if (!*more)
            return true;
    }
}
