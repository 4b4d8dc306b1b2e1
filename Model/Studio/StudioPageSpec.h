// The page size of a studio document: width and height in CSS pixels and the
// name of the page format as the user chose it. The scaffold reads the label
// to tell documents from slides; a document without a page size uses the
// default document page.
#pragma once

#include <QString>

struct StudioPageSpec {
    // The default document page (A4 at 96 pixels per inch).
    static constexpr double defaultWidth = 794;
    static constexpr double defaultHeight = 1123;

    double w = defaultWidth;
    double h = defaultHeight;
    QString label;

    bool operator==(const StudioPageSpec&) const = default;
};
