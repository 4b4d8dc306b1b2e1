// The keys of fingerprint vaults that were moved to the Trash. Such a key must
// outlive the vault file while it can still be put back, and go once the
// vault is gone for good. The settings keep a small list of (tag, vault path)
// for those vaults; nothing secret is in it.
#pragma once

#include "Model/Vault/VaultKeys.h"

#include <QList>
#include <QString>
#include <QStringList>

class Settings;

namespace RetiredVaultKeys {

inline const QString settingsKey = QStringLiteral("korvane.vault.trashedKeyVaults");

struct Entry {
    QString tag;
    QString path; // where the vault was before it went to the Trash
    friend bool operator==(const Entry&, const Entry&) = default;
};

QList<Entry> read(const Settings& settings);
// Adds `entry` to the stored list (replacing one of the same tag).
void add(Settings& settings, const Entry& entry);
// Drops the entries of `tags` from the stored list.
void forget(Settings& settings, const QStringList& tags);

// Looks at each entry: a vault back at its place (same tag) needs its key,
// and so does one still in the Trash at `trashDir`; for any other the key is
// deleted. Gives the tags whose entries are settled (vault back, or key
// deleted). Blocks on the keyring; never on the main thread.
QStringList settle(const QList<Entry>& entries, VidaverEraru::KeyStore& keys, const QString& trashDir);

} // namespace RetiredVaultKeys
