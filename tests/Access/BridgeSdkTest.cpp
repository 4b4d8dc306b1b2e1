// End to end: the official MCP TypeScript SDK client (pinned in tools/npm)
// talks to the loopback bridge over streamable HTTP with the bearer token,
// lists the tools, reads a shared file and is refused one that is not shared;
// every call reaches the index's audit log through the bridge's child.
#include "tests/Access/BridgeFixture.h"
#include "tests/mcp-server/OutsideClients.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>

TEST_F(BridgeTest, TheSdkClientReadsASharedFileAndIsRefusedAnUnsharedOne)
{
    const QString node = QStandardPaths::findExecutable("node");
    ASSERT_FALSE(node.isEmpty()) << "node is not installed: run scripts/setup.sh";
    const QString npmDir = QStringLiteral(KORVANE_SOURCE_DIR "/tools/npm");
    ASSERT_TRUE(QFileInfo::exists(npmDir + "/node_modules/@modelcontextprotocol/sdk/package.json"))
        << "the pinned MCP SDK is not installed: run scripts/setup.sh (npm ci in tools/npm)";

    const QString shared = home.home() + "/shared/notes.txt";
    const QString unshared = home.home() + "/private/diary.txt";
    writeFile(shared, "Budget review moved to Friday.");
    writeFile(unshared, "Dear diary.");
    index.file(shared);
    index.file(unshared);
    index.nominate(shared);

    startBridge();
    const QString url = QStringLiteral("http://127.0.0.1:%1/mcp").arg(bridge->port());
    const QJsonObject plan{{"calls", QJsonArray{
                                         QJsonObject{{"name", "read_file_content"}, {"arguments", QJsonObject{{"path", shared}}}},
                                         QJsonObject{{"name", "read_file_content"}, {"arguments", QJsonObject{{"path", unshared}}}},
                                     }}};
    QProcess client;
    client.setWorkingDirectory(npmDir);
    client.start(node, {npmDir + "/mcp-http-check.mjs", url, bridge->token(),
                        QString::fromUtf8(QJsonDocument(plan).toJson(QJsonDocument::Compact))});
    // The bridge answers on its own threads; this thread only waits.
    ASSERT_TRUE(client.waitForFinished(90000));
    ASSERT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString();
    const QJsonObject seen = QJsonDocument::fromJson(client.readAllStandardOutput()).object();

    EXPECT_EQ(seen.value("server").toObject().value("name").toString(), "korvane");
    EXPECT_TRUE(fieldOf(seen.value("tools").toArray(), "name").contains("read_file_content"));
    const QJsonArray calls = seen.value("calls").toArray();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].toObject().value("text").toString(), "Budget review moved to Friday.");
    EXPECT_FALSE(calls[0].toObject().value("isError").toBool());
    EXPECT_EQ(calls[1].toObject().value("text").toString(), "Denied: not nominated.");
    EXPECT_TRUE(calls[1].toObject().value("isError").toBool());
    EXPECT_EQ(index.auditRows(), (QStringList{"read|" + shared + "|ok · text · 30 chars|ok",
                                              "read|" + unshared + "|denied · not allowlisted|warn"}));

    // Without the token the same client gets nowhere.
    QProcess stranger;
    stranger.setWorkingDirectory(npmDir);
    stranger.start(node, {npmDir + "/mcp-http-check.mjs", url, QString(32, QLatin1Char('0')), "{}"});
    ASSERT_TRUE(stranger.waitForFinished(90000));
    EXPECT_NE(stranger.exitCode(), 0);
    EXPECT_TRUE(stranger.readAllStandardError().contains("401")) << "the client should report the refusal";
}

TEST_F(BridgeTest, OutsideClientsListAndCallThroughTheBridgeInEachEra)
{
    expectClientsInstalled();
    const QString notes = home.home() + "/shared/notes.txt";
    writeFile(notes, "Budget review moved to Friday.");
    index.file(notes);
    index.nominate(notes);
    startBridge();
    const ClientTarget target{{}, QStringLiteral("http://127.0.0.1:%1/mcp").arg(bridge->port()), bridge->token()};
    for (const OutsideClient& c : outsideClients()) {
        SCOPED_TRACE(c.name);
        const ClientSeen seen = runOutsideClient(c, target, "search_files", "query", "notes");
        ASSERT_TRUE(seen.ran) << seen.failure.toStdString();
        EXPECT_EQ(seen.tools.size(), 9);
        EXPECT_FALSE(seen.isError) << seen.text.toStdString();
        EXPECT_TRUE(seen.text.contains("notes.txt")) << seen.text.toStdString();
        if (c.kind != OutsideClient::sdkV1)
            EXPECT_EQ(seen.structured.value("count"), QJsonValue(1));
    }
}
