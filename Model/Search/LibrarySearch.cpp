/*
 * Supplies the query embedder and fills archivedPaths from the index, reading on the executor and
 * setting the property back on this object's thread.
 */
#include "Model/Search/LibrarySearch.h"

#include "Model/Enrichment/NLP.h"
#include "Model/Search/LatestRun.h"
#include "Model/Store/SQLiteStore.h"

LibrarySearch::LibrarySearch(FeatureContext context, QObject* parent) : QObject(parent), m_context(std::move(context))
{
}

SearchPipeline::Embedder LibrarySearch::embedder() const
{
    return queryEmbedder ? queryEmbedder : SearchPipeline::Embedder(&NLP::embed);
}

void LibrarySearch::loadArchivedPaths()
{
    // The captured pointer keeps the store alive until the read ends.
    std::shared_ptr<SQLiteStore> st = m_context.sharedStore();
    runInBackground(*executor, this, [this, st]() -> std::function<void()> {
        const QStringList archived = st->archivedPaths();
        return [this, archived] { setArchivedPaths(TextSet(archived.begin(), archived.end())); };
    });
}
