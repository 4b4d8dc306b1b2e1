// The studio turn against a loopback cloud endpoint: a first build with its
// triage plan, a revision by edit blocks, triage questions holding the brief,
// a failing engine, stops that keep or drop the partial draft, and the
// guards that ignore or refuse a message.
#include "tests/Studio/StudioStateFixture.h"
#include "tests/Studio/StudioStreams.h"
#include "tests/support/WaitUntil.h"

#include <QImage>

namespace {

// A document of about `size` characters with a long enough body to show live.
QString documentOfSize(int size)
{
    const QString head = "<!doctype html><html><head><title>Report</title></head><body><h1>Report</h1><p>";
    const QString tail = "</p></body></html>";
    return head + QString(std::max<qsizetype>(0, size - head.size() - tail.size()), QLatin1Char('x')) + tail;
}

class StudioTurnTest : public StudioStateTest {
protected:
    FakeChatServer server;

    void SetUp() override
    {
        engines.cloudConfig = [this] { return CloudLLM::Config{server.base(), "writer", "sk-turn-secret-0000"}; };
    }

    bool waitForTheTurn() { return waitUntil([&] { return !st->thinking(); }, 20000); }

    QList<ChatMsg> messages() const { return st->messageList(); }
    QString lastText() const { return messages().isEmpty() ? QString() : messages().last().text; }
    QJsonArray sentMessages(int request) const { return server.requests().at(request).json()["messages"].toArray(); }
    QString sentText(int request, int message) const
    {
        const QJsonValue content = sentMessages(request).at(message).toObject()["content"];
        if (content.isString())
            return content.toString();
        for (const QJsonValue& part : content.toArray())
            if (part.toObject()["type"].toString() == "text")
                return part.toObject()["text"].toString();
        return {};
    }
};

TEST_F(StudioTurnTest, AFirstBuildPlansStreamsAndBecomesTheFirstVersion)
{
    const QString document = documentOfSize(2000);
    server.push(studioReply(R"(```json
{"plan": ["Read the figures", "Chart the totals", "Write the page"]}
```)"));
    server.push(studioStream({"Sure! Here it is:\n", document.left(900), document.mid(900), "\nEnjoy."}));

    st->send("  A one-page report  \n");
    EXPECT_TRUE(st->thinking());
    EXPECT_EQ(st->progress(), "Reading the source files…");
    ASSERT_TRUE(waitForTheTurn());

    ASSERT_EQ(messages().size(), 2);
    EXPECT_EQ(messages().first().text, "A one-page report");
    EXPECT_EQ(messages().first().role, ChatMsg::Role::user);
    EXPECT_EQ(lastText(), "Built the document — it's in the preview. Tell me what to change.");
    // The document part of the answer, with the prose around it dropped.
    ASSERT_EQ(st->versions().size(), 1);
    EXPECT_TRUE(st->html().startsWith("<!doctype html>"));
    EXPECT_TRUE(st->html().endsWith("</html>"));
    // The activity: the approach first, then the writing stage, always.
    const QStringList activity = messages().last().activity;
    ASSERT_EQ(activity.size(), 2) << activity.join(" | ").toStdString();
    EXPECT_EQ(activity[0], "Approach: Read the figures → Chart the totals → Write the page");
    EXPECT_TRUE(activity[1].startsWith(QStringLiteral("Model wrote %1 chars — ")
                                           .arg(QLocale().toString(qlonglong(document.size() + 25)))))
        << activity[1].toStdString();
    // The turn's state is clear again.
    EXPECT_TRUE(st->liveHTML().isEmpty());
    EXPECT_TRUE(st->progress().isEmpty());
    EXPECT_TRUE(st->plan().isEmpty());
    EXPECT_EQ(st->planDone(), 0);

    // Triage went first, without streaming; then the writer got the request
    // and the approach, and never the key.
    ASSERT_EQ(server.count(), 2);
    EXPECT_EQ(server.requests()[0].json()["stream"], QJsonValue(false));
    EXPECT_EQ(server.requests()[1].json()["stream"], QJsonValue(true));
    const QString prompt = sentText(1, 1);
    EXPECT_TRUE(prompt.contains("- Chart the totals")) << prompt.toStdString();
    EXPECT_TRUE(prompt.endsWith("REQUEST: A one-page report\n\nProduce the complete branded HTML document now."));
    EXPECT_FALSE(QString::fromUtf8(server.requests()[1].body).contains("sk-turn-secret-0000"));
}

TEST_F(StudioTurnTest, ARevisionAppliesEditBlocksWithoutTriage)
{
    st->pushVersion("<html>\n  <body>\n    <h1>Old title</h1>\n  </body>\n</html>", "Built");
    st->send("Rename the title");
    ASSERT_TRUE(waitForTheTurn());
    const QString edits = "<<<<<<< SEARCH\n<h1>Old title</h1>\n=======\n<h1>New title</h1>\n>>>>>>> REPLACE\n"
                          "<<<<<<< SEARCH\n<p>absent</p>\n=======\n<p>x</p>\n>>>>>>> REPLACE";
    server.push(studioStream({edits}));
    st->send("Rename it again");
    ASSERT_TRUE(waitForTheTurn());

    // The first revision found no endpoint answer and failed; the second
    // applied one of its two blocks.
    EXPECT_TRUE(messages()[2].text.startsWith("Generation failed: ")) << messages()[2].text.toStdString();
    EXPECT_EQ(lastText(), "Applied 1 edit (v2). 1 edit didn't match and was skipped — ask again if something's "
                          "missing.");
    EXPECT_EQ(st->html(), "<html>\n  <body>\n    <h1>New title</h1>\n  </body>\n</html>");
    // No triage for a revision: the stream was the only answered request.
    const QString prompt = sentText(server.count() - 1, 1);
    EXPECT_TRUE(prompt.startsWith("CURRENT DOCUMENT:\n<html>")) << prompt.toStdString();
    EXPECT_TRUE(prompt.contains("EARLIER REQUESTS (already applied to the document above — do not undo them):\n"
                                "- Rename the title\n\n"));
    EXPECT_TRUE(prompt.contains("REVISION REQUEST: Rename it again"));
}

TEST_F(StudioTurnTest, TriageQuestionsHoldTheBriefUntilTheAnswers)
{
    server.push(studioReply(R"({"questions": ["Who is the audience?", "How long?"]})"));
    st->send("Deck");
    ASSERT_TRUE(waitForTheTurn());
    EXPECT_EQ(lastText(), "Quick questions before I build this — answer in one message and I'll get going:\n\n"
                          "1. Who is the audience?\n2. How long?");
    EXPECT_EQ(st->pendingBrief, std::optional<QString>("Deck"));
    EXPECT_TRUE(st->versions().isEmpty());
    EXPECT_EQ(server.count(), 1);

    // The answers: triage again, questions no longer allowed, then the build.
    server.push(studioReply(R"({"questions": ["Again?"], "plan": ["Outline"]})"));
    server.push(studioStream({documentOfSize(800)}));
    st->send("for investors, 4 pages");
    ASSERT_TRUE(waitForTheTurn());
    EXPECT_FALSE(st->pendingBrief.has_value());
    EXPECT_FALSE(sentText(1, 0).contains("questions"));
    EXPECT_TRUE(sentText(1, 1).endsWith("Deck\n\nTHE USER'S ANSWERS TO YOUR QUESTIONS:\nfor investors, 4 pages"));
    EXPECT_TRUE(sentText(2, 1).contains("REQUEST: Deck\n\nTHE USER'S ANSWERS TO YOUR QUESTIONS:\nfor investors, "
                                        "4 pages"));
    EXPECT_EQ(lastText(), "Built the document — it's in the preview. Tell me what to change.");
    EXPECT_EQ(messages().last().activity.first(), "Approach: Outline");
}

TEST_F(StudioTurnTest, AStopKeepsOnlyALongEnoughDraft)
{
    struct Case {
        int draft;
        QString message;
        int versions;
    } cases[] = {
        {1000, "Stopped.", 0},
        {1600, "Stopped — kept the partial draft (v1).", 1},
    };
    for (const Case& c : cases) {
        st = make();
        server.push(studioReply("no plan today"));
        const QString draft = documentOfSize(c.draft).chopped(18); // still writing: no closing tags yet
        server.push(studioStream({draft}, /*hold=*/true));
        st->send("Report");
        ASSERT_TRUE(waitUntil([&] { return !st->liveHTML().isEmpty(); })) << c.draft;
        EXPECT_TRUE(st->progress().startsWith("Writing… ")) << st->progress().toStdString();
        st->stop();
        ASSERT_TRUE(waitForTheTurn()) << c.draft;
        EXPECT_EQ(lastText(), c.message);
        EXPECT_EQ(st->versions().size(), c.versions);
        if (c.versions)
            EXPECT_EQ(st->html(), draft);
        EXPECT_TRUE(st->liveHTML().isEmpty());
        EXPECT_TRUE(st->progress().isEmpty());
    }
}

TEST_F(StudioTurnTest, AFailingEngineLeavesTheDocumentAsItWas)
{
    st->pushVersion(documentOfSize(500), "Built");
    server.push(FakeChatServer::json(QJsonObject{{"error", QJsonObject{{"message", "quota exceeded"}}}}, 429));
    st->send("Make it blue");
    ASSERT_TRUE(waitForTheTurn());
    EXPECT_TRUE(lastText().startsWith("Generation failed: ")) << lastText().toStdString();
    EXPECT_TRUE(lastText().contains("quota exceeded"));
    EXPECT_EQ(st->versions().size(), 1);

    // Without a cloud set-up the writer's own set-up text.
    engines.cloudConfig = {};
    st->send("Make it green");
    ASSERT_TRUE(waitForTheTurn());
    EXPECT_EQ(lastText(), "Generation failed: " + StudioEngineRunner::cloudNotSetUp);
}

TEST_F(StudioTurnTest, MessagesThatStartNoTurn)
{
    // Only white space: nothing at all.
    st->send(" \n\t ");
    EXPECT_TRUE(st->messageList().isEmpty());
    EXPECT_FALSE(st->thinking());

    // No engine can write: the toast, and the staged screenshots stay.
    usable = {};
    st->setPendingShots({"media/shot.png"});
    st->send("Report");
    EXPECT_TRUE(st->messageList().isEmpty());
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(st->pendingShots(), QStringList{"media/shot.png"});
    usable = {ChatEngine::cloud};

    // A second message while a turn runs is dropped.
    server.push(studioReply("{}"));
    server.push(studioStream({documentOfSize(400)}, /*hold=*/true));
    st->send("First");
    st->send("Second");
    EXPECT_EQ(st->messageList().size(), 1);
    st->stop();
    ASSERT_TRUE(waitForTheTurn());
}

TEST_F(StudioTurnTest, ScreenshotsTravelOnlyWithAProject)
{
    // Without a project the staged paths name nothing: dropped, no suffix.
    st->setPendingShots({"media/a.png", "media/b.png"});
    server.push(studioReply("{}"));
    server.push(studioStream({documentOfSize(400)}));
    st->send("Look");
    ASSERT_TRUE(waitForTheTurn());
    EXPECT_EQ(messages().first().text, "Look");
    EXPECT_TRUE(st->pendingShots().isEmpty());

    // With one: the suffix, and the request prompt names two screenshots.
    const QString media = st->ensureMediaFolder();
    QImage shot(4, 4, QImage::Format_RGB32);
    shot.fill(Qt::red);
    ASSERT_TRUE(shot.save(media + "/a.png"));
    ASSERT_TRUE(shot.save(media + "/b.png"));
    st->setPendingShots({"media/a.png", "media/b.png"});
    server.push(studioStream({"<<<<<<< SEARCH\nxxxx\n=======\nyyyy\n>>>>>>> REPLACE"}));
    st->send("Fix what you see");
    ASSERT_TRUE(waitForTheTurn());
    EXPECT_EQ(messages()[2].text, "Fix what you see\n[2 screenshots attached]");
    EXPECT_TRUE(st->pendingShots().isEmpty());
    const QString prompt = sentText(server.count() - 1, 1);
    EXPECT_TRUE(prompt.startsWith("THE USER ATTACHED 2 SCREENSHOTS")) << prompt.toStdString();
    // The request never carries the suffix.
    EXPECT_TRUE(prompt.endsWith("REVISION REQUEST: Fix what you see\n\nApply this revision with the smallest possible "
                                "change and return the complete updated HTML document."));
}

TEST_F(StudioTurnTest, StagesPlanTicksAndTheActivityLog)
{
    const std::pair<qint64, const char*> durations[] = {
        {0, "0.0"}, {3449, "3.4"}, {3450, "3.5"}, {9940, "9.9"}, {10000, "10"}, {47900, "47"}};
    for (const auto& [ms, text] : durations)
        EXPECT_EQ(StudioState::stageDuration(ms), text) << ms;

    // A short stage leaves no line unless forced.
    st->restartStageClock();
    st->markStage("Read the source files");
    EXPECT_TRUE(st->activity().isEmpty());
    st->markStage("Model wrote 10 chars", true);
    ASSERT_EQ(st->activity().size(), 1);
    EXPECT_TRUE(st->activity().first().startsWith("Model wrote 10 chars — 0."));

    // The plan only moves forward and never past its end; nothing without one.
    st->advancePlan(2);
    EXPECT_EQ(st->planDone(), 0);
    st->setPlan({"a", "b", "c"});
    st->advancePlan(2);
    st->advancePlan(1);
    EXPECT_EQ(st->planDone(), 2);
    st->advancePlan(9);
    EXPECT_EQ(st->planDone(), 3);

    const QStringList log = st->takeActivity();
    EXPECT_EQ(log.first(), "Approach: a → b → c");
    EXPECT_EQ(log.size(), 2);
    EXPECT_TRUE(st->plan().isEmpty());
    EXPECT_EQ(st->planDone(), 0);
    EXPECT_TRUE(st->activity().isEmpty());
}

} // namespace
