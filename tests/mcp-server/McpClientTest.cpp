// End to end: the official MCP TypeScript SDK client (pinned in tools/npm)
// starts the real korvane-mcp over stdio, lists its tools, reads a shared file,
// is refused a key under ~/.ssh (directly and through a link) and finds a
// shared file by meaning; every call leaves its audit row.
#include "tests/mcp-server/McpFixture.h"
#include "tests/mcp-server/OutsideClients.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <gtest/gtest.h>

TEST(McpClient, TheSdkClientListsReadsIsRefusedAndSearchesByMeaning)
{
    const QString node = QStandardPaths::findExecutable("node");
    ASSERT_FALSE(node.isEmpty()) << "node is not installed: run scripts/setup.sh";
    const QString npmDir = QStringLiteral(KORVANE_SOURCE_DIR "/tools/npm");
    ASSERT_TRUE(QFileInfo::exists(npmDir + "/node_modules/@modelcontextprotocol/sdk/package.json"))
        << "the pinned MCP SDK is not installed: run scripts/setup.sh (npm ci in tools/npm)";

    TempHome home;
    IndexFixture index(home);
    const QString h = home.home();
    const QString notes = h + "/shared/notes.txt";
    const QString invoice = h + "/shared/invoice.txt";
    const QString key = h + "/.ssh/id_ed25519";
    const QString linkedKey = h + "/shared/keys/id_ed25519";
    writeFile(notes, "Budget review moved to Friday.\nBring the figures.");
    writeFile(invoice, "Invoice 17: consulting services, payment due in 30 days.");
    writeFile(key, "-----BEGIN OPENSSH PRIVATE KEY-----");
    QFile::link(h + "/.ssh", h + "/shared/keys");
    index.file(notes);
    index.embed(notes, "Budget review moved to Friday. Bring the figures.");
    index.file(invoice);
    index.embed(invoice, "Invoice 17: consulting services, payment due in 30 days.");
    for (const QString& p : {notes, invoice, key, linkedKey})
        index.nominate(p);

    const QJsonObject plan{
        {"env", QJsonObject{{"HOME", h}, {"XDG_DATA_HOME", home.dataHome()}, {"PATH", qEnvironmentVariable("PATH")}}},
        {"calls", QJsonArray{
                      QJsonObject{{"name", "read_file_content"}, {"arguments", QJsonObject{{"path", notes}}}},
                      QJsonObject{{"name", "read_file_content"}, {"arguments", QJsonObject{{"path", key}}}},
                      QJsonObject{{"name", "read_file_content"}, {"arguments", QJsonObject{{"path", linkedKey}}}},
                      QJsonObject{{"name", "semantic_search"},
                                  {"arguments", QJsonObject{{"query", "unpaid bill"}, {"limit", 1}}}},
                  }},
    };
    QProcess client;
    client.setWorkingDirectory(npmDir);
    client.start(node, {npmDir + "/mcp-client-check.mjs", QStringLiteral(KORVANE_BIN_DIR "/korvane-mcp"),
                        QString::fromUtf8(QJsonDocument(plan).toJson(QJsonDocument::Compact))});
    ASSERT_TRUE(client.waitForFinished(90000));
    const QByteArray err = client.readAllStandardError();
    ASSERT_EQ(client.exitCode(), 0) << err.toStdString();
    const QJsonObject seen = QJsonDocument::fromJson(client.readAllStandardOutput()).object();

    EXPECT_EQ(seen.value("server").toObject(), (QJsonObject{{"name", "korvane"}, {"title", "Korvane"}, {"version", "0.7.2"}}));
    EXPECT_TRUE(seen.value("instructions").toString().startsWith("Read-only access"));
    EXPECT_EQ(fieldOf(seen.value("tools").toArray(), "name"), (QStringList{"list_files", "search_files", "semantic_search", "get_metadata", "get_summary",
                                  "list_tags", "traverse_package", "read_file_content", "retrieve_passages"}));

    const QJsonArray calls = seen.value("calls").toArray();
    ASSERT_EQ(calls.size(), 4);
    EXPECT_EQ(calls[0].toObject().value("text").toString(), "Budget review moved to Friday.\nBring the figures.");
    EXPECT_FALSE(calls[0].toObject().value("isError").toBool());
    for (int i : {1, 2}) {
        EXPECT_EQ(calls[i].toObject().value("text").toString(), "Denied: sensitive path.");
        EXPECT_TRUE(calls[i].toObject().value("isError").toBool());
    }
    const QJsonObject found = QJsonDocument::fromJson(calls[3].toObject().value("text").toString().toUtf8()).object();
    EXPECT_EQ(found.value("results").toArray().at(0).toObject().value("path").toString(), invoice);
    EXPECT_TRUE(seen.value("serverStderr").toString().isEmpty());

    EXPECT_EQ(index.auditRows(), (QStringList{"read|" + notes + "|ok · text · 49 chars|ok",
                                              "read|" + key + "|denied · sensitive path|deny",
                                              "read|" + linkedKey + "|denied · sensitive path|deny",
                                              "semantic|\"unpaid bill\" · 1 hits|ok|ok"}));
}

TEST(McpClient, OutsideClientsListAndCallOverStdioInEachEra)
{
    expectClientsInstalled();
    TempHome home;
    IndexFixture index(home);
    const QString notes = home.home() + "/shared/notes.txt";
    writeFile(notes, "Budget review moved to Friday.");
    index.file(notes);
    index.nominate(notes);
    for (const OutsideClient& c : outsideClients()) {
        SCOPED_TRACE(c.name);
        const ClientSeen seen =
            runOutsideClient(c, {QStringLiteral(KORVANE_BIN_DIR "/korvane-mcp"), {}, {}}, "search_files", "query", "notes");
        ASSERT_TRUE(seen.ran) << seen.failure.toStdString();
        EXPECT_EQ(seen.tools.size(), 9);
        EXPECT_EQ(seen.tools.first(), "list_files");
        EXPECT_EQ(seen.toolDefinitions.first().toObject().value("annotations").toObject().value("readOnlyHint"),
                  QJsonValue(true));
        EXPECT_FALSE(seen.isError) << seen.text.toStdString();
        EXPECT_TRUE(seen.text.contains("notes.txt")) << seen.text.toStdString();
        if (c.kind != OutsideClient::sdkV1)
            EXPECT_EQ(seen.structured.value("count"), QJsonValue(1));
    }
}
