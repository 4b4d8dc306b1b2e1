// The loopback bridge started for real: korvane-mcp from the build over an
// index in a temporary home, a listener on a free port of 127.0.0.1, the token
// in an in-memory keyring; and a small HTTP client over a plain socket.
#pragma once

#include "Model/Access/MCPHTTPServer.h"
#include "tests/Preferences/MemorySecrets.h"
#include "tests/mcp-server/McpFixture.h"
#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QMap>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

inline QString mcpBinary() { return QStringLiteral(KORVANE_BIN_DIR "/korvane-mcp"); }

struct HttpResponse {
    bool answered = false;    // a status line came back
    QByteArray status;        // "200 OK"
    QMap<QByteArray, QByteArray> headers; // as written
    QByteArray body;
};

// Sends `raw` (in pieces, `pauseMs` apart, when more than one is given) and
// reads until the bridge closes the connection.
inline HttpResponse sendRaw(quint16 port, const QList<QByteArray>& pieces, int pauseMs = 0, int timeoutMs = 20000)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    EXPECT_TRUE(socket.waitForConnected(5000)) << socket.errorString().toStdString();
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0 && pauseMs > 0)
            QThread::msleep(pauseMs);
        socket.write(pieces[i]);
        socket.waitForBytesWritten(5000);
    }
    QByteArray all;
    QDeadlineTimer deadline(timeoutMs);
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        all += socket.readAll();
    }
    all += socket.readAll();
    HttpResponse r;
    const qsizetype blank = all.indexOf("\r\n\r\n");
    if (!all.startsWith("HTTP/1.1 ") || blank < 0)
        return r;
    r.answered = true;
    const QList<QByteArray> lines = all.left(blank).split('\n');
    r.status = lines[0].mid(9).trimmed();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        r.headers.insert(lines[i].left(colon), lines[i].mid(colon + 1).trimmed());
    }
    r.body = all.mid(blank + 4);
    return r;
}

inline QByteArray postRequest(const QByteArray& body, const QByteArray& authorization,
                              const QByteArray& path = "/mcp")
{
    QByteArray head = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
    if (!authorization.isNull())
        head += "Authorization: " + authorization + "\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    return head + body;
}

class BridgeTest : public ::testing::Test {
protected:
    TempHome home;
    IndexFixture index{home};
    std::shared_ptr<MemorySecrets> secrets = std::make_shared<MemorySecrets>();
    std::unique_ptr<MCPHTTPServer> bridge;
    QList<bool> reports;

    MCPHTTPServer& startBridge(MCPHTTPServer::Options options = {})
    {
        options.secrets = secrets;
        bridge = std::make_unique<MCPHTTPServer>(options);
        bridge->onStatus = [this](bool running) { reports << running; };
        bridge->start(mcpBinary(), 0);
        EXPECT_TRUE(waitUntil([this] { return bridge->running(); })) << "the bridge did not become ready";
        return *bridge;
    }

    QByteArray bearer() const { return "Bearer " + bridge->token().toUtf8(); }

    HttpResponse post(const QByteArray& body, const QByteArray& path = "/mcp")
    {
        return sendRaw(bridge->port(), {postRequest(body, bearer(), path)});
    }
};
