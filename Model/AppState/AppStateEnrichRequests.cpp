// The requests to make files searchable that start from what the rest of the
// state shows: a source card, the Find screen's type and scope, the selected
// search results, and the guided flow's to-do count. The enrichment state
// (AppState.enrichment) queues and runs them.
#include "Model/AppState/AppState.h"

#include "Model/Models/Format.h"

#include "Model/Models/TypeGroups.h"
#include "Model/Store/SQLiteStore.h"

#include <QFileInfo>

#include <algorithm>

// Turns what the screens show into requests to m_enrichment. A source card is known by its
// location, which is matched against roots() through rootLocation(); a location that matches none
// does nothing. The other requests read the type, scope, search text and selection from m_find at
// the moment of the call. refreshEnrichTodo() counts either the nominated files or, when there are
// none, what the current search leaves to enrich.
void AppState::requestEnrich(const QString& location)
{
    if (location.isEmpty()) {
        m_enrichment->requestEnrich(std::nullopt);
        return;
    }
    for (const SuggestedRoot& r : roots())
        if (rootLocation(r) == location) {
            m_enrichment->requestEnrich(r);
            return;
        }
}

QStringList AppState::enrichableTypeGroups() const
{
    const QStringList enrichable = enrichableExts();
    QStringList out;
    for (const QString& g : m_facts->typeGroupNames()) {
        const QStringList exts = TypeGroups::extensions(g);
        // One enrichable extension is enough to list the group. Only the group's side is lowered,
        // so "PDF" matches a "pdf" entry in enrichableExts().
        if (std::any_of(exts.cbegin(), exts.cend(),
                        [&](const QString& e) { return enrichable.contains(e.toLower()); }))
            out << g;
    }
    return out;
}

void AppState::enrichSourceTypes(const QString& location, const QStringList& groups)
{
    for (const SuggestedRoot& r : roots())
        if (rootLocation(r) == location) {
            m_enrichment->enrichSourceTypes(r, TextSet(groups.cbegin(), groups.cend()));
            return;
        }
}

void AppState::enrichFilteredType(const QString& group)
{
    // The chosen source wins over the scope root; when neither is set, the request goes out
    // without a scope.
    m_enrichment->enrichFilteredType(group, m_find->sourceScope() ? m_find->sourceScope() : m_find->scopeRootPath());
}

void AppState::bulkEnrich()
{
    Files files;
    // Folders are left out. A selection of folders alone queues nothing and stays selected.
    for (const ScannedFile& f : m_find->searchSelectedFiles())
        if (!f.isDir)
            files.append(f);
    if (files.isEmpty())
        return;
    EnrichJob job;
    job.label = countText(files.size(), QStringLiteral("selected file"), QStringLiteral("selected files"));
    job.detail = countText(files.size(), QStringLiteral("file"), QStringLiteral("files"));
    job.files = files;
    job.total = files.size();
    // The job holds its own list of files, so clearing the selection afterwards does not affect
    // it.
    m_enrichment->appendJob(job);
    m_find->clearSearchSelection();
    m_shell->go(FlowStep::enrich);
}

// Repeated spaces yield no empty terms: "red  car" gives "red" and "car".
QStringList AppState::enrichTerms() const { return m_find->searchText().split(QLatin1Char(' '), Qt::SkipEmptyParts); }

AppState::OptText AppState::enrichGroup() const { return m_find->typeFilter(); }

bool AppState::enrichUsesNominated() const { return !m_access->nominated().isEmpty(); }

void AppState::refreshEnrichTodo()
{
    if (enrichUsesNominated()) {
        const IdSet ids = m_access->nominated();
        const std::vector<ScannedFile> rows = store().files(std::vector<qint64>(ids.cbegin(), ids.cend()));
        const IdSet analysed = m_facts->analyzedIds();
        // Three nominated rows of which one is analysed give a count of 2.
        m_enrichment->setEnrichTodo(std::count_if(rows.cbegin(), rows.cend(),
                                                  [&](const ScannedFile& f) { return !analysed.contains(f.id); }));
        return;
    }
    // Terms, type and scope are read before the job starts, so the count belongs to the search as
    // it stood then. The shared pointer keeps the store alive until the job is done, and the
    // returned closure delivers the number.
    const QStringList terms = enrichTerms();
    const OptText group = enrichGroup();
    const OptText scope = m_find->scopeRootPath();
    std::shared_ptr<SQLiteStore> st = m_store;
    inBackground([=, this]() -> std::function<void()> {
        const qint64 n = st->enrichRemaining(terms, group, scope, enrichableExts());
        return [this, n] { m_enrichment->setEnrichTodo(n); };
    });
}
