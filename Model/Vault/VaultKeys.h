// Keys of vaults and of the protected-items list, and the checks in front of
// reading them.
//
// A key is 32 random bytes kept in the login keyring (the Secret Service)
// under the service "com.dravenholt.korvane.vault" and an account of its own:
// a fingerprint vault's tag, or the list's fixed account. The keyring holds
// the bytes as Base64 text. The keyring is open to every program of the
// user's session; the app's own check (fingerprint, or the login password)
// runs before the app reads a key, which is as much as this gate is: the
// texts on screen say so and claim nothing more.
#pragma once

#include "Platform/Desktop/SecretStore.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace VidaverEraru {

inline constexpr char keyService[] = "com.dravenholt.korvane.vault";

// The keyring items of the service above, one 32-byte key per tag.
class KeyStore {
public:
    virtual ~KeyStore() = default;
    // Replaces whatever is stored under `tag`; false when nothing was stored.
    virtual bool store(const QByteArray& key, const QString& tag) = 0;
    // Whether a key is stored under `tag` (no check, no prompt).
    virtual bool exists(const QString& tag) = 0;
    // Whether anything is stored under `tag`, readable or not; nothing when
    // the keyring could not be asked. What must never be written over asks this.
    virtual std::optional<bool> lookup(const QString& tag) { return exists(tag); }
    // The key under `tag`; nothing when it is missing or not 32 bytes.
    virtual std::optional<QByteArray> read(const QString& tag) = 0;
    // Removing a missing key succeeds.
    virtual bool remove(const QString& tag) = 0;

    // The keyring of this session, through `secrets`.
    static std::shared_ptr<KeyStore> keyring(std::shared_ptr<SecretStore> secrets);
};

// The user-presence checks. Both block until the user answered, so they never
// run on the main thread; a check that cannot be made fails at once.
class Presence {
public:
    virtual ~Presence() = default;
    // A fingerprint reader with an enrolled finger of this user answers.
    virtual bool biometricsAvailable() = 0;
    // Fingerprint only, with `reason` shown to the user.
    virtual bool authenticate(const QString& reason) = 0;
    // The device owner: fingerprint where available, else the login password.
    virtual bool authenticateOwner(const QString& reason) = 0;
};

// authenticate(reason), then the key under `tag`; nothing (and the keyring
// untouched) when the check fails.
std::optional<QByteArray> biometricKey(KeyStore& keys, Presence& presence, const QString& tag, const QString& reason);
// authenticateOwner(reason), then the key under `tag`.
std::optional<QByteArray> ownerKey(KeyStore& keys, Presence& presence, const QString& tag, const QString& reason);

} // namespace VidaverEraru
