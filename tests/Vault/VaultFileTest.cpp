// The vault file: layout, both key methods, the header checks, tamper and
// leftover behaviour, and (through vault-tool) memory and interruption.
#include "Model/Vault/KeyDerivation.h"
#include "Model/Vault/VaultFile.h"
#include "tests/Vault/FakeVaultKeys.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <csignal>

#include <sys/stat.h>

using namespace VidaverEraru;

namespace {

const QStringList kPasswords{QStringLiteral("alpha-1"), QStringLiteral("bravo-2"), QStringLiteral("charlie-3")};

QByteArray be32(quint32 v)
{
    QByteArray out;
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((v >> shift) & 0xFF);
    return out;
}

QByteArray vaultBytes(const QByteArray& json, const QByteArray& payload)
{
    return QByteArray("KVT1") + be32(quint32(json.size())) + json + payload;
}

// The layout read by hand: header JSON and the box after it.
struct Parts {
    QByteArray json;
    QByteArray box;
};
Parts split(const QByteArray& file)
{
    const quint32 n = (quint32(quint8(file[4])) << 24) | (quint32(quint8(file[5])) << 16)
        | (quint32(quint8(file[6])) << 8) | quint32(quint8(file[7]));
    return {file.mid(8, n), file.mid(8 + n)};
}

QByteArray pbkdf2(const QByteArray& secret, const QByteArray& salt, int rounds)
{
    QByteArray key(32, '\0');
    PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                      int(salt.size()), rounds, EVP_sha256(), 32, reinterpret_cast<unsigned char*>(key.data()));
    return key;
}

// One-shot AES-256-GCM, written apart from the vault code: nonce | ciphertext | tag.
std::optional<QByteArray> openBox(const QByteArray& box, const QByteArray& key)
{
    if (box.size() < 28)
        return std::nullopt;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    const auto u = [](const QByteArray& b) { return reinterpret_cast<const unsigned char*>(b.constData()); };
    const QByteArray nonce = box.left(12);
    const QByteArray body = box.mid(12, box.size() - 28);
    QByteArray tag = box.right(16);
    QByteArray out(body.size(), '\0');
    int len = 0;
    int fin = 0;
    bool ok = EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, u(key), u(nonce)) == 1
        && EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len, u(body), int(body.size())) == 1
        && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, tag.data()) == 1
        && EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + len, &fin) == 1;
    EVP_CIPHER_CTX_free(ctx);
    return ok ? std::optional(out) : std::nullopt;
}

QByteArray sealBox(const QByteArray& plain, const QByteArray& key)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    const auto u = [](const QByteArray& b) { return reinterpret_cast<const unsigned char*>(b.constData()); };
    const QByteArray nonce(12, '\x07');
    QByteArray out(plain.size(), '\0');
    QByteArray tag(16, '\0');
    int len = 0;
    int fin = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, u(key), u(nonce));
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len, u(plain), int(plain.size()));
    EVP_EncryptFinal_ex(ctx, nullptr, &fin);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag.data());
    EVP_CIPHER_CTX_free(ctx);
    return nonce + out + tag;
}

QStringList filesBelow(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

// Plaintext of a vault as a file: a zstd frame, or a tar stream.
bool looksLikePlaintext(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(512);
    return head.startsWith(QByteArray("\x28\xB5\x2F\xFD", 4)) || head.mid(257, 5) == "ustar"
        || head.contains("secret-marker");
}

class VaultFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scratch.isValid());
        tmp = scratch.filePath(QStringLiteral("tmp"));
        QDir().mkpath(tmp);
        savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", tmp.toLocal8Bit());
        parent = scratch.filePath(QStringLiteral("items"));
        vaults = scratch.filePath(QStringLiteral("vaults"));
        QDir().mkpath(vaults);
        ASSERT_TRUE(writeFile(parent + "/Docs/a.txt", "alpha secret-marker\n"));
        ASSERT_TRUE(writeFile(parent + "/Docs/sub/b.bin", QByteArray(70000, '\x5A')));
        ASSERT_TRUE(writeFile(parent + "/notes.txt", "notes\n"));
        ASSERT_TRUE(writeFile(parent + "/left-out.txt", "not chosen\n"));
    }
    void TearDown() override
    {
        if (savedTmp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTmp);
    }

    QString sealPasswords(const QString& file = QStringLiteral("Trip.korvanevault"), const QStringList& pw = kPasswords)
    {
        const QString to = vaults + "/" + file;
        Method m;
        m.passwords = pw;
        EXPECT_TRUE(seal(parent, {"Docs", "notes.txt"}, to, m, QStringLiteral("Trip"), {}));
        return to;
    }
    QString dest(const QString& n = QStringLiteral("out")) const { return scratch.filePath(n); }

    // No decrypted archive is left in the work folder or the temporary folder,
    // and no unfinished vault beside the vaults.
    void expectNoLeftovers()
    {
        EXPECT_EQ(filesBelow(workFolder()), QStringList());
        EXPECT_EQ(filesBelow(tmp), QStringList());
        for (const QString& f : filesBelow(vaults))
            EXPECT_FALSE(f.contains(".part-")) << f.toStdString();
    }

    TempHome home;
    QTemporaryDir scratch;
    QString tmp, parent, vaults;
    QByteArray savedTmp;
};

TEST_F(VaultFileTest, PasswordVaultRoundTripsTheNamedItems)
{
    const QString vault = sealPasswords();
    const auto header = readHeader(vault);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->method, "pw");
    EXPECT_EQ(header->iter, 200000);
    ASSERT_TRUE(header->salt);
    EXPECT_EQ(header->salt->size(), 24);
    EXPECT_EQ(QByteArray::fromBase64(header->salt->toLatin1()).size(), 16);
    EXPECT_FALSE(header->keyTag);
    EXPECT_EQ(header->files, 2); // a folder counts once, however much it holds
    EXPECT_EQ(header->name, "Trip");

    ASSERT_TRUE(open(vault, kPasswords, dest(), {}));
    // The members are the names as given, relative to the parent; nothing else came along.
    EXPECT_EQ(filesBelow(dest()), QStringList({"Docs/a.txt", "Docs/sub/b.bin", "notes.txt"}));
    EXPECT_EQ(readAll(dest() + "/Docs/a.txt"), "alpha secret-marker\n");
    EXPECT_EQ(readAll(dest() + "/Docs/sub/b.bin"), QByteArray(70000, '\x5A'));
    EXPECT_EQ(readAll(dest() + "/notes.txt"), "notes\n");
    expectNoLeftovers();
}

// The bytes as another reader sees them: magic, big-endian length, compact
// JSON, one GCM box under PBKDF2 of the passwords joined by U+001F, no
// additional data, over a zstd stream.
TEST_F(VaultFileTest, LayoutIsMagicLengthHeaderAndOneGcmBox)
{
    const QByteArray file = readAll(sealPasswords());
    ASSERT_TRUE(file.startsWith("KVT1"));
    const Parts parts = split(file);
    EXPECT_FALSE(parts.json.contains(' '));
    const QJsonObject o = QJsonDocument::fromJson(parts.json).object();
    EXPECT_EQ(o.keys(), QStringList({"files", "iter", "method", "name", "salt"}));
    const QByteArray salt = QByteArray::fromBase64(o.value("salt").toString().toLatin1());
    const QByteArray secret = "alpha-1\x1F" "bravo-2\x1F" "charlie-3";
    const auto plain = openBox(parts.box, pbkdf2(secret, salt, 200000));
    ASSERT_TRUE(plain);
    EXPECT_EQ(file.size(), 8 + parts.json.size() + 12 + plain->size() + 16);
    EXPECT_TRUE(plain->startsWith(QByteArray("\x28\xB5\x2F\xFD", 4)));
}

TEST_F(VaultFileTest, OnlyTheSamePasswordsInTheSameOrderOpen)
{
    const QString vault = sealPasswords();
    struct Case {
        const char* what;
        std::optional<QStringList> passwords;
    };
    const Case cases[] = {
        {"same three, other order", QStringList{"bravo-2", "alpha-1", "charlie-3"}},
        {"one wrong", QStringList{"alpha-1", "bravo-2", "charlie-4"}},
        {"two of three", QStringList{"alpha-1", "bravo-2"}},
        {"joined into one", QStringList{QStringLiteral("alpha-1\x1F" "bravo-2\x1F" "charlie-3") + "x"}},
        {"none given", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(open(vault, c.passwords, dest(), {}));
        EXPECT_FALSE(QFileInfo::exists(dest())) << "nothing written into the destination";
    }
    expectNoLeftovers();
    EXPECT_TRUE(open(vault, kPasswords, dest(), {}));
}

TEST_F(VaultFileTest, FingerprintVaultRoundTripsWithTheKeyInTheStore)
{
    MemoryKeyStore store;
    ScriptedPresence presence;
    presence.biometrics = true;
    const QString vault = vaults + "/Photos.korvanevault";
    Method m;
    m.kind = Method::Kind::touchID;
    ASSERT_TRUE(seal(parent, {"notes.txt"}, vault, m, QStringLiteral("Photos"), {&store, &presence}));
    EXPECT_TRUE(presence.reasons.isEmpty()) << "no prompt while sealing";

    const auto header = readHeader(vault);
    ASSERT_TRUE(header && header->keyTag);
    EXPECT_EQ(header->method, "bio");
    EXPECT_FALSE(header->salt);
    EXPECT_FALSE(header->iter);
    static const QRegularExpression uuid("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    EXPECT_TRUE(uuid.match(*header->keyTag).hasMatch()) << header->keyTag->toStdString();
    ASSERT_TRUE(store.keys.contains(*header->keyTag));
    EXPECT_EQ(store.keys.value(*header->keyTag).size(), 32);

    ASSERT_TRUE(open(vault, std::nullopt, dest(), {&store, &presence}));
    EXPECT_EQ(presence.reasons, QStringList({QStringLiteral("Unlock “Photos”")}));
    EXPECT_EQ(readAll(dest() + "/notes.txt"), "notes\n");

    // Without a usable reader: refused, and the key store is never read.
    ScriptedPresence none;
    store.reads = 0;
    EXPECT_FALSE(open(vault, std::nullopt, dest("again"), {&store, &none}));
    EXPECT_EQ(store.reads.load(), 0);
    EXPECT_FALSE(QFileInfo::exists(dest("again")));

    // A refused check reads nothing either; a key missing from the store opens nothing.
    presence.answer = false;
    EXPECT_FALSE(open(vault, std::nullopt, dest("again"), {&store, &presence}));
    EXPECT_EQ(store.reads.load(), 0);
    presence.answer = true;
    store.keys.clear();
    EXPECT_FALSE(open(vault, std::nullopt, dest("again"), {&store, &presence}));
    expectNoLeftovers();
}

TEST_F(VaultFileTest, FingerprintSealFailsWhenTheKeyCannotBeStored)
{
    MemoryKeyStore store;
    store.failWrites = true;
    ScriptedPresence presence;
    Method m;
    m.kind = Method::Kind::touchID;
    const QString vault = vaults + "/Photos.korvanevault";
    EXPECT_FALSE(seal(parent, {"notes.txt"}, vault, m, "Photos", {&store, &presence}));
    EXPECT_FALSE(seal(parent, {"notes.txt"}, vault, m, "Photos", {nullptr, &presence}));
    EXPECT_EQ(filesBelow(vaults), QStringList());
}

// Every one of these is refused before any key is derived or read, and
// nothing is written into the destination.
TEST_F(VaultFileTest, DamagedOrCraftedHeadersAreRefused)
{
    const QByteArray box(64, '\x11');
    const QString salt = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAA==");
    const auto pw = [&](const QString& extra) {
        return QStringLiteral(R"({"method":"pw","salt":"%1",%2"files":1,"name":"X"})").arg(salt, extra).toUtf8();
    };
    const QByteArray good = pw(R"("iter":200000,)");
    struct Case {
        const char* what;
        QByteArray bytes;
        bool headerReads; // whether readHeader still gives a header
    };
    const Case cases[] = {
        {"eight bytes", QByteArray("KVT1") + be32(0), false},
        {"other magic", QByteArray("KVT2") + be32(quint32(good.size())) + good + box, false},
        {"header length past the end",
         QByteArray("KVT1") + be32(quint32(good.size() + box.size() + 1)) + good + box, false},
        {"header length near 4 GiB", QByteArray("KVT1") + be32(0xFFFFFFF0u) + good + box, false},
        {"header is not JSON", vaultBytes("{\"method\":", box), false},
        {"no files", vaultBytes(R"({"method":"pw","salt":"AAAA","iter":1,"name":"X"})", box), false},
        {"no name", vaultBytes(R"({"method":"pw","salt":"AAAA","iter":1,"files":1})", box), false},
        {"files not a number", vaultBytes(R"({"method":"pw","files":"1","name":"X"})", box), false},
        {"iter negative", vaultBytes(pw(R"("iter":-1,)"), box), false},
        {"iter past 32 bits", vaultBytes(pw(R"("iter":4294967296,)"), box), false},
        {"iter above the ceiling", vaultBytes(pw(R"("iter":10000001,)"), box), true},
        {"iter zero", vaultBytes(pw(R"("iter":0,)"), box), true},
        {"pw without salt", vaultBytes(R"({"method":"pw","iter":200000,"files":1,"name":"X"})", box), true},
        {"pw with bad Base64",
         vaultBytes(R"({"method":"pw","salt":"%%%%","iter":200000,"files":1,"name":"X"})", box), true},
        {"bio without keyTag", vaultBytes(R"({"method":"bio","files":1,"name":"X"})", box), true},
        {"other method without keyTag", vaultBytes(R"({"method":"rsa","files":1,"name":"X"})", box), true},
        {"payload shorter than a box", vaultBytes(good, QByteArray(27, '\x11')), true},
    };
    MemoryKeyStore store;
    ScriptedPresence presence;
    presence.biometrics = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = vaults + "/crafted.korvanevault";
        QFile::remove(path);
        ASSERT_TRUE(writeFile(path, c.bytes));
        EXPECT_EQ(readHeader(path).has_value(), c.headerReads);
        const quint64 derived = KeyDerivation::derivationsStarted();
        EXPECT_FALSE(open(path, kPasswords, dest(), {&store, &presence}));
        EXPECT_EQ(KeyDerivation::derivationsStarted(), derived) << "refused before deriving";
        EXPECT_FALSE(QFileInfo::exists(dest()));
    }
    EXPECT_EQ(store.reads.load(), 0);
    EXPECT_TRUE(presence.reasons.isEmpty());
}

// A header written by another writer: no iter (200000 applies), its keys in
// another order, and the solidus of the salt escaped.
TEST_F(VaultFileTest, HeaderWithoutIterOpensWithTheDefaultRounds)
{
    const QByteArray original = readAll(sealPasswords());
    const Parts parts = split(original);
    const QByteArray realSalt =
        QByteArray::fromBase64(QJsonDocument::fromJson(parts.json).object().value("salt").toString().toLatin1());
    const QByteArray secret = KeyDerivation::joinedPasswords(kPasswords);
    const auto plain = openBox(parts.box, pbkdf2(secret, realSalt, 200000));
    ASSERT_TRUE(plain);

    const QByteArray salt(16, '\xFF'); // Base64 "/////…w==", full of solidi
    QByteArray escaped = salt.toBase64().replace("/", "\\/");
    const QByteArray json = R"({"name":"Other","files":2,"salt":")" + escaped + R"(","method":"pw","extra":true})";
    const QString path = vaults + "/other.korvanevault";
    ASSERT_TRUE(writeFile(path, vaultBytes(json, sealBox(*plain, pbkdf2(secret, salt, 200000)))));

    const auto header = readHeader(path);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->salt, QString::fromLatin1(salt.toBase64()));
    EXPECT_FALSE(header->iter);
    ASSERT_TRUE(open(path, kPasswords, dest(), {}));
    EXPECT_EQ(readAll(dest() + "/notes.txt"), "notes\n");
}

TEST_F(VaultFileTest, OneFlippedPayloadByteIsRefusedAndNothingIsUnpacked)
{
    const QString vault = sealPasswords();
    const QByteArray file = readAll(vault);
    const qint64 payload = 8 + split(file).json.size();
    const qint64 offsets[] = {payload, payload + 12, (payload + file.size()) / 2, file.size() - 1};
    for (const qint64 at : offsets) {
        SCOPED_TRACE(at);
        QByteArray bad = file;
        bad[at] = char(bad[at] ^ 0x01);
        const QString path = vaults + "/bad.korvanevault";
        QFile::remove(path);
        ASSERT_TRUE(writeFile(path, bad));
        EXPECT_FALSE(open(path, kPasswords, dest(), {}));
        EXPECT_FALSE(QFileInfo::exists(dest()));
    }
    QFile::remove(vaults + "/bad.korvanevault");
    expectNoLeftovers();
}

// Vaults come from elsewhere too: a payload whose members would land outside
// the destination is refused, and link members are never made.
TEST_F(VaultFileTest, UnsafeMembersAreNeverWrittenOutsideTheDestination)
{
    const QString src = scratch.filePath("src");
    ASSERT_TRUE(writeFile(src + "/x.txt", "escaped\n"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc"), src + "/link"));
    struct Case {
        const char* what;
        QString tarArgs;
        bool opens;
    };
    const Case cases[] = {
        {"a member above the destination", "-P --transform=s,^,../, x.txt", false},
        {"an absolute member", QStringLiteral("-P --transform=s,^,%1/, x.txt").arg(scratch.filePath("abs")), false},
        {"a link member", "link x.txt", true},
    };
    const QByteArray secret = KeyDerivation::joinedPasswords(kPasswords);
    const QByteArray salt(16, '\x01');
    const QByteArray json = R"({"method":"pw","salt":")" + salt.toBase64() + R"(","iter":200000,"files":1,"name":"X"})";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QProcess pack;
        pack.start("/bin/sh", {"-c", QStringLiteral("tar -cf - -C '%1' %2 | zstd -q -c").arg(src, c.tarArgs)});
        ASSERT_TRUE(pack.waitForFinished(-1));
        const QByteArray plain = pack.readAllStandardOutput();
        ASSERT_FALSE(plain.isEmpty());
        const QString path = vaults + "/unsafe.korvanevault";
        QFile::remove(path);
        ASSERT_TRUE(writeFile(path, vaultBytes(json, sealBox(plain, pbkdf2(secret, salt, 200000)))));
        const QString out = dest("deep/out");
        QDir(out).removeRecursively();
        EXPECT_EQ(open(path, kPasswords, out, {}), c.opens);
        EXPECT_FALSE(QFileInfo::exists(dest("deep/x.txt")));
        EXPECT_FALSE(QFileInfo::exists(scratch.filePath("abs/x.txt")));
        EXPECT_FALSE(QFileInfo(out + "/link").isSymLink());
        if (c.opens)
            EXPECT_EQ(readAll(out + "/x.txt"), "escaped\n");
    }
    expectNoLeftovers();
}

TEST_F(VaultFileTest, OpeningNeverReplacesWhatTheDestinationHolds)
{
    const QString vault = sealPasswords();
    ASSERT_TRUE(writeFile(dest() + "/notes.txt", "mine\n"));
    ASSERT_TRUE(open(vault, kPasswords, dest(), {}));
    EXPECT_EQ(readAll(dest() + "/notes.txt"), "mine\n");
    EXPECT_EQ(readAll(dest() + "/notes 2.txt"), "notes\n");
    EXPECT_EQ(readAll(dest() + "/Docs/a.txt"), "alpha secret-marker\n");
}

TEST_F(VaultFileTest, SealRefusesAndLeavesNothingBehind)
{
    const QString taken = vaults + "/taken.korvanevault";
    ASSERT_TRUE(writeFile(taken, "someone else's"));
    Method m;
    m.passwords = kPasswords;
    struct Case {
        const char* what;
        QStringList names;
        QString to;
    };
    const Case cases[] = {
        {"an existing vault", {"notes.txt"}, taken},
        {"no names", {}, vaults + "/empty.korvanevault"},
        {"a missing item", {"notes.txt", "gone.txt"}, vaults + "/missing.korvanevault"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(seal(parent, c.names, c.to, m, "X", {}));
    }
    EXPECT_EQ(readAll(taken), "someone else's");
    EXPECT_EQ(filesBelow(vaults), QStringList({"taken.korvanevault"}));

    // Stopped part way by its caller: the unfinished vault and the key go.
    MemoryKeyStore store;
    Method bio;
    bio.kind = Method::Kind::touchID;
    qint64 seen = 0;
    EXPECT_FALSE(seal(parent, {"Docs"}, vaults + "/stopped.korvanevault", bio, "S", {&store, nullptr},
                      [&](qint64 written) {
                          seen = written;
                          return false;
                      }));
    EXPECT_GT(seen, 8);
    EXPECT_TRUE(store.keys.isEmpty());
    EXPECT_EQ(filesBelow(vaults), QStringList({"taken.korvanevault"}));
    expectNoLeftovers();
}

TEST_F(VaultFileTest, CleanLeftoversRemovesWorkFilesAndUnfinishedVaults)
{
    ASSERT_TRUE(writeFile(workFolder() + "/open-abc123/payload.tar.zst", "left"));
    ASSERT_TRUE(writeFile(vaults + "/Trip.korvanevault.part-0123456789ab", "KVT1"));
    ASSERT_TRUE(writeFile(vaults + "/Trip.korvanevault", "KVT1"));
    ASSERT_TRUE(writeFile(vaults + "/notes.part-two.txt", "user file"));
    ASSERT_TRUE(writeFile(vaults + "/x.part-0123456789AB", "not ours"));
    cleanLeftovers(vaults);
    EXPECT_EQ(filesBelow(workFolder()), QStringList());
    EXPECT_TRUE(QFileInfo(workFolder()).isDir());
    EXPECT_EQ(filesBelow(vaults), QStringList({"Trip.korvanevault", "notes.part-two.txt", "x.part-0123456789AB"}));
}

TEST_F(VaultFileTest, WorkFolderIsOwnerOnlyAndEmptiedWhenUnpackingFails)
{
    // A work folder someone left open to others is closed again.
    QDir().mkpath(workFolder());
    QFile::setPermissions(workFolder(), QFileDevice::Permissions(0x7755));
    const QString vault = sealPasswords();
    // A destination below a file cannot be made: the unpack fails after the
    // payload was decrypted, and the decrypted file goes all the same.
    ASSERT_TRUE(writeFile(dest("file"), "x"));
    EXPECT_FALSE(open(vault, kPasswords, dest("file") + "/sub", {}));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(workFolder()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    expectNoLeftovers();
}

// --- through vault-tool, a process of its own -------------------------------

const QString kTool = QStringLiteral(KORVANE_BIN_DIR "/vault-tool");

struct ToolRun {
    bool ok = false;
    qint64 peakKb = -1;
    QString output;
};

ToolRun runTool(const QStringList& args, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(kTool, args);
    ToolRun run;
    if (!p.waitForStarted())
        return run;
    p.write(kPasswords.join('\n').toUtf8() + "\n");
    p.closeWriteChannel();
    p.waitForFinished(-1);
    run.output = QString::fromUtf8(p.readAllStandardOutput());
    run.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    static const QRegularExpression peak("peak-rss-kb (\\d+)");
    const auto m = peak.match(run.output);
    if (m.hasMatch())
        run.peakKb = m.captured(1).toLongLong();
    return run;
}

TEST_F(VaultFileTest, TwoGigabytesSealAndOpenInLittleMemory)
{
    ASSERT_TRUE(QFileInfo(kTool).isExecutable());
    const QString big = scratch.filePath("big");
    QDir().mkpath(big);
    {
        QFile f(big + "/disk.img");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(2) << 30)); // sparse
        ASSERT_TRUE(f.seek((qint64(2) << 30) - 16));
        ASSERT_EQ(f.write("end-of-the-image"), 16);
    }
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString vault = vaults + "/big.korvanevault";
    const ToolRun sealed = runTool({"seal", "--parent", big, "--to", vault, "disk.img"}, env);
    ASSERT_TRUE(sealed.ok) << sealed.output.toStdString();
    EXPECT_GT(sealed.peakKb, 0);
    EXPECT_LT(sealed.peakKb, 200 * 1024);

    const ToolRun opened = runTool({"open", "--from", vault, "--to", dest()}, env);
    ASSERT_TRUE(opened.ok) << opened.output.toStdString();
    EXPECT_GT(opened.peakKb, 0);
    EXPECT_LT(opened.peakKb, 200 * 1024);
    QFile back(dest() + "/disk.img");
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.size(), qint64(2) << 30);
    ASSERT_TRUE(back.seek((qint64(2) << 30) - 16));
    EXPECT_EQ(back.read(16), "end-of-the-image");
    back.close();
    QFile::remove(dest() + "/disk.img");
    expectNoLeftovers();
}

TEST_F(VaultFileTest, KilledSealLeavesNoPlaintextAndCleanupTakesThePartOnlyOnceItsSealIsGone)
{
    ASSERT_TRUE(QFileInfo(kTool).isExecutable());
    // Incompressible bytes, so the vault grows as the items are read.
    QByteArray noise(16 << 20, '\0');
    for (qsizetype i = 0; i < noise.size(); i += 4)
        *reinterpret_cast<quint32*>(noise.data() + i) = quint32(i * 2654435761u) ^ quint32(i >> 7) * 40503u;
    ASSERT_TRUE(writeFile(parent + "/Docs/noise.bin", noise));

    QProcess p;
    p.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    p.start(kTool, {"seal", "--parent", parent, "--to", vaults + "/cut.korvanevault", "--stall-after", "1048576",
                    "Docs", "notes.txt"});
    ASSERT_TRUE(p.waitForStarted());
    p.write(kPasswords.join('\n').toUtf8() + "\n");
    p.closeWriteChannel();
    while (!p.canReadLine() && p.state() == QProcess::Running)
        p.waitForReadyRead(-1);
    ASSERT_EQ(p.readLine().trimmed(), "stalled");
    // While the seal lives, a clean-up (another process starting) leaves its vault alone.
    cleanLeftovers(vaults);
    ASSERT_EQ(filesBelow(vaults).size(), 1);
    ::kill(pid_t(p.processId()), SIGKILL);
    p.waitForFinished(-1);

    for (const QString& root : {tmp, home.cacheHome(), vaults}) {
        for (const QString& f : filesBelow(root))
            EXPECT_FALSE(looksLikePlaintext(root + "/" + f)) << f.toStdString();
    }
    const QStringList left = filesBelow(vaults);
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(left.first().startsWith("cut.korvanevault.part-")) << left.first().toStdString();
    EXPECT_TRUE(readAll(vaults + "/" + left.first()).startsWith("KVT1"));

    cleanLeftovers(vaults);
    EXPECT_EQ(filesBelow(vaults), QStringList());
}

} // namespace
