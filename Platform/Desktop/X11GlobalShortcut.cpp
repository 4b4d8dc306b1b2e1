/*
 * Holds one passive key grab on an X root window and turns presses of it into a signal. The
 * constructor opens a private xcb connection and has a socket notifier call the event reader, so
 * presses arrive through the Qt event loop. Grabbing first drops the previous key, then looks up
 * the keycode for Space and grabs it once per lock-key combination. The stored keycode and
 * modifiers are what a later release ungrabs.
 */
#include "Platform/Desktop/X11GlobalShortcut.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace {

constexpr xcb_keysym_t kSpace = 0x0020; // XK_space

// The grab must also hold with Caps Lock and Num Lock (Mod2) on.
constexpr uint16_t kLockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

} // namespace

X11GlobalShortcut::X11GlobalShortcut(const QByteArray& display, QObject* parent) : QObject(parent)
{
    int screenIndex = 0;
    xcb_connection_t* conn = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenIndex);
    // xcb_connect returns a connection object even on failure, and that object must still be
    // disconnected. m_conn then stays null, which the other methods read as unavailable.
    if (xcb_connection_has_error(conn)) {
        xcb_disconnect(conn);
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
    // Walks to the screen the display string names: ":0.1" gives index 1, so one screen is
    // skipped.
    for (int i = 0; i < screenIndex && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(conn);
        return;
    }
    m_conn = conn;
    m_root = it.data->root;
    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_conn), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { readEvents(); });
}

X11GlobalShortcut::~X11GlobalShortcut()
{
    release();
    // The notifier watches the connection's descriptor, so it goes before xcb_disconnect closes
    // that descriptor.
    m_notifier.reset();
    if (m_conn)
        xcb_disconnect(m_conn);
}

bool X11GlobalShortcut::available() const { return m_conn != nullptr; }

bool X11GlobalShortcut::grabWithLockVariants(unsigned keycode, unsigned modifiers, bool grab)
{
    bool ok = true;
    for (uint16_t lock : kLockVariants) {
        // X matches grab modifiers exactly, hence one grab per variant: Ctrl+Alt is 4|8 = 12,
        // giving 12, 14, 28 and 30.
        const uint16_t mods = uint16_t(modifiers | lock);
        const xcb_void_cookie_t cookie =
            grab ? xcb_grab_key_checked(m_conn, 1, m_root, mods, xcb_keycode_t(keycode), XCB_GRAB_MODE_ASYNC,
                                        XCB_GRAB_MODE_ASYNC)
                 : xcb_ungrab_key_checked(m_conn, xcb_keycode_t(keycode), m_root, mods);
        // Waits for the server's answer to this request; the returned error is ours to free.
        if (xcb_generic_error_t* error = xcb_request_check(m_conn, cookie)) {
            // BadAccess: another client holds the key. Ungrab errors do not matter.
            if (grab)
                ok = false;
            std::free(error);
        }
    }
    xcb_flush(m_conn);
    return ok;
}

X11GlobalShortcut::Result X11GlobalShortcut::grab(Key key)
{
    release();
    if (!m_conn)
        return Result::unavailable;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_conn);
    xcb_keycode_t* codes = symbols ? xcb_key_symbols_get_keycode(symbols, kSpace) : nullptr;
    // The list of keycodes ends with XCB_NO_SYMBOL, so an empty list starts with it. 0 can mean
    // "none" because X keycodes start at 8.
    const unsigned keycode = (codes && codes[0] != XCB_NO_SYMBOL) ? codes[0] : 0;
    std::free(codes);
    if (symbols)
        xcb_key_symbols_free(symbols);
    if (keycode == 0)
        return Result::unavailable;

    const unsigned modifiers =
        key == Key::ctrlAltSpace ? unsigned(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1) : unsigned(XCB_MOD_MASK_4);
    if (!grabWithLockVariants(keycode, modifiers, true)) {
        // Part of the variants may have been granted: give them back.
        grabWithLockVariants(keycode, modifiers, false);
        return Result::taken;
    }
    m_keycode = keycode;
    m_modifiers = modifiers;
    m_grabbed = true;
    return Result::grabbed;
}

void X11GlobalShortcut::release()
{
    if (!m_grabbed || !m_conn)
        return;
    grabWithLockVariants(m_keycode, m_modifiers, false);
    m_grabbed = false;
}

void X11GlobalShortcut::readEvents()
{
    // A key held down repeats as a release and a press with the same time:
    // only the first press acts, so holding the shortcut does not toggle what
    // it opens again and again.
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_conn)) {
        // The top bit only marks events sent by another client with SendEvent; masking it leaves
        // the event type.
        const uint8_t type = event->response_type & ~0x80;
        bool act = false;
        if (type == XCB_KEY_RELEASE) {
            m_lastRelease = reinterpret_cast<xcb_key_release_event_t*>(event)->time;
        } else if (type == XCB_KEY_PRESS) {
            const xcb_timestamp_t time = reinterpret_cast<xcb_key_press_event_t*>(event)->time;
            // After a release at time 5000, a press at 5000 is a repeat and one at 5120 acts.
            act = !(m_lastRelease && *m_lastRelease == time);
            m_lastRelease.reset();
        }
        std::free(event);
        // Presses still queued after the key was given back are drained without a signal.
        if (act && m_grabbed)
            emit activated();
    }
}
