// Search queries (enriched content, folders, full-text names, meaning) and the
// filter clauses other store queries and the search engine build on.
#include "Model/Store/SQLiteStore.h"
#include "Model/Store/StoreSql.h"

#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>

using StoreSql::andScope;

namespace {

// "<piece> + <piece> ..." (or " OR ") over the terms, each piece appending its
// own arguments in the order its placeholders appear.
template <class F>
QString perTerm(const QStringList& terms, const char* joiner, F&& piece)
{
    QStringList parts;
    for (const QString& t : terms)
        parts << piece(t);
    return parts.join(QLatin1String(joiner));
}

// Name search walks the order's index instead of sorting every match once
// matches >= limit and matches^2 >= factor * limit * rows (see searchFTS).
constexpr double kOrderWalkFactor = 0.1;

// The rows of `sql` with `match` bound to its one parameter, at most `limit`;
// nothing when the statement does not prepare or fails before its first row.
std::optional<std::vector<ScannedFile>> rowsUnlessFailedFirst(sqlite3* conn, const QString& sql, const QString& match,
                                                              int limit)
{
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(conn, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK || !stmt) {
        sqlite3_finalize(stmt);
        return std::nullopt;
    }
    const QByteArray arg = match.toUtf8();
    sqlite3_bind_text(stmt, 1, arg.constData(), int(arg.size()), SQLITE_TRANSIENT);
    std::vector<ScannedFile> out;
    int rc = SQLITE_DONE;
    while (int(out.size()) < limit && (rc = sqlite3_step(stmt)) == SQLITE_ROW)
        out.push_back(SQLiteStore::buildFile(stmt));
    sqlite3_finalize(stmt);
    if (out.empty() && rc != SQLITE_DONE)
        return std::nullopt;
    return out;
}

} // namespace

std::vector<ScannedFile> SQLiteStore::searchEnriched(const QStringList& terms, const std::optional<QString>& group,
                                                     const std::optional<QString>& scope, int limit,
                                                     const QString& order)
{
    if (terms.isEmpty())
        return {};
    if (std::optional<std::vector<ScannedFile>> kept = searchEnrichedKept(terms, group, scope, limit, order))
        return std::move(*kept);
    // A pooled connection only for the statement (a thread holding one reuses it),
    // so the search's other stages are not kept waiting while the kept rows answer.
    ReaderLease lease(*this);
    return searchEnrichedSQL(terms, group, scope, limit, order);
}

std::vector<ScannedFile> SQLiteStore::searchEnrichedSQL(const QStringList& terms,
                                                        const std::optional<QString>& group,
                                                        const std::optional<QString>& scope, int limit,
                                                        const QString& order)
{
    if (terms.isEmpty())
        return {};
    QStringList args;
    const QString score = perTerm(terms, " + ", [&](const QString& t) {
        const QString p = FolderScope::containsPattern(t);
        args << p << p << p;
        return QStringLiteral("(CASE WHEN a.entities LIKE ? ESCAPE '\\' THEN 3 ELSE 0 END + CASE WHEN file.name "
                              "LIKE ? ESCAPE '\\' THEN 2 ELSE 0 END + CASE WHEN a.summary LIKE ? ESCAPE '\\' THEN 1 "
                              "ELSE 0 END)");
    });
    const QString filter = perTerm(terms, " OR ", [&](const QString& t) {
        const QString p = FolderScope::containsPattern(t);
        args << p << p << p;
        return QStringLiteral(
            "(file.name LIKE ? ESCAPE '\\' OR a.entities LIKE ? ESCAPE '\\' OR a.summary LIKE ? ESCAPE '\\')");
    });
    QString sql = QStringLiteral("SELECT %1, (%2) AS score FROM analysis a JOIN file ON file.path = a.path WHERE (%3)")
                      .arg(QLatin1String(selectCols), score, filter);
    sql += StoreSql::andGroupAndScope(group, scope, args);
    sql += QStringLiteral(" ORDER BY score DESC, ") + order + QStringLiteral(" LIMIT ") + QString::number(limit);
    return rows(sql, args, limit);
}

std::vector<ScannedFile> SQLiteStore::searchDirs(const QStringList& terms, const std::optional<QString>& scope,
                                                 int limit)
{
    if (terms.isEmpty())
        return {};
    QStringList args;
    const QString score = perTerm(terms, " + ", [&](const QString& t) {
        const QString p = FolderScope::containsPattern(t);
        args << p << p;
        return QStringLiteral(
            "(CASE WHEN d.name LIKE ? ESCAPE '\\' THEN 2 ELSE 0 END + CASE WHEN d.content LIKE ? ESCAPE '\\' THEN 1 "
            "ELSE 0 END)");
    });
    // A folder is found by its own name: the names of what it holds rank it
    // among those, but do not make it a hit (its files are hits themselves,
    // and a folder listed under words it does not contain is counted twice).
    const QString filter = perTerm(terms, " OR ", [&](const QString& t) {
        args << FolderScope::containsPattern(t);
        return QStringLiteral("d.name LIKE ? ESCAPE '\\'");
    });
    // CROSS JOIN keeps dir_index as the outer loop: folders are few next to
    // files, and each match needs one look-up by path. Left to itself SQLite may
    // walk every file row and probe dir_index (it does when dir_index is empty
    // and the statistics only know the file table).
    QString sql =
        QStringLiteral("SELECT %1, (%2) AS score FROM dir_index d CROSS JOIN file ON file.path = d.path WHERE (%3)")
            .arg(QLatin1String(selectCols), score, filter);
    if (scope)
        sql += andScope(QStringLiteral("d.path"), *scope, args);
    sql += QStringLiteral(" ORDER BY score DESC, d.child_count DESC LIMIT ") + QString::number(limit);
    return rows(sql, args, limit);
}

std::vector<ScannedFile> SQLiteStore::searchFTS(const QStringList& terms, const std::optional<QString>& group,
                                                const std::optional<QString>& scopePrefix, int limit,
                                                const QString& order)
{
    // This store's first scan builds the index after its rows: until then the
    // names are matched in the table, as without the index.
    if (nameIndexAfterRows.load(std::memory_order_acquire)) {
        const auto [where, args] = whereClause(terms.join(QLatin1Char(' ')), group, scopePrefix);
        return rows(QStringLiteral("SELECT ") + QLatin1String(selectCols) + QLatin1Char(' ') + QLatin1String(fromJoin)
                        + where + QStringLiteral(" ORDER BY ") + order + QStringLiteral(" LIMIT ")
                        + QString::number(limit),
                    args, limit);
    }
    if (std::optional<std::vector<ScannedFile>> kept = searchFTSKept(terms, group, scopePrefix, limit, order))
        return std::move(*kept);
    // Each term is one FTS5 phrase (inner quotes doubled); phrases side by side
    // must all occur in the name.
    QStringList phrases;
    for (QString t : terms)
        phrases << QLatin1Char('"') + t.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    const QString match = phrases.join(QLatin1Char(' '));

    // Orders an index of `file` yields as it is walked. Each ends in the row id,
    // so it is a total order and either plan below returns the same rows.
    static const std::pair<const char*, const char*> indexedOrders[] = {
        {"file.modified DESC, file.rowid DESC", "idx_file_modified"},
        {"file.modified ASC, file.rowid ASC", "idx_file_modified"},
        {"file.size DESC, file.rowid DESC", "idx_file_size"},
        {"file.size ASC, file.rowid ASC", "idx_file_size"},
    };
    const char* orderIndex = nullptr;
    if (!group && !scopePrefix)
        for (const auto& [text, index] : indexedOrders)
            if (order == QLatin1String(text))
                orderIndex = index;

    return onForeground([&](sqlite3* conn) {
        // The plain plan fetches every match and sorts them. When the fragment is
        // in a large share of the names, walking the order's index and keeping
        // the matching rows reaches the limit after far fewer fetches: that walk
        // passes about limit * rows / matches entries, each checked against the
        // set of matching row ids.
        bool walkOrder = false;
        if (orderIndex && limit > 0) {
            // The walk pays once there are at least `enough` matches; counting stops there.
            const double rows = double(scalarOnBound(conn, QStringLiteral("SELECT COALESCE(MAX(rowid),0) FROM file"), {}));
            const qint64 enough = std::max<qint64>(limit, qint64(std::ceil(std::sqrt(kOrderWalkFactor * limit * rows))));
            const qint64 matches = scalarOnBound(
                conn,
                QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM file_fts WHERE file_fts MATCH ? LIMIT %1)").arg(enough),
                {match});
            walkOrder = matches >= enough;
        }
        const QString tail = QStringLiteral(" ORDER BY ") + order + QStringLiteral(" LIMIT ") + QString::number(limit);
        if (walkOrder) {
            // A first scan drops the order's index and creates it again at its
            // finish; while it is absent (the statement does not prepare or
            // fails before its first row) the plain plan answers instead.
            const QString sql = QStringLiteral("SELECT %1 FROM file INDEXED BY %2 WHERE +file.rowid IN "
                                               "(SELECT rowid FROM file_fts WHERE file_fts MATCH ?)")
                                    .arg(QLatin1String(selectCols), QLatin1String(orderIndex))
                                + tail;
            if (std::optional<std::vector<ScannedFile>> walked = rowsUnlessFailedFirst(conn, sql, match, limit))
                return std::move(*walked);
        }
        QStringList args{match};
        QString sql = QStringLiteral("SELECT %1 FROM file JOIN file_fts ON file_fts.rowid = file.rowid LEFT JOIN "
                                     "analysis a ON a.path = file.path WHERE file_fts MATCH ?")
                          .arg(QLatin1String(selectCols));
        sql += StoreSql::andGroupAndScope(group, scopePrefix, args);
        return rowsOnBound(conn, sql + tail, args, limit);
    });
}

std::vector<std::pair<qint64, float>> SQLiteStore::semanticRank(const std::vector<float>& query, int limit)
{
    // Its own connection and lock: the meaning search runs beside the other
    // stages of a search and never waits for the foreground connection.
    std::lock_guard<std::mutex> lock(vectorMutex);
    auto rank = [&](sqlite3* conn) {
        std::vector<std::pair<qint64, float>> best;
        if (query.empty())
            return best;
        const StoredVectors& stored = storedVectors(conn);
        const std::vector<float> cosines = stored.vectors.cosines(query, 0);
        const size_t cap = limit > 0 ? size_t(limit) : 0;
        if (cap == 0)
            return best;
        // The best `cap` in a buffer of slots: the first `cap` rows fill it in
        // order; a later row replaces the lowest slot (the first such slot when
        // several hold the lowest similarity) only when it is strictly higher.
        // A min-heap on (similarity, slot) finds that slot without a scan.
        // Equal similarities then come out in slot order.
        auto similarityAt = [&](size_t row) {
            const float similarity = cosines[row];
            // A stored NaN would break the ordering below; it ranks as no likeness.
            return std::isnan(similarity) ? 0.0f : similarity;
        };
        std::vector<std::pair<float, size_t>> buffer; // (similarity, row), slot i at buffer[i]
        buffer.reserve(std::min(cap, stored.ids.size()));
        std::vector<size_t> heap; // slot numbers, lowest (similarity, slot) on top
        auto above = [&](size_t a, size_t b) {
            return buffer[a].first > buffer[b].first || (!(buffer[a].first < buffer[b].first) && a > b);
        };
        for (size_t row = 0; row < stored.ids.size(); ++row) {
            const float similarity = similarityAt(row);
            if (buffer.size() < cap) {
                buffer.emplace_back(similarity, row);
                if (buffer.size() == cap) {
                    heap.resize(cap);
                    for (size_t i = 0; i < cap; ++i)
                        heap[i] = i;
                    std::make_heap(heap.begin(), heap.end(), above);
                }
                continue;
            }
            const size_t lowest = heap.front();
            if (!(similarity > buffer[lowest].first))
                continue;
            std::pop_heap(heap.begin(), heap.end(), above);
            buffer[lowest] = {similarity, row};
            std::push_heap(heap.begin(), heap.end(), above);
        }
        std::vector<size_t> order(buffer.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return buffer[a].first > buffer[b].first; });
        best.reserve(order.size());
        for (size_t i : order)
            best.emplace_back(stored.ids[buffer[i].second], buffer[i].first);
        return best;
    };
    if (sqlite3* own = vectorReader())
        return rank(own);
    return onForeground(rank);
}

std::vector<ScannedFile> SQLiteStore::files(const std::vector<qint64>& ids)
{
    if (ids.empty())
        return {};
    return rows(QLatin1String(cols) + QStringLiteral(" WHERE rowid IN (") + StoreSql::idList(ids)
                    + QStringLiteral(") ORDER BY modified DESC LIMIT 5000"),
                {}, 5000);
}

SQLiteStore::Clause SQLiteStore::whereClause(const QString& text, const std::optional<QString>& group,
                                             const std::optional<QString>& scope)
{
    QString sql = QStringLiteral(" WHERE 1=1");
    QStringList args;
    for (const QString& piece : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString p = FolderScope::containsPattern(piece);
        const QString lower = piece.toLower();
        sql += QStringLiteral(" AND (file.name LIKE ? ESCAPE '\\' OR file.ext = ? OR LOWER(file.grp) = ?"
                              " OR a.entities LIKE ? ESCAPE '\\' OR a.summary LIKE ? ESCAPE '\\')");
        args << p << lower << lower << p << p;
    }
    sql += StoreSql::andGroupAndScope(group, scope, args);
    return {sql, args};
}

SQLiteStore::Clause SQLiteStore::enrichWhere(std::optional<qint64> afterMod, std::optional<qint64> afterRow,
                                             const QStringList& terms, const std::optional<QString>& group,
                                             const std::optional<QString>& scope, const QStringList& exts)
{
    // A file not analysed yet, or changed on disk since its analysis (the
    // scan wrote a later time than the analysis's own): its words, passages
    // and vectors are of the old content. A time still ahead of the clock
    // waits until it is reached, so a file dated in the future is read again
    // once, not at every pass.
    QString sql = QStringLiteral(" WHERE (a.path IS NULL OR (a.analyzed_at < file.modified AND file.modified <= "
                                 "CAST(strftime('%s','now') AS INTEGER))) AND file.is_dir = 0");
    QStringList args;
    if (!exts.isEmpty())
        sql += QStringLiteral(" AND file.ext IN (") + StoreSql::placeholders(exts, args) + QLatin1Char(')');
    for (const QString& t : terms) {
        const QString lower = t.toLower();
        sql += QStringLiteral(" AND (file.name LIKE ? ESCAPE '\\' OR file.ext = ? OR LOWER(file.grp) = ?)");
        args << FolderScope::containsPattern(t) << lower << lower;
    }
    sql += StoreSql::andGroupAndScope(group, scope, args);
    if (afterMod && afterRow) {
        const QString m = QString::number(*afterMod);
        sql += QStringLiteral(" AND (file.modified < %1 OR (file.modified = %1 AND file.rowid < %2))")
                   .arg(m, QString::number(*afterRow));
    }
    return {sql, args};
}

SQLiteStore::Clause SQLiteStore::metaWhere(const std::optional<QString>& group)
{
    if (!group)
        return {QStringLiteral(" WHERE is_dir=0 AND is_package=0"), {}};
    // The group's index, not the folder flag's (see extCountsSql).
    return {QStringLiteral(" WHERE +is_dir=0 AND is_package=0 AND grp = ?"), {*group}};
}

QStringList SQLiteStore::mergeUnique(const QStringList& first, const QStringList& second)
{
    QStringList out;
    QSet<QString> seen;
    for (const QStringList* list : {&first, &second}) {
        for (const QString& s : *list) {
            if (s.isEmpty())
                continue;
            const QString key = s.toLower();
            if (seen.contains(key))
                continue;
            seen.insert(key);
            out << s;
        }
    }
    return out;
}

std::vector<ScannedFile> SQLiteStore::filesOfGroup(const QString& group, const std::optional<QString>& scope,
                                                   const QString& orderSQL, int limit)
{
    const auto [where, args] = whereClause(QString(), group, scope);
    const QString sql = QStringLiteral("SELECT ") + QLatin1String(selectCols) + QLatin1Char(' ') + QLatin1String(fromJoin)
                        + where + QStringLiteral(" ORDER BY ") + orderSQL + QStringLiteral(" LIMIT ")
                        + QString::number(limit);
    return rows(sql, args, limit);
}
