#include "Platform/Media/PhotoMetadata.h"

#include <QFile>
#include <QFileInfo>

#include <exiv2/exiv2.hpp>

#include <cmath>
#include <mutex>

namespace PhotoMetadata {

namespace {

void initialiseLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute); // damaged files are normal input here
        Exiv2::XmpParser::initialize();
#ifdef EXV_ENABLE_BMFF
        Exiv2::enableBMFF(true);
#endif
    });
}

const Exiv2::Exifdatum* find(const Exiv2::ExifData& exif, const char* key)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    return it == exif.end() ? nullptr : &*it;
}

std::optional<QString> text(const Exiv2::ExifData& exif, const char* key)
{
    const Exiv2::Exifdatum* d = find(exif, key);
    if (!d || d->typeId() != Exiv2::asciiString)
        return std::nullopt;
    // Stored strings may carry their terminating NUL.
    QString s = QString::fromUtf8(d->toString().c_str());
    return s;
}

bool isNumberType(Exiv2::TypeId t)
{
    switch (t) {
    case Exiv2::unsignedByte:
    case Exiv2::unsignedShort:
    case Exiv2::unsignedLong:
    case Exiv2::unsignedRational:
    case Exiv2::signedByte:
    case Exiv2::signedShort:
    case Exiv2::signedLong:
    case Exiv2::signedRational:
    case Exiv2::tiffFloat:
    case Exiv2::tiffDouble:
        return true;
    default:
        return false;
    }
}

std::optional<double> numberAt(const Exiv2::Exifdatum& d, long i)
{
    if (!isNumberType(d.typeId()) || d.count() <= i)
        return std::nullopt;
    const double v = double(d.toFloat(i));
    if (!std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<double> number(const Exiv2::ExifData& exif, const char* key)
{
    const Exiv2::Exifdatum* d = find(exif, key);
    return d ? numberAt(*d, 0) : std::nullopt;
}

// Degrees, minutes and seconds (three rationals) as degrees.
std::optional<double> degrees(const Exiv2::ExifData& exif, const char* key)
{
    const Exiv2::Exifdatum* d = find(exif, key);
    if (!d)
        return std::nullopt;
    const auto deg = numberAt(*d, 0);
    if (!deg)
        return std::nullopt;
    return *deg + numberAt(*d, 1).value_or(0) / 60.0 + numberAt(*d, 2).value_or(0) / 3600.0;
}

} // namespace

std::optional<Raw> read(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() <= 0 || info.size() > kMaxFileBytes)
        return std::nullopt;
    initialiseLibrary();
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(std::string(QFile::encodeName(path).constData()));
        if (!image.get())
            return std::nullopt;
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        Raw r;
        r.make = text(exif, "Exif.Image.Make");
        r.model = text(exif, "Exif.Image.Model");
        r.lensModel = text(exif, "Exif.Photo.LensModel");
        if (const auto iso = number(exif, "Exif.Photo.ISOSpeedRatings"))
            r.iso = qint64(std::llround(*iso));
        r.fNumber = number(exif, "Exif.Photo.FNumber");
        r.exposureSeconds = number(exif, "Exif.Photo.ExposureTime");
        r.focalLength = number(exif, "Exif.Photo.FocalLength");
        r.dateTimeOriginal = text(exif, "Exif.Photo.DateTimeOriginal");
        r.latitude = degrees(exif, "Exif.GPSInfo.GPSLatitude");
        r.latitudeRef = text(exif, "Exif.GPSInfo.GPSLatitudeRef");
        r.longitude = degrees(exif, "Exif.GPSInfo.GPSLongitude");
        r.longitudeRef = text(exif, "Exif.GPSInfo.GPSLongitudeRef");
        if (image->pixelWidth() > 0)
            r.pixelWidth = qint64(image->pixelWidth());
        if (image->pixelHeight() > 0)
            r.pixelHeight = qint64(image->pixelHeight());
        return r;
    } catch (...) { // exiv2 reports unreadable and unknown files by exception
        return std::nullopt;
    }
}

} // namespace PhotoMetadata
