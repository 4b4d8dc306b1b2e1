/*
 * Keeps vault keys in a secret store and hands them out after a presence check. The keyring class
 * turns raw keys into text and back, checking them in both directions. The two free functions put
 * a presence check in front of any KeyStore; calling read directly asks for no such check.
 */
#include "Model/Vault/VaultKeys.h"

#include "Model/Vault/AesGcmBox.h"

namespace VidaverEraru {

namespace {

constexpr qsizetype keyLength = 32;

// Keys in the session's keyring, as Base64 text under (keyService, tag).
class KeyringStore final : public KeyStore {
public:
    explicit KeyringStore(std::shared_ptr<SecretStore> secrets) : m_secrets(std::move(secrets)) {}

    bool store(const QByteArray& key, const QString& tag) override
    {
        // A key that could never be read back is not stored at all.
        if (!m_secrets || key.size() != keyLength || tag.isEmpty())
            return false;
        QByteArray text = key.toBase64();
        const bool ok = m_secrets->write(QString::fromLatin1(keyService), tag, QString::fromLatin1(text)).ok;
        AesGcmBox::wipe(text);
        return ok;
    }

    bool exists(const QString& tag) override
    {
        // Goes through the full read, so an entry that is damaged or of the wrong length counts as
        // absent.
        return read(tag).has_value();
    }

    std::optional<QByteArray> read(const QString& tag) override
    {
        if (!m_secrets || tag.isEmpty())
            return std::nullopt;
        const std::optional<QString> secret = m_secrets->read(QString::fromLatin1(keyService), tag);
        if (!secret)
            return std::nullopt;
        QByteArray text = secret->toLatin1();
        // Strict decoding: by default Qt skips invalid characters, which could turn damaged text
        // into a different key.
        auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        AesGcmBox::wipe(text);
        // Valid Base64 can still hold the wrong length: 44 characters ending in one "=" give 32
        // bytes, ending in "==" only 31, which is refused.
        if (!decoded || decoded.decoded.size() != keyLength) {
            AesGcmBox::wipe(decoded.decoded);
            return std::nullopt;
        }
        return decoded.decoded;
    }

    bool remove(const QString& tag) override
    {
        if (!m_secrets || tag.isEmpty())
            return false;
        return m_secrets->remove(QString::fromLatin1(keyService), tag).ok;
    }

private:
    std::shared_ptr<SecretStore> m_secrets;
};

} // namespace

std::shared_ptr<KeyStore> KeyStore::keyring(std::shared_ptr<SecretStore> secrets)
{
    return std::make_shared<KeyringStore>(std::move(secrets));
}

std::optional<QByteArray> biometricKey(KeyStore& keys, Presence& presence, const QString& tag, const QString& reason)
{
    // The check comes first, so a refusal leaves the store unread. Nothing returned can mean a
    // refusal or a missing key.
    if (!presence.authenticate(reason))
        return std::nullopt;
    return keys.read(tag);
}

std::optional<QByteArray> ownerKey(KeyStore& keys, Presence& presence, const QString& tag, const QString& reason)
{
    if (!presence.authenticateOwner(reason))
        return std::nullopt;
    return keys.read(tag);
}

} // namespace VidaverEraru
