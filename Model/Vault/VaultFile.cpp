#include "Model/Vault/VaultFile.h"

#include "Model/Drive/Compressor.h"
#include "Model/Drive/KorvaneArchive.h"
#include "Model/Vault/AesGcmStream.h"
#include "Model/Vault/KeyDerivation.h"
#include "Model/Vault/TarUnpack.h"
#include "Platform/Paths.h"
#include "Platform/SafeMove.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <openssl/rand.h>

#include <algorithm>
#include <functional>
#include <csignal>
#include <limits>
#include <cmath>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace VidaverEraru {

namespace {

using Compressor::Toolbox;
using KorvaneArchive::tool;

constexpr int magicSize = 4;
constexpr qint64 prefixSize = 8;
constexpr qint64 boxOverhead = AesGcmStream::nonceSize + AesGcmStream::tagSize;
// What seal and open move through memory at a time.
constexpr qint64 chunkSize = qint64(1) << 20;
// Real headers are a couple of hundred bytes; a length far beyond that is a
// damaged or crafted file, and would otherwise be read into memory whole.
constexpr qint64 maxHeaderLength = qint64(1) << 20;
constexpr qint64 maxIter = 4294967295LL;
// How long the tools may go without handing over any output before they
// count as hung and are killed.
constexpr int idleTimeoutMs = 10 * 60 * 1000;

const QString kMethodPw = QStringLiteral("pw");
const QString kMethodBio = QStringLiteral("bio");

QByteArray bigEndian32(quint32 v)
{
    QByteArray out(4, '\0');
    out[0] = char((v >> 24) & 0xFF);
    out[1] = char((v >> 16) & 0xFF);
    out[2] = char((v >> 8) & 0xFF);
    out[3] = char(v & 0xFF);
    return out;
}

quint32 readBigEndian32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]);
}

// A whole, non-negative number that JSON carried, within `max`.
std::optional<qint64> wholeNumber(const QJsonValue& v, qint64 max)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d != std::floor(d) || d < 0 || d > double(max))
        return std::nullopt;
    return qint64(d);
}

// An optional string key: absent or null → nothing; another type → refused.
bool optionalString(const QJsonObject& o, const QString& key, std::optional<QString>& out)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isString())
        return false;
    out = v.toString();
    return true;
}

struct Prefix {
    Header header;
    qint64 payloadOffset = 0;
    qint64 payloadSize = 0;
};

// The checks in front of the payload: size, magic, header length, header.
std::optional<Prefix> readPrefix(QFile& file)
{
    const qint64 size = file.size();
    if (size <= prefixSize)
        return std::nullopt;
    const QByteArray head = file.read(prefixSize);
    if (head.size() != prefixSize || head.left(magicSize) != QByteArray(magic, magicSize))
        return std::nullopt;
    const qint64 length = readBigEndian32(head.constData() + magicSize);
    if (length > maxHeaderLength || size < prefixSize + length)
        return std::nullopt;
    const QByteArray json = file.read(length);
    if (json.size() != length)
        return std::nullopt;
    const auto header = Header::fromJson(json);
    if (!header)
        return std::nullopt;
    return Prefix{*header, prefixSize + length, size - prefixSize - length};
}

// The tools die with the thread that started them, so a killed app leaves no
// tar or zstd running on.
void diesWithParent(QProcess& p)
{
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

void killAll(QProcess& a, QProcess& b)
{
    a.kill();
    b.kill();
    a.waitForFinished(-1);
    b.waitForFinished(-1);
}

bool exitedCleanly(const QProcess& p)
{
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool writeAll(QFile& file, const QByteArray& bytes)
{
    return file.write(bytes) == bytes.size();
}

// Removes a partly written vault unless it was put into place.
// An exclusive lock on a folder for as long as this lives.
struct InUse {
    int fd = -1;
    explicit InUse(const QString& folder)
    {
        fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0)
            ::flock(fd, LOCK_EX);
    }
    ~InUse()
    {
        if (fd >= 0)
            ::close(fd);
    }
    InUse(const InUse&) = delete;
    InUse& operator=(const InUse&) = delete;
};

struct PartFile {
    QFile file;
    bool keep = false;
    explicit PartFile(const QString& path) : file(path) {}
    ~PartFile()
    {
        if (!keep) {
            file.close();
            QFile::remove(file.fileName());
        }
    }
};

// Streams `tar | zstd` of the items through AES-GCM into a new vault beside
// `target` and renames it into place.
bool writeVault(const QString& parent, const QStringList& names, const QString& target, const Header& header,
                const QByteArray& key, const std::function<bool(qint64)>& progress)
{
    const Toolbox tools = Toolbox::system();
    const QString tar = tool(QStringLiteral("tar"), tools);
    const QString zstd = tool(QStringLiteral("zstd"), tools);
    const QByteArray nonce = randomData(AesGcmStream::nonceSize);
    const QByteArray suffix = randomData(6).toHex();
    if (tar.isEmpty() || zstd.isEmpty() || nonce.size() != AesGcmStream::nonceSize || suffix.size() != 12)
        return false;
    AesGcmStream gcm(AesGcmStream::Direction::encrypt, key, nonce);
    if (!gcm.valid())
        return false;

    PartFile part(target + QStringLiteral(".part-") + QString::fromLatin1(suffix));
    if (!part.file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    // Held while the vault is written: another process's clean-up leaves it alone.
    ::flock(part.file.handle(), LOCK_EX);
    const QByteArray json = header.toJson();
    // A header no reader would take (a name of megabytes) makes no vault.
    if (json.isEmpty() || json.size() > maxHeaderLength
        || !writeAll(part.file, QByteArray(magic, magicSize) + bigEndian32(quint32(json.size())) + json + nonce))
        return false;
    qint64 written = part.file.pos();

    QProcess packer;
    QProcess squeezer;
    diesWithParent(packer);
    diesWithParent(squeezer);
    packer.setStandardInputFile(QProcess::nullDevice());
    packer.setStandardErrorFile(QProcess::nullDevice());
    packer.setStandardOutputProcess(&squeezer);
    squeezer.setStandardErrorFile(QProcess::nullDevice());
    squeezer.start(zstd, {QStringLiteral("-12"), QStringLiteral("--long=27"), QStringLiteral("-T0"),
                          QStringLiteral("-q"), QStringLiteral("-c")});
    if (!squeezer.waitForStarted())
        return false;
    QStringList tarArgs{QStringLiteral("-cf"), QStringLiteral("-"), QStringLiteral("--hard-dereference"),
                        QStringLiteral("-C"), parent, QStringLiteral("--")};
    tarArgs += names;
    packer.start(tar, tarArgs);
    if (!packer.waitForStarted()) {
        killAll(packer, squeezer);
        return false;
    }

    // A seal of many gigabytes runs for hours, so only a pipeline that stops
    // producing anything counts as hung.
    QDeadlineTimer idle(idleTimeoutMs);
    const auto stopped = [&] { return idle.hasExpired() || (tools.stop && tools.stop->load()); };
    QByteArray chunk(chunkSize, '\0');
    QByteArray sealed;
    for (;;) {
        if (squeezer.bytesAvailable() == 0) {
            if (squeezer.state() == QProcess::NotRunning)
                break;
            if (!squeezer.waitForReadyRead(200) && squeezer.state() != QProcess::NotRunning && stopped()) {
                killAll(packer, squeezer);
                return false;
            }
            continue;
        }
        const qint64 got = squeezer.read(chunk.data(), chunkSize);
        if (got <= 0 || !gcm.update(chunk.constData(), got, sealed) || !writeAll(part.file, sealed)) {
            killAll(packer, squeezer);
            return false;
        }
        written += got;
        idle.setRemainingTime(idleTimeoutMs);
        if ((progress && !progress(written)) || stopped()) {
            killAll(packer, squeezer);
            return false;
        }
    }
    if (!Compressor::waitOrStop(packer, idleTimeoutMs, tools.stop.get())) {
        killAll(packer, squeezer);
        return false;
    }
    if (!exitedCleanly(packer) || !exitedCleanly(squeezer))
        return false;

    const QByteArray tag = gcm.finishEncrypt();
    if (tag.isEmpty() || !writeAll(part.file, tag) || !part.file.flush() || ::fsync(part.file.handle()) != 0)
        return false;
    part.file.close();
    if (part.file.error() != QFileDevice::NoError)
        return false;
    if (!SafeMove::move(part.file.fileName(), target))
        return false;
    part.keep = true;
    return true;
}

} // namespace

QByteArray Header::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("method"), method);
    if (salt)
        o.insert(QStringLiteral("salt"), *salt);
    if (iter)
        o.insert(QStringLiteral("iter"), *iter);
    if (keyTag)
        o.insert(QStringLiteral("keyTag"), *keyTag);
    o.insert(QStringLiteral("files"), files);
    o.insert(QStringLiteral("name"), name);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<Header> Header::fromJson(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    const QJsonValue method = o.value(QStringLiteral("method"));
    const QJsonValue name = o.value(QStringLiteral("name"));
    const auto files = wholeNumber(o.value(QStringLiteral("files")), std::numeric_limits<qint64>::max() / 2);
    if (!method.isString() || !name.isString() || !files)
        return std::nullopt;
    Header h;
    h.method = method.toString();
    h.name = name.toString();
    h.files = *files;
    if (!optionalString(o, QStringLiteral("salt"), h.salt) || !optionalString(o, QStringLiteral("keyTag"), h.keyTag))
        return std::nullopt;
    // A round count outside what the format can hold cannot be derived with.
    const QJsonValue iter = o.value(QStringLiteral("iter"));
    if (!iter.isUndefined() && !iter.isNull()) {
        const auto rounds = wholeNumber(iter, maxIter);
        if (!rounds)
            return std::nullopt;
        h.iter = *rounds;
    }
    return h;
}

QByteArray randomData(int count)
{
    if (count <= 0)
        return {};
    QByteArray out(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), count) != 1)
        return {};
    return out;
}

bool seal(const QString& parent, const QStringList& names, const QString& to, const Method& method,
          const QString& name, const Keys& keys)
{
    return seal(parent, names, to, method, name, keys, {});
}

bool seal(const QString& parent, const QStringList& names, const QString& to, const Method& method,
          const QString& name, const Keys& keys, const std::function<bool(qint64 written)>& progress)
{
    const QFileInfo target(to);
    if (names.isEmpty() || target.exists() || target.isSymLink() || !QFileInfo(parent).isDir())
        return false;

    Header header;
    header.files = names.size();
    header.name = name;
    QByteArray key;
    std::optional<QString> storedTag;
    if (method.kind == Method::Kind::passwords) {
        const QByteArray salt = randomData(16);
        if (salt.size() != 16)
            return false;
        const auto derived =
            KeyDerivation::pbkdf2Sha256(KeyDerivation::joinedPasswords(method.passwords), salt, defaultRounds);
        if (!derived)
            return false;
        key = *derived;
        header.method = kMethodPw;
        header.salt = QString::fromLatin1(salt.toBase64());
        header.iter = defaultRounds;
    } else {
        key = randomData(AesGcmStream::keySize);
        const QString tag = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        if (!keys.store || key.size() != AesGcmStream::keySize || !keys.store->store(key, tag))
            return false;
        storedTag = tag;
        header.method = kMethodBio;
        header.keyTag = tag;
    }

    const bool ok = writeVault(QFileInfo(parent).absoluteFilePath(), names, target.absoluteFilePath(), header, key,
                               progress);
    // A key whose vault was never written opens nothing.
    if (!ok && storedTag)
        keys.store->remove(*storedTag);
    return ok;
}

std::optional<Header> readHeader(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto prefix = readPrefix(file);
    if (!prefix)
        return std::nullopt;
    return prefix->header;
}

namespace {

// The key of a password vault from its header and the three passwords.
std::optional<QByteArray> passwordKey(const Header& header, const QStringList& passwords)
{
    if (!header.salt)
        return std::nullopt;
    const auto salt = QByteArray::fromBase64Encoding(header.salt->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const qint64 rounds = header.iter.value_or(defaultRounds);
    // Refused before deriving: a crafted count would keep this thread busy for hours.
    if (!salt || rounds < 1 || rounds > maxRounds)
        return std::nullopt;
    return KeyDerivation::pbkdf2Sha256(KeyDerivation::joinedPasswords(passwords), *salt, rounds);
}

// Decrypts the box, handing each opened chunk to `sink`; true only when every
// chunk was taken and the tag over the whole payload matched.
bool readBox(QFile& vault, const Prefix& prefix, const QByteArray& key, const std::function<bool(const QByteArray&)>& sink)
{
    if (!vault.seek(prefix.payloadOffset))
        return false;
    const QByteArray nonce = vault.read(AesGcmStream::nonceSize);
    AesGcmStream gcm(AesGcmStream::Direction::decrypt, key, nonce);
    if (!gcm.valid())
        return false;
    qint64 left = prefix.payloadSize - boxOverhead;
    QByteArray chunk(chunkSize, '\0');
    QByteArray opened;
    while (left > 0) {
        const qint64 want = std::min(left, chunkSize);
        if (vault.read(chunk.data(), want) != want || !gcm.update(chunk.constData(), want, opened) || !sink(opened))
            return false;
        left -= want;
    }
    return gcm.finishDecrypt(vault.read(AesGcmStream::tagSize));
}

} // namespace

bool passwordsOpen(const QString& path, const QStringList& passwords)
{
    QFile vault(path);
    if (!vault.open(QIODevice::ReadOnly))
        return false;
    const auto prefix = readPrefix(vault);
    if (!prefix || prefix->payloadSize < boxOverhead || prefix->header.method != kMethodPw)
        return false;
    const std::optional<QByteArray> key = passwordKey(prefix->header, passwords);
    // Nothing opened is kept: only whether the tag matched.
    return key && readBox(vault, *prefix, *key, [](const QByteArray&) { return true; });
}

bool open(const QString& path, const std::optional<QStringList>& passwords, const QString& to, const Keys& keys)
{
    QFile vault(path);
    if (!vault.open(QIODevice::ReadOnly))
        return false;
    const auto prefix = readPrefix(vault);
    if (!prefix || prefix->payloadSize < boxOverhead)
        return false;
    const Header& header = prefix->header;

    QByteArray key;
    if (header.method == kMethodPw) {
        if (!passwords)
            return false;
        const std::optional<QByteArray> derived = passwordKey(header, *passwords);
        if (!derived)
            return false;
        key = *derived;
    } else {
        if (!header.keyTag || !keys.store || !keys.presence)
            return false;
        const QString reason = QStringLiteral("Unlock “") + header.name + QStringLiteral("”");
        const auto stored = biometricKey(*keys.store, *keys.presence, *header.keyTag, reason);
        if (!stored || stored->size() != AesGcmStream::keySize)
            return false;
        key = *stored;
    }

    // The plaintext goes to an owner-only folder and is unpacked only after
    // the tag over the whole payload matched.
    if (!Paths::makePrivateFolder(workFolder()))
        return false;
    QTemporaryDir work(workFolder() + QStringLiteral("/open-XXXXXX"));
    if (!work.isValid())
        return false;
    // Held while this open uses the folder: another process's clean-up leaves it alone.
    const InUse inUse(work.path());
    QFile plain(work.filePath(QStringLiteral("payload.tar.zst")));
    if (!plain.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    if (!readBox(vault, *prefix, key, [&plain](const QByteArray& opened) { return writeAll(plain, opened); }))
        return false;
    plain.close();
    if (plain.error() != QFileDevice::NoError)
        return false;

    // One pass: the tag matched, so this is the archive the vault was sealed with.
    const auto unpacked = TarUnpack::unpack(plain.fileName(), to);
    return unpacked.ok;
}

} // namespace VidaverEraru
