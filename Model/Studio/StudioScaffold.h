// The scaffold the studio puts into every document: one style element with
// the id "korvane-base" holding the base stylesheet (page box, margin bands
// for the running header and footer, a 12-column grid, stat bands, cards,
// figures, data tables, print page size), branded with the chosen kit's
// colours and fonts; the short class document that tells the writing model
// which classes exist; and the markup of the premade pages the user can
// insert.
//
// Pages are elements of the class `page`. The margin bands are padding of
// `.page`, and running chrome carries "header" or "footer" in its class
// names; the layout audit relies on both.
//
// Two modes: slide mode for a page whose label contains "16:9" or
// "presentation" (any case), or that is wider than 1.4 times its height;
// document mode otherwise, and always without a page size.
//
// Brand values come from imported outside files, so nothing a kit or the user
// supplies can leave its place in the stylesheet or the markup: colours other
// than "#RRGGBB" are passed over, font names lose quotes, backslashes, angle
// brackets, braces, semicolons and control characters, texts and attribute
// values are HTML-escaped, and a logo path that is not a plain relative path
// inside the kit is not used.
//
// Nothing here keeps state or fails.
#pragma once

#include "Model/Studio/BrandKitStore.h"
#include "Model/Studio/StudioPageSpec.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace StudioScaffold {

// One premade page the user can insert; `id` is what pageMarkup takes.
struct PageTemplate {
    QString id;
    QString name;
    QString blurb;
    bool slides = false; // made for 16:9 slides

    bool operator==(const PageTemplate&) const = default;
};

// The eight premade pages, in the order the picker shows them.
const QList<PageTemplate>& templates();

// The stylesheet text, without the style element around it.
QString css(const BrandKit* kit = nullptr, const std::optional<StudioPageSpec>& page = std::nullopt);

// The document with the base block in place of its old one, or inserted
// right after a bare "<head>". A document with neither is returned as it is.
QString inject(const QString& html, const BrandKit* kit = nullptr,
               const std::optional<StudioPageSpec>& page = std::nullopt);

// The class document for the writing model's instructions.
QString classDoc(const std::optional<StudioPageSpec>& page = std::nullopt);

// The HTML of one page (one element of class `page`). An id outside the
// template list gives the running chrome and a "New page" heading. Dates are
// today's in the user's locale; `today` lets tests fix the day.
QString pageMarkup(const QString& id, const BrandKit* kit, const QString& docName);
QString pageMarkup(const QString& id, const BrandKit* kit, const QString& docName, const QDate& today);

// ---- Inside the scaffold (open for tests) ----

// The page geometry and mode a page size gives.
struct Geometry {
    int width = 794;
    int height = 1123;
    bool slides = false;
};
Geometry geometry(const std::optional<StudioPageSpec>& page);

// A font family name made safe to put between double quotes in a stylesheet;
// empty when nothing is left.
QString safeFontName(const QString& name);
// True for "#RRGGBB".
bool isSafeColor(const QString& color);
// The data URL of the grey "Drop an image here" placeholder, `height` high.
QString placeholderDataURL(int height);

} // namespace StudioScaffold
