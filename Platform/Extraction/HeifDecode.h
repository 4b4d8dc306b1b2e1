// HEIF pictures (HEIC from phones and cameras) with libheif, inside
// libkorvane_extraction.so: the primary image, turned and cropped as the file
// says, as 8-bit RGB.
#pragma once

#include "Platform/ExtractionModule.h"

#include <QByteArray>

#include <cstdint>
#include <functional>

namespace HeifDecode {

// True when the bytes begin like a HEIF file (an ISO media file with a HEIF brand).
bool isHeif(const QByteArray& bytes);

// Decodes the primary image unless it has more than `maxPixels` pixels, and
// hands its rows to `use` (interleaved RGB, `stride` bytes apart) while they
// are valid. `width` and `height` receive its size as shown once the file's
// header is read, before any decoding.
using RowsFn = std::function<void(int width, int height, const uint8_t* rgb, int stride)>;
ExtractionModule::HeifPixels::Status decode(const QByteArray& bytes, qint64 maxPixels, const RowsFn& use,
                                            qint64* width = nullptr, qint64* height = nullptr);

} // namespace HeifDecode
