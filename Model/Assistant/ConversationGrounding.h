// What the two conversations (the file assistant and Insights) and the
// studio stand on: which engines can answer, the on-device chat session over
// the one reading tool set, the ranking of indexed files for a query, and the
// scope manifest of a prompt. AppState owns one (`AppState::grounding()`) and
// hands it to the conversations when it makes them.
//
// The ranking and the manifest may run on any thread: they read the store
// and the settings handle, never a state object. The tool set is made on the
// main thread on first use.
#pragma once

#include "Model/Assistant/AssistantState.h"
#include "Model/Assistant/EngineChoice.h"
#include "Model/Assistant/InsightsState.h"
#include "Model/Models/FeatureContext.h"
#include "Model/Search/SearchPipeline.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class EnrichmentState;
class InsightTools;
class LocalModel;
class LocalSession;
class LibrarySearch;
class OnDeviceLLM;

class ConversationGrounding {
public:
    using Files = QList<ScannedFile>;
    using OptText = std::optional<QString>;
    // Makes an on-device chat session over the reading tools; its tools
    // report activity through `onActivity`, from any thread.
    using SessionMaker = std::function<std::shared_ptr<LocalSession>(std::function<void(const QString&)> onActivity)>;

    struct Services {
        // The AI features switch lives with enrichment. Unset: on.
        EnrichmentState* enrichment = nullptr;
        // The on-device engine; its model is shared with the planners.
        std::shared_ptr<OnDeviceLLM> onDeviceLLM;
        // The searches' embedder, asked at each search (tests replace it
        // there); unset: the device's sentence embedding.
        const LibrarySearch* search = nullptr;
    };

    ConversationGrounding(FeatureContext context, Services services);
    ~ConversationGrounding();
    ConversationGrounding(const ConversationGrounding&) = delete;
    ConversationGrounding& operator=(const ConversationGrounding&) = delete;

    // The sidebars' ranking of indexed files for a query; name matches in
    // the given listing order. Any thread.
    Files hybridRanked(const QString& text, const QStringList& terms, const OptText& group, const OptText& scope,
                       bool fts, SortField field, bool ascending, int limit) const;
    // The scope manifest of a prompt: stored facts and text only of files the
    // assistant's reading tools may open. `cloud`: a large-context engine
    // reads it. Any thread.
    QString documentManifest(const Files& files, bool cloud) const;
    // The query embedder the meaning search uses now.
    SearchPipeline::Embedder queryEmbedder() const;

    // The one reading tool set of the chat and insights conversations, made
    // on first use (main thread); the owner replaces its scope before it asks
    // an engine. Its tools may then run on any thread.
    InsightTools& insightTools();
    void setToolScope(const Files& files);

    // Which engines can answer, for both conversations and the studio.
    EngineChoice engineChoice() const;
    SessionMaker chatSessionMaker();
    // The on-device engine's model (the engine keeps it; the planners share it).
    std::shared_ptr<LocalModel> onDeviceModel() const;

    // Fills what a conversation takes of the engines and of the files: the
    // engine choice, the session maker, the tool scope, and the readers of
    // its answers (text, readable path, manifest, the cloud reading tools).
    void fillConversation(AssistantState::Services& s);
    void fillConversation(InsightsState::Services& s);

private:
    template <class Conversation>
    void fillReaders(Conversation& s);

    FeatureContext m_context;
    Services m_services;
    std::unique_ptr<InsightTools> m_insightTools;
};
