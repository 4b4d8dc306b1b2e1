// Where the cloud engine's configuration is kept: base URL and model in the
// settings file, the key in a keyring that is asked once per process, and
// never anywhere else when no keyring takes it.
#include "Model/Engines/CloudSettings.h"
#include "Model/Models/SettingsKeys.h"
#include "Platform/Desktop/SecretStore.h"
#include "tests/Preferences/MemorySecrets.h"
#include "tests/support/SilentKeyring.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempHome.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QUuid>

#include <future>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct CloudSettingsTest : ::testing::Test {
    TempHome home;
    Settings settings;
    std::shared_ptr<MemorySecrets> secrets = std::make_shared<MemorySecrets>();
    CloudSettings cloud{settings, secrets};

    void storeKey(const QString& key) { secrets->items[CloudSettings::keyService + "|apiKey"] = key; }
};

std::optional<QString> keyOnAnotherThread(CloudSettings& cloud)
{
    return std::async(std::launch::async, [&cloud] { return cloud.key(); }).get();
}

} // namespace

TEST_F(CloudSettingsTest, TheBaseURLIsStoredTrimmedAndReadsAsTheDefaultWhenEmpty)
{
    EXPECT_EQ(cloud.baseURL(), CloudLLM::defaultBaseURL);
    cloud.setBaseURL(" \t http://127.0.0.1:11434/v1 \r\n");
    EXPECT_EQ(settings.text(SettingsKeys::cloudLLMBaseURL), QString("http://127.0.0.1:11434/v1"));
    EXPECT_EQ(cloud.baseURL(), "http://127.0.0.1:11434/v1");
    cloud.setBaseURL("   ");
    EXPECT_EQ(settings.text(SettingsKeys::cloudLLMBaseURL), QString(""));
    EXPECT_EQ(cloud.baseURL(), CloudLLM::defaultBaseURL);
    cloud.setModel("\tgpt-4o-mini \n");
    EXPECT_EQ(cloud.model(), "gpt-4o-mini");
}

TEST_F(CloudSettingsTest, TheSavedConfigurationNeedsAKeyAndAModel)
{
    EXPECT_FALSE(cloud.savedConfig()) << "nothing stored";
    cloud.setModel("m1");
    EXPECT_FALSE(cloud.savedConfig()) << "a model without a key";

    struct Case {
        const char* name;
        std::optional<QString> key;
        std::optional<QString> model;
        bool configured;
    } cases[] = {
        {"key and model", "sk-1", "m1", true},
        {"empty key", "", "m1", false},
        {"empty model", "sk-1", "", false},
        {"model never stored", "sk-1", std::nullopt, false},
    };
    for (const Case& c : cases) {
        TempHome caseHome;
        Settings s;
        auto store = std::make_shared<MemorySecrets>();
        if (c.key)
            store->items[CloudSettings::keyService + "|apiKey"] = *c.key;
        if (c.model)
            s.setText(SettingsKeys::cloudLLMModel, *c.model);
        CloudSettings fresh(s, store);
        const std::optional<CloudLLM::Config> config = fresh.savedConfig();
        EXPECT_EQ(config.has_value(), c.configured) << c.name;
        if (config)
            EXPECT_EQ(*config, (CloudLLM::Config{CloudLLM::defaultBaseURL, "m1", "sk-1"})) << c.name;
    }
}

TEST_F(CloudSettingsTest, TheKeyringIsAskedOncePerProcess)
{
    // An absent key is remembered too.
    cloud.setModel("m");
    EXPECT_FALSE(cloud.savedConfig());
    storeKey("sk-outside");
    EXPECT_FALSE(cloud.savedConfig()) << "a key stored elsewhere is seen after a restart";
    EXPECT_EQ(secrets->reads, 1);

    ASSERT_TRUE(cloud.setKey("sk-1").ok);
    ASSERT_TRUE(cloud.setKey("sk-1").ok);
    EXPECT_EQ(secrets->writes, 1) << "the same key twice is written once";
    EXPECT_EQ(cloud.savedConfig()->apiKey, "sk-1");
    ASSERT_TRUE(cloud.setKey("sk-2").ok);
    EXPECT_EQ(secrets->writes, 2);
    EXPECT_EQ(secrets->items.value(CloudSettings::keyService + "|apiKey"), "sk-2");
    EXPECT_EQ(cloud.savedConfig()->apiKey, "sk-2");

    ASSERT_TRUE(cloud.removeKey().ok);
    EXPECT_FALSE(cloud.savedConfig());
    EXPECT_EQ(secrets->reads, 1);
    EXPECT_TRUE(secrets->items.isEmpty());

    // Another process reads it once, then from memory.
    storeKey("sk-3");
    CloudSettings next(settings, secrets);
    EXPECT_EQ(next.key(), QString("sk-3"));
    EXPECT_EQ(next.key(), QString("sk-3"));
    EXPECT_EQ(secrets->reads, 2);
}

TEST_F(CloudSettingsTest, WithoutAKeyringTheKeyIsKeptNowhereAndTheUserIsTold)
{
    secrets->refuse = true;
    const CloudSettings::Stored stored = cloud.save("https://api.example.com/v1", "m", "sk-secret-123");
    EXPECT_FALSE(stored.ok);
    EXPECT_TRUE(stored.message.contains("not saved")) << stored.message.toStdString();
    EXPECT_TRUE(stored.message.contains("No keyring")) << "the keyring's own words";
    EXPECT_FALSE(cloud.savedConfig());
    EXPECT_TRUE(secrets->items.isEmpty());
    // Base URL and model are kept; the key is in no file of this home.
    EXPECT_EQ(cloud.model(), "m");
    QFile file(settings.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("sk-secret-123"));

    // Once a keyring answers, the same save goes through.
    secrets->refuse = false;
    EXPECT_TRUE(cloud.save("https://api.example.com/v1", "m", "sk-secret-123").ok);
    EXPECT_EQ(cloud.savedConfig(), (CloudLLM::Config{"https://api.example.com/v1", "m", "sk-secret-123"}));
}

TEST_F(CloudSettingsTest, TheDesktopKeyringKeepsTheKey)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no session bus: run under dbus-run-session with gnome-keyring (scripts/test.sh)";
    const std::shared_ptr<SecretStore> keyring = SecretStore::keyring();
    // An account of this run only, so that a user's real key is never touched.
    const QString account = "test-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    CloudSettings writer(settings, keyring);
    const CloudSettings::Stored stored = writer.setKey("sk-keyring", account);
    if (!stored.ok)
        GTEST_SKIP() << "the session's keyring refused a write: " << stored.message.toStdString();

    CloudSettings reader(settings, keyring);
    EXPECT_EQ(reader.key(account), QString("sk-keyring"));
    EXPECT_TRUE(reader.removeKey(account).ok);
    CloudSettings after(settings, keyring);
    EXPECT_FALSE(after.key(account));
}

TEST_F(CloudSettingsTest, AKeyringThatGaveNoAnswerIsNotWaitedForOnTheMainThreadAgain)
{
    auto silent = std::make_shared<SilentKeyring>();
    silent->items[CloudSettings::keyService + "|apiKey"] = "sk-late";
    for (const bool askedLater : {true, false}) {
        SCOPED_TRACE(askedLater ? "after the start's question without waiting" : "after a read that waited");
        silent->mainThreadAsks = 0;
        silent->otherAsks = 0;
        silent->answers = false;
        CloudSettings c(settings, silent);
        if (askedLater) {
            bool known = false;
            QObject context;
            c.loadKeyLater(&context, [&] { known = true; });
            for (int i = 0; i < 100 && !known; ++i)
                QCoreApplication::processEvents();
            ASSERT_TRUE(known);
        } else {
            EXPECT_FALSE(c.key());
        }
        const int asked = silent->mainThreadAsks;
        // Every later read on the main thread (the screens refresh their
        // engines after each enrichment batch) takes the key as not stored
        // at once instead of waiting out the keyring again.
        EXPECT_FALSE(c.key());
        EXPECT_FALSE(c.savedConfig());
        EXPECT_EQ(silent->mainThreadAsks, asked);
        // Other threads may wait: they ask again, and once the keyring
        // answers the key is known everywhere.
        EXPECT_FALSE(keyOnAnotherThread(c));
        EXPECT_EQ(silent->otherAsks, 1);
        silent->answers = true;
        EXPECT_EQ(keyOnAnotherThread(c), QString("sk-late"));
        EXPECT_EQ(c.key(), QString("sk-late"));
        EXPECT_EQ(silent->mainThreadAsks, asked);
    }
}

namespace {

// A keyring whose answers to questions asked without waiting are held until
// the test lets them go.
struct HeldKeyring : MemorySecrets {
    std::vector<std::function<void()>> held;
    void lookupLater(const QString& service, const QString& account, QObject* context,
                     std::function<void(Lookup)> done) override
    {
        held.push_back([this, service, account, context = QPointer<QObject>(context), done = std::move(done)] {
            const std::optional<QString> s = MemorySecrets::read(service, account);
            const Lookup found = s ? Lookup{Lookup::Status::found, *s, {}} : Lookup{};
            QMetaObject::invokeMethod(context, [done, found] { done(found); }, Qt::QueuedConnection);
        });
    }
    void answer()
    {
        for (auto& a : std::exchange(held, {}))
            a();
    }
};

} // namespace

TEST_F(CloudSettingsTest, EveryoneWhoAsksWhileTheKeyringIsAskedHearsOnceItAnswers)
{
    auto keyring = std::make_shared<HeldKeyring>();
    keyring->items[CloudSettings::keyService + "|apiKey"] = "sk-held";
    CloudSettings c(settings, keyring);
    auto spin = [] {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    };

    QObject first, second;
    auto gone = std::make_unique<QObject>();
    // What each asker saw of the key when it was told.
    std::optional<std::optional<QString>> firstSaw, secondSaw;
    bool goneTold = false;
    c.loadKeyLater(&first, [&] { firstSaw = c.key(); });
    c.loadKeyLater(&second, [&] { secondSaw = c.key(); });
    c.loadKeyLater(gone.get(), [&] { goneTold = true; });
    spin();
    EXPECT_EQ(keyring->held.size(), 1u) << "one question for all of them";
    EXPECT_FALSE(firstSaw);
    EXPECT_FALSE(secondSaw) << "told before the keyring answered";

    gone.reset();
    keyring->answer();
    spin();
    EXPECT_EQ(firstSaw, std::optional<std::optional<QString>>(QString("sk-held")));
    EXPECT_EQ(secondSaw, std::optional<std::optional<QString>>(QString("sk-held")));
    EXPECT_FALSE(goneTold) << "an asker that is gone is not told";

    // Once known, a later asker is told at once, with no new question.
    bool laterTold = false;
    c.loadKeyLater(&first, [&] { laterTold = true; });
    spin();
    EXPECT_TRUE(laterTold);
    EXPECT_TRUE(keyring->held.empty());
}
