// The two wrapping row layouts, by table.
#include "Model/Shell/FlowLayout.h"

#include <gtest/gtest.h>

namespace {

using Sizes = std::vector<QSizeF>;
using Points = std::vector<QPointF>;

// Runs each layout over a table of child sizes and compares the overall size and the position of
// every child with figures worked out by hand. A row's text is printed on a mismatch, and the loop
// goes on to the remaining rows.
struct WrapCase {
    const char* what;
    Sizes children;
    double spacing, lineSpacing, width;
    QSizeF size;
    Points origins;
};

// In the row where the third child wraps, 40 + 8 + 40 = 88 fits in 100, but another 8 + 40 would
// make 136. The next row starts at 20 + 6 = 26, and the total height is 26 + 20 = 46.
TEST(FlowLayout, FlexWrapTable)
{
    const double inf = FlowLayout::unbounded;
    const WrapCase cases[] = {
        {"no children", {}, 8, 6, 100, {0, 0}, {}},
        {"two share a row, the third wraps",
         {{40, 20}, {40, 20}, {40, 20}}, 8, 6, 100, {88, 46}, {{0, 0}, {48, 0}, {0, 26}}},
        {"unbounded width is one row", {{40, 20}, {30, 10}, {50, 20}}, 8, 6, inf, {136, 20},
         {{0, 0}, {48, 0}, {86, 0}}},
        {"too wide a child stands alone", {{150, 20}, {10, 10}}, 8, 6, 100, {100, 36}, {{0, 0}, {0, 26}}},
        {"rows share the top of their tallest child", {{20, 20}, {20, 30}, {90, 10}}, 4, 5, 50, {50, 45},
         {{0, 0}, {24, 0}, {0, 35}}},
        {"ending exactly at the width stays in the row", {{46, 10}, {46, 10}}, 8, 0, 100, {100, 10},
         {{0, 0}, {54, 0}}},
    };
    for (const WrapCase& c : cases) {
        const FlowLayout::Result r = FlowLayout::flexWrap(c.children, c.spacing, c.lineSpacing, c.width);
        EXPECT_EQ(r.size, c.size) << c.what;
        EXPECT_EQ(r.origins, c.origins) << c.what;
    }
}

// Has no line spacing of its own, because flexChips() uses one spacing in both directions.
struct ChipsCase {
    const char* what;
    Sizes children;
    double spacing, width;
    QSizeF size;
    Points origins;
};

// With width 130, 60 + 8 + 60 = 128 fits and the third chip wraps to 24 + 8 = 32, giving a height
// of 52. The unbounded row is 76 wide, as each chip brings its gap: 2 × (30 + 8).
TEST(FlowLayout, FlexChipsTable)
{
    const double inf = FlowLayout::unbounded;
    const ChipsCase cases[] = {
        {"finite width reports the full width", {{30, 20}, {30, 20}}, 8, 200, {200, 20}, {{0, 0}, {38, 0}}},
        {"unbounded keeps one row with a trailing gap", {{30, 20}, {30, 20}}, 8, inf, {76, 20},
         {{0, 0}, {38, 0}}},
        {"one spacing between rows too", {{60, 20}, {60, 24}, {60, 20}}, 8, 130, {130, 52},
         {{0, 0}, {68, 0}, {0, 32}}},
        {"a chip wider than the width sits alone", {{300, 20}, {20, 20}}, 8, 100, {100, 48}, {{0, 0}, {0, 28}}},
    };
    for (const ChipsCase& c : cases) {
        const FlowLayout::Result r = FlowLayout::flexChips(c.children, c.spacing, c.width);
        EXPECT_EQ(r.size, c.size) << c.what;
        EXPECT_EQ(r.origins, c.origins) << c.what;
    }
}

} // namespace
