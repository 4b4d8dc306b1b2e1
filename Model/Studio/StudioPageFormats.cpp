/*
 * Works out, from what the new-document form holds, the page's size in whole pixels, its label and
 * the small picture on its card. A picked card goes through select, which updates the choice; spec
 * later looks the format up again by id and either turns the table's sides or parses the typed
 * texts and converts them by unit. The constant table is all the functions share, so they can be
 * called in any order. Typed sizes that do not parse or fall out of range come back as nullopt,
 * not as a clamped size.
 */
#include "Model/Studio/StudioPageFormats.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace StudioPageFormats {

namespace {

// The standard sheet sizes at 96 pixels per inch, rounded to whole pixels.
const QList<Format> kFormats = {
    {QStringLiteral("a4"), QStringLiteral("A4"), QStringLiteral("210 × 297 mm"), 794, 1123, false, false},
    {QStringLiteral("a3"), QStringLiteral("A3"), QStringLiteral("297 × 420 mm"), 1123, 1587, false, false},
    {QStringLiteral("a5"), QStringLiteral("A5"), QStringLiteral("148 × 210 mm"), 559, 794, false, false},
    {QStringLiteral("letter"), QStringLiteral("US Letter"), QStringLiteral("8.5 × 11 in"), 816, 1056, false, false},
    {QStringLiteral("legal"), QStringLiteral("US Legal"), QStringLiteral("8.5 × 14 in"), 816, 1344, false, false},
    {QStringLiteral("tabloid"), QStringLiteral("Tabloid"), QStringLiteral("11 × 17 in"), 1056, 1632, false, false},
    {QStringLiteral("slide169"), QStringLiteral("Presentation"), QStringLiteral("16 : 9"), 1280, 720, true, false},
    {QStringLiteral("slide43"), QStringLiteral("Presentation"), QStringLiteral("4 : 3"), 1024, 768, true, false},
    {QStringLiteral("custom"), QStringLiteral("Custom"), QStringLiteral("width × height"), 0, 0, false, true},
};

// Both bounds are in pixels, after conversion: 21 mm rounds to 79 and is refused, 22 mm rounds to
// 83 and passes.
constexpr double kMinSide = 80;
constexpr double kMaxSide = 6000;

// The sides of a fixed format turned to the orientation; equal sides stay.
std::pair<double, double> turned(const Format& f, bool landscape)
{
    // Sorting the sides first lets upright paper and wide slides share one path: A4 in landscape
    // gives 1123 × 794, the 16 : 9 slide in portrait 720 × 1280.
    const double longer = std::max(f.w, f.h);
    const double shorter = std::min(f.w, f.h);
    return landscape ? std::pair{longer, shorter} : std::pair{shorter, longer};
}

} // namespace

const QList<Format>& formats() { return kFormats; }

const Format& format(const QString& id)
{
    for (const Format& f : kFormats)
        if (f.id == id)
            return f;
    // The fallback is whatever stands first in the table, so a4 has to stay at its head.
    return kFormats.first();
}

QString rawValue(Unit unit)
{
    switch (unit) {
    case Unit::mm: return QStringLiteral("mm");
    case Unit::inch: return QStringLiteral("inch");
    case Unit::px: return QStringLiteral("px");
    }
    return {};
}

std::optional<Unit> unitFromRaw(const QString& raw)
{
    // Matching against rawValue keeps both directions in step; a new unit must also join allUnits
    // to be found here. The short label "in" does not match.
    for (Unit unit : allUnits)
        if (rawValue(unit) == raw)
            return unit;
    return std::nullopt;
}

QString shortLabel(Unit unit)
{
    switch (unit) {
    case Unit::mm: return QStringLiteral("mm");
    case Unit::inch: return QStringLiteral("in");
    case Unit::px: return QStringLiteral("px");
    }
    return {};
}

double pixelsPerUnit(Unit unit)
{
    switch (unit) {
    // An inch is 25.4 mm, so 210 mm comes to 793.7 pixels and rounds to 794, the same width the
    // table gives A4.
    case Unit::mm: return 96.0 / 25.4;
    case Unit::inch: return 96.0;
    case Unit::px: return 1.0;
    }
    return 1.0;
}

Choice select(Choice choice, const QString& id)
{
    choice.selected = id;
    const Format& f = format(id);
    if (!f.custom)
        choice.landscape = f.slide;
    return choice;
}

std::optional<double> parseDimension(const QString& text)
{
    QString t = text;
    // A comma is never a thousands separator: "8,5" reads as 8.5 and "1,000" as 1, while "1,234.5"
    // ends up with two points and is refused below.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const QByteArray bytes = t.toUtf8();
    if (bytes.isEmpty())
        return std::nullopt;
    // from_chars skips no white space, but be explicit: a leading space is
    // refused however the library treats it.
    if (QChar(t.front()).isSpace())
        return std::nullopt;
    double value = 0;
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    // Stopping before the end means something follows the number, as in "210mm". The finite check
    // is needed because from_chars itself accepts "inf" and "nan".
    if (error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<StudioPageSpec> spec(const Choice& choice)
{
    const Format& f = format(choice.selected);
    if (f.custom) {
        const std::optional<double> w = parseDimension(choice.customW);
        const std::optional<double> h = parseDimension(choice.customH);
        if (!w || !h || *w <= 0 || *h <= 0)
            return std::nullopt;
        // std::round takes halves away from zero; the bounds hold for the
        // rounded sides, checked before anything becomes an integer.
        const double pw = std::round(*w * pixelsPerUnit(choice.unit));
        const double ph = std::round(*h * pixelsPerUnit(choice.unit));
        // A finite entry can still overflow in the conversion: 1e308 mm times 3.78 is infinite.
        if (!std::isfinite(pw) || !std::isfinite(ph))
            return std::nullopt;
        if (pw < kMinSide || pw > kMaxSide || ph < kMinSide || ph > kMaxSide)
            return std::nullopt;
        return StudioPageSpec{pw, ph,
                              QStringLiteral("Custom %1 × %2 %3").arg(choice.customW, choice.customH, shortLabel(choice.unit))};
    }
    const auto [w, h] = turned(f, choice.landscape);
    QString label;
    if (f.slide) {
        // The subtitle is copied because remove edits in place and the table is constant; "16 : 9"
        // becomes "16:9".
        label = QStringLiteral("Presentation ") + QString(f.subtitle).remove(QLatin1Char(' '));
        if (!choice.landscape)
            label += QStringLiteral(" · vertical");
    } else {
        label = f.title + QStringLiteral(" · ") + (choice.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    }
    return StudioPageSpec{w, h, label};
}

QString sizeLine(const StudioPageSpec& page)
{
    // Passing all three texts in one arg call fills the places in a single pass, so a percent sign
    // in the label is not taken for a place.
    return QStringLiteral("%1  ·  %2 × %3 px")
        .arg(page.label, QString::number(qint64(page.w)), QString::number(qint64(page.h)));
}

QSizeF previewSize(const Format& f, bool landscape)
{
    // The custom entry's sides are 0, which would make the scale below a division by zero.
    if (f.custom)
        return {34, 40};
    const auto [w, h] = turned(f, landscape);
    // A4 upright becomes about 28.3 × 40 and the wide 16 : 9 slide 40 × 22.5; the floor of 10
    // matters only for shapes more than four times as long as wide.
    const double scale = 40.0 / std::max(w, h);
    return {std::max(10.0, w * scale), std::max(10.0, h * scale)};
}

QString documentName(const QString& typed)
{
    const QString name = typed.trimmed();
    return name.isEmpty() ? QStringLiteral("Untitled document") : name;
}

} // namespace StudioPageFormats
