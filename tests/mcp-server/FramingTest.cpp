// korvane-mcp's wire format, run as a real child process over pipes: one
// message per line in, one reply line per request that carries an "id" out.
#include "tests/mcp-server/McpFixture.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

struct FramingCase {
    const char* name;
    QByteArray input;
    QStringList expected; // reply lines, compared as JSON
};

const char* kInitializeReply =
    R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2024-11-05","capabilities":{"tools":{"listChanged":false}},)"
    R"("serverInfo":{"name":"korvane","version":"0.7.2"},"instructions":"Read-only access to a user-nominated )"
    R"(subset of local files. Only nominated files are reachable; sensitive paths are always denied; raw content )"
    R"(is gated."}})";

QString pong(const char* id) { return QStringLiteral(R"({"jsonrpc":"2.0","result":{},"id":%1})").arg(id); }

QString unknownTool(const char* id)
{
    return QStringLiteral(R"({"jsonrpc":"2.0","id":%1,"result":{"content":[{"type":"text","text":"Unknown tool: "}],)"
                          R"("isError":true}})")
        .arg(id);
}

} // namespace

TEST(McpFraming, RepliesOnlyToRequestsWithAnIdAndKeepsTheIdsType)
{
    TempHome home;
    IndexFixture index(home);
    const std::vector<FramingCase> cases = {
        {"initialize ignores the asked version",
         R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2099-01-01"}})"
         "\n",
         {kInitializeReply}},
        {"initialized notifications, with or without id, are silent",
         "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n{\"method\":\"initialized\"}\n"
         "{\"id\":3,\"method\":\"initialized\"}\n",
         {}},
        {"ping ids keep their JSON type",
         "{\"id\":\"abc\",\"method\":\"ping\"}\n{\"id\":7,\"method\":\"ping\"}\n{\"id\":null,\"method\":\"ping\"}\n"
         "{\"id\":{\"k\":[1]},\"method\":\"ping\"}\n{\"id\":2.5,\"method\":\"ping\"}\n",
         {pong("\"abc\""), pong("7"), pong("null"), pong("{\"k\":[1]}"), pong("2.5")}},
        {"ping without id is silent", "{\"method\":\"ping\"}\n", {}},
        {"unknown method: error with id, nothing without",
         "{\"id\":9,\"method\":\"resources/list\"}\n{\"method\":\"resources/list\"}\n"
         "{\"method\":\"notifications/cancelled\",\"params\":{}}\n",
         {R"({"jsonrpc":"2.0","id":9,"error":{"code":-32601,"message":"Method not found: resources/list"}})"}},
        {"a method that is not a string is dropped", "{\"id\":4,\"method\":5}\n{\"id\":4}\n", {}},
        {"tools/call without usable params calls the empty tool name",
         "{\"id\":5,\"method\":\"tools/call\"}\n{\"id\":6,\"method\":\"tools/call\",\"params\":[1]}\n"
         "{\"id\":8,\"method\":\"tools/call\",\"params\":{\"name\":3,\"arguments\":\"x\"}}\n",
         {unknownTool("5"), unknownTool("6"), unknownTool("8")}},
        {"arrays, blank lines, {} and broken JSON are dropped; the next line is served",
         "[{\"id\":1,\"method\":\"ping\"}]\n\n{}\n{\"id\":1,\"method\":\n42\n\"s\"\n{\"id\":2,\"method\":\"ping\"}\n",
         {pong("2")}},
        {"invalid UTF-8 is dropped", "{\"id\":1,\"method\":\"ping\",\"x\":\"\xff\xfe\"}\n{\"id\":2,\"method\":\"ping\"}\n",
         {pong("2")}},
        {"CR LF ends a line like LF", "{\"id\":1,\"method\":\"ping\"}\r\n{\"id\":2,\"method\":\"ping\"}\r\n",
         {pong("1"), pong("2")}},
        {"the last line may lack its line feed", "{\"id\":1,\"method\":\"ping\"}\n{\"id\":2,\"method\":\"ping\"}",
         {pong("1"), pong("2")}},
        {"empty input", "", {}},
        {"a line over the size cap is dropped whole",
         "{\"id\":1,\"method\":\"ping\",\"pad\":\"" + QByteArray(5 * 1024 * 1024, 'x') + "\"}\n{\"id\":2,\"method\":\"ping\"}\n",
         {pong("2")}},
    };
    for (const FramingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const McpRun run = runMcp(c.input);
        EXPECT_EQ(run.status, QProcess::NormalExit);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
        EXPECT_FALSE(run.out.contains('\r'));
        QList<QByteArray> lines = run.out.split('\n');
        if (!run.out.isEmpty()) {
            EXPECT_TRUE(run.out.endsWith('\n'));
            lines.removeLast();
        } else {
            lines.clear();
        }
        ASSERT_EQ(lines.size(), c.expected.size()) << run.out.toStdString();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(QJsonDocument::fromJson(lines[i]), QJsonDocument::fromJson(c.expected[i].toUtf8()))
                << lines[i].toStdString();
        }
    }
}

TEST(McpFraming, AReplyWithLineBreaksInItsTextStaysOneLine)
{
    TempHome home;
    IndexFixture index(home);
    index.file("/docs/a.txt");
    index.nominate("/docs/a.txt");
    const McpRun run = runMcp(R"({"id":1,"method":"tools/call","params":{"name":"list_files"}})"
                              "\n");
    ASSERT_EQ(run.out.count('\n'), 1);
    EXPECT_TRUE(run.out.endsWith('\n'));
    const QJsonObject reply = QJsonDocument::fromJson(run.out).object();
    const ToolText t = toolText(reply.value("result").toObject());
    EXPECT_FALSE(t.isError);
    EXPECT_TRUE(t.text.contains('\n'));
    EXPECT_TRUE(t.text.contains(R"(\/docs\/a.txt)"));
    EXPECT_TRUE(run.out.contains("\\n")); // line breaks travel as escapes
}
