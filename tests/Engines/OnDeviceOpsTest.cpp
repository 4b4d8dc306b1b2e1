// The on-device operations against a scripted model: the prompts and
// instructions they send, how many requests a summary costs, and what each
// makes of failures, overflow, cancellation and a missing model.
#include "Model/Engines/OnDeviceChat.h"
#include "Model/Engines/OnDeviceSummaries.h"
#include "Model/Engines/TextPrefix.h"
#include "tests/Engines/ScriptedLocalModel.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using Depth = OnDeviceLLM::SummaryDepth;

namespace {

// These two texts are compared word for word, and the helpers below also use them to tell section
// requests from the abstract request. A changed wording in the product must be repeated here, or
// requests get sorted into the wrong group.
const QString kSectionInstructions = QStringLiteral(
    "Extract the key points of this document section in one factual sentence. No preamble, no markdown.");
const QString kAbstractInstructions = QStringLiteral(
    "You write a concise abstract for a file-search index. Given notes from sections of one document, write 2–3 "
    "factual sentences describing what the document is about and its core topics. No preamble, no markdown, no "
    "bullet points.");

// A text of `n` characters whose 8000-character sections start with A, B, C, D.
QString sectioned(int n)
{
    QString out;
    // Marks fall at 0, 8000, 16000 and so on. In a text of 30000 characters a D stands at 24000,
    // just past what a deep summary may read.
    for (int i = 0; i < n; ++i)
        out += QChar(i % 8000 == 0 ? 'A' + i / 8000 : 'x');
    return out;
}

// Answers each section with a note naming its first letter, the abstract
// with "ABSTRACT"; `failing` sections and the abstract (when `reduceFails`) fail.
void scriptNotes(ScriptedLocalModel& model, const QString& failing = {}, bool reduceFails = false)
{
    // Captures by value, since the function is stored in the model and outlives this call, along
    // with a default `failing` argument that is only a temporary.
    model.answer = [=](const QString& instructions, const QString& prompt) {
        // Tested before the letter, because the abstract's prompt is the list of notes and starts
        // with "Section", not with a section's mark.
        if (instructions == kAbstractInstructions)
            return reduceFails ? ScriptedReply::failed("busy") : ScriptedReply::ok("  ABSTRACT\n");
        const QString letter = prompt.left(1);
        if (failing.contains(letter))
            return ScriptedReply::failed("section failed");
        // The blanks and line break around the note are deliberate input: the expected prompts and
        // summaries contain the bare note, so each note has to be trimmed.
        return ScriptedReply::ok(" note " + letter + " \n");
    };
}

// Lengths of the section prompts in the order they were sent. Abstract requests are left out, so
// an expected list describes the splitting alone.
QList<qsizetype> sectionLengths(const ScriptedLocalModel& model)
{
    QList<qsizetype> out;
    for (const auto& r : model.requests) {
        if (r.instructions == kSectionInstructions)
            out << r.prompt.size();
    }
    return out;
}

} // namespace

TEST(OnDeviceSummariesTest, DeepSummaryMapsSectionsOfTheFirst24000CharactersThenReduces)
{
    struct Case {
        const char* what;
        int length;
        QString failing;
        bool reduceFails;
        QList<qsizetype> sections;
        std::optional<QString> summary;
        QString reducePrompt; // empty: no reduce request
    };
    // The abstract is only asked for when at least two notes survive. 9000 characters split into
    // 8000 and 1000; when B fails, the single note A is the result with no further request. In the
    // 24000 case C becomes "Section 2", because numbers are given to the surviving notes. If the
    // abstract itself fails, the notes joined by a space still make a summary; nothing at all
    // comes back only when no note survived.
    const QList<Case> cases{
        {"long text: three sections only", 30000, "", false, {8000, 8000, 8000}, "ABSTRACT",
         "Section 1: note A\nSection 2: note B\nSection 3: note C"},
        {"just over the threshold", 4001, "", false, {4001}, "note A", ""},
        {"failed section leaves no gap", 24000, "B", false, {8000, 8000, 8000}, "ABSTRACT",
         "Section 1: note A\nSection 2: note C"},
        {"one note left is returned as is", 9000, "B", false, {8000, 1000}, "note A", ""},
        {"reduce failure joins the notes", 16000, "", true, {8000, 8000}, "note A note B",
         "Section 1: note A\nSection 2: note B"},
        {"every section failed", 16000, "AB", false, {8000, 8000}, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedLocalModel model;
        scriptNotes(model, c.failing, c.reduceFails);
        EXPECT_EQ(OnDeviceSummaries::summarize(model, sectioned(c.length), Depth::deep), c.summary);
        EXPECT_EQ(sectionLengths(model), c.sections);
        QStringList reduce;
        for (const auto& r : model.requests) {
            if (r.instructions == kAbstractInstructions)
                reduce << r.prompt;
        }
        // Compares the whole list, so a second abstract request fails the case just as an
        // unexpected first one does.
        EXPECT_EQ(reduce, c.reducePrompt.isEmpty() ? QStringList{} : QStringList{c.reducePrompt});
        for (const auto& s : model.sessions)
            EXPECT_TRUE(s.tools.isEmpty());
    }
}

TEST(OnDeviceSummariesTest, BriefAndShortDeepTextsGetOneSentenceFromTheFirst6000Characters)
{
    const QString instructions = QStringLiteral(
        "You write terse, factual one-sentence summaries of file contents for a search index. No preamble, no "
        "markdown.");
    // 4000 is the longest deep text still handled this way; the 4001 case above already goes
    // through sections. The brief text is longer than the cut, so its prompt carries min(9000,
    // 6000) = 6000 characters, while the deep one is sent whole.
    for (const auto& [depth, length] : QList<QPair<Depth, int>>{{Depth::deep, 4000}, {Depth::brief, 9000}}) {
        ScriptedLocalModel model;
        model.otherwise = ScriptedReply::ok("\n  A tax return for 2023.  \n");
        const QString text = QString(length, QChar('t'));
        // The scripted answer has line breaks and spaces at both ends, and the summary must come
        // back without them.
        EXPECT_EQ(OnDeviceSummaries::summarize(model, text, depth), QStringLiteral("A tax return for 2023."));
        ASSERT_EQ(model.requests.size(), 1);
        EXPECT_EQ(model.requests[0].instructions, instructions);
        EXPECT_EQ(model.requests[0].prompt, "Summarize this file's content in one sentence:\n\n"
                                                + text.left(std::min(length, 6000)));
    }
}

TEST(OnDeviceSummariesTest, PrefixesCountUserPerceivedCharacters)
{
    // "é" written as e + combining accent is one character of two code units.
    const QString e = QStringLiteral("e\u0301");
    // Counting UTF-16 units would give 6 here. A cut made that way could also separate a letter
    // from its accent.
    EXPECT_EQ(TextPrefix::length(e.repeated(3)), 3);
    EXPECT_EQ(TextPrefix::prefix(e.repeated(5), 2), e.repeated(2));
    // Five characters in pieces of two come out as 2, 2 and 1: the remainder is kept as a shorter
    // last piece.
    EXPECT_EQ(TextPrefix::pieces(e.repeated(5), 2, 3), (QStringList{e.repeated(2), e.repeated(2), e}));
    // An empty text gives no pieces at all, not one empty piece, so there is nothing that could
    // turn into an empty section request.
    EXPECT_EQ(TextPrefix::pieces(QString(), 2, 3), QStringList{});

    ScriptedLocalModel model;
    const QString text = e.repeated(4001); // 8002 code units, yet only just over the threshold
    ASSERT_TRUE(OnDeviceSummaries::summarize(model, text, Depth::deep));
    // One request proves that characters are counted: split by code units, 8002 would exceed a
    // section of 8000 and lead to a second one.
    ASSERT_EQ(model.requests.size(), 1);
    EXPECT_EQ(model.requests[0].instructions, kSectionInstructions);
    EXPECT_EQ(model.requests[0].prompt, text);
}

TEST(OnDeviceSummariesTest, BriefingsFrameTheirPromptsAndKeepWhiteSpaceAnswersAsEmpty)
{
    ScriptedLocalModel model;
    // 20000 characters, of which the briefing may use the first 16000. The tail has a letter of
    // its own, so any of it that slipped into the prompt would show.
    const QString text = QString(16000, QChar('k')) + QString(4000, QChar('z'));
    model.otherwise = ScriptedReply::ok("  Overview.\n\n**Key points**\n- one\n");
    // Only the ends are trimmed; the blank line inside the markdown has to survive.
    EXPECT_EQ(OnDeviceSummaries::deepAnalyze(model, text, "plan.pdf"),
              QStringLiteral("Overview.\n\n**Key points**\n- one"));
    ASSERT_EQ(model.requests.size(), 1);
    EXPECT_EQ(model.requests[0].prompt,
              "File name: plan.pdf\n\nContent:\n\n" + QString(16000, QChar('k')) + "\n\nWrite the briefing.");
    // Only the opening of the instructions is compared, so the wording after it can change without
    // touching this test.
    EXPECT_TRUE(model.requests[0].instructions.startsWith(
        "You are a careful analyst writing a briefing on a single file for its owner. Reply in short markdown: a "
        "2–3 sentence overview, then a line '**Key points**' followed by 3–6 bullet points capturing the most "
        "important specifics — names, numbers"));

    // An answer of pure white space is still an answer: the result holds an empty string. The
    // failures further down give nullopt, and callers can tell the two apart.
    model.otherwise = ScriptedReply::ok(" \n\t ");
    EXPECT_EQ(OnDeviceSummaries::corpusReduce(model, "Condense these."), QString(""));
    EXPECT_EQ(model.requests.last().prompt, "Condense these.");
    EXPECT_EQ(model.requests.last().instructions,
              "You are an analyst writing briefings across a user's files. Factual, concise markdown. No preamble.");
    EXPECT_EQ(OnDeviceSummaries::deepAnalyze(model, "x", "a"), QString(""));
    EXPECT_EQ(OnDeviceSummaries::summarize(model, "x", Depth::brief), QString(""));

    // The same three operations again, now with a failing model: each has to report nullopt rather
    // than an empty text or the reason for the failure.
    model.otherwise = ScriptedReply::failed("gone");
    EXPECT_EQ(OnDeviceSummaries::deepAnalyze(model, "x", "a"), std::nullopt);
    EXPECT_EQ(OnDeviceSummaries::corpusReduce(model, "x"), std::nullopt);
    EXPECT_EQ(OnDeviceSummaries::summarize(model, "x", Depth::brief), std::nullopt);
}

TEST(OnDeviceSummariesTest, DepthOffAndNoModelNeverAskTheModel)
{
    ScriptedLocalModel model;
    // Here the model is still available, so the refusal comes from the depth alone. The checks
    // after it take the model away instead.
    EXPECT_EQ(OnDeviceSummaries::summarize(model, "some text", Depth::off), std::nullopt);
    model.state = LocalModel::Availability::noModel;
    EXPECT_EQ(OnDeviceSummaries::summarize(model, QString(9000, 'x'), Depth::deep), std::nullopt);
    EXPECT_EQ(OnDeviceSummaries::summarize(model, "x", Depth::brief), std::nullopt);
    EXPECT_EQ(OnDeviceSummaries::deepAnalyze(model, "x", "a.txt"), std::nullopt);
    EXPECT_EQ(OnDeviceSummaries::corpusReduce(model, "x"), std::nullopt);
    // The results alone would not show whether a request was made and failed; the empty list does,
    // for all the calls above.
    EXPECT_TRUE(model.requests.isEmpty());
}

TEST(OnDeviceChatTest, PlannerReturnsTheRawAnswer)
{
    ScriptedLocalModel model;
    model.otherwise = ScriptedReply::ok("  Here: {\"intent\":\"find\"}\n");
    // Neither trimmed nor parsed: the text around the JSON object comes back too, so whoever calls
    // the planner has to find the object in it.
    EXPECT_EQ(OnDeviceChat::planAssistantTurn(model, "plan this"), QStringLiteral("  Here: {\"intent\":\"find\"}\n"));
    EXPECT_EQ(model.requests[0].instructions,
              "You are an intent planner for a local file assistant. Return only the requested JSON object. Never "
              "answer the user's question and never claim a filesystem action happened.");
    EXPECT_TRUE(model.sessions[0].tools.isEmpty());

    // Overflow is noticed by the model, so it costs a request, while a missing model is noticed
    // before asking. That is why the count at the end is 2 after three calls.
    model.otherwise = ScriptedReply::overflow();
    EXPECT_EQ(OnDeviceChat::planAssistantTurn(model, "plan this"), std::nullopt);
    model.state = LocalModel::Availability::notEnoughMemory;
    EXPECT_EQ(OnDeviceChat::planAssistantTurn(model, "plan this"), std::nullopt);
    EXPECT_EQ(model.requests.size(), 2);
}

TEST(OnDeviceChatTest, ChatTurnAnswersFlagsOverflowAndApologises)
{
    struct Case {
        const char* what;
        ScriptedReply script;
        OnDeviceChat::ChatReply expected;
    };
    // The flag is set for overflow alone, and the text is then empty. Other failures are put into
    // the text as an apology with the flag false, with the reason in brackets only if there is
    // one.
    const QList<Case> cases{
        {"answer unchanged", ScriptedReply::ok(" See [a.pdf].\n"), {" See [a.pdf].\n", false}},
        {"overflow", ScriptedReply::overflow(), {"", true}},
        {"error with a reason", ScriptedReply::failed("the model stopped"),
         {"Sorry — I hit an error answering that. (the model stopped)", false}},
        {"error without a reason", ScriptedReply::failed(), {"Sorry — I hit an error answering that.", false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedLocalModel model;
        model.otherwise = c.script;
        // The tool set's second callback and the activity callback are left empty, so a chat that
        // calls no tools has to work without them.
        const auto session = OnDeviceChat::makeChatSession(model, {[](auto&&...) { return ToolAnswer{}; }, {}}, {});
        ASSERT_TRUE(session);
        EXPECT_EQ(OnDeviceChat::chatRespond(model, session.get(), "what is in a.pdf?"), c.expected);
        // The question goes to the model exactly as typed, with no framing added, and is asked
        // once.
        EXPECT_EQ(model.prompts(), QStringList{"what is in a.pdf?"});
    }
}

TEST(OnDeviceChatTest, ChatSessionsCarryTheirInstructionsToolsAndStepCap)
{
    ScriptedLocalModel model;
    QStringList activity;
    QStringList dispatched;
    // A tool answer has two parts that go separate ways: "3 files" is the output given to the
    // model, "Listing scope" is the line shown as activity.
    const OnDeviceChat::ChatToolSet tools{[&](const QString& name, const QJsonObject&) {
                                            dispatched << name;
                                            return ToolAnswer{"3 files", "Listing scope"};
                                        },
                                        [] { return false; }};
    model.otherwise = ScriptedReply::ok("Three files.");
    // The scripted model makes this call before it gives its answer, so one chatRespond covers the
    // whole round trip.
    model.otherwise.toolCalls = {{"list_scope", {}}};
    // The activity line arrives while the tool's output is still on its way to the model.
    const auto session = OnDeviceChat::makeChatSession(model, tools, [&](const QString& l) {
        // Notes how many outputs the model had received at that moment. The expected 0 pins the
        // order: the activity line is reported first, the output is delivered after it.
        activity << l + QStringLiteral(" (outputs delivered: %1)").arg(model.toolOutputs.size());
    });
    ASSERT_TRUE(session);
    EXPECT_EQ(OnDeviceChat::chatRespond(model, session.get(), "what's in scope?").text, "Three files.");
    EXPECT_EQ(dispatched, QStringList{"list_scope"});
    EXPECT_EQ(activity, QStringList{"Listing scope (outputs delivered: 0)"});
    EXPECT_EQ(model.toolOutputs, QStringList{"3 files"});
    EXPECT_EQ(model.sessions[0].maxToolSteps, OnDeviceChat::kChatToolSteps);
    EXPECT_EQ(model.sessions[0].instructions, OnDeviceChat::chatInstructions());
    // Counted with the second callback returning false. Adding or removing a chat tool means
    // changing this number.
    EXPECT_EQ(model.sessions[0].tools.size(), 12);
    EXPECT_TRUE(OnDeviceChat::chatInstructions().startsWith(
        "You are a helpful assistant answering questions about the user's own files.\nMessages may include"));

    // A tool loop that never ends is cut at the cap.
    model.otherwise.toolCalls = QList<QPair<QString, QJsonObject>>(20, {"list_scope", {}});
    // The call from the first turn is still in the list and would make the count one too high.
    dispatched.clear();
    OnDeviceChat::chatRespond(model, session.get(), "again");
    EXPECT_EQ(dispatched.size(), OnDeviceChat::kChatToolSteps);
}

TEST(OnDeviceChatTest, ChatWithoutASessionExplainsWithoutAskingTheModel)
{
    ScriptedLocalModel model;
    model.state = LocalModel::Availability::noModel;
    // Without a usable model there is no session, and the null pointer is a legal argument to
    // chatRespond, which turns the model's state into a message for the user.
    EXPECT_EQ(OnDeviceChat::makeChatSession(model, {}, {}), nullptr);
    EXPECT_EQ(OnDeviceChat::chatRespond(model, nullptr, "hi"),
              (OnDeviceChat::ChatReply{LocalModel::message(LocalModel::Availability::noModel), false}));
    model.state = LocalModel::Availability::modelUnreadable;
    EXPECT_EQ(OnDeviceChat::chatRespond(model, nullptr, "hi").text,
              LocalModel::message(LocalModel::Availability::modelUnreadable));
    // With the model available, a null session can only mean that no chat was started, so this
    // case has a text of its own instead of an availability message.
    model.state = LocalModel::Availability::available;
    EXPECT_EQ(OnDeviceChat::chatRespond(model, nullptr, "hi").text,
              "On-device chat has no conversation open — start a new chat.");
    EXPECT_TRUE(model.requests.isEmpty());
}

TEST(OnDeviceChatTest, StreamingHandsOutWholeSnapshotsAndEndsTrimmed)
{
    ScriptedLocalModel model;
    // The second argument lists the snapshots to stream. The last one ends in blanks, which shows
    // where trimming applies: snapshots are passed on as they come, and only the returned text is
    // trimmed.
    model.otherwise = ScriptedReply::ok("Hello world \n", {"Hel", "Hello", "Hello world \n"});
    QStringList partials;
    EXPECT_EQ(OnDeviceChat::oneShotStreaming(model, "Write.", "Greet", [&](const QString& t) { partials << t; }),
              QStringLiteral("Hello world"));
    EXPECT_EQ(partials, (QStringList{"Hel", "Hello", "Hello world \n"}));
    EXPECT_EQ(model.requests[0].instructions, "Write.");
    EXPECT_TRUE(model.sessions[0].tools.isEmpty());

    model.otherwise = ScriptedReply::ok("  \n", {"  \n"});
    // Blank text gives an empty string, not nullopt. The callback is empty here although a
    // snapshot is streamed, so it must be checked before it is called.
    EXPECT_EQ(OnDeviceChat::oneShotStreaming(model, "Write.", "p", {}), QString(""));

    model.otherwise = ScriptedReply::failed("lost");
    // The stream breaks off after one snapshot. The text already shown stays shown, but it is not
    // passed off as the result.
    model.otherwise.snapshots = {"Par"};
    partials.clear();
    EXPECT_EQ(OnDeviceChat::oneShotStreaming(model, "Write.", "p", [&](const QString& t) { partials << t; }),
              std::nullopt);
    EXPECT_EQ(partials, QStringList{"Par"});
}

TEST(OnDeviceChatTest, CancellingAStreamGivesNothingAfterTheNextSnapshot)
{
    ScriptedLocalModel model;
    model.otherwise = ScriptedReply::ok("one two three", {"one", "one two", "one two three"});
    // Set from inside the callback and read by the streaming call. The first snapshot raises it,
    // so "one two" must not be handed out although it is scripted.
    std::atomic_bool cancel = false;
    QStringList partials;
    const auto result = OnDeviceChat::oneShotStreaming(
        model, "Write.", "p",
        [&](const QString& t) {
            partials << t;
            cancel = true;
        },
        &cancel);
    EXPECT_EQ(result, std::nullopt);
    EXPECT_EQ(partials, QStringList{"one"});

    // A model that ignores the cancel flag still ends in nothing, and hands
    // out no further text.
    class Stubborn : public ScriptedLocalModel {
        std::unique_ptr<LocalSession> makeSession(const QString& i, QList<LocalTool> t, int s) override
        {
            // Wraps the scripted session and passes null in place of the cancel flag, so the inner
            // session streams all its snapshots. The only thing left to stop them is the check
            // made by oneShotStreaming itself.
            struct Session : LocalSession {
                std::unique_ptr<LocalSession> inner;
                LocalReply respond(const QString& p, const std::function<void(const QString&)>& snap,
                                   const std::atomic_bool*) override
                {
                    return inner->respond(p, snap, nullptr);
                }
                LocalReply respondStructured(const QString& p, const QJsonObject& s, const std::atomic_bool*) override
                {
                    return inner->respondStructured(p, s, nullptr);
                }
            };
            auto out = std::make_unique<Session>();
            // The qualified name calls the base version; an unqualified call would come back to
            // this override without end. The wrapper owns the session it gets.
            out->inner = ScriptedLocalModel::makeSession(i, std::move(t), s);
            return out;
        }
    } stubborn;
    stubborn.otherwise = model.otherwise;
    // The first half left the flag raised. Without the reset this call would start out cancelled
    // and never reach its first snapshot.
    cancel = false;
    partials.clear();
    EXPECT_EQ(OnDeviceChat::oneShotStreaming(
                  stubborn, "Write.", "p",
                  [&](const QString& t) {
                      partials << t;
                      cancel = true;
                  },
                  &cancel),
              std::nullopt);
    // The session ran to its end, yet the caller saw a single snapshot and got no result, the same
    // as with a model that obeys the flag.
    EXPECT_EQ(partials, QStringList{"one"});
}

TEST(OnDeviceChatTest, StudioAnalysisOffersItsToolsAndReturnsTheRawAnswer)
{
    ScriptedLocalModel model;
    QStringList activity;
    QList<QPair<QString, QJsonObject>> dispatched;
    OnDeviceChat::StudioToolSet tools;
    tools.run = [&](const QString& name, const QJsonObject& args) {
        dispatched.append({name, args});
        return ToolAnswer{"media/chart-1.png", "Rendering chart"};
    };
    // Only sqlFound is set and pythonReady stays empty, which has to count as not ready: the list
    // below has neither SQL nor Python among its tools.
    tools.sqlFound = [] { return false; };
    model.otherwise = ScriptedReply::ok(" Done. \n");
    // The model names its argument specJSON, while the dispatcher is expected to receive
    // spec_json. The name is translated on the way and the value, itself a JSON text, is passed on
    // unchanged.
    model.otherwise.toolCalls = {{"render_chart", {{"specJSON", "{\"type\":\"bar\"}"}}}};
    // Like the planner's answer, the analysis comes back untrimmed, with its blanks and line
    // break.
    EXPECT_EQ(OnDeviceChat::studioAnalyze(model, tools, "Analyse.", "Chart sales",
                                          [&](const QString& l) { activity << l; }),
              QStringLiteral(" Done. \n"));
    ASSERT_EQ(model.sessions.size(), 1);
    EXPECT_EQ(model.sessions[0].toolNames(),
              (QStringList{"list_sources", "read_chunk", "retrieve_passages", "render_chart", "render_map"}));
    EXPECT_EQ(model.sessions[0].maxToolSteps, OnDeviceChat::kStudioToolSteps);
    EXPECT_EQ(model.sessions[0].instructions, "Analyse.");
    ASSERT_EQ(dispatched.size(), 1);
    EXPECT_EQ(dispatched[0].second, (QJsonObject{{"spec_json", "{\"type\":\"bar\"}"}}));
    EXPECT_EQ(activity, QStringList{"Rendering chart"});

    tools.sqlFound = [] { return true; };
    tools.pythonReady = [] { return true; };
    OnDeviceChat::studioAnalyze(model, tools, "Analyse.", "again", {});
    // The optional tools come after the five basic ones, so mid(5) leaves just them. The index is
    // 1 because each analysis opens a session of its own.
    EXPECT_EQ(model.sessions[1].toolNames().mid(5), (QStringList{"sql_query", "run_python"}));

    model.otherwise = ScriptedReply::failed("x");
    EXPECT_EQ(OnDeviceChat::studioAnalyze(model, tools, "Analyse.", "p", {}), std::nullopt);
    model.state = LocalModel::Availability::noModel;
    // Taken after the failed analysis, which did reach the model. The comparison at the end
    // therefore covers only the two calls made without a model.
    const auto before = model.requests.size();
    EXPECT_EQ(OnDeviceChat::studioAnalyze(model, tools, "Analyse.", "p", {}), std::nullopt);
    EXPECT_EQ(OnDeviceChat::oneShotStreaming(model, "Write.", "p", {}), std::nullopt);
    EXPECT_EQ(model.requests.size(), before);
}
