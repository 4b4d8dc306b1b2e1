// The vault file: "KVT1", the header's length (32-bit big-endian), a compact
// JSON header, then one AES-256-GCM box (12-byte nonce, ciphertext, 16-byte
// tag, no additional data) over a zstd-compressed tar of the chosen items.
// A password vault's key is PBKDF2-HMAC-SHA256 over its three passwords
// joined by U+001F; a fingerprint vault's key is random and kept in the
// keyring under the header's `keyTag`.
//
// Sealing and opening stream: neither the archive nor the vault is ever held
// in memory whole, and no plaintext is written to a shared temporary folder.
// Opening checks the whole box's tag before anything is unpacked, and unpacks
// without writing outside the destination or over anything in it.
//
// Every operation blocks (the key checks wait for the user) and never runs on
// the main thread. None explains a failure: the caller words it.
#pragma once

#include "Model/Vault/VaultKeys.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace VidaverEraru {

inline constexpr char magic[] = "KVT1";
inline constexpr qint64 defaultRounds = 200000;
// Headers asking for more rounds than this are refused before deriving.
inline constexpr qint64 maxRounds = 10000000;

struct Header {
    QString method; // "pw" or "bio"
    std::optional<QString> salt;   // Base64 of 16 bytes; password vaults
    std::optional<qint64> iter;    // password vaults
    std::optional<QString> keyTag; // upper-case UUID; fingerprint vaults
    qint64 files = 0;              // top-level items packed
    QString name;                  // display name

    QByteArray toJson() const;
    static std::optional<Header> fromJson(const QByteArray& json);
    friend bool operator==(const Header&, const Header&) = default;
};

struct Method {
    enum class Kind { passwords, touchID };
    Kind kind = Kind::passwords;
    QStringList passwords;
};

// Where keys come from; both stay owned by the caller.
struct Keys {
    KeyStore* store = nullptr;
    Presence* presence = nullptr;
};

QByteArray randomData(int count);

// Packs `names` (relative to `parent`) into a new vault at `to` with `name` in
// its header. True only when the whole vault was written.
bool seal(const QString& parent, const QStringList& names, const QString& to, const Method& method,
          const QString& name, const Keys& keys);

// The same, telling `progress` the vault bytes written so far after each
// chunk; answering false stops the seal, which then fails and leaves nothing.
bool seal(const QString& parent, const QStringList& names, const QString& to, const Method& method,
          const QString& name, const Keys& keys, const std::function<bool(qint64 written)>& progress);

// Whether the three passwords open the password vault at `path`: its whole
// box is decrypted and its tag checked, and nothing is written.
bool passwordsOpen(const QString& path, const QStringList& passwords);

// Checks and decrypts the vault at `path` and unpacks it into `to` (made when
// missing). `passwords` only for password vaults.
bool open(const QString& path, const std::optional<QStringList>& passwords, const QString& to, const Keys& keys);

// The header, or nothing when the file fails any header check.
std::optional<Header> readHeader(const QString& path);

// The owner-only folder (0700) where opening keeps the decrypted archive until
// it is unpacked: $XDG_CACHE_HOME/Korvane/vault-work.
QString workFolder();

// Removes what an interrupted seal or open left behind: everything in the work
// folder, and the unfinished vaults ("<vault>.part-<random>") directly in
// `vaultFolder`. Runs at start, before any seal or open.
void cleanLeftovers(const QString& vaultFolder);

} // namespace VidaverEraru
