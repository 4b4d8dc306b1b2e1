#include "Platform/Media/HeifPicture.h"

#include "Platform/ExtractionModule.h"
#include "Platform/PlainText.h"

namespace HeifPicture {

namespace {

bool looksLikeHeif(const QByteArray& head) { return head.size() >= 12 && head.mid(4, 4) == "ftyp"; }

} // namespace

QImage read(const QString& path)
{
    const auto bytes = PlainText::readWhole(path, kMaxFileBytes);
    if (!bytes || !looksLikeHeif(*bytes))
        return {};
    using Fn = bool (*)(const QByteArray*, qint64, ExtractionModule::HeifPixels*);
    const auto decode = reinterpret_cast<Fn>(ExtractionModule::symbol("korvane_heif_decode"));
    ExtractionModule::HeifPixels decoded;
    if (!decode || !decode(&*bytes, kMaxPixels, &decoded) || decoded.status != ExtractionModule::HeifPixels::decoded)
        return {};
    return QImage(reinterpret_cast<const uchar*>(decoded.rgb.constData()), decoded.width, decoded.height,
                  qsizetype(decoded.width) * 3, QImage::Format_RGB888)
        .copy();
}

} // namespace HeifPicture
