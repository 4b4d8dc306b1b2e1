#include "Model/Vault/RetiredVaultKeys.h"

#include "Model/Vault/VaultFile.h"
#include "Model/Vault/VaultPaths.h"
#include "Platform/Settings.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace RetiredVaultKeys {

namespace {

void write(Settings& settings, const QList<Entry>& entries)
{
    if (entries.isEmpty()) {
        settings.remove(settingsKey);
        return;
    }
    QJsonArray array;
    for (const Entry& e : entries)
        array.append(QJsonObject{{QStringLiteral("tag"), e.tag}, {QStringLiteral("path"), e.path}});
    settings.setValue(settingsKey, array);
}

// Whether the vault at `path` is one with `tag`. A vault whose header no
// longer reads counts as it, so its key is kept rather than lost.
bool holdsTag(const QString& path, const QString& tag)
{
    const std::optional<VidaverEraru::Header> header = VidaverEraru::readHeader(path);
    return !header || header->keyTag.value_or(QString()) == tag;
}

} // namespace

QList<Entry> read(const Settings& settings)
{
    QList<Entry> entries;
    const QJsonValue value = settings.object(settingsKey);
    for (const QJsonValue& v : value.toArray()) {
        const QJsonObject o = v.toObject();
        const QString tag = o.value(QStringLiteral("tag")).toString();
        const QString path = o.value(QStringLiteral("path")).toString();
        if (!tag.isEmpty() && !path.isEmpty())
            entries << Entry{tag, path};
    }
    return entries;
}

void add(Settings& settings, const Entry& entry)
{
    QList<Entry> entries = read(settings);
    entries.removeIf([&](const Entry& e) { return e.tag == entry.tag; });
    entries << entry;
    write(settings, entries);
}

void forget(Settings& settings, const QStringList& tags)
{
    if (tags.isEmpty())
        return;
    QList<Entry> entries = read(settings);
    entries.removeIf([&](const Entry& e) { return tags.contains(e.tag); });
    write(settings, entries);
}

QStringList settle(const QList<Entry>& entries, VidaverEraru::KeyStore& keys, const QString& trashDir)
{
    QStringList settled;
    for (const Entry& e : entries) {
        const auto putBack = [&] {
            if (!QFileInfo(e.path).isFile())
                return false;
            const std::optional<VidaverEraru::Header> header = VidaverEraru::readHeader(e.path);
            return header && header->keyTag.value_or(QString()) == e.tag;
        };
        if (putBack()) {
            settled << e.tag; // the vault keeps its key
            continue;
        }
        bool trashed = false;
        for (const QString& copy : VaultPaths::trashedCopies(trashDir, e.path))
            trashed = trashed || holdsTag(copy, e.tag);
        if (trashed)
            continue;
        // Put back from the Trash after its place was looked at and before the
        // Trash was: it is at its place now, and its key must not go.
        if (putBack()) {
            settled << e.tag;
            continue;
        }
        if (keys.remove(e.tag))
            settled << e.tag;
    }
    return settled;
}

} // namespace RetiredVaultKeys
