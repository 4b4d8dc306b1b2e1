// Brief triage: the two texts sent to the model, the reading of its reply
// (questions, a plan, or nothing) and the question message.
#include "Model/Studio/StudioTriage.h"

#include "tests/Studio/GoldenText.h"

#include <gtest/gtest.h>

using namespace StudioTriage;

// Pins the pure text functions of StudioTriage with literal inputs and whole expected outputs, so
// no model or network is involved. The texts that go out are checked first, then the reading of a
// reply, and then run, which joins them: it hands both texts to a callback and reads what comes
// back. The run test builds its expected messages with systemText and userText themselves, so it
// proves the wiring, while the exact wording is held by the tests before it.
TEST(StudioTriage, SystemTextGoldenFiles)
{
    EXPECT_TRUE(GoldenText::matches(QStringLiteral("triage-system-questions.txt"), systemText(true)));
    EXPECT_TRUE(GoldenText::matches(QStringLiteral("triage-system-plan-only.txt"), systemText(false)));
    // These fragments hold the JSON shape that readReply depends on, apart from the golden files:
    // the keys "questions" and "plan", each with an array of texts.
    EXPECT_TRUE(systemText(true).contains(QStringLiteral(" reply {\"questions\": [\"…\"]} with 1-3 short")));
    EXPECT_TRUE(systemText(false).contains(QStringLiteral("\nOtherwise reply {\"plan\": [\"…\"]} with 3-6 short")));
    // The word must be absent from the whole plan-only text, not just from its reply format, so a
    // model that may not ask is never told that asking exists.
    EXPECT_FALSE(systemText(false).contains(QStringLiteral("questions")));
}

TEST(StudioTriage, UserTextNamesTheChoicesAndAtMost24Sources)
{
    QStringList thirty;
    for (int i = 1; i <= 30; ++i)
        thirty << QStringLiteral("file%1.pdf").arg(i);
    // Leaves file1.pdf to file24.pdf. The expected text goes straight from file24.pdf to the BRIEF
    // line, so the six dropped names leave no "and more" marker.
    QStringList first24 = thirty.mid(0, 24);

    struct Case {
        const char* name;
        // Filled by position: title, format, brand, sources, brief. Each missing value has its own
        // word: an empty title gives "untitled", no format "unspecified", and no brand or an empty
        // source list "none".
        Input input;
        QString text;
    } cases[] = {
        {"the example", {QStringLiteral("Q3 review"), QStringLiteral("A4"), std::nullopt, {}, QStringLiteral("Board pack")},
         QStringLiteral("DOCUMENT: Q3 review · FORMAT: A4 · BRAND: none\nSOURCE FILES PICKED: none\nBRIEF: Board pack")},
        {"nothing chosen", {QString(), std::nullopt, std::nullopt, {}, QStringLiteral("x")},
         QStringLiteral("DOCUMENT: untitled · FORMAT: unspecified · BRAND: none\nSOURCE FILES PICKED: none\nBRIEF: x")},
        {"a brand and two sources",
         {QStringLiteral("Deck"), QStringLiteral("16:9"), QStringLiteral("Acme"),
          {QStringLiteral("a.csv"), QStringLiteral("b.pdf")}, QStringLiteral("Sales deck")},
         QStringLiteral("DOCUMENT: Deck · FORMAT: 16:9 · BRAND: Acme\nSOURCE FILES PICKED: a.csv, b.pdf\nBRIEF: Sales deck")},
        {"30 sources", {QStringLiteral("D"), QStringLiteral("A4"), std::nullopt, thirty, QStringLiteral("r")},
         QStringLiteral("DOCUMENT: D · FORMAT: A4 · BRAND: none\nSOURCE FILES PICKED: ") + first24.join(QStringLiteral(", "))
             + QStringLiteral("\nBRIEF: r")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(userText(c.input), c.text) << c.name;
}

TEST(StudioTriage, ReadsTheReply)
{
    using Kind = Outcome::Kind;
    struct Case {
        const char* name;
        QString reply;
        // False stands for a brief whose questions were already answered; the same reply can then
        // give a different outcome.
        bool allowQuestions;
        // An empty {} is the "nothing" outcome, which a caller gets for unusable replies instead
        // of an error.
        Outcome outcome;
    } cases[] = {
        {"a plan of 8 steps gives the first 6",
         QStringLiteral(R"({"plan": ["1","2","3","4","5","6","7","8"]})"), true,
         {Kind::Plan, {"1", "2", "3", "4", "5", "6"}}},
        {"5 questions give the first 3, trimmed",
         QStringLiteral("{\"questions\": [\" Who reads it?\\n\", \"How long?\", \"Which year?\", \"d\", \"e\"]}"), true,
         {Kind::Questions, {"Who reads it?", "How long?", "Which year?"}}},
        {"questions win over a plan when allowed",
         QStringLiteral(R"({"plan": ["read"], "questions": ["Who?"]})"), true, {Kind::Questions, {"Who?"}}},
        {"questions are ignored for an answered brief",
         QStringLiteral(R"({"plan": ["read"], "questions": ["Who?"]})"), false, {Kind::Plan, {"read"}}},
        {"only questions for an answered brief: nothing", QStringLiteral(R"({"questions": ["Who?"]})"), false, {}},
        {"a markdown fence around the object",
         QStringLiteral("```json\n{\"plan\": [\"Read the CSV\", \"Chart revenue\"]}\n```"), true,
         {Kind::Plan, {"Read the CSV", "Chart revenue"}}},
        {"prose around the object", QStringLiteral("Sure — {\"plan\": [\"a\"]} hope that helps"), true,
         {Kind::Plan, {"a"}}},
        {"the last } before the first {", QStringLiteral("} {\"plan\": [\"a\"]"), true, {}},
        {"no braces", QStringLiteral("The brief is clear."), true, {}},
        {"not JSON", QStringLiteral("{plan: [a]}"), true, {}},
        {"an empty questions array falls through to the plan",
         QStringLiteral(R"({"questions": [], "plan": ["a"]})"), true, {Kind::Plan, {"a"}}},
        {"questions that are not all texts fall through",
         QStringLiteral(R"({"questions": ["a", 2], "plan": ["b"]})"), true, {Kind::Plan, {"b"}}},
        {"a plan that is not all texts: nothing", QStringLiteral(R"({"plan": ["a", null]})"), true, {}},
        {"a plan that is a text: nothing", QStringLiteral(R"({"plan": "read it"})"), true, {}},
        {"an empty object", QStringLiteral("{}"), true, {}},
        {"entries that trim to nothing stay",
         QStringLiteral(R"({"questions": ["  ", "Who?"]})"), true, {Kind::Questions, {"", "Who?"}}},
    };
    // The whole outcome is compared, so a right list of texts under the wrong kind still fails.
    for (const Case& c : cases)
        EXPECT_EQ(readReply(c.reply, c.allowQuestions), c.outcome) << c.name;
}

TEST(StudioTriage, RunSendsSystemThenUserAndTreatsFailureAsNoTriage)
{
    const Input in{QStringLiteral("Q3 review"), QStringLiteral("A4"), std::nullopt, {}, QStringLiteral("Board pack")};
    QList<Message> sent;
    // The callback stands in for the model. It copies the messages out, and since sent is read
    // right after run returns, run has to call it before returning.
    const Outcome plan = run(in, false, [&sent](const QList<Message>& messages) -> std::optional<QString> {
        sent = messages;
        return QStringLiteral(R"({"plan": ["Outline", "Write"]})");
    });
    // The extra parentheses keep the commas inside the braces from being taken as separate macro
    // arguments.
    EXPECT_EQ(plan, (Outcome{Outcome::Kind::Plan, {"Outline", "Write"}}));
    // ASSERT ends the test here on a wrong size, because the indexing below would otherwise read
    // past the list.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0], (Message{QStringLiteral("system"), systemText(false)}));
    EXPECT_EQ(sent[1], (Message{QStringLiteral("user"), userText(in)}));

    EXPECT_EQ(run(in, true, [](const QList<Message>&) { return std::optional<QString>(); }), Outcome{});
    // A default-built Complete has nothing to call, so run has to notice that before using it.
    EXPECT_EQ(run(in, true, Complete()), Outcome{});
}

TEST(StudioTriage, QuestionMessageNumbersTheQuestions)
{
    // Numbering starts at 1, a blank line parts the intro from the list, and no line break follows
    // the last question.
    EXPECT_EQ(questionsMessage({QStringLiteral("Who is the audience?"), QStringLiteral("How long?"),
                                QStringLiteral("Which quarter?")}),
              QStringLiteral("Quick questions before I build this — answer in one message and I'll get going:\n\n"
                             "1. Who is the audience?\n2. How long?\n3. Which quarter?"));
}
