// What transfer bundles (BundlesState) read of the rest of the application:
// the package sheet, the enrichment run and its switches, the Find scope and
// order, the refreshes after an import and the file manager.
#include "Model/AppState/AppState.h"

#include "Model/Store/SQLiteStore.h"
#include "Platform/SensitivePaths.h"

// Builds the Services value that BundlesState works through and parents the result to this object.
// Pointers such as m_facts, m_find and m_access are copied now and must already be set, while the
// callbacks read the members when they run.
BundlesState* AppState::makeBundles()
{
    BundlesState::Services s;
    s.prompter = m_prompts;
    s.modelSummariesAllowed = [this] {
        // The empty check must come before first(); an empty option list counts as not allowed.
        const auto options = m_enrichment->extractOptions();
        return !options.isEmpty() && options.first().on && m_enrichment->aiFeaturesEnabled() && llmAvailable();
    };
    s.facts = m_facts;
    s.enrich = [this](const QList<ScannedFile>& rows, bool useModel, std::function<void()> done) {
        m_enrichment->enrichConcurrently(rows, useModel, [this, done](const QList<AppStateTypes::EnrichOutcome>& outcomes) {
            // The ingest comes before done, so whatever done continues with finds the outcomes
            // already taken in.
            m_enrichment->ingestEnrichOutcomes(outcomes);
            done();
        });
    };
    s.find = m_find;
    s.shared = m_access;
    s.afterImport = [this] {
        if (!m_store)
            return;
        m_facts->setHasEmbeddings(m_store->scalar(QStringLiteral("SELECT EXISTS(SELECT 1 FROM embedding LIMIT 1)")) == 1);
        // The join turns stored paths into file row ids, so a path with no row in file drops out
        // of the set.
        m_access->setNominated(m_store->ids(QStringLiteral("SELECT f.rowid FROM mcp_exposure m JOIN file f ON f.path = m.path")));
        m_facts->setAnalyzedIds(m_store->ids(QStringLiteral("SELECT f.rowid FROM analysis a JOIN file f ON f.path = a.path")));
        m_statistics->refreshIndexStats();
        m_find->refreshResults();
    };
    s.reloadSettings = [this] {
        if (m_sources) {
            m_sources->loadRoots();
            m_sources->loadCustomGroups();
        }
    };
    s.reveal = [this](const QString& path) { m_fileActions->showInFiles(path); };
    s.sensitive = [](const QString& path) { return SensitivePaths::isSensitiveText(path); };
    return new BundlesState(featureContext(), std::move(s), this);
}
