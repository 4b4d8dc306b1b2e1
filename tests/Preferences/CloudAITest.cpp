// The cloud AI settings: drafts, saving into the settings file and the
// keyring, refusing endpoints the key must not go to, and the connection
// test against a chat endpoint on 127.0.0.1.
#include "Model/Models/SettingsKeys.h"
#include "Model/Preferences/CloudAIState.h"
#include "Platform/Settings.h"
#include "Platform/TimerSource.h"
#include "tests/Preferences/MemorySecrets.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>

namespace {

// An OpenAI-style chat endpoint on loopback: answers every request with one
// status and body, and keeps what it was sent.
class FakeChatEndpoint : public QObject {
public:
    int status = 200;
    QByteArray body = R"({"choices":[{"message":{"role":"assistant","content":"ok"}}]})";
    QList<QByteArray> requests;

    FakeChatEndpoint()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                auto* buffer = new QByteArray;
                connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                    *buffer += s->readAll();
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    qsizetype length = 0;
                    for (const QByteArray& line : buffer->left(end).split('\n'))
                        if (line.toLower().startsWith("content-length:"))
                            length = line.mid(15).trimmed().toLongLong();
                    if (buffer->size() < end + 4 + length)
                        return;
                    requests << *buffer;
                    s->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\n"
                             "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n"
                             + body);
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, [s, buffer] {
                    delete buffer;
                    s->deleteLater();
                });
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/v1").arg(m_server.serverPort()); }

private:
    QTcpServer m_server;
};

// Timers that wait until the test fires them.
struct HeldTimers : TimerSource {
    QList<std::pair<int, std::function<void()>>> held;
    void singleShot(int ms, QObject*, std::function<void()> fn) override { held.append({ms, std::move(fn)}); }
    void fireAll()
    {
        const auto due = std::exchange(held, {});
        for (const auto& [ms, fn] : due)
            fn();
    }
};

struct CloudAI : ::testing::Test {
    HeldTimers timers;
    TempHome home;
    Settings settings;
    QStringList toasts;
    std::shared_ptr<MemorySecrets> secrets = std::make_shared<MemorySecrets>();
    int configChanges = 0;

    std::unique_ptr<CloudAIState> make()
    {
        FeatureContext context;
        context.settings = &settings;
        context.toast = [this](const QString& m) { toasts << m; };
        context.timers = &timers;
        CloudAIState::Services s;
        s.secrets = secrets;
        s.configChanged = [this] { ++configChanges; };
        auto state = std::make_unique<CloudAIState>(context, s);
        state->reload();
        return state;
    }
    bool testEnds(CloudAIState& st)
    {
        return QTest::qWaitFor([&] { return st.testPhase() != "testing"; }, 20000);
    }
    QString storedKey() { return secrets->items.value(CloudAIState::keyService + "|" + CloudAIState::keyAccount); }
};

} // namespace

TEST_F(CloudAI, SavesDraftsIntoTheSettingsFileAndTheKeyring)
{
    auto st = make();
    EXPECT_EQ(st->baseURL(), CloudAIState::defaultBaseURL);
    EXPECT_FALSE(st->configured());
    EXPECT_FALSE(st->canSave("gpt-4o-mini", "  \t"));
    EXPECT_FALSE(st->canSave(" ", "sk-1"));
    EXPECT_TRUE(st->canSave("gpt-4o-mini", "sk-1"));

    ASSERT_TRUE(st->save("  https://openrouter.example/api/v1\t", " llama3.1 ", " sk-typed "));
    EXPECT_EQ(settings.text(SettingsKeys::cloudLLMBaseURL), QString("https://openrouter.example/api/v1"));
    EXPECT_EQ(settings.text(SettingsKeys::cloudLLMModel), QString("llama3.1"));
    EXPECT_EQ(storedKey(), "sk-typed");
    EXPECT_TRUE(st->configured());
    EXPECT_EQ(configChanges, 1);
    EXPECT_EQ(toasts.last(), QString::fromUtf8("Cloud AI saved \u2014 llama3.1 via openrouter.example"));
    EXPECT_FALSE(QJsonDocument(settings.all()).toJson().contains("sk-typed")) << "the key is never in the settings file";

    // A new panel reads it all back; with the key box empty the stored key stays.
    auto again = make();
    EXPECT_EQ(again->model(), "llama3.1");
    EXPECT_TRUE(again->keySaved());
    EXPECT_TRUE(again->canSave("llama3.1", ""));
    ASSERT_TRUE(again->save("https://openrouter.example/api/v1", "gpt-4o-mini", ""));
    EXPECT_EQ(storedKey(), "sk-typed");
    EXPECT_EQ(again->summaryLine(again->baseURL(), again->model()),
              QString::fromUtf8("Configured \u00b7 gpt-4o-mini via openrouter.example \u00b7 key in your keyring"));

    // Removing the key keeps endpoint and model.
    again->removeKey();
    EXPECT_FALSE(again->keySaved());
    EXPECT_FALSE(again->configured());
    EXPECT_TRUE(storedKey().isEmpty());
    EXPECT_EQ(settings.text(SettingsKeys::cloudLLMModel), QString("gpt-4o-mini"));
    EXPECT_EQ(toasts.last(), "Cloud AI key removed");
    EXPECT_EQ(configChanges, 3);
}

TEST_F(CloudAI, AKeyTheKeyringDidNotTakeStoresNothing)
{
    secrets->refuse = true;
    auto st = make();
    EXPECT_FALSE(st->save("https://api.example/v1", "m", "sk-1"));
    EXPECT_EQ(st->saveError(), "Couldn't store the key in the keyring");
    EXPECT_EQ(toasts.last(), "Couldn't store the key in the keyring");
    EXPECT_FALSE(st->keySaved());
    EXPECT_FALSE(settings.contains(SettingsKeys::cloudLLMModel));
    EXPECT_FALSE(settings.contains(SettingsKeys::cloudLLMBaseURL));
    EXPECT_EQ(configChanges, 0);
    // Nothing next to the settings file either.
    const QStringList files = QDir(home.configHome() + "/Korvane").entryList(QDir::Files);
    for (const QString& f : files)
        EXPECT_FALSE(QFile(home.configHome() + "/Korvane/" + f).open(QIODevice::ReadOnly) &&
                     QFile(home.configHome() + "/Korvane/" + f).readAll().contains("sk-1"));
}

TEST_F(CloudAI, TheKeyGoesOnlyOverHttpsOrToThisComputer)
{
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://api.example/v1", true},
        {"http://127.0.0.1:11434/v1", true},
        {"http://localhost:1234/v1", true},
        {"http://[::1]:8080/v1", true},
        {"http://api.example/v1", false},
        {"http://192.168.1.20:11434/v1", false},
        {"ftp://api.example/v1", false},
        {"api.example", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(CloudAIState::endpointRefusal(c.url).isEmpty(), c.allowed);
    }

    auto st = make();
    EXPECT_FALSE(st->save("http://api.example/v1", "m", "sk-1"));
    EXPECT_TRUE(storedKey().isEmpty());
    EXPECT_EQ(toasts.last(), QString::fromUtf8("The key is only sent over https (or http to this computer) \u2014 "
                                               "use an https:// endpoint"));
    // The refusal shows under the editor while that endpoint is typed, and
    // goes once it is another.
    EXPECT_EQ(st->saveError(), toasts.last());
    st->editorDraftsChanged("http://api.example/v1", "sk-12");
    EXPECT_EQ(st->saveError(), toasts.last());
    st->editorDraftsChanged("https://api.example/v1", "sk-12");
    EXPECT_EQ(st->saveError(), QString());
    st->runTest("http://api.example/v1", "m", "sk-1");
    EXPECT_EQ(st->testPhase(), "failed");
    EXPECT_EQ(st->testMessage(), toasts.last());
}

TEST_F(CloudAI, ConnectionTestAgainstALoopbackEndpoint)
{
    FakeChatEndpoint endpoint;
    auto st = make();

    st->runTest(endpoint.base(), "tiny", "sk-test");
    EXPECT_EQ(st->testPhase(), "testing");
    ASSERT_TRUE(testEnds(*st));
    EXPECT_EQ(st->testPhase(), "ok");
    ASSERT_EQ(endpoint.requests.size(), 1);
    const QByteArray request = endpoint.requests.first();
    EXPECT_TRUE(request.startsWith("POST /v1/chat/completions "));
    EXPECT_TRUE(request.contains("Authorization: Bearer sk-test"));
    const QJsonObject body = QJsonDocument::fromJson(request.mid(request.indexOf("\r\n\r\n") + 4)).object();
    EXPECT_EQ(body["model"].toString(), "tiny");
    EXPECT_EQ(body["messages"].toArray().first()["content"].toString(), "Reply with the single word: ok");
    EXPECT_TRUE(storedKey().isEmpty()) << "a test stores nothing";

    endpoint.status = 401;
    endpoint.body = R"({"error":{"message":"bad key"}})";
    st->runTest(endpoint.base(), "tiny", "sk-wrong");
    ASSERT_TRUE(testEnds(*st));
    EXPECT_EQ(st->testPhase(), "failed");
    EXPECT_EQ(st->testMessage(), "bad key") << "the endpoint's own words";
    endpoint.body = "{}";
    st->runTest(endpoint.base(), "tiny", "sk-wrong");
    ASSERT_TRUE(testEnds(*st));
    EXPECT_EQ(st->testMessage(), "Invalid API key (HTTP 401).");

    endpoint.status = 200;
    endpoint.body = R"({"object":"list"})";
    st->runTest(endpoint.base(), "tiny", "sk-test");
    ASSERT_TRUE(testEnds(*st));
    EXPECT_EQ(st->testMessage(), "Unexpected response shape from the endpoint.");

    // The model list comes from the same endpoint with the same key.
    endpoint.body = R"({"object":"list","data":[{"id":"tiny"},{"id":"small"}]})";
    st->fetchModels(endpoint.base(), "sk-test");
    ASSERT_TRUE(QTest::qWaitFor([&] { return st->modelsPhase() != "loading"; }, 20000));
    EXPECT_EQ(st->modelsPhase(), "loaded");
    EXPECT_EQ(st->models(), (QStringList{"small", "tiny"})) << "in the engine's order";
    EXPECT_TRUE(endpoint.requests.last().startsWith("GET /v1/models "));
    EXPECT_TRUE(endpoint.requests.last().contains("Authorization: Bearer sk-test"));
    endpoint.body = R"({"object":"list","data":[]})";
    st->fetchModels(endpoint.base(), "sk-test");
    ASSERT_TRUE(QTest::qWaitFor([&] { return st->modelsPhase() != "loading"; }, 20000));
    EXPECT_EQ(st->modelsPhase(), "failed");
    EXPECT_EQ(st->modelsMessage(), "the endpoint returned an empty list");

    // Nothing listens on a port just given up.
    QTcpServer gone;
    gone.listen(QHostAddress::LocalHost, 0);
    const quint16 port = gone.serverPort();
    gone.close();
    st->runTest(QStringLiteral("http://127.0.0.1:%1/v1").arg(port), "tiny", "sk-test");
    ASSERT_TRUE(testEnds(*st));
    EXPECT_EQ(st->testPhase(), "failed");
    EXPECT_TRUE(st->testMessage().startsWith("Couldn't reach the endpoint: ")) << st->testMessage().toStdString();
}

// A test's outcome is of the settings it ran with: saving others clears it
// (an old "Couldn't reach the endpoint" stayed under the new settings), saving
// the same keeps it.
TEST_F(CloudAI, ASaveOfOtherSettingsClearsTheOutcomeOfAnEarlierTest)
{
    FakeChatEndpoint endpoint;
    auto st = make();
    QTcpServer gone;
    gone.listen(QHostAddress::LocalHost, 0);
    const QString nobody = QStringLiteral("http://127.0.0.1:%1/v1").arg(gone.serverPort());
    gone.close();
    st->runTest(nobody, "tiny", "sk-test");
    ASSERT_TRUE(testEnds(*st));
    ASSERT_EQ(st->testPhase(), "failed");

    ASSERT_TRUE(st->save(endpoint.base(), "tiny", "sk-test"));
    EXPECT_EQ(st->testPhase(), "idle");
    EXPECT_EQ(st->testMessage(), "");

    st->runTest(endpoint.base(), "tiny", "sk-test");
    ASSERT_TRUE(testEnds(*st));
    ASSERT_EQ(st->testPhase(), "ok");
    ASSERT_TRUE(st->save(endpoint.base(), "tiny", "sk-test"));
    EXPECT_EQ(st->testPhase(), "ok") << "the settings tested are the ones saved";

    // A test still running as other settings are saved ends unheard.
    st->runTest(nobody, "tiny", "sk-test");
    ASSERT_TRUE(st->save(endpoint.base(), "small", "sk-test"));
    QTest::qWait(300);
    EXPECT_EQ(st->testPhase(), "idle");
}

// The editor lists the models by itself half a second after its drafts
// settle: when it opens with a key, after each edit of the endpoint, once the
// key box stops being empty (not on every keystroke in it); hidden, nothing.
TEST_F(CloudAI, TheEditorListsTheModelsByItselfOnceItsDraftsSettle)
{
    FakeChatEndpoint endpoint;
    endpoint.body = R"({"object":"list","data":[{"id":"tiny"}]})";
    auto st = make();
    const auto listed = [&] { return QTest::qWaitFor([&] { return st->modelsPhase() != "loading"; }, 20000); };

    st->editorDraftsChanged(endpoint.base(), "");
    ASSERT_EQ(timers.held.size(), 1);
    EXPECT_EQ(timers.held.first().first, 500);
    timers.fireAll();
    EXPECT_EQ(st->modelsPhase(), "idle") << "no key, no request";
    EXPECT_TRUE(endpoint.requests.isEmpty());

    st->editorDraftsChanged(endpoint.base(), "s");
    st->editorDraftsChanged(endpoint.base(), "sk-te");
    st->editorDraftsChanged(endpoint.base(), "sk-test");
    EXPECT_EQ(timers.held.size(), 1) << "typing on in the key box arms nothing more";
    timers.fireAll();
    ASSERT_TRUE(listed());
    EXPECT_EQ(st->modelsPhase(), "loaded");
    ASSERT_EQ(endpoint.requests.size(), 1);
    EXPECT_TRUE(endpoint.requests.last().contains("Authorization: Bearer sk-test")) << "the key as it is when it runs";

    // Each endpoint edit re-arms; only the last one lists.
    st->editorDraftsChanged(endpoint.base() + "x", "sk-test");
    st->editorDraftsChanged(endpoint.base(), "sk-test");
    EXPECT_EQ(timers.held.size(), 2);
    timers.fireAll();
    ASSERT_TRUE(listed());
    EXPECT_EQ(endpoint.requests.size(), 2);

    // Hidden, a pending listing is dropped; shown again, it lists again.
    st->editorDraftsChanged(endpoint.base() + "/", "sk-test");
    st->editorHidden();
    timers.fireAll();
    EXPECT_EQ(st->modelsPhase(), "loaded");
    EXPECT_EQ(endpoint.requests.size(), 2);
    st->editorDraftsChanged(endpoint.base(), "sk-test");
    EXPECT_EQ(timers.held.size(), 1);
}
