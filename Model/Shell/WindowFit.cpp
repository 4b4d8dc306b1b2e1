/*
 * Computes a window geometry that fits, frame included, into the free area of a screen, and
 * applies it to a QWindow only when something has to change.
 */
#include "Model/Shell/WindowFit.h"

#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace WindowFit {

Fit fit(const QRect& content, const QSize& minimum, const QRect& available, QMargins frame)
{
    Fit out{content, minimum, false};
    if (available.isEmpty())
        return out;
    if (frame.isNull())
        frame = QMargins(4, 32, 4, 4);
    const int roomW = available.width() - frame.left() - frame.right();
    const int roomH = available.height() - frame.top() - frame.bottom();
    if (roomW <= 0 || roomH <= 0)
        return out;
    // With the assumed frame, a 1366 by 768 area leaves room for 1358 by 732, so content of 1400
    // by 900 shrinks to that and lands at 4,32.
    const QSize size(std::min(content.width(), roomW), std::min(content.height(), roomH));
    out.minimum = QSize(std::min(minimum.width(), roomW), std::min(minimum.height(), roomH));
    // Keep the place the window has where it still fits; else move it in.
    const QRect room = available.marginsRemoved(frame);
    QPoint at = content.topLeft();
    // The size is already capped to the room, so the upper bound cannot fall below the lower one,
    // as std::clamp requires.
    at.setX(std::clamp(at.x(), room.left(), room.right() + 1 - size.width()));
    at.setY(std::clamp(at.y(), room.top(), room.bottom() + 1 - size.height()));
    out.geometry = QRect(at, size);
    out.changed = out.geometry != content || out.minimum != minimum;
    return out;
}

void fitToScreen(QWindow* window)
{
    if (!window || !window->screen())
        return;
    const Fit f = fit(window->geometry(), window->minimumSize(), window->screen()->availableGeometry(),
                      window->frameMargins());
    if (!f.changed)
        return;
    // The minimum goes first; the old, larger one would otherwise limit the new geometry.
    window->setMinimumSize(f.minimum);
    window->setGeometry(f.geometry);
}

} // namespace WindowFit
