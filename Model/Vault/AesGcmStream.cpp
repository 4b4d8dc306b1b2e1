#include "Model/Vault/AesGcmStream.h"

#include <openssl/evp.h>

#include <algorithm>
#include <climits>

struct AesGcmStream::Context {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~Context() { EVP_CIPHER_CTX_free(ctx); }
};

namespace {
const unsigned char* bytes(const QByteArray& b) { return reinterpret_cast<const unsigned char*>(b.constData()); }
} // namespace

AesGcmStream::AesGcmStream(Direction dir, const QByteArray& key, const QByteArray& nonce)
    : ctx(std::make_unique<Context>()), direction(dir)
{
    if (!ctx->ctx || key.size() != keySize || nonce.size() != nonceSize)
        return;
    const bool enc = dir == Direction::encrypt;
    // The default GCM nonce length is 12 bytes, so no length call is needed.
    const int started = enc ? EVP_EncryptInit_ex(ctx->ctx, EVP_aes_256_gcm(), nullptr, bytes(key), bytes(nonce))
                            : EVP_DecryptInit_ex(ctx->ctx, EVP_aes_256_gcm(), nullptr, bytes(key), bytes(nonce));
    ok = started == 1;
}

AesGcmStream::~AesGcmStream() = default;

bool AesGcmStream::update(const char* data, qsizetype size, QByteArray& out)
{
    out.resize(size);
    if (!ok)
        return false;
    qsizetype done = 0;
    // EVP takes int lengths; GCM is a stream mode, so output = input per call.
    while (done < size) {
        const int step = int(std::min<qsizetype>(size - done, INT_MAX / 2));
        int written = 0;
        auto* dst = reinterpret_cast<unsigned char*>(out.data()) + done;
        const auto* src = reinterpret_cast<const unsigned char*>(data) + done;
        const int r = direction == Direction::encrypt ? EVP_EncryptUpdate(ctx->ctx, dst, &written, src, step)
                                                      : EVP_DecryptUpdate(ctx->ctx, dst, &written, src, step);
        if (r != 1 || written != step) {
            ok = false;
            return false;
        }
        done += step;
    }
    return true;
}

QByteArray AesGcmStream::finishEncrypt()
{
    if (!ok || direction != Direction::encrypt)
        return {};
    unsigned char rest[16];
    int written = 0;
    QByteArray tag(tagSize, '\0');
    ok = EVP_EncryptFinal_ex(ctx->ctx, rest, &written) == 1 && written == 0
        && EVP_CIPHER_CTX_ctrl(ctx->ctx, EVP_CTRL_GCM_GET_TAG, tagSize, tag.data()) == 1;
    return ok ? tag : QByteArray();
}

bool AesGcmStream::finishDecrypt(const QByteArray& tag)
{
    if (!ok || direction != Direction::decrypt || tag.size() != tagSize)
        return false;
    QByteArray copy = tag;
    unsigned char rest[16];
    int written = 0;
    ok = EVP_CIPHER_CTX_ctrl(ctx->ctx, EVP_CTRL_GCM_SET_TAG, tagSize, copy.data()) == 1
        && EVP_DecryptFinal_ex(ctx->ctx, rest, &written) == 1 && written == 0;
    return ok;
}
