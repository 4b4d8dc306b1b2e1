// Where a request goes: the fixed order of routes, the busy guard, the
// clarification cycle and the replies the routing writes itself.
#include "Model/Assistant/TurnRouting.h"

#include "tests/Assistant/DispatchFixture.h"

#include <gtest/gtest.h>

using namespace TurnRouting;

// Replaces the route owners with lambdas that append a line to calls instead of doing the work, so
// a test can tell from those strings which route a request took and with what arguments. Replies
// that the routing writes itself show up in chat.messages instead. A test enters through send()
// for the whole path or through routeWith() when the plan is already decided.
class TurnRoutingTest : public DispatchFixture {
protected:
    void SetUp() override
    {
        // Has to come first: the lines below copy world.now and owners, so both need their final
        // values by then.
        DispatchFixture::SetUp();
        // sendChat ignores requests while this flag is set, so a test that left it on would see
        // nothing happen.
        chat.thinking = false;
        // Ties the reading of dates to the world's clock and to UTC, so phrases about time do not
        // depend on the machine running the test.
        reading.now = world.now;
        reading.zone = QTimeZone::utc();
        reading.folders.downloads = QStringLiteral("/h/Downloads");
        route.dispatch = owners;
        // Records the call but does not clear chat.thinking, which is why the metadata test still
        // finds the flag set afterwards.
        route.metadata = [this](const QuestionRoutes::MetadataIntent&, const QString& request) {
            calls << QStringLiteral("metadata|") + request;
        };
        route.planWithModel = [this](const QString& request, const AssistantPlannerContext&) {
            calls << QStringLiteral("model|") + request;
        };
        route.summarizeFiles = [this](const QList<ScannedFile>& files) {
            calls << QStringLiteral("summarize files|%1").arg(files.size());
        };
        // Returns the same single file whatever the terms, so a result of one file in these tests
        // comes from here. The limit is recorded too, since the caller chooses it.
        route.contentSearch = [this](const QString& terms, int limit) {
            calls << QStringLiteral("content|%1|%2").arg(terms).arg(limit);
            return filesNamed({QStringLiteral("notes.md")});
        };
        route.groundedAnswer = [this](const GroundedRequest& r) {
            calls << QStringLiteral("grounded|%1|scope=%2").arg(r.request).arg(r.scope.size());
        };
    }

    void send(const QString& text) { sendChat(chat, world, reading, text, route); }
    // Enters after planning, with the flag raised by hand as it would be in the middle of a turn.
    // The blank and busy guards of sendChat are not involved.
    void routeWith(const QString& text, const AssistantTurnPlan& p)
    {
        chat.thinking = true;
        routeMessage(chat, world, reading, text, p, std::nullopt, route);
    }

    AssistantTurnPlanner::RequestReading reading;
    RouteOwners route;
};

// Ignored requests must leave no trace, not even the user's own message. The final part shows that
// the guard belongs to sendChat alone: routeMessage works with the flag set and clears it once the
// reply is written.
TEST_F(TurnRoutingTest, BlankAndBusyRequestsChangeNothing)
{
    send(QStringLiteral("  \n\t "));
    EXPECT_TRUE(chat.messages.isEmpty());
    EXPECT_FALSE(chat.thinking);

    chat.thinking = true;
    send(QStringLiteral("pdfs from 1999"));
    EXPECT_TRUE(chat.messages.isEmpty());
    EXPECT_TRUE(calls.isEmpty());

    // A turn that carries a plan is routed even while the flag is set.
    routeWith(QStringLiteral("explore Docs"), plan(AssistantIntent::folderInventory, QStringLiteral("Docs")));
    // ASSERT stops the test here if there is no message, before lastReply() is read.
    ASSERT_FALSE(chat.messages.isEmpty());
    EXPECT_TRUE(lastReply().startsWith(QStringLiteral("Your docs contains 2 indexed folders and 6 files")))
        << lastReply().toStdString();
    EXPECT_FALSE(chat.thinking);
}

TEST_F(TurnRoutingTest, AStructuredRequestWithoutAMatchSaysSoAndAsksNoEngine)
{
    // The fallback plan (no planning model) is a grounded question; the
    // request's filters still ask for a structured search.
    route.planWithModel = nullptr;
    send(QStringLiteral("pdfs from 1999"));
    ASSERT_EQ(chat.messages.size(), 2);
    EXPECT_EQ(chat.messages[0].text, QStringLiteral("pdfs from 1999"));
    EXPECT_EQ(chat.messages[0].role, ChatMsg::Role::user);
    // The recorded plan stays a grounded question although the reply comes from the structured
    // search, so the route is decided by the request's filters as well as by the plan.
    EXPECT_EQ(chat.lastInterpretation->intent, AssistantIntent::groundedQuestion);
    EXPECT_EQ(lastReply(), noMatchReply);
    EXPECT_EQ(chat.lastRequest, QStringLiteral("pdfs from 1999"));
    EXPECT_FALSE(chat.thinking);
    for (const QString& c : calls)
        EXPECT_FALSE(c.startsWith(QLatin1String("model|")) || c.startsWith(QLatin1String("grounded|"))) << c.toStdString();
}

// Comparing the whole list proves that the metadata owner was called once and that no other
// recorded owner ran.
TEST_F(TurnRoutingTest, MetadataQuestionsGoFirstUnlessTheyNameFoldersOrAnOrder)
{
    send(QStringLiteral("how many pdf files do I have?"));
    EXPECT_EQ(calls, QStringList{QStringLiteral("metadata|how many pdf files do I have?")});
    EXPECT_TRUE(chat.thinking) << "the metadata route clears the flag when its answer arrives";
    EXPECT_FALSE(chat.lastInterpretation) << "no plan ran";
}

// The plan handed in says grounded question, yet the words "tidy my downloads" get the folder
// overview, here its reply for a folder without indexed files. The plan is still recorded as it
// was given.
TEST_F(TurnRoutingTest, AFolderOverviewAnswersEvenAGroundedPlan)
{
    AssistantTurnPlan grounded = plan(AssistantIntent::groundedQuestion);
    routeWith(QStringLiteral("tidy my downloads"), grounded);
    EXPECT_EQ(lastReply(), QStringLiteral("I don't have any indexed files under your Downloads, so I can't analyze it "
                                          "accurately yet. Add Downloads as a source or refresh its index, then try "
                                          "again."));
    EXPECT_FALSE(chat.resultSet);
    EXPECT_FALSE(chat.thinking);
    EXPECT_EQ(chat.lastInterpretation, grounded);
}

TEST_F(TurnRoutingTest, KeywordsAloneInAOneFileChatGoToTheGroundedAnswerWithoutASearch)
{
    chat.scopeFiles = filesNamed({QStringLiteral("report.pdf")});
    routeWith(QStringLiteral("what does it say about the roof"), plan(AssistantIntent::groundedQuestion));
    // An exact match, so a content search before the grounded answer would fail the test.
    EXPECT_EQ(calls, QStringList{QStringLiteral("grounded|what does it say about the roof|scope=1")});

    // With a wider scope the content words are searched first.
    calls.clear();
    chat.scopeFiles = filesNamed({QStringLiteral("report.pdf"), QStringLiteral("notes.md")});
    chat.thinking = false;
    route.planWithModel = nullptr; // the deterministic fallback plans instead
    send(QStringLiteral("roof contractor"));
    // Only checks that the entry is present, since other owners may record calls in the same turn.
    // The 24 is the limit the routing passes to the search.
    EXPECT_TRUE(calls.contains(QStringLiteral("content|roof contractor|24"))) << calls.join(", ").toStdString();
    EXPECT_EQ(lastReply(), QStringLiteral("I found 1 file matching \u201Croof contractor\u201D. Select files to "
                                          "summarize, package, share, copy, move, or organize."));
    ASSERT_TRUE(chat.resultSet);
    EXPECT_EQ(chat.resultSet->files.size(), 1);
}

// The flag stays set because the recording lambda never re-enters the routing with a plan, which
// is the step that would end the turn.
TEST_F(TurnRoutingTest, ARequestTheRulesCannotPlanGoesToTheModel)
{
    send(QStringLiteral("what did the contractor promise"));
    EXPECT_EQ(calls, QStringList{QStringLiteral("model|what did the contractor promise")});
    EXPECT_TRUE(chat.thinking) << "the planner's re-entry ends the turn";
}

TEST_F(TurnRoutingTest, ShareRequestsNameTheirAssistant)
{
    const struct {
        const char* request;
        const char* target;
    } cases[] = {
        {"share these with Gemini", "Gemini"},
        {"share these with ChatGPT please", "ChatGPT"},
        {"share these with AI", "Claude"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        calls.clear();
        // Emptied for each row, so a target left by the previous one cannot make this one pass.
        chat.shareTarget.clear();
        // "these" needs a working set to refer to, and each row starts with a fresh one.
        setAssistantResults(chat, world, QStringLiteral("pdfs"), filesNamed({QStringLiteral("tax.pdf")}), {});
        chat.thinking = false;
        send(QString::fromUtf8(c.request));
        EXPECT_EQ(chat.shareTarget, QString::fromUtf8(c.target));
        // thinking=0 in the entry shows that the flag was already down when the preparation was
        // called, not merely by the end of the turn.
        EXPECT_TRUE(calls.contains(QStringLiteral("prepare|shareAI|thinking=0"))) << calls.join(", ").toStdString();
    }
}

TEST_F(TurnRoutingTest, AnAnswerAboutAWorkingSetThatIsGoneIsRefused)
{
    setAssistantResults(chat, world, QStringLiteral("pdfs"), filesNamed({QStringLiteral("tax.pdf")}), {});
    AssistantPendingClarification q;
    q.originalRequest = QStringLiteral("move them");
    q.question = QStringLiteral("Where to?");
    q.missingField = QStringLiteral("destination");
    // A new random id cannot equal that of the set stored above, so the question looks as if it
    // was asked about results since replaced.
    q.resultSetID = QUuid::createUuid(); // an earlier working set
    chat.pendingClarification = q;
    // The question is held in the chat and in the session. Both copies must go, along with the
    // waiting phase, or the next message would be taken for another answer.
    chat.session.clarification = q;
    chat.session.phase = AssistantPhase::awaitingClarification;

    send(QStringLiteral("to Work"));
    ASSERT_EQ(chat.messages.size(), 2);
    EXPECT_EQ(chat.messages[0].text, QStringLiteral("to Work"));
    EXPECT_EQ(chat.messages[1].text, workingSetGoneReply);
    EXPECT_FALSE(chat.pendingClarification);
    EXPECT_FALSE(chat.session.clarification);
    EXPECT_EQ(chat.session.phase, AssistantPhase::idle);
    EXPECT_FALSE(chat.thinking);
    // Stays empty because the refused answer is neither joined to "move them" nor kept as a
    // request of its own.
    EXPECT_TRUE(chat.lastRequest.isEmpty());
}

TEST_F(TurnRoutingTest, AnAnswerResumesTheEarlierRequestShowingOnlyWhatWasTyped)
{
    AssistantPendingClarification q;
    q.originalRequest = QStringLiteral("explore");
    q.question = QStringLiteral("Which folder would you like me to explore?");
    q.missingField = QStringLiteral("folder");
    chat.pendingClarification = q;

    send(QStringLiteral("Docs"));
    // Built with the planner's own function, so the test fixes where the joined request goes and
    // not how it is worded.
    const QString resumed =
        AssistantTurnPlanner::resumedRequest(QStringLiteral("explore"), QStringLiteral("folder"), QStringLiteral("Docs"));
    ASSERT_EQ(chat.messages.size(), 1);
    EXPECT_EQ(chat.messages[0].text, QStringLiteral("Docs"));
    EXPECT_EQ(chat.lastRequest, resumed);
    EXPECT_EQ(calls, QStringList{QStringLiteral("model|") + resumed}) << "the whole earlier request is planned";
    EXPECT_FALSE(chat.pendingClarification);

}

// One chat is carried through all the steps: the overview offers the suggestions, one of them is
// run, a folder is explored, and the last interpretation is then corrected.
TEST_F(TurnRoutingTest, SuggestionsFoldersAndCorrections)
{
    routeWith(QStringLiteral("explore Docs"), plan(AssistantIntent::folderInventory, QStringLiteral("/h/docs")));
    ASSERT_FALSE(chat.session.suggestions.isEmpty());
    // Also the index of the next message to be added, used below to find the user's line for the
    // suggestion.
    const qsizetype before = chat.messages.size();

    // A suggestion asked for during a turn, or one not on offer, is ignored.
    chat.thinking = true;
    runSuggestion(chat, world, reading, QStringLiteral("largest-files"), route);
    chat.thinking = false;
    runSuggestion(chat, world, reading, QStringLiteral("no-such-id"), route);
    EXPECT_EQ(chat.messages.size(), before);

    runSuggestion(chat, world, reading, QStringLiteral("largest-files"), route);
    ASSERT_GT(chat.messages.size(), before);
    EXPECT_EQ(chat.messages[before].text, QStringLiteral("Largest files"));
    EXPECT_EQ(chat.lastRequest, QStringLiteral("Largest files"));
    EXPECT_EQ(chat.lastInterpretation->intent, AssistantIntent::scopedLargest);

    exploreFolder(chat, world, reading, QStringLiteral("/h/docs/work"), route);
    // The turn adds the user's line and then the reply, so the user's line is second from the end.
    // It shows only the folder's name, while lastRequest keeps the full path.
    const qsizetype shown = chat.messages.size() - 2;
    EXPECT_EQ(chat.messages[shown].text, QStringLiteral("Explore work"));
    EXPECT_EQ(chat.lastRequest, QStringLiteral("Explore /h/docs/work"));
    EXPECT_EQ(chat.lastInterpretation->intent, AssistantIntent::folderInventory);
    EXPECT_EQ(chat.lastInterpretation->rationale, QStringLiteral("Explore the selected folder."));

    // With no last request to return to, the correction takes the rationale of the last
    // interpretation as the original request.
    chat.lastRequest.clear();
    correctInterpretation(chat);
    ASSERT_TRUE(chat.pendingClarification);
    EXPECT_EQ(chat.pendingClarification->originalRequest, QStringLiteral("Explore the selected folder."));
    EXPECT_EQ(chat.pendingClarification->question, QStringLiteral("What should I do instead?"));
    EXPECT_EQ(chat.pendingClarification->choices,
              (QStringList{"Find files", "Explore a folder", "Answer a question", "Plan a file action"}));
}
