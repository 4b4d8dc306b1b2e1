// The desktop's side of thumbnails: pictures rendered from the files
// themselves (images scaled, PDF first pages through QtPdf, videos through
// ffmpegthumbnailer when it is installed) and application icons from desktop
// entries and the icon theme.
#pragma once

#include "Model/Thumbnails/ThumbnailCache.h"

class DesktopThumbnailSource : public ThumbnailSource {
public:
    QImage render(const QString& path, int pixels) override;
    QImage openingApplicationIcon(const QString& path, int pixels) override;
    QImage applicationIcon(const QString& path, int pixels) override;

    // The thumbnailer for videos, from PATH's absolute entries or the fixed
    // system folders; empty when it is not installed.
    static QString videoThumbnailer();
};

namespace DesktopThumbnails {
QImage renderImage(const QString& path, int pixels);
QImage renderPdf(const QString& path, int pixels);
QImage renderVideo(const QString& path, int pixels, const QString& tool);
// The icon named by a desktop entry's Icon= key (theme name or file path).
QImage desktopEntryIcon(const QString& desktopFile, int pixels);
// The desktop entry of the default application for a MIME type, or empty.
QString defaultApplicationFor(const QString& mimeType);
} // namespace DesktopThumbnails
