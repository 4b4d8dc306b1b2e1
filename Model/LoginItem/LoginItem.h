// Launch at login: the state object registers the application at every start
// unless the user turned it off. AutostartLoginItem is the desktop's (an XDG
// autostart entry); tests hand in their own.
#pragma once

#include <QString>

class LoginItem {
public:
    virtual ~LoginItem() = default;

    // Registers (true) or unregisters (false); true when the status matches
    // afterwards. Never throws.
    virtual bool set(bool on) = 0;

    // Whether the application is registered to launch at login.
    virtual bool isEnabled() const = 0;

    // What a start does: registers the application when nothing is, and
    // keeps a registration naming the program that runs now (a copy moved or
    // updated elsewhere would otherwise be the one started at login); one the
    // user turned off elsewhere stays off. True when nothing failed.
    virtual bool renew() { return set(true); }

    // Why the last call that returned false failed, in words for the person
    // (empty where it cannot say).
    virtual QString lastFailure() const { return {}; }
};
