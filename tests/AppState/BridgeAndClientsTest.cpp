// What the AI access screen will call on the state object: the bridge's
// switch and client configuration, and the assistant clients' detection and
// wiring.
#include "AppStateFixture.h"
#include "Platform/InstallLayout.h"

#include "Model/Access/BridgeHTTP.h"
#include "Model/Access/MCPHTTPServer.h"
#include "tests/Preferences/MemorySecrets.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUrl>

namespace {

struct RecordingBridge : MCPHTTPServer {
    QList<std::pair<QString, quint16>> starts;
    int stops = 0;
    QString currentToken;
    void start(const QString& binary, quint16 port) override
    {
        starts << std::pair(binary, port);
        currentToken = QStringLiteral("0123456789abcdef0123456789abcdef");
    }
    void stop() override { ++stops; }
    quint16 port() const override { return 11456; }
    QString token() const override { return currentToken; }
};

// The real bridge on a free port, so the test never meets a running Korvane.
struct AnyPortBridge : MCPHTTPServer {
    using MCPHTTPServer::MCPHTTPServer;
    void start(const QString& binary, quint16) override { MCPHTTPServer::start(binary, 0); }
};

QByteArray postTo(const QString& url, const QString& token, const QByteArray& body)
{
    const QUrl u(url);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(u.host()), quint16(u.port()));
    EXPECT_TRUE(socket.waitForConnected(5000));
    socket.write("POST " + u.path().toUtf8() + " HTTP/1.1\r\nAuthorization: Bearer " + token.toUtf8()
                 + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QByteArray all;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(20000))
        all += socket.readAll();
    all += socket.readAll();
    return all.mid(all.indexOf("\r\n\r\n") + 4);
}

} // namespace

TEST_F(AppStateTest, TheBridgeSwitchStartsStopsAndIsRemembered)
{
    RecordingBridge* bridge = nullptr;
    adjustServices = [&bridge](AppServices& s) {
        s.makeHTTPServer = [&bridge] {
            auto b = std::make_unique<RecordingBridge>();
            bridge = b.get();
            return b;
        };
    };
    AppState& st = start();
    const QString off = "{\n  \"mcpServers\": {\n    \"korvane\": {\n      \"url\": \"http://127.0.0.1:11456/mcp\",\n"
                        "      \"headers\": { \"Authorization\": \"Bearer \" }\n    }\n  }\n}";
    EXPECT_EQ(st.bridge()->httpConfigJSON(), off);

    st.bridge()->toggleHTTP();
    ASSERT_EQ(bridge->starts.size(), 1);
    EXPECT_EQ(bridge->starts.first(), std::pair(InstallLayout::mcpServerPath(), quint16(11456)));
    EXPECT_EQ(Settings().flag(SettingsKeys::httpEnabled), true);
    bridge->onStatus(true);
    EXPECT_TRUE(st.bridge()->httpRunning());
    EXPECT_EQ(st.bridge()->httpConfigJSON(),
              "{\n  \"mcpServers\": {\n    \"korvane\": {\n      \"url\": \"http://127.0.0.1:11456/mcp\",\n"
              "      \"headers\": { \"Authorization\": \"Bearer 0123456789abcdef0123456789abcdef\" }\n    }\n  }\n}");

    st.bridge()->toggleHTTP();
    EXPECT_EQ(bridge->stops, 1);
    EXPECT_EQ(bridge->starts.size(), 1);
    EXPECT_EQ(Settings().flag(SettingsKeys::httpEnabled), false);
    bridge->onStatus(false);
    EXPECT_EQ(st.bridge()->httpConfigJSON(), off);
}

TEST_F(AppStateTest, TheSettingStartsTheRealBridgeWhichAnswersThroughThePublishedAddress)
{
    Settings().setBool(SettingsKeys::httpEnabled, true);
    auto secrets = std::make_shared<MemorySecrets>();
    adjustServices = [secrets](AppServices& s) {
        s.makeHTTPServer = [secrets] {
            MCPHTTPServer::Options options;
            options.secrets = secrets;
            return std::make_unique<AnyPortBridge>(options);
        };
    };
    AppState& st = start();
    ASSERT_TRUE(waitUntil([&] { return st.bridge()->httpRunning(); })) << "is korvane-mcp built beside the tests?";
    EXPECT_TRUE(QRegularExpression("^http://127\\.0\\.0\\.1:\\d+/mcp$").match(st.bridge()->httpURL()).hasMatch())
        << st.bridge()->httpURL().toStdString();
    EXPECT_TRUE(BridgeHTTP::isToken(st.bridge()->httpToken()));
    EXPECT_EQ(st.bridge()->chatGPTURL(), st.bridge()->httpURL());

    const QJsonObject reply = QJsonDocument::fromJson(postTo(st.bridge()->httpURL(), st.bridge()->httpToken(),
                                                             R"({"jsonrpc":"2.0","id":9,"method":"tools/list"})"))
                                  .object();
    EXPECT_EQ(reply.value("id").toInt(), 9);
    EXPECT_FALSE(reply.value("result").toObject().value("tools").toArray().isEmpty());

    st.bridge()->toggleHTTP();
    EXPECT_TRUE(waitUntil([&] { return !st.bridge()->httpRunning(); }));
    EXPECT_TRUE(st.bridge()->httpURL().isEmpty());
    EXPECT_TRUE(st.bridge()->httpToken().isEmpty());
    EXPECT_EQ(Settings().flag(SettingsKeys::httpEnabled), false);
}

TEST_F(AppStateTest, ClientsAreDetectedAndWiredFromTheStateObject)
{
    AppState& st = start();
    st.access()->clientDesktop = {}; // no applications: only what the home folder shows
    ASSERT_TRUE(QDir().mkpath(home.home() + "/.codex"));
    st.access()->refreshLocalClients();
    ASSERT_TRUE(waitUntil([&] { return st.access()->localClients().size() == 9; }));
    auto codex = [&] {
        return *std::find_if(st.access()->localClients().cbegin(), st.access()->localClients().cend(),
                             [](const LocalClient& c) { return c.id == "codex"; });
    };
    EXPECT_TRUE(codex().installed);
    EXPECT_FALSE(codex().connected);
    const QVariantMap shown = st.access()->localClientsQml().toList().at(2).toMap();
    EXPECT_EQ(shown.value("id").toString(), "codex");
    EXPECT_EQ(shown.value("format").toString(), "codexToml");
    EXPECT_EQ(shown.value("category").toString(), "client");

    st.access()->connectClient("codex");
    EXPECT_EQ(st.shell()->toastMsg(), QString("Wired Korvane into Codex CLI. Restart it to load the tools."));
    EXPECT_TRUE(QFileInfo(home.home() + "/.codex/config.toml").isFile());
    EXPECT_TRUE(waitUntil([&] { return codex().connected; }));

    st.shell()->flashToast("unchanged");
    st.access()->connectClient("no-such-client");
    EXPECT_EQ(st.shell()->toastMsg(), QString("unchanged"));
}
