// The Insights briefing: the note line of each file, how the cloud and
// on-device reduces batch the notes and what they answer when requests fail,
// and whole runs on the three faked engines (one answer carrying the run's
// activity lines, the busy flag cleared).
#include "Model/Assistant/InsightsBriefing.h"

#include "tests/Assistant/AnswerFixture.h"

#include <deque>

namespace {

using AppStateTypes::ChatEngine;

// A reducer that answers at once from a script and records what it was asked.
struct ScriptedReducer {
    // Kept in the order of the requests, so when a fusion is asked for, its prompt is the last
    // one.
    QStringList prompts;
    QStringList lines; // activity lines, with "> " before each request
    // Used up from the front, one per request. A nullopt entry stands for a failed request; once
    // the queue is empty, every further request gets `otherwise`.
    std::deque<std::optional<QString>> answers;
    std::optional<QString> otherwise = QStringLiteral("brief");

    // Both callbacks capture this, so the ScriptedReducer has to outlive the Reducer made from it.
    InsightsBriefing::Reducer reducer()
    {
        InsightsBriefing::Reducer r;
        r.activity = [this](const QString& line) { lines << line; };
        r.ask = [this](const QString& prompt, InsightsBriefing::Reducer::Answered answered) {
            prompts << prompt;
            lines << QStringLiteral("> request");
            std::optional<QString> answer = otherwise;
            if (!answers.empty()) {
                // The entry is taken off the queue before answered() runs, because answered() can
                // lead straight to the next request while this call is still open. Removed later,
                // the same entry would answer that request too.
                answer = answers.front();
                answers.pop_front();
            }
            answered(answer);
        };
        return r;
    }
};

// `count` notes of exactly `chars` characters each.
QStringList notes(int count, int chars)
{
    QStringList out;
    for (int i = 0; i < count; ++i) {
        const QString head = QStringLiteral("f%1.txt: ").arg(i);
        // The filler makes up the rest: "f0.txt: " has 8 characters, so a note of 9,999 gets 9,991
        // times x. `chars` must not be smaller than the head, or the filler length turns negative.
        out << head + QString(chars - head.size(), QLatin1Char('x'));
    }
    return out;
}

QString reduceCloud(ScriptedReducer& r, const QStringList& notes)
{
    // Reading `out` right after the call works because ScriptedReducer answers inside ask(), so
    // the whole chain of requests is finished when reduceViaCloud returns. A reducer that answered
    // later would write to a variable that is gone.
    QString out;
    InsightsBriefing::reduceViaCloud(notes, "INSTR", "gpt-x", r.reducer(), [&](const QString& t) { out = t; });
    return out;
}

QString reduceDevice(ScriptedReducer& r, const QStringList& notes)
{
    // Relies on immediate answers in the same way; if no result is delivered, the string stays
    // empty and the comparison in the test fails.
    QString out;
    InsightsBriefing::reduceOnDevice(notes, "INSTR", r.reducer(), [&](const QString& t) { out = t; });
    return out;
}

} // namespace

TEST(InsightsBriefingNotes, EachFileGivesItsSummaryOrWhatIsKnownOfIt)
{
    // Held until the end of the test, since expected texts such as "2.4 MB" and "1,234" depend on
    // the number format of the locale.
    PinnedLocale locale;
    ScannedFile f;
    f.name = "q3.pdf";
    f.ext = "pdf";
    f.size = 2'400'000;
    EXPECT_EQ(InsightsBriefing::noteLine(f, SQLiteStore::Analysis{"Quarterly figures.", {}, "text"}),
              "q3.pdf: Quarterly figures.");
    // An empty summary counts as not enriched even though a tag is stored, and the tag isn't used
    // in its place.
    EXPECT_EQ(InsightsBriefing::noteLine(f, SQLiteStore::Analysis{"", {"Q3"}, "text"}),
              "q3.pdf (pdf, 2.4 MB): not yet enriched — content unknown");
    f.name = "Makefile";
    // Without an extension the word "file" takes its place, and a size of 1 gives the singular
    // "byte".
    f.ext.clear();
    f.size = 1;
    EXPECT_EQ(InsightsBriefing::noteLine(f, std::nullopt), "Makefile (file, 1 byte): not yet enriched — content unknown");

    EXPECT_EQ(InsightsBriefing::collectedLine(1234, 400), "Collected 1,234 cached summaries of 400 files");
    EXPECT_EQ(InsightsBriefing::briefingRequest(1234), "Review and summarize these 1,234 files.");
    EXPECT_EQ(InsightsBriefing::smallScopeRequest(24),
              "Review these 24 documents and write a combined summary: what each document covers, then the shared "
              "themes, then anything notable or inconsistent between them.");
    EXPECT_TRUE(InsightsBriefing::instruction(400).startsWith("Below are one-line summaries of 400 of the user's files."));
}

TEST(InsightsBriefingCloud, OneRequestUpTo90000CharactersElseBatchesOf250AndAFusion)
{
    {
        // 9 notes and their 8 line breaks: exactly 90,000 characters.
        ScriptedReducer r;
        r.otherwise = "the briefing";
        QStringList fits = notes(9, 9999);
        // Nine notes of 9,999 characters make 89,991, and the 8 line breaks bring that to 89,999.
        // This one character lands exactly on the limit, which still goes out as a single request.
        fits.last() += 'x';
        ASSERT_EQ(fits.join('\n').size(), 90000);
        EXPECT_EQ(reduceCloud(r, fits), "the briefing");
        EXPECT_EQ(r.lines, (QStringList{"Reducing 9 summaries via gpt-x", "> request"}));
        ASSERT_EQ(r.prompts.size(), 1);
        // Compared inside EXPECT_TRUE, so a mismatch doesn't print two strings of 90,000
        // characters.
        EXPECT_TRUE(r.prompts[0] == "INSTR\n\nFILE SUMMARIES:\n" + fits.join('\n'));
    }
    {
        // One character more: batches, even of fewer than 250 notes.
        ScriptedReducer r;
        QStringList over = notes(9, 9999);
        // Two extra characters give 90,001. Length alone now forces the batch route, although nine
        // notes are far below 250.
        over.last() += "xx";
        // The first entry answers the batch and the second the fusion, which is requested even
        // when there is only one brief.
        r.answers = {"b1", QString("fused")};
        EXPECT_EQ(reduceCloud(r, over), "fused");
        EXPECT_EQ(r.lines, (QStringList{"Reducing batch 1 (9 files) via gpt-x", "> request", "Fusing 1 batch briefs",
                                        "> request"}));
        ASSERT_EQ(r.prompts.size(), 2);
        EXPECT_TRUE(r.prompts[0] == "Condense these file summaries into 5-8 factual bullet points:\n" + over.join('\n'));
        EXPECT_EQ(r.prompts[1], "INSTR\n\nSECTION NOTES:\nb1");
    }
    {
        ScriptedReducer r;
        r.answers = {"b1", "b2", QString("fused")};
        // 251 notes of 400 characters are 100,400 before line breaks, so they don't fit one
        // request. The first 250 fill a batch and the last note gets its own.
        EXPECT_EQ(reduceCloud(r, notes(251, 400)), "fused");
        EXPECT_EQ(r.lines, (QStringList{"Reducing batch 1 (250 files) via gpt-x", "> request",
                                        "Reducing batch 2 (1 files) via gpt-x", "> request", "Fusing 2 batch briefs",
                                        "> request"}));
        // The briefs stand in batch order with a blank line between them.
        EXPECT_EQ(r.prompts.last(), "INSTR\n\nSECTION NOTES:\nb1\n\nb2");
    }
}

TEST(InsightsBriefingCloud, FailedRequests)
{
    {
        ScriptedReducer r;
        r.otherwise = std::nullopt;
        EXPECT_EQ(reduceCloud(r, notes(3, 100)), "The model couldn't produce a summary.");
    }
    {
        // Every batch fails: the fusion is still asked, with an empty section.
        ScriptedReducer r;
        // 300 notes of 400 characters are 120,000, which gives batches of 250 and 50. The two
        // failures belong to those batches and the third answer to the fusion.
        r.answers = {std::nullopt, std::nullopt, QString("from nothing")};
        EXPECT_EQ(reduceCloud(r, notes(300, 400)), "from nothing");
        EXPECT_EQ(r.prompts.size(), 3);
        EXPECT_EQ(r.prompts.last(), "INSTR\n\nSECTION NOTES:\n");
        EXPECT_TRUE(r.lines.contains("Fusing 0 batch briefs"));
    }
    {
        ScriptedReducer r;
        // The second batch fails and so does the fusion. The cloud route then gives its fixed text
        // and drops b1, whereas the on-device route falls back to the briefs it has.
        r.answers = {QString("b1"), std::nullopt, std::nullopt};
        EXPECT_EQ(reduceCloud(r, notes(300, 400)), "The model couldn't produce a summary.");
        EXPECT_TRUE(r.lines.contains("Fusing 1 batch briefs")) << "a failed batch is left out";
    }
}

TEST(InsightsBriefingOnDevice, BatchesOfAtMost8000Characters)
{
    // Each case pairs the lengths of the notes with the number of notes expected in each batch.
    // Two notes of 4,000 share a batch although a line break between them would make 8,001, so the
    // limit counts the notes alone. In {100, 9000, 100, 100} the long note closes the first batch,
    // fills the second by itself, and the last two share the third.
    const struct {
        const char* what;
        QList<int> sizes;
        QList<int> batchSizes;
    } cases[] = {
        {"8,000 characters in all: one batch", {4000, 4000}, {2}},
        {"one more: two", {4000, 4001}, {1, 1}},
        {"a 9,000-character note alone, the next starts anew", {100, 9000, 100, 100}, {1, 1, 2}},
        {"a long note first", {9000, 100}, {1, 1}},
        {"nothing: one empty batch", {}, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList given;
        for (int size : c.sizes)
            given << QString(size, QLatin1Char('n'));
        QList<int> sizes;
        // For no notes at all this loop still runs once, with an empty batch, which is why that
        // case expects {0} and not an empty list.
        for (const QStringList& batch : InsightsBriefing::onDeviceBatches(given))
            sizes << int(batch.size());
        EXPECT_EQ(sizes, c.batchSizes);
    }
}

TEST(InsightsBriefingOnDevice, OneBatchOneRequestElseCondensedAndFusedWithFallBacks)
{
    {
        // 30 notes of 100 characters come to 3,000, well inside one batch, so the notes go
        // straight into the final prompt without being condensed.
        ScriptedReducer r;
        r.otherwise = "briefing";
        EXPECT_EQ(reduceDevice(r, notes(30, 100)), "briefing");
        EXPECT_EQ(r.lines, (QStringList{"Reducing 30 summaries on-device", "> request"}));
        EXPECT_TRUE(r.prompts[0].startsWith("INSTR\n\nFILE SUMMARIES:\nf0.txt: "));
    }
    {
        ScriptedReducer r;
        r.otherwise = std::nullopt;
        EXPECT_EQ(reduceDevice(r, notes(3, 100)), "On-device summarization isn't available right now.");
    }
    {
        // 20 notes of 1,000 characters: 8 + 8 + 4.
        ScriptedReducer r;
        // The second batch fails. Its activity line still counts towards "of 3", but the fusion is
        // announced with 2 briefs, and b1 and b3 follow each other in the prompt without a gap.
        r.answers = {QString("b1"), std::nullopt, QString("b3"), QString("fused")};
        EXPECT_EQ(reduceDevice(r, notes(20, 1000)), "fused");
        EXPECT_EQ(r.lines, (QStringList{"Reducing batch 1 of 3 (8 files) on-device", "> request",
                                        "Reducing batch 2 of 3 (8 files) on-device", "> request",
                                        "Reducing batch 3 of 3 (4 files) on-device", "> request",
                                        "Fusing 2 batch briefs", "> request"}));
        EXPECT_EQ(r.prompts.last(), "INSTR\n\nSECTION NOTES:\nb1\n\nb3");
    }
    {
        ScriptedReducer r;
        // Three briefs succeed and only the fourth request, the fusion, fails. The user then gets
        // the briefs themselves, joined by blank lines.
        r.answers = {QString("b1"), QString("b2"), QString("b3"), std::nullopt};
        EXPECT_EQ(reduceDevice(r, notes(20, 1000)), "b1\n\nb2\n\nb3") << "the fusion failed: the briefs";
    }
    {
        ScriptedReducer r;
        // Every batch fails, so the run ends after three requests. The cloud route would still ask
        // for a fusion here, with an empty section.
        r.otherwise = std::nullopt;
        EXPECT_EQ(reduceDevice(r, notes(20, 1000)), "On-device summarization isn't available right now.");
        EXPECT_EQ(r.prompts.size(), 3) << "no fusion without briefs";
    }
}

// Whole runs, on the faked engines, over files of a real index.
class InsightsBriefingRun : public AnswerFixture {
protected:
    // The thirty files each run covers, filled in SetUp and copied into the Run by brief().
    QList<ScannedFile> scope;

    void SetUp() override
    {
        // The base class is set up first, before the steps below add files to the store and a
        // message to the chat.
        AnswerFixture::SetUp();
        insights = true;
        // The numbers are padded to two digits, doc00.txt to doc29.txt, and the files are empty,
        // hence the "0 bytes" in the expected notes.
        for (int i = 0; i < 30; ++i)
            scope << addFile(QStringLiteral("doc%1.txt").arg(i, 2, 10, QLatin1Char('0')), QByteArray());
        // Only doc00 to doc03 get a summary. That makes "4 cached summaries of 30 files", and from
        // doc04 on the notes say that the content is unknown.
        for (int i = 0; i < 4; ++i)
            store.saveAnalysis(scope[i].path, QStringLiteral("Summary %1.").arg(i), {}, "text");
        chat.messages << ChatMsg{QUuid::createUuid(), ChatMsg::Role::user, "Review and summarize these 30 files.", {}, {}};
        // Puts the chat in the state of a question still waiting for its answer. The run has to
        // clear the flag, so the tests set it again before each further run.
        chat.thinking = true;
    }

    // Starts a run and returns after waiting for its answer. The model, server or agent must be
    // scripted before the call, because the requests are made during it.
    void brief(ChatEngine engine, const QString& title = QString())
    {
        InsightsBriefing::Run run;
        run.scope = scope;
        run.engine = engine;
        run.engineTitle = title;
        // The aliasing constructor with an empty owner gives a shared_ptr that points at the
        // fixture's store without owning it. An owning pointer would delete a member of the
        // fixture; this one requires the store to outlive the run.
        run.store = std::shared_ptr<SQLiteStore>(std::shared_ptr<SQLiteStore>(), &store);
        InsightsBriefing::start(target(), run, engines());
        waitForAnswer();
    }
};

TEST_F(InsightsBriefingRun, OnDeviceReadsTheCachedSummariesAndAnswersOnce)
{
    // The spaces around the text are there to be trimmed: the answer is expected without them.
    model->otherwise = ScriptedReply::ok("  **Themes** …  ");
    brief(ChatEngine::onDevice);
    ASSERT_EQ(answers().size(), 1);
    EXPECT_EQ(answers()[0].text, "**Themes** …");
    EXPECT_EQ(answers()[0].activity,
              (QStringList{"Collected 4 cached summaries of 30 files", "Reducing 30 summaries on-device"}));
    // The activity lines now belong to the answer, and the chat's own list is empty again.
    EXPECT_TRUE(chat.activity.isEmpty());
    EXPECT_FALSE(chat.thinking);
    ASSERT_EQ(model->requests.size(), 1);
    EXPECT_EQ(model->requests[0].instructions,
              "You are an analyst writing briefings across a user's files. Factual, concise markdown. No preamble.");
    EXPECT_TRUE(model->requests[0].prompt.contains("FILE SUMMARIES:\ndoc00.txt: Summary 0.\ndoc01.txt: Summary 1.\n"));
    EXPECT_TRUE(model->requests[0].prompt.contains("doc04.txt (txt, 0 bytes): not yet enriched — content unknown"));

    // No model: the fall-back text.
    chat.thinking = true;
    // The second run adds to the same chat, so its text is read from the last answer.
    model->state = LocalModel::Availability::noModel;
    brief(ChatEngine::onDevice);
    EXPECT_EQ(answers().last().text, "On-device summarization isn't available right now.");
}

TEST_F(InsightsBriefingRun, CloudAsksTheEndpointAndSaysWhenItIsNotSetUp)
{
    // Queued before the run starts, since the request is made while brief() waits.
    server.push(says("cloud briefing"));
    brief(ChatEngine::cloud);
    ASSERT_EQ(answers().size(), 1);
    EXPECT_EQ(answers()[0].text, "cloud briefing");
    EXPECT_EQ(answers()[0].activity,
              (QStringList{"Collected 4 cached summaries of 30 files", "Reducing 30 summaries via fake-model"}));
    const auto messages = sent(0);
    // Exactly two messages go out, the system text and the prompt. The check stops the test here
    // if there are fewer, before messages[1] is read.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0], qMakePair(QString("system"), InsightsBriefing::cloudSystem));
    EXPECT_TRUE(messages[1].second.startsWith("Below are one-line summaries of 30 of the user's files."));
    EXPECT_TRUE(history->isEmpty()) << "a briefing is not part of the conversation's memory";

    chat.thinking = true;
    // An error reply with status 500. Its own message, "overloaded", isn't passed on; the answer
    // is the reducer's fixed text.
    server.push(FakeChatServer::json(QJsonObject{{"error", QJsonObject{{"message", "overloaded"}}}}, 500));
    brief(ChatEngine::cloud);
    EXPECT_EQ(answers().last().text, "The model couldn't produce a summary.");

    chat.thinking = true;
    // The notes are still collected, but the activity ends there: no "Reducing" line follows, and
    // no server reply is queued for this run.
    cloudSetUp = false;
    brief(ChatEngine::cloud);
    EXPECT_EQ(answers().last().text,
              "Cloud AI isn't set up — add an endpoint, model and API key under Settings → Cloud AI.");
    EXPECT_EQ(answers().last().activity, QStringList{"Collected 4 cached summaries of 30 files"});
}

TEST_F(InsightsBriefingRun, AnAgentToolGetsEveryNoteInOnePrompt)
{
    // echo ends its output with a line break, which the expected answer doesn't have.
    installAgent("echo 'agent briefing'");
    brief(ChatEngine::claudeCode, "Claude Code");
    ASSERT_EQ(answers().size(), 1);
    EXPECT_EQ(answers()[0].text, "agent briefing");
    EXPECT_EQ(answers()[0].activity,
              (QStringList{"Collected 4 cached summaries of 30 files", "Reducing 30 summaries via Claude Code"}));
    const QString input = agentInput();
    EXPECT_TRUE(input.startsWith("Below are one-line summaries of 30 of the user's files."));
    EXPECT_TRUE(input.contains("\n\nFILE SUMMARIES:\ndoc00.txt: Summary 0.\n"));
    // The last file's note closes the input, with or without a final line break; both forms are
    // accepted.
    EXPECT_TRUE(input.endsWith("doc29.txt (txt, 0 bytes): not yet enriched — content unknown\n")
                || input.endsWith("doc29.txt (txt, 0 bytes): not yet enriched — content unknown"));

    chat.thinking = true;
    // The tool prints nothing and exits with status 3. The failure text is built with the
    // engineTitle given to the run.
    installAgent("exit 3");
    brief(ChatEngine::claudeCode, "Claude Code");
    EXPECT_EQ(answers().last().text, "Claude Code couldn't produce a summary.");
}
