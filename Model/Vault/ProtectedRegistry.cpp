#include "Model/Vault/ProtectedRegistry.h"

#include "Model/Vault/AesGcmBox.h"
#include "Platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSaveFile>

#include <openssl/rand.h>

namespace ProtectedRegistry {

namespace {

// 2001-01-01 00:00:00 UTC in milliseconds since 1970.
constexpr qint64 referenceMs = 978307200000LL;

// Every save and every read-change-write of this process, whatever the file.
QMutex& registryLock()
{
    static QMutex lock;
    return lock;
}

QJsonObject encode(const ProtectedItem& item)
{
    QJsonObject o;
    o.insert(QStringLiteral("name"), item.name);
    o.insert(QStringLiteral("originalPath"), item.originalPath);
    o.insert(QStringLiteral("lockPath"), item.lockPath);
    o.insert(QStringLiteral("isDir"), item.isDir);
    o.insert(QStringLiteral("date"), double(item.date.toMSecsSinceEpoch() - referenceMs) / 1000.0);
    o.insert(QStringLiteral("password"), item.password);
    return o;
}

// A record with all six keys of the right types, or nothing.
std::optional<ProtectedItem> decode(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const QJsonValue name = o.value(QLatin1String("name"));
    const QJsonValue originalPath = o.value(QLatin1String("originalPath"));
    const QJsonValue lockPath = o.value(QLatin1String("lockPath"));
    const QJsonValue isDir = o.value(QLatin1String("isDir"));
    const QJsonValue date = o.value(QLatin1String("date"));
    const QJsonValue password = o.value(QLatin1String("password"));
    if (!name.isString() || !originalPath.isString() || !lockPath.isString() || !isDir.isBool() || !date.isDouble()
        || !password.isString())
        return std::nullopt;
    ProtectedItem item;
    item.name = name.toString();
    item.originalPath = originalPath.toString();
    item.lockPath = lockPath.toString();
    item.isDir = isDir.toBool();
    item.date = QDateTime::fromMSecsSinceEpoch(referenceMs + qRound64(date.toDouble() * 1000.0), Qt::UTC);
    item.password = password.toString();
    return item;
}

std::optional<QList<ProtectedItem>> decodeList(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QList<ProtectedItem> items;
    for (const QJsonValue& v : doc.array()) {
        auto item = decode(v);
        if (!item)
            return std::nullopt; // one bad record makes the whole list unreadable
        items << std::move(*item);
    }
    return items;
}

// "<file>.unreadable-<yyyyMMdd-HHmmss>" beside it, with "-2", "-3"… when taken.
QString asideName(const QString& file)
{
    const QString base = file + QStringLiteral(".unreadable-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    return name;
}

// The save itself; the caller holds registryLock().
Saved saveLocked(const QList<ProtectedItem>& items, const QByteArray& key, const QString& file)
{
    Saved saved;
    QJsonArray array;
    for (const ProtectedItem& item : items)
        array.append(encode(item));
    QByteArray plain = QJsonDocument(array).toJson(QJsonDocument::Compact);
    const std::optional<QByteArray> box = AesGcmBox::seal(plain, key);
    AesGcmBox::wipe(plain);
    if (!box)
        return saved;

    QDir().mkpath(QFileInfo(file).absolutePath());
    // A file that is there but does not open under this key holds someone's
    // passwords all the same: it is moved aside, never written over.
    if (QFileInfo::exists(file) && load(key, file).unreadable) {
        const QString aside = asideName(file);
        if (!QFile::rename(file, aside))
            return saved;
        saved.setAside = aside;
    }

    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return saved;
    Paths::restrictToOwner(out.handle());
    if (out.write(*box) != box->size()) {
        out.cancelWriting();
        return saved;
    }
    saved.ok = out.commit();
    return saved;
}

} // namespace

QString fileURL()
{
    return Paths::dataFolder() + QStringLiteral("/protected.registry");
}

std::optional<QByteArray> fetchKey(VidaverEraru::KeyStore& keys, VidaverEraru::Presence& presence,
                                   const QString& reason, KeyTrouble* trouble)
{
    const auto refused = [trouble](KeyTrouble why) -> std::optional<QByteArray> {
        if (trouble)
            *trouble = why;
        return std::nullopt;
    };
    if (trouble)
        *trouble = KeyTrouble::none;
    const QString account = QString::fromLatin1(keyAccount);
    {
        // Two first calls at once make one key, not two where the later
        // replaces the one the earlier has already sealed a list with.
        static QMutex making;
        QMutexLocker lock(&making);
        // A keyring that could not be asked is not an empty one: making a key
        // then would replace the one the list is sealed with.
        const std::optional<bool> present = keys.lookup(account);
        if (!present)
            return refused(KeyTrouble::keyring);
        if (!*present) {
            QByteArray key(AesGcmBox::keyBytes, Qt::Uninitialized);
            if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), int(key.size())) != 1)
                return refused(KeyTrouble::keyring);
            if (!keys.store(key, account)) {
                AesGcmBox::wipe(key);
                return refused(KeyTrouble::keyring);
            }
            return key;
        }
    }
    if (!presence.authenticateOwner(reason))
        return refused(KeyTrouble::notConfirmed);
    std::optional<QByteArray> key = keys.read(account);
    if (!key)
        return refused(KeyTrouble::keyring);
    return key;
}

Loaded load(const QByteArray& key, const QString& file)
{
    Loaded loaded;
    QFile in(file);
    if (!in.exists())
        return loaded;
    if (!in.open(QIODevice::ReadOnly)) {
        loaded.unreadable = true;
        return loaded;
    }
    const QByteArray box = in.readAll();
    if (box.isEmpty())
        return loaded; // nothing was ever in it: nothing to keep either
    std::optional<QByteArray> plain = AesGcmBox::open(box, key);
    if (!plain) {
        loaded.unreadable = true;
        return loaded;
    }
    auto items = decodeList(*plain);
    AesGcmBox::wipe(*plain);
    if (!items) {
        loaded.unreadable = true;
        return loaded;
    }
    loaded.items = std::move(*items);
    return loaded;
}

Saved save(const QList<ProtectedItem>& items, const QByteArray& key, const QString& file)
{
    QMutexLocker lock(&registryLock());
    return saveLocked(items, key, file);
}

Updated update(const QByteArray& key, const std::function<void(QList<ProtectedItem>&)>& change, const QString& file)
{
    QMutexLocker lock(&registryLock());
    Updated updated;
    const Loaded loaded = load(key, file);
    updated.unreadable = loaded.unreadable;
    QList<ProtectedItem> items = loaded.items;
    if (change)
        change(items);
    updated.saved = saveLocked(items, key, file);
    updated.items = updated.saved.ok ? items : loaded.items;
    return updated;
}

} // namespace ProtectedRegistry
