// The page sizes a new studio document can start on: eight paper and
// presentation formats turned to an orientation, or a custom size typed in
// millimetres, inches or pixels. The new-document sheet's form
// (StudioNewDocumentForm) holds the choice; this turns it into the page the
// document is built on, in CSS pixels at 96 per inch.
//
// Pure functions; any thread.
#pragma once

#include "Model/Studio/StudioPageSpec.h"

#include <QList>
#include <QSizeF>
#include <QString>

#include <optional>

namespace StudioPageFormats {

struct Format {
    QString id;
    QString title;
    QString subtitle;
    // Paper formats upright (w < h), presentation formats wide.
    double w = 0;
    double h = 0;
    bool slide = false;
    // The entry that stands for a typed size; its w and h take no part.
    bool custom = false;
};

// The formats in the order of their cards: A4, A3, A5, US Letter, US Legal,
// Tabloid, Presentation 16 : 9, Presentation 4 : 3, Custom.
const QList<Format>& formats();
// The format of `id`; A4 for an id that names none.
const Format& format(const QString& id);

enum class Unit { mm, inch, px };
inline constexpr Unit allUnits[] = {Unit::mm, Unit::inch, Unit::px};
// "mm", "inch", "px"; another text names no unit.
QString rawValue(Unit unit);
std::optional<Unit> unitFromRaw(const QString& raw);
// "mm", "in", "px".
QString shortLabel(Unit unit);
double pixelsPerUnit(Unit unit);

// What the sheet holds, at its defaults.
struct Choice {
    QString selected = QStringLiteral("a4");
    bool landscape = false;
    QString customW = QStringLiteral("210");
    QString customH = QStringLiteral("297");
    Unit unit = Unit::mm;
};

// Choosing a card: a paper format turns the sheet to portrait, a
// presentation format to landscape; the custom card keeps the orientation.
Choice select(Choice choice, const QString& id);

// A typed dimension: the whole text as one finite number, a comma standing for
// the decimal point. Refused: an empty text, white space anywhere, anything
// after the number, "inf" and "nan". An optional "-" sign, a fraction and an
// exponent are accepted ("+" is not).
std::optional<double> parseDimension(const QString& text);

// The page the choice starts: a fixed format turned to the orientation and
// labelled "A4 · portrait" or "Presentation 16:9 · vertical"; the custom
// format as typed (never turned), labelled "Custom 210 × 297 mm", and only
// when both sides round to 80 … 6000 pixels.
std::optional<StudioPageSpec> spec(const Choice& choice);

// "A4 · portrait  ·  794 × 1123 px".
QString sizeLine(const StudioPageSpec& page);

// The card's page picture: the format turned to the orientation with its
// longer side 40 points, each side at least 10. The custom card's picture is
// a fixed 34 × 40.
QSizeF previewSize(const Format& format, bool landscape);

// The name a new document gets: the typed one without white space and line
// breaks around it, "Untitled document" when nothing is left.
QString documentName(const QString& typed);

} // namespace StudioPageFormats
