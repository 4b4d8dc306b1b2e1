// Launch at login (an XDG autostart entry, ~/.config/autostart/korvane.desktop).
// The state object registers it at every start unless the user turned it off.
// The registration arrives with the system-integration feature; until then
// nothing is registered and the status reads as off.
#pragma once

#include "Model/Models/NotBuilt.h"

class LoginItem {
public:
    virtual ~LoginItem() = default;

    // Registers (true) or unregisters (false); true when the status matches
    // afterwards. Never throws.
    virtual bool set(bool on)
    {
        NotBuilt::note("LoginItem (launch at login)");
        return false;
    }

    // Whether the application is registered to launch at login.
    virtual bool isEnabled() const { return false; }
};
