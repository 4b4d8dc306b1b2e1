// What the Find screen's state object reads of the rest of the application.
#include "Model/AppState/AppState.h"

#include "Model/Engines/KeywordExtraction.h"
#include "Model/Store/SQLiteStore.h"

FindState::Services AppState::findServices()
{
    FindState::Services s;
    // Read at each start, so a test's executor or embedder counts from then on.
    s.executor = [search = m_search]() -> SearchExecutor& { return *search->executor; };
    s.store = [this] { return m_store; };
    s.ftsReady = [this] { return m_facts->ftsReady(); };
    s.hasEmbeddings = [this] { return m_facts->hasEmbeddings(); };
    s.offlineSourcePaths = [search = m_search] { return search->offlineSourcePaths(); };
    s.appMatches = [apps = m_apps](const QString& text, int limit) { return apps->matches(text, limit); };
    s.embedder = [search = m_search] { return search->queryEmbedder; };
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
        for (const SuggestedRoot& r : roots())
            out << rootLocation(r);
        return out;
    };
    s.groupCounts = [this] { return m_facts->groupCounts(); };
    s.open = [this](const ScannedFile& file) { m_fileActions->open(file); };
    s.reveal = [this](const ScannedFile& file) { m_fileActions->showInFiles(file.path); };
    s.showAnalysis = [this](const std::optional<ScannedFile>& file) {
        if (m_detail)
            m_detail->showSelection(file);
    };
    s.refreshIndexStats = [this] { m_statistics->refreshIndexStats(); };
    return s;
}
