// Slow tool calls through the loopback bridge: however many are in flight, a
// quick call of another client is answered at once; a call its client
// cancels, or leaves by closing its connection, stops and sends nothing.
#include "tests/Access/BridgeFixture.h"
#include "tests/mcp-server/SlowScan.h"

#include "Platform/TextRecognition.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <thread>

namespace {

QByteArray slowRead(int id, const QString& path)
{
    return QJsonDocument(QJsonObject{{"jsonrpc", "2.0"},
                                     {"id", id},
                                     {"method", "tools/call"},
                                     {"params", QJsonObject{{"name", "read_file_content"},
                                                            {"arguments", QJsonObject{{"path", path}}}}}})
        .toJson(QJsonDocument::Compact);
}

const QByteArray kListFiles = R"({"jsonrpc":"2.0","id":99,"method":"tools/call","params":{"name":"list_files"}})";

class BridgeLanes : public BridgeTest {
protected:
    QString scan;
    void SetUp() override
    {
        scan = home.root() + "/scans/long.png";
        ASSERT_TRUE(writeFile(scan, slowScanPng()));
        index.file(scan);
        index.nominate(scan);
    }
    // How many reads have left their audit row.
    int readsAudited() const
    {
        int n = 0;
        for (const QString& row : index.auditRows())
            n += row.startsWith("read|");
        return n;
    }
};

} // namespace

TEST_F(BridgeLanes, SlowCallsInFlightDoNotHoldAQuickOne)
{
    if (!TextRecognition::isAvailable())
        GTEST_SKIP() << "tesseract-ocr-eng is not installed";
    startBridge();
    const quint16 port = bridge->port();
    const QByteArray token = bearer();
    std::vector<std::thread> slow;
    std::vector<HttpResponse> answers(4);
    for (int i = 0; i < 4; ++i)
        slow.emplace_back([&, i] { answers[size_t(i)] = sendRaw(port, {postRequest(slowRead(i + 1, scan), token)}, 0, 60000); });
    // Every child that may take a slow call has one.
    ASSERT_TRUE(waitUntil([&] { return bridge->childPids().size() == 4u; }, 10000));

    const HttpResponse quick = sendRaw(port, {postRequest(kListFiles, token)}, 0, 1000);
    EXPECT_TRUE(quick.answered) << "list_files was not answered within 1 s";
    EXPECT_EQ(quick.status, "200 OK");
    EXPECT_EQ(QJsonDocument::fromJson(quick.body).object().value("id"), QJsonValue(99));
    for (std::thread& t : slow)
        t.join();
    for (const HttpResponse& r : answers)
        EXPECT_EQ(r.status, "200 OK");
}

TEST_F(BridgeLanes, ACallCancelledOrLeftByItsClientStopsAndSendsNothing)
{
    if (!TextRecognition::isAvailable())
        GTEST_SKIP() << "tesseract-ocr-eng is not installed";
    startBridge();
    const quint16 port = bridge->port();
    const QByteArray token = bearer();

    // Cancelled by a notification of its client.
    HttpResponse cancelled;
    std::thread waiting([&] { cancelled = sendRaw(port, {postRequest(slowRead(5, scan), token)}, 0, 60000); });
    ASSERT_TRUE(waitUntil([&] { return bridge->childPids().size() == 2u; }, 10000)); // a spare took it
    QThread::msleep(300); // its line is with the child
    EXPECT_EQ(post(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":5}})").status,
              "202 Accepted");
    waiting.join();
    EXPECT_FALSE(cancelled.answered) << cancelled.body.toStdString();
    ASSERT_TRUE(waitUntil([&] { return readsAudited() == 1; }, 30000));

    // Left: its client closes the connection before the answer.
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write(postRequest(slowRead(6, scan), token));
        ASSERT_TRUE(socket.waitForBytesWritten(5000));
        QThread::msleep(300);
    }
    ASSERT_TRUE(waitUntil([&] { return readsAudited() == 2; }, 30000));
    // Both stopped short of reading the page; the children are in step.
    for (const QString& row : index.auditRows())
        EXPECT_EQ(row, "read|" + scan + "|not read · over the recognition limits|warn");
    EXPECT_EQ(QJsonDocument::fromJson(post(kListFiles).body).object().value("id"), QJsonValue(99));
}
