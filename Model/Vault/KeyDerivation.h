// Password keys: PBKDF2-HMAC-SHA256 through OpenSSL.
#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>

namespace KeyDerivation {

// The secret of a password vault: the passwords in their order, joined by
// U+001F, as UTF-8 without terminator.
QByteArray joinedPasswords(const QStringList& passwords);

// `length` bytes of PBKDF2-HMAC-SHA256 over `secret` and `salt`; nothing for
// rounds outside 1..2147483647 (OpenSSL's limit) or when OpenSSL fails.
std::optional<QByteArray> pbkdf2Sha256(const QByteArray& secret, const QByteArray& salt, qint64 rounds,
                                       int length = 32);

// How many derivations this process has started (a refusal before deriving
// leaves it unchanged).
quint64 derivationsStarted();

} // namespace KeyDerivation
