// The loopback bridge over real sockets on 127.0.0.1 with the real
// korvane-mcp as its child: what each request is answered, the limits on
// what a connection may send, and a child that dies or hangs.
#include "tests/Access/BridgeFixture.h"

#include "Model/Access/BridgeHTTP.h"
#include "tests/mcp-server/BadCalls.h"
#include "tests/mcp-server/MalformedMessages.h"
#include "tests/support/LogCapture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>
#include <unistd.h>

namespace {

QByteArray noResponse(int id)
{
    return R"({"error":{"code":-32603,"message":"no response"},"id":)" + QByteArray::number(id) + R"(,"jsonrpc":"2.0"})";
}

QByteArray toolsList(int id)
{
    return R"({"jsonrpc":"2.0","id":)" + QByteArray::number(id) + R"(,"method":"tools/list"})";
}

// What korvane-mcp itself answers `line` over standard input and output.
QByteArray directAnswer(const QByteArray& line)
{
    QByteArray out = runMcp(line + '\n').out;
    EXPECT_TRUE(out.endsWith('\n'));
    out.chop(1);
    return out;
}

// The process state letter of /proc/<pid>/stat ('Z' once it has ended).
char processState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && close + 2 < text.size() ? text.at(close + 2) : 0;
}

bool processGone(qint64 pid) { return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH; }

} // namespace

TEST_F(BridgeTest, AnswersPreflightRefusesAStrangerAndForwardsRequests)
{
    startBridge();
    ASSERT_TRUE(BridgeHTTP::isToken(bridge->token())) << bridge->token().toStdString();

    const HttpResponse options = sendRaw(bridge->port(), {"OPTIONS /anything HTTP/1.1\r\nHost: x\r\n\r\n"});
    EXPECT_EQ(options.status, "204 No Content");
    EXPECT_EQ(options.headers.value("Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(options.headers.value("Access-Control-Allow-Methods"), "POST, OPTIONS");
    EXPECT_TRUE(options.headers.value("Access-Control-Allow-Headers").contains("MCP-Protocol-Version"));
    EXPECT_EQ(options.headers.value("Content-Length"), "0");
    EXPECT_TRUE(options.body.isEmpty());

    struct Case {
        const char* what;
        QByteArray request;
        QByteArray status;
        QByteArray body;
    };
    const QByteArray list = toolsList(1);
    const QByteArray token = bridge->token().toUtf8();
    const QByteArray unauthorized = R"({"error":"unauthorized"})";
    const QByteArray notAllowed = R"({"error":"method not allowed"})";
    const auto withHeader = [&](const QByteArray& header, const QByteArray& body = toolsList(1)) {
        QByteArray r = postRequest(body, "Bearer " + token);
        return r.replace("Host: 127.0.0.1\r\n", "Host: 127.0.0.1\r\n" + header + "\r\n");
    };
    const Case cases[] = {
        {"no token", postRequest(list, QByteArray()), "401 Unauthorized", unauthorized},
        {"another scheme", postRequest(list, "Basic " + token), "401 Unauthorized", unauthorized},
        {"another token", postRequest(list, "Bearer " + QByteArray(32, 'a')), "401 Unauthorized", unauthorized},
        {"a token cut short", postRequest(list, "Bearer " + token.left(31)), "401 Unauthorized", unauthorized},
        {"GET: no event stream is offered", "GET /mcp HTTP/1.1\r\nAuthorization: Bearer " + token + "\r\n\r\n",
         "405 Method Not Allowed", notAllowed},
        {"DELETE: no session to end", "DELETE /mcp HTTP/1.1\r\nAuthorization: Bearer " + token + "\r\n\r\n",
         "405 Method Not Allowed", notAllowed},
        {"another path", postRequest(list, "Bearer " + token, "/api"), "404 Not Found", R"({"error":"not found"})"},
        {"a page elsewhere", withHeader("Origin: https://evil.example"), "403 Forbidden",
         R"({"error":"origin not allowed"})"},
        {"a rebound name", withHeader("Origin: http://attacker.test:11456"), "403 Forbidden",
         R"({"error":"origin not allowed"})"},
        {"an opaque origin", withHeader("Origin: null"), "403 Forbidden", R"({"error":"origin not allowed"})"},
        {"a revision nobody has", withHeader("MCP-Protocol-Version: 1999-01-01"), "400 Bad Request",
         R"({"error":{"code":-32022,"data":{"requested":"1999-01-01","supported":["2026-07-28","2025-11-25","2025-06-18","2025-03-26","2024-11-05"]},"message":"Unsupported protocol version"},"id":null,"jsonrpc":"2.0"})"},
        {"a header the body gainsays",
         withHeader("MCP-Protocol-Version: 2025-11-25",
                    R"({"jsonrpc":"2.0","id":2,"method":"tools/list","params":{"_meta":{"io.modelcontextprotocol/protocolVersion":"2026-07-28","io.modelcontextprotocol/clientCapabilities":{}}}})"),
         "400 Bad Request",
         R"({"error":{"code":-32020,"message":"Header mismatch: the headers and the body name different revisions"},"id":2,"jsonrpc":"2.0"})"},
        {"2026-07-28 by its header, without its _meta", withHeader("MCP-Protocol-Version: 2026-07-28"), "200 OK",
         R"({"error":{"code":-32602,"message":"Invalid params: _meta must hold io.modelcontextprotocol/protocolVersion"},"jsonrpc":"2.0","id":1})"},
        {"a response object", postRequest(R"({"jsonrpc":"2.0","id":5,"result":{}})", "Bearer " + token),
         "202 Accepted", ""},
        {"a batch after 2025-03-26", withHeader("MCP-Protocol-Version: 2025-06-18", "[" + list + "]"),
         "400 Bad Request",
         R"({"error":{"code":-32600,"message":"Invalid Request: batches are not part of MCP 2025-06-18"},"id":null,"jsonrpc":"2.0"})"},
        {"a notification", postRequest(R"({"jsonrpc":"2.0","method":"notifications/initialized"})", "Bearer " + token),
         "202 Accepted", ""},
    };
    for (const Case& c : cases) {
        const HttpResponse r = sendRaw(bridge->port(), {c.request});
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.body, c.body) << c.what;
        // A client told 401 learns the scheme, not an invitation to sign in elsewhere.
        if (c.status == "401 Unauthorized")
            EXPECT_EQ(r.headers.value("WWW-Authenticate"), "Bearer realm=\"korvane\"") << c.what;
        if (c.status.startsWith("405"))
            EXPECT_EQ(r.headers.value("Allow"), "POST, OPTIONS") << c.what;
    }

    // The child's own line, whatever the header's spelling or the request's layout.
    const HttpResponse answered = post(list);
    EXPECT_EQ(answered.status, "200 OK");
    EXPECT_EQ(answered.body, directAnswer(list));
    EXPECT_EQ(answered.headers.value("Content-Length"), QByteArray::number(answered.body.size()));
    const QByteArray shouted = "POST /mcp HTTP/1.1\r\nAUTHORIZATION: BEARER  " + token + "\r\nCONTENT-LENGTH: "
        + QByteArray::number(list.size()) + "\r\n\r\n" + list;
    EXPECT_EQ(sendRaw(bridge->port(), {shouted}).body, directAnswer(list));
    EXPECT_EQ(sendRaw(bridge->port(), {postRequest(list, "bearer " + token)}).body, directAnswer(list));
    for (const QByteArray& origin : {QByteArray("http://127.0.0.1:6274"), QByteArray("http://localhost"),
                                     QByteArray("https://[::1]:8443")})
        EXPECT_EQ(sendRaw(bridge->port(), {withHeader("Origin: " + origin)}).status, "200 OK") << origin.toStdString();
    const QByteArray pretty = QJsonDocument::fromJson(toolsList(7)).toJson(QJsonDocument::Indented);
    ASSERT_TRUE(pretty.contains('\n'));
    EXPECT_EQ(post(pretty).body, directAnswer(toolsList(7)));

    // A body in chunks, in pieces, with an extension and a trailer.
    const QByteArray chunked = "POST /mcp HTTP/1.1\r\nAuthorization: Bearer " + token
        + "\r\nTransfer-Encoding: chunked\r\n\r\n" + QByteArray::number(int(list.size()) - 5, 16) + ";x=1\r\n"
        + list.left(list.size() - 5) + "\r\n5\r\n" + list.right(5) + "\r\n0\r\nX-Trailer: 1\r\n\r\n";
    const qsizetype cut = chunked.size() - 12;
    EXPECT_EQ(sendRaw(bridge->port(), {chunked.left(cut), chunked.mid(cut)}, 100).body, directAnswer(list));
    const HttpResponse broken = sendRaw(bridge->port(), {"POST /mcp HTTP/1.1\r\nAuthorization: Bearer " + token
                                                         + "\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n{}\r\n0\r\n\r\n"});
    EXPECT_EQ(broken.status, "400 Bad Request");
}

TEST_F(BridgeTest, EveryMalformedMessageGetsItsJsonRpcError)
{
    startBridge();
    for (const MalformedMessage& m : malformedMessages()) {
        SCOPED_TRACE(m.what);
        const HttpResponse r = post(m.line);
        // What the bridge can tell by itself it answers 400, as the transport
        // says; the rest is korvane-mcp's answer.
        EXPECT_EQ(r.status, m.bridgeItself ? "400 Bad Request" : "200 OK");
        const QJsonObject reply = QJsonDocument::fromJson(r.body).object();
        EXPECT_EQ(reply.value("error").toObject().value("code"), QJsonValue(m.code)) << r.body.toStdString();
        EXPECT_EQ(QJsonDocument(QJsonArray{reply.value("id")}).toJson(QJsonDocument::Compact),
                  "[" + m.id + "]");
    }
}

TEST_F(BridgeTest, EveryToolRefusesBadArgumentsUnderTheRevisionsRules)
{
    index.file("/d/a.txt");
    index.nominate("/d/a.txt");
    writeFile(home.korvaneData() + "/mcp.librarymeta", {});
    startBridge();
    const std::vector<BadCall> calls = badCalls();
    for (const char* revision : {"2025-06-18", "2025-11-25"}) {
        SCOPED_TRACE(revision);
        for (size_t i = 0; i < calls.size(); ++i) {
            const BadCall& c = calls[i];
            SCOPED_TRACE(c.tool);
            QByteArray request = postRequest(callLine(int(i) + 1, c).trimmed(), bearer());
            request.replace("Host: 127.0.0.1\r\n",
                            "Host: 127.0.0.1\r\nMCP-Protocol-Version: " + QByteArray(revision) + "\r\n");
            const QJsonObject reply = QJsonDocument::fromJson(sendRaw(bridge->port(), {request}).body).object();
            EXPECT_EQ(reply.value("id"), QJsonValue(int(i) + 1));
            const QString message = QByteArray(revision) == "2025-11-25"
                ? toolText(reply.value("result").toObject()).text
                : reply.value("error").toObject().value("message").toString();
            if (QByteArray(revision) == "2025-11-25")
                EXPECT_TRUE(toolText(reply.value("result").toObject()).isError);
            else
                EXPECT_EQ(reply.value("error").toObject().value("code"), QJsonValue(-32602));
            EXPECT_TRUE(message.contains(QLatin1String(c.named))) << message.toStdString();
        }
    }
    EXPECT_TRUE(index.auditRows().isEmpty());
}

TEST_F(BridgeTest, EachRequestIsServedUnderTheRevisionItsHeaderNames)
{
    startBridge();
    struct Case {
        const char* header; // nothing: 2025-03-26
        bool title, annotations;
    };
    const Case cases[] = {{nullptr, false, true},
                          {"2024-11-05", false, false},
                          {"2025-06-18", true, true},
                          {"2025-11-25", true, true}};
    // Each handshake through the bridge, and discover.
    for (const char* asked : {"2024-11-05", "2025-03-26", "2025-06-18", "2025-11-25", "2026-07-28"}) {
        const QJsonObject result =
            QJsonDocument::fromJson(post(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":")"
                                         + QByteArray(asked) + R"("}})")
                                        .body)
                .object()
                .value("result")
                .toObject();
        EXPECT_EQ(result.value("protocolVersion"),
                  QJsonValue(QByteArray(asked) == "2026-07-28" ? "2025-11-25" : asked));
    }
    const QJsonObject discovered =
        QJsonDocument::fromJson(
            post(R"({"jsonrpc":"2.0","id":"d","method":"server/discover","params":{"_meta":{"io.modelcontextprotocol/protocolVersion":"2026-07-28","io.modelcontextprotocol/clientCapabilities":{}}}})")
                .body)
            .object()
            .value("result")
            .toObject();
    EXPECT_EQ(discovered.value("supportedVersions").toArray().first(), QJsonValue("2026-07-28"));
    EXPECT_EQ(discovered.value("resultType"), QJsonValue("complete"));
    // The children are shared; another client's handshake must not decide.
    post(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05"}})");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header ? c.header : "no header");
        QByteArray request = postRequest(toolsList(2), bearer());
        if (c.header)
            request.replace("Host: 127.0.0.1\r\n", "Host: 127.0.0.1\r\nMCP-Protocol-Version: " + QByteArray(c.header) + "\r\n");
        const HttpResponse r = sendRaw(bridge->port(), {request});
        const QJsonObject tool = QJsonDocument::fromJson(r.body)
                                     .object()
                                     .value("result")
                                     .toObject()
                                     .value("tools")
                                     .toArray()
                                     .first()
                                     .toObject();
        EXPECT_EQ(tool.value("name"), QJsonValue("list_files")) << r.body.toStdString();
        EXPECT_EQ(tool.contains("title"), c.title);
        EXPECT_EQ(tool.contains("annotations"), c.annotations);
    }
    // 2025-03-26 alone takes batches; a batch of notifications is answered 202.
    const HttpResponse batch = post("[" + toolsList(3) + R"(,{"jsonrpc":"2.0","id":4,"method":"ping"}])");
    EXPECT_EQ(batch.status, "200 OK");
    const QJsonArray replies = QJsonDocument::fromJson(batch.body).array();
    ASSERT_EQ(replies.size(), 2) << batch.body.toStdString();
    EXPECT_EQ(replies[1].toObject().value("id"), QJsonValue(4));
    EXPECT_EQ(post(R"([{"jsonrpc":"2.0","method":"notifications/initialized"}])").status, "202 Accepted");
}

TEST_F(BridgeTest, ABodyInPiecesIsAnsweredOnceItIsAllIn)
{
    startBridge();
    const QByteArray request = postRequest(toolsList(3), bearer());
    const qsizetype cut = request.size() - 10;
    const HttpResponse r = sendRaw(bridge->port(), {request.left(cut), request.mid(cut)}, 150);
    EXPECT_EQ(r.status, "200 OK");
    EXPECT_EQ(r.body, directAnswer(toolsList(3)));
}

TEST_F(BridgeTest, OversizeRequestsAreRefusedAndIdleConnectionsClosed)
{
    MCPHTTPServer::Options options;
    options.maxHeadBytes = 1024;
    options.maxBodyBytes = 4096;
    options.idleTimeoutMs = 300;
    startBridge(options);

    QByteArray big = R"({"jsonrpc":"2.0","id":1,"method":"tools/list","params":{"pad":")" + QByteArray(5000, 'x') + "\"}}";
    HttpResponse r = post(big);
    EXPECT_EQ(r.status, "413 Payload Too Large");
    EXPECT_EQ(r.body, R"({"error":"request too large"})");

    r = sendRaw(bridge->port(), {"POST /mcp HTTP/1.1\r\nX-Filler: " + QByteArray(2000, 'y') + "\r\n"});
    EXPECT_EQ(r.status, "431 Request Header Fields Too Large");
    EXPECT_EQ(r.body, R"({"error":"request too large"})");

    // A head that never ends: closed without a word.
    r = sendRaw(bridge->port(), {"POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\n"});
    EXPECT_FALSE(r.answered);
    // A body that never comes in full: the same.
    r = sendRaw(bridge->port(), {"POST /mcp HTTP/1.1\r\nAuthorization: " + bearer() + "\r\nContent-Length: 50\r\n\r\n{"});
    EXPECT_FALSE(r.answered);

    // Within the limits all is well.
    EXPECT_EQ(post(toolsList(2)).body, directAnswer(toolsList(2)));
}

// A web assistant reading through the bridge gets what korvane-mcp decides:
// a second name of the private key in a shared folder is refused as the key,
// a second name of an unshared file there as a hard link.
TEST_F(BridgeTest, HardLinksInASharedFolderAreRefusedThroughTheBridge)
{
    const QString shared = home.home() + "/shared";
    ASSERT_TRUE(writeFile(home.home() + "/.ssh/id_ed25519", "-----BEGIN OPENSSH PRIVATE KEY-----"));
    ASSERT_TRUE(writeFile(home.home() + "/Documents/tax.txt", "unshared"));
    ASSERT_TRUE(writeFile(shared + "/a.txt", "alpha"));
    const auto hardLink = [](const QString& target, const QString& link) {
        return ::link(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
    };
    ASSERT_TRUE(hardLink(home.home() + "/.ssh/id_ed25519", shared + "/key.txt"));
    ASSERT_TRUE(hardLink(home.home() + "/Documents/tax.txt", shared + "/tax.txt"));
    for (const char* f : {"", "/a.txt", "/key.txt", "/tax.txt"})
        index.nominate(shared + f);
    startBridge();

    const struct {
        const char* file;
        QString text;
        bool isError;
    } cases[] = {
        {"/key.txt", "Denied: sensitive path.", true},
        {"/tax.txt", "Denied: this file has other names (hard links), so it is not served from a shared folder.", true},
        {"/a.txt", "alpha", false},
    };
    int id = 40;
    for (const auto& c : cases) {
        const QJsonObject call{{"jsonrpc", "2.0"},
                               {"id", ++id},
                               {"method", "tools/call"},
                               {"params", QJsonObject{{"name", "read_file_content"},
                                                      {"arguments", QJsonObject{{"path", shared + c.file}}}}}};
        const HttpResponse r = post(QJsonDocument(call).toJson(QJsonDocument::Compact));
        EXPECT_EQ(r.status, "200 OK") << c.file;
        const ToolText t = toolText(QJsonDocument::fromJson(r.body).object().value("result").toObject());
        EXPECT_EQ(t.text.toStdString(), c.text.toStdString()) << c.file;
        EXPECT_EQ(t.isError, c.isError) << c.file;
    }
}

TEST_F(BridgeTest, AChildThatWasKilledIsReplaced)
{
    startBridge();
    const qint64 first = bridge->childPid();
    ASSERT_GT(first, 0);
    ASSERT_EQ(::kill(pid_t(first), SIGKILL), 0);
    ASSERT_TRUE(waitUntil([&] { return processState(first) == 'Z'; }));

    const HttpResponse r = post(toolsList(4));
    EXPECT_EQ(r.status, "200 OK");
    EXPECT_EQ(r.body, directAnswer(toolsList(4)));
    EXPECT_NE(bridge->childPid(), first);
    EXPECT_GT(bridge->childPid(), 0);
    EXPECT_TRUE(processGone(first)); // reaped
}

TEST_F(BridgeTest, AHungChildGetsTheNoResponseReplyAndTheNextRequestANewChild)
{
    MCPHTTPServer::Options options;
    options.exchangeTimeoutMs = 800;
    startBridge(options);
    const qint64 first = bridge->childPid();
    ASSERT_EQ(::kill(pid_t(first), SIGSTOP), 0);

    HttpResponse r = post(toolsList(1));
    EXPECT_EQ(r.status, "200 OK");
    EXPECT_EQ(r.body, noResponse(1));

    // The reply of the stopped child, had it come late, belongs to no one:
    // the next request is answered by a new child, with its own id.
    r = post(toolsList(2));
    EXPECT_EQ(r.body, directAnswer(toolsList(2)));
    EXPECT_NE(bridge->childPid(), first);
    EXPECT_TRUE(waitUntil([&] { return processGone(first); }));
}

// Notifications, with an id or without one, as the current and the older
// protocol name them. korvane-mcp answers none of them.
const QByteArray kNotifications[] = {
    R"({"jsonrpc":"2.0","method":"notifications/initialized"})",
    R"({"jsonrpc":"2.0","id":1,"method":"notifications/initialized"})",
    R"({"jsonrpc":"2.0","id":"n","method":"notifications/cancelled","params":{"requestId":1}})",
    R"({"jsonrpc":"2.0","id":2,"method":"initialized"})",
};

TEST_F(BridgeTest, NotificationsAreAnsweredAtOnceAndLeaveNoReplyBehind)
{
    startBridge();
    for (const QByteArray& body : kNotifications) {
        QElapsedTimer took;
        took.start();
        const HttpResponse r = sendRaw(bridge->port(), {postRequest(body, bearer())}, 0, 10000);
        EXPECT_EQ(r.status, "202 Accepted") << body.constData();
        EXPECT_TRUE(r.body.isEmpty()) << body.constData();
        EXPECT_LT(took.elapsed(), 1000) << body.constData();
    }
    // The child got them all and is still in step: a request with the id of
    // a notification it does not know gets its own answer, not a leftover
    // "Method not found" for the notification.
    const QByteArray unknown = R"({"jsonrpc":"2.0","id":5,"method":"notifications/unknown"})";
    EXPECT_EQ(post(unknown).status, "202 Accepted");
    EXPECT_EQ(post(toolsList(5)).body, directAnswer(toolsList(5)));
}

// A request whose child does not answer (here: a child that hangs) holds
// neither the notifications nor the requests of other connections beyond a
// moment, and still gets its own answer once its child goes on.
TEST_F(BridgeTest, ASlowExchangeHoldsNoOtherConnection)
{
    MCPHTTPServer::Options options;
    options.spareChildIdleMs = 1000;
    startBridge(options);
    const quint16 port = bridge->port();
    const QByteArray token = bearer();
    const qint64 first = bridge->childPid();
    ASSERT_EQ(::kill(pid_t(first), SIGSTOP), 0);

    std::atomic<bool> slowAnswered{false};
    HttpResponse slow;
    std::thread waiting([&] {
        // Not id 1: one of the notifications cancels request 1.
        slow = sendRaw(port, {postRequest(toolsList(11), token)}, 0, 30000);
        slowAnswered = true;
    });
    QThread::msleep(300); // its line is with the stopped child

    for (const QByteArray& body : kNotifications) {
        QElapsedTimer took;
        took.start();
        EXPECT_EQ(sendRaw(port, {postRequest(body, token)}, 0, 10000).status, "202 Accepted") << body.constData();
        EXPECT_LT(took.elapsed(), 1000) << body.constData();
    }
    QElapsedTimer took;
    took.start();
    const HttpResponse other = sendRaw(port, {postRequest(toolsList(2), token)}, 0, 8000);
    EXPECT_EQ(other.status, "200 OK");
    EXPECT_EQ(other.body, directAnswer(toolsList(2)));
    EXPECT_LT(took.elapsed(), 6000);
    EXPECT_FALSE(slowAnswered.load());
    EXPECT_EQ(bridge->childPids().size(), 2u);

    ::kill(pid_t(first), SIGCONT);
    waiting.join();
    EXPECT_EQ(slow.status, "200 OK");
    EXPECT_EQ(slow.body, directAnswer(toolsList(11)));
    EXPECT_EQ(bridge->childPid(), first); // the slow child answered in time and stays

    // The spare child ends once it has been idle for a while.
    const qint64 spare = bridge->childPids().back();
    ASSERT_NE(spare, first);
    EXPECT_TRUE(waitUntil([&] { return bridge->childPids() == std::vector<qint64>{first}; }, 10000));
    EXPECT_TRUE(waitUntil([&] { return processGone(spare); }));
}

TEST_F(BridgeTest, StopClosesTheListenerAndEndsTheChild)
{
    startBridge();
    const quint16 port = bridge->port();
    const qint64 child = bridge->childPid();
    const QString token = bridge->token();
    bridge->stop();
    EXPECT_EQ(bridge->childPid(), 0);
    EXPECT_TRUE(waitUntil([&] { return reports == QList<bool>{true, false}; }));
    EXPECT_TRUE(waitUntil([&] { return processGone(child); }));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    EXPECT_FALSE(socket.waitForConnected(2000));
    EXPECT_EQ(bridge->token(), token); // kept for the next start

    bridge->start(mcpBinary(), 0);
    ASSERT_TRUE(waitUntil([&] { return bridge->running(); }));
    EXPECT_EQ(reports, (QList<bool>{true, false, true}));
    EXPECT_EQ(post(toolsList(5)).body, directAnswer(toolsList(5)));
}

TEST_F(BridgeTest, WhatCannotStartStaysStopped)
{
    LogCapture log;
    QList<bool> lostReports;
    MCPHTTPServer lost(MCPHTTPServer::Options{secrets});
    lost.onStatus = [&](bool r) { lostReports << r; };
    const QString notExecutable = home.root() + "/korvane-mcp";
    ASSERT_TRUE(writeFile(notExecutable, "#!/bin/sh\n"));
    for (const QString& path : {home.root() + "/missing", notExecutable}) {
        lost.start(path, 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(lost.childPid(), 0);
        EXPECT_FALSE(lost.running());
    }

    // A port that is taken: the log says why and the child is gone again.
    startBridge();
    lost.start(mcpBinary(), bridge->port());
    const auto listenerError = [&] {
        const QStringList lines = log.lines();
        return std::count_if(lines.cbegin(), lines.cend(),
                             [](const QString& l) { return l.startsWith("MCPHTTP: listener error "); });
    };
    EXPECT_TRUE(waitUntil([&] { return listenerError() == 1; })) << log.lines().join('\n').toStdString();
    EXPECT_EQ(lost.childPid(), 0);
    EXPECT_FALSE(lost.running());
    EXPECT_TRUE(lostReports.isEmpty());
}

TEST_F(BridgeTest, TheTokenLivesInTheKeyringAndNeverInTheLog)
{
    LogCapture log;
    startBridge();
    const QString token = bridge->token();
    EXPECT_EQ(secrets->items.value(MCPHTTPServer::tokenService + '|' + MCPHTTPServer::tokenAccount), token);

    // The next run of the application finds the same token.
    bridge.reset();
    startBridge();
    EXPECT_EQ(bridge->token(), token);

    // One the keyring already had is taken as it is; a malformed one is replaced.
    const QString stored = QString(32, QLatin1Char('c'));
    secrets->items[MCPHTTPServer::tokenService + '|' + MCPHTTPServer::tokenAccount] = stored;
    bridge.reset();
    startBridge();
    EXPECT_EQ(bridge->token(), stored);
    secrets->items[MCPHTTPServer::tokenService + '|' + MCPHTTPServer::tokenAccount] = "short";
    bridge.reset();
    startBridge();
    EXPECT_NE(bridge->token(), "short");
    EXPECT_EQ(bridge->token().size(), 32);

    // A keyring that keeps nothing: the token holds for this run only.
    secrets->items.clear();
    secrets->refuse = true;
    bridge.reset();
    startBridge();
    EXPECT_EQ(bridge->token().size(), 32);
    EXPECT_TRUE(secrets->items.isEmpty());
    EXPECT_EQ(post(toolsList(6)).body, directAnswer(toolsList(6)));
    EXPECT_TRUE(log.lines().contains("MCPHTTP: the keyring did not keep the bridge's token; it holds until Korvane quits"));
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(bridge->token()) || line.contains(token) || line.contains(stored));
}
