#include "Platform/Settings.h"

#include "Platform/Log.h"
#include "Platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include <map>
#include <mutex>

#include <sys/stat.h>

struct Settings::Shared {
    explicit Shared(QString p) : path(std::move(p)) {}

    const QString path;
    std::mutex mutex;
    QJsonObject values;
    // What the file looked like when `values` last matched it; a change means
    // someone else wrote it and it is read again.
    // Atomic writers replace the file, so its inode changes with every write
    // even when the size and the (coarse) modification time do not.
    bool haveStamp = false;
    qint64 mtimeNs = 0;
    qint64 size = -1;
    quint64 inode = 0;
    bool warnedUnreadable = false;

    static bool stamp(const QString& file, qint64& mtime, qint64& bytes, quint64& ino)
    {
        struct stat st {};
        if (::stat(QFile::encodeName(file).constData(), &st) != 0)
            return false;
        mtime = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        bytes = qint64(st.st_size);
        ino = quint64(st.st_ino);
        return true;
    }

    // Caller holds `mutex`.
    void refresh()
    {
        qint64 mtime = 0, bytes = -1;
        quint64 ino = 0;
        const bool exists = stamp(path, mtime, bytes, ino);
        if (!exists) {
            // A file that was never written (or was removed) holds nothing.
            if (haveStamp)
                values = QJsonObject();
            haveStamp = false;
            return;
        }
        if (haveStamp && mtime == mtimeNs && bytes == size && ino == inode)
            return;
        QFile f(path);
        QJsonObject read;
        if (f.open(QIODevice::ReadOnly)) {
            QJsonParseError err{};
            const QByteArray bytes = f.readAll();
            const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
            if (err.error == QJsonParseError::NoError && doc.isObject()) {
                read = doc.object();
            } else {
                // The next write would replace the user's file with defaults:
                // keep what was there beside it first.
                const QString aside = keepAside(bytes);
                if (!warnedUnreadable) {
                    warnedUnreadable = true;
                    Log::write(QStringLiteral("Settings: %1 is not a JSON object; reading it as empty (kept as %2)")
                                   .arg(path, aside.isEmpty() ? QStringLiteral("nothing") : aside));
                }
            }
        }
        values = read;
        haveStamp = true;
        mtimeNs = mtime;
        size = bytes;
        inode = ino;
    }

    // A copy of an unreadable settings file, once per content, named
    // settings.json.corrupt (then .corrupt-2, -3, ...); its path, or empty
    // when it could not be written.
    QString keepAside(const QByteArray& bytes) const
    {
        for (int n = 1; n < 100; ++n) {
            const QString candidate = path + QStringLiteral(".corrupt") + (n > 1 ? QStringLiteral("-%1").arg(n) : QString());
            QFile existing(candidate);
            if (existing.exists()) {
                if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
                    return candidate;
                continue;
            }
            QSaveFile out(candidate);
            if (!out.open(QIODevice::WriteOnly))
                return {};
            Paths::restrictToOwner(out.handle());
            out.write(bytes);
            return out.commit() ? candidate : QString();
        }
        return {};
    }

    // Caller holds `mutex`.
    bool save()
    {
        // The settings hold the user's folders, searches and choices: owner-only.
        Paths::makePrivateFolder(QFileInfo(path).absolutePath());
        QSaveFile out(path);
        bool ok = out.open(QIODevice::WriteOnly);
        if (ok) {
            Paths::restrictToOwner(out.handle());
            out.write(QJsonDocument(values).toJson(QJsonDocument::Indented));
            ok = out.commit();
        }
        if (!ok) {
            Log::write(QStringLiteral("Settings: could not write %1: %2").arg(path, out.errorString()));
            return false;
        }
        haveStamp = stamp(path, mtimeNs, size, inode);
        return true;
    }

    static std::shared_ptr<Shared> forPath(const QString& path)
    {
        static std::mutex registryMutex;
        static std::map<QString, std::weak_ptr<Shared>> registry;
        std::lock_guard<std::mutex> lock(registryMutex);
        auto& slot = registry[path];
        if (auto existing = slot.lock())
            return existing;
        auto made = std::make_shared<Shared>(path);
        slot = made;
        return made;
    }
};

Settings::Settings() : Settings(Paths::configFolder() + QStringLiteral("/settings.json")) {}

Settings::Settings(const QString& filePath) : m_shared(Shared::forPath(QDir::cleanPath(filePath))) {}

QString Settings::filePath() const { return m_shared->path; }

QJsonValue Settings::object(const QString& key) const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->refresh();
    return m_shared->values.value(key);
}

bool Settings::contains(const QString& key) const { return !object(key).isUndefined(); }

std::optional<bool> Settings::flag(const QString& key) const
{
    const QJsonValue v = object(key);
    if (!v.isBool())
        return std::nullopt;
    return v.toBool();
}

bool Settings::boolValue(const QString& key, bool fallback) const { return flag(key).value_or(fallback); }

std::optional<double> Settings::number(const QString& key) const
{
    const QJsonValue v = object(key);
    if (!v.isDouble())
        return std::nullopt;
    return v.toDouble();
}

double Settings::real(const QString& key) const { return number(key).value_or(0.0); }

std::optional<QString> Settings::text(const QString& key) const
{
    const QJsonValue v = object(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

std::optional<QStringList> Settings::textList(const QString& key) const
{
    const QJsonValue v = object(key);
    if (!v.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue& item : v.toArray()) {
        if (!item.isString())
            return std::nullopt;
        out << item.toString();
    }
    return out;
}

std::optional<QJsonObject> Settings::dictionary(const QString& key) const
{
    const QJsonValue v = object(key);
    if (!v.isObject())
        return std::nullopt;
    return v.toObject();
}

bool Settings::setValue(const QString& key, const QJsonValue& value)
{
    if (value.isUndefined())
        return remove(key);
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->refresh();
    m_shared->values.insert(key, value);
    return m_shared->save();
}

bool Settings::setTextList(const QString& key, const QStringList& value)
{
    return setValue(key, QJsonArray::fromStringList(value));
}

bool Settings::remove(const QString& key)
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->refresh();
    if (!m_shared->values.contains(key))
        return true;
    m_shared->values.remove(key);
    return m_shared->save();
}

QJsonObject Settings::all() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->refresh();
    return m_shared->values;
}
