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

} // namespace

std::vector<ScannedFile> SQLiteStore::searchEnriched(const QStringList& terms, const std::optional<QString>& group,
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
    const QString filter = perTerm(terms, " OR ", [&](const QString& t) {
        const QString p = FolderScope::containsPattern(t);
        args << p << p;
        return QStringLiteral("(d.name LIKE ? ESCAPE '\\' OR d.content LIKE ? ESCAPE '\\')");
    });
    QString sql = QStringLiteral("SELECT %1, (%2) AS score FROM dir_index d JOIN file ON file.path = d.path WHERE (%3)")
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
        QStringList args{match};
        QString sql;
        if (walkOrder) {
            sql = QStringLiteral("SELECT %1 FROM file INDEXED BY %2 WHERE +file.rowid IN "
                                 "(SELECT rowid FROM file_fts WHERE file_fts MATCH ?)")
                      .arg(QLatin1String(selectCols), QLatin1String(orderIndex));
        } else {
            sql = QStringLiteral("SELECT %1 FROM file JOIN file_fts ON file_fts.rowid = file.rowid LEFT JOIN "
                                 "analysis a ON a.path = file.path WHERE file_fts MATCH ?")
                      .arg(QLatin1String(selectCols));
            sql += StoreSql::andGroupAndScope(group, scopePrefix, args);
        }
        sql += QStringLiteral(" ORDER BY ") + order + QStringLiteral(" LIMIT ") + QString::number(limit);
        return rowsOnBound(conn, sql, args, limit);
    });
}

std::vector<std::pair<qint64, float>> SQLiteStore::semanticRank(const std::vector<float>& query, int limit)
{
    return onForeground([&](sqlite3* conn) {
        std::vector<std::pair<qint64, float>> best;
        if (query.empty())
            return best;
        const StoredVectors& stored = storedVectors(conn);
        const std::vector<float> cosines = stored.vectors.cosines(query);
        const size_t cap = limit > 0 ? size_t(limit) : 0;
        best.reserve(cap);
        for (size_t row = 0; row < stored.ids.size(); ++row) {
            float similarity = cosines[row];
            // A stored NaN would break the ordering below; it ranks as no likeness.
            if (std::isnan(similarity))
                similarity = 0;
            const qint64 id = stored.ids[row];
            if (best.size() < cap) {
                best.emplace_back(id, similarity);
                continue;
            }
            if (cap == 0)
                continue;
            size_t lowest = 0;
            for (size_t i = 1; i < best.size(); ++i)
                if (best[i].second < best[lowest].second)
                    lowest = i;
            if (similarity > best[lowest].second)
                best[lowest] = {id, similarity};
        }
        std::stable_sort(best.begin(), best.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        return best;
    });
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
    QString sql = QStringLiteral(" WHERE a.path IS NULL AND file.is_dir = 0");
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
    return {QStringLiteral(" WHERE is_dir=0 AND is_package=0 AND grp = ?"), {*group}};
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
