/*
 * Supplies the conversations with engine checks, file readers and the reading tools, mostly as
 * closures that ask again at each call. Both fillConversation overloads go through fillReaders, so
 * the two conversations share one way of reading text, checking paths and building manifests. File
 * access is judged by a ToolAccess built from the source folders in the settings, and the single
 * InsightTools object is made on demand. Many closures hold a plain pointer to this object, so it
 * must outlive the conversations and sessions it fills.
 */
#include "Model/Assistant/ConversationGrounding.h"

#include "Model/Engines/AgentCLI.h"
#include "Model/Engines/CloudSettings.h"
#include "Model/Engines/InsightTools.h"
#include "Model/Engines/OnDeviceChat.h"
#include "Model/Engines/OnDeviceLLM.h"
#include "Model/Engines/ScopeManifest.h"
#include "Model/Engines/ToolAccess.h"
#include "Model/Enrichment/Content.h"
#include "Model/Enrichment/EnrichmentState.h"
#include "Model/Enrichment/NLP.h"
#include "Model/Models/SettingsKeys.h"
#include "Model/Search/LibrarySearch.h"
#include "Platform/Settings.h"

namespace {
// Enrichment's text reader, in the form the engines take, reading a granted
// file through the descriptor it was judged on.
std::optional<QString> extractedText(const QString& path, const QString& ext)
{
    // The inner function must extract from `opened`, the path readGranted hands it, and not from
    // the outer `path`, or the text could come from a file other than the one that was judged. A
    // failed extraction becomes an empty optional.
    return ToolAccess::readGranted(path, ext, [](const QString& opened, const QString& e) -> std::optional<QString> {
        if (auto extracted = Content::extractText(opened, e))
            return extracted->text;
        return std::nullopt;
    });
}

// The chosen sources, read from the settings at each call: settings handles
// are safe on any thread, the sources list of the state object is not.
std::function<QStringList()> chosenRoots(const Settings& settings)
{
    // The handle is captured by value, so the function stays usable after the caller's reference
    // is gone. A setting that was never stored gives an empty list.
    return [settings] { return settings.textList(SettingsKeys::selectedRoots).value_or(QStringList()); };
}
} // namespace

ConversationGrounding::ConversationGrounding(FeatureContext context, Services services)
    : m_context(std::move(context)), m_services(std::move(services))
{
}

// Defined here because the header only forward-declares InsightTools, and the unique_ptr needs the
// complete type to delete it.
ConversationGrounding::~ConversationGrounding() = default;

SearchPipeline::Embedder ConversationGrounding::queryEmbedder() const
{
    return m_services.search ? m_services.search->embedder() : SearchPipeline::Embedder(&NLP::embed);
}

ConversationGrounding::Files ConversationGrounding::hybridRanked(const QString& text, const QStringList& terms,
                                                                 const OptText& group, const OptText& scope, bool fts,
                                                                 SortField field, bool ascending, int limit) const
{
    // The store is dereferenced unchecked here and in the manifest and tool set, so the context
    // must hold one before any of them is called.
    return SearchPipeline::hybridRanked(*m_context.store(), text, terms, group, scope, fts,
                                        SearchPipeline::orderSQL(field, ascending), limit, queryEmbedder());
}

QString ConversationGrounding::documentManifest(const Files& files, bool cloud) const
{
    SQLiteStore& store = *m_context.store();
    // Built anew for each manifest, so a change to the chosen sources counts from the next prompt
    // on.
    const ToolAccess access(store, chosenRoots(*m_context.settings));
    const ScopeManifest::Readers readers{store, access, &extractedText};
    return ScopeManifest::documentManifest(files, readers, cloud);
}

InsightTools& ConversationGrounding::insightTools()
{
    // No lock guards this check, so the first call has to finish on the main thread before tools
    // run elsewhere; later calls just return the same object.
    if (!m_insightTools) {
        InsightTools::Services services;
        services.roots = chosenRoots(*m_context.settings);
        services.extractText = &extractedText;
        // Without a clock in the context, the `now` that InsightTools::Services starts with is
        // left as it is.
        if (m_context.clock)
            services.now = m_context.clock;
        m_insightTools = std::make_unique<InsightTools>(*m_context.store(), std::move(services));
    }
    return *m_insightTools;
}

void ConversationGrounding::setToolScope(const Files& files)
{
    // Replaces the scope of the one shared tool set, and creates the set if this is its first use.
    // Whoever asks an engine next gets the scope set last, so it must be set before each request.
    insightTools().setScope(std::vector<ScannedFile>(files.begin(), files.end()));
}

EngineChoice ConversationGrounding::engineChoice() const
{
    EngineChoice c;
    // With no enrichment the function stays empty, which EngineChoice::onDeviceUsable takes as on.
    // The closure keeps a raw pointer, so the enrichment state must outlive every copy of the
    // choice.
    if (EnrichmentState* enrichment = m_services.enrichment)
        c.aiFeaturesEnabled = [enrichment] { return enrichment->aiFeaturesEnabled(); };
    std::shared_ptr<OnDeviceLLM> llm = m_services.onDeviceLLM;
    // Holding the shared pointer keeps the engine alive as long as the choice. It is dereferenced
    // unchecked, so the services must carry an engine.
    c.onDeviceAvailability = [llm] {
        if (llm->available())
            return LocalModel::Availability::available;
        const LocalModel::Availability why = llm->availability();
        // Two separate questions are put to the engine and may disagree. If available() said no
        // but availability() says available, the answer becomes noModel, so callers never read a
        // refusal as a usable engine.
        return why == LocalModel::Availability::available ? LocalModel::Availability::noModel : why;
    };
    c.cloudConfig = [] { return CloudSettings::shared().savedConfig(); };
    c.cloudModelName = [] { return CloudSettings::shared().model(); };
    c.installedAgents = [] { return AgentTools::installed(); };
    return c;
}

ConversationGrounding::SessionMaker ConversationGrounding::chatSessionMaker()
{
    std::shared_ptr<OnDeviceLLM> llm = m_services.onDeviceLLM;
    // The tool set is fetched when the maker runs, not when it is handed out, so the first session
    // may be what creates it. The session's run function then refers to that object directly and
    // must not outlive it.
    return [this, llm](std::function<void(const QString&)> onActivity) -> std::shared_ptr<LocalSession> {
        InsightTools& tools = insightTools();
        OnDeviceChat::ChatToolSet set;
        set.run = [&tools](const QString& name, const QJsonObject& args) { return tools.run(name, args); };
        return OnDeviceChat::makeChatSession(llm->model(), set, std::move(onActivity));
    };
}

std::shared_ptr<LocalModel> ConversationGrounding::onDeviceModel() const
{
    std::shared_ptr<OnDeviceLLM> llm = m_services.onDeviceLLM;
    // The aliasing constructor shares ownership of the engine while pointing at the model inside
    // it. Holding the model therefore keeps the whole engine alive, and the model is never deleted
    // on its own.
    return std::shared_ptr<LocalModel>(llm, &llm->model());
}

template <class Conversation>
void ConversationGrounding::fillReaders(Conversation& s)
{
    s.makeSession = chatSessionMaker();
    s.setToolScope = [this](const Files& files) { setToolScope(files); };
    s.extractText = &extractedText;
    const Settings settings = *m_context.settings;
    s.readablePath = [this, settings](const QString& path) -> std::optional<QString> {
        const ToolAccess access(*m_context.store(), chosenRoots(settings));
        // Hands back the resolved path that was granted rather than the one asked for, so the
        // caller reads what was checked. A refusal is an empty optional.
        if (const auto granted = access.readable(path))
            return granted->realPath;
        return std::nullopt;
    };
    s.manifest = [this](const Files& files, bool cloud) { return documentManifest(files, cloud); };
    s.answerEngines.cloudTools.specs = &InsightTools::openAISpecs;
    s.answerEngines.cloudTools.run = [this](const QString& name, const QJsonObject& args) {
        return insightTools().run(name, args);
    };
}

void ConversationGrounding::fillConversation(AssistantState::Services& s)
{
    // This Services type has a separate field for each engine question, so a function added to
    // EngineChoice must be copied here by hand; the Insights overload takes the struct whole.
    const EngineChoice engines = engineChoice();
    s.aiFeaturesEnabled = engines.aiFeaturesEnabled;
    s.onDeviceAvailability = engines.onDeviceAvailability;
    s.cloudConfig = engines.cloudConfig;
    s.cloudModelName = engines.cloudModelName;
    s.installedAgents = engines.installedAgents;
    s.onDeviceModel = onDeviceModel();
    fillReaders(s);
}

void ConversationGrounding::fillConversation(InsightsState::Services& s)
{
    s.engines = engineChoice();
    s.answerEngines.onDeviceModel = onDeviceModel();
    // Asks queryEmbedder at each call, so an embedder replaced on the library search is picked up
    // without filling the services again.
    s.embedder = [this] { return queryEmbedder(); };
    fillReaders(s);
}
