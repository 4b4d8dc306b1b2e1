// The Insights screen's state over a real index and faked engines: preparing
// the screen (the prepared list, picks kept to shared files, the engine
// repaired, the session), picks and unsharing, the sidebar search, questions
// with and without the documents' manifest, briefings and what refuses them,
// and clearing while a briefing runs.
#include "Model/Assistant/InsightsState.h"

#include "Model/Access/AccessState.h"
#include "Model/Assistant/InsightsBriefing.h"
#include "Model/Assistant/InsightsSidebarModel.h"

#include "Model/Models/LibraryFacts.h"
#include "Model/Models/SettingsKeys.h"
#include "Platform/Settings.h"
#include "Platform/TimerSource.h"
#include "tests/Assistant/AnswerFixture.h"
#include "tests/support/Names.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {

using Engine = AppStateTypes::ChatEngine;

// Holds the switches that the fakes read and the records they write. The callbacks made in make()
// look at these fields when they are called, so a test can change onDevice, aiOn or agents after
// the state exists and the next check sees the new value.
class InsightsStateTest : public AnswerFixture {
protected:
    Settings settings;
    QStringList toasts;
    std::unique_ptr<AccessState> access; // what is shared with outside assistants
    // One entry for each scope handed to the tools, oldest first, so last() is what the tools see
    // now.
    QList<QList<ScannedFile>> toolScopes;
    bool onDevice = true;
    bool aiOn = true;
    QList<AgentCLI::Provider> agents;
    int sessionsMade = 0;
    QList<QPair<int, bool>> manifests; // (files, cloud) the manifest was asked for
    LibraryFacts facts; // the analysed files
    QString baseURL = QStringLiteral("https://api.example.com/v1");
    // Copied into the context by make(), so a test that wants its own timers must set this before
    // it calls make().
    TimerSource* timers = nullptr;
    std::unique_ptr<InsightsState> state;

    void SetUp() override
    {
        AnswerFixture::SetUp();
        // Set after the base fixture has run, so the cloud engine is unusable unless a test turns
        // it on.
        cloudSetUp = false;
    }
    void TearDown() override
    {
        // The state holds a plain pointer to the access object and callbacks into this fixture, so
        // it goes first, then the access object, then what the base fixture owns.
        state.reset();
        access.reset();
        AnswerFixture::TearDown();
    }

    // Builds the state over the fixture's store, settings and fakes. Files shared before this call
    // are picked up here; files shared later reach the access object through share().
    InsightsState& make()
    {
        FeatureContext c;
        c.openStore = [this] { return &store; };
        c.settings = &settings;
        c.clock = [] { return QDateTime(QDate(2025, 3, 15), QTime(10, 0)); };
        c.toast = [this](const QString& t) { toasts << t; };
        c.timers = timers;
        InsightsState::Services s;
        s.engines.aiFeaturesEnabled = [this] { return aiOn; };
        s.engines.onDeviceAvailability = [this] {
            return onDevice ? LocalModel::Availability::available : LocalModel::Availability::noModel;
        };
        s.engines.cloudConfig = engines().cloudConfig;
        s.engines.cloudModelName = [] { return QStringLiteral("fake-model"); };
        s.engines.installedAgents = [this] { return agents; };
        // Counts the sessions made, which is how the tests tell a kept session from a new one. The
        // session runs on the scripted model, and its one tool callback gives the same fixed
        // answer for any call.
        s.makeSession = [this](std::function<void(const QString&)> onActivity) -> std::shared_ptr<LocalSession> {
            ++sessionsMade;
            OnDeviceChat::ChatToolSet tools;
            tools.run = [](const QString&, const QJsonObject&) { return ToolAnswer{"tool result", "Read a file"}; };
            tools.sqlFound = [] { return false; };
            return OnDeviceChat::makeChatSession(*model, tools, std::move(onActivity));
        };
        s.setToolScope = [this](const QList<ScannedFile>& files) { toolScopes << files; };
        // The shared set over the same index: what share() put in the allow-list.
        access = std::make_unique<AccessState>(c, AccessState::Services{});
        // Loads the allow-list from the store into the access object, so a test may share files
        // before or after make().
        access->setNominated(access->sharedIds());
        s.access = access.get();
        s.facts = &facts;
        s.cloudBaseURL = [this] { return baseURL; };
        s.answerEngines = engines();
        s.answerEngines.cloudConfig = nullptr; // from the engine choice
        // Records how many files the manifest was asked for and whether it was for the cloud. The
        // returned text holds the count, so a test can look for it in the prompt that was sent.
        s.manifest = [this](const QList<ScannedFile>& files, bool cloud) {
            manifests << qMakePair(int(files.size()), cloud);
            return QStringLiteral("### DOCUMENT 1 of %1").arg(files.size());
        };
        state = std::make_unique<InsightsState>(c, std::move(s));
        return *state;
    }

    // `count` files with a sentence vector, newest first by name order.
    QList<ScannedFile> addEmbedded(const QString& prefix, int count, qint64 newest = 1773489600)
    {
        // Each file is one second older than the one before it, so the order by time and the order
        // by number agree. The number is padded to two digits: doc00, doc01 and so on.
        QList<ScannedFile> out;
        for (int i = 0; i < count; ++i) {
            const ScannedFile f =
                addFile(QStringLiteral("%1%2.txt").arg(prefix).arg(i, 2, 10, QLatin1Char('0')), QByteArray(), newest - i);
            // The vector is what brings a file into the prepared list; a file without one, such as
            // plain.txt in the first test, does not appear there.
            store.saveEmbedding(f.path, {1, 0, 0});
            out << f;
        }
        return out;
    }

    // Writes the allow-list in the store first and then reloads the access object from it. Before
    // make() there is no access object yet, and make() does that load itself.
    void share(const QList<ScannedFile>& files)
    {
        for (const ScannedFile& f : files)
            store.setExposure(f.path, true);
        if (access)
            access->setNominated(access->sharedIds());
    }

    // Waits in three steps: until the state stops thinking, until the pool's workers have
    // finished, and until the events they queued for this thread have been delivered. A failed
    // wait leaves only this helper, so the test itself goes on to its next check.
    void waitUntilIdle()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !state->insightsThinking(); }, 60000)) << "the answer never came";
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }

    QList<ChatMsg> messages() const { return state->chat().messages; }
};

} // namespace

TEST_F(InsightsStateTest, PreparingLoadsTheRecentFilesKeepsSharedPicksRepairsTheEngineAndMakesTheSession)
{
    const QList<ScannedFile> files = addEmbedded("doc", 3);
    addFile("plain.txt", QByteArray()); // no sentence vector
    share({files[0], files[1]});
    agents = {AgentCLI::Provider::Codex};
    onDevice = false;
    InsightsState& st = make();
    // Checks the model's own consistency on each change while the test runs, such as row counts
    // that match the insert and remove signals.
    QAbstractItemModelTester tester(st.insightsFilesModel());
    st.restoreEngine(Engine::cloud); // chosen before, unusable now
    // Written by hand so that the test can later tell the stored choice from the engine that
    // stands in for it.
    settings.setText(SettingsKeys::insightsEngine, "cloud");
    st.toggleInsightsSelect(files[0]);
    st.toggleInsightsSelect(files[2]); // not shared
    // Created after the two toggles, so it counts only what preparing sends.
    QSignalSpy scope(&st, &InsightsState::filesChanged);

    st.prepareInsights();
    EXPECT_EQ(namesOf(st.insightsFiles()), (QStringList{"doc00.txt", "doc01.txt", "doc02.txt"}));
    EXPECT_EQ(st.insightsFilesModel()->count(), 3);
    EXPECT_EQ(st.insightsSelected(), QSet<qint64>{files[0].id}) << "the unshared pick is dropped";
    EXPECT_GE(scope.count(), 1);
    ASSERT_FALSE(toolScopes.isEmpty());
    EXPECT_EQ(namesOf(toolScopes.last()), QStringList{"doc00.txt"}) << "the tools see the scope";
    EXPECT_EQ(st.insightsEngine(), Engine::codex) << "the first usable engine stands in";
    EXPECT_EQ(settings.text(SettingsKeys::insightsEngine), QStringLiteral("cloud")) << "the setting keeps the choice";
    // Codex stands in here, and preparing makes a session only when the device is the engine.
    EXPECT_EQ(sessionsMade, 0);

    // The device again: the session is made once.
    onDevice = true;
    st.restoreEngine(Engine::onDevice);
    st.prepareInsights();
    // The second preparation finds the session already there and keeps it, so the count stays at
    // one.
    st.prepareInsights();
    EXPECT_EQ(sessionsMade, 1);
    EXPECT_TRUE(st.insightsSession());
}

TEST_F(InsightsStateTest, PicksToggleAndUnsharingKeepsThePickUntilTheNextPreparation)
{
    const QList<ScannedFile> files = addEmbedded("doc", 3);
    share(files);
    InsightsState& st = make();
    st.prepareInsights();
    st.toggleInsightsSelect(files[1]);
    st.toggleInsightsSelect(files[2]);
    // The second toggle of the same file takes the pick back, which leaves only files[1].
    st.toggleInsightsSelect(files[2]);
    EXPECT_EQ(st.insightsSelected(), QSet<qint64>{files[1].id});
    EXPECT_EQ(namesOf(st.insightsScope()), QStringList{"doc01.txt"});

    // The access object changes at once, while the row in the store follows later. That is why the
    // first check below is direct and the second one waits.
    st.removeSharedFile(files[1]);
    EXPECT_FALSE(access->nominated().contains(files[1].id));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !store.exposure(files[1].path); }, 5000)) << "the allow-list row goes";
    EXPECT_EQ(st.insightsSelected(), QSet<qint64>{files[1].id}) << "the pick stays";
    // One pick remains but it is no longer shared. The scope is empty and does not widen to the
    // two files that are still shared, so a question cannot quietly cover files the user did not
    // pick.
    EXPECT_TRUE(st.insightsScope().isEmpty()) << "picks that are not shared cover nothing";
    EXPECT_EQ(namesOf(st.mcpEnabledFiles()), (QStringList{"doc00.txt", "doc02.txt"}));

    // Preparing again drops the stale pick, and with no picks left the scope becomes the two
    // shared files.
    st.prepareInsights();
    EXPECT_TRUE(st.insightsSelected().isEmpty());
    EXPECT_EQ(namesOf(st.insightsScope()), (QStringList{"doc00.txt", "doc02.txt"}));

    // Adding a file shares it first; a refused one is not picked.
    const ScannedFile key = addFile(".ssh/id_rsa", QByteArray());
    EXPECT_FALSE(st.addInsightsFile(key));
    EXPECT_TRUE(st.addInsightsFile(files[1]));
    // The result is false because the file was shared by the call before; the pick made by that
    // call is still there.
    EXPECT_FALSE(st.addInsightsFile(files[1])) << "already shared";
    EXPECT_EQ(st.insightsSelected(), QSet<qint64>{files[1].id});
}

TEST_F(InsightsStateTest, TheSidebarSearchAnswersLaterOnThisThread)
{
    addEmbedded("budget", 2);
    addFile("notes.md", QByteArray());
    InsightsState& st = make();
    QSignalSpy finished(&st, &InsightsState::korvaneSearchFinished);
    const int first = st.korvaneSearch("budget");
    // A search with no words and no group still reports back, with an empty list, so a caller can
    // wait for an answer to each search.
    const int second = st.korvaneSearch("", "");
    EXPECT_NE(first, second);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 2; }, 10000));
    // Answers are stored by the id that korvaneSearch returned, because the two searches may
    // finish in either order.
    QHash<int, QStringList> found;
    for (const QList<QVariant>& args : finished) {
        QStringList names;
        for (const QVariant& row : args.at(1).toList())
            names << row.toMap().value("name").toString();
        found.insert(args.at(0).toInt(), names);
    }
    QStringList budget = found.value(first);
    // Sorted here because the test is about which files are found, not about their rank.
    budget.sort();
    EXPECT_EQ(budget, (QStringList{"budget00.txt", "budget01.txt"}));
    EXPECT_TRUE(found.value(second).isEmpty());
}

TEST_F(InsightsStateTest, EveryQuestionIsGroundedAndCarriesTheManifestOnlyForSmallOrPickedScopes)
{
    const QList<ScannedFile> files = addEmbedded("doc", 30);
    share(files);
    InsightsState& st = make();
    st.prepareInsights();
    model->otherwise = ScriptedReply::ok("An answer [doc00.txt].");

    // The text is trimmed before it is shown, so the message reads without the blanks at both
    // ends.
    st.sendInsights("  what are these about?  ");
    EXPECT_TRUE(st.insightsThinking());
    // Sent while the first question is still running, so it adds neither a message nor a request
    // and is not queued for later.
    st.sendInsights("a second question while busy");
    waitUntilIdle();
    ASSERT_EQ(messages().size(), 2) << "the busy question is dropped";
    EXPECT_EQ(messages()[0].text, "what are these about?");
    EXPECT_EQ(messages()[1].text, "An answer [doc00.txt].");
    EXPECT_TRUE(manifests.isEmpty()) << "30 files, none picked: no manifest";
    EXPECT_TRUE(model->requests.last().prompt.startsWith("CONTEXT FROM THE USER'S FILES:"));
    EXPECT_EQ(toolScopes.last().size(), 30);

    // Picks the same 30 files that were already in scope. The files covered do not change, only
    // the fact that they were picked, and that alone brings the manifest in.
    for (const ScannedFile& f : files)
        st.toggleInsightsSelect(f);
    st.sendInsights("and now?");
    waitUntilIdle();
    ASSERT_EQ(manifests.size(), 1) << "30 picked files: the manifest";
    EXPECT_EQ(manifests[0], qMakePair(30, false));
    EXPECT_TRUE(model->requests.last().prompt.contains("### DOCUMENT 1 of 30"));

    st.sendInsights("   ");
    // Four messages are the two accepted questions and their two answers.
    EXPECT_EQ(messages().size(), 4) << "a blank question is ignored";
}

TEST_F(InsightsStateTest, BriefingsAreRefusedIgnoredOrSentAsAQuestionByScopeSize)
{
    onDevice = false;
    InsightsState& st = make();
    st.summarizeInsightsScope();
    st.sendInsights("anything");
    // A briefing and a question are refused in the same way: one toast each with the reason, and
    // no message in the chat.
    EXPECT_EQ(toasts, (QStringList{LocalModel::message(LocalModel::Availability::noModel),
                                   LocalModel::message(LocalModel::Availability::noModel)}));
    EXPECT_TRUE(messages().isEmpty());

    // The device switched off: its own refusal.
    onDevice = true;
    aiOn = false;
    toasts.clear();
    st.summarizeInsightsScope();
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_TRUE(toasts[0].contains("switched off"));

    aiOn = true;
    toasts.clear();
    st.summarizeInsightsScope();
    EXPECT_EQ(toasts, QStringList{"Nothing in scope to summarize"});

    const QList<ScannedFile> files = addEmbedded("doc", 25);
    // Sharing 24 of the 25 files puts the scope right at the limit for a manifest without picks,
    // so the briefing goes out as an ordinary question.
    share(files.mid(0, 24));
    st.summarizeInsightsScope();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages()[0].text, InsightsBriefing::smallScopeRequest(24));
    EXPECT_TRUE(st.insightsThinking());
    st.summarizeInsightsScope(); // busy: ignored
    waitUntilIdle();
    EXPECT_EQ(messages().size(), 2);
    // The count of one also shows that the second, busy request did not ask for a manifest.
    EXPECT_EQ(manifests.size(), 1) << "24 files go with their manifest";
}

TEST_F(InsightsStateTest, ALargeScopeIsBriefedOnTheEngineOfTheMomentAndClearingKeepsItsAnswer)
{
    const QList<ScannedFile> files = addEmbedded("doc", 30);
    share(files);
    // The only stored summary among the 30 files; it accounts for the "1 cached" in the activity
    // lines checked below.
    store.saveAnalysis(files[0].path, "The first document.", {}, "text");
    InsightsState& st = make();
    st.prepareInsights();
    model->otherwise = ScriptedReply::ok("On-device briefing");

    st.summarizeInsightsScope();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages()[0].text, "Review and summarize these 30 files.");
    EXPECT_TRUE(st.insightsThinking());
    // The run keeps the engine it started with: the activity still says "on-device" at the end,
    // although the new choice is already stored in the settings.
    st.setInsightsEngine(Engine::claudeCode); // no effect on this run
    // Clearing removes the request from the chat but does not stop the run, so the answer arrives
    // later as the only message.
    st.clearInsights();
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_TRUE(st.insightsThinking()) << "clearing leaves the run alone";
    waitUntilIdle();

    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages()[0].role, ChatMsg::Role::assistant);
    EXPECT_EQ(messages()[0].text, "On-device briefing");
    // The two numbers differ on purpose: one summary was in the store, but all 30 files have a
    // line in the reduction.
    EXPECT_EQ(messages()[0].activity,
              (QStringList{"Collected 1 cached summaries of 30 files", "Reducing 30 summaries on-device"}));
    EXPECT_TRUE(st.insightsActivity().isEmpty());
    EXPECT_EQ(st.messages()->count(), 1);
    EXPECT_EQ(settings.text(SettingsKeys::insightsEngine), QStringLiteral("claudeCode"));
}

TEST_F(InsightsStateTest, FourHundredFilesAtMostAreBriefed)
{
    // One file more than a briefing takes, so the 400 in the messages below shows the cut.
    const QList<ScannedFile> files = addEmbedded("f", 401);
    InsightsState& st = make();
    st.prepareInsights(); // nothing shared: the prepared list
    // Chosen after preparing, because the cloud is not set up at that point and preparing would
    // have replaced it with a usable engine.
    st.restoreEngine(Engine::cloud);
    cloudSetUp = true;
    server.push(says("briefing"));
    st.summarizeInsightsScope();
    EXPECT_EQ(messages()[0].text, "Review and summarize these 400 files.");
    waitUntilIdle();
    EXPECT_EQ(messages().last().activity,
              (QStringList{"Collected 0 cached summaries of 400 files", "Reducing 400 summaries via fake-model"}));
    EXPECT_TRUE(sent(0).value(1).second.startsWith("Below are one-line summaries of 400 of the user's files."));
}

TEST_F(InsightsStateTest, TheEngineIsStoredAndSessionsFollowTheRules)
{
    InsightsState& st = make();
    QSignalSpy changed(&st, &InsightsState::insightsEngineChanged);
    st.setInsightsEngine(Engine::onDevice);
    // Choosing the device makes the session at once, without a call to prepareInsights().
    EXPECT_EQ(sessionsMade, 1);
    st.setInsightsEngine(QStringLiteral("cloud"));
    EXPECT_EQ(st.insightsEngineName(), QStringLiteral("cloud"));
    EXPECT_EQ(settings.text(SettingsKeys::insightsEngine), QStringLiteral("cloud"));
    EXPECT_TRUE(st.insightsSession()) << "another engine keeps the session";
    st.setInsightsEngine(Engine::onDevice);
    EXPECT_EQ(sessionsMade, 1) << "no second session";
    st.setInsightsEngine(QStringLiteral("nonsense"));
    // An unknown name is ignored and the engine stays as it was.
    EXPECT_EQ(st.insightsEngine(), Engine::onDevice);
    // The two signals are the change to cloud and the change back. Setting the device at the start
    // and the unknown name add none.
    EXPECT_EQ(changed.count(), 2);

    // Clearing makes a fresh session whatever the engine, none without a model.
    st.setInsightsEngine(Engine::codex);
    st.clearInsights();
    EXPECT_EQ(sessionsMade, 2);
    onDevice = false;
    // With no model available the old session is dropped and none takes its place.
    st.clearInsights();
    EXPECT_FALSE(st.insightsSession());
}

namespace {

// Delays that run only when the test moves the clock on.
class StepTimers : public TimerSource {
public:
    void singleShot(int ms, QObject* context, std::function<void()> fn) override
    {
        // The due time is counted from the test's own clock. A delay of 250 started at 100 is due
        // at 350, however long the test really takes.
        m_pending.push_back({m_now + ms, context, std::move(fn)});
    }
    // Moves the clock on and then runs what has come due, in the order it was started and not by
    // due time. Due entries leave the list before the first one runs, so a callback may start a
    // new delay without disturbing the loop; that delay waits for the next call.
    void advance(int ms)
    {
        m_now += ms;
        QList<Pending> due;
        for (auto it = m_pending.begin(); it != m_pending.end();) {
            // A delay that ends exactly now counts as due: after steps of 249 and 1, a delay of
            // 250 runs.
            if (it->due <= m_now) {
                due << *it;
                it = m_pending.erase(it);
            } else {
                ++it;
            }
        }
        for (const Pending& p : due)
            if (p.context)
                p.fn();
    }

private:
    struct Pending {
        qint64 due;
        // Becomes null when the object is destroyed, and advance() then skips the callback, as
        // Qt's own single shot timer does with a context object.
        QPointer<QObject> context;
        std::function<void()> fn;
    };
    QList<Pending> m_pending;
    qint64 m_now = 0;
};

QStringList rowNames(const FileRowModel* model)
{
    QStringList out;
    for (const ScannedFile& f : model->files())
        out << f.name;
    return out;
}

// Puts a lit chip's title in brackets, so one comparison checks the titles, their order and which
// chip is lit.
QStringList chipStates(const InsightsChipModel* chips)
{
    QStringList out;
    for (const InsightsChip& c : chips->rows())
        out << (c.on ? "[" + c.title + "]" : c.title);
    return out;
}

} // namespace

TEST_F(InsightsStateTest, TheEngineControlAndTheSetUpCardFollowTheUsableEngines)
{
    onDevice = false;
    InsightsState& st = make();
    // Nothing can answer: the unfilled badge, the set-up card's texts.
    EXPECT_FALSE(st.engineSetUp());
    EXPECT_FALSE(st.showsEnginePicker());
    EXPECT_EQ(st.engineBadge().value("text").toString(), "No AI engine set up");
    EXPECT_FALSE(st.engineBadge().value("filled").toBool());
    EXPECT_EQ(st.engineNotice(), "") << "no notice while nothing is set up";
    EXPECT_EQ(st.onDeviceStatus(), LocalModel::message(LocalModel::Availability::noModel));
    EXPECT_TRUE(st.onDeviceNeedsModel());
    EXPECT_EQ(st.statusTint(), "fgFaint");
    EXPECT_FALSE(st.canSend("a question"));

    // One engine: a badge naming it, whatever is chosen.
    agents = {AgentCLI::Provider::Codex};
    st.restoreEngine(Engine::onDevice);
    // Called after each change of the fakes, so that the badge, picker and chips are worked out
    // again from the engines usable now.
    st.refreshEngines();
    EXPECT_TRUE(st.engineSetUp());
    EXPECT_FALSE(st.showsEnginePicker());
    // On-device is the chosen engine but has no model, so the badge names the one engine that can
    // answer.
    EXPECT_EQ(st.engineBadge().value("text").toString(), "Codex CLI");
    EXPECT_EQ(st.engineBadge().value("tint").toString(), "sky");

    // Two engines: the picker in the fixed order, the chosen one lit.
    onDevice = true;
    st.refreshEngines();
    EXPECT_TRUE(st.showsEnginePicker());
    EXPECT_EQ(chipStates(st.engineChips()), (QStringList{"[On-device]", "Codex CLI"}));
    EXPECT_EQ(st.engineNotice(), "");
    EXPECT_EQ(st.workingText(), "Working on-device…");
    EXPECT_EQ(st.statusTint(), "aurora");
    st.setInsightsEngine("codex");
    EXPECT_EQ(chipStates(st.engineChips()), (QStringList{"On-device", "[Codex CLI]"}));
    EXPECT_EQ(st.engineNotice(),
              "Codex CLI runs locally on your ChatGPT subscription — document excerpts go to its model.");
    EXPECT_EQ(st.emptySubtitle(), "The most relevant passages are retrieved on-device, then answered via Codex CLI.");
    EXPECT_TRUE(st.canSend(" a question "));
    // Blanks and tabs alone do not count as a question.
    EXPECT_FALSE(st.canSend(" \t "));

    // The AI features off with the model ready: the row still reads ready,
    // the dot is faint.
    aiOn = false;
    st.refreshEngines();
    EXPECT_EQ(st.onDeviceStatus(), "On-device · private");
    EXPECT_FALSE(st.onDeviceNeedsModel());
    EXPECT_EQ(st.statusTint(), "fgFaint");
}

TEST_F(InsightsStateTest, TheScopeLineFollowsPicksSharedFilesAndTheAIReadyCount)
{
    const QList<ScannedFile> files = addEmbedded("doc", 3);
    facts.setAnalyzedIds({files[0].id});
    InsightsState& st = make();
    // Nothing is shared or picked, so the line shows the number of analysed files: one, although
    // three are in the index.
    EXPECT_EQ(st.scopeLine(), "Across 1 AI-ready files");
    // A file analysed later counts at once.
    facts.setAnalyzedIds({files[0].id, files[1].id});
    EXPECT_EQ(st.scopeLine(), "Across 2 AI-ready files");
    share({files[0]});
    // share() changes the access object behind the state's back, so the state has to be told
    // before it shows the new count.
    st.sharedFilesChanged();
    EXPECT_EQ(st.scopeLine(), "Across 1 MCP-enabled file");
    st.toggleInsightsSelect(files[0]);
    st.toggleInsightsSelect(files[2]); // not shared: a pick still counts
    EXPECT_EQ(st.scopeLine(), "Analyzing 2 picked files");
    // The placeholder uses the same count of picks as the scope line, including the file that is
    // not shared.
    EXPECT_EQ(st.questionPlaceholder(), "Ask about the 2 picked files…");
}

TEST_F(InsightsStateTest, TheSidebarListsPicksRevokesAndOffersTenTypeChips)
{
    const QList<ScannedFile> files = addEmbedded("doc", 3);
    share(files);
    InsightsState& st = make();
    st.prepareInsights();
    InsightsSidebarModel side;
    side.setInsights(&st);
    QAbstractItemModelTester tester(side.shared());
    EXPECT_EQ(rowNames(side.shared()), (QStringList{"doc00.txt", "doc01.txt", "doc02.txt"}));
    EXPECT_EQ(side.selectionText(), "Nothing picked — analyzing all 3 MCP-enabled files");

    side.toggle(files[1]);
    side.toggle(files[2]);
    EXPECT_EQ(side.selectionText(), "2 picked for analysis");
    EXPECT_EQ(side.shared()->selectedIds(), (QSet<qint64>{files[1].id, files[2].id}));

    // Revoking unshares and unpicks that file only.
    side.revoke(files[2]);
    // Revoking takes the row out at once, without another preparation, and also drops the pick.
    // removeSharedFile(), used in an earlier test, leaves the pick in place.
    EXPECT_EQ(rowNames(side.shared()), (QStringList{"doc00.txt", "doc01.txt"}));
    EXPECT_EQ(st.insightsSelected(), QSet<qint64>{files[1].id});
    EXPECT_EQ(side.selectionText(), "1 picked for analysis");
    side.clearPicks();
    EXPECT_EQ(side.selectionText(), "Nothing picked — analyzing all 2 MCP-enabled files");
    EXPECT_EQ(access->nominated().size(), 2) << "clearing leaves the files shared";

    // The blanks around the filter are ignored, and the rest may match anywhere in the name: "01"
    // finds doc01.txt.
    side.setFilter(" 01 ");
    EXPECT_EQ(rowNames(side.shared()), QStringList{"doc01.txt"});
    side.setFilter("zzz");
    EXPECT_EQ(side.shared()->count(), 0);
    // The total ignores the filter, which lets the pane tell "nothing matches" from "nothing is
    // shared".
    EXPECT_EQ(side.sharedTotal(), 2) << "the pane says the filter matched nothing";

    // "All" and the nine groups; a chip is lit by its exact name.
    EXPECT_EQ(chipStates(side.typeChips()),
              (QStringList{"[All]", "Images", "PDF", "Design", "RAW", "Spreadsheets", "Documents", "Data", "Code",
                           "Archives"}));
    side.setSearchGroup("Images");
    side.setSearchGroup("Images"); // clicking the lit chip keeps it lit
    EXPECT_EQ(chipStates(side.typeChips()).mid(0, 2), (QStringList{"All", "[Images]"}));
    EXPECT_EQ(side.noMatchText(), "No images match.");
    side.setSearchGroup("images");
    EXPECT_FALSE(chipStates(side.typeChips()).join(",").contains('[')) << "another letter case lights nothing";
    side.setSearchGroup("");
    EXPECT_EQ(chipStates(side.typeChips()).first(), "[All]");
}

TEST_F(InsightsStateTest, TheSidebarSearchWaitsForAPauseAndDropsALateList)
{
    addEmbedded("budget", 2);
    addFile("report.pdf", QByteArray());
    StepTimers steps;
    // Set before make(), which hands the pointer on to the state.
    timers = &steps;
    InsightsState& st = make();
    InsightsSidebarModel side;
    side.setInsights(&st);
    side.setTab("search");
    side.setSearchShown(true);
    EXPECT_TRUE(side.searchIdle());

    // Typed and erased within the pause: no search at all.
    side.setQuery("bud");
    steps.advance(100);
    // A blank query cancels the search that was waiting, so even a full second later none has run.
    side.setQuery("  ");
    EXPECT_TRUE(side.searchIdle());
    steps.advance(1000);
    EXPECT_EQ(side.searchesRun(), 0);

    side.setQuery("budget");
    // The pause is 250 ms: nothing runs at 249, and one step more starts the search.
    steps.advance(249);
    EXPECT_EQ(side.searchesRun(), 0);
    steps.advance(1);
    EXPECT_EQ(side.searchesRun(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return side.results()->count() == 2; }, 10000));

    // A search under way when the query changes again: its list is dropped,
    // and the last list stays until the new one arrives.
    side.setQuery("report");
    steps.advance(250);
    // The search for "report" has started but its list has not been delivered, so changing the
    // query now makes that list out of date.
    side.setQuery("report.pdf");
    // Lets the worker finish and delivers what it queued, so the old list has really arrived when
    // the next check shows that it was not used.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(rowNames(side.results()).size(), 2) << "the late list is dropped";
    steps.advance(250);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowNames(side.results()) == QStringList{"report.pdf"}; }, 10000));
    // The three are "budget", "report" and "report.pdf". The dropped one counts too, because it
    // did run.
    EXPECT_EQ(side.searchesRun(), 3);

    // A pick from the results shares it; a second click unpicks and keeps it shared.
    const ScannedFile report = side.results()->files().first();
    side.choose(report);
    EXPECT_TRUE(st.insightsSelected().contains(report.id));
    EXPECT_TRUE(side.results()->selectedIds().contains(report.id));
    side.choose(report);
    EXPECT_TRUE(st.insightsSelected().isEmpty());
    EXPECT_TRUE(access->nominated().contains(report.id));

    // Leaving the pane stops what is pending; coming back searches again.
    side.setQuery("budget");
    // Hiding the pane 0 ms into the pause cancels the waiting search, so moving on by 500 starts
    // nothing.
    side.setSearchShown(false);
    steps.advance(500);
    EXPECT_EQ(side.searchesRun(), 3);
    side.setSearchShown(true);
    // Coming back starts the pause afresh for the query that is still there, and the search runs
    // when the pause ends.
    steps.advance(250);
    EXPECT_EQ(side.searchesRun(), 4);
    // Lets the fourth search finish and deliver its list while the sidebar model and the timers
    // still exist.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}
