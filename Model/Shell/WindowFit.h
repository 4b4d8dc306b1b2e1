// A window's first size and place on a screen smaller than it asks for: the
// window and its frame stay inside the screen's free area (without the
// panels), and its minimum size shrinks with it, so no part of the window is
// out of reach on a small screen. A screen large enough leaves it as it is.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWindow;

namespace WindowFit {

struct Fit {
    QRect geometry; // the window's content, in screen coordinates
    QSize minimum;
    bool changed = false;
};

// `frame`: the window manager's decoration around the content; before the
// window is mapped it is not known yet, and a usual title bar and border are
// assumed.
Fit fit(const QRect& content, const QSize& minimum, const QRect& available, QMargins frame);

// Applies `fit` to a window on its screen.
void fitToScreen(QWindow* window);

} // namespace WindowFit
