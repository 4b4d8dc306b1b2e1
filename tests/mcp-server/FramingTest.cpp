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

namespace {

// The reply lines of a run, each without its line feed.
QList<QByteArray> replyLines(const McpRun& run)
{
    QList<QByteArray> lines = run.out.split('\n');
    if (!run.out.isEmpty())
        EXPECT_TRUE(run.out.endsWith('\n'));
    lines.removeLast();
    return lines;
}

// True when the reply's top-level id is written exactly as `text`.
bool carriesId(const QByteArray& reply, const QByteArray& text)
{
    return reply.contains("\"id\":" + text + ",") || reply.contains("\"id\":" + text + "}");
}

} // namespace

TEST(McpFraming, IdsComeBackExactlyAsWritten)
{
    TempHome home;
    IndexFixture index(home);
    struct Case {
        QByteArray written; // as the request writes the id
        QByteArray replied; // as the reply must write it
    };
    const std::vector<Case> cases = {
        {"12345678901234567890", "12345678901234567890"}, // past a double's exact integers
        {"-12345678901234567890", "-12345678901234567890"},
        {"9007199254740993", "9007199254740993"},
        {"1.50", "1.50"},
        {"-0", "-0"},
        {"1e2", "1e2"},
        {"0.1000000000000000055511151231257827", "0.1000000000000000055511151231257827"},
        {"\"req-\\u00e9\\/7\"", "\"req-\\u00e9\\/7\""},
        {"\"12345678901234567890\"", "\"12345678901234567890\""},
        {"null", "null"},
        {"{ \"k\" : [1, 2] }", "{\"k\":[1,2]}"}, // not a JSON-RPC id type: written compactly, as before
    };
    QByteArray input;
    for (const Case& c : cases)
        input += "{\"jsonrpc\":\"2.0\",\"id\": " + c.written + " ,\"method\":\"ping\"}\n";
    // The id may come anywhere among the members, and an "id" inside params is not it.
    input += R"({"method":"tools/call","params":{"id":5,"name":"x"},"id":77777777777777777777})"
             "\n";
    input += R"({"params":{"id":6},"method":"ping"})"
             "\n";
    input += R"({"\u0069d":88888888888888888888,"method":"ping"})"
             "\n";
    const McpRun run = runMcp(input);
    ASSERT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    const QList<QByteArray> lines = replyLines(run);
    ASSERT_EQ(lines.size(), qsizetype(cases.size() + 2)) << run.out.toStdString();
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_TRUE(carriesId(lines[qsizetype(i)], cases[i].replied))
            << cases[i].written.toStdString() << " -> " << lines[qsizetype(i)].toStdString();
        EXPECT_TRUE(QJsonDocument::fromJson(lines[qsizetype(i)]).isObject()) << lines[qsizetype(i)].toStdString();
    }
    EXPECT_TRUE(carriesId(lines[qsizetype(cases.size())], "77777777777777777777"))
        << lines[qsizetype(cases.size())].toStdString();
    EXPECT_TRUE(carriesId(lines[qsizetype(cases.size() + 1)], "88888888888888888888"))
        << lines[qsizetype(cases.size() + 1)].toStdString();
}

TEST(McpFraming, ARequestOverTheSizeCapIsAnsweredWithAnErrorAndTheNextLineServed)
{
    TempHome home;
    IndexFixture index(home);
    const QByteArray pad(5 * 1024 * 1024, 'x'); // over the 4 MiB line cap
    const QByteArray nextPing = "{\"id\":2,\"method\":\"ping\"}\n";
    const QString tooLarge = QStringLiteral(R"({"jsonrpc":"2.0","id":%1,"error":{"code":-32600,"message":"Request too large"}})");
    struct Case {
        const char* name;
        QByteArray line;
        std::optional<QByteArray> id; // the id the error must carry; none: no error line
    };
    const std::vector<Case> cases = {
        {"id before the padding",
         "{\"jsonrpc\":\"2.0\",\"id\":12345678901234567890,\"method\":\"tools/call\",\"params\":{\"name\":\"x\","
         "\"arguments\":{\"q\":\"" + pad + "\"}}}\n",
         QByteArray("12345678901234567890")},
        {"id after the padding, with braces and quotes inside strings",
         "{\"method\":\"ping\",\"params\":{\"id\":1,\"t\":\"} \\\" {\",\"p\":\"" + pad + "\"},\"id\":\"late\"}\r\n",
         QByteArray("\"late\"")},
        {"an id too long to keep gets id null", "{\"method\":\"ping\",\"id\":\"" + pad + "\"}\n", QByteArray("null")},
        {"a notification gets nothing", "{\"method\":\"notifications/x\",\"params\":{\"p\":\"" + pad + "\"}}\n",
         std::nullopt},
        {"not an object gets nothing", "[" + pad + "]\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const McpRun run = runMcp(c.line + nextPing);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
        const QList<QByteArray> lines = replyLines(run);
        QStringList expected;
        if (c.id)
            expected << tooLarge.arg(QString::fromUtf8(*c.id));
        expected << pong("2");
        ASSERT_EQ(lines.size(), expected.size()) << run.out.left(300).toStdString();
        for (qsizetype i = 0; i < lines.size(); ++i)
            EXPECT_EQ(QJsonDocument::fromJson(lines[i]), QJsonDocument::fromJson(expected[i].toUtf8()))
                << lines[i].toStdString();
        if (c.id)
            EXPECT_TRUE(carriesId(lines[0], *c.id)) << lines[0].toStdString();
    }

    // The last line of the input may lack its line feed.
    const McpRun last = runMcp(nextPing + "{\"id\":3,\"method\":\"ping\",\"pad\":\"" + pad + "\"}");
    const QList<QByteArray> lines = replyLines(last);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(QJsonDocument::fromJson(lines[1]), QJsonDocument::fromJson(tooLarge.arg(3).toUtf8()));
}
