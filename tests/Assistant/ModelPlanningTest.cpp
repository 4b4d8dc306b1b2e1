// Planning a turn with a language model: the prompt, the tolerant reading of
// a reply, the round of at most two requests ending in the fallback, and the
// requests to the on-device model, a cloud endpoint and an agent tool.
#include "Model/Assistant/ModelPlanning.h"
#include "Model/Assistant/PlannerContext.h"
#include "Model/Assistant/PlanningEngines.h"
#include "Model/Engines/CloudSettings.h"
#include "Model/Models/Format.h"
#include "Model/Models/SettingsKeys.h"

#include "tests/Assistant/PlannerFixture.h"
#include "tests/Engines/FakeChatServer.h"
#include "tests/Engines/ScriptedLocalModel.h"
#include "tests/Preferences/MemorySecrets.h"
#include "tests/support/PinnedLocale.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace planner_fixture;
using namespace AssistantTurnPlanner;
using AI = AssistantIntent;
using AppStateTypes::ChatEngine;

namespace {

const QString instructionsText = QString::fromUtf8(
    "Interpret the user's request for a local file assistant. Return exactly one JSON object, no markdown.\n"
    "Do not answer the request. Choose the next deterministic Korvane operation.\n"
    "\n"
    "Allowed intents: searchFiles, folderInventory, folderListing, folderBreakdown, scopedLargest, scopedStale, "
    "scopedDuplicates, typeBreakdown, refineResults, summarizeFiles, compareFiles, planAction, groundedQuestion, "
    "clarify.\n"
    "Allowed actions: copy, move, rename, newFolder, zip, passwordZip, korvanePackage, trash, shareAI, reorganize.\n"
    "Ask a clarification only when a missing scope, target set, timeframe, interpretation, or action would "
    "materially change the outcome.\n"
    "Broad requests to explore/analyze/review a named folder mean folderInventory, not keyword search.\n"
    "Requests to list child folders by size/count mean folderBreakdown and should use the current folder when one "
    "exists.\n"
    "Requests to simply list/show folders mean folderListing, never searchFiles.\n"
    "\xE2\x80\x9C" "Explore a folder\xE2\x80\x9D without naming one is materially ambiguous: ask which folder.\n"
    "Requests to find/list/show files mean searchFiles.\n"
    "Content questions requiring evidence mean groundedQuestion.\n"
    "Mutations must only produce planAction; execution always requires preview and confirmation.\n"
    "\n"
    "JSON keys:\n"
    "intent, confidence (0...1), rationale (one short user-visible sentence), keywords (string or null),\n"
    "typeGroup (PDF, Images, Documents, Spreadsheets, Code, Archives, or null),\n"
    "source (one known source label/path or null), action (allowed action or null), useCurrentResults (boolean),\n"
    "clarificationQuestion (string or null), missingField (string or null), choices (array of short strings).\n"
    "\n"
    "Known indexed sources: ");

QString planJson(const char* intent, double confidence, const char* extra = "")
{
    return QStringLiteral(R"({"intent":"%1","confidence":%2,"rationale":"Planned."%3})")
        .arg(QString::fromUtf8(intent))
        .arg(confidence)
        .arg(QString::fromUtf8(extra));
}

// An engine that answers from a list, one reply per request, at once.
struct ScriptedEngine {
    QList<std::optional<QString>> replies;
    QStringList prompts;
    QList<bool> replans;

    PlanRequest request()
    {
        return [this](const QString& prompt, bool replan, PlanReply reply) {
            prompts << prompt;
            replans << replan;
            reply(replies.isEmpty() ? std::nullopt : replies.takeFirst());
        };
    }
};

struct ModelPlanningTest : ::testing::Test {
    PinnedLocale locale;

    // Runs a round and waits (on the event loop) for its plan.
    std::optional<AssistantTurnPlan> round(const QString& request, const AssistantPlannerContext& c,
                                           PlanRequest requestPlan)
    {
        std::optional<AssistantTurnPlan> result;
        planAssistantTurn(request, c, reading(), std::move(requestPlan),
                          [&](const AssistantTurnPlan& plan) { result = plan; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 30000));
        return result;
    }
};

} // namespace

TEST_F(ModelPlanningTest, PromptWithAnEmptyContext)
{
    AssistantPlannerContext empty;
    EXPECT_EQ(prompt("find my taxes", empty),
              instructionsText
                  + "\nCurrent folder context: none\nPrevious intent: none\nBound next actions: "
                    "\nRecent conversation:\n\nThere is no current result set.\nUser request: find my taxes");
}

TEST_F(ModelPlanningTest, PromptWithAFullContext)
{
    AssistantPlannerContext c = context(projects, true);
    for (int i = 3; i <= 11; ++i) // eleven sources in all: the eleventh is left out
        c.knownSources << QStringLiteral("S%1").arg(i) << QStringLiteral("/s/%1").arg(i);
    c.lastIntent = AI::folderListing;
    c.pendingSuggestions = {"Largest folders", "Largest files"};
    c.recentTurns = {"User: list folders", "Assistant: Here are 3 folders."};
    c.resultQuery.reset();

    QStringList sources = {"Documents", documents, "Downloads", downloadsPath};
    for (int i = 3; i <= 10; ++i)
        sources << QStringLiteral("S%1").arg(i) << QStringLiteral("/s/%1").arg(i);
    const QString expected = instructionsText + sources.join(", ")
        + "\nCurrent folder context: /home/me/Documents/Projects\nPrevious intent: folderListing"
          "\nBound next actions: Largest folders, Largest files"
          "\nRecent conversation:\nUser: list folders\nAssistant: Here are 3 folders."
          "\nA current result set exists: 3 selected; original query: unknown.\nUser request: sort them";
    EXPECT_EQ(prompt("sort them", c), expected);

    c.resultQuery = QStringLiteral("find invoices");
    EXPECT_TRUE(prompt("q", c).contains("\nA current result set exists: 3 selected; original query: find invoices.\n"));
}

// A folder added from outside the home folder is named by its path: the
// prompt names it once, not as "/srv/Shared, /srv/Shared". One inside the
// home folder keeps its short name beside its path.
TEST_F(ModelPlanningTest, PromptListsEachSourceOnce)
{
    TempHome home;
    const QString mine = QDir::homePath();
    auto root = [](const QString& path, const QString& name) {
        SuggestedRoot r;
        r.path = path;
        r.name = name;
        r.selected = true;
        return r;
    };
    AssistantChat chat;
    AssistantWorld world;
    world.roots = {root(mine + "/Documents", "Documents"), root("/srv/Shared", abbreviatedPath("/srv/Shared")),
                   root(mine + "/Work", abbreviatedPath(mine + "/Work")), root("/srv/Shared/Old", "Old")};
    const QString text = prompt("what matters this week", assistantPlannerContext(chat, world));
    const QString listed = "Known indexed sources: Documents, " + mine + "/Documents, /srv/Shared, ~/Work, " + mine
        + "/Work, Old, /srv/Shared/Old\nCurrent folder context: ";
    EXPECT_TRUE(text.contains(listed)) << qPrintable(text.mid(text.indexOf("Known indexed sources")));
}

TEST_F(ModelPlanningTest, DecodingReadsTheObjectAndNormalisesIt)
{
    auto with = [](AI intent, double confidence, std::function<void(AssistantTurnPlan&)> change = {}) {
        AssistantTurnPlan p = plan(intent, "Planned.", std::nullopt, confidence);
        if (change)
            change(p);
        return p;
    };
    const AssistantTurnPlan targetFiles =
        question("The files to act on are not yet clear.", "Which files should I use for that action?",
                 "target files", {"Search for files", "Use selected files"});
    const QString longRationale(500, QLatin1Char('r'));

    struct Case {
        const char* what;
        QString reply;
        bool resultSet;
        std::optional<AssistantTurnPlan> expected;
    };
    const Case cases[] = {
        {"bare object", planJson("searchFiles", 0.8), false, with(AI::searchFiles, 0.8)},
        {"json fence", "  ```json\n" + planJson("folderListing", 0.9) + "\n```\n", false,
         with(AI::folderListing, 0.9)},
        {"plain fence", "```\n" + planJson("folderListing", 0.9) + "\n```", false, with(AI::folderListing, 0.9)},
        {"prose around", "Sure! " + planJson("groundedQuestion", 0.6) + " Hope this helps", false,
         with(AI::groundedQuestion, 0.6)},
        {"} then {", "} then {", false, std::nullopt},
        {"no object", "I cannot help with that.", false, std::nullopt},
        {"not JSON", "{intent: searchFiles}", false, std::nullopt},
        {"unknown intent", planJson("deleteEverything", 0.9), false, std::nullopt},
        {"intent in the wrong case", planJson("SearchFiles", 0.9), false, std::nullopt},
        {"keywords of the wrong kind", planJson("searchFiles", 0.9, R"(,"keywords":["a"])"), false, std::nullopt},
        {"confidence above 1", planJson("searchFiles", 7), false, with(AI::searchFiles, 1)},
        {"confidence below 0", planJson("searchFiles", -1), false, with(AI::searchFiles, 0)},
        {"missing fields take defaults", R"({"intent":"typeBreakdown"})", false,
         plan(AI::typeBreakdown, AssistantTurnPlan::defaultRationale, std::nullopt, 0.5)},
        {"long rationale", QStringLiteral(R"({"intent":"searchFiles","confidence":1,"rationale":"%1"})").arg(longRationale),
         false, plan(AI::searchFiles, longRationale.left(180))},
        {"choices: empty dropped, four kept", planJson("searchFiles", 1, R"(,"choices":["","A","B","C","D","E"])"),
         false, with(AI::searchFiles, 1, [](auto& p) { p.choices = {"A", "B", "C", "D"}; })},
        {"type group pdf", planJson("searchFiles", 1, R"(,"typeGroup":"pdf")"), false,
         with(AI::searchFiles, 1, [](auto& p) { p.typeGroup = "PDF"; })},
        {"type group SPREADSHEETS", planJson("searchFiles", 1, R"(,"typeGroup":"SPREADSHEETS")"), false,
         with(AI::searchFiles, 1, [](auto& p) { p.typeGroup = "Spreadsheets"; })},
        {"type group spreadsheet stays", planJson("searchFiles", 1, R"(,"typeGroup":"spreadsheet")"), false,
         with(AI::searchFiles, 1, [](auto& p) { p.typeGroup = "spreadsheet"; })},
        {"action with a working set", planJson("planAction", 0.9, R"(,"action":"trash","useCurrentResults":true)"),
         true, with(AI::planAction, 0.9, [](auto& p) {
             p.action = AssistantActionKind::trash;
             p.useCurrentResults = true;
         })},
        {"action without a working set", planJson("planAction", 0.9, R"(,"action":"trash")"), false, targetFiles},
        {"planAction without an action", planJson("planAction", 0.9), true, std::nullopt},
        {"unknown action", planJson("planAction", 0.9, R"(,"action":"shred")"), true, std::nullopt},
        {"clarify trimmed", planJson("clarify", 1, R"(,"clarificationQuestion":"  Which folder?\n","missingField":"folder")"),
         false, with(AI::clarify, 1, [](auto& p) {
             p.clarificationQuestion = "Which folder?";
             p.missingField = "folder";
         })},
        {"clarify without a missing field", planJson("clarify", 1, R"(,"clarificationQuestion":"Which folder?")"),
         false, std::nullopt},
        {"clarify with an empty missing field",
         planJson("clarify", 1, R"(,"clarificationQuestion":"Which folder?","missingField":"")"), false, std::nullopt},
        {"clarify with a blank question", planJson("clarify", 1, R"(,"clarificationQuestion":"  ","missingField":"folder")"),
         false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(text(decode(c.reply, context(std::nullopt, c.resultSet))), text(c.expected));
    }
}

TEST_F(ModelPlanningTest, AConfidentFirstPlanIsValidatedWithoutAReplan)
{
    ScriptedEngine engine;
    engine.replies = {"```json\n" + planJson("searchFiles", 0.35, R"(,"keywords":"taxes")") + "\n```"};
    AssistantTurnPlan expected = plan(AI::searchFiles, "Planned.", std::nullopt, 0.35);
    expected.keywords = "taxes";
    EXPECT_EQ(text(round("where did my tax papers go", context(), engine.request())), text(expected));
    EXPECT_EQ(engine.prompts, QStringList{prompt("where did my tax papers go", context())});
    EXPECT_EQ(engine.replans, QList<bool>{false});

    // The validation still applies: a model plan on a folder outside the sources is a question.
    ScriptedEngine outside;
    outside.replies = {planJson("folderInventory", 0.9, R"(,"source":"/mnt/other")")};
    const auto asked = round("look at the other disk", context(), outside.request());
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->missingField, QString("indexed source"));
    EXPECT_EQ(outside.prompts.size(), 1);
}

TEST_F(ModelPlanningTest, AnUnsureOrUnusableFirstReplyIsReplannedOnceWithTheNote)
{
    const QString request = QStringLiteral("tidy up my life");
    const QString first = prompt(request, context());
    const AssistantTurnPlan outcome =
        question("The requested operation is not clear enough to choose safely.",
                 "What outcome do you want from your files?", "intended outcome",
                 {"Explore a folder", "Find files", "Answer a question", "Plan a file action"});
    struct Case {
        const char* what;
        QList<std::optional<QString>> replies;
        AssistantTurnPlan expected;
    };
    const Case cases[] = {
        {"unsure, then confident", {planJson("searchFiles", 0.2), planJson("groundedQuestion", 0.8)},
         plan(AI::groundedQuestion, "Planned.", std::nullopt, 0.8)},
        {"unsure twice: the outcome question", {planJson("searchFiles", 0.2), planJson("searchFiles", 0.2)}, outcome},
        {"} then {, then a plan", {QString("} then {"), planJson("groundedQuestion", 0.8)},
         plan(AI::groundedQuestion, "Planned.", std::nullopt, 0.8)},
        {"no reply, then a plan", {std::nullopt, planJson("groundedQuestion", 0.8)},
         plan(AI::groundedQuestion, "Planned.", std::nullopt, 0.8)},
        {"two unusable: the fallback", {QString("no idea"), std::nullopt},
         plan(AI::groundedQuestion, "I interpreted this as a question about your indexed files.", std::nullopt,
              0.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedEngine engine;
        engine.replies = c.replies;
        EXPECT_EQ(text(round(request, context(), engine.request())), text(c.expected));
        EXPECT_EQ(engine.prompts, (QStringList{first, first + replanNote}));
        EXPECT_EQ(engine.replans, (QList<bool>{false, true}));
    }
    EXPECT_TRUE(replanNote.startsWith("\nYour previous output was invalid or incomplete. Re-plan once. "
                                      "Prefer a deterministic\nread-only operation,"));

    // The fallback passes the validation too: "explore a folder" asks which one.
    ScriptedEngine silent;
    const auto asked = round("explore a folder", context(), silent.request());
    ASSERT_TRUE(asked);
    EXPECT_EQ(text(asked), text(question("The folder to explore is not specified.",
                                         "Which folder would you like me to explore?", "folder", sourceNames)));
}

namespace {

struct PlanningEnginesTest : ModelPlanningTest {
    TempHome home;
    FakeChatServer server;
    QObject owner;

    PlanRequest over(ChatEngine engine, PlanningEngines::Engines engines = {})
    {
        if (!engines.engine)
            engines.engine = [engine] { return engine; };
        return PlanningEngines::request(&owner, std::move(engines));
    }
};

} // namespace

TEST_F(PlanningEnginesTest, CloudWithoutASavedConfigurationMakesNoRequest)
{
    // Base URL and model stored, but no key: no configuration.
    Settings settings;
    settings.setValue(SettingsKeys::cloudLLMBaseURL, server.base());
    settings.setValue(SettingsKeys::cloudLLMModel, QStringLiteral("planner"));
    auto cloudSettings = std::make_shared<CloudSettings>(settings, std::make_shared<MemorySecrets>());
    PlanningEngines::Engines engines;
    engines.cloudConfig = [cloudSettings] { return cloudSettings->savedConfig(); };

    const auto plan = round("what did the lawyer say", context(), over(ChatEngine::cloud, engines));
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->intent, AI::groundedQuestion);
    EXPECT_EQ(plan->confidence, 0.5) << "the fallback decided";
    EXPECT_EQ(server.count(), 0);
}

TEST_F(PlanningEnginesTest, CloudSendsTheSystemMessageAndThePrompt)
{
    server.push(FakeChatServer::reply({{"role", "assistant"}, {"content", planJson("typeBreakdown", 0.9)}}));
    PlanningEngines::Engines engines;
    engines.cloudConfig = [this] { return CloudLLM::Config{server.base(), "planner", "sk-test"}; };
    engines.engine = [] { return ChatEngine::cloud; };

    const auto plan = round("types please", context(projects), over(ChatEngine::cloud, engines));
    EXPECT_EQ(text(plan), text(planner_fixture::plan(AI::typeBreakdown, "Planned.", std::nullopt, 0.9)));
    ASSERT_EQ(server.count(), 1);
    const QJsonArray messages = server.requests().first().json()["messages"].toArray();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].toObject(), (QJsonObject{{"role", "system"}, {"content", PlanningEngines::cloudSystemMessage}}));
    EXPECT_EQ(messages[1].toObject(),
              (QJsonObject{{"role", "user"}, {"content", prompt("types please", context(projects))}}));
    EXPECT_EQ(PlanningEngines::cloudSystemMessage,
              "You are an intent planner for a local file assistant. Return only the requested JSON object. "
              "Do not answer the request or execute actions.");
}

TEST_F(PlanningEnginesTest, OnDeviceAnswersOffTheMainThreadAndTheEngineIsReadForEachRequest)
{
    auto model = std::make_shared<ScriptedLocalModel>();
    QThread* answeredOn = nullptr;
    model->answer = [&](const QString&, const QString&) {
        answeredOn = QThread::currentThread();
        return ScriptedReply::ok(planJson("scopedStale", 0.9));
    };
    // The first request goes to a cloud engine without a configuration; the
    // user switches to the on-device model before the re-plan.
    QList<ChatEngine> choices = {ChatEngine::cloud, ChatEngine::onDevice};
    PlanningEngines::Engines engines;
    engines.engine = [&] { return choices.takeFirst(); };
    engines.onDeviceModel = model;
    engines.cloudConfig = [] { return std::optional<CloudLLM::Config>(); };

    QThread* deliveredOn = nullptr;
    PlanRequest request = over(ChatEngine::onDevice, engines);
    PlanRequest recorded = [&](const QString& p, bool replan, PlanReply reply) {
        request(p, replan, [&, reply](const std::optional<QString>& text) {
            deliveredOn = QThread::currentThread();
            reply(text);
        });
    };
    const auto plan = round("old stuff", context(projects), recorded);
    EXPECT_EQ(text(plan), text(planner_fixture::plan(AI::scopedStale, "Planned.", std::nullopt, 0.9)));
    ASSERT_EQ(model->requests.size(), 1);
    EXPECT_EQ(model->requests.first().prompt, prompt("old stuff", context(projects)) + replanNote);
    EXPECT_NE(answeredOn, QThread::currentThread());
    EXPECT_EQ(deliveredOn, QThread::currentThread());
    EXPECT_TRUE(choices.isEmpty());

    // Without a model, or once the owner is gone, nothing is delivered or nothing happens.
    std::optional<std::optional<QString>> got;
    PlanningEngines::onDevice(&owner, nullptr, "p", [&](const std::optional<QString>& r) { got = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 30000));
    EXPECT_FALSE(got->has_value());

    bool called = false;
    {
        QObject gone;
        PlanningEngines::onDevice(&gone, model, "p", [&](const std::optional<QString>&) { called = true; });
    }
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

TEST_F(PlanningEnginesTest, AgentToolGetsThePrefixedPromptAndItsTimeLimit)
{
    const QString folder = home.home() + "/.local/bin";
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(home.root() + "/run"));
    ::chmod(QFile::encodeName(home.root() + "/run").constData(), 0700);
    // The tool runs in a private folder under the runtime folder and is looked
    // for only under this home; both come back afterwards.
    struct Restore {
        bool had = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        QByteArray was = qgetenv("XDG_RUNTIME_DIR");
        ~Restore()
        {
            if (had)
                qputenv("XDG_RUNTIME_DIR", was);
            else
                qunsetenv("XDG_RUNTIME_DIR");
            AgentTools::setFixedFoldersForTest(std::nullopt);
            AgentTools::clearCacheForTest();
        }
    } restore;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.root() + "/run"));
    AgentTools::setFixedFoldersForTest(QStringList{});
    AgentTools::clearCacheForTest();
    auto install = [&](const QByteArray& body) {
        const QString path = folder + "/claude";
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("#!/bin/sh\n" + body + "\n");
        f.close();
        ::chmod(QFile::encodeName(path).constData(), 0755);
    };
    PlanningEngines::Engines engines;
    engines.agentLimits = {30, std::chrono::milliseconds(100)};

    install("cat > \"$HOME/../stdin\"\nprintf '%s\\n' \"$@\" > \"$HOME/../argv\"\n"
            "echo 'Here you go: {\"intent\":\"folderInventory\",\"confidence\":0.9,\"source\":\"Downloads\"}'");
    auto plan = round("explore my stuff", context(), over(ChatEngine::claudeCode, engines));
    AssistantTurnPlan expected = planner_fixture::plan(AI::folderInventory, AssistantTurnPlan::defaultRationale,
                                                       QStringLiteral("Downloads"), 0.9);
    EXPECT_EQ(text(plan), text(expected));
    QFile input(home.root() + "/stdin");
    ASSERT_TRUE(input.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(input.readAll()),
              "Return only the JSON requested below. Do not answer the user and do not modify files.\n\n"
                  + prompt("explore my stuff", context()));
    QFile argv(home.root() + "/argv");
    ASSERT_TRUE(argv.open(QIODevice::ReadOnly));
    EXPECT_TRUE(argv.readAll().contains("--allowedTools")) << "the tool's read-only command line";

    // A tool that outlives its limit gives no reply, twice: the fallback decides.
    engines.agentLimits = {0.3, std::chrono::milliseconds(100)};
    install("exec sleep 30");
    plan = round("zip this", context(), over(ChatEngine::claudeCode, engines));
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->missingField, QString("target files or folder"));
}
