// What the Find screen's state object reads of the rest of the application.
#include "Model/AppState/AppState.h"

#include "Model/Engines/KeywordExtraction.h"
#include "Model/Store/SQLiteStore.h"

FindState::Services AppState::findServices()
{
    FindState::Services s;
    // The search object's executor and embedder are read at each start, so a
    // test's replacements count from then on.
    s.search = m_search;
    s.facts = m_facts;
    s.apps = m_apps;
    s.shell = m_shell;
    s.keywords = [this] {
        // The on-device model picks the words while one can run; without it
        // the request's own words are used.
        const std::shared_ptr<OnDeviceLLM> llm = m_services.onDeviceLLM;
        return FindState::KeywordSource([llm](const QString& question) {
            return KeywordExtraction::keywords(llm && llm->available() ? &llm->model() : nullptr, question);
        });
    };
    s.sourceLocations = [this] {
        QStringList out;
        for (const SuggestedRoot& r : m_sources->roots())
            out << SourcesState::rootLocation(r);
        return out;
    };
    s.open = [this](const ScannedFile& file) { m_fileActions->open(file); };
    s.reveal = [this](const ScannedFile& file) { m_fileActions->showInFiles(file.path); };
    s.showAnalysis = [this](const std::optional<ScannedFile>& file) {
        if (m_detail)
            m_detail->showSelection(file);
    };
    s.refreshIndexStats = [this] { m_statistics->refreshIndexStats(); };
    return s;
}
