// Launch at login: the state object registers the application at every start
// unless the user turned it off. AutostartLoginItem is the desktop's (an XDG
// autostart entry); tests hand in their own.
#pragma once

class LoginItem {
public:
    virtual ~LoginItem() = default;

    // Registers (true) or unregisters (false); true when the status matches
    // afterwards. Never throws.
    virtual bool set(bool on) = 0;

    // Whether the application is registered to launch at login.
    virtual bool isEnabled() const = 0;
};
