#include "Model/Vault/AesGcmBox.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace AesGcmBox {

namespace {

struct CipherFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

auto bytes(const QByteArray& a) { return reinterpret_cast<const unsigned char*>(a.constData()); }
auto bytes(QByteArray& a) { return reinterpret_cast<unsigned char*>(a.data()); }

} // namespace

std::optional<QByteArray> seal(const QByteArray& plain, const QByteArray& key)
{
    if (key.size() != keyBytes)
        return std::nullopt;
    QByteArray box(nonceBytes + plain.size() + tagBytes, Qt::Uninitialized);
    if (RAND_bytes(bytes(box), nonceBytes) != 1)
        return std::nullopt;
    Cipher ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, nonceBytes, nullptr) != 1
        || EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(box)) != 1)
        return std::nullopt;
    unsigned char* out = bytes(box) + nonceBytes;
    int written = 0;
    if (!plain.isEmpty() && EVP_EncryptUpdate(ctx.get(), out, &written, bytes(plain), int(plain.size())) != 1)
        return std::nullopt;
    int last = 0;
    if (EVP_EncryptFinal_ex(ctx.get(), out + written, &last) != 1 || written + last != plain.size())
        return std::nullopt;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, tagBytes, out + plain.size()) != 1)
        return std::nullopt;
    return box;
}

std::optional<QByteArray> open(const QByteArray& box, const QByteArray& key)
{
    if (key.size() != keyBytes || box.size() < nonceBytes + tagBytes)
        return std::nullopt;
    const qsizetype length = box.size() - nonceBytes - tagBytes;
    const unsigned char* cipher = bytes(box) + nonceBytes;
    QByteArray tag = box.right(tagBytes);
    Cipher ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, nonceBytes, nullptr) != 1
        || EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(box)) != 1)
        return std::nullopt;
    QByteArray plain(length, Qt::Uninitialized);
    int written = 0;
    if (length > 0 && EVP_DecryptUpdate(ctx.get(), bytes(plain), &written, cipher, int(length)) != 1) {
        wipe(plain);
        return std::nullopt;
    }
    int last = 0;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, tagBytes, bytes(tag)) != 1
        || EVP_DecryptFinal_ex(ctx.get(), bytes(plain) + written, &last) != 1) {
        // Decrypted bytes whose tag does not verify are never handed out.
        wipe(plain);
        return std::nullopt;
    }
    return plain;
}

void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
}

} // namespace AesGcmBox
