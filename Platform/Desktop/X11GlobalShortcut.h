// The system-wide shortcut on X11: a passive grab of Ctrl+Alt+Space or
// Super+Space on the root window over the application's own xcb connection,
// so the key reaches us whichever window has the focus. Where no X server
// answers (Wayland without Xwayland, no display) it reports itself
// unavailable. Used by the state object's global-shortcut switch.
#pragma once

#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>

class QSocketNotifier;
struct xcb_connection_t;

class X11GlobalShortcut : public QObject {
    Q_OBJECT
public:
    // Ctrl+Alt+Space stands for the Option-Space choice: most Linux desktops
    // keep Alt+Space for the window menu, where it never reaches us.
    enum class Key { ctrlAltSpace, superSpace };
    enum class Result {
        grabbed,     // the key is ours
        taken,       // another client holds the key
        unavailable, // no X server to grab on
    };

    // Connects to `display` (":0"), or to $DISPLAY when empty.
    explicit X11GlobalShortcut(const QByteArray& display = {}, QObject* parent = nullptr);
    ~X11GlobalShortcut() override;

    bool available() const;
    // Grabs `key` after releasing any key grabbed before.
    Result grab(Key key);
    // Gives the current key back; nothing when none is held.
    void release();
    bool isGrabbed() const { return m_grabbed; }

signals:
    // The grabbed key was pressed.
    void activated();

private:
    void readEvents();
    bool grabWithLockVariants(unsigned keycode, unsigned modifiers, bool grab);

    xcb_connection_t* m_conn = nullptr;
    unsigned m_root = 0;
    unsigned m_keycode = 0;
    unsigned m_modifiers = 0;
    bool m_grabbed = false;
    // The time of the last key release not yet followed by a press.
    std::optional<uint32_t> m_lastRelease;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
