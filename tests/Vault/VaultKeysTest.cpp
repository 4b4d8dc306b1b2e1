// Vault keys in the keyring (as Base64 text under the vault service) and the
// checks in front of reading them.
#include "Model/Vault/VaultKeys.h"
#include "tests/Preferences/MemorySecrets.h"
#include "tests/Vault/FakeVaultKeys.h"

#include <QFuture>
#include <QTest>
#include <QUuid>
#include <QtConcurrent>

#include <gtest/gtest.h>

using namespace VidaverEraru;

namespace {

QByteArray keyOf(char c)
{
    return QByteArray(32, c);
}

QString itemOf(const QString& tag)
{
    return QString::fromLatin1(keyService) + u'|' + tag;
}

} // namespace

TEST(VaultKeyring, AKeyIsKeptAsBase64UnderTheVaultServiceAndReplaced)
{
    auto secrets = std::make_shared<MemorySecrets>();
    auto keys = KeyStore::keyring(secrets);
    EXPECT_FALSE(keys->exists("TAG-1"));
    EXPECT_EQ(keys->read("TAG-1"), std::nullopt);

    ASSERT_TRUE(keys->store(keyOf('a'), "TAG-1"));
    EXPECT_EQ(secrets->items.value(itemOf("TAG-1")), QString::fromLatin1(keyOf('a').toBase64()));
    EXPECT_TRUE(keys->exists("TAG-1"));
    EXPECT_EQ(keys->read("TAG-1"), keyOf('a'));

    // Storing again replaces; other tags are separate items.
    ASSERT_TRUE(keys->store(keyOf('b'), "TAG-1"));
    ASSERT_TRUE(keys->store(keyOf('c'), "TAG-2"));
    EXPECT_EQ(keys->read("TAG-1"), keyOf('b'));
    EXPECT_EQ(keys->read("TAG-2"), keyOf('c'));

    EXPECT_TRUE(keys->remove("TAG-1"));
    EXPECT_FALSE(keys->exists("TAG-1"));
    EXPECT_TRUE(keys->remove("TAG-1")) << "removing a missing key succeeds";
    EXPECT_EQ(keys->read("TAG-2"), keyOf('c'));
}

TEST(VaultKeyring, ReadRefusesAnythingButThirtyTwoBytes)
{
    const struct {
        const char* what;
        QString stored;
    } cases[] = {
        {"31 bytes", QString::fromLatin1(QByteArray(31, 'x').toBase64())},
        {"33 bytes", QString::fromLatin1(QByteArray(33, 'x').toBase64())},
        {"empty", QString()},
        {"not Base64", QStringLiteral("this is not base64 at all!")},
        {"raw 32 characters", QString(32, u'k')},
    };
    for (const auto& c : cases) {
        auto secrets = std::make_shared<MemorySecrets>();
        secrets->items.insert(itemOf("T"), c.stored);
        auto keys = KeyStore::keyring(secrets);
        EXPECT_EQ(keys->read("T"), std::nullopt) << c.what;
        EXPECT_FALSE(keys->exists("T")) << c.what;
    }
}

TEST(VaultKeyring, StoreFailsWithoutAKeyringOrWithAKeyOfAnotherSize)
{
    auto secrets = std::make_shared<MemorySecrets>();
    auto keys = KeyStore::keyring(secrets);
    EXPECT_FALSE(keys->store(QByteArray(16, 'k'), "T")) << "a key that could never be read back";
    EXPECT_EQ(secrets->writes, 0);

    secrets->refuse = true;
    EXPECT_FALSE(keys->store(keyOf('k'), "T"));
    EXPECT_TRUE(secrets->items.isEmpty());
    EXPECT_FALSE(keys->remove("T"));
}

TEST(VaultKeyChecks, TheKeyIsReadOnlyAfterItsCheckPasses)
{
    // biometricKey asks the fingerprint check, ownerKey the owner check; a
    // failed check never reaches the keyring.
    const struct {
        const char* what;
        bool biometric;
        bool biometrics;
        bool answer;
        bool gives;
    } cases[] = {
        {"fingerprint passes", true, true, true, true},
        {"fingerprint refused", true, true, false, false},
        {"no fingerprint reader", true, false, true, false},
        {"owner passes", false, false, true, true},
        {"owner refused", false, true, false, false},
    };
    for (const auto& c : cases) {
        auto secrets = std::make_shared<MemorySecrets>();
        auto keys = KeyStore::keyring(secrets);
        ASSERT_TRUE(keys->store(keyOf('z'), "TAG"));
        ScriptedPresence presence;
        presence.biometrics = c.biometrics;
        presence.answer = c.answer;
        const auto key = c.biometric ? biometricKey(*keys, presence, "TAG", "Unlock “Taxes”")
                                     : ownerKey(*keys, presence, "TAG", "Show your protected files");
        EXPECT_EQ(key.has_value(), c.gives) << c.what;
        if (c.gives)
            EXPECT_EQ(*key, keyOf('z')) << c.what;
        EXPECT_EQ(secrets->reads, c.gives ? 1 : 0) << c.what;
        const QStringList& asked = c.biometric ? presence.reasons : presence.ownerReasons;
        EXPECT_EQ(asked, QStringList{c.biometric ? "Unlock “Taxes”" : "Show your protected files"}) << c.what;
        EXPECT_TRUE((c.biometric ? presence.ownerReasons : presence.reasons).isEmpty()) << c.what;
    }
}

TEST(VaultKeyChecks, AMissingKeyAfterAPassedCheckGivesNothing)
{
    MemoryKeyStore keys;
    ScriptedPresence presence;
    presence.biometrics = true;
    EXPECT_EQ(biometricKey(keys, presence, "GONE", "r"), std::nullopt);
    EXPECT_EQ(ownerKey(keys, presence, "GONE", "r"), std::nullopt);
}

TEST(VaultKeyring, TheSessionKeyringKeepsAKey)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no session bus: run under dbus-run-session with gnome-keyring (scripts/test.sh)";
    auto keys = KeyStore::keyring(SecretStore::keyring());
    // A tag of this run only, so that no real vault key is ever touched.
    const QString tag = "TEST-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (!keys->store(keyOf('r'), tag))
        GTEST_SKIP() << "the session's keyring refused a write";
    EXPECT_TRUE(keys->exists(tag));
    EXPECT_EQ(keys->read(tag), keyOf('r'));
    ASSERT_TRUE(keys->store(keyOf('s'), tag));
    EXPECT_EQ(keys->read(tag), keyOf('s'));
    EXPECT_TRUE(keys->remove(tag));
    EXPECT_FALSE(keys->exists(tag));
}

// Keys are fetched on the pool's threads (sealing, quick lock), never on the
// main thread: the keyring must answer there just the same.
TEST(VaultKeyring, TheSessionKeyringAnswersOnAWorkerThread)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no session bus: run under dbus-run-session with gnome-keyring (scripts/test.sh)";
    auto keys = KeyStore::keyring(SecretStore::keyring());
    const QString tag = "TEST-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    bool stored = false;
    std::optional<QByteArray> read;
    bool removed = false;
    // The main thread keeps its event loop running meanwhile, as in the app.
    QFuture<void> work = QtConcurrent::run([&] {
        stored = keys->store(keyOf('w'), tag);
        read = keys->read(tag);
        removed = keys->remove(tag);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return work.isFinished(); }, 60000));
    if (!stored)
        GTEST_SKIP() << "the session's keyring refused a write";
    EXPECT_EQ(read, keyOf('w'));
    EXPECT_TRUE(removed);
}
