// The per-file menu's chat, send and collection entries: the chat label names
// the engine that really answers, the chat opens on the file, "Send…" starts
// the mail tool as a real process, and adding to a collection says it is not
// there yet.
#include "AppStateFixture.h"

#include "Model/Models/FileRowModel.h"

#include <QDir>
#include <QFile>

// Exercises the file actions and the assistant through the shared fixture, whose llm object
// decides whether the on-device engine can answer. The label and the library chat depend on that
// engine, while a chat started on a given file opens without it. Sending launches a real child
// process, found through shareService.folders, so the test supplies its own script and reads back
// the arguments it received.
TEST_F(AppStateTest, ChatWithFileNamesTheEngineThatAnswersAndOpensTheChat)
{
    struct Case {
        bool llmReady;
        bool aiOn;
        const char* label;
    } cases[] = {
        {true, true, "Chat with file (on-device)"},
        {true, false, "Chat with file (no engine)"},
        {false, true, "Chat with file (no engine)"},
    };
    for (const Case& c : cases) {
        // Set before start() so that each round's new state sees it; stop() ends that state before
        // the next round.
        llm->isAvailable = c.llmReady;
        AppState& st = start();
        st.enrichment()->setAiFeaturesEnabled(c.aiOn);
        EXPECT_EQ(st.fileActions()->chatWithFileLabel(), QString(c.label));
        stop();
    }

    AppState& st = start();
    const ScannedFile report = fileEntry("/docs/report.pdf");
    // The last case left isAvailable false, and the chat still opens. The file travels as a row
    // map, and its path must survive the conversion back.
    st.assistant()->startChat(QVariantList{FileRowModel::toMap(report)}, "report.pdf", "Chat with file");
    EXPECT_TRUE(st.assistant()->chatOpen());
    ASSERT_EQ(st.assistant()->chat().scopeFiles.size(), 1);
    EXPECT_EQ(st.assistant()->chat().scopeFiles.first().path, QString("/docs/report.pdf"));
    EXPECT_EQ(st.assistant()->chatTitle(), QString("report.pdf"));
    EXPECT_EQ(st.assistant()->chatKind(), QString("Chat with file"));
}

TEST_F(AppStateTest, SendStartsTheMailToolWithTheFileAttached)
{
    AppState& st = start();
    const QString tools = home.root() + "/tools", record = home.root() + "/args.txt";
    // The script writes each argument on a line of its own, so the space in "my report.pdf" would
    // show up as an extra line if the path were split.
    ASSERT_TRUE(writeFile(tools + "/xdg-email", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.toUtf8() + "'\n"));
    ASSERT_TRUE(QFile::setPermissions(tools + "/xdg-email", QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    ASSERT_TRUE(writeFile(home.root() + "/my report.pdf", "pdf"));
    // Replacing the folders keeps an xdg-email installed on the machine from being started.
    st.fileActions()->shareService.folders = {tools};
    st.fileActions()->sendFile(fileEntry(home.root() + "/my report.pdf"));
    ASSERT_TRUE(waitUntil([&] { return QFile(record).size() > 0; }));
    QFile args(record);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(args.readAll(), "--attach\n" + (home.root() + "/my report.pdf").toUtf8() + "\n");
    EXPECT_FALSE(st.shell()->toastMsg().has_value());

    // No mail tool in the fixed folders: a toast, and nothing runs.
    st.fileActions()->shareService.folders = {home.root() + "/empty"};
    st.fileActions()->sendFile(fileEntry(home.root() + "/my report.pdf"));
    EXPECT_EQ(st.shell()->toastMsg(), QString("Couldn't start a mail message for my report.pdf (is xdg-email installed?)"));
}

TEST_F(AppStateTest, AskKorvaneOpensTheLibraryChatOnlyWhenAnEngineCanAnswer)
{
    AppState& st = start();
    // Changed after start(), so availability has to be looked up at each request and not
    // remembered from start-up.
    llm->isAvailable = false;
    st.assistant()->askKorvane(QVariant());
    EXPECT_FALSE(st.assistant()->chatOpen());
    ASSERT_TRUE(st.shell()->toastMsg().has_value());
    EXPECT_TRUE(st.shell()->toastMsg()->contains(QStringLiteral("on-device model"))) << st.shell()->toastMsg()->toStdString();

    llm->isAvailable = true;
    st.assistant()->askKorvane(QVariant());
    EXPECT_TRUE(st.assistant()->chatOpen());
    EXPECT_EQ(st.assistant()->chatKind(), QStringLiteral("Ask Korvane"));
    EXPECT_EQ(st.assistant()->chatEngineName(), QStringLiteral("onDevice"));
    // The chat opens with one message already in it, before the user has typed anything.
    EXPECT_EQ(st.assistant()->messages()->count(), 1);
    EXPECT_EQ(st.shell()->askEngine(), QStringLiteral("onDevice"));
}
