// The Insights screen's conversation (`AppState.insights`): what it reaches of
// the rest of the application, above all what is shared with outside
// assistants, which Insights reads.
#include "Model/AppState/AppState.h"

#include "Model/AppState/StartupSettings.h"
#include "Model/Assistant/InsightsScope.h"
#include "Model/Engines/CloudSettings.h"
#include "Model/Engines/InsightTools.h"
#include "Model/Enrichment/NLP.h"
#include "Model/Store/SQLiteStore.h"

InsightsState* AppState::makeInsights()
{
    InsightsState::Services s;
    s.engines = engineChoice();
    s.makeSession = chatSessionMaker();
    s.setToolScope = [this](const Files& files) {
        insightTools().setScope(std::vector<ScannedFile>(files.begin(), files.end()));
    };
    s.nominated = [this] { return nominated(); };
    s.share = [this](const ScannedFile& file) { return shareForInsights(file); };
    s.unshare = [this](const ScannedFile& file) { unshareForInsights(file); };
    s.ftsReady = [this] { return m_facts->ftsReady(); };
    s.orderSQL = [this] { return orderSQL(); };
    s.embedder = [this] { return queryEmbedder ? queryEmbedder : SearchPipeline::Embedder(&NLP::embed); };
    std::shared_ptr<OnDeviceLLM> llm = m_services.onDeviceLLM;
    s.answerEngines.onDeviceModel = std::shared_ptr<LocalModel>(llm, &llm->model());
    s.analyzedCount = [this] { return qint64(m_facts->analyzedCount()); };
    s.cloudBaseURL = [] { return CloudSettings::shared().baseURL(); };
    fillAssistantReaders(s);
    auto* insights = new InsightsState(featureContext(), std::move(s), this);
    // The scope and the shared list follow what is shared.
    connect(this, &AppState::nominatedChanged, insights, &InsightsState::sharedFilesChanged);
    connect(m_facts, &LibraryFacts::analyzedIdsChanged, insights, &InsightsState::refreshPresentation);
    return insights;
}

bool AppState::shareForInsights(const ScannedFile& file)
{
    // Insights read what is shared: a file in a sensitive place is neither.
    if (isSensitivePath(file.path)) {
        m_shell->flashToast(QStringLiteral("Not shared (sensitive location): ") + file.name);
        return false;
    }
    if (!m_nominated.contains(file.id)) {
        IdSet shared = m_nominated;
        shared.insert(file.id);
        const QString path = file.path;
        writeExposureLater([path](SQLiteStore& s) { s.setExposure(path, true); });
        setNominated(shared);
        m_access->refreshSharedGroups();
    }
    return true;
}

void AppState::unshareForInsights(const ScannedFile& file)
{
    IdSet shared = m_nominated;
    shared.remove(file.id);
    setNominated(shared);
    // A failed delete is logged by the store and the rest goes on.
    const QString path = file.path;
    writeExposureLater([path](SQLiteStore& s) { s.removeExposure(path); });
    // The groups as saved; one that cannot be read is left as it is rather
    // than replaced by what could be read of it.
    if (const auto groups = ShareGroup::listFromJson(m_settings.object(SettingsKeys::shareGroups))) {
        const QList<ShareGroup> kept = InsightsScope::withoutPath(*groups, file.path);
        if (kept != *groups)
            m_settings.setValue(SettingsKeys::shareGroups, ShareGroup::listToJson(kept));
    }
    m_access->loadShareGroups();
    m_access->refreshSharedGroups();
}

void AppState::writeExposureLater(std::function<void(SQLiteStore&)> write)
{
    // The shared set above is the application's own record and changes at
    // once; the allow-list rows korvane-mcp reads follow on the write queue
    // without holding up the screen.
    if (!m_exposureWrites) {
        m_exposureWrites = new QThreadPool(this);
        m_exposureWrites->setMaxThreadCount(1);
    }
    std::shared_ptr<SQLiteStore> s = m_store;
    if (!s)
        return;
    m_exposureWrites->start([s, write = std::move(write)] { write(*s); });
}
