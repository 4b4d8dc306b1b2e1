#include "Platform/HeifImage.h"

#include "Platform/PlainText.h"

namespace HeifImage {

namespace {

bool looksLikeHeif(const QByteArray& head) { return head.size() >= 12 && head.mid(4, 4) == "ftyp"; }

} // namespace

ExtractionModule::HeifPixels decodeFile(const QString& path, qint64 maxPixels)
{
    ExtractionModule::HeifPixels out;
    const auto bytes = PlainText::readWhole(path, kMaxFileBytes);
    if (!bytes || !looksLikeHeif(*bytes))
        return out;
    using Fn = bool (*)(const QByteArray*, qint64, ExtractionModule::HeifPixels*);
    if (const auto fn = reinterpret_cast<Fn>(ExtractionModule::symbol("korvane_heif_decode")))
        fn(&*bytes, maxPixels, &out);
    return out;
}

} // namespace HeifImage
