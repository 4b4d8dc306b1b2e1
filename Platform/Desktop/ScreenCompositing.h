// Whether the desktop composites windows, so that a window's transparent
// parts show what lies behind it. On X11 that takes a compositing manager
// (the owner of _NET_WM_CM_S<screen>); without one, transparent pixels of a
// window show black. Wayland always composites.
#pragma once

#include <QByteArray>

// Asks the X server of `display` ($DISPLAY when empty); true when the
// session is not an X11 one.
bool screenComposites(const QByteArray& display = {});
