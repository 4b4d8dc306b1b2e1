// korvane-mcp's wire format, run as a real child process over pipes: one
// message per line in, one reply line per request (errors included), none
// for notifications and responses.
#include "tests/mcp-server/MalformedMessages.h"
#include "tests/mcp-server/McpFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

struct FramingCase {
    const char* name;
    QByteArray input;
    QStringList expected; // reply lines, compared as JSON
};

QString pong(const char* id) { return QStringLiteral(R"({"jsonrpc":"2.0","result":{},"id":%1})").arg(id); }

QByteArray initialize(const char* revision)
{
    return R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":")" + QByteArray(revision)
        + R"(","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})" + "\n";
}

// The reply lines of a run, each without its line feed; every run ends
// cleanly and writes nothing else.
QList<QByteArray> cleanLines(const McpRun& run)
{
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    EXPECT_FALSE(run.out.contains('\r'));
    if (run.out.isEmpty())
        return {};
    EXPECT_TRUE(run.out.endsWith('\n'));
    QList<QByteArray> lines = run.out.split('\n');
    lines.removeLast();
    return lines;
}

} // namespace

TEST(McpFraming, EveryMalformedMessageGetsItsJsonRpcErrorAndTheNextLineIsServed)
{
    TempHome home;
    IndexFixture index(home);
    for (const MalformedMessage& m : malformedMessages()) {
        SCOPED_TRACE(m.what);
        const QList<QByteArray> lines = cleanLines(runMcp(m.line + "\n{\"jsonrpc\":\"2.0\",\"id\":99,\"method\":\"ping\"}\n"));
        ASSERT_EQ(lines.size(), 2);
        const QJsonObject reply = QJsonDocument::fromJson(lines[0]).object();
        EXPECT_EQ(reply.value("jsonrpc"), QJsonValue("2.0"));
        EXPECT_EQ(reply.value("error").toObject().value("code"), QJsonValue(m.code)) << lines[0].toStdString();
        EXPECT_FALSE(reply.value("error").toObject().value("message").toString().isEmpty());
        EXPECT_FALSE(reply.contains("result"));
        EXPECT_TRUE(lines[0].endsWith(",\"id\":" + m.id + "}")) << lines[0].toStdString();
        EXPECT_EQ(QJsonDocument::fromJson(lines[1]), QJsonDocument::fromJson(pong("99").toUtf8()));
    }
    // Invalid UTF-8 is no JSON text either.
    const QList<QByteArray> lines = cleanLines(runMcp("{\"id\":1,\"method\":\"ping\",\"x\":\"\xff\xfe\"}\n"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(lines[0]).object().value("error").toObject().value("code"), QJsonValue(-32700));
}

TEST(McpFraming, NotificationsResponsesAndBlankLinesGetNoLine)
{
    TempHome home;
    IndexFixture index(home);
    const std::vector<FramingCase> cases = {
        {"initialized notifications", "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n{\"method\":\"initialized\"}\n", {}},
        {"a ping without id", "{\"jsonrpc\":\"2.0\",\"method\":\"ping\"}\n", {}},
        {"unknown and cancel notifications",
         "{\"method\":\"resources/list\"}\n{\"method\":\"notifications/cancelled\",\"params\":{}}\n"
         "{\"method\":\"notifications/cancelled\",\"params\":{\"requestId\":{\"x\":1}}}\n",
         {}},
        {"responses to requests never made",
         "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{}}\n{\"jsonrpc\":\"2.0\",\"id\":2,\"error\":{\"code\":1,\"message\":\"x\"}}\n",
         {}},
        {"blank lines", "\n   \n\r\n", {}},
        {"empty input", "", {}},
        {"ping ids keep their JSON type", "{\"id\":\"abc\",\"method\":\"ping\"}\n{\"id\":7,\"method\":\"ping\"}\n{\"id\":2.5,\"method\":\"ping\"}\n",
         {pong("\"abc\""), pong("7"), pong("2.5")}},
        {"CR LF ends a line like LF", "{\"id\":1,\"method\":\"ping\"}\r\n{\"id\":2,\"method\":\"ping\"}\r\n",
         {pong("1"), pong("2")}},
        {"the last line may lack its line feed", "{\"id\":1,\"method\":\"ping\"}\n{\"id\":2,\"method\":\"ping\"}",
         {pong("1"), pong("2")}},
    };
    for (const FramingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QByteArray> lines = cleanLines(runMcp(c.input));
        ASSERT_EQ(lines.size(), c.expected.size());
        for (qsizetype i = 0; i < lines.size(); ++i)
            EXPECT_EQ(QJsonDocument::fromJson(lines[i]), QJsonDocument::fromJson(c.expected[i].toUtf8()))
                << lines[i].toStdString();
    }
}

TEST(McpFraming, EachRevisionsHandshakeOrDiscover)
{
    TempHome home;
    IndexFixture index(home);
    struct Case {
        const char* asked;
        const char* answered;
        bool title;
    };
    const Case cases[] = {
        {"2024-11-05", "2024-11-05", false}, {"2025-03-26", "2025-03-26", false},
        {"2025-06-18", "2025-06-18", true},  {"2025-11-25", "2025-11-25", true},
        // Not a handshake revision: the newest that has one.
        {"2026-07-28", "2025-11-25", true},  {"2099-01-01", "2025-11-25", true},
        {"", "2025-11-25", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        const QList<QByteArray> lines = cleanLines(runMcp(initialize(c.asked)));
        ASSERT_EQ(lines.size(), 1);
        const QJsonObject result = QJsonDocument::fromJson(lines[0]).object().value("result").toObject();
        EXPECT_EQ(result.value("protocolVersion"), QJsonValue(c.answered));
        EXPECT_EQ(result.value("capabilities").toObject(), (QJsonObject{{"tools", QJsonObject{{"listChanged", false}}}}));
        EXPECT_EQ(result.value("serverInfo").toObject().value("name"), QJsonValue("korvane"));
        EXPECT_EQ(result.value("serverInfo").toObject().contains("title"), c.title);
        EXPECT_TRUE(result.value("instructions").toString().startsWith("Read-only access"));
        EXPECT_FALSE(result.contains("resultType"));
    }

    // 2026-07-28 has no handshake: server/discover says what is spoken.
    const QList<QByteArray> lines = cleanLines(runMcp(
        R"({"jsonrpc":"2.0","id":"d","method":"server/discover","params":{"_meta":{"io.modelcontextprotocol/protocolVersion":"2026-07-28","io.modelcontextprotocol/clientCapabilities":{},"io.modelcontextprotocol/clientInfo":{"name":"t","version":"1"}}}})"
        "\n"));
    ASSERT_EQ(lines.size(), 1);
    const QJsonObject discover = QJsonDocument::fromJson(lines[0]).object().value("result").toObject();
    EXPECT_EQ(discover.value("supportedVersions").toArray(),
              (QJsonArray{"2026-07-28", "2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05"}));
    EXPECT_EQ(discover.value("capabilities").toObject(), (QJsonObject{{"tools", QJsonObject{}}}));
    EXPECT_EQ(discover.value("resultType"), QJsonValue("complete"));
    EXPECT_EQ(discover.value("serverInfo").toObject().value("name"), QJsonValue("korvane"));
    EXPECT_EQ(discover.value("cacheScope"), QJsonValue("private"));
    EXPECT_TRUE(discover.value("ttlMs").isDouble());
}

TEST(McpFraming, BatchesOnlyIn20250326)
{
    TempHome home;
    IndexFixture index(home);
    const QByteArray batch = R"([{"jsonrpc":"2.0","id":2,"method":"ping"},{"jsonrpc":"2.0","method":"notifications/initialized"},{"jsonrpc":"2.0","id":3,"method":"nope"}])"
                             "\n";
    const QList<QByteArray> lines = cleanLines(runMcp(initialize("2025-03-26") + batch
                                                      + R"([{"jsonrpc":"2.0","method":"notifications/initialized"}])" "\n"));
    ASSERT_EQ(lines.size(), 2); // the handshake, then one array; a batch of notifications gets nothing
    const QJsonArray replies = QJsonDocument::fromJson(lines[1]).array();
    ASSERT_EQ(replies.size(), 2) << lines[1].toStdString();
    EXPECT_EQ(replies[0].toObject().value("id"), QJsonValue(2));
    EXPECT_TRUE(replies[0].toObject().contains("result"));
    EXPECT_EQ(replies[1].toObject().value("error").toObject().value("code"), QJsonValue(-32601));

    for (const char* revision : {"2024-11-05", "2025-06-18", "2025-11-25"}) {
        SCOPED_TRACE(revision);
        const QList<QByteArray> refused = cleanLines(runMcp(initialize(revision) + batch));
        ASSERT_EQ(refused.size(), 2);
        EXPECT_EQ(QJsonDocument::fromJson(refused[1]).object().value("error").toObject().value("code"),
                  QJsonValue(-32600));
        EXPECT_TRUE(refused[1].endsWith(",\"id\":null}"));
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
        {"null", "null"}, // MCP ids are never null: -32600
        {"{ \"k\" : [1, 2] }", "null"}, // not a JSON-RPC id type: the error cannot name it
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
