#include "Platform/Desktop/ScreenCompositing.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

bool screenComposites(const QByteArray& display)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    int screen = 0;
    xcb_connection_t* conn = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screen);
    if (xcb_connection_has_error(conn)) {
        xcb_disconnect(conn);
        return true;
    }
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    bool composited = true;
    if (xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, uint16_t(name.size()), name.constData()), nullptr)) {
        if (xcb_get_selection_owner_reply_t* owner =
                xcb_get_selection_owner_reply(conn, xcb_get_selection_owner(conn, atom->atom), nullptr)) {
            composited = owner->owner != XCB_NONE;
            std::free(owner);
        }
        std::free(atom);
    }
    xcb_disconnect(conn);
    return composited;
}
