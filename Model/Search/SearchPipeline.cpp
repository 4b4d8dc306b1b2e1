#include "Model/Search/SearchPipeline.h"

#include "Model/Store/SQLiteStore.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

QList<ScannedFile> toList(std::vector<ScannedFile>&& v)
{
    QList<ScannedFile> out;
    out.reserve(qsizetype(v.size()));
    for (ScannedFile& f : v)
        out << std::move(f);
    return out;
}

bool isTermPunct(QChar c)
{
    static const QString termPunct = QStringLiteral(",.;:!?\"'()[]{}");
    return termPunct.contains(c);
}

bool underRoot(const QString& path, const QString& root)
{
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

QList<ScannedFile> keepExtension(const QList<ScannedFile>& files, const std::optional<QString>& ext)
{
    if (!ext || ext->isEmpty())
        return files;
    const QString want = ext->toLower();
    QList<ScannedFile> out;
    for (const ScannedFile& f : files)
        if (f.ext.toLower() == want)
            out << f;
    return out;
}

} // namespace

QStringList SearchPipeline::queryTerms(const QString& text)
{
    QStringList terms;
    for (const QString& piece : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        qsizetype b = 0, e = piece.size();
        while (b < e && isTermPunct(piece[b]))
            ++b;
        while (e > b && isTermPunct(piece[e - 1]))
            --e;
        if (e > b)
            terms << piece.mid(b, e - b);
    }
    return terms;
}

qint64 SearchPipeline::extensionCount(SQLiteStore& store, const QString& ext)
{
    return store.scalar(QStringLiteral("SELECT COUNT(*) FROM file WHERE LOWER(ext) = ? AND is_dir = 0"), {ext});
}

SearchPipeline::OptText SearchPipeline::extensionQuery(SQLiteStore& store, const QString& text)
{
    static const QRegularExpression shortExt(QStringLiteral("^[a-z0-9]{1,6}$"));
    const QString t = text.trimmed().toLower();
    if (t.isEmpty() || t.contains(QLatin1Char(' ')))
        return std::nullopt;
    if (t.startsWith(QLatin1Char('.'))) {
        const QString rest = t.mid(1);
        return shortExt.match(rest).hasMatch() ? OptText(rest) : std::nullopt;
    }
    if (!shortExt.match(t).hasMatch())
        return std::nullopt;
    return extensionCount(store, t) > 2 ? OptText(t) : std::nullopt;
}

QString SearchPipeline::orderSQL(SortField field, bool ascending)
{
    QString term;
    switch (field) {
    case SortField::name: term = QStringLiteral("file.name COLLATE NOCASE"); break;
    case SortField::type: term = QStringLiteral("file.ext COLLATE NOCASE"); break;
    case SortField::size: term = QStringLiteral("file.size"); break;
    case SortField::status:
    case SortField::modified: term = QStringLiteral("file.modified"); break;
    }
    const QString dir = ascending ? QStringLiteral("ASC") : QStringLiteral("DESC");
    return term + QLatin1Char(' ') + dir + QStringLiteral(", file.rowid ") + dir;
}

bool SearchPipeline::ordered(const ScannedFile& a, const ScannedFile& b, SortField field, bool ascending)
{
    int c = 0;
    switch (field) {
    case SortField::name: c = a.name.compare(b.name, Qt::CaseInsensitive); break;
    case SortField::type: c = a.ext.compare(b.ext, Qt::CaseInsensitive); break;
    case SortField::size: c = a.size < b.size ? -1 : (a.size > b.size ? 1 : 0); break;
    case SortField::status:
    case SortField::modified: c = a.modified < b.modified ? -1 : (a.modified > b.modified ? 1 : 0); break;
    }
    if (c != 0)
        return ascending ? c < 0 : c > 0;
    return a.id < b.id;
}

void SearchPipeline::sortListing(Files& files, SortField field, bool ascending)
{
    std::stable_sort(files.begin(), files.end(),
                     [field, ascending](const ScannedFile& a, const ScannedFile& b) {
                         return ordered(a, b, field, ascending);
                     });
}

QStringList SearchPipeline::excludedOfflinePrefixes(const QSet<QString>& offline, const OptText& scope)
{
    QStringList out;
    for (const QString& p : offline)
        if (!scope || !underRoot(*scope, p))
            out << p;
    return out;
}

SearchPipeline::Files SearchPipeline::dropOfflineResults(const Files& files, const OptText& scope,
                                                         const QSet<QString>& offline)
{
    if (offline.isEmpty())
        return files;
    const QStringList hidden = excludedOfflinePrefixes(offline, scope);
    if (hidden.isEmpty())
        return files;
    Files out;
    out.reserve(files.size());
    for (const ScannedFile& f : files) {
        const bool drop = std::any_of(hidden.begin(), hidden.end(), [&](const QString& p) { return underRoot(f.path, p); });
        if (!drop)
            out << f;
    }
    return out;
}

SearchPipeline::Files SearchPipeline::listing(SQLiteStore& store, const QString& where, const QStringList& args,
                                              const QString& order, int limit)
{
    const QString sql = QStringLiteral("SELECT ") + QLatin1String(SQLiteStore::selectCols) + QLatin1Char(' ') +
                        QLatin1String(SQLiteStore::fromJoin) + where + QStringLiteral(" ORDER BY ") + order +
                        QStringLiteral(" LIMIT ") + QString::number(limit);
    return toList(store.rows(sql, args, limit));
}

SearchPipeline::Files SearchPipeline::nameHits(SQLiteStore& store, const QStringList& terms, const OptText& group,
                                               const OptText& scope, int limit, const QString& order, bool ftsReady)
{
    const bool allLong = std::all_of(terms.begin(), terms.end(), [](const QString& t) { return t.size() > 2; });
    if (ftsReady && allLong)
        return toList(store.searchFTS(terms, group, scope, limit, order));
    const auto [where, args] = SQLiteStore::whereClause(terms.join(QLatin1Char(' ')), group, scope);
    return listing(store, where, args, order, limit);
}

SearchPipeline::Files SearchPipeline::runSearch(SQLiteStore& store, const Query& q)
{
    const QStringList terms = queryTerms(q.text);
    if (terms.isEmpty()) {
        auto [where, args] = SQLiteStore::whereClause(QString(), q.group, q.scope);
        if (q.ext && !q.ext->isEmpty()) {
            where += QStringLiteral(" AND LOWER(file.ext) = ?");
            args << q.ext->toLower();
        }
        return dropOfflineResults(listing(store, where, args, q.order, q.limit), q.scope, q.offline);
    }
    const Files enriched = toList(store.searchEnriched(terms, q.group, q.scope, q.limit, q.order));
    const Files dirs = q.group ? Files() : toList(store.searchDirs(terms, q.scope, q.limit));
    const Files byName = nameHits(store, terms, q.group, q.scope, q.limit, q.order, q.ftsReady);
    const RankFusion::Fused fused = RankFusion::fuseRanked(enriched, dirs, byName, {}, {}, terms, q.limit);
    Files out = keepExtension(dropOfflineResults(fused.rows, q.scope, q.offline), q.ext);
    if (out.size() > q.limit)
        out.resize(q.limit);
    return out;
}

SearchPipeline::Files SearchPipeline::filesInOrder(SQLiteStore& store, const std::vector<qint64>& ids)
{
    Files out;
    for (qint64 id : ids) {
        const auto row = store.rows(QLatin1String(SQLiteStore::cols) + QStringLiteral(" WHERE rowid = ? LIMIT 1"),
                                    {QString::number(id)}, 1);
        if (!row.empty())
            out << row.front();
    }
    return out;
}

RankFusion::Fused SearchPipeline::combinedSearch(SQLiteStore& store, const Combined& c, const Embedder& embed)
{
    const Files enriched = toList(store.searchEnriched(c.terms, c.group, c.scope, c.limit, c.order));
    const Files dirs = c.group ? Files() : toList(store.searchDirs(c.terms, c.scope, c.limit));
    const Files byName = nameHits(store, c.terms, c.group, c.scope, c.limit, c.order, c.ftsReady);

    RankFusion::SemanticHits semantic;
    const QString embedText = c.embedText.isEmpty() ? c.terms.join(QLatin1Char(' ')) : c.embedText;
    if (embed && !embedText.isEmpty()) {
        if (const auto vec = embed(embedText))
            semantic = store.semanticRank(*vec, c.semanticLimit);
    }

    Files extra;
    if (c.terms.size() >= 2 && !semantic.empty()) {
        QSet<qint64> seen;
        for (const Files* list : {&enriched, &dirs, &byName})
            for (const ScannedFile& f : *list)
                seen.insert(f.id);
        std::vector<qint64> ids;
        for (const auto& [id, sim] : semantic) {
            if (ids.size() >= 30)
                break;
            if (sim > 0.5f && !seen.contains(id))
                ids.push_back(id);
        }
        if (!ids.empty())
            extra = toList(store.files(ids));
    }
    return RankFusion::fuseRanked(enriched, dirs, byName, semantic, extra, c.terms, c.limit);
}

SearchPipeline::Files SearchPipeline::hybridRanked(SQLiteStore& store, const QString& text, const QStringList& terms,
                                                   const OptText& group, const OptText& scope, bool fts,
                                                   const QString& ord, int limit, const Embedder& embed)
{
    if (terms.isEmpty())
        return {};
    Combined c;
    c.terms = terms;
    c.group = group;
    c.scope = scope;
    c.order = ord;
    c.ftsReady = fts;
    c.embedText = text.trimmed();
    c.limit = limit;
    return combinedSearch(store, c, embed).rows;
}
