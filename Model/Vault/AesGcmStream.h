// AES-256-GCM over a stream of chunks through OpenSSL EVP, without additional
// data: the ciphertext has the plaintext's length and the 16-byte tag comes
// at the end. Decrypted bytes are only trustworthy once `finishDecrypt`
// accepted the tag, so callers keep them private until then.
#pragma once

#include <QByteArray>

#include <memory>

class AesGcmStream {
public:
    enum class Direction { encrypt, decrypt };
    static constexpr int keySize = 32;
    static constexpr int nonceSize = 12;
    static constexpr int tagSize = 16;

    // A stream under a 32-byte key and a 12-byte nonce; `valid()` is false
    // for keys or nonces of other sizes, or when OpenSSL refuses.
    AesGcmStream(Direction direction, const QByteArray& key, const QByteArray& nonce);
    ~AesGcmStream();
    AesGcmStream(const AesGcmStream&) = delete;
    AesGcmStream& operator=(const AesGcmStream&) = delete;

    bool valid() const { return ok; }

    // Encrypts or decrypts `size` bytes into `out` (resized to match); false
    // once anything failed.
    bool update(const char* data, qsizetype size, QByteArray& out);
    bool update(const QByteArray& in, QByteArray& out) { return update(in.constData(), in.size(), out); }

    // The tag over everything encrypted; empty on failure.
    QByteArray finishEncrypt();
    // Whether `tag` matches everything decrypted.
    bool finishDecrypt(const QByteArray& tag);

private:
    struct Context;
    std::unique_ptr<Context> ctx;
    Direction direction;
    bool ok = false;
};
