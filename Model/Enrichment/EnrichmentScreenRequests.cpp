// The requests to make files searchable that start from what the other
// screens show: a source card, the Find screen's type and scope, the selected
// search results, and the guided flow's to-do count.
#include "Model/Enrichment/EnrichmentState.h"
#include "Model/Enrichment/EnrichText.h"

#include "Model/Models/FindScreenQuery.h"
#include "Model/Models/Format.h"
#include "Model/Models/LibraryFacts.h"
#include "Model/Models/SharedFileSet.h"
#include "Model/Models/TypeGroups.h"
#include "Model/Store/SQLiteStore.h"
#include "Model/Window/ShellState.h"

#include <algorithm>
#include <vector>

// Translates what another screen shows into the arguments of the request methods: a location is
// looked up among the sources, and a type is paired with the Find screen's scope. Selected results
// become a job with its own file list, and the to-do figure follows the nominated files if there
// are some, otherwise the current search. A location that matches no source is ignored.
void EnrichmentState::requestEnrich(const QString& location)
{
    if (location.isEmpty()) {
        requestEnrich(std::nullopt);
        return;
    }
    for (const LibrarySource& s : m_services.sources())
        if (s.location == location) {
            requestEnrich(s.root);
            return;
        }
}

QStringList EnrichmentState::enrichableTypeGroups() const
{
    const QStringList enrichable = EnrichText::enrichableExts();
    QStringList out;
    for (const QString& g : m_services.facts->typeGroupNames()) {
        const QStringList exts = TypeGroups::extensions(g);
        // One enrichable extension is enough for a group to be offered. Extensions are lowered
        // first, since the comparison is case-sensitive.
        if (std::any_of(exts.cbegin(), exts.cend(),
                        [&](const QString& e) { return enrichable.contains(e.toLower()); }))
            out << g;
    }
    return out;
}

void EnrichmentState::enrichSourceTypes(const QString& location, const QStringList& groups)
{
    for (const LibrarySource& s : m_services.sources())
        if (s.location == location) {
            enrichSourceTypes(s.root, TextSet(groups.cbegin(), groups.cend()));
            return;
        }
}

void EnrichmentState::enrichFilteredType(const QString& group)
{
    const OptText source = m_services.find->sourceScope();
    // A source picked on the Find screen wins over the folder scope; if neither is set, the
    // request covers all sources.
    enrichFilteredType(group, source ? source : m_services.find->scopeRootPath());
}

void EnrichmentState::bulkEnrich()
{
    Files files;
    // Folders are skipped, and a selection of folders alone queues nothing and stays selected. The
    // job keeps its own list, so the selection can be cleared below. It joins the end of the
    // queue, unlike scoped requests.
    for (const ScannedFile& f : m_services.find->searchSelectedFiles())
        if (!f.isDir)
            files.append(f);
    if (files.isEmpty())
        return;
    EnrichJob job;
    job.label = countText(files.size(), QStringLiteral("selected file"), QStringLiteral("selected files"));
    job.detail = countText(files.size(), QStringLiteral("file"), QStringLiteral("files"));
    job.files = files;
    job.total = files.size();
    appendJob(job);
    m_services.find->clearSearchSelection();
    m_services.shell->go(FlowStep::enrich);
}

QStringList EnrichmentState::enrichTerms() const
{
    // Repeated spaces yield no empty terms: "tax  report" gives two.
    return m_services.find->searchText().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

EnrichmentState::OptText EnrichmentState::enrichGroup() const { return m_services.find->typeFilter(); }

bool EnrichmentState::enrichUsesNominated() const { return !m_services.shared->nominated().isEmpty(); }

// Nominated files are counted right here on the calling thread, while the search is counted on a
// worker and its figure arrives later.
void EnrichmentState::refreshEnrichTodo()
{
    if (enrichUsesNominated()) {
        const IdSet ids = m_services.shared->nominated();
        SQLiteStore* store = m_context.store();
        if (!store)
            return;
        const std::vector<ScannedFile> rows = store->files(std::vector<qint64>(ids.cbegin(), ids.cend()));
        const IdSet analysed = m_services.facts->analyzedIds();
        // Counts the rows the store returned, not the ids: 10 nominated ids with 9 rows, 4 of them
        // analysed, give 5.
        setEnrichTodo(std::count_if(rows.cbegin(), rows.cend(),
                                    [&](const ScannedFile& f) { return !analysed.contains(f.id); }));
        return;
    }
    const QStringList terms = enrichTerms();
    const OptText group = enrichGroup();
    const OptText scope = m_services.find->scopeRootPath();
    std::shared_ptr<SQLiteStore> st = sharedStore();
    if (!st)
        return;
    inBackground([=, this]() -> std::function<void()> {
        const qint64 n = st->enrichRemaining(terms, group, scope, EnrichText::enrichableExts());
        return [this, n] { setEnrichTodo(n); };
    });
}
