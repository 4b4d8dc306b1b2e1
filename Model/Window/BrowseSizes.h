// Range rules of the browse view's sizes: the start-up read and the writers
// (ShellState) clamp with them.
#pragma once

#include <algorithm>

namespace BrowseSizes {
inline constexpr double iconScaleMin = 0.7, iconScaleMax = 1.6, iconScaleDefault = 1.0;
inline constexpr double columnWidthMin = 190, columnWidthMax = 420, columnWidthDefault = 250;
inline constexpr double previewWidthMin = 280, previewWidthMax = 520, previewWidthDefault = 360;

// The lower bound first, then the upper bound.
inline double clamp(double v, double lo, double hi) { return std::min(hi, std::max(v, lo)); }
// A stored value: 0 (or nothing) means unset and gives the default.
inline double stored(double v, double lo, double hi, double fallback)
{
    return v == 0 ? fallback : clamp(v, lo, hi);
}
} // namespace BrowseSizes
