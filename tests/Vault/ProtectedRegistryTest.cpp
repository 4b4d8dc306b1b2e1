// The protected-items list: its key (made once without a prompt, read
// afterwards only after the owner check), its sealed file, and the mends: an
// atomic write, an unreadable file set aside rather than written over, and
// updates that never lose each other's records.
#include "Model/Vault/AesGcmBox.h"
#include "Model/Vault/ProtectedRegistry.h"
#include "tests/Vault/FakeVaultKeys.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <thread>

namespace {

ProtectedItem item(const QString& name, qint64 ms, const QString& password, bool isDir = false)
{
    ProtectedItem it;
    it.name = name;
    it.originalPath = "/home/me/Docs/" + name;
    it.lockPath = "/home/me/Docs/" + name + ".zip";
    it.isDir = isDir;
    it.date = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    it.password = password;
    return it;
}

QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

class ProtectedRegistryTest : public ::testing::Test {
protected:
    TempHome home;
    QString file = home.korvaneData() + "/protected.registry";
    QByteArray key = QByteArray(32, '\x11');
    QByteArray otherKey = QByteArray(32, '\x22');
    QList<ProtectedItem> three = {
        item("report.pdf", 1765000000123, "pw-one"),
        item("Photos", 1700000000500, "pw-two", true),
        item("notes.txt", 978307200000 - 86400000, "pw-three"), // before 2001: a negative date
    };
};

} // namespace

TEST_F(ProtectedRegistryTest, TheFileLivesInTheDataFolder)
{
    EXPECT_EQ(ProtectedRegistry::fileURL(), file);
    EXPECT_FALSE(QFileInfo::exists(file)) << "naming it creates nothing";
}

TEST_F(ProtectedRegistryTest, TheFirstKeyIsMadeWithoutAPromptLaterOnesAskTheOwner)
{
    MemoryKeyStore keys;
    ScriptedPresence presence;
    const auto first = ProtectedRegistry::fetchKey(keys, presence, "Save the password for your protected files");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), 32);
    EXPECT_TRUE(presence.ownerReasons.isEmpty()) << "no prompt for the first key";
    EXPECT_EQ(keys.keys.value(ProtectedRegistry::keyAccount), *first);

    const auto second = ProtectedRegistry::fetchKey(keys, presence, "Show your protected files");
    EXPECT_EQ(second, first);
    EXPECT_EQ(presence.ownerReasons, QStringList{"Show your protected files"});

    // A refused check gives nothing and never reads the key.
    presence.answer = false;
    const int reads = keys.reads;
    EXPECT_EQ(ProtectedRegistry::fetchKey(keys, presence, "again"), std::nullopt);
    EXPECT_EQ(keys.reads, reads);
    EXPECT_EQ(keys.keys.value(ProtectedRegistry::keyAccount), *first) << "the stored key stays";
}

TEST_F(ProtectedRegistryTest, NoKeyWhenTheKeyringRefusesToStoreIt)
{
    MemoryKeyStore keys;
    keys.failWrites = true;
    ScriptedPresence presence;
    EXPECT_EQ(ProtectedRegistry::fetchKey(keys, presence, "r"), std::nullopt);
    EXPECT_TRUE(presence.ownerReasons.isEmpty());
}

TEST_F(ProtectedRegistryTest, AKeyringThatDoesNotAnswerIsNeverTakenForAnEmptyOne)
{
    // The keyring holds the list's key but cannot be asked right now: no new
    // key may be made over it, or the list could never be opened again.
    struct Silent : MemoryKeyStore {
        std::optional<bool> lookup(const QString&) override { return std::nullopt; }
    } keys;
    const QByteArray stored(32, '\x33');
    keys.keys.insert(ProtectedRegistry::keyAccount, stored);
    ScriptedPresence presence;
    EXPECT_EQ(ProtectedRegistry::fetchKey(keys, presence, "r"), std::nullopt);
    EXPECT_EQ(keys.writes, 0);
    EXPECT_EQ(keys.keys.value(ProtectedRegistry::keyAccount), stored);
}

TEST_F(ProtectedRegistryTest, TwoFirstCallsAtOnceMakeOneKey)
{
    // A keyring slow to answer: both callers would find no key and each make
    // its own, the later replacing the earlier's.
    struct SlowKeys : MemoryKeyStore {
        bool exists(const QString& tag) override
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return MemoryKeyStore::exists(tag);
        }
    } keys;
    ScriptedPresence presence;
    std::optional<QByteArray> a, b;
    std::thread first([&] { a = ProtectedRegistry::fetchKey(keys, presence, "r"); });
    std::thread second([&] { b = ProtectedRegistry::fetchKey(keys, presence, "r"); });
    first.join();
    second.join();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(keys.writes, 1);
    EXPECT_EQ(presence.ownerReasons.size(), 1) << "the later caller reads the key after the owner check";
}

TEST_F(ProtectedRegistryTest, ARoundTripKeepsOrderDatesAndEveryField)
{
    const auto saved = ProtectedRegistry::save(three, key, file);
    ASSERT_TRUE(saved.ok);
    EXPECT_TRUE(saved.setAside.isEmpty());
    const auto loaded = ProtectedRegistry::load(key, file);
    EXPECT_FALSE(loaded.unreadable);
    EXPECT_EQ(loaded.items, three);
    EXPECT_EQ(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions()) << "owner only";

    // The plaintext is the compact JSON array with the six keys and dates in
    // seconds since 2001-01-01 UTC.
    const auto plain = AesGcmBox::open(readAll(file), key);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->contains('\n')) << "compact";
    const QJsonArray array = QJsonDocument::fromJson(*plain).array();
    ASSERT_EQ(array.size(), 3);
    const QJsonObject first = array.at(0).toObject();
    EXPECT_EQ(first.keys(), (QStringList{"date", "isDir", "lockPath", "name", "originalPath", "password"}));
    EXPECT_DOUBLE_EQ(first.value("date").toDouble(), (1765000000123 - 978307200000) / 1000.0);
    EXPECT_DOUBLE_EQ(array.at(2).toObject().value("date").toDouble(), -86400.0);
    EXPECT_EQ(first.value("password").toString(), "pw-one");
}

TEST_F(ProtectedRegistryTest, TwoSavesOfOneListDifferButBothLoad)
{
    ASSERT_TRUE(ProtectedRegistry::save(three, key, file).ok);
    const QByteArray once = readAll(file);
    ASSERT_TRUE(ProtectedRegistry::save(three, key, file).ok);
    const QByteArray twice = readAll(file);
    EXPECT_NE(once.left(12), twice.left(12)) << "a fresh nonce";
    EXPECT_NE(once, twice);
    EXPECT_EQ(AesGcmBox::open(once, key), AesGcmBox::open(twice, key));
    EXPECT_EQ(ProtectedRegistry::load(key, file).items, three);
}

TEST_F(ProtectedRegistryTest, WhatCannotBeReadLoadsEmptyAndSaysWhetherAFileIsLost)
{
    const auto sealed = [&](const QByteArray& json) { return *AesGcmBox::seal(json, key); };
    QJsonArray noPassword;
    QJsonObject record{{"name", "a"}, {"originalPath", "/a"}, {"lockPath", "/a.zip"}, {"isDir", false}, {"date", 1.5}};
    noPassword.append(record);
    QJsonArray wrongType = noPassword;
    record.insert("password", "p");
    record.insert("isDir", "no");
    wrongType.replace(0, record);

    const struct {
        const char* what;
        std::optional<QByteArray> bytes; // nothing: no file
        bool unreadable;
    } cases[] = {
        {"no file", std::nullopt, false},
        {"an empty file", QByteArray(), false},
        {"shorter than nonce and tag", QByteArray(27, 'x'), true},
        {"sealed under another key", *AesGcmBox::seal("[]", otherKey), true},
        {"one flipped byte", [&] { QByteArray b = sealed("[]"); b[14] = char(b[14] ^ 1); return b; }(), true},
        {"a record without password", sealed(QJsonDocument(noPassword).toJson(QJsonDocument::Compact)), true},
        {"isDir not a boolean", sealed(QJsonDocument(wrongType).toJson(QJsonDocument::Compact)), true},
        {"not a list", sealed("{\"name\":\"a\"}"), true},
        {"not JSON", sealed("password=p"), true},
    };
    for (const auto& c : cases) {
        QFile::remove(file);
        if (c.bytes)
            ASSERT_TRUE(writeFile(file, *c.bytes)) << c.what;
        const auto loaded = ProtectedRegistry::load(key, file);
        EXPECT_TRUE(loaded.items.isEmpty()) << c.what;
        EXPECT_EQ(loaded.unreadable, c.unreadable) << c.what;
    }
}

TEST_F(ProtectedRegistryTest, AnUnreadableFileIsSetAsideNeverWrittenOver)
{
    // The list as another key sealed it (the keyring item was lost and a new
    // key made): its passwords must survive the next save.
    ASSERT_TRUE(ProtectedRegistry::save(three, otherKey, file).ok);
    const QByteArray old = readAll(file);

    const auto updated = ProtectedRegistry::update(key, [&](QList<ProtectedItem>& items) {
        EXPECT_TRUE(items.isEmpty());
        items.prepend(item("new.txt", 1766000000000, "pw-new"));
    }, file);
    EXPECT_TRUE(updated.unreadable);
    ASSERT_TRUE(updated.saved.ok);
    const QString aside = updated.saved.setAside;
    ASSERT_FALSE(aside.isEmpty());
    EXPECT_EQ(QFileInfo(aside).absolutePath(), QFileInfo(file).absolutePath());
    EXPECT_TRUE(QFileInfo(aside).fileName().contains(QRegularExpression(R"(^protected\.registry\.unreadable-\d{8}-\d{6}$)")))
        << aside.toStdString();
    EXPECT_EQ(readAll(aside), old) << "kept byte for byte";
    EXPECT_EQ(ProtectedRegistry::load(otherKey, aside).items, three) << "still opens under its own key";
    EXPECT_EQ(ProtectedRegistry::load(key, file).items.size(), 1);

    // A readable file is simply replaced; nothing more is set aside.
    const auto again = ProtectedRegistry::save(three, key, file);
    EXPECT_TRUE(again.ok);
    EXPECT_TRUE(again.setAside.isEmpty());

    // A second unreadable file in the same second gets a name of its own.
    ASSERT_TRUE(writeFile(file, QByteArray(40, 'x')));
    const auto second = ProtectedRegistry::save({}, key, file);
    ASSERT_TRUE(second.ok);
    EXPECT_NE(second.setAside, aside);
    EXPECT_EQ(readAll(aside), old);
    EXPECT_EQ(readAll(second.setAside), QByteArray(40, 'x'));
}

TEST_F(ProtectedRegistryTest, WhenTheUnreadableFileCannotBeMovedNothingIsWritten)
{
    ASSERT_TRUE(writeFile(file, QByteArray(40, 'x')));
    const QString folder = QFileInfo(file).absolutePath();
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    if (QFile(folder + "/probe").open(QIODevice::WriteOnly)) {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        GTEST_SKIP() << "this user writes into read-only folders (root)";
    }
    const auto saved = ProtectedRegistry::save(three, key, file);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(readAll(file), QByteArray(40, 'x'));
}

TEST_F(ProtectedRegistryTest, AFailedSaveLeavesTheEarlierFileWhole)
{
    ASSERT_TRUE(ProtectedRegistry::save(three, key, file).ok);
    const QByteArray before = readAll(file);
    // A key of the wrong size cannot seal: the file is not touched.
    EXPECT_FALSE(ProtectedRegistry::save({}, QByteArray(16, 'k'), file).ok);
    EXPECT_EQ(readAll(file), before);
    // The write goes through a temporary name: no stray files beside it.
    EXPECT_EQ(namesIn(QFileInfo(file).absolutePath()), QStringList{"protected.registry"});
}

TEST_F(ProtectedRegistryTest, ASaveReplacesTheFileWholeNeverInPlace)
{
    ASSERT_TRUE(ProtectedRegistry::save(three, key, file).ok);
    const QByteArray before = readAll(file);
    // A reader that opened the list before the save still reads the whole
    // earlier list: the new one is written beside it and renamed over it, so
    // at no moment is the file half written.
    QFile reader(file);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    ASSERT_TRUE(ProtectedRegistry::save({item("new.txt", 5, "p")}, key, file).ok);
    EXPECT_EQ(reader.readAll(), before);
    EXPECT_EQ(ProtectedRegistry::load(key, file).items.size(), 1);
    EXPECT_EQ(namesIn(QFileInfo(file).absolutePath()), QStringList{"protected.registry"});
}

TEST_F(ProtectedRegistryTest, UpdatesFromTwoThreadsAtOnceKeepBothRecords)
{
    ASSERT_TRUE(ProtectedRegistry::save({item("first", 1, "p")}, key, file).ok);
    // Each update holds its list across a pause: without one queue the later
    // save would write a list without the other's record.
    std::atomic<int> inside = 0;
    std::atomic<int> overlapped = 0;
    const auto add = [&](const QString& name) {
        for (int i = 0; i < 20; ++i) {
            ProtectedRegistry::update(key, [&](QList<ProtectedItem>& items) {
                if (++inside > 1)
                    ++overlapped;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                items.prepend(item(name + QString::number(i), 2, "p"));
                --inside;
            }, file);
        }
    };
    std::thread a(add, QStringLiteral("a"));
    std::thread b(add, QStringLiteral("b"));
    a.join();
    b.join();
    EXPECT_EQ(overlapped, 0);
    const auto loaded = ProtectedRegistry::load(key, file);
    EXPECT_EQ(loaded.items.size(), 41);
    QStringList names;
    for (const auto& it : loaded.items)
        names << it.name;
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(names.contains("a" + QString::number(i)));
        EXPECT_TRUE(names.contains("b" + QString::number(i)));
    }
    EXPECT_EQ(names.last(), "first");
}

TEST(AesGcmBox, TheCombinedFormIsNonceCiphertextTag)
{
    const QByteArray key(32, '\x33');
    for (const QByteArray& plain : {QByteArray(), QByteArray("x"), QByteArray(5000, 'p')}) {
        const auto box = AesGcmBox::seal(plain, key);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->size(), 12 + plain.size() + 16);
        EXPECT_EQ(AesGcmBox::open(*box, key), plain);
    }
    // Keys of another length are refused both ways; so is a box too short
    // to hold nonce and tag.
    EXPECT_EQ(AesGcmBox::seal("x", QByteArray(16, 'k')), std::nullopt);
    const auto box = AesGcmBox::seal("secret", key);
    EXPECT_EQ(AesGcmBox::open(*box, QByteArray(31, '\x33')), std::nullopt);
    EXPECT_EQ(AesGcmBox::open(box->left(27), key), std::nullopt);
    // Any changed byte, the nonce and the tag included, fails the check.
    for (const qsizetype at : {qsizetype(0), qsizetype(12), box->size() - 1}) {
        QByteArray changed = *box;
        changed[at] = char(changed[at] ^ 0x80);
        EXPECT_EQ(AesGcmBox::open(changed, key), std::nullopt) << at;
    }
}
