/*
 * Turns picks, changes of sharing, engine switches and questions into the state the screen binds
 * to. Changed picks or shared files end in filesChanged, an engine change in
 * insightsEngineChanged, and both run refreshPresentation, which derives the visible texts again.
 * The conversation is edited in m_chat and reaches the screen through publish(). prepareInsights
 * sets up the prepared files, picks, tool scope, engine and session, so questions and briefings
 * run it first while no prepared files are held. Work on other threads comes back through
 * callbacks that hold a weak pointer to this object.
 */
#include "Model/Assistant/InsightsState.h"

#include "Model/Access/AccessState.h"
#include "Model/Assistant/GroundedAnswer.h"
#include "Model/Assistant/InsightsBriefing.h"
#include "Model/Assistant/InsightsScope.h"
#include "Model/Assistant/InsightsSearch.h"
#include "Model/AssistantTools/AssistantQueryParser.h"
#include "Model/Models/LibraryFacts.h"
#include "Model/Models/SettingsKeys.h"
#include "Model/Search/FindState.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/Settings.h"
#include "Platform/TimerSource.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

namespace {

QVariantList rowsOf(const QList<ScannedFile>& files)
{
    QVariantList rows;
    rows.reserve(files.size());
    for (const ScannedFile& f : files)
        rows << FileRowModel::toMap(f);
    return rows;
}

ChatMsg userMessage(const QString& text)
{
    ChatMsg m;
    m.role = ChatMsg::Role::user;
    m.text = text;
    return m;
}

} // namespace

// The connections come before the first loads, so the signal sent by refreshEngines at the end
// already fills the presentation. Both models are children of this object and go with it. The
// prepared files stay empty until prepareInsights.
InsightsState::InsightsState(FeatureContext context, Services services, QObject* parent)
    : ChatConversation(parent)
    , m_context(std::move(context))
    , m_services(std::move(services))
    , m_filesModel(new FileRowModel(this))
    , m_engineChips(new InsightsChipModel(this))
{
    // Signal to signal: a changed pick changes the scope, so whoever reads the scope rows must
    // read them again, and refreshPresentation follows from filesChanged.
    connect(this, &InsightsState::insightsSelectedChanged, this, &InsightsState::filesChanged);
    connect(this, &InsightsState::filesChanged, this, &InsightsState::refreshPresentation);
    connect(this, &InsightsState::insightsEngineChanged, this, &InsightsState::refreshPresentation);
    // The scope and the shared list follow what is shared.
    if (m_services.access)
        connect(m_services.access, &AccessState::nominatedChanged, this, &InsightsState::sharedFilesChanged);
    if (m_services.facts)
        connect(m_services.facts, &LibraryFacts::analyzedIdsChanged, this, &InsightsState::refreshPresentation);
    // Must come before refreshEngines, whose signal leads to a scope line that counts m_shared.
    reloadShared();
    refreshEngines();
}

InsightsState::~InsightsState() = default;

// ---- Scope

InsightsState::IdSet InsightsState::nominated() const
{
    return m_services.access ? m_services.access->nominated() : IdSet();
}

// Replaces m_shared without telling anyone; callers emit filesChanged once their other state is in
// place. Without a store or any shared id the list becomes empty. The ids come from a set and so
// in no order; sharedByName gives the list its order.
void InsightsState::reloadShared()
{
    SQLiteStore* store = m_context.store();
    const IdSet ids = nominated();
    Files rows;
    if (store && !ids.isEmpty()) {
        const std::vector<ScannedFile> found = store->files(std::vector<qint64>(ids.begin(), ids.end()));
        rows = Files(found.begin(), found.end());
    }
    m_shared = InsightsScope::sharedByName(rows);
}

// The list is replaced before the signal, since its receivers read m_shared at once. Picks are not
// pruned here: if file 7 is the only pick and stops being shared, the scope is empty until the
// pick is cleared or prepareInsights drops it.
void InsightsState::sharedFilesChanged()
{
    reloadShared();
    Q_EMIT filesChanged();
}

InsightsState::Files InsightsState::insightsScope() const
{
    return InsightsScope::scope(m_insightsSelected, m_shared, m_insightsFiles);
}

InsightsState::Files InsightsState::mcpEnabledFiles() const { return m_shared; }

QVariantList InsightsState::insightsScopeRows() const { return rowsOf(insightsScope()); }

QVariantList InsightsState::mcpEnabledFileRows() const { return rowsOf(mcpEnabledFiles()); }

// Keeps the published picks and the marks in the prepared files' model the same; the methods here
// that change picks all go through it.
void InsightsState::setSelection(const IdSet& ids)
{
    publishInsightsSelected(ids);
    m_filesModel->setSelectedIds(ids);
}

// The order matters: the scope given to the tools depends on the prepared files, the shared list
// and the pruned picks, and the session depends on the engine settled just before it.
void InsightsState::prepareInsights()
{
    Q_ASSERT(QThread::currentThread() == thread());
    Files prepared;
    if (SQLiteStore* store = m_context.store())
        for (const ScannedFile& f : store->recentEmbeddedFiles(InsightsScope::preparedFiles))
            if (!f.isDir)
                prepared << f;
    m_insightsFiles = prepared;
    m_filesModel->setFiles(prepared);
    reloadShared();
    // After setFiles, so that the model gets its marks for the new rows.
    setSelection(InsightsScope::keepShared(m_insightsSelected, nominated()));
    // Needed even when no pick changed, because the prepared and shared lists were replaced.
    Q_EMIT filesChanged();
    if (m_services.setToolScope)
        m_services.setToolScope(insightsScope());
    // A chosen engine that cannot answer gives way for now; the setting keeps the choice.
    if (!m_services.engines.available(m_engine)) {
        const QList<ChatEngine> usable = m_services.engines.usable();
        // With no usable engine the choice stays, and refused() stops the question later. The
        // assignment bypasses setInsightsEngine because that would write the setting.
        if (!usable.isEmpty() && usable.first() != m_engine) {
            m_engine = usable.first();
            Q_EMIT insightsEngineChanged();
        }
    }
    makeSessionIfMissing();
    refreshEngines();
}

void InsightsState::toggleInsightsSelect(const FileRow& row)
{
    const ScannedFile& file = row.file();
    IdSet ids = m_insightsSelected;
    // remove() tells whether the id was there: with {4, 7}, toggling 7 leaves {4}, and toggling 9
    // gives {4, 7, 9}.
    if (!ids.remove(file.id))
        ids.insert(file.id);
    setSelection(ids);
}

bool InsightsState::addInsightsFile(const FileRow& row)
{
    const ScannedFile& file = row.file();
    // Read before sharing, as afterwards the file would count as shared either way. The result is
    // false both for a refused file, which is not picked, and for one already shared, which is.
    const bool wasShared = nominated().contains(file.id);
    if (!m_services.access || !m_services.access->shareForInsights(file))
        return false;
    IdSet ids = m_insightsSelected;
    ids.insert(file.id);
    setSelection(ids);
    return !wasShared;
}

void InsightsState::later(int ms, QObject* context, std::function<void()> fn)
{
    if (m_context.timers)
        m_context.timers->singleShot(ms, context, std::move(fn));
    else
        QTimer::singleShot(ms, context, std::move(fn));
}

void InsightsState::clearInsightsSelection() { setSelection({}); }

void InsightsState::unpickInsightsFile(qint64 id)
{
    if (!m_insightsSelected.contains(id))
        return;
    IdSet ids = m_insightsSelected;
    ids.remove(id);
    setSelection(ids);
}

void InsightsState::removeSharedFile(const FileRow& file)
{
    // The shared list follows once the store has let go of the file
    // (sharedFilesChanged).
    if (m_services.access)
        m_services.access->unshareForInsights(file.file());
}

// ---- The sidebar search

void InsightsState::korvaneSearch(const QString& query, const std::optional<QString>& group,
                                  std::function<void(const Files&)> done)
{
    // Everything the search needs from the facts, the Find screen and the embedder is collected
    // here, on the calling thread; the pool job works only on these copies.
    const InsightsSearch::Query q = InsightsSearch::query(
        query, group.value_or(QString()), m_services.facts && m_services.facts->ftsReady(),
        m_services.find ? m_services.find->orderSQL() : SearchPipeline::orderSQL(SortField::modified, false));
    // Shared ownership keeps the store alive until the job ends, even if this object goes first.
    std::shared_ptr<SQLiteStore> store = m_context.sharedStore();
    const SearchPipeline::Embedder embed = m_services.embedder ? m_services.embedder() : SearchPipeline::Embedder();
    QPointer<InsightsState> self(this);
    QThreadPool::globalInstance()->start([self, store, q, embed, done = std::move(done)] {
        const Files found = store ? InsightsSearch::run(*store, q, embed) : Files();
        // Posted to the application object, not to this one, which may be destroyed while the
        // search runs. The weak pointer is then tested on the main thread, and a late result is
        // dropped.
        QMetaObject::invokeMethod(
            qApp,
            [self, found, done] {
                if (self && done)
                    done(found);
            },
            Qt::QueuedConnection);
    });
}

int InsightsState::korvaneSearch(const QString& query, const QString& group)
{
    // Searches may finish out of order, so the number tells the receiver which request a result
    // answers. The result is queued, so the caller has the number before the signal can arrive.
    const int request = ++m_searches;
    QPointer<InsightsState> self(this);
    korvaneSearch(query, group.isEmpty() ? std::nullopt : std::optional<QString>(group), [self, request](const Files& found) {
        if (self)
            Q_EMIT self->korvaneSearchFinished(request, rowsOf(found));
    });
    return request;
}

// ---- The engine

void InsightsState::restoreEngine(ChatEngine engine)
{
    if (engine == m_engine)
        return;
    // Makes no session; prepareInsights or setInsightsEngine does that when the on-device engine
    // is in use.
    m_engine = engine;
    Q_EMIT insightsEngineChanged();
}

void InsightsState::setInsightsEngine(ChatEngine engine)
{
    // The setting is written even when nothing changed: prepareInsights may have moved to this
    // engine only for now, and choosing it by hand must then replace the stored choice.
    const bool changed = engine != m_engine;
    m_engine = engine;
    if (m_context.settings)
        m_context.settings->setText(SettingsKeys::insightsEngine, rawValue(engine));
    // Before the signal, so that its receivers find the session already made.
    makeSessionIfMissing();
    if (changed)
        Q_EMIT insightsEngineChanged();
}

void InsightsState::setInsightsEngine(const QString& engine)
{
    // A name that matches no engine is ignored, and the current engine stays.
    if (const std::optional<ChatEngine> e = AppStateTypes::chatEngineFromRaw(engine))
        setInsightsEngine(*e);
}

// Emits even when the engine is the same; through the constructor's connection this also refreshes
// the presentation.
void InsightsState::refreshEngines()
{
    QVariantList list;
    for (ChatEngine e : m_services.engines.usable())
        list << QVariantMap{{QStringLiteral("id"), rawValue(e)}, {QStringLiteral("title"), m_services.engines.title(e)}};
    publishAvailableEngines(list);
    Q_EMIT insightsEngineChanged(); // the cloud title follows the settings
}

// Works everything out from the current services, picks and lists, keeping nothing from the last
// run. It must not emit filesChanged or insightsEngineChanged: both are connected to it, and it
// would call itself without end.
void InsightsState::refreshPresentation()
{
    namespace P = InsightsPresentation;
    const EngineChoice& engines = m_services.engines;
    const QList<ChatEngine> usable = engines.usable();
    const QString model = engines.cloudModelName ? engines.cloudModelName() : QString();
    QString baseURL;
    // When the callback is set its answer counts, even an empty one; the saved configuration is
    // read only when there is no callback.
    if (m_services.cloudBaseURL)
        baseURL = m_services.cloudBaseURL();
    else if (engines.cloudConfig)
        if (const std::optional<CloudLLM::Config> c = engines.cloudConfig())
            baseURL = c->baseURL;
    const QString host = P::cloudHost(baseURL);
    const bool setUp = !usable.isEmpty();

    publishEngineSetUp(setUp);
    publishScopeLine(P::scopeLine(m_insightsSelected.size(), m_shared.size(),
                                  m_services.facts ? m_services.facts->analyzedCount() : 0));
    // Describes the first usable engine, which need not be m_engine.
    const P::Badge badge = P::engineBadge(usable.isEmpty() ? std::nullopt : std::optional(usable.first()), model);
    publishEngineBadge({{QStringLiteral("text"), badge.text},
                        {QStringLiteral("tint"), badge.tint},
                        {QStringLiteral("filled"), badge.filled}});
    publishShowsEnginePicker(usable.size() >= 2);
    QList<InsightsChip> chips;
    for (ChatEngine e : usable) {
        const P::EngineMeta meta = P::engineMeta(e, model, host);
        InsightsChip chip;
        chip.key = rawValue(e);
        chip.title = meta.title;
        chip.icon = meta.icon;
        chip.help = meta.help;
        // While the chosen engine is not usable it has no chip, so no chip is on.
        chip.on = e == m_engine;
        chips << chip;
    }
    m_engineChips->setChips(chips);
    const QString source = P::answerSource(m_engine, host);
    publishAnswerSource(source);
    publishEmptySubtitle(P::emptySubtitle(m_engine, source));
    publishWorkingText(P::workingText(m_engine, source));
    publishEngineNotice(setUp ? P::engineNotice(m_engine, source) : QString());
    publishQuestionPlaceholder(P::questionPlaceholder(m_insightsSelected.size()));
    // Without a way to ask, the state counts as no model, which also sets onDeviceNeedsModel.
    const LocalModel::Availability why =
        engines.onDeviceAvailability ? engines.onDeviceAvailability() : LocalModel::Availability::noModel;
    publishOnDeviceStatus(LocalModel::message(why));
    publishOnDeviceNeedsModel(why == LocalModel::Availability::noModel
                              || why == LocalModel::Availability::modelUnreadable);
    publishStatusTint(engines.onDeviceUsable() ? QStringLiteral("aurora") : QStringLiteral("fgFaint"));
}

bool InsightsState::canSend(const QString& draft) const
{
    // Uses the engine flag from the last refreshPresentation, so a change of engines counts here
    // only after that has run.
    return !InsightsPresentation::sendDisabled(draft, m_chat.thinking, m_engineSetUp);
}

std::shared_ptr<LocalSession> InsightsState::newSession()
{
    // Callers store the null as it is; makeSessionIfMissing tries again the next time it runs.
    if (!m_services.makeSession || !m_services.engines.onDeviceUsable())
        return nullptr;
    QPointer<InsightsState> self(this);
    return m_services.makeSession([self](const QString& line) {
        if (self)
            self->addActivity(line);
    });
}

void InsightsState::makeSessionIfMissing()
{
    // A session that exists is kept, so switching away from the on-device engine and back
    // continues with the same one.
    if (m_engine == ChatEngine::onDevice && !m_session)
        m_session = newSession();
}

// ---- The conversation

bool InsightsState::refused() const
{
    if (!m_services.engines.usable().isEmpty())
        return false;
    m_context.flashFailure(m_services.engines.unavailableMessage());
    return true;
}

void InsightsState::sendInsights(const QString& text)
{
    if (refused())
        return;
    // Has to precede sendMessage, as it can drop picks and change the engine, and both decide the
    // answer.
    if (m_insightsFiles.isEmpty())
        prepareInsights();
    sendMessage(text);
}

void InsightsState::sendMessage(const QString& text)
{
    // Blank text or a running answer ends here, before the conversation is touched.
    const QString request = text.trimmed();
    if (request.isEmpty() || m_chat.thinking)
        return;
    m_chat.messages << userMessage(request);
    m_chat.thinking = true;

    // Taken once, so that the tools and the request cover the same files.
    const Files scope = insightsScope();
    if (m_services.setToolScope)
        m_services.setToolScope(scope);
    m_chat.activity.clear();
    TurnRouting::GroundedRequest r;
    r.request = request;
    r.scope = scope;
    r.withManifest = InsightsScope::withManifest(scope.size(), !m_insightsSelected.isEmpty());
    r.filters = AssistantQueryParser::parse(request, m_context.now());

    GroundedEvidence::Readers readers;
    readers.store = m_context.store();
    readers.readablePath = m_services.readablePath;
    readers.retrieval.extract = m_services.extractText;
    readers.manifest = m_services.manifest;
    GroundedAnswer::Services s;
    s.engines = answerEngines();
    // The readers are captured by value, because the local ones are gone once this method returns.
    s.gather = [readers](const GroundedEvidence::Question& q) { return GroundedEvidence::gather(q, readers); };
    GroundedAnswer::answer(answerTarget(), {r, m_engine, m_session}, s);
    publish();
}

void InsightsState::clearInsights()
{
    m_chat.messages.clear();
    m_chat.activity.clear();
    // Emptied in place, since answerTarget hands this same history to the answers. The busy flag
    // is left alone: after clearing during an answer, a new question still waits for it to end.
    m_cloudHistory->clear();
    m_session = newSession();
    publish();
}

void InsightsState::summarizeInsightsScope()
{
    if (refused() || m_chat.thinking)
        return;
    if (m_insightsFiles.isEmpty())
        prepareInsights();
    // Cut before counting, so the request's wording and the run speak of the same files: a scope
    // of 1000 counts as 400.
    const Files scope = insightsScope().mid(0, InsightsBriefing::maxFiles);
    const int files = int(scope.size());
    if (files == 0) {
        m_context.flashFailure(InsightsBriefing::emptyScopeToast);
        return;
    }
    // 24 files become an ordinary question, 25 a briefing. This must return before the busy flag
    // is set, because sendMessage ignores a request while it is on.
    if (files <= InsightsBriefing::questionUpTo) {
        sendMessage(InsightsBriefing::smallScopeRequest(files));
        return;
    }
    m_chat.messages << userMessage(InsightsBriefing::briefingRequest(files));
    m_chat.thinking = true;
    m_chat.activity.clear();
    InsightsBriefing::Run run;
    run.scope = scope;
    run.engine = m_engine; // a later switch does not change this run
    run.engineTitle = m_services.engines.title(m_engine);
    run.store = m_context.sharedStore();
    InsightsBriefing::start(answerTarget(), run, answerEngines());
    publish();
}

// Bundles the ways an answer or a briefing reaches back into this object. Each callback tests the
// weak pointer first, so what arrives after destruction is dropped.
AnswerTarget InsightsState::answerTarget()
{
    AnswerTarget t;
    t.insights = true;
    t.context = this;
    // Clearing the conversation does not stop what is under way: its answer
    // still lands in the (emptied) conversation.
    QPointer<InsightsState> self(this);
    t.apply = [self](const std::function<void(AssistantChat&)>& step) {
        if (!self)
            return;
        step(self->m_chat);
        self->publish();
    };
    t.activity = [self](const QString& line) {
        if (self)
            self->addActivity(line);
    };
    t.history = m_cloudHistory;
    // The new session also replaces m_session, so later questions continue in it. Both returns
    // must have the same type for the lambda to compile, hence the explicit empty pointer.
    t.freshSession = [self] {
        if (!self)
            return std::shared_ptr<LocalSession>();
        self->m_session = self->newSession();
        return self->m_session;
    };
    return t;
}

AnswerEngines InsightsState::answerEngines() const
{
    // A copy, so the filled-in cloud configuration does not alter m_services.
    AnswerEngines e = m_services.answerEngines;
    if (!e.cloudConfig)
        e.cloudConfig = m_services.engines.cloudConfig;
    return e;
}

// Changes to m_chat stay invisible to the screen until this runs, so every edit of it here is
// followed by a call.
void InsightsState::publish()
{
    m_messages->setMessages(m_chat.messages);
    publishInsightsThinking(m_chat.thinking);
    publishInsightsActivity(m_chat.activity);
}
