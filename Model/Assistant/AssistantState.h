// The chat panel's conversation with the file assistant ("Ask Korvane",
// "Chat with file"): which engine answers, the messages, the busy flag, the
// working set, the open question and the follow-ups on offer. Requests go
// through the fixed routes of TurnRouting; this object holds the
// conversation, gives the routes what they need of the application, and
// publishes what a route changed.
#pragma once

#include "Model/Assistant/ActionFlow.h"
#include "Model/Assistant/AnswerResponders.h"
#include "Model/Assistant/AssistantChat.h"
#include "Model/Assistant/ChatConversation.h"
#include "Model/Assistant/FileSummaries.h"
#include "Model/Assistant/ChatMessageModel.h"
#include "Model/Assistant/EngineChoice.h"
#include "Model/Assistant/TurnPlanner.h"
#include "Model/Assistant/TurnRouting.h"
#include "Model/Engines/AgentCLI.h"
#include "Model/Engines/CloudLLM.h"
#include "Model/Engines/LocalModel.h"
#include "Model/Models/FeatureContext.h"
#include "Model/Models/FileRow.h"
#include "Model/Models/IndexStatsRefresh.h"
#include "Model/Models/Published.h"
#include "Model/Models/StateTypes.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class LibraryFacts;

class AssistantState : public ChatConversation {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The assistant's conversation belongs to AppState")

public:
    using ChatEngine = AppStateTypes::ChatEngine;

    struct Services {
        // The AI features switch of Settings. Unset: on.
        std::function<bool()> aiFeaturesEnabled;
        // The on-device model's state, asked afresh. Unset: no model.
        std::function<LocalModel::Availability()> onDeviceAvailability;
        // The model the on-device engine plans with; none: it has no reply.
        std::shared_ptr<LocalModel> onDeviceModel;
        // A chat session of the on-device engine over the reading tools (its
        // tools report activity through `onActivity`, from any thread); none
        // when no model can run.
        std::function<std::shared_ptr<LocalSession>(std::function<void(const QString&)> onActivity)> makeSession;
        // The user's saved cloud configuration. Unset: none.
        std::function<std::optional<CloudLLM::Config>()> cloudConfig;
        // The stored cloud model name (the engine's title). Unset: empty.
        std::function<QString()> cloudModelName;
        // Agent tools found on this computer. Unset: none.
        std::function<QList<AgentCLI::Provider>()> installedAgents;
        // The time limits of planning requests to agent tools.
        AgentCLI::Limits agentPlanLimits{AgentCLI::kPlanTimeoutSeconds};
        // Replaces the file scope of the engines' reading tools (under their lock).
        std::function<void(const QList<ScannedFile>&)> setToolScope;
        // The user's sources, in their order.
        std::function<QList<SuggestedRoot>()> roots;
        // The folders of the selected sources: an item the assistant moves
        // takes its index rows along inside them. Unset: every place is inside.
        std::function<QStringList()> sourceFolders;
        // The Find screen's content search (files and folders for the words).
        std::function<QList<ScannedFile>(const QString& terms, int limit)> contentSearch;
        // The index's figures: how many files have an analysis (the library
        // chat's title). Unset: none.
        const LibraryFacts* facts = nullptr;
        // How a request's dates and home folders are read at a moment.
        // Unset: the system's zone and folders.
        std::function<AssistantTurnPlanner::RequestReading(const QDateTime& now)> reading;

        // ---- File actions
        // Asks what an action needs (folders, names, passwords, go-aheads).
        // Unset: every question is cancelled.
        AssistantPrompter* prompter = nullptr;
        std::function<void(const QString& text)> copyText;
        std::function<void(const QUrl& url)> openUrl;
        // The index changed under an action (trash): its figures are counted again.
        IndexStatsRefresh* statistics = nullptr;
        // Shows an item selected in the file manager (a receipt's Reveal).
        std::function<void(const QString& path)> reveal;
        // Where the action journal lives. Unset: the data folder's.
        QString journalPath;

        // ---- Answers written from the files' content
        // The engines' side of an answer: the on-device model, the cloud
        // configuration and reading tools, agent time limits. Its cloud
        // configuration, when unset, is taken from `cloudConfig` above.
        AnswerEngines answerEngines;
        // A file's text (any thread); unset: no file has text.
        Retrieval::Extractor extractText;
        // Where an engine may read a file (its resolved path), nothing when it
        // may not (any thread). Unset: every file at its own path.
        std::function<std::optional<QString>(const QString& path)> readablePath;
        // The documents manifest of files, for a large-context engine when
        // `cloud` (any thread).
        std::function<QString(const QList<ScannedFile>& files, bool cloud)> manifest;
    };

    AssistantState(FeatureContext context, Services services, QObject* parent = nullptr);
    ~AssistantState() override;

    KORVANE_PROPERTY(bool, chatOpen, setChatOpen, false)
    // "Ask Korvane" or "Chat with file".
    KORVANE_PROPERTY(QString, chatKind, setChatKind)
    // "your library", "your library · N AI-ready files" or the file's name.
    KORVANE_PROPERTY(QString, chatTitle, setChatTitle)
    // A turn is under way; a new request is ignored until it ends.
    KORVANE_PROPERTY(bool, chatThinking, publishChatThinking, false)
    // Activity lines of the turn under way.
    KORVANE_PROPERTY(QStringList, chatActivity, publishChatActivity)
    // The engine of the conversation (its raw name) and its title.
    Q_PROPERTY(QString chatEngine READ chatEngineName NOTIFY chatEngineChanged)
    Q_PROPERTY(QString chatEngineTitle READ chatEngineTitleText NOTIFY chatEngineChanged)
public:
    Q_SIGNAL void chatEngineChanged();

private:
    // The usable engines in their fixed order: [{id, title}].
    KORVANE_PROPERTY(QVariantList, availableEngines, publishAvailableEngines)
    Q_PROPERTY(ChatMessageModel* messages READ messages CONSTANT)
    // The open question: null or {question, missingField, choices}.
    KORVANE_PROPERTY(QVariant, pendingClarification, publishPendingClarification)
    // The plan the dispatcher ran last: null or the plan's fields.
    KORVANE_PROPERTY(QVariant, lastInterpretation, publishLastInterpretation)
    // Where the assistant stands ("idle", "workingSetReady", ...).
    KORVANE_PROPERTY(QString, phase, publishPhase)
    // The card of the last answer (null or its fields) and the follow-ups on
    // offer ([{id, label, isDefault}]).
    KORVANE_PROPERTY(QVariant, artifact, publishArtifact)
    KORVANE_PROPERTY(QVariantList, suggestions, publishSuggestions)
    // The working set: whether there is one, its visible and picked files.
    KORVANE_PROPERTY(bool, hasResultSet, publishHasResultSet, false)
    KORVANE_PROPERTY(int, resultCount, publishResultCount, 0)
    KORVANE_PROPERTY(int, selectedCount, publishSelectedCount, 0)
    // The file action awaiting confirmation (null or its plan), whether an
    // action or an undo runs and which plan, and the newest receipts.
    KORVANE_PROPERTY(QVariant, actionPlan, publishActionPlan)
    KORVANE_PROPERTY(bool, actionBusy, publishActionBusy, false)
    KORVANE_PROPERTY(QString, executingPlanID, publishExecutingPlanID)
    KORVANE_PROPERTY(QVariantList, receipts, publishReceipts)

    // ---- What the chat panel shows (ChatPanelState.cpp)
    // The files under a message as list rows (true) or cards; cards whenever
    // a chat opens.
    KORVANE_PROPERTY(bool, resultsAsList, setResultsAsList, false)
    KORVANE_PROPERTY(QString, inputPlaceholder, publishInputPlaceholder)
    // Two or more usable engines: the header offers the choice.
    KORVANE_PROPERTY(bool, enginePickerShown, publishEnginePickerShown, false)
    // The on-device model's status, whichever engine answers: its text,
    // whether it shows as a button to the model's settings (the text is then
    // its tooltip), and whether the model can run.
    KORVANE_PROPERTY(QString, onDeviceStatus, publishOnDeviceStatus)
    KORVANE_PROPERTY(bool, onDeviceStatusOpensSettings, publishOnDeviceStatusOpensSettings, false)
    KORVANE_PROPERTY(bool, onDeviceAvailable, publishOnDeviceAvailable, false)
    // "Interpreted as …" for the last planned turn; empty without one.
    KORVANE_PROPERTY(QString, interpretationLine, publishInterpretationLine)
    // The folder card of the last answer (ChatPresentation::folderCard): null
    // unless the list shows one.
    KORVANE_PROPERTY(QVariant, folderCard, publishFolderCard)
    // The newest receipt (null without one), as an entry of `receipts`.
    KORVANE_PROPERTY(QVariant, latestReceipt, publishLatestReceipt)
    // The toolbar's "N selected · <bytes>".
    KORVANE_PROPERTY(QString, selectionLine, publishSelectionLine)
    // The outside assistant the next carried-out share hands off to.
    KORVANE_PROPERTY(QString, shareTarget, publishShareTarget)
    // The toolbar's tables: [{label, request}] (an empty label is a divider)
    // and [{title, symbol, action}].
    Q_PROPERTY(QVariantList refineMenu READ refineMenu CONSTANT)
    Q_PROPERTY(QVariantList actionStrip READ actionStrip CONSTANT)

public:
    // The working set changed: a new one, its selection, exclusions or page.
    Q_SIGNAL void workingSetChanged();
    static QVariantList refineMenu();
    static QVariantList actionStrip();
    // The files of message `messageId`, in order; none for an unknown id.
    QList<ScannedFile> messageFiles(const QString& messageId) const;
    // The ids of the working set's files (excluded ones too); empty without one.
    const QSet<qint64>& workingSetIds() const { return m_workingSetIds; }
    // An entry of `actionStrip`: a summary, a comparison, a file action or a
    // share; nothing while an action or an undo runs.
    Q_INVOKABLE void toolbarAction(const QString& action);
    // Names the outside assistant, then prepares the share for it.
    Q_INVOKABLE void prepareShare(const QString& target);
    // Shows a receipt's first output in the file manager.
    Q_INVOKABLE void revealReceipt(const QString& receiptID);
    // The status button: closes the chat and opens the model's settings.
    Q_INVOKABLE void openModelSettings();
    // One more page of a message's list of `listCount` files.
    Q_INVOKABLE void loadMore(int listCount);

private:
    // Publishes what the panel derives from the conversation.
    void publishPanel();
    // Publishes the engine picker and the on-device status.
    void publishEngineStatus();
    std::optional<AssistantResultSet> m_shownSet; // the working set last published
    QSet<qint64> m_workingSetIds;

public:
    ChatEngine chatEngine() const { return m_engine; }
    QString chatEngineName() const { return rawValue(m_engine); }
    QString chatEngineTitleText() const { return engineTitle(m_engine); }
    // The whole conversation state, as the routes see it.

    // ---- The engine choice
    EngineChoice engineChoice() const;
    bool engineAvailable(ChatEngine engine) const;
    QString engineTitle(ChatEngine engine) const;
    QList<ChatEngine> usableEngines() const;
    // The toast of the entry gates when no engine can answer: why the
    // on-device model cannot run.
    QString unavailableMessage() const;
    // Switches the engine when it is usable; anything else changes nothing.
    Q_INVOKABLE void setChatEngine(const QString& engine);
    void setChatEngine(ChatEngine engine);
    // Reads the usable engines again (after a settings change).
    Q_INVOKABLE void refreshEngines();

    // ---- The conversation
    // Opens a library chat and sends `initial` (a text, or null) as its first request.
    Q_INVOKABLE void askKorvane(const QVariant& initial = {});
    void askKorvane(const std::optional<QString>& initial);
    // Opens the chat panel on `scope`.
    void startChat(const QList<ScannedFile>& scope, const QString& title, const QString& kind);
    Q_INVOKABLE void startChat(const QVariantList& scope, const QString& title, const QString& kind);
    // Hides the panel and forgets the working state; the messages stay.
    Q_INVOKABLE void closeChat();
    Q_INVOKABLE void sendChat(const QString& text);
    Q_INVOKABLE void runSuggestion(const QString& id);
    Q_INVOKABLE void exploreFolder(const QString& path);
    Q_INVOKABLE void correctInterpretation();

    // ---- File actions on the working set
    // Asks what the kind (its raw name) needs and previews the plan.
    Q_INVOKABLE void prepareAssistantAction(const QString& kind);
    Q_INVOKABLE void confirmAssistantAction();
    // Dismisses the preview.
    Q_INVOKABLE void cancelAssistantAction();
    // Stops the running action before its next item.
    Q_INVOKABLE void cancelAssistantOperation();
    Q_INVOKABLE void undoAssistantReceipt(const QString& receiptID);

    // ---- Summaries and comparisons of the working set's selection
    Q_INVOKABLE void summarizeAssistantSelection();
    Q_INVOKABLE void compareAssistantSelection();
    // The Read button of a file shown in the chat.
    Q_INVOKABLE void exploreChatFile(const FileRow& file);
    // The action flow, made on first use (null without an index).
    AssistantActionFlow* actions();

    // ---- The working set's list
    Q_INVOKABLE void toggleSelection(qint64 id);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void exclude(qint64 id);
    // Reads the conversation's files again from the index, once files left
    // it or moved in it: those gone leave the working set and the grids,
    // those moved show their new place (ChatIndexFollow).
    void followIndex();

    // The greeting texts.
    static const QString noOnDeviceGreeting;
    static const QString emptyScopeGreeting;

private:
    AssistantWorld world() const;
    // The folders of the library (the selected sources).
    QStringList libraryFolders() const;
    AssistantTurnPlanner::RequestReading reading() const;
    TurnRouting::RouteOwners owners();
    // Publishes every field of the conversation that changed.
    void publish() override;
    // Runs `step` on the conversation now, unless a new chat began since `turn`;
    // then only the busy flag of the dropped turn is cleared.
    std::function<void(std::function<void()>)> later();
    // Ends the turn with a plain answer and nothing else done.
    void replyOnly(const QString& reply);
    // Where an answer from an engine goes: this conversation, while it lasts.
    AnswerTarget answerTarget();
    AnswerEngines answerEngines() const;
    FileSummaries::Services summaryServices() const;
    void groundedAnswer(const TurnRouting::GroundedRequest& request);

    FeatureContext m_context;
    Services m_services;
    std::unique_ptr<AssistantActionFlow> m_actions;
    quint64 m_conversation = 0; // counts startChat calls
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
