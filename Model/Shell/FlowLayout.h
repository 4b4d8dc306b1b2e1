// The two wrapping row layouts of the design kit, as plain geometry: children
// are laid left to right and wrap onto new rows when the next one would pass
// the available width. `FlexWrap` reports the widest row; `FlexChips` reports
// the full width offered and uses one spacing for both directions.
#pragma once

#include <QPointF>
#include <QSizeF>
#include <limits>
#include <vector>

namespace FlowLayout {

inline constexpr double unbounded = std::numeric_limits<double>::infinity();

struct Result {
    QSizeF size;                   // what the layout asks for
    std::vector<QPointF> origins;  // top-left corner of each child, in order
};

// Greedy rows, top-aligned; a child that ends exactly at `width` stays in its
// row, and the first child of a row never wraps. `width` may be `unbounded`.
Result flexWrap(const std::vector<QSizeF>& children, double spacing, double lineSpacing, double width);
Result flexChips(const std::vector<QSizeF>& children, double spacing, double width);

} // namespace FlowLayout
