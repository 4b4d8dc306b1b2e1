// Grounding text that chat and the studio hand to a language model about the
// user's photos. Pure; any thread.
#pragma once

#include "Model/Models/ImageMeta.h"
#include "Model/Models/ScannedFile.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace ChatGrounding {

// How dates are written for the reader: the user's locale (month names) and
// time zone (which day a moment falls on).
struct DateStyle {
    QLocale locale;
    QTimeZone zone = QTimeZone::systemTimeZone();
};

// One sentence about a photo from its stored metadata:
// "Photo {name}: taken in {place}, GPS {lat}, {lon}, on {date}, with {camera}."
// with each part present only when its facts are (GPS needs both numbers,
// five decimals each). The date is written "d MMM yyyy" with the locale's
// month abbreviation ("17 Dec 2026"): one fixed style that no reader can take
// for day-month or month-day. Nothing when the metadata is absent, holds
// nothing worth showing, or gives no part (a lens alone).
std::optional<QString> imagePassage(const ScannedFile& file, const std::optional<ImageMeta>& meta,
                                    const DateStyle& dates = {});

} // namespace ChatGrounding
