// The Find screen's state object made and wired to the rest of the
// application, the searches the palette and the menu-bar search share, the
// installed applications and running work on the search executor.
#include "Model/AppState/AppState.h"

#include "Model/Engines/KeywordExtraction.h"
#include "Model/Search/DesktopApps.h"
#include "Model/Search/SearchPipeline.h"
#include "Model/Store/SQLiteStore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

namespace {
constexpr int kAppLimit = 6;
} // namespace

FindState::Services AppState::findServices()
{
    FindState::Services s;
    // Read at each start, so a test's executor or embedder counts from then on.
    s.executor = [this]() -> SearchExecutor& { return *searchExecutor; };
    s.store = [this] { return m_store; };
    s.ftsReady = [this] { return m_facts->ftsReady(); };
    s.showFindScreen = [this] { m_shell->setScreen(AppScreen::find); };
    s.hasEmbeddings = [this] { return m_facts->hasEmbeddings(); };
    s.offlineSourcePaths = [this] { return offlineSourcePaths(); };
    s.appMatches = [this](const QString& text, int limit) { return appMatches(text, limit); };
    s.embedder = [this] { return queryEmbedder; };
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

void AppState::inBackground(std::function<std::function<void()>()> work)
{
    runInBackground(*searchExecutor, this, std::move(work));
}

void AppState::inBackground(LatestRun& run, std::function<std::function<void()>()> work)
{
    run.start(*searchExecutor, this, std::move(work), [](std::function<void()> then) {
        if (then)
            then();
    });
}

std::optional<QString> AppState::extensionQuery(const QString& text)
{
    return SearchPipeline::extensionQuery(store(), text);
}

QList<ScannedFile> AppState::runSearch(const QString& text, const std::optional<QString>& group, const std::optional<QString>& scope, int limit,
                                    const std::optional<QString>& ext)
{
    return SearchPipeline::runSearch(store(), m_find->searchQuery(text, group, scope, limit, ext));
}

void AppState::loadInstalledApps()
{
    const QStringList folders = applicationFolders;
    inBackground([this, folders]() -> std::function<void()> {
        QList<ScannedFile> apps = DesktopApps::load(folders);
        return [this, apps] { setInstalledApps(apps); };
    });
}

QList<ScannedFile> AppState::appMatches(const QString& text, int limit) const
{
    return DesktopApps::matches(installedApps(), text, limit);
}
