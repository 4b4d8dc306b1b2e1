/*
 * Both functions place children greedily in one pass: x is where the next child would start, y is
 * the top of the current row, and rowHeight is the tallest child in it so far. The test on x > 0
 * lets an overwide child stand alone in a row.
 */
#include "Model/Shell/FlowLayout.h"

#include <algorithm>
#include <cmath>

namespace FlowLayout {

Result flexWrap(const std::vector<QSizeF>& children, double spacing, double lineSpacing, double width)
{
    Result r;
    double x = 0, y = 0, rowHeight = 0, widest = 0;
    for (const QSizeF& c : children) {
        if (x > 0 && x + c.width() > width) {
            // x already includes the gap after the last child, so it is taken off: widths 40 and
            // 50 with spacing 8 leave x at 106 for a row of 98.
            widest = std::max(widest, x - spacing);
            y += rowHeight + lineSpacing;
            x = 0;
            rowHeight = 0;
        }
        r.origins.emplace_back(x, y);
        x += c.width() + spacing;
        rowHeight = std::max(rowHeight, c.height());
    }
    widest = std::max(widest, x - spacing);
    r.size = QSizeF(std::min(width, widest), y + rowHeight);
    return r;
}

Result flexChips(const std::vector<QSizeF>& children, double spacing, double width)
{
    Result r;
    double x = 0, y = 0, rowHeight = 0;
    for (const QSizeF& c : children) {
        if (x > 0 && x + c.width() > width) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        r.origins.emplace_back(x, y);
        rowHeight = std::max(rowHeight, c.height());
        x += c.width() + spacing;
    }
    r.size = QSizeF(std::isfinite(width) ? width : x, y + rowHeight);
    return r;
}

} // namespace FlowLayout
