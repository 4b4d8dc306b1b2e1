// The studio turn: a message becomes a document version or a reply. One turn
// runs at a time; its stages run in order — triage (a first build on the
// cloud engine), source ingestion, analysis, the writing engine with its
// streamed draft, the answer's resolution and the layout governor — each
// handing the main thread back while it waits. A stop is checked after every
// stage; a stop while writing keeps a long enough partial draft.
#include "Model/Studio/StudioState.h"

#include "Model/Studio/StudioCues.h"
#include "Model/Studio/StudioDrafts.h"
#include "Model/Studio/StudioPrompts.h"
#include "Model/Studio/StudioTriage.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QPointer>

#include <thread>

// What a turn took when its message was accepted, and how to stop it.
struct StudioState::Turn {
    QString document; // the version on show; empty: a first build
    ChatEngine engine = ChatEngine::cloud;
    QString request;
    bool briefPending = false;
    QStringList shots; // absolute paths of the attached screenshots
    QList<ScannedFile> sources;
    QStringList earlier; // the last user messages before this one
    QString analysis;
    CloudLLM::Cancel cancel = CloudLLM::makeCancel();
    std::shared_ptr<StudioEngineRunner::Stop> engineStop;
    bool over = false;
};

namespace {

// The stages of a turn, in order.
enum Stage { Triage, Ingest, Analysis, Writing };

constexpr int kKeepDraftFrom = 1501; // a stopped draft this long becomes a version
constexpr int kEarlierRequests = 6;

} // namespace

bool StudioState::anyEngineCanWrite() const
{
    if (m_services.anyEngineCanWrite)
        return m_services.anyEngineCanWrite();
    return m_services.usableEngines && !m_services.usableEngines().isEmpty();
}

void StudioState::send(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || m_thinking)
        return;
    if (!anyEngineCanWrite()) {
        m_context.flashFailure(m_services.noEngineMessage ? m_services.noEngineMessage()
                                                          : QStringLiteral("No AI engine is set up."));
        return;
    }

    QStringList shots;
    if (m_projectID)
        for (const QString& path : m_pendingShots)
            shots << projectFolder() + QLatin1Char('/') + path;
    setPendingShots({});

    // The earlier requests: the last user messages before this one.
    QStringList earlier;
    for (const ChatMsg& m : m_messageList)
        if (m.role == ChatMsg::Role::user)
            earlier << m.text;
    earlier = earlier.mid(std::max<qsizetype>(0, earlier.size() - kEarlierRequests));

    QString shown = trimmed;
    if (!shots.isEmpty())
        shown += QStringLiteral("\n[%1 screenshot%2 attached]").arg(shots.size()).arg(shots.size() == 1 ? "" : "s");
    appendMessage(ChatMsg::Role::user, shown, {});

    setThinking(true);
    setLiveHTML({});
    setProgress(QStringLiteral("Reading the source files…"));
    m_draftFeed.restart();

    auto turn = std::make_shared<Turn>();
    turn->request = trimmed;
    if (pendingBrief) {
        turn->request = *pendingBrief + QStringLiteral("\n\nTHE USER'S ANSWERS TO YOUR QUESTIONS:\n") + trimmed;
        turn->briefPending = true;
        pendingBrief.reset();
    }
    turn->document = html();
    turn->engine = m_engine;
    turn->shots = shots;
    turn->sources = m_sourceFiles;
    turn->earlier = earlier;
    m_turn = turn;

    // The turn starts once this call has returned, as a task would.
    QPointer<StudioState> self(this);
    QMetaObject::invokeMethod(
        this, [self, turn] { if (self) self->turnStep(turn, Triage); }, Qt::QueuedConnection);
}

void StudioState::stop()
{
    if (!m_turn || m_turn->over)
        return;
    m_turn->cancel->store(true);
    if (m_turn->engineStop)
        m_turn->engineStop->stop();
}

bool StudioState::stopRequested() const { return m_turn && m_turn->cancel->load(); }

CloudLLM::Cancel StudioState::turnCancel() const { return m_turn ? m_turn->cancel : CloudLLM::makeCancel(); }

void StudioState::advancePlan(int n)
{
    if (m_plan.isEmpty())
        return;
    setPlanDone(std::max(m_planDone, std::min<int>(n, int(m_plan.size()))));
}

QStringList StudioState::takeActivity()
{
    QStringList log = m_activity;
    if (!m_plan.isEmpty())
        log.prepend(QStringLiteral("Approach: ") + m_plan.join(QStringLiteral(" → ")));
    setPlan({});
    setPlanDone(0);
    setActivity({});
    return log;
}

QString StudioState::stageDuration(qint64 ms)
{
    const double seconds = double(ms) / 1000.0;
    if (seconds < 10)
        return QString::number(std::floor(seconds * 10 + 0.5) / 10, 'f', 1);
    return QString::number(qint64(seconds));
}

void StudioState::restartStageClock() { m_stageClock.start(); }

void StudioState::markStage(const QString& label, bool force)
{
    const qint64 elapsed = m_stageClock.isValid() ? m_stageClock.elapsed() : 0;
    m_stageClock.start();
    if (!force && elapsed < 1000)
        return;
    setActivity(m_activity + QStringList{label + QStringLiteral(" — ") + stageDuration(elapsed) + QLatin1Char('s')});
}

void StudioState::finishStoppedTurn()
{
    if (m_turn)
        m_turn->over = true;
    const QStringList log = takeActivity();
    if (m_liveHTML.size() < kKeepDraftFrom)
        appendMessage(ChatMsg::Role::assistant, QStringLiteral("Stopped."), log);
    else
        keepPartialDraft(m_liveHTML, log);
    setThinking(false);
    setLiveHTML({});
    setProgress({});
}

void StudioState::failTurn(const QString& error)
{
    if (m_turn)
        m_turn->over = true;
    appendMessage(ChatMsg::Role::assistant, QStringLiteral("Generation failed: ") + error, takeActivity());
    setThinking(false);
    setLiveHTML({});
    setProgress({});
}

void StudioState::handlePartial(const QString& answer)
{
    if (!m_thinking)
        return;
    advancePlan(int(m_plan.size()) - 1);
    const std::optional<BrandKit> kit = brand();
    const StudioDrafts::DraftFeed::Update update = m_draftFeed.feed(answer, kit ? &*kit : nullptr, m_page);
    setProgress(update.progress);
    if (update.liveHTML)
        setLiveHTML(*update.liveHTML);
}

QString StudioState::ensureMediaFolder()
{
    ensureProjectID();
    const QString folder = projectFolder() + QStringLiteral("/media");
    QDir().mkpath(folder);
    return folder;
}

QString StudioState::cliDataConventions(const QString& request)
{
    const bool dataWork = StudioCues::anyData(m_sourceFiles) || StudioCues::analysisMatches(request) > 0;
    if (!dataWork)
        return {};
    return StudioPrompts::dataConventions(true, ensureMediaFolder());
}

void StudioState::runEngine(ChatEngine engine, const QString& system, const QString& prompt,
                            const QStringList& images, const QStringList& imagePaths,
                            std::function<void(const QString&)> onPartial,
                            std::function<void(const StudioEngineRunner::Outcome&)> done)
{
    StudioEngineRunner::Job job;
    job.engine = engine;
    job.system = system;
    job.prompt = prompt;
    job.images = images;
    job.imagePaths = imagePaths;
    auto stop = StudioEngineRunner::start(this, m_services.engines, std::move(job), std::move(onPartial),
                                          std::move(done));
    if (m_turn && !m_turn->over) {
        m_turn->engineStop = stop;
        if (m_turn->cancel->load())
            stop->stop();
    }
}

void StudioState::turnStep(const std::shared_ptr<Turn>& turn, int stage)
{
    if (turn != m_turn || turn->over)
        return;
    QPointer<StudioState> self(this);
    const auto next = [self, turn](int stage) {
        if (self)
            self->turnStep(turn, stage);
    };
    const auto stopped = [this, turn] {
        if (!turn->cancel->load())
            return false;
        finishStoppedTurn();
        return true;
    };

    switch (stage) {
    case Triage: {
        setActivity({});
        m_stageClock.start();
        setPlan({});
        setPlanDone(0);
        const std::optional<CloudLLM::Config> config =
            m_services.engines.cloudConfig ? m_services.engines.cloudConfig() : std::nullopt;
        if (!turn->document.isEmpty() || turn->engine != ChatEngine::cloud || !config) {
            next(Ingest);
            return;
        }
        setProgress(QStringLiteral("Sizing up the brief…"));
        StudioTriage::Input in;
        in.docName = m_docName;
        if (m_page)
            in.pageLabel = m_page->label;
        if (const std::optional<BrandKit> kit = brand())
            in.brandName = kit->name;
        for (const ScannedFile& f : turn->sources)
            in.sourceNames << f.name;
        in.request = turn->request;
        const bool allowQuestions = !turn->briefPending;
        const CloudLLM::Config cfg = *config;
        const CloudLLM::Cancel cancel = turn->cancel;
        std::thread([self, turn, in, allowQuestions, cfg, cancel] {
            const StudioTriage::Outcome outcome =
                StudioTriage::run(in, allowQuestions, [&](const QList<StudioTriage::Message>& messages) {
                    QList<CloudLLM::Message> wire;
                    for (const StudioTriage::Message& m : messages)
                        wire << CloudLLM::Message{m.role, m.content, {}};
                    const CloudLLM::Outcome<QString> answer = CloudLLM::complete(cfg, wire, cancel);
                    return answer.value;
                });
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, turn, outcome] {
                    if (!self || turn != self->m_turn || turn->over)
                        return;
                    if (turn->cancel->load()) {
                        self->finishStoppedTurn();
                        return;
                    }
                    switch (outcome.kind) {
                    case StudioTriage::Outcome::Kind::Questions:
                        turn->over = true;
                        self->appendMessage(ChatMsg::Role::assistant,
                                            StudioTriage::questionsMessage(outcome.items), {});
                        self->pendingBrief = turn->request;
                        self->setThinking(false);
                        self->setProgress({});
                        self->persist();
                        return;
                    case StudioTriage::Outcome::Kind::Plan:
                        self->setPlan(outcome.items);
                        self->markStage(QStringLiteral("Planned the approach"));
                        break;
                    case StudioTriage::Outcome::Kind::None:
                        self->restartStageClock();
                        break;
                    }
                    self->turnStep(turn, Ingest);
                },
                Qt::QueuedConnection);
        }).detach();
        return;
    }
    case Ingest:
        ingestSources(turn->request, [self, turn] {
            if (!self || turn != self->m_turn || turn->over)
                return;
            self->markStage(QStringLiteral("Read the source files"));
            self->advancePlan(1);
            if (turn->cancel->load()) {
                self->finishStoppedTurn();
                return;
            }
            self->turnStep(turn, Analysis);
        });
        return;
    case Analysis: {
        const auto analysed = [self, turn](const QString& label, const QString& text, bool thenAnalysis) {
            if (!self || turn != self->m_turn || turn->over)
                return;
            self->markStage(label);
            self->advancePlan(2);
            if (turn->cancel->load()) {
                self->finishStoppedTurn();
                return;
            }
            turn->analysis = text;
            if (thenAnalysis && text.isEmpty() && self->wantsAnalysis(turn->request)) {
                self->runAnalysis(turn->request, [self, turn](const QString& text) {
                    if (!self || turn != self->m_turn || turn->over)
                        return;
                    self->markStage(QStringLiteral("Data analysis"));
                    self->advancePlan(2);
                    if (turn->cancel->load()) {
                        self->finishStoppedTurn();
                        return;
                    }
                    turn->analysis = text;
                    self->turnStep(turn, Writing);
                });
                return;
            }
            self->turnStep(turn, Writing);
        };
        if (wantsScriptEngine(turn->request)) {
            runScriptEngine(turn->request, [analysed](const QString& text) {
                analysed(QStringLiteral("Data pipeline"), text, true);
            });
        } else if (wantsAnalysis(turn->request)) {
            runAnalysis(turn->request, [analysed](const QString& text) {
                analysed(QStringLiteral("Data analysis"), text, false);
            });
        } else {
            next(Writing);
        }
        return;
    }
    case Writing:
        if (stopped())
            return;
        runWriting(turn);
        return;
    }
}

void StudioState::runWriting(const std::shared_ptr<Turn>& turn)
{
    const QStringList secrets = m_services.secrets ? m_services.secrets() : QStringList();
    const bool firstBuild = turn->document.isEmpty();

    StudioPrompts::SystemInput system;
    system.scaffold = firstBuild;
    system.page = m_page;
    system.docName = m_docName;
    system.brand = brand();
    system.media = m_media;
    system.secrets = secrets;
    const QString systemText = StudioPrompts::systemPrompt(system);

    // The engine chosen now, not the one the turn began with.
    const bool agent = m_engine == ChatEngine::claudeCode || m_engine == ChatEngine::codex
                       || m_engine == ChatEngine::cursor;
    StudioPrompts::RequestInput in;
    in.document = turn->document;
    in.request = turn->request;
    in.screenshots = turn->shots;
    in.earlierRequests = firstBuild ? QStringList() : turn->earlier;
    in.approach = firstBuild ? StudioPrompts::approachBlock(m_plan) : QString();
    in.analysis = StudioPrompts::analysisBlock(turn->analysis);
    in.dataConventions = agent ? cliDataConventions(turn->request) : QString();
    in.secrets = secrets;
    setProgress(QStringLiteral("Waiting for the first output…"));

    // The manifest reads the index and the prompt reads the screenshots: off
    // the main thread.
    const auto manifest = m_services.sourceManifest;
    const QList<ScannedFile> sources = firstBuild ? turn->sources : QList<ScannedFile>();
    QPointer<StudioState> self(this);
    std::thread([self, turn, in, manifest, sources, systemText]() mutable {
        if (!sources.isEmpty() && manifest)
            in.sourceManifest = manifest(sources);
        const StudioPrompts::Request request = StudioPrompts::requestPrompt(in);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, turn, request, systemText] {
                if (!self || turn != self->m_turn || turn->over)
                    return;
                if (turn->cancel->load()) {
                    self->finishStoppedTurn();
                    return;
                }
                self->restartStageClock();
                QPointer<StudioState> again(self);
                self->runEngine(
                    turn->engine, systemText, request.prompt, request.images, turn->shots,
                    [again](const QString& answer) {
                        if (again)
                            again->handlePartial(answer);
                    },
                    [again, turn](const StudioEngineRunner::Outcome& outcome) {
                        if (again && turn == again->m_turn && !turn->over)
                            again->finishAnswer(turn, outcome);
                    });
            },
            Qt::QueuedConnection);
    }).detach();
}

void StudioState::finishAnswer(const std::shared_ptr<Turn>& turn, const StudioEngineRunner::Outcome& outcome)
{
    const bool answered = !outcome.stopped && outcome.error.isEmpty();
    if (answered)
        markStage(QStringLiteral("Model wrote %1 chars").arg(QLocale().toString(qlonglong(outcome.answer.size()))),
                  true);
    if (outcome.stopped || turn->cancel->load()) {
        finishStoppedTurn();
        return;
    }
    if (!answered) {
        failTurn(outcome.error);
        return;
    }
    setLiveHTML({});
    setProgress({});
    const QStringList log = takeActivity();

    StudioDrafts::ResolveInput in;
    in.answer = outcome.answer;
    in.document = turn->document;
    in.versionCount = nextVersionNumber() - 1;
    const std::optional<BrandKit> kit = brand();
    in.kit = kit ? &*kit : nullptr;
    in.page = m_page;
    const StudioDrafts::Resolution resolution = StudioDrafts::resolve(in);
    if (!resolution.isVersion()) {
        turn->over = true;
        appendMessage(ChatMsg::Role::assistant, resolution.text, log);
        setThinking(false);
        return;
    }
    pushVersion(resolution.html, resolution.text, log);
    if (turn->cancel->load()) {
        turn->over = true;
        setThinking(false);
        return;
    }
    QPointer<StudioState> self(this);
    runLayoutGovernor(turn->engine, [self, turn] {
        if (!self || turn != self->m_turn)
            return;
        turn->over = true;
        self->setThinking(false);
    });
}
