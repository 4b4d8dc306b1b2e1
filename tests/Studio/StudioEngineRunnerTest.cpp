// The studio's engine runner over the three engine kinds: the cloud endpoint
// streamed from a loopback server, an agent tool that is a shell script, and
// a scripted on-device model. What each engine is given, the growing answer,
// the failures and a stop.
#include "Model/Engines/AgentTools.h"
#include "Model/Studio/StudioEngineRunner.h"
#include "tests/Engines/ScriptedLocalModel.h"
#include "tests/Studio/StudioStreams.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

using namespace StudioEngineRunner;

// Drives the runner both ways: run hands back an Outcome once it is finished, while start reports
// to callbacks and can be stopped. Each test first scripts an engine (a queued server reply, a
// shell script named claude, or a reply set on the local model), then builds a Job and compares
// the Outcome, the partial answers and what the engine received. The engines share the fixture's
// state, so changing it between two runs changes what the next one meets.
class StudioEngineRunnerTest : public ::testing::Test {
protected:
    TempHome home;
    FakeChatServer server;
    std::shared_ptr<ScriptedLocalModel> local = std::make_shared<ScriptedLocalModel>();
    bool configured = true;

    void SetUp() override
    {
        QDir().mkpath(home.home() + "/.local/bin");
        // Points the fixed tool folders at a path the fixture never creates, so a tool installed
        // on the machine in one of them cannot stand in for the script or make codex look
        // installed.
        AgentTools::setFixedFoldersForTest(QStringList{home.root() + "/none"});
        // Comes after the folders are set, so nothing cached under earlier folders decides what
        // this test finds.
        AgentTools::clearCacheForTest();
    }
    void TearDown() override
    {
        // Both calls are static and their effect outlives the fixture object, so the override is
        // dropped here for the tests that follow in the same process.
        AgentTools::setFixedFoldersForTest(std::nullopt);
        AgentTools::clearCacheForTest();
    }

    Engines engines()
    {
        Engines e;
        e.onDeviceModel = local;
        // Captures this and reads configured and the server's address only when called, so the
        // Engines must not be used after the fixture is gone.
        e.cloudConfig = [this]() -> std::optional<CloudLLM::Config> {
            if (!configured)
                return std::nullopt;
            return CloudLLM::Config{server.base(), "writer", "sk-test-key"};
        };
        e.agentLimits = AgentCLI::Limits{30, std::chrono::milliseconds(100)};
        return e;
    }

    static Job job(ChatEngine engine, QStringList shots = {})
    {
        Job j;
        j.engine = engine;
        j.system = "SYSTEM";
        j.prompt = "PROMPT";
        // Each path adds one entry to both lists, which keeps them the same length: the cloud
        // request carries the data URLs, the agent's text the paths.
        for (const QString& path : shots) {
            j.images << "data:image/png;base64,AAAA";
            j.imagePaths << path;
        }
        return j;
    }

    // A fake "claude" that saves its input and answers with `answer`.
    void claude(const QByteArray& body)
    {
        const QString path = home.home() + "/.local/bin/claude";
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body + "\n");
        // Closing flushes the script to disk; run any earlier, it could be incomplete.
        f.close();
        ::chmod(QFile::encodeName(path).constData(), 0755);
        // A test may replace the script halfway, so the tool has to be looked up afresh each time.
        AgentTools::clearCacheForTest();
    }
    // A missing file gives an empty string, so a script that never ran shows up as a failed
    // comparison in the test.
    QString input() const
    {
        QFile f(home.root() + "/input.txt");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Passing null for partials drops the growing answers, which suits the cases that check only
    // the error.
    Outcome runBlocking(const Job& j, QStringList* partials = nullptr, const Stop& stop = Stop())
    {
        return run(engines(), j, [&](const QString& answer) {
            if (partials)
                *partials << answer;
        }, stop);
    }
};

TEST_F(StudioEngineRunnerTest, TheCloudStreamGrowsTheAnswerPieceByPiece)
{
    // The reply is queued before the run because runBlocking does not return until the answer is
    // complete.
    server.push(studioStream({"  <html>", "<body>hi", "</body></html>\n"}));
    QStringList partials;
    const Outcome o = runBlocking(job(ChatEngine::cloud, {"/tmp/a.png", "/tmp/b.png"}), &partials);
    ASSERT_TRUE(o.ok()) << o.error.toStdString();
    // The answer is all the pieces joined, untrimmed.
    EXPECT_EQ(o.answer, "  <html><body>hi</body></html>\n");
    // A partial is the whole answer so far, not the newest piece: the second entry is "  <html>"
    // joined with "<body>hi".
    EXPECT_EQ(partials, (QStringList{"  <html>", "  <html><body>hi", "  <html><body>hi</body></html>\n"}));

    const QJsonObject body = server.requests().first().json();
    EXPECT_EQ(body["stream"], QJsonValue(true));
    EXPECT_EQ(body["reasoning_effort"].toString(), "low");
    const QJsonArray messages = body["messages"].toArray();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].toObject()["role"].toString(), "system");
    EXPECT_EQ(messages[0].toObject()["content"].toString(), "SYSTEM");
    // Two screenshots travel as two image parts of the user message.
    const QJsonArray parts = messages[1].toObject()["content"].toArray();
    int images = 0;
    for (const QJsonValue& part : parts)
        images += part.toObject()["type"].toString() == "image_url";
    EXPECT_EQ(images, 2);
}

TEST_F(StudioEngineRunnerTest, CloudFailuresSayWhatWentWrong)
{
    // Not set up: the set-up text, and nothing reaches the endpoint.
    configured = false;
    EXPECT_EQ(runBlocking(job(ChatEngine::cloud)).error, cloudNotSetUp);
    // Has to be checked before the cases below, which do send requests to this server.
    EXPECT_EQ(server.count(), 0);
    configured = true;

    // A stream that ends without text.
    server.push(studioStream({}));
    EXPECT_EQ(runBlocking(job(ChatEngine::cloud)).error, emptyResponse);

    // The endpoint's own words.
    server.push(FakeChatServer::json(QJsonObject{{"error", QJsonObject{{"message", "model overloaded"}}}}, 503));
    const Outcome refused = runBlocking(job(ChatEngine::cloud));
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error.contains("model overloaded")) << refused.error.toStdString();
}

TEST_F(StudioEngineRunnerTest, AStopEndsAStreamThatStalls)
{
    server.push(studioStream({"<html>", "<body>partial"}, /*hold=*/true));
    // The callbacks write to these by reference, so they must stay alive for as long as a callback
    // can arrive.
    QStringList partials;
    bool ended = false;
    Outcome outcome;
    QObject context;
    const std::shared_ptr<Stop> stop = start(
        &context, engines(), job(ChatEngine::cloud), [&](const QString& a) { partials << a; },
        [&](const Outcome& o) {
            outcome = o;
            ended = true;
        });
    // Waiting for both pieces makes sure the stop meets a stream that is under way, not a run that
    // has yet to begin.
    ASSERT_TRUE(waitUntil([&] { return partials.size() == 2; }));
    EXPECT_FALSE(ended);
    stop->stop();
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    // A stop is told apart from a failure by stopped being set while error stays empty.
    EXPECT_TRUE(outcome.stopped);
    EXPECT_TRUE(outcome.error.isEmpty());
}

TEST_F(StudioEngineRunnerTest, AnAgentToolGetsOneTextAndOpensTheScreenshotsItself)
{
    // The script's cat returns only at the end of its input, so the answer is printed only once
    // the runner has closed the tool's standard input.
    claude("cat > \"" + QFile::encodeName(home.root()) + "/input.txt\"; printf '<html>done</html>'");
    QStringList partials;
    const Outcome o = runBlocking(job(ChatEngine::claudeCode, {"/tmp/one.png", "/tmp/two.png"}), &partials);
    ASSERT_TRUE(o.ok()) << o.error.toStdString();
    EXPECT_EQ(o.answer, "<html>done</html>");
    // How many pieces the output arrives in is not fixed, so only their presence is checked.
    EXPECT_FALSE(partials.isEmpty());
    EXPECT_EQ(input().trimmed(), "SYSTEM\n\nPROMPT" + agentScreenshotsHeader + "/tmp/one.png\n/tmp/two.png");

    // Without screenshots nothing is added.
    runBlocking(job(ChatEngine::claudeCode));
    // The script's > truncates input.txt, so this sees the second run's text alone.
    EXPECT_EQ(input().trimmed(), "SYSTEM\n\nPROMPT");

    // A tool that fails gives its own message; one that is missing says so.
    claude("echo broken >&2; exit 3");
    const Outcome failed = runBlocking(job(ChatEngine::claudeCode));
    EXPECT_TRUE(failed.error.startsWith("Agent exited with code 3.")) << failed.error.toStdString();
    EXPECT_EQ(runBlocking(job(ChatEngine::codex)).error, AgentTools::notInstalledMessage(AgentCLI::Provider::Codex));
}

TEST_F(StudioEngineRunnerTest, TheOnDeviceModelIsToldItCannotSeeScreenshots)
{
    local->otherwise = ScriptedReply::ok("  <html>local</html>  ", {"<html>", "<html>local"});
    QStringList partials;
    const Outcome o = runBlocking(job(ChatEngine::onDevice, {"/tmp/a.png"}), &partials);
    ASSERT_TRUE(o.ok()) << o.error.toStdString();
    // The padded reply comes back trimmed, unlike the cloud answer, which keeps its surrounding
    // blanks.
    EXPECT_EQ(o.answer, "<html>local</html>");
    EXPECT_EQ(partials, (QStringList{"<html>", "<html>local"}));
    ASSERT_EQ(local->requests.size(), 1);
    EXPECT_EQ(local->requests.first().instructions, "SYSTEM");
    // The note goes in front of the prompt only when the job has screenshots; the run without any,
    // below, sends the bare prompt.
    EXPECT_EQ(local->requests.first().prompt, onDeviceScreenshotNote + "PROMPT");

    runBlocking(job(ChatEngine::onDevice));
    EXPECT_EQ(local->requests.last().prompt, "PROMPT");

    // Nothing, a failure or no model at all: the one on-device text.
    local->otherwise = ScriptedReply::ok("   ");
    EXPECT_EQ(runBlocking(job(ChatEngine::onDevice)).error, onDeviceFailed);
    local->otherwise = ScriptedReply::failed("boom");
    EXPECT_EQ(runBlocking(job(ChatEngine::onDevice)).error, onDeviceFailed);
    local->state = LocalModel::Availability::noModel;
    EXPECT_EQ(runBlocking(job(ChatEngine::onDevice)).error, onDeviceFailed);
}

} // namespace
