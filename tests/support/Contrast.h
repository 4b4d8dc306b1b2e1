// How readable one colour is on another, as WCAG measures it: the relative
// luminance of each and their contrast ratio (1 to 21; body text wants at
// least 4.5).
#pragma once

#include <QColor>

#include <algorithm>
#include <cmath>

inline double relativeLuminance(QColor c)
{
    auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

inline double contrastRatio(QColor a, QColor b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
