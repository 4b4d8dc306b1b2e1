// The one system-wide shortcut of the process (Ctrl+Alt+Space or Super+Space),
// which toggles the tray's quick-search panel. It keeps the user's choice in
// the settings, registers and removes the key grab, runs `onPress` on the main
// thread at each press, and tells whether the desktop binds Super+Space
// itself. The state object (applyHotkey) is the only caller of
// registerChoice; the start-up sets onPress.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Settings;

class GlobalHotKey {
public:
    // The shortcut choice; raw values are what "korvane.globalHotkey" stores.
    enum class Choice { off, optionSpace, commandSpace };

    // The desktop side of a registration: grabs one key combination and calls
    // the press callback it was made with at every press.
    class Grabber {
    public:
        virtual ~Grabber() = default;
        // Grabs `choice` (never off); true when the key is ours.
        virtual bool grab(Choice choice) = 0;
        // Gives the grabbed key back; nothing when none is held.
        virtual void release() = 0;
        // False when this desktop offers no way to grab a key at all.
        virtual bool available() const { return true; }
    };
    using GrabberFactory = std::function<std::unique_ptr<Grabber>(std::function<void()> pressed)>;

    static GlobalHotKey& shared();

    // What a press does; read anew at every press. A press before it is set
    // is consumed silently.
    std::function<void()> onPress;

    // The combination registered now; off when none.
    Choice registered() const { return m_registered; }
    // Makes `choice` the only registered combination: the previous one is
    // removed first. True on success and for off.
    bool registerChoice(Choice choice);
    // Where key grabs come from (the X11 grab by default). The grabber is made
    // once, at the first registration of a real combination.
    void setGrabberFactory(GrabberFactory factory);
    // The default: key grabs on the X server of $DISPLAY. In a Wayland session
    // an X11 grab would only see keys while one of Xwayland's windows has the
    // focus, so there the shortcut is unavailable.
    static GrabberFactory x11Grabbers();
    // Whether the desktop can give us a global shortcut at all.
    bool available();
    // Whether this is a Wayland session ($WAYLAND_DISPLAY or $XDG_SESSION_TYPE).
    static bool waylandSession();
    // Forgets the grabber and the registration (tests).
    void reset();

    static QString rawValue(Choice c);
    // The keys as this desktop names them: "Ctrl+Alt+Space", "Super+Space", "Off".
    static QString label(Choice c);
    static std::optional<Choice> choiceFromRaw(const QString& raw);

    // "off" gives off, "commandSpace" gives commandSpace, anything else
    // (including no setting at all) gives optionSpace.
    static Choice savedChoice(const Settings& settings);
    static Choice savedChoice();
    static void save(Choice choice, Settings& settings);

    // Whether the desktop binds Super+Space itself (GNOME's input-source
    // switch). A binding that cannot be read counts as taken.
    static bool spotlightOwnsCommandSpace();
    // The same decision over the text `gsettings get` printed for the
    // binding; nothing means the setting could not be read.
    static bool superSpaceBound(const std::optional<QString>& gsettingsValue);
    // Reads the desktop's binding; tests replace it. Nothing when it cannot
    // be read; an empty list when no desktop settings exist at all.
    static std::function<std::optional<QString>()>& desktopBindingReader();

private:
    GlobalHotKey();
    void pressed();

    Choice m_registered = Choice::off;
    GrabberFactory m_factory;
    std::unique_ptr<Grabber> m_grabber;
};
