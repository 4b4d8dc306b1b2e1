// notifications/cancelled stops a running slow call of the real korvane-mcp:
// no reply is sent for it, text recognition stops at once, and the requests
// that came after it are answered while it runs.
#include "tests/mcp-server/McpFixture.h"
#include "tests/mcp-server/SlowScan.h"

#include "Platform/TextRecognition.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// The next reply line, waiting at most `ms`.
QJsonObject nextLine(QProcess& p, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!p.canReadLine() && !deadline.hasExpired())
        p.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    return QJsonDocument::fromJson(p.readLine()).object();
}

} // namespace

TEST(McpCancel, ACancelledReadStopsAndSendsNothingWhileOthersAreServed)
{
    if (!TextRecognition::isAvailable())
        GTEST_SKIP() << "tesseract-ocr-eng is not installed";
    TempHome home;
    IndexFixture index(home);
    const QString scan = home.root() + "/scans/long.png";
    ASSERT_TRUE(writeFile(scan, slowScanPng()));
    index.file(scan);
    index.nominate(scan);
    index.file("/d/a.txt");
    index.nominate("/d/a.txt");

    QProcess mcp;
    mcp.start(QStringLiteral(KORVANE_BIN_DIR "/korvane-mcp"), {});
    ASSERT_TRUE(mcp.waitForStarted());
    const auto send = [&](const QByteArray& line) { mcp.write(line + "\n"); };
    send(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})");
    EXPECT_EQ(nextLine(mcp, 10000).value("id"), QJsonValue(0));
    send(QJsonDocument(QJsonObject{{"jsonrpc", "2.0"},
                                   {"id", 5},
                                   {"method", "tools/call"},
                                   {"params", QJsonObject{{"name", "read_file_content"},
                                                          {"arguments", QJsonObject{{"path", scan}}}}}})
             .toJson(QJsonDocument::Compact));
    // A quick call is answered while the slow one runs.
    send(R"({"jsonrpc":"2.0","id":6,"method":"tools/call","params":{"name":"list_files"}})");
    EXPECT_EQ(nextLine(mcp, 10000).value("id"), QJsonValue(6));
    send(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":5,"reason":"user"}})");
    send(R"({"jsonrpc":"2.0","id":7,"method":"ping"})");
    EXPECT_EQ(nextLine(mcp, 10000).value("id"), QJsonValue(7));

    mcp.closeWriteChannel();
    ASSERT_TRUE(mcp.waitForFinished(30000));
    const QByteArray rest = mcp.readAll();
    EXPECT_TRUE(rest.isEmpty()) << rest.toStdString(); // nothing for request 5
    // Recognition stopped when the call was cancelled instead of reading the
    // page to its end.
    const QStringList audit = index.auditRows();
    ASSERT_EQ(audit.size(), 2) << audit.join('\n').toStdString();
    EXPECT_EQ(audit[1], "read|" + scan + "|not read · over the recognition limits|warn");
}
