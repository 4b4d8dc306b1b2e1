// A question asked in the chat is answered from the files through the state
// object's own readers: the text of a file in a chosen source reaches the
// engine (here a real agent tool process), a file outside the chosen sources
// is never read, and the engine's words become the reply.
#include "AppStateFixture.h"

#include "Model/Engines/AgentTools.h"
#include "Model/Models/FileRowModel.h"
#include "Model/Models/SettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

ScannedFile onDiskWithId(const QString& path, qint64 id)
{
    const QFileInfo info(path);
    ScannedFile f;
    f.id = id;
    f.path = path;
    f.name = info.fileName();
    f.ext = info.suffix();
    f.size = info.size();
    f.modified = 1773489600;
    return f;
}

} // namespace

TEST_F(AppStateTest, AChatQuestionIsAnsweredFromTheChosenFilesThroughTheAgentTool)
{
    const QString docs = home.home() + "/Documents", other = home.home() + "/Other";
    ASSERT_TRUE(writeFile(docs + "/roof.txt", "The contractor promised to replace the roof by June."));
    ASSERT_TRUE(writeFile(other + "/private.txt", "The roof secret is kept elsewhere."));
    addFiles({onDiskWithId(docs + "/roof.txt", 1), onDiskWithId(other + "/private.txt", 2)});
    settings().setTextList(SettingsKeys::selectedRoots, {docs});

    // The agent tool: keeps what it was given and answers in one line.
    const QString bin = home.home() + "/.local/bin", input = home.root() + "/agent-input.txt";
    ASSERT_TRUE(writeFile(bin + "/claude", "#!/bin/sh\ncat > '" + input.toUtf8() + "'\necho 'By June, says roof.txt.'\n"));
    ASSERT_EQ(::chmod(QFile::encodeName(bin + "/claude").constData(), 0755), 0);
    AgentTools::setFixedFoldersForTest(QStringList{});
    AgentTools::clearCacheForTest();

    AppState& st = start();
    AssistantState* chat = st.assistant();
    st.assistant()->startChat(QVariantList{FileRowModel::toMap(onDiskWithId(docs + "/roof.txt", 1)),
                              FileRowModel::toMap(onDiskWithId(other + "/private.txt", 2))},
                 "Two files", "Chat with file");
    chat->setChatEngine(AssistantState::ChatEngine::claudeCode);
    chat->sendChat("what did the contractor promise about the roof?");
    ASSERT_TRUE(waitUntil([&] { return !chat->chat().thinking; }, 30000));

    const ChatMsg& reply = chat->chat().messages.last();
    EXPECT_EQ(reply.role, ChatMsg::Role::assistant);
    EXPECT_EQ(reply.text.trimmed(), QStringLiteral("By June, says roof.txt.")) << reply.text.toStdString();
    QFile sent(input);
    ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
    const QString given = QString::fromUtf8(sent.readAll());
    EXPECT_TRUE(given.contains("CONTEXT FROM THE USER'S FILES:")) << given.toStdString();
    EXPECT_TRUE(given.contains("replace the roof by June")) << given.toStdString();
    EXPECT_FALSE(given.contains("roof secret")) << given.toStdString();

    AgentTools::setFixedFoldersForTest(std::nullopt);
    AgentTools::clearCacheForTest();
}
