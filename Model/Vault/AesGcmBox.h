// AES-256-GCM over one buffer held in memory, in the combined form the
// protected-items list is stored in: a 12-byte nonce, the ciphertext (as long
// as the plaintext) and the 16-byte tag, no additional authenticated data.
// Every seal draws a fresh random nonce. For small payloads only; vaults
// stream theirs.
#pragma once

#include <QByteArray>

#include <optional>

namespace AesGcmBox {

inline constexpr int keyBytes = 32;
inline constexpr int nonceBytes = 12;
inline constexpr int tagBytes = 16;

// The combined box of `plain` under the 32-byte `key`; nothing when the key
// has another length or the cipher (or the random source) fails.
std::optional<QByteArray> seal(const QByteArray& plain, const QByteArray& key);

// The plaintext of a combined box; nothing when the key has another length,
// the box is shorter than nonce and tag, or the tag does not verify.
std::optional<QByteArray> open(const QByteArray& box, const QByteArray& key);

// Overwrites `bytes` with zeros (the optimiser keeps it).
void wipe(QByteArray& bytes);

} // namespace AesGcmBox
