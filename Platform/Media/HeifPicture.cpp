#include "Platform/Media/HeifPicture.h"

#include "Platform/HeifImage.h"

namespace HeifPicture {

QImage read(const QString& path)
{
    const ExtractionModule::HeifPixels decoded = HeifImage::decodeFile(path, HeifImage::kMaxPixels);
    if (decoded.status != ExtractionModule::HeifPixels::decoded)
        return {};
    return QImage(reinterpret_cast<const uchar*>(decoded.rgb.constData()), decoded.width, decoded.height,
                  qsizetype(decoded.width) * 3, QImage::Format_RGB888)
        .copy();
}

} // namespace HeifPicture
