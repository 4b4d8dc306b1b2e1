// The X11 global shortcut: a grab holds the key against other clients until
// it is released, and with no X server the layer says it is unavailable.
// Needs the test display (KORVANE_TEST_DISPLAY, an Xvfb).
#include "Platform/Desktop/X11GlobalShortcut.h"

#include <QThread>
#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace {

// An Xvfb resets itself when its last client leaves, and refuses clients
// meanwhile; one connection kept open for the whole program prevents that.
QByteArray testDisplay()
{
    const QByteArray display = qgetenv("KORVANE_TEST_DISPLAY");
    static X11GlobalShortcut* keeper = [&]() -> X11GlobalShortcut* {
        if (display.isEmpty())
            return nullptr;
        // The previous test program may just have left: wait out the reset.
        for (int i = 0; i < 100; ++i) {
            auto* c = new X11GlobalShortcut(display);
            if (c->available())
                return c;
            delete c;
            QThread::msleep(30);
        }
        return nullptr;
    }();
    Q_UNUSED(keeper);
    return display;
}

// Whether another client could grab Space with exactly `modifiers` now (the
// grab is given back at once).
bool spaceFreeWith(const QByteArray& display, uint16_t modifiers)
{
    xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, 0x0020);
    const xcb_keycode_t space = codes ? codes[0] : 0;
    std::free(codes);
    xcb_key_symbols_free(symbols);
    xcb_generic_error_t* error = xcb_request_check(
        c, xcb_grab_key_checked(c, 1, root, modifiers, space, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    const bool free = error == nullptr;
    std::free(error);
    xcb_request_check(c, xcb_ungrab_key_checked(c, space, root, modifiers));
    xcb_disconnect(c);
    return free;
}

} // namespace

TEST(X11GlobalShortcut, AGrabHoldsTheKeyUntilItIsReleased)
{
    if (testDisplay().isEmpty())
        GTEST_SKIP() << "KORVANE_TEST_DISPLAY is not set (start an Xvfb and export it)";
    X11GlobalShortcut ours(testDisplay());
    X11GlobalShortcut other(testDisplay());
    ASSERT_TRUE(ours.available());

    EXPECT_EQ(ours.grab(X11GlobalShortcut::Key::ctrlAltSpace), X11GlobalShortcut::Result::grabbed);
    EXPECT_TRUE(ours.isGrabbed());
    // Ctrl+Alt+Space, not Alt+Space (the window menu on most desktops).
    EXPECT_FALSE(spaceFreeWith(testDisplay(), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
    EXPECT_TRUE(spaceFreeWith(testDisplay(), XCB_MOD_MASK_1));
    EXPECT_EQ(other.grab(X11GlobalShortcut::Key::ctrlAltSpace), X11GlobalShortcut::Result::taken);
    EXPECT_FALSE(other.isGrabbed());
    // Another key is free meanwhile.
    EXPECT_EQ(other.grab(X11GlobalShortcut::Key::superSpace), X11GlobalShortcut::Result::grabbed);

    // Grabbing another key gives the first one back.
    EXPECT_EQ(ours.grab(X11GlobalShortcut::Key::superSpace), X11GlobalShortcut::Result::taken);
    EXPECT_FALSE(ours.isGrabbed());
    other.release();
    EXPECT_EQ(ours.grab(X11GlobalShortcut::Key::superSpace), X11GlobalShortcut::Result::grabbed);
    EXPECT_EQ(other.grab(X11GlobalShortcut::Key::ctrlAltSpace), X11GlobalShortcut::Result::grabbed);
    ours.release();
    EXPECT_FALSE(ours.isGrabbed());
    X11GlobalShortcut third(testDisplay());
    EXPECT_EQ(third.grab(X11GlobalShortcut::Key::superSpace), X11GlobalShortcut::Result::grabbed);

    // A grab ends with its owner. (One test, so that parallel test programs
    // on the same display never compete for the keys.)
    {
        X11GlobalShortcut leaving(testDisplay());
        third.release();
        ASSERT_EQ(leaving.grab(X11GlobalShortcut::Key::superSpace), X11GlobalShortcut::Result::grabbed);
    }
    EXPECT_EQ(third.grab(X11GlobalShortcut::Key::superSpace), X11GlobalShortcut::Result::grabbed);
}

TEST(X11GlobalShortcut, WithoutAnXServerItIsUnavailable)
{
    X11GlobalShortcut none(":4711");
    EXPECT_FALSE(none.available());
    EXPECT_EQ(none.grab(X11GlobalShortcut::Key::ctrlAltSpace), X11GlobalShortcut::Result::unavailable);
    none.release(); // harmless
}
