// The analysis stage: which form a request gets, the tool loop's prompts and
// its run on the on-device model and the cloud endpoint, the script engine's
// figures, the activity sink and a stop in the middle of the loop.
#include "Model/Studio/StudioAnalysis.h"
#include "tests/Studio/StudioStagesFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

namespace {

QJsonObject toolCall(const QString& name, const QJsonObject& args)
{
    // In the chat completions format the arguments travel as a string that itself holds JSON, so
    // args is encoded on its own first. The content is null because the message consists of the
    // call alone.
    return QJsonObject{{"role", "assistant"},
                       {"content", QJsonValue::Null},
                       {"tool_calls", QJsonArray{QJsonObject{
                                          {"id", "call-1"},
                                          {"type", "function"},
                                          {"function", QJsonObject{{"name", name},
                                                                   {"arguments", QString::fromUtf8(QJsonDocument(args).toJson(
                                                                                     QJsonDocument::Compact))}}}}}}};
}

// A message without tool calls ends the loop, and its trimmed text becomes the findings.
QJsonObject answer(const QString& text) { return QJsonObject{{"role", "assistant"}, {"content", text}}; }

QJsonObject regionSalesChart()
{
    // Values pair with x by position: North has 120 and South has 80.
    return QJsonObject{{"type", "bar"},
                       {"x", QJsonArray{"North", "South"}},
                       {"series", QJsonArray{QJsonObject{{"name", "2024"}, {"values", QJsonArray{120, 80}}}}}};
}

} // namespace

using StudioAnalysisChoice = StudioStagesTest;
using StudioAnalysisLoop = StudioStagesTest;

// All cases run through one state object. Each sets the model, cloud, Python, sources and engine
// anew, so nothing carries over from the case before.
TEST_F(StudioAnalysisChoice, FormFollowsEngineSourcesAndCues)
{
    // The outcomes that wantsScriptEngine and wantsAnalysis give when asked together. None means
    // that the request goes on without an analysis stage.
    enum Form { None, ToolLoop, Script };
    struct Case {
        const char* what;
        ChatEngine engine;
        bool onDeviceAvailable;
        bool cloud;
        bool python;
        // Names whose extension tells data from other sources in either letter case: sales.CSV
        // counts as data, notes.txt does not.
        QStringList sources;
        QString request;
        Form form;
    };
    // Taken together, the cloud cases say that a script needs a data source, two cues and Python
    // ready. If one of these is lacking, a data source or a cue still gives the tool loop, as long
    // as the cloud is configured. On the device one cue is enough for the loop, provided the model
    // is available. The coding agents get neither form, even with data and cues.
    const QList<Case> cases = {
        {"on-device, a PDF, no cue", ChatEngine::onDevice, true, true, true, {"report.PDF"}, "write a one-page letter",
         None},
        {"on-device, one cue is enough", ChatEngine::onDevice, true, true, true, {"report.PDF"},
         "make a chart of our visitors", ToolLoop},
        {"on-device model missing", ChatEngine::onDevice, false, true, true, {"sales.csv"}, "chart by region", None},
        {"cloud, data source, no cue", ChatEngine::cloud, true, true, true, {"sales.CSV"}, "summarise this file",
         ToolLoop},
        {"cloud, data source, two cues", ChatEngine::cloud, true, true, true, {"sales.CSV"},
         "compare revenue by region", Script},
        {"two cues from one pattern", ChatEngine::cloud, true, true, true, {"sales.csv"}, "a chart and a map", Script},
        {"one cue only", ChatEngine::cloud, true, true, true, {"sales.csv"}, "chart of sales", ToolLoop},
        {"python not ready", ChatEngine::cloud, true, true, false, {"sales.csv"}, "compare revenue by region",
         ToolLoop},
        {"no data source", ChatEngine::cloud, true, true, true, {"notes.txt"}, "compare the chart by region",
         ToolLoop},
        {"cloud not configured", ChatEngine::cloud, true, false, true, {"sales.csv"}, "compare revenue by region",
         None},
        {"geojson is data", ChatEngine::cloud, true, true, true, {"areas.geojson"}, "a map by region", Script},
        {"no sources, no cue", ChatEngine::cloud, true, true, true, {}, "a birthday card", None},
        {"claude code", ChatEngine::claudeCode, true, true, true, {"sales.csv"}, "compare revenue by region", None},
        {"codex", ChatEngine::codex, true, true, true, {"sales.csv"}, "compare revenue by region", None},
        {"cursor", ChatEngine::cursor, true, true, true, {"sales.csv"}, "chart", None},
    };
    for (const Case& c : cases) {
        model->state = c.onDeviceAvailable ? LocalModel::Availability::available : LocalModel::Availability::noModel;
        cloudConfigured = c.cloud;
        pythonReady = c.python;
        QList<ScannedFile> files;
        for (const QString& name : c.sources)
            files << file("/data/" + name);
        st->setSourceFiles(files);
        st->setEngine(c.engine);
        // The script engine is asked first because a request that qualifies for it may also
        // satisfy wantsAnalysis. In the other order such a request would be reported as ToolLoop.
        const Form form = st->wantsScriptEngine(c.request) ? Script
                          : st->wantsAnalysis(c.request)   ? ToolLoop
                                                           : None;
        // Not a fatal assertion, so one wrong case does not hide the ones after it.
        EXPECT_EQ(form, c.form) << c.what;
    }
}

TEST(StudioAnalysisPrompts, InstructionAndPromptAreExact)
{
    const QString& system = StudioAnalysis::systemInstruction();
    // The text is pinned by its length, line count, beginning and end. An edit that changes the
    // length must change this number too; it counts UTF-16 units, not bytes.
    EXPECT_EQ(system.size(), 1051);
    EXPECT_EQ(system.split('\n').size(), 8);
    EXPECT_TRUE(system.startsWith("You are the DATA-ANALYSIS stage of a branded document studio."));
    EXPECT_TRUE(system.endsWith("\nThe digest is ALL the writing stage sees of your work."));

    // Without sources the prompt says so in a sentence instead of showing an empty list.
    EXPECT_EQ(StudioAnalysis::userPrompt("make a chart", {}),
              "DOCUMENT REQUEST: make a chart\n\nNo source files are picked — work from the request itself.\n\n"
              "Investigate and compute what the document needs, render any figures, then reply with the findings "
              "digest.");

    QList<ScannedFile> many;
    // More files than the prompt lists: f60 is the last one named, and the closing instruction
    // follows it directly, with no note about the fifteen left out.
    for (int i = 1; i <= 75; ++i) {
        ScannedFile f;
        f.name = QStringLiteral("f%1.csv").arg(i);
        f.path = QStringLiteral("/data/f%1.csv").arg(i);
        many << f;
    }
    const QString prompt = StudioAnalysis::userPrompt("totals", many);
    EXPECT_TRUE(prompt.startsWith("DOCUMENT REQUEST: totals\n\nSOURCE FILES:\nf1.csv · /data/f1.csv\nf2.csv · "));
    EXPECT_TRUE(prompt.contains("\nf60.csv · /data/f60.csv\n\nInvestigate"));
    EXPECT_FALSE(prompt.contains("f61.csv"));

    EXPECT_EQ(StudioAnalysis::failureLine("HTTP 500"), "Analysis pass failed: HTTP 500 — continuing without it");
    // Media already listed keep their place, and new ones follow in their own order. a.png is in
    // both lists and appears once, at its first position.
    EXPECT_EQ(StudioAnalysis::mergedMedia({"media/a.png"}, {"media/b.svg", "media/a.png", "media/c.png"}),
              (QStringList{"media/a.png", "media/b.svg", "media/c.png"}));
}

TEST_F(StudioAnalysisLoop, ActivityReachesTheTurnOnlyWhileItRuns)
{
    // The sink is taken before the turn starts and used before, during and after it. Whether a
    // line counts is therefore decided when it arrives, not when the sink is made.
    const auto sink = st->activitySink();
    sink("before the turn");
    // Gives a queued line time to arrive. Without this the list could be empty only because
    // nothing had been delivered yet.
    settle();
    EXPECT_TRUE(st->activity().isEmpty());

    st->setThinking(true);
    // The line comes from another thread. Joining only proves that the call returned, so the test
    // still waits for the line to show up in the state.
    std::thread([sink] { sink("Listed the 2 source files"); }).join();
    ASSERT_TRUE(waitUntil([&] { return !st->activity().isEmpty(); }));
    EXPECT_EQ(st->activity(), QStringList{"Listed the 2 source files"});
    EXPECT_EQ(st->progress(), "Listed the 2 source files");

    st->setThinking(false);
    sink("after the turn");
    settle();
    // The end of the turn refuses new lines but keeps those already recorded.
    EXPECT_EQ(st->activity(), QStringList{"Listed the 2 source files"});
}

TEST_F(StudioAnalysisLoop, OnDeviceModelGetsTheToolsAndTheInstruction)
{
    st->setEngine(ChatEngine::onDevice);
    st->setThinking(true);
    const ScannedFile sales = source("sales.csv");
    st->setSourceFiles({sales});
    ScriptedReply reply = ScriptedReply::ok("\n  Revenue: North 120, South 80.  \n");
    // The scripted model calls this tool before it answers, which is where the activity line about
    // the source files comes from.
    reply.toolCalls = {{"list_sources", QJsonObject()}};
    model->otherwise = reply;

    const QString text = awaitText([&](auto done) { st->runAnalysis("totals by region", done); });
    EXPECT_EQ(text, "Revenue: North 120, South 80.");
    ASSERT_EQ(model->sessions.size(), 1);
    EXPECT_EQ(model->sessions.first().instructions, StudioAnalysis::systemInstruction());
    EXPECT_EQ(model->sessions.first().maxToolSteps, 10);
    // One request covers the whole loop, because the model session runs the tools itself. On the
    // cloud endpoint each round is a request of its own.
    ASSERT_EQ(model->requests.size(), 1);
    EXPECT_EQ(model->requests.first().prompt, StudioAnalysis::userPrompt("totals by region", {sales}));
    // Activity lines are delivered separately from the result, so they may still be on their way
    // when the text is there.
    settle();
    EXPECT_TRUE(st->activity().contains("Listed the 1 source files")) << st->activity().join(" | ").toStdString();

    // The tool set works on this document: its sources and its media folder.
    ASSERT_TRUE(st->projectID().has_value());
    EXPECT_EQ(tools->context().mediaDir, openFolder() + "/media");
    // The folder must exist although no figure was drawn, so that a drawing tool can write into it
    // at once.
    EXPECT_TRUE(QFileInfo(openFolder() + "/media").isDir());
    ASSERT_EQ(tools->context().sources.size(), 1u);
    EXPECT_EQ(tools->context().sources.front().path, sales.path);

    model->otherwise = ScriptedReply::failed("no memory");
    // A failed model gives empty text instead of an error, so the caller has one case to handle:
    // no findings.
    EXPECT_EQ(awaitText([&](auto done) { st->runAnalysis("totals", done); }), "");
}

TEST_F(StudioAnalysisLoop, CloudLoopRunsToolsAndKeepsTheirFiguresOnce)
{
    st->setThinking(true);
    st->setSourceFiles({source("sales.csv")});
    st->setMedia({"media/chart-1.svg"}); // already listed: not added twice
    // The answers are served in the order they are pushed: the first request gets the tool call,
    // and the second, sent after the chart is drawn, gets the findings.
    server.push(FakeChatServer::reply(toolCall("render_chart", regionSalesChart())));
    server.push(FakeChatServer::reply(answer("  FINDINGS: North leads.\n")));

    const QString text = awaitText([&](auto done) { st->runAnalysis("chart of revenue", done); });
    EXPECT_EQ(text, "FINDINGS: North leads.");
    EXPECT_EQ(st->media(), QStringList{"media/chart-1.svg"});
    // The name was in the media list from the start, so only the file itself proves that the chart
    // was really drawn.
    EXPECT_TRUE(QFileInfo(openFolder() + "/media/chart-1.svg").size() > 0);

    ASSERT_GE(server.count(), 2);
    const QJsonObject first = server.requests().first().json();
    const QJsonArray messages = first.value("messages").toArray();
    EXPECT_EQ(messages.at(0).toObject().value("content").toString(), StudioAnalysis::systemInstruction());
    EXPECT_TRUE(messages.at(1).toObject().value("content").toString().startsWith(
        "DOCUMENT REQUEST: chart of revenue\n\nSOURCE FILES:\nsales.csv · "));
    // Collects every offered name but checks just two, so adding a tool does not break the test.
    QStringList offered;
    for (const QJsonValue& t : first.value("tools").toArray())
        offered << t.toObject().value("function").toObject().value("name").toString();
    EXPECT_TRUE(offered.contains("list_sources"));
    EXPECT_TRUE(offered.contains("render_chart"));
}

TEST_F(StudioAnalysisLoop, CloudErrorIsToldAndFiguresDrawnBeforeItStay)
{
    st->setThinking(true);
    server.push(FakeChatServer::reply(toolCall("render_chart", regionSalesChart())));
    // The error comes in the second round, after the chart has been written. The text is lost, but
    // the figure must stay in the media.
    server.push(FakeChatServer::Answer(500, R"({"error":{"message":"model overloaded"}})"));

    EXPECT_EQ(awaitText([&](auto done) { st->runAnalysis("a chart", done); }), "");
    EXPECT_EQ(st->media(), QStringList{"media/chart-1.svg"});
    settle();
    ASSERT_FALSE(st->activity().isEmpty());
    // Only the fixed beginning and end are compared; the words in between depend on how the error
    // is described.
    EXPECT_TRUE(st->activity().last().startsWith("Analysis pass failed: "));
    EXPECT_TRUE(st->activity().last().endsWith(" — continuing without it"));
}

TEST_F(StudioAnalysisLoop, NoCloudConfigurationAtCallTimeGivesNothing)
{
    // Cleared after the state was built, so both runs must look the configuration up when they are
    // called.
    cloudConfigured = false;
    st->setThinking(true);
    EXPECT_EQ(awaitText([&](auto done) { st->runAnalysis("a chart", done); }), "");
    EXPECT_EQ(awaitText([&](auto done) { st->runScriptEngine("compare by region", done); }), "");
    EXPECT_EQ(server.count(), 0);
    settle();
    // A missing configuration is not a failed pass: no request goes out and no failure line
    // appears.
    EXPECT_TRUE(st->activity().isEmpty());
}

TEST_F(StudioAnalysisLoop, StopDuringTheLoopEndsTheTurnWithoutItsFigures)
{
    st->pushVersion(QStringLiteral("<html><body><p>draft</p></body></html>"), "v1"); // a revision: no triage
    // The request below has no cue, but a data source alone sends it into the loop, as in the
    // table of forms above.
    st->setSourceFiles({source("sales.csv")});
    st->setMedia({});
    FakeChatServer::Answer held(200);
    held.parts = {"{"}; // half an answer, and the connection stays open
    held.hold = true;
    server.push(held);

    st->send("summarise this file");
    // Stopping only after the request has reached the server makes sure that the loop is waiting
    // for its answer, and not still about to start.
    ASSERT_TRUE(waitUntil([&] { return server.count() >= 1; }));
    EXPECT_EQ(st->progress(), "Analyzing the source data…");
    st->stop();
    ASSERT_TRUE(waitUntil([&] { return !st->thinking(); }, 60000));

    EXPECT_EQ(st->messageList().last().text, "Stopped.");
    EXPECT_TRUE(st->media().isEmpty());
    // A stop breaks the request off, yet it must not be reported as a failure of the analysis.
    for (const QString& line : st->messageList().last().activity)
        EXPECT_FALSE(line.startsWith("Analysis pass failed")) << line.toStdString();
}

TEST_F(StudioAnalysisLoop, ScriptEngineFiguresJoinTheMedia)
{
    const ScannedFile sales = source("sales.csv", "region,revenue\nNorth,120\nSouth,80\n");
    // Services are handed over when the state is built, so the new hook has no effect until
    // remake() below.
    extra = [](StudioState::Services& s) {
        s.scriptEngine.packages = QStringList{"pandas"};
        s.scriptEngine.catalog.duckdb = QString();
        // Stands in for the Python run: it writes the figure and reports the result, and the
        // script text is ignored.
        s.scriptEngine.runScript = [](const QString&, const QList<PythonRuntime::Dataset>&, const QString& outDir,
                                      double, const std::function<void(const QString&)>& onLine) {
            // Sent while the run is still going on. The state shows it as "Pipeline: totals", with
            // the STEP mark replaced.
            onLine("STEP: totals");
            writeFile(outDir + "/revenue.png", "PNG");
            PythonRuntime::RunResult r;
            r.status = 0;
            r.output = "STEP: totals\n";
            // The name is relative to the output folder and turns into media/revenue.png in the
            // list.
            r.files = {"revenue.png"};
            return r;
        };
    };
    remake();
    st->setThinking(true);
    st->setSourceFiles({sales});
    st->setMedia({"media/logo.png"});
    // The script is expected in a fenced block inside the answer. It must be found there before
    // the run can start.
    server.push(FakeChatServer::reply(answer(
        "```python\nimport os\nprint('STEP: totals')\nopen(os.environ['KORVANE_OUT'] + '/revenue.png', 'w')\n```")));

    const QString text = awaitText([&](auto done) { st->runScriptEngine("compare revenue by region", done); });
    // The wording is left open; what counts is that a run with a figure yields some text for the
    // writing stage.
    EXPECT_FALSE(text.isEmpty());
    EXPECT_EQ(st->media(), (QStringList{"media/logo.png", "media/revenue.png"}));
    settle();
    EXPECT_TRUE(st->activity().contains("Pipeline: totals")) << st->activity().join(" | ").toStdString();

    // A run that writes nothing gives nothing.
    extra = {};
    // Building again without the hook takes the scripted run away and starts with a fresh state.
    remake();
    st->setThinking(true);
    st->setSourceFiles({file(home.root() + "/data/areas.geojson")}); // not tabular for the script
    EXPECT_EQ(awaitText([&](auto done) { st->runScriptEngine("compare by region", done); }), "");
    // The logo from the first half is gone with the old state, so an empty list shows that this
    // run added nothing.
    EXPECT_TRUE(st->media().isEmpty());
}
