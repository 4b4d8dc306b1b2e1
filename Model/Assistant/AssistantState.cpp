/*
 * Holds one AssistantChat and lets QML steer it: an entry point changes m_chat, or hands it to the
 * routing, file-action and summary steps, and publish() then copies the state into the properties
 * QML reads. The steps reach the application through the callbacks and values built in owners(),
 * world() and answerTarget(). Answers that arrive after the entry point has returned come back
 * through later(), which drops them once another conversation has started and otherwise publishes
 * after each step. The file-action flow is made on first use, since it needs an open index.
 */
#include "Model/Assistant/AssistantState.h"

#include "Model/Assistant/ActionQml.h"
#include "Model/Assistant/ChatIndexFollow.h"
#include "Model/Assistant/GroundedAnswer.h"
#include "Model/Assistant/MetadataAnswers.h"
#include "Model/Assistant/ModelPlanning.h"
#include "Model/Assistant/NamedTargets.h"
#include "Model/Assistant/PlanningEngines.h"
#include "Model/Assistant/Refinement.h"
#include "Model/Assistant/StoreActionIndex.h"
#include "Model/Models/FileRowModel.h"
#include "Model/Models/Format.h"
#include "Model/Models/LibraryFacts.h"
#include "Model/Store/SQLiteStore.h"

#include <QJsonObject>
#include <QPointer>


const QString AssistantState::noOnDeviceGreeting = QStringLiteral(
    "On-device chat needs an on-device model (Settings → On-device model). Alternatively, add your own cloud "
    "LLM key under Settings → Cloud AI.");
const QString AssistantState::emptyScopeGreeting =
    QStringLiteral("No files in scope. Enrich or nominate some files, then chat across them.");

namespace {

// The library chat's scope: the most recently modified files with an embedding.
constexpr int kLibraryScope = 5000;

// Carries only what the question's card needs; the id, the original request and the result set's
// id stay in m_chat.
QVariantMap clarificationMap(const AssistantPendingClarification& q)
{
    return {{QStringLiteral("question"), q.question},
            {QStringLiteral("missingField"), q.missingField},
            {QStringLiteral("choices"), q.choices}};
}

ChatMsg assistantMessage(const QString& text)
{
    ChatMsg m;
    m.role = ChatMsg::Role::assistant;
    m.text = text;
    return m;
}

} // namespace

// The engine list is published at once, so it is there before a first chat is opened.
AssistantState::AssistantState(FeatureContext context, Services services, QObject* parent)
    : ChatConversation(parent)
    , m_context(std::move(context))
    , m_services(std::move(services))
{
    refreshEngines();
}

AssistantState::~AssistantState() = default;

namespace {

// Answers every question with "cancel" where no window can ask it.
class CancellingPrompter : public AssistantPrompter {
public:
    // Each answer runs before the asking call returns, so a question still gets its one answer and
    // an action is not left waiting for a window that does not exist.
    void chooseFolder(const FolderQuestion&, Answer answer) override { answer(std::nullopt); }
    void chooseSaveFile(const SaveQuestion&, Answer answer) override { answer(std::nullopt); }
    void askText(const TextQuestion&, Answer answer) override { answer(std::nullopt); }
    void askSecret(const TextQuestion&, Answer answer) override { answer(std::nullopt); }
    void confirm(const TextQuestion&, std::function<void(bool)> answer) override { answer(false); }
};

} // namespace

// Makes the file-action flow on the first call that finds the index open and returns the same one
// from then on. A null result is not remembered, so a later call tries again; callers must test
// for it.
AssistantActionFlow* AssistantState::actions()
{
    if (m_actions)
        return m_actions.get();
    SQLiteStore* store = m_context.store();
    if (!store)
        return nullptr;
    // Static because the flow below is handed this very object and can put questions to it long
    // after this call has returned.
    static CancellingPrompter cancelling;
    AssistantActionFlow::Services s;
    s.toast = [this](const QString& t, ToastKind kind) { m_context.flashToast(t, kind); };
    s.copyText = m_services.copyText;
    s.openUrl = m_services.openUrl;
    // The lambda captures the statistics pointer itself; without that service the callback stays
    // unset.
    if (IndexStatsRefresh* statistics = m_services.statistics)
        s.refreshIndexStats = [statistics] { statistics->refreshIndexStats(); };
    // Lets the flow show changes it makes outside the entry points below, such as progress of a
    // running operation.
    s.changed = [this] { publish(); };
    s.today = [this] { return m_context.now().date(); };
    auto tools = std::make_shared<FileAssistantTools>(storeActionIndex(*store, m_services.sourceFolders),
                                                      m_services.journalPath);
    m_actions = std::make_unique<AssistantActionFlow>(
        m_chat, std::move(tools), m_services.prompter ? *m_services.prompter : cancelling, std::move(s));
    // Done after m_actions is set, because publish() sends plan and receipts only when m_actions
    // exists.
    m_actions->refreshReceipts();
    return m_actions.get();
}

// A text that names no action kind, or an index that is not open, ends the call without a plan and
// without publishing.
void AssistantState::prepareAssistantAction(const QString& kind)
{
    const std::optional<AssistantActionKind> k = assistantActionKind(kind);
    AssistantActionFlow* flow = actions();
    if (!k || !flow)
        return;
    flow->prepare(*k);
    publish();
}

void AssistantState::confirmAssistantAction()
{
    if (AssistantActionFlow* flow = actions())
        flow->confirm();
    publish();
}

void AssistantState::cancelAssistantAction()
{
    if (AssistantActionFlow* flow = actions())
        flow->dismiss();
    publish();
}

void AssistantState::cancelAssistantOperation()
{
    if (AssistantActionFlow* flow = actions())
        flow->stop();
    publish();
}

void AssistantState::undoAssistantReceipt(const QString& receiptID)
{
    // fromString() gives a null id for malformed text; the test below keeps such an id from
    // reaching undo().
    const QUuid id = QUuid::fromString(receiptID);
    if (AssistantActionFlow* flow = actions(); flow && !id.isNull())
        flow->undo(id);
    publish();
}

// ---- The engine choice

EngineChoice AssistantState::engineChoice() const
{
    // Built anew for each question about the engines, so nothing about their availability is
    // cached here and a changed setting counts at the next call.
    return {m_services.aiFeaturesEnabled, m_services.onDeviceAvailability, m_services.cloudConfig,
            m_services.cloudModelName, m_services.installedAgents};
}

bool AssistantState::engineAvailable(ChatEngine engine) const { return engineChoice().available(engine); }

QString AssistantState::engineTitle(ChatEngine engine) const { return engineChoice().title(engine); }

QList<AssistantState::ChatEngine> AssistantState::usableEngines() const { return engineChoice().usable(); }

QString AssistantState::unavailableMessage() const { return engineChoice().unavailableMessage(); }

void AssistantState::setChatEngine(const QString& engine)
{
    // A text that names no engine is ignored and the current choice stays.
    if (const std::optional<ChatEngine> e = AppStateTypes::chatEngineFromRaw(engine))
        setChatEngine(*e);
}

// Choosing an engine that is not available changes nothing. Choosing the on-device engine again is
// more than a repeat: it replaces the session with a new one and sets the tool scope back to the
// conversation's files, while chatEngineChanged is emitted only when the engine really differs.
void AssistantState::setChatEngine(ChatEngine engine)
{
    if (!engineAvailable(engine))
        return;
    const bool changed = engine != m_engine;
    m_engine = engine;
    if (engine == ChatEngine::onDevice) {
        // The reading tools may have been left on the files of a working set, as followIndex()
        // does, so the scope is set before the new session can use them.
        if (m_services.setToolScope)
            m_services.setToolScope(m_chat.scopeFiles);
        m_session = m_services.makeSession ? m_services.makeSession([this](const QString& l) { addActivity(l); })
                                           : nullptr;
    } else {
        // The other engines do not need the on-device session. Its context goes with it, so
        // switching back begins an empty one.
        m_session.reset();
    }
    if (changed)
        Q_EMIT chatEngineChanged();
}

// Call this after a setting that affects the engines has changed. It sends the list of usable
// engines, the change signal and the status together, so the panel does not show a mix of old and
// new.
void AssistantState::refreshEngines()
{
    QVariantList list;
    for (ChatEngine e : usableEngines())
        list << QVariantMap{{QStringLiteral("id"), rawValue(e)}, {QStringLiteral("title"), engineTitle(e)}};
    publishAvailableEngines(list);
    Q_EMIT chatEngineChanged(); // the cloud title follows the settings
    publishEngineStatus();
}

// ---- The conversation

void AssistantState::askKorvane(const QVariant& initial)
{
    // A call from QML without a question can arrive as undefined (an invalid variant) or as null;
    // both mean that the chat opens without sending anything.
    askKorvane(initial.isNull() || !initial.isValid() ? std::nullopt : std::optional<QString>(initial.toString()));
}

// Opens a chat over the library and, when a question is given, sends it as the first message. With
// no engine to answer, it only shows the reason as a failure and leaves the current conversation
// untouched.
void AssistantState::askKorvane(const std::optional<QString>& initial)
{
    const bool onDevice = engineAvailable(ChatEngine::onDevice);
    const bool cloud = m_services.cloudConfig && m_services.cloudConfig().has_value();
    const bool agent = m_services.installedAgents && !m_services.installedAgents().isEmpty();
    if (!onDevice && !cloud && !agent) {
        m_context.flashFailure(unavailableMessage());
        return;
    }
    // While the index is not open the scope stays empty; the chat opens all the same.
    QList<ScannedFile> scope;
    if (SQLiteStore* store = m_context.store()) {
        const std::vector<ScannedFile> files = store->recentEmbeddedFiles(kLibraryScope);
        scope = QList<ScannedFile>(files.begin(), files.end());
    }
    const qint64 analyzed = m_services.facts ? m_services.facts->analyzedCount() : 0;
    // With 1 or more analyzed files the count is part of the title, as in "your library · 12
    // AI-ready files"; with 0, or without the facts service, the title is just "your library".
    const QString title = analyzed > 0
        ? QStringLiteral("your library · ") + groupedNumber(analyzed) + QStringLiteral(" AI-ready files")
        : QStringLiteral("your library");
    startChat(scope, title, QStringLiteral("Ask Korvane"));
    if (initial) {
        // A question of nothing but spaces counts as none. The question goes out only after
        // startChat(), which would otherwise wipe it with the old conversation.
        const QString question = initial->trimmed();
        if (!question.isEmpty())
            sendChat(question);
    }
}

// Replaces the conversation with a new one over the given files: state and cloud history are
// emptied, an engine is picked, the tools get the new scope and one greeting is shown.
void AssistantState::startChat(const QList<ScannedFile>& scope, const QString& title, const QString& kind)
{
    // Makes every step that later() prepared for the previous conversation stale. Without it a
    // late answer would be written into the chat set up below.
    ++m_conversation;
    setChatKind(kind);
    setChatTitle(title);
    m_chat = AssistantChat{};
    m_chat.scopeFiles = scope;
    // Emptied in place, since answerTarget() hands out this same shared object.
    m_cloudHistory->clear();
    // A turn of the previous conversation no longer holds this one up; its
    // answer is dropped when it arrives.

    // The engine: the on-device model, else the cloud, else the first usable.
    bool madeSession = false;
    // Stays onDevice when no engine is usable, which is the case the missing-model greeting below
    // tests for.
    ChatEngine engine = ChatEngine::onDevice;
    if (engineAvailable(ChatEngine::onDevice)) {
        engine = ChatEngine::onDevice;
        madeSession = true;
    } else if (engineAvailable(ChatEngine::cloud)) {
        engine = ChatEngine::cloud;
    } else if (const QList<ChatEngine> usable = usableEngines(); !usable.isEmpty()) {
        engine = usable.first();
    }
    // Set before refreshEngines(), whose change signal makes listeners read the engine again.
    m_engine = engine;
    refreshEngines();
    setResultsAsList(false); // a new panel shows cards first
    if (m_services.setToolScope)
        m_services.setToolScope(scope);
    // The previous conversation's session is released even when the new engine needs none;
    // otherwise its context would live on in this chat.
    m_session.reset();
    if (madeSession && m_services.makeSession)
        m_session = m_services.makeSession([this](const QString& l) { addActivity(l); });
    setChatOpen(true);

    // The missing-model greeting only when nothing can answer: an agent tool
    // that answers is greeted like any other engine.
    QString greeting;
    // The order of the tests matters: a missing engine comes before an empty scope, and that
    // before the size of the scope. The cloud model is named only for a single file; with 40 files
    // every engine gets the same search greeting.
    if (!m_session && engine != ChatEngine::cloud && !engineAvailable(engine))
        greeting = noOnDeviceGreeting;
    else if (scope.isEmpty())
        greeting = emptyScopeGreeting;
    else if (scope.size() == 1 && engine == ChatEngine::cloud)
        greeting = QStringLiteral("Ask me anything across ") + title
            + QStringLiteral(". I'll retrieve the most relevant passages on-device, then answer via your cloud model (")
            + (m_services.cloudModelName ? m_services.cloudModelName() : QString()) + QStringLiteral(").");
    else if (scope.size() == 1)
        greeting = QStringLiteral("Ask me anything across ") + title
            + QStringLiteral(". I'll retrieve the most relevant passages on-device and answer with citations.");
    else
        greeting = QStringLiteral("Type a few keywords or a question — I'll search ") + title
            + QStringLiteral(" and show the matching files, then can summarize any of them for you.");
    m_chat.messages = {assistantMessage(greeting)};
    // The greeting stands there as the chat opens: a screen reader is told
    // of the answers that come after it, not of it.
    m_messages->showConversation(m_chat.messages);
    // Receipts of earlier conversations show again in a new one.
    if (AssistantActionFlow* flow = actions())
        flow->refreshReceipts();
    publish();
}

// The form QML calls: each row arrives as a map and is turned back into a file before the chat
// starts.
void AssistantState::startChat(const QVariantList& scope, const QString& title, const QString& kind)
{
    QList<ScannedFile> files;
    for (const QVariant& v : scope)
        files << FileRowModel::fromMap(v.toMap());
    startChat(files, title, kind);
}

// Keeps the messages and the thinking flag and resets the rest. The conversation number stays the
// same, so a turn under way can still deliver its answer to the kept messages and clear the flag
// itself.
void AssistantState::closeChat()
{
    setChatOpen(false);
    setResultsAsList(false);
    m_session.reset();
    const QList<ChatMsg> messages = m_chat.messages;
    const bool thinking = m_chat.thinking;
    m_chat = AssistantChat{};
    m_chat.messages = messages;
    m_chat.thinking = thinking;
    m_cloudHistory->clear();
    publish();
}

// The publish here shows what routing did before it returned, such as a direct reply or the
// thinking flag. What arrives afterwards publishes by itself through later(). The same holds for
// runSuggestion() and exploreFolder().
void AssistantState::sendChat(const QString& text)
{
    TurnRouting::sendChat(m_chat, world(), reading(), text, owners());
    publish();
}

void AssistantState::runSuggestion(const QString& id)
{
    TurnRouting::runSuggestion(m_chat, world(), reading(), id, owners());
    publish();
}

void AssistantState::exploreFolder(const QString& path)
{
    TurnRouting::exploreFolder(m_chat, world(), reading(), path, owners());
    publish();
}

void AssistantState::correctInterpretation()
{
    TurnRouting::correctInterpretation(m_chat);
    publish();
}

// ---- The working set's list

void AssistantState::toggleSelection(qint64 id)
{
    // The working set is optional and goes away with a new or closed chat, so a late click may
    // find none. The four methods below test for it in the same way.
    if (m_chat.resultSet)
        m_chat.resultSet->toggleSelection(id);
    publish();
}

void AssistantState::selectAll()
{
    if (m_chat.resultSet)
        m_chat.resultSet->selectAll();
    publish();
}

void AssistantState::clearSelection()
{
    if (m_chat.resultSet)
        m_chat.resultSet->clearSelection();
    publish();
}

void AssistantState::loadMore()
{
    if (m_chat.resultSet)
        m_chat.resultSet->loadMore();
    publish();
}

void AssistantState::exclude(qint64 id)
{
    if (m_chat.resultSet)
        m_chat.resultSet->exclude(id);
    publish();
}

// Brings the files shown in the chat in line with the index. It collects the ids on show, reads
// just their current rows and lets follow() apply them; when that returns false, neither the tool
// scope nor QML is touched.
void AssistantState::followIndex()
{
    SQLiteStore* store = m_context.store();
    const QSet<qint64> ids = ChatIndexFollow::shownIds(m_chat);
    if (!store || ids.isEmpty())
        return;
    if (!ChatIndexFollow::follow(m_chat, ChatIndexFollow::rowsNow(*store, ids)))
        return;
    // The engines read the working set's files only where they are now.
    if (m_chat.resultSet && m_services.setToolScope)
        m_services.setToolScope(m_chat.resultFiles);
    publish();
}

// ---- What the routes reach

QStringList AssistantState::libraryFolders() const
{
    // This service wins whenever it is set, even if it returns an empty list; the selected roots
    // are used only without it.
    if (m_services.sourceFolders)
        return m_services.sourceFolders();
    QStringList folders;
    if (m_services.roots)
        for (const SuggestedRoot& root : m_services.roots())
            if (root.selected)
                folders << root.path;
    return folders;
}

// A snapshot for one call: the clock and the roots are read now. Callbacks that run later call
// world() again instead of keeping an old one, and must expect a null store.
AssistantWorld AssistantState::world() const
{
    AssistantWorld w;
    w.store = m_context.store();
    if (m_services.roots)
        w.roots = m_services.roots();
    w.now = m_context.now();
    w.setToolScope = m_services.setToolScope;
    return w;
}

// Without a reading service, the system's own reading is used for the same moment.
AssistantTurnPlanner::RequestReading AssistantState::reading() const
{
    const QDateTime now = m_context.now();
    return m_services.reading ? m_services.reading(now) : AssistantTurnPlanner::RequestReading::system(now);
}

// Wraps steps that finish after the current call. The conversation number is taken now and
// compared when the step runs: taken at 3, a step is dropped once startChat() has raised the
// number to 4. The wrapper publishes after each step, so the steps need not. Call it when the work
// begins, not when its result arrives, or the comparison would prove nothing.
std::function<void(std::function<void()>)> AssistantState::later()
{
    QPointer<AssistantState> self(this);
    const quint64 conversation = m_conversation;
    return [self, conversation](std::function<void()> step) {
        // The pointer is tested first, since the number can be read only while the object lives.
        if (!self || self->m_conversation != conversation)
            return;
        step();
        self->publish();
    };
}

// Ends the turn with a plain text. Publishing is left to the caller, which is an entry point or a
// step run by later().
void AssistantState::replyOnly(const QString& reply)
{
    m_chat.reply(reply);
    m_chat.thinking = false;
}

// Builds the callbacks through which routing reaches this object. They read the chat, the engine
// and the session when they run, not when they are built, and those that need later() call it at
// that moment too.
TurnRouting::RouteOwners AssistantState::owners()
{
    TurnRouting::RouteOwners o;
    o.dispatch.resolveSource = [this](const std::optional<QString>& name, const QString& request) {
        return resolveAssistantSource(name, request, world());
    };
    o.dispatch.refine = [this](const QString& request) { return refineAssistantResults(m_chat, world(), request); };
    o.dispatch.summarizeSelection = [this] {
        FileSummaries::summarizeAssistantSelection(m_chat, answerTarget(), m_engine, summaryServices());
    };
    o.dispatch.compareSelection = [this] {
        // The session is passed as a getter because freshSession in answerTarget() can replace
        // m_session while the answer is being made.
        FileSummaries::compareAssistantSelection(m_chat, answerTarget(), m_engine, [this] { return m_session; },
                                                 summaryServices());
    };
    // Plans a file action from a typed request. Names found in the request decide the targets; a
    // request that names nothing leaves the choice of files to the flow.
    o.dispatch.prepareAction = [this](AssistantActionKind kind, const QString& request) {
        AssistantActionFlow* flow = actions();
        if (!flow) {
            replyOnly(QStringLiteral("I can't plan file actions before the index is open; nothing was changed."));
            return;
        }
        const NamedTargets::Named named = NamedTargets::read(request);
        if (named.empty()) {
            flow->prepare(kind);
            return;
        }
        // Names are looked up with the working set's files, the index and the library's folders at
        // hand; without a working set an empty list is passed.
        const NamedTargets::Resolved found = NamedTargets::resolve(
            named, m_chat.resultSet ? m_chat.resultSet->files : QList<ScannedFile>{}, world().store, libraryFolders());
        // A name that cannot be resolved ends the turn with the explanation, and no plan is
        // prepared.
        if (!found.problem.isEmpty()) {
            replyOnly(found.problem);
            return;
        }
        flow->prepare(kind, {found.files, found.folder, found.refusedFolder});
    };
    o.metadata = [this](const QuestionRoutes::MetadataIntent& intent, const QString&) {
        auto deliver = later();
        // Adding the message and clearing the thinking flag happen in one step, so QML does not
        // see an answer while the turn still looks busy.
        auto post = [this, deliver](ChatMsg msg) {
            deliver([this, msg] {
                m_chat.messages << msg;
                m_chat.thinking = false;
            });
        };
        // Without an index the message is built from no rows and posted all the same; otherwise
        // the turn would never end.
        if (SQLiteStore* store = m_context.store())
            MetadataAnswers::answer(*store, intent.kind, intent.group, this, post);
        else
            post(MetadataAnswers::message(intent.kind, intent.group, {}));
    };
    o.planWithModel = [this](const QString& request, const AssistantPlannerContext& context) {
        PlanningEngines::Engines engines;
        QPointer<AssistantState> self(this);
        // Asked while planning is under way, by which time this object may be gone; the default
        // then stands in for its engine.
        engines.engine = [self] { return self ? self->m_engine : ChatEngine::onDevice; };
        if (engineAvailable(ChatEngine::onDevice))
            engines.onDeviceModel = m_services.onDeviceModel;
        // Always a function that can be called: an unset service becomes one that returns no
        // configuration.
        engines.cloudConfig = m_services.cloudConfig ? m_services.cloudConfig
                                                     : std::function<std::optional<CloudLLM::Config>()>(
                                                           [] { return std::optional<CloudLLM::Config>(); });
        engines.agentLimits = m_services.agentPlanLimits;
        // Taken before planning starts, so a plan that comes back after a new chat has begun is
        // dropped.
        auto deliver = later();
        AssistantTurnPlanner::planAssistantTurn(
            request, context, reading(), PlanningEngines::request(this, std::move(engines)),
            [this, deliver, request, context](const AssistantTurnPlan& plan) {
                deliver([this, request, context, plan] {
                    // The model gave nothing usable when its plan is the fixed fallback.
                    const AssistantTurnPlanner::RequestReading r = reading();
                    const AssistantTurnPlan fallback = AssistantTurnPlanner::fallback(request, context, r);
                    // The fallback is compared both as it is and after validated(), because
                    // validation may have altered it; either match marks the plan as not coming
                    // from the model.
                    const bool fromFallback =
                        plan == fallback || plan == AssistantTurnPlanner::validated(fallback, request, context, r);
                    // The finished plan goes through the usual routing with newly built world and
                    // owners, since the chat may have changed while the model was working.
                    TurnRouting::routeMessage(m_chat, world(), r, request, plan, std::nullopt, owners(), fromFallback);
                });
            });
    };
    o.summarizeFiles = [this](const QList<ScannedFile>& files) {
        FileSummaries::summarizeChatFiles(answerTarget(), m_engine, files, summaryServices());
    };
    o.contentSearch = m_services.contentSearch;
    o.groundedAnswer = [this](const TurnRouting::GroundedRequest& r) { groundedAnswer(r); };
    return o;
}

// Ties an answer to the conversation open now. The insights flag keeps its default, false, which
// selects the chat panel's texts.
AnswerTarget AssistantState::answerTarget()
{
    AnswerTarget t;
    t.context = this;
    auto deliver = later();
    // Answers reach m_chat only through later(), so a change meant for an earlier conversation has
    // no effect and each one that lands is published.
    t.apply = [this, deliver](const std::function<void(AssistantChat&)>& step) {
        deliver([this, step] { step(m_chat); });
    };
    QPointer<AssistantState> self(this);
    t.activity = [self](const QString& line) {
        if (self)
            self->addActivity(line);
    };
    // Shared, not copied: what one answer adds is there for the next turn, until startChat() or
    // closeChat() empties it.
    t.history = m_cloudHistory;
    // The new session also replaces m_session, so the turns after this one go on in it and not in
    // the full one. The result is null when no session can be made.
    t.freshSession = [this] {
        m_session = m_services.makeSession ? m_services.makeSession([this](const QString& l) { addActivity(l); })
                                           : nullptr;
        return m_session;
    };
    return t;
}

// Works on a copy and fills in only the model and cloud configuration that were left unset; values
// given expressly for answers take precedence.
AnswerEngines AssistantState::answerEngines() const
{
    AnswerEngines e = m_services.answerEngines;
    if (!e.onDeviceModel)
        e.onDeviceModel = m_services.onDeviceModel;
    if (!e.cloudConfig)
        e.cloudConfig = m_services.cloudConfig;
    return e;
}

FileSummaries::Services AssistantState::summaryServices() const
{
    FileSummaries::Services s;
    s.engines = answerEngines();
    s.store = m_context.store();
    s.extractText = m_services.extractText;
    s.readablePath = m_services.readablePath;
    s.manifest = m_services.manifest;
    // Holds a copy of the context and not this object, so the callback does not depend on the
    // state's lifetime.
    s.toast = [context = m_context](const QString& t, ToastKind kind) { context.flashToast(t, kind); };
    return s;
}

// Prepares an answer drawn from the files' content: how evidence is gathered, how matching files
// are shown, and which engine and session write the text.
void AssistantState::groundedAnswer(const TurnRouting::GroundedRequest& request)
{
    GroundedEvidence::Readers readers;
    readers.store = m_context.store();
    readers.readablePath = m_services.readablePath;
    readers.retrieval.extract = m_services.extractText;
    readers.manifest = m_services.manifest;
    GroundedAnswer::Services s;
    s.engines = answerEngines();
    // The readers are captured by value, so gathering evidence does not read members of this
    // object while the conversation moves on.
    s.gather = [readers](const GroundedEvidence::Question& q) { return GroundedEvidence::gather(q, readers); };
    // Works on the chat it is given, so the results land in the conversation the answer belongs
    // to.
    s.showResults = [this](AssistantChat& chat, const QString& query, const QList<ScannedFile>& files,
                           const AssistantSearchFilters& filters) {
        setAssistantResults(chat, world(), query, files, filters);
    };
    GroundedAnswer::answer(answerTarget(), {request, m_engine, m_session}, s);
}

// The same step as the summarizeSelection route, but called directly and not through sendChat(),
// so it has to publish for itself. The two methods below do likewise.
void AssistantState::summarizeAssistantSelection()
{
    FileSummaries::summarizeAssistantSelection(m_chat, answerTarget(), m_engine, summaryServices());
    publish();
}

void AssistantState::compareAssistantSelection()
{
    FileSummaries::compareAssistantSelection(m_chat, answerTarget(), m_engine, [this] { return m_session; },
                                             summaryServices());
    publish();
}

void AssistantState::exploreChatFile(const FileRow& file)
{
    FileSummaries::exploreChatFile(m_chat, answerTarget(), m_engine, file.file(), summaryServices());
    publish();
}

// Sends the state as a whole, so a caller need not say what it changed. It must follow every
// change to m_chat that QML should see. Optional parts that are absent go out as null, which QML
// can test for truth.
void AssistantState::publish()
{
    m_messages->setMessages(m_chat.messages);
    publishChatThinking(m_chat.thinking);
    publishChatActivity(m_chat.activity);
    publishPendingClarification(m_chat.pendingClarification ? QVariant(clarificationMap(*m_chat.pendingClarification))
                                                            : QVariant::fromValue(nullptr));
    publishLastInterpretation(m_chat.lastInterpretation
                                  ? QVariant(m_chat.lastInterpretation->toJson().toVariantMap())
                                  : QVariant::fromValue(nullptr));
    publishPhase(rawValue(m_chat.session.phase));
    publishArtifact(m_chat.session.artifact ? QVariant(m_chat.session.artifact->toJson().toVariantMap())
                                            : QVariant::fromValue(nullptr));
    QVariantList suggestions;
    for (const AssistantSuggestedAction& s : m_chat.session.suggestions)
        suggestions << QVariantMap{{QStringLiteral("id"), s.id},
                                   {QStringLiteral("label"), s.label},
                                   {QStringLiteral("isDefault"), s.isDefault}};
    publishSuggestions(suggestions);
    publishHasResultSet(m_chat.resultSet.has_value());
    // Only visible files are counted, for both numbers. With files 1, 2 and 3 visible and the ids
    // 2, 3 and 9 selected, the counts are 3 and 2. Without a working set both are 0.
    int visible = 0;
    int picked = 0;
    if (m_chat.resultSet) {
        for (const ScannedFile& f : m_chat.resultSet->visibleFiles()) {
            ++visible;
            if (m_chat.resultSet->selectedIDs.contains(f.id))
                ++picked;
        }
    }
    publishResultCount(visible);
    publishSelectedCount(picked);
    // Tests the member and does not call actions(), so publishing never creates the flow. Until it
    // exists, the action properties keep the values they have.
    if (m_actions) {
        const AssistantActionState& a = m_actions->state();
        publishActionPlan(actionPlanForQml(a.plan));
        publishActionBusy(a.busy);
        // An empty text means that no plan is being carried out.
        publishExecutingPlanID(a.executingPlanID ? a.executingPlanID->toString(QUuid::WithoutBraces) : QString());
        publishReceipts(receiptsForQml(a.receipts));
    }
    publishPanel();
}
