#include "Model/Vault/KeyDerivation.h"

#include <openssl/evp.h>

#include <atomic>
#include <climits>

namespace KeyDerivation {

namespace {
std::atomic<quint64> started{0};
}

QByteArray joinedPasswords(const QStringList& passwords)
{
    return passwords.join(QChar(0x1F)).toUtf8();
}

std::optional<QByteArray> pbkdf2Sha256(const QByteArray& secret, const QByteArray& salt, qint64 rounds, int length)
{
    if (rounds < 1 || rounds > INT_MAX || length < 1)
        return std::nullopt;
    started.fetch_add(1);
    QByteArray key(length, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()),
                                     reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()),
                                     int(rounds), EVP_sha256(), length, reinterpret_cast<unsigned char*>(key.data()));
    if (ok != 1)
        return std::nullopt;
    return key;
}

quint64 derivationsStarted() { return started.load(); }

} // namespace KeyDerivation
