// The Insights screen's conversation (`AppState.insights`): questions across
// a set of the user's files and briefings over that set. It holds which files
// are in scope (the files the user picked among those shared with outside
// assistants, else every shared file, else the recent files with a sentence
// vector), the engine the screen answers with (kept in the settings), the
// messages and the busy flag, and the sidebars' index search. Every question
// goes to an answer written from the files' content (GroundedAnswer); a
// briefing of more than 24 files condenses the summaries the index keeps
// (InsightsBriefing).
//
// Main thread only, like every state object; the answers and the sidebar
// search work on other threads and come back here to publish.
#pragma once

#include "Model/Assistant/AnswerResponders.h"
#include "Model/Assistant/AssistantChat.h"
#include "Model/Assistant/ChatConversation.h"
#include "Model/Assistant/ChatMessageModel.h"
#include "Model/Assistant/CloudHistory.h"
#include "Model/Assistant/EngineChoice.h"
#include "Model/Assistant/InsightsPresentation.h"
#include "Model/Engines/LocalModel.h"
#include "Model/Engines/Retrieval.h"
#include "Model/Models/FeatureContext.h"
#include "Model/Models/FileRowModel.h"
#include "Model/Models/Published.h"
#include "Model/Models/StateTypes.h"
#include "Model/Search/SearchPipeline.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class AccessState;
class FindState;
class LibraryFacts;

class InsightsState : public ChatConversation {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The Insights conversation belongs to AppState")

public:
    using ChatEngine = AppStateTypes::ChatEngine;
    using Files = QList<ScannedFile>;
    using IdSet = QSet<qint64>;

    struct Services {
        // Which engines can answer and what they are called.
        EngineChoice engines;
        // A session of the on-device engine over the reading tools (its tools
        // report activity through `onActivity`, from any thread); none when
        // no model can run.
        std::function<std::shared_ptr<LocalSession>(std::function<void(const QString&)> onActivity)> makeSession;
        // Replaces the file scope of the engines' reading tools (under their lock).
        std::function<void(const Files&)> setToolScope;

        // ---- What is shared with outside assistants
        // The shared files, which Insights read and share into (refusing
        // sensitive places); their changes reach sharedFilesChanged. Unset:
        // nothing is shared.
        AccessState* access = nullptr;
        // The index's figures: the files with an analysis (AI-ready), whose
        // changes refresh the presentation, and whether the full-text name
        // index may be used. Unset: none, and no name index.
        const LibraryFacts* facts = nullptr;
        // The cloud endpoint's base URL as set. Unset: the saved configuration's.
        std::function<QString()> cloudBaseURL;

        // ---- The sidebar search
        // The Find screen, whose listing order the search takes. Unset: newest first.
        const FindState* find = nullptr;
        // What embeds a query for the meaning search, asked on this thread
        // when a search starts; unset or empty: names and content only.
        std::function<SearchPipeline::Embedder()> embedder;

        // ---- Answers written from the files' content
        // The engines' side of an answer (on-device model, cloud configuration
        // and reading tools, agent time limits). An unset cloud configuration
        // is taken from `engines`.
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

    InsightsState(FeatureContext context, Services services, QObject* parent = nullptr);
    ~InsightsState() override;

    // ---- Published state
    Q_PROPERTY(ChatMessageModel* insightsMessages READ messages CONSTANT)
    // An answer or a briefing is being written; a new one is ignored until then.
    KORVANE_PROPERTY(bool, insightsThinking, publishInsightsThinking, false)
    // Progress lines of the answer or briefing under way.
    KORVANE_PROPERTY(QStringList, insightsActivity, publishInsightsActivity)
    // The engine (its raw name, stored under korvane.insightsEngine) and its title.
    Q_PROPERTY(QString insightsEngine READ insightsEngineName NOTIFY insightsEngineChanged)
    Q_PROPERTY(QString insightsEngineTitle READ insightsEngineTitle NOTIFY insightsEngineChanged)
    // The usable engines in their fixed order: [{id, title}].
    KORVANE_PROPERTY(QVariantList, availableEngines, publishAvailableEngines)
    // The prepared scope: the recent files with a sentence vector (no folders).
    Q_PROPERTY(FileRowModel* insightsFiles READ insightsFilesModel CONSTANT)
    // The files the user picked (row ids of shared files).
    KORVANE_VALUE(IdSet, insightsSelected, publishInsightsSelected)
    // The files a question or a briefing covers now, and every shared file by
    // name, as row objects. The shared files are read from the index once
    // each time what is shared changes, and kept.
    Q_PROPERTY(QVariantList insightsScope READ insightsScopeRows NOTIFY filesChanged)
    Q_PROPERTY(QVariantList mcpEnabledFiles READ mcpEnabledFileRows NOTIFY filesChanged)
    Q_PROPERTY(int mcpEnabledCount READ mcpEnabledCount NOTIFY filesChanged)
    Q_PROPERTY(int pickedCount READ pickedCount NOTIFY insightsSelectedChanged)

    // ---- What the screen shows (InsightsPresentation), kept current
    // Some engine can answer: the on-device model with the AI features on, a
    // saved cloud configuration, or an agent tool.
    KORVANE_PROPERTY(bool, engineSetUp, publishEngineSetUp, false)
    KORVANE_PROPERTY(QString, scopeLine, publishScopeLine)
    // {text, tint (a palette token), filled} of the first usable engine.
    KORVANE_PROPERTY(QVariantMap, engineBadge, publishEngineBadge)
    // Two or more engines can answer: the picker shows instead of the badge.
    KORVANE_PROPERTY(bool, showsEnginePicker, publishShowsEnginePicker, false)
    Q_PROPERTY(InsightsChipModel* engineChips READ engineChips CONSTANT)
    KORVANE_PROPERTY(QString, answerSource, publishAnswerSource)
    KORVANE_PROPERTY(QString, emptySubtitle, publishEmptySubtitle)
    KORVANE_PROPERTY(QString, workingText, publishWorkingText)
    // Empty for the on-device engine and while nothing is set up.
    KORVANE_PROPERTY(QString, engineNotice, publishEngineNotice)
    KORVANE_PROPERTY(QString, questionPlaceholder, publishQuestionPlaceholder)
    // The on-device model's state in words, whether Settings can mend it (a
    // model to choose), and the palette token of the set-up card's dot.
    KORVANE_PROPERTY(QString, onDeviceStatus, publishOnDeviceStatus)
    KORVANE_PROPERTY(bool, onDeviceNeedsModel, publishOnDeviceNeedsModel, false)
    KORVANE_PROPERTY(QString, statusTint, publishStatusTint)

public:
    FileRowModel* insightsFilesModel() const { return m_filesModel; }
    InsightsChipModel* engineChips() const { return m_engineChips; }
    int mcpEnabledCount() const { return int(m_shared.size()); }
    int pickedCount() const { return int(m_insightsSelected.size()); }
    // A question may be sent now (InsightsPresentation::sendDisabled).
    Q_INVOKABLE bool canSend(const QString& draft) const;
    ChatEngine insightsEngine() const { return m_engine; }
    QString insightsEngineName() const { return rawValue(m_engine); }
    QString insightsEngineTitle() const { return m_services.engines.title(m_engine); }
    // The conversation as plain data (messages, busy flag, activity lines).
    const Files& insightsFiles() const { return m_insightsFiles; }
    // The on-device session of the conversation, and the cloud engine's memory.
    const std::shared_ptr<LocalSession>& insightsSession() const { return m_session; }
    const CloudHistory& insightsCloudHistory() const { return *m_cloudHistory; }

    // The files in scope and the shared files by name (read from the index).
    Files insightsScope() const;
    Files mcpEnabledFiles() const;
    QVariantList insightsScopeRows() const;
    QVariantList mcpEnabledFileRows() const;

    // The engine read from the settings at start-up (not written back).
    void restoreEngine(ChatEngine engine);

    // Loads the prepared scope, keeps only picks that are still shared, gives
    // the scope to the reading tools, moves to a usable engine when the
    // chosen one is not (without changing the setting) and makes the
    // on-device session when it is missing.
    Q_INVOKABLE void prepareInsights();
    // Picks or unpicks one file.
    Q_INVOKABLE void toggleInsightsSelect(const FileRow& file);
    // Shares the file when it is not shared yet and picks it; true when it
    // was newly shared (the collections' "Send to AI Insights").
    Q_INVOKABLE bool addInsightsFile(const FileRow& file);
    // Unpicks every file (the scope falls back to every shared file).
    Q_INVOKABLE void clearInsightsSelection();
    // Unpicks one file, if picked.
    Q_INVOKABLE void unpickInsightsFile(qint64 id);
    // Stops sharing one file with outside assistants; its pick stays until
    // the next prepareInsights.
    Q_INVOKABLE void removeSharedFile(const FileRow& file);
    // The sidebar search of `query` within a type group (nothing: every
    // type). The files arrive later through `done`, on this thread.
    void korvaneSearch(const QString& query, const std::optional<QString>& group, std::function<void(const Files&)> done);
    // The same for QML (an empty group is every type): gives the request's
    // number; the files arrive as `korvaneSearchFinished` with that number.
    Q_INVOKABLE int korvaneSearch(const QString& query, const QString& group = QString());
    Q_SIGNAL void korvaneSearchFinished(int request, const QVariantList& files);
    // Switches the engine and stores it; makes the on-device session when
    // switching to the device and none exists.
    void setInsightsEngine(ChatEngine engine);
    Q_INVOKABLE void setInsightsEngine(const QString& engine);
    // Asks one question across the scope.
    Q_INVOKABLE void sendInsights(const QString& text);
    // Empties the conversation and starts a fresh on-device session; an
    // answer or briefing under way still arrives.
    Q_INVOKABLE void clearInsights();
    // Writes a briefing across the scope (its first 400 files).
    Q_INVOKABLE void summarizeInsightsScope();
    // Reads the usable engines again (after a settings change).
    Q_INVOKABLE void refreshEngines();

    // Runs `fn` on this thread after `ms` (on the application's timers),
    // unless `context` is gone by then.
    void later(int ms, QObject* context, std::function<void()> fn);

    // What is shared changed: the shared list is read anew, once.
    void sharedFilesChanged();
    // Works out what the screen shows again (after the engines, the
    // AI-ready count or the settings changed).
    Q_INVOKABLE void refreshPresentation();

Q_SIGNALS:
    void insightsEngineChanged();
    void filesChanged();

private:
    friend struct InsightsStateTestPeer;
    // Stops here, with the reason as a toast, when no engine at all can answer.
    bool refused() const;
    // The question path: the user's message, the busy flag, the scope to the
    // tools, then the answer from the files' content.
    void sendMessage(const QString& text);
    void reloadShared();
    IdSet nominated() const;
    void setSelection(const IdSet& ids);
    void makeSessionIfMissing();
    std::shared_ptr<LocalSession> newSession();
    AnswerTarget answerTarget();
    AnswerEngines answerEngines() const;
    // Publishes the conversation's messages, flag and activity lines.
    void publish() override;

    FeatureContext m_context;
    Services m_services;
    Files m_insightsFiles;
    FileRowModel* m_filesModel = nullptr;
    InsightsChipModel* m_engineChips = nullptr;
    Files m_shared; // every shared file, by name
    int m_searches = 0; // the sidebar searches asked for
};
