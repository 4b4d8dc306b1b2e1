// The grounded answer of a turn through the three engines: the evidence and
// the prompt each engine is sent, the on-device retry in a fresh session, the
// cloud tool loop and its history, the agent tool's input, failures and time
// limits; every path ends in exactly one answer with the busy flag down.
#include "Model/Assistant/GroundedAnswer.h"
#include "Model/Assistant/GroundedPrompts.h"

#include "tests/Assistant/AnswerFixture.h"

namespace {

using AppStateTypes::ChatEngine;

// A test sets up the evidence and the engine's scripted reply, calls ask(), and then reads the
// answers, the prompt or request sent, and what the callbacks below recorded. Chat and history
// carry over between several ask() calls in one test.
class GroundedAnswerTest : public AnswerFixture {
protected:
    // Empty until the gathering has run, so tests assert it before reading the limits and flags
    // inside.
    std::optional<GroundedEvidence::Question> asked; // what the evidence was gathered for
    GroundedEvidence::Evidence evidence;           // what the gathering gives
    QList<ScannedFile> shownAsResults;

    // Stands in for the gathering and for the display of results. The callbacks keep a pointer to
    // the fixture and read `evidence` when they are called, so a test must fill it before it calls
    // ask().
    GroundedAnswer::Services services()
    {
        GroundedAnswer::Services s;
        s.engines = engines();
        s.gather = [this](const GroundedEvidence::Question& q) {
            asked = q;
            return evidence;
        };
        s.showResults = [this](AssistantChat&, const QString&, const QList<ScannedFile>& files,
                               const AssistantSearchFilters&) { shownAsResults = files; };
        return s;
    }

    // Runs one turn as the routing hands it over: the user's message shown, the flag set.
    void ask(const QString& question, ChatEngine engine, TurnRouting::GroundedRequest request = {})
    {
        // The question overwrites whatever text the request had, so tests that pass their own
        // request set just its other fields.
        request.request = question;
        ChatMsg user;
        user.text = question;
        chat.messages << user;
        // Raised here as the routing would do it. Without this, a check that the flag is down
        // after the answer would hold from the start.
        chat.thinking = true;
        // Hands over the session current at this moment. A retry may replace the fixture's
        // session, so each call reads it anew.
        GroundedAnswer::answer(target(), {request, engine, session}, services());
        waitForAnswer();
    }
};

TEST_F(GroundedAnswerTest, OnDeviceAnswerGetsTheContextPromptAndOneMessage)
{
    // Two blocks, to show the "---" line that separates them in the prompt.
    evidence.blocks = {"[bill.txt]\nTotal due: 42 EUR by 1 March", "[notes.md]\nPaid the gas bill"};
    model->otherwise = ScriptedReply::ok("You owe 42 EUR [bill.txt].");
    // The steps noted so far move into the answer, which leaves the chat's own list empty.
    chat.activity = {"Interpreted as: a question"};
    ask("what do I owe?", ChatEngine::onDevice);

    ASSERT_EQ(model->requests.size(), 1);
    EXPECT_EQ(model->requests[0].prompt,
              "CONTEXT FROM THE USER'S FILES:\n\n[bill.txt]\nTotal due: 42 EUR by 1 March\n\n---\n\n[notes.md]\nPaid "
              "the gas bill\n\nQUESTION: what do I owe?");
    ASSERT_EQ(answers().size(), 1);
    EXPECT_EQ(answers()[0].text, "You owe 42 EUR [bill.txt].");
    EXPECT_EQ(answers()[0].activity, QStringList{"Interpreted as: a question"});
    EXPECT_TRUE(chat.activity.isEmpty());
    EXPECT_FALSE(chat.thinking);
    EXPECT_TRUE(history->isEmpty()) << "the session is the on-device memory";
    // Small limits for the small model; the question as typed.
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->limits, (TurnRouting::RetrievalLimits{12, 6}));
    EXPECT_FALSE(asked->cloud);
    EXPECT_EQ(asked->question, "what do I owe?");
}

TEST_F(GroundedAnswerTest, NothingFoundSaysSoInTheContext)
{
    // With no evidence the model is still asked. The context then states that nothing was found
    // instead of being left blank.
    ask("anything?", ChatEngine::onDevice);
    EXPECT_EQ(model->prompts(), QStringList{"CONTEXT FROM THE USER'S FILES:\n\n(no relevant information found in the "
                                            "indexed files)\n\nQUESTION: anything?"});
}

TEST_F(GroundedAnswerTest, FullContextRetriesOnceInAFreshSessionThatStays)
{
    int calls = 0;
    // The first call reports a full context and the second one answers, so this passes with
    // exactly one retry.
    model->answer = [&](const QString&, const QString&) {
        return ++calls == 1 ? ScriptedReply::overflow() : ScriptedReply::ok("second try");
    };
    // Keeps the old session alive. Were it freed, the new one could get the same address and the
    // comparison below could fail by chance.
    const std::shared_ptr<LocalSession> first = session;
    ask("long question", ChatEngine::onDevice);
    ASSERT_EQ(answers().size(), 1);
    EXPECT_EQ(answers()[0].text, "second try");
    EXPECT_EQ(answers()[0].activity,
              QStringList{"On-device context filled up — retrying in a fresh agent session"});
    EXPECT_EQ(freshSessions, 1);
    EXPECT_NE(session, first);
    // Two prompts in all, and equal ones: the retry sends the same text again.
    EXPECT_EQ(model->prompts(), QStringList({model->prompts()[0], model->prompts()[0]}));

    // Twice full: the context-window text; the new session stays.
    calls = 0;
    model->answer = [](const QString&, const QString&) { return ScriptedReply::overflow(); };
    // Insights changes the wording of the note from "fresh agent session" to "fresh session".
    insights = true;
    ask("longer", ChatEngine::onDevice);
    ASSERT_EQ(answers().size(), 2);
    EXPECT_EQ(answers()[1].text, AnswerResponders::contextWindowFull);
    EXPECT_EQ(answers()[1].activity, QStringList{"On-device context filled up — retrying in a fresh session"});
    // One new session from the first question and one from this one. A second overflow does not
    // open another, so a question that is too long can't loop.
    EXPECT_EQ(freshSessions, 2);
    EXPECT_TRUE(session);
}

TEST_F(GroundedAnswerTest, OnDeviceFailuresAreTheAnswer)
{
    model->otherwise = ScriptedReply::failed("out of memory");
    ask("q", ChatEngine::onDevice);
    EXPECT_EQ(answers().last().text, "Sorry — I hit an error answering that. (out of memory)");

    // Without a session the answer depends on whether the model is available, and the text for
    // that state becomes the reply.
    session.reset();
    model->state = LocalModel::Availability::noModel;
    ask("q", ChatEngine::onDevice);
    EXPECT_EQ(answers().last().text, LocalModel::message(LocalModel::Availability::noModel));
    EXPECT_EQ(answers().size(), 2);
}

TEST_F(GroundedAnswerTest, CloudAnswerUsesTheToolsSystemAndRemembersTheExchange)
{
    evidence.blocks = {"[a.txt]\nalpha"};
    // The replies are queued and used in order, one for each question.
    server.push(says("First answer."));
    server.push(says("Second answer."));
    ask("first?", ChatEngine::cloud);
    ask("second?", ChatEngine::cloud);

    ASSERT_EQ(server.count(), 2);
    const QString firstPrompt = "CONTEXT FROM THE USER'S FILES:\n\n[a.txt]\nalpha\n\nQUESTION: first?";
    EXPECT_EQ(sent(0), (QList<QPair<QString, QString>>{{"system", AnswerResponders::cloudToolsSystem},
                                                      {"user", firstPrompt}}));
    // Pins the length of the system text, so an edit that changes it must update this number too.
    EXPECT_EQ(AnswerResponders::cloudToolsSystem.size(), 502);
    // The history holds the question, never the composed prompt.
    EXPECT_EQ(sent(1).mid(1, 2),
              (QList<QPair<QString, QString>>{{"user", "first?"}, {"assistant", "First answer."}}));
    EXPECT_EQ(answers()[1].text, "Second answer.");
    // Two exchanges of two messages each, question and answer.
    EXPECT_EQ(history->messages().size(), 4);
    ASSERT_TRUE(asked);
    // The cloud model gets larger limits than the on-device one, 24 and 18 against 12 and 6.
    EXPECT_EQ(asked->limits, (TurnRouting::RetrievalLimits{24, 18}));
    EXPECT_TRUE(asked->cloud);
}

TEST_F(GroundedAnswerTest, CloudFailuresAnswerAndLeaveTheHistory)
{
    // With the cloud not set up, the turn ends before a request is sent: the answer takes no
    // activity, and the noted steps stay in the chat for the next turn.
    cloudSetUp = false;
    chat.activity = {"kept"};
    ask("q", ChatEngine::cloud);
    EXPECT_EQ(answers().last().text, AnswerResponders::cloudNotSetUp);
    EXPECT_TRUE(answers().last().activity.isEmpty());
    EXPECT_EQ(chat.activity, QStringList{"kept"});
    EXPECT_EQ(server.count(), 0);

    cloudSetUp = true;
    // This time the server is reached and fails, so the steps kept above do move into the answer.
    server.push(FakeChatServer::json(QJsonObject{{"error", QJsonObject{{"message", "model overloaded"}}}}, 500));
    ask("q", ChatEngine::cloud);
    EXPECT_TRUE(answers().last().text.startsWith("Cloud AI error: ")) << answers().last().text.toStdString();
    EXPECT_EQ(answers().last().activity, QStringList{"kept"});
    // Neither failure is recorded, so an error text can't turn up as conversation in a later
    // prompt.
    EXPECT_TRUE(history->isEmpty());
    EXPECT_EQ(answers().size(), 2);
    EXPECT_FALSE(chat.thinking);
}

TEST_F(GroundedAnswerTest, AgentGetsThePreambleAndTheConversationSoFar)
{
    // An earlier exchange, which the agent must receive as text between the preamble and the
    // context.
    history->record("earlier question", "earlier answer");
    installAgent("echo 'From the agent [a.txt].'");
    chat.activity = {"left for later"};
    evidence.blocks = {"[a.txt]\nalpha"};
    ask("what now?", ChatEngine::claudeCode);

    EXPECT_EQ(agentInput(), AnswerResponders::agentPreamble
                                + "\n\nCONVERSATION SO FAR:\nUser: earlier question\nAssistant: earlier answer\n\n"
                                  "CONTEXT FROM THE USER'S FILES:\n\n[a.txt]\nalpha\n\nQUESTION: what now?");
    ASSERT_EQ(answers().size(), 1);
    EXPECT_EQ(answers()[0].text, "From the agent [a.txt].");
    // On the chat panel the tool's answer takes no activity and leaves the list.
    EXPECT_TRUE(answers()[0].activity.isEmpty());
    EXPECT_EQ(chat.activity, QStringList{"left for later"});
    // A successful agent answer joins the shared history, as a cloud answer does.
    EXPECT_EQ(history->messages().last().content, "From the agent [a.txt].");
}

TEST_F(GroundedAnswerTest, AgentFailuresAndTimeLimitBecomeTheAnswer)
{
    insights = true;
    struct Case {
        const char* name;
        QByteArray script;
        double limit;
        QString startsWith;
    };
    // The first script sleeps for 30 seconds against a limit of 0.3, and exec puts the sleep in
    // the shell's own process, so no child is left to outlive it. The last one exits with success
    // but prints nothing, which counts as an error too.
    const Case cases[] = {
        {"over its time limit", "exec sleep 30", 0.3, "Claude Code error: The agent didn't finish within"},
        {"error exit", "echo 'not signed in' >&2; exit 3", 30, "Claude Code error: Agent exited with code 3."},
        {"empty output", "true", 30, "Claude Code error: The agent returned an empty answer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installAgent(c.script);
        agentLimits.timeoutSeconds = c.limit;
        // Cleared for each case, so that exactly one answer can be expected each time.
        chat.messages.clear();
        ask("q", ChatEngine::claudeCode);
        ASSERT_EQ(answers().size(), 1);
        EXPECT_TRUE(answers()[0].text.startsWith(c.startsWith)) << answers()[0].text.toStdString();
        // On Insights the activity moves into the answer.
        EXPECT_EQ(answers()[0].activity, QStringList{"Analyzing via Claude Code — your Claude subscription"});
        EXPECT_TRUE(answers()[0].files.isEmpty());
    }
    EXPECT_TRUE(history->isEmpty());
}

TEST_F(GroundedAnswerTest, NoAgentInstalledIsAnswered)
{
    // No agent is installed in this test, and the missing tool must still end in an answer, here
    // under the Codex name.
    ask("q", ChatEngine::codex);
    ASSERT_EQ(answers().size(), 1);
    EXPECT_TRUE(answers()[0].text.startsWith("Codex CLI error: ")) << answers()[0].text.toStdString();
}

TEST_F(GroundedAnswerTest, InsightsDocumentsFormCountsTheWholeScope)
{
    insights = true;
    // The manifest describes one document while the scope holds three. The "3 files" in the prompt
    // therefore comes from the size of the scope.
    evidence.manifest = "### DOCUMENT 1 of 3: a.txt";
    TurnRouting::GroundedRequest r;
    r.scope = {addFile("a.txt", "a"), addFile("b.txt", "b"), addFile("c.txt", "c")};
    r.withManifest = true;
    ask("review these", ChatEngine::onDevice, r);
    // There are no evidence blocks, so the section for retrieved passages says "(none)" and is not
    // dropped.
    EXPECT_EQ(model->prompts(),
              QStringList{"DOCUMENTS UNDER ANALYSIS — the user's request refers to exactly these 3 files:\n\n### "
                          "DOCUMENT 1 of 3: a.txt\n\nADDITIONAL RETRIEVED PASSAGES:\n(none)\n\nREQUEST: review "
                          "these\n\nBase your answer on the documents above — address each one when the request is "
                          "a review or summary. If an excerpt is too short, use read_chunk with the file's path to "
                          "read more before answering. Never bring in unrelated files."});
    ASSERT_EQ(answers().size(), 1);
    EXPECT_EQ(answers()[0].activity.value(0),
              "Loaded 3 picked documents — locations, index metadata, cached summaries, lead text");
    EXPECT_TRUE(asked->withManifest);
    // Called directly, as the turn above has three documents and can't show the singular forms.
    EXPECT_EQ(GroundedPrompts::loadedLine(1),
              "Loaded 1 picked document — locations, index metadata, cached summaries, lead text");
    EXPECT_TRUE(GroundedPrompts::documents(1, "m", {}, "q").startsWith(
        "DOCUMENTS UNDER ANALYSIS — the user's request refers to exactly these 1 file:\n\n"));
}

TEST_F(GroundedAnswerTest, PhotosFoundAreShownAndIntroduced)
{
    ScannedFile photo = addFile("beach.jpg", "x");
    evidence.photos = {photo};
    // This block does not reach the model: once photos are found, the prompt names just the group,
    // the number and the file names.
    evidence.blocks = {"PHOTOS MATCHING lisbon — 1 found: beach.jpg"};
    TurnRouting::GroundedRequest r;
    r.photoIntent = true;
    r.fileShow.group = "Images";
    ask("photos from lisbon", ChatEngine::onDevice, r);
    EXPECT_EQ(model->prompts(),
              QStringList{"The user asked to see their Images. 1 matching file are already shown to them as "
                          "thumbnails. Reply with ONE short, friendly sentence introducing the results (e.g. \"Here "
                          "are the 1 Images about …\"). Do NOT say you couldn't find anything and do NOT list every "
                          "filename.\nFILES: beach.jpg\nREQUEST: photos from lisbon"});
    // The photos are delivered twice, to the results display and as the files of the answer
    // itself.
    EXPECT_EQ(shownAsResults, QList<ScannedFile>{photo});
    ASSERT_EQ(answers().size(), 1);
    EXPECT_EQ(answers()[0].files, QList<ScannedFile>{photo});
    EXPECT_TRUE(asked->photoQuestion);
}

TEST_F(GroundedAnswerTest, AClosedConversationGetsNothingLater)
{
    model->otherwise = ScriptedReply::ok("late");
    chat.thinking = true;
    TurnRouting::GroundedRequest request;
    request.request = "q";
    // Calls answer() directly because ask() waits for an answer, and here none may come.
    GroundedAnswer::answer(target(), {request, ChatEngine::onDevice, session}, services());
    // Closed right after the start, before the event loop has run, so results delivered through it
    // find the conversation gone.
    open = false;
    for (int step = 0; step < 3; ++step) { // evidence, then the model's reply
        // Wait first, then deliver: the events handled here may start the next piece of work,
        // which the following round waits for.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
    // No user message was added in this test, so a single entry here would be the late answer.
    EXPECT_TRUE(chat.messages.isEmpty());
}

} // namespace
