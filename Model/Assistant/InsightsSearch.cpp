/*
 * Gathers a search's inputs into a Query, so that run needs only the store and the embedder, then
 * passes whatever was found through keep, which applies one folder and group test to both kinds of
 * search.
 */
#include "Model/Assistant/InsightsSearch.h"

#include "Model/Models/TypeGroups.h"
#include "Model/Store/SQLiteStore.h"

namespace InsightsSearch {

Query query(const QString& text, const QString& group, bool ftsReady, const QString& order)
{
    Query q;
    q.text = text;
    q.terms = SearchPipeline::queryTerms(text);
    // An empty name must leave the group unset, because run and keep would take a set but empty
    // string as a group to match.
    if (!group.isEmpty())
        q.group = group;
    q.ftsReady = ftsReady;
    q.order = order;
    return q;
}

QList<ScannedFile> run(SQLiteStore& store, const Query& q, const SearchPipeline::Embedder& embed)
{
    QList<ScannedFile> found;
    if (!q.terms.isEmpty()) {
        // With neither words nor a group, both branches are skipped and the result is empty.
        found = SearchPipeline::hybridRanked(store, q.text, q.terms, q.group, std::nullopt, q.ftsReady, q.order, limit,
                                             embed);
    } else if (q.group) {
        // The group is bound as a value; only the fixed order clause is text.
        const auto [where, args] = SQLiteStore::whereClause(QString(), q.group, std::nullopt);
        found = SearchPipeline::listing(store, where, args, q.order, limit);
    }
    return keep(found, q.group);
}

QList<ScannedFile> keep(const QList<ScannedFile>& files, const std::optional<QString>& group)
{
    QList<ScannedFile> kept;
    for (const ScannedFile& f : files) {
        if (f.isDir)
            continue;
        // The limit applied before this step: 60 rows found with 5 dropped here give 55.
        if (group && f.group != *group && TypeGroups::group(f.ext) != *group)
            continue;
        kept << f;
    }
    return kept;
}

} // namespace InsightsSearch
