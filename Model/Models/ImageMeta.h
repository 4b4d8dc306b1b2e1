// Photo metadata of one image (one `image_meta` row). Every field is optional:
// an absent field is NULL in the table and NULL reads back as absent.
#pragma once

#include <QString>
#include <QVariant>
#include <optional>

struct ImageMeta {
    std::optional<QString> make;
    std::optional<QString> model;
    std::optional<QString> lens;
    std::optional<qint64> iso;
    std::optional<double> fNumber;  // 2.8 for f/2.8
    std::optional<QString> exposure; // display text, e.g. "1/120"
    std::optional<double> focalMM;
    std::optional<double> takenAt;  // seconds since 1970 (whole seconds)
    std::optional<double> lat;
    std::optional<double> lon;
    std::optional<QString> place;
    std::optional<qint64> width;
    std::optional<qint64> height;

    // "Make Model" from the present, non-empty parts; absent when neither is.
    std::optional<QString> cameraLabel() const;
    // "ƒ/1.8 · 1/120 · ISO 64 · 6mm" from the present parts; absent when none.
    std::optional<QString> settingsLabel() const;
    // True when make, model, lat, takenAt or lens is present (even if empty).
    bool hasContent() const;
};

// The record as QML reads it: its field names as keys, an absent field null,
// and the camera and settings labels.
QVariant toQml(const ImageMeta& v);
