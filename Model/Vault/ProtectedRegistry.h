// The protected-items list: every password zip made for the user, with its
// password, in one AES-256-GCM sealed file ("Korvane/protected.registry" in
// the data folder: 12-byte nonce, ciphertext, 16-byte tag over the compact
// JSON array, newest first). Its key is random and lives in the keyring under
// the account "com.dravenholt.korvane.registry.key"; it is made without a
// prompt the first time, and read afterwards only after the owner check.
//
// The file is written atomically. A file that exists but cannot be opened is
// never written over: it is set aside under a dated name first, and the
// caller learns so. All updates go through one queue (`update`), so quick
// lock and the bulk actions never lose each other's records.
#pragma once

#include "Model/Vault/VaultKeys.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

struct ProtectedItem {
    QString name;
    QString originalPath;
    QString lockPath; // identity
    bool isDir = false;
    QDateTime date;   // stored as seconds since 2001-01-01 UTC, with fraction
    QString password;
    friend bool operator==(const ProtectedItem&, const ProtectedItem&) = default;
};

namespace ProtectedRegistry {

inline constexpr char keyAccount[] = "com.dravenholt.korvane.registry.key";

// "<data folder>/protected.registry".
QString fileURL();

// Why no key came: the owner check was refused (or could not be made), or
// the key could not be had for the keyring: it could not be asked, would not
// keep a new key or did not give the stored one back.
enum class KeyTrouble { none, notConfirmed, keyring };

// The key: made and stored without a prompt when none exists, else read
// after the owner check with `reason`; without one, `trouble` (when given)
// says why. Blocks; never on the main thread.
std::optional<QByteArray> fetchKey(VidaverEraru::KeyStore& keys, VidaverEraru::Presence& presence,
                                   const QString& reason, KeyTrouble* trouble = nullptr);

struct Loaded {
    QList<ProtectedItem> items;
    // The file exists but did not open under the key or did not decode.
    bool unreadable = false;
};
Loaded load(const QByteArray& key, const QString& file = fileURL());

struct Saved {
    bool ok = false;
    // Where an unreadable earlier file was set aside; empty when none was.
    QString setAside;
};
// Writes the whole list atomically; an existing file that does not open
// under `key` is set aside first.
Saved save(const QList<ProtectedItem>& items, const QByteArray& key, const QString& file = fileURL());

// One read-change-write of the list, serialised with every other update of
// this process: loads, hands the list to `change`, saves what it left.
// Blocks; never on the main thread.
struct Updated {
    QList<ProtectedItem> items; // as saved (or as loaded when the save failed)
    Saved saved;
    bool unreadable = false;
};
Updated update(const QByteArray& key, const std::function<void(QList<ProtectedItem>&)>& change,
               const QString& file = fileURL());

} // namespace ProtectedRegistry
