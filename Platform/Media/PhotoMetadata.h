// Photo facts stored in an image file (EXIF, TIFF and GPS tags), read on the
// device with exiv2: JPEG, PNG, TIFF, WebP, and HEIC/HEIF through exiv2's
// BMFF reader. Values come back as stored; turning them into display values
// (signs of coordinates, exposure text, dates) is the caller's business.
// Safe to call from several threads at once.
#pragma once

#include <QString>

#include <optional>

namespace PhotoMetadata {

// Each field is absent when the tag is missing or holds a value of another type
// (text where a number belongs and the reverse).
struct Raw {
    std::optional<QString> make;             // Exif.Image.Make
    std::optional<QString> model;            // Exif.Image.Model
    std::optional<QString> lensModel;        // Exif.Photo.LensModel
    std::optional<qint64> iso;               // first value of Exif.Photo.ISOSpeedRatings
    std::optional<double> fNumber;           // Exif.Photo.FNumber
    std::optional<double> exposureSeconds;   // Exif.Photo.ExposureTime
    std::optional<double> focalLength;       // Exif.Photo.FocalLength, millimetres
    std::optional<QString> dateTimeOriginal; // Exif.Photo.DateTimeOriginal, "yyyy:MM:dd HH:mm:ss"
    std::optional<double> latitude;          // unsigned degrees from degrees, minutes, seconds
    std::optional<QString> latitudeRef;      // "N" or "S"
    std::optional<double> longitude;
    std::optional<QString> longitudeRef;     // "E" or "W"
    std::optional<qint64> pixelWidth;
    std::optional<qint64> pixelHeight;
};

// Files larger than this are not opened.
inline constexpr qint64 kMaxFileBytes = 512LL * 1024 * 1024;

// The tags of the image at `path`; nothing when it is not a readable regular
// image file of a format exiv2 knows.
std::optional<Raw> read(const QString& path);

} // namespace PhotoMetadata
