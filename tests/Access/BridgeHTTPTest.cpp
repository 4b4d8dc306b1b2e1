// Reading a request from the bytes received so far, and writing responses.
#include "Model/Access/BridgeHTTP.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace BridgeHTTP;

TEST(BridgeHTTP, ARequestIsReadOnceItsHeadAndAnnouncedBodyAreIn)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        ParseState state;
        QString body;
    };
    const Limits limits{256, 64};
    const Case cases[] = {
        {"no blank line yet", "POST /mcp HTTP/1.1\r\nContent-Length: 2\r\n", ParseState::incomplete, {}},
        {"body short of its length", "POST /mcp HTTP/1.1\r\nContent-Length: 4\r\n\r\n{}", ParseState::incomplete, {}},
        {"body in full", "POST /mcp HTTP/1.1\r\ncontent-length:\t4 \r\n\r\n{  }", ParseState::complete, "{  }"},
        {"a length that is no number", "POST /mcp HTTP/1.1\r\nContent-Length: four\r\n\r\n{", ParseState::complete, "{"},
        {"a head that is not UTF-8", "POST /mcp\xff HTTP/1.1\r\n\r\n", ParseState::incomplete, {}},
        {"a request line of one word", "POST\r\n\r\n", ParseState::incomplete, {}},
        {"a body that is not UTF-8", "POST /mcp HTTP/1.1\r\n\r\n\xff\xfe", ParseState::complete, ""},
        {"a body announced too large", "POST /mcp HTTP/1.1\r\nContent-Length: 65\r\n\r\n", ParseState::bodyTooLarge, {}},
        {"a head with no end in sight", "POST /mcp HTTP/1.1\r\nX: " + QByteArray(300, 'a'), ParseState::headTooLarge, {}},
        {"chunks in full", "POST /mcp HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{ \r\n1;ext=1\r\n}\r\n0\r\n\r\n",
         ParseState::complete, "{ }"},
        {"chunks win over a length", "POST /mcp HTTP/1.1\r\nContent-Length: 99\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\nX-T: 1\r\n\r\n",
         ParseState::complete, "{}"},
        {"a chunk not all in", "POST /mcp HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nA\r\n{}", ParseState::incomplete, {}},
        {"no last chunk yet", "POST /mcp HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n", ParseState::incomplete, {}},
        {"a chunk size that is no number", "POST /mcp HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", ParseState::malformed, {}},
        {"a chunk without its line end", "POST /mcp HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}xx", ParseState::malformed, {}},
        {"chunks over the body cap", "POST /mcp HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n41\r\n", ParseState::bodyTooLarge, {}},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.bytes, limits);
        EXPECT_EQ(p.state, c.state) << c.what;
        if (c.state == ParseState::complete)
            EXPECT_EQ(p.request.body, c.body) << c.what;
    }

    const Parsed p = parse("POST  /mcp?x=1  HTTP/1.1\r\nX-A: 1\r\nno colon here\r\nx-a : 2\r\n\r\n");
    EXPECT_EQ(p.request.method, "POST");
    EXPECT_EQ(p.request.path, "/mcp?x=1");
    EXPECT_EQ(p.request.headers, (QHash<QString, QString>{{"x-a", "2"}}));
}

TEST(BridgeHTTP, OnlyRequestsAndNotificationsGoToTheChild)
{
    const QString token(32, QLatin1Char('a'));
    auto request = [&](const QString& body) {
        Request r{"POST", "/mcpx", {{"authorization", "Bearer " + token}}, body};
        return handle(r, token);
    };
    // The message goes as one line: line feeds become spaces, ends trimmed.
    const auto forwarded = request(" {\"jsonrpc\": \"2.0\",\n \"id\": \"a\",\n \"method\": \"ping\"}\n\n");
    ASSERT_TRUE(std::holds_alternative<Forward>(forwarded));
    const Forward f = std::get<Forward>(forwarded);
    EXPECT_EQ(f.line, R"({"id":"a","jsonrpc":"2.0","method":"ping","params":{"_meta":{"app.vesperinkorvane.korvane/revision":"2025-03-26"}}})");
    EXPECT_TRUE(f.expectsReply);
    EXPECT_EQ(f.id, QJsonValue("a"));

    // No reply is awaited for a notification, whatever it carries; one with an
    // id goes without it, so nothing can answer it later.
    struct Notification {
        const char* body;
        QByteArray line;
    };
    const Notification notifications[] = {
        {R"({"method":"notifications/initialized"})",
         R"({"method":"notifications/initialized","params":{"_meta":{"app.vesperinkorvane.korvane/revision":"2025-03-26"}}})"},
        {R"({"jsonrpc":"2.0","id":1,"method":"notifications/initialized"})",
         R"({"jsonrpc":"2.0","method":"notifications/initialized","params":{"_meta":{"app.vesperinkorvane.korvane/revision":"2025-03-26"}}})"},
        {R"({"id":"x","method":"notifications/cancelled","params":{"requestId":4}})",
         R"({"method":"notifications/cancelled","params":{"_meta":{"app.vesperinkorvane.korvane/revision":"2025-03-26"},"requestId":4}})"},
        {R"({"id":"n","method":"initialized"})",
         R"({"method":"initialized","params":{"_meta":{"app.vesperinkorvane.korvane/revision":"2025-03-26"}}})"},
        {R"({"jsonrpc":"2.0","method":"tools/list"})",
         R"({"jsonrpc":"2.0","method":"tools/list","params":{"_meta":{"app.vesperinkorvane.korvane/revision":"2025-03-26"}}})"},
    };
    for (const Notification& n : notifications) {
        const auto r = request(QString::fromUtf8(n.body));
        ASSERT_TRUE(std::holds_alternative<Forward>(r)) << n.body;
        EXPECT_FALSE(std::get<Forward>(r).expectsReply) << n.body;
        EXPECT_EQ(std::get<Forward>(r).line, n.line) << n.body;
    }
    // A request whose method only looks like one is still a request.
    EXPECT_TRUE(std::get<Forward>(request(R"({"id":2,"method":"notification/x"})")).expectsReply);

    for (const char* refused : {"", "   ", "[]", "42", "{", R"({"id":1})", R"({"id":1,"method":7})", R"({"id":[1],"method":"ping"})"}) {
        const auto r = request(QString::fromUtf8(refused));
        ASSERT_TRUE(std::holds_alternative<Reply>(r)) << refused;
        EXPECT_EQ(std::get<Reply>(r).status, "400 Bad Request") << refused;
        EXPECT_TRUE(std::get<Reply>(r).body.startsWith(R"({"error":{"code":-32)")) << refused;
    }
    // A response goes nowhere and is taken.
    EXPECT_EQ(std::get<Reply>(request(R"({"jsonrpc":"2.0","id":1,"error":{"code":1,"message":"x"}})")).status,
              "202 Accepted");
    // A legacy request carries the revision the bridge read for it; a
    // 2026-07-28 one names its own, and initialize negotiates.
    EXPECT_EQ(std::get<Forward>(request(R"({"jsonrpc":"2.0","id":3,"method":"tools/list"})")).line,
              R"({"id":3,"jsonrpc":"2.0","method":"tools/list","params":{"_meta":{"app.vesperinkorvane.korvane/revision":"2025-03-26"}}})");
    const QString modern = R"({"jsonrpc":"2.0","id":4,"method":"tools/list","params":{"_meta":{"io.modelcontextprotocol/protocolVersion":"2026-07-28","io.modelcontextprotocol/clientCapabilities":{}}}})";
    EXPECT_EQ(std::get<Forward>(request(modern)).line, modern.toUtf8());
    const QString init = R"({"jsonrpc":"2.0","id":5,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})";
    EXPECT_EQ(std::get<Forward>(request(init)).line, init.toUtf8());
    const Forward call = std::get<Forward>(request(R"({"jsonrpc":"2.0","id":6,"method":"tools/call","params":{"name":"read_file_content"}})"));
    EXPECT_EQ(call.tool, "read_file_content");
    const Forward cancel = std::get<Forward>(request(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":6}})"));
    EXPECT_EQ(cancel.cancels, QJsonValue(6));
    EXPECT_FALSE(cancel.expectsReply);
    // Without a running token nothing gets through, not even "Bearer ".
    EXPECT_EQ(std::get<Reply>(handle(Request{"POST", "/mcp", {{"authorization", "Bearer "}}, "{}"}, QString())).status,
              "401 Unauthorized");
}

TEST(BridgeHTTP, ResponsesCountBytesAndRepliesFollowTheChildsAnswer)
{
    const QByteArray body = "{\"text\":\"caf\xc3\xa9\"}";
    EXPECT_EQ(responseBytes({"200 OK", body, {}}),
              "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 16\r\n"
              "Access-Control-Allow-Origin: *\r\nConnection: close\r\n\r\n" + body);
    EXPECT_TRUE(responseBytes({"401 Unauthorized", {}, {{"WWW-Authenticate", "Bearer"}}})
                    .contains("\r\nWWW-Authenticate: Bearer\r\n\r\n"));

    Forward request{"{}", true, QJsonValue(1), false, {}, {}};
    EXPECT_EQ(replyTo(request, QByteArray("{\"id\":1}")).body, "{\"id\":1}");
    EXPECT_EQ(replyTo(request, std::nullopt).body,
              R"({"error":{"code":-32603,"message":"no response"},"id":1,"jsonrpc":"2.0"})");
    Forward notification{"{}", false, {}, false, {}, {}};
    EXPECT_EQ(replyTo(notification, std::nullopt).status, "202 Accepted");
    EXPECT_TRUE(replyTo(notification, std::nullopt).body.isEmpty());
}

TEST(BridgeHTTP, OnlyPagesOfThisComputerMayCall)
{
    struct Case {
        const char* origin;
        bool loopback;
    };
    const Case cases[] = {
        {"http://127.0.0.1:11456", true}, {"http://localhost", true},     {"https://LOCALHOST:3000", true},
        {"http://[::1]:6274", true},      {"http://127.0.0.1/", true},    {"null", false},
        {"", false},                      {"https://evil.example", false}, {"http://127.0.0.1.evil.example", false},
        {"http://localhost.evil.example", false}, {"file://", false},     {"http://user@localhost", false},
        {"http://10.0.0.2", false},       {"chrome-extension://abc", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isLoopbackOrigin(QString::fromUtf8(c.origin)), c.loopback) << c.origin;
}

TEST(BridgeHTTP, TokensAreFreshHexAndComparedWhole)
{
    QSet<QString> seen;
    for (int i = 0; i < 50; ++i) {
        const QString t = newToken();
        EXPECT_TRUE(isToken(t)) << t.toStdString();
        seen << t;
    }
    EXPECT_EQ(seen.size(), 50);
    EXPECT_FALSE(isToken(QString(32, QLatin1Char('A'))));
    EXPECT_FALSE(isToken(QString(31, QLatin1Char('a'))));
    EXPECT_TRUE(sameSecret("Bearer abc", "Bearer abc"));
    EXPECT_FALSE(sameSecret("Bearer abd", "Bearer abc"));
    EXPECT_FALSE(sameSecret("Bearer ab", "Bearer abc"));
}
