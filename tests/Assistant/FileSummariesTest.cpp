// Summaries and comparisons of chosen files: the prompts the cloud and agent
// engines get, the streamed answer with its failures, the on-device briefings
// and map-reduce, the entry points' guards and texts, and the manifest's text
// cache across two comparisons.
#include "Model/Assistant/FileSummaries.h"

#include "Model/Engines/ScopeManifest.h"
#include "Model/Engines/TextCache.h"
#include "Model/Engines/ToolAccess.h"
#include "Model/Enrichment/Content.h"
#include "tests/Assistant/AnswerFixture.h"

#include <atomic>

namespace {

using AppStateTypes::ChatEngine;

class FileSummariesTest : public AnswerFixture {
protected:
    QStringList toasts;
    QList<QList<ScannedFile>> manifested;
    std::atomic<int> extractions{0};

    FileSummaries::Services services()
    {
        FileSummaries::Services s;
        s.engines = engines();
        s.store = &store;
        s.extractText = [this](const QString& path, const QString& ext) -> std::optional<QString> {
            ++extractions;
            if (ext == "jpg") // text recognition finds nothing in these photos
                return std::nullopt;
            if (auto e = Content::extractText(path, ext))
                return e->text;
            return std::nullopt;
        };
        s.manifest = [this](const QList<ScannedFile>& files, bool cloud) {
            manifested << files;
            return QString("MANIFEST %1 %2").arg(files.size()).arg(cloud ? "cloud" : "device");
        };
        s.toast = [this](const QString& t, ToastKind kind) {
            toasts << (kind == ToastKind::failure ? "failure: " + t : t);
        };
        s.dates.zone = QTimeZone::utc();
        return s;
    }

    void summarize(ChatEngine engine, const QList<ScannedFile>& files)
    {
        chat.thinking = true;
        FileSummaries::summarizeChatFiles(target(), engine, files, services());
        waitForAnswer();
    }

    void select(const QList<ScannedFile>& files)
    {
        chat.resultSet = AssistantResultSet{};
        chat.resultSet->files = files;
    }

    void compare(ChatEngine engine)
    {
        FileSummaries::compareAssistantSelection(chat, target(), engine, [this] { return session; }, services());
        waitForAnswer();
    }

    QList<ScannedFile> textFiles(int n)
    {
        QList<ScannedFile> out;
        for (int i = 1; i <= n; ++i)
            out << addFile(QString("f%1.txt").arg(i, 2, 10, QChar('0')),
                           QByteArray("text of file ") + QByteArray::number(i));
        return out;
    }
};

TEST_F(FileSummariesTest, CloudSummaryOfOneFileIsStreamedAndRemembered)
{
    const ScannedFile a = addFile("a.txt", "alpha text");
    store.saveAnalysis(a.path, "Cached summary", {}, "text");
    server.push(FakeChatServer::events({piece("Over"), piece("view."), "data: [DONE]"}));
    summarize(ChatEngine::cloud, {a});

    ASSERT_EQ(server.count(), 1);
    EXPECT_EQ(sent(0), (QList<QPair<QString, QString>>{
                           {"system", AnswerResponders::cloudSystem},
                           {"user", "Summarize the following file for the owner: a 2–3 sentence overview, then the "
                                    "most important specifics — names, numbers, dates, decisions. Cite each "
                                    "filename.\n\n### a.txt\nPath: "
                                        + a.path + "\nIndexed summary: Cached summary\nalpha text"}}));
    EXPECT_EQ(AnswerResponders::cloudSystem.size(), 317);
    EXPECT_FALSE(server.requests()[0].json().contains("reasoning_effort"));
    ASSERT_EQ(answers().size(), 1);
    EXPECT_EQ(answers()[0].text, "Overview.");
    EXPECT_EQ(answers()[0].files, QList<ScannedFile>{a});
    EXPECT_TRUE(answers()[0].activity.isEmpty());
    EXPECT_EQ(history->messages().size(), 2);
    EXPECT_EQ(history->messages()[0].content, "Summarize a.txt");
    EXPECT_EQ(history->messages()[1].content, "Overview.");
}

TEST_F(FileSummariesTest, StreamEndingsBecomeTheAnswer)
{
    const ScannedFile a = addFile("a.txt", "alpha");
    // A body promised longer than what arrives: the connection closes mid-answer.
    FakeChatServer::Answer cut = FakeChatServer::events({piece("Half an an"), piece("swer")});
    cut.contentType = "text/event-stream\r\nContent-Length: 100000";
    server.push(cut);
    summarize(ChatEngine::cloud, {a});
    ASSERT_EQ(answers().size(), 1);
    EXPECT_TRUE(answers()[0].text.startsWith("Half an answer\n\n_(interrupted: ")) << answers()[0].text.toStdString();
    EXPECT_TRUE(answers()[0].text.endsWith(")_"));
    EXPECT_TRUE(history->isEmpty());

    server.push(FakeChatServer::json(QJsonObject{{"error", QJsonObject{{"message", "bad key"}}}}, 401));
    summarize(ChatEngine::cloud, {a});
    ASSERT_EQ(answers().size(), 2);
    EXPECT_TRUE(answers()[1].text.startsWith("Cloud AI error: ")) << answers()[1].text.toStdString();
    EXPECT_TRUE(history->isEmpty());

    server.push(FakeChatServer::events({"data: [DONE]"}));
    summarize(ChatEngine::cloud, {a});
    ASSERT_EQ(answers().size(), 3);
    EXPECT_EQ(answers()[2].text, AnswerResponders::emptyResponse);
    ASSERT_EQ(history->messages().size(), 2) << "an empty answer is remembered";
    EXPECT_EQ(history->messages()[1].content, "");

    cloudSetUp = false;
    summarize(ChatEngine::cloud, {a});
    EXPECT_EQ(answers().last().text, AnswerResponders::cloudNotSetUp);
    EXPECT_EQ(answers().size(), 4);
}

TEST_F(FileSummariesTest, AgentSummaryTakesTheFirstTwelveFiles)
{
    QList<ScannedFile> files = textFiles(12);
    files << addFile("f13.txt", "thirteen");
    files[1] = addFile("empty.bin", QByteArray());
    installAgent("echo 'All summarised.'");
    summarize(ChatEngine::claudeCode, files);

    const QString input = agentInput();
    EXPECT_TRUE(
        input.contains("Summarize the following files for the owner: a 2–3 sentence overview per file, then"));
    EXPECT_EQ(input.count("\n### "), 12);
    EXPECT_FALSE(input.contains("f13.txt"));
    EXPECT_TRUE(input.contains("### empty.bin\nPath: " + files[1].path + "\n(no extractable text)"));
    ASSERT_EQ(answers().size(), 1);
    EXPECT_EQ(answers()[0].text, "All summarised.");
    EXPECT_EQ(answers()[0].files, files.mid(0, 12));
    EXPECT_TRUE(history->messages()[0].content.startsWith("Summarize f01.txt, empty.bin, f03.txt"));
}

TEST_F(FileSummariesTest, OnDeviceBriefingsPerFileForUpToThree)
{
    model->answer = [](const QString& instructions, const QString& prompt) {
        if (instructions.contains("single file"))
            return ScriptedReply::ok("Briefing on " + prompt.section('\n', 0, 0).mid(11));
        return ScriptedReply::failed();
    };
    const ScannedFile a = addFile("a.txt", "alpha");
    summarize(ChatEngine::onDevice, {a});
    ASSERT_EQ(answers().size(), 1);
    EXPECT_EQ(answers()[0].text, "Briefing on a.txt") << "one file: the briefing alone";
    EXPECT_EQ(answers()[0].files, QList<ScannedFile>{a});

    // A photo without text has its description; a file with neither text nor summary says so.
    const ScannedFile photo = addFile("cat.jpg", "not really a jpeg");
    ImageMeta meta;
    meta.place = "Porto";
    meta.make = "Fuji";
    store.saveImageMeta(photo.path, meta);
    const ScannedFile blank = addFile("blank.bin", QByteArray());
    const ScannedFile known = addFile("known.bin", QByteArray());
    store.saveAnalysis(known.path, "Stored words", {}, "text");
    summarize(ChatEngine::onDevice, {photo, blank, known});
    EXPECT_EQ(answers()[1].text, "**cat.jpg**\nBriefing on cat.jpg\n\n**blank.bin** — " + FileSummaries::noTextPart
                                     + "\n\n**known.bin** — Stored words");
    EXPECT_TRUE(history->isEmpty());
    EXPECT_TRUE(model->prompts().last().contains("Photo cat.jpg: taken in Porto, with Fuji."));
}

TEST_F(FileSummariesTest, OnDeviceMapReducePrefersStoredSummaries)
{
    const QList<ScannedFile> files = textFiles(5);
    for (const ScannedFile& f : files)
        store.saveAnalysis(f.path, "About " + f.name, {}, "text");
    model->otherwise = ScriptedReply::ok("The synthesis.");
    const qsizetype sessionsBefore = model->sessions.size();
    summarize(ChatEngine::onDevice, files);
    ASSERT_EQ(model->requests.size(), 1) << "no one-sentence summary, one synthesis";
    EXPECT_EQ(model->requests[0].prompt,
              "Synthesize these file summaries into a concise cross-file briefing with themes, differences, key "
              "dates/numbers and citations:\n\n[f01.txt] About f01.txt\n[f02.txt] About f02.txt\n[f03.txt] About "
              "f03.txt\n[f04.txt] About f04.txt\n[f05.txt] About f05.txt");
    EXPECT_EQ(answers()[0].text, "The synthesis.");
    EXPECT_EQ(model->sessions.size(), sessionsBefore + 1) << "a fresh session, not the conversation's";

    // A file without a stored summary gets one sentence; without the model, the lines themselves.
    store.saveAnalysis(files[0].path, "", {}, "text");
    model->state = LocalModel::Availability::noModel;
    summarize(ChatEngine::onDevice, files);
    EXPECT_EQ(answers()[1].text, "[f02.txt] About f02.txt\n\n[f03.txt] About f03.txt\n\n[f04.txt] About "
                                 "f04.txt\n\n[f05.txt] About f05.txt");
}

TEST_F(FileSummariesTest, EntryPointsCheckThenShowTheUserLine)
{
    const QList<ScannedFile> files = textFiles(2);
    // No working set, or busy: nothing at all.
    FileSummaries::summarizeAssistantSelection(chat, target(), ChatEngine::onDevice, services());
    EXPECT_TRUE(chat.messages.isEmpty());
    select(files);
    chat.thinking = true;
    FileSummaries::summarizeAssistantSelection(chat, target(), ChatEngine::onDevice, services());
    FileSummaries::exploreChatFile(chat, target(), ChatEngine::onDevice, files[0], services());
    EXPECT_TRUE(chat.messages.isEmpty());
    chat.thinking = false;

    FileSummaries::summarizeAssistantSelection(chat, target(), ChatEngine::onDevice, services());
    ASSERT_EQ(chat.messages.size(), 1);
    EXPECT_EQ(chat.messages[0].text, "Summarize 2 selected files");
    EXPECT_EQ(chat.messages[0].role, ChatMsg::Role::user);
    EXPECT_TRUE(chat.thinking);
    waitForAnswer();
    EXPECT_EQ(answers().size(), 1);

    chat.resultSet->selectedIDs = {files[1].id};
    FileSummaries::summarizeAssistantSelection(chat, target(), ChatEngine::onDevice, services());
    EXPECT_EQ(chat.messages.last().text, "Summarize 1 selected file");
    waitForAnswer();
    FileSummaries::exploreChatFile(chat, target(), ChatEngine::onDevice, files[0], services());
    EXPECT_EQ(chat.messages.last().text, "Read f01.txt");
    waitForAnswer();
    EXPECT_EQ(answers().size(), 3);
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(FileSummariesTest, CompareRefusesWithAToastBeforeAnyWork)
{
    const QList<ScannedFile> files = textFiles(2);
    FileSummaries::compareAssistantSelection(chat, target(), ChatEngine::onDevice, {}, services());
    select(files.mid(0, 1));
    FileSummaries::compareAssistantSelection(chat, target(), ChatEngine::onDevice, {}, services());
    select(files);
    chat.thinking = true;
    FileSummaries::compareAssistantSelection(chat, target(), ChatEngine::onDevice, {}, services());
    EXPECT_EQ(toasts, QStringList(3, "failure: Select at least two files to compare."));
    EXPECT_TRUE(chat.messages.isEmpty());
    EXPECT_TRUE(manifested.isEmpty());
}

TEST_F(FileSummariesTest, CompareOnDeviceSendsThePreambleAndManifest)
{
    select(textFiles(20));
    chat.activity = {"Interpreted as: compare"};
    model->otherwise = ScriptedReply::ok("They differ.");
    compare(ChatEngine::onDevice);
    EXPECT_EQ(chat.messages[0].text, "Compare 12 selected files");
    ASSERT_EQ(manifested.size(), 1);
    EXPECT_EQ(manifested[0], chat.resultSet->files.mid(0, 12));
    EXPECT_EQ(model->prompts(), QStringList{FileSummaries::comparePreamble + "MANIFEST 12 device"});
    ASSERT_EQ(answers().size(), 1);
    EXPECT_EQ(answers()[0].text, "They differ.");
    EXPECT_EQ(answers()[0].files.size(), 12);
    EXPECT_EQ(answers()[0].activity, QStringList{"Interpreted as: compare"});

    // A manifest too big for the model: the context-window text, no second session.
    model->otherwise = ScriptedReply::overflow();
    compare(ChatEngine::onDevice);
    EXPECT_EQ(answers().last().text, AnswerResponders::contextWindowFull);
    EXPECT_EQ(freshSessions, 0);
    EXPECT_TRUE(history->isEmpty());
}

TEST_F(FileSummariesTest, CompareOnTheCloudUsesTheToolsAndRemembers)
{
    select(textFiles(2));
    server.push(says("Compared."));
    compare(ChatEngine::cloud);
    EXPECT_EQ(sent(0).value(0).second, AnswerResponders::cloudToolsSystem);
    EXPECT_EQ(sent(0).value(1).second, FileSummaries::comparePreamble + "MANIFEST 2 cloud");
    EXPECT_EQ(answers().last().text, "Compared.");
    ASSERT_EQ(history->messages().size(), 2);
    EXPECT_EQ(history->messages()[0].content, "Compare selected files");
    EXPECT_EQ(history->messages()[1].content, "Compared.");
    EXPECT_FALSE(chat.thinking);
}

TEST_F(FileSummariesTest, TwoComparisonsReadUnchangedTextsFromTheCache)
{
    const ScannedFile a = addFile("a.txt", "alpha words");
    const ScannedFile b = addFile("b.txt", "beta words");
    select({a, b});
    TextCache cache;
    ToolAccess access(store, [this] { return QStringList{home.home() + "/Documents"}; });
    FileSummaries::Services s = services();
    s.manifest = [&](const QList<ScannedFile>& files, bool cloud) {
        ScopeManifest::Readers r{store, access, s.extractText};
        r.cache = &cache;
        return ScopeManifest::documentManifest(files, r, cloud);
    };
    auto run = [&] {
        FileSummaries::compareAssistantSelection(chat, target(), ChatEngine::onDevice, [this] { return session; }, s);
        waitForAnswer();
    };
    run();
    EXPECT_EQ(extractions, 2);
    EXPECT_TRUE(model->prompts().last().contains("alpha words"));
    run();
    EXPECT_EQ(extractions, 2) << "the second manifest reads the cache";

    // A modified file is read again.
    const ScannedFile changed = addFile("a.txt", "alpha changed", 1773489700);
    select({changed, b});
    run();
    EXPECT_EQ(extractions, 3);
    EXPECT_TRUE(model->prompts().last().contains("alpha changed"));
}

} // namespace
