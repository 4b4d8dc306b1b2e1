/*
 * Decodes the primary image of HEIF bytes to interleaved RGB through libheif. decode opens the
 * data, checks the pixel count, decodes, and hands the rows to a callback; they are freed when
 * decode returns, so the callback must copy what it keeps. The C function at the end passes a
 * callback that packs them into the caller's HeifPixels. isHeif works apart from this and looks
 * only at the leading bytes.
 */
#include "Platform/Extraction/HeifDecode.h"

#include <libheif/heif.h>

#include <climits>
#include <cstring>
#include <memory>
#include <mutex>

namespace HeifDecode {

namespace {

using Status = ExtractionModule::HeifPixels::Status;

struct ContextDeleter {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageDeleter {
    void operator()(heif_image* i) const { heif_image_release(i); }
};

// The file's primary image; the context reads the caller's bytes in place.
struct Primary {
    // Declared before the handle so that it is destroyed after it. The caller's bytes must outlive
    // both.
    std::unique_ptr<heif_context, ContextDeleter> context;
    std::unique_ptr<heif_image_handle, HandleDeleter> handle;
};

bool open(const QByteArray& bytes, Primary* out)
{
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
    if (bytes.isEmpty() || bytes.size() > INT_MAX)
        return false;
    out->context.reset(heif_context_alloc());
    if (!out->context)
        return false;
    if (heif_context_read_from_memory_without_copy(out->context.get(), bytes.constData(), size_t(bytes.size()),
                                                   nullptr)
            .code
        != heif_error_Ok)
        return false;
    heif_image_handle* handle = nullptr;
    if (heif_context_get_primary_image_handle(out->context.get(), &handle).code != heif_error_Ok || !handle)
        return false;
    out->handle.reset(handle);
    return heif_image_handle_get_width(handle) > 0 && heif_image_handle_get_height(handle) > 0;
}

} // namespace

bool isHeif(const QByteArray& bytes)
{
    if (bytes.size() < 12)
        return false;
    // At most 64 bytes are examined: 1,000 bytes give 64, 20 give 20.
    const heif_filetype_result r =
        heif_check_filetype(reinterpret_cast<const uint8_t*>(bytes.constData()), int(qMin<qsizetype>(bytes.size(), 64)));
    // An unsupported HEIF kind counts too, so true does not promise that decode succeeds.
    return r == heif_filetype_yes_supported || r == heif_filetype_yes_unsupported;
}

Status decode(const QByteArray& bytes, qint64 maxPixels, const RowsFn& use, qint64* width, qint64* height)
{
    Primary p;
    if (!open(bytes, &p))
        return Status::undecodable;
    const qint64 w = heif_image_handle_get_width(p.handle.get());
    const qint64 h = heif_image_handle_get_height(p.handle.get());
    // Filled before the limit check, so a caller learns the size of an image refused as too large;
    // left untouched when opening fails.
    if (width && height) {
        *width = w;
        *height = h;
    }
    // Checked before decoding, so an oversized image costs no pixel memory. The product is 64-bit:
    // 50,000 x 50,000 is 2,500,000,000, more than an int holds. A count equal to the limit passes.
    if (w * h > maxPixels)
        return Status::tooManyPixels;
    heif_image* decoded = nullptr;
    if (heif_decode_image(p.handle.get(), &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code
            != heif_error_Ok
        || !decoded)
        return Status::undecodable;
    const std::unique_ptr<heif_image, ImageDeleter> image(decoded);
    int stride = 0;
    const uint8_t* rows = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int iw = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int ih = heif_image_get_height(image.get(), heif_channel_interleaved);
    // A row needs three bytes a pixel: at width 100, a stride of 304 passes and 299 is refused.
    if (!rows || iw <= 0 || ih <= 0 || stride < iw * 3)
        return Status::undecodable;
    use(iw, ih, rows, stride);
    return Status::decoded;
}

} // namespace HeifDecode

// The primary image of a HEIF file as RGB, unless it has more than `maxPixels` pixels.
extern "C" __attribute__((visibility("default"))) bool korvane_heif_decode(const QByteArray* encoded, qint64 maxPixels,
                                                                          ExtractionModule::HeifPixels* out)
{
    if (!encoded || !out)
        return false;
    // The callback runs only on success; otherwise width, height and rgb keep what they held.
    out->status = HeifDecode::decode(*encoded, maxPixels, [out](int w, int h, const uint8_t* rgb, int stride) {
        out->width = w;
        out->height = h;
        out->rgb.resize(qsizetype(w) * h * 3);
        char* to = out->rgb.data();
        // Drops the padding between rows: at width 100 and stride 304, row 2 is read from byte 608
        // and written at 600.
        for (int y = 0; y < h; ++y, to += qsizetype(w) * 3)
            std::memcpy(to, rgb + qsizetype(y) * stride, size_t(w) * 3);
    });
    return out->status == ExtractionModule::HeifPixels::decoded;
}

