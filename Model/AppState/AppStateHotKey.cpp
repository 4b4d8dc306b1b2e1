// The global shortcut: the user's choice, its registration, and the wait for
// the desktop to release Super+Space.
#include "Model/AppState/AppState.h"

#include <QPointer>

namespace {
// Milliseconds between two looks at Super+Space, so its release is noticed after about two
// seconds.
constexpr int kHandoffPollMs = 2000;
} // namespace

// A registerHotkey function, when set, takes the place of the shared registration, and its answer
// counts as the result.
bool AppState::registerWithDesktop(GlobalHotKey::Choice c)
{
    if (registerHotkey)
        return registerHotkey(c);
    return GlobalHotKey::shared().registerChoice(c);
}

bool AppState::desktopHoldsSuperSpace() const
{
    return superSpaceTaken ? superSpaceTaken() : GlobalHotKey::spotlightOwnsCommandSpace();
}

// Tells two failures apart: a session without global shortcuts at all, where another choice would
// not help, and a single combination that is taken.
void AppState::reportHotkeyFailure(GlobalHotKey::Choice c)
{
    const bool available = hotkeysAvailable ? hotkeysAvailable() : GlobalHotKey::shared().available();
    if (!available)
        setHotkeyProblem(QStringLiteral("This desktop gives Korvane no global shortcut (a Wayland session, or no X "
                                        "display). Open the quick search from the tray icon instead."));
    else
        setHotkeyProblem(GlobalHotKey::label(c)
                         + QStringLiteral(" is in use by another application, so it does not open Korvane. Choose "
                                          "another shortcut, or free it in your desktop's keyboard settings."));
}

// Starts from a clean slate, dropping the poll and both messages of the previous choice, then
// registers the current one. Super+Space is the special case: when it can't be had, Ctrl+Alt+Space
// stands in and the poll waits for the release.
void AppState::applyHotkey()
{
    hotkeyPoll.reset();
    setHotkeyConflict(false);
    setHotkeyProblem(QString());
    if (m_hotkeyChoice == GlobalHotKey::Choice::commandSpace) {
        // The check comes first and short-circuits: while the desktop holds Super+Space, no
        // registration is tried.
        if (!desktopHoldsSuperSpace() && registerWithDesktop(GlobalHotKey::Choice::commandSpace))
            return;
        // Must be set before the poll starts, because a tick that finds no conflict ends the
        // polling.
        setHotkeyConflict(true);
        if (!registerWithDesktop(GlobalHotKey::Choice::optionSpace))
            reportHotkeyFailure(GlobalHotKey::Choice::optionSpace);
        pollForSpotlightHandoff();
        return;
    }
    if (!registerWithDesktop(m_hotkeyChoice))
        reportHotkeyFailure(m_hotkeyChoice);
}

void AppState::pollForSpotlightHandoff()
{
    QPointer<AppState> self(this);
    hotkeyPoll = m_services.timers->repeating(kHandoffPollMs, this, [self] {
        if (!self)
            return;
        // The wait is over once the user has picked something else or the conflict has been
        // settled elsewhere; going on would overwrite the newer choice.
        if (self->m_hotkeyChoice != GlobalHotKey::Choice::commandSpace || !self->m_hotkeyConflict) {
            self->hotkeyPoll.reset();
            return;
        }
        if (self->desktopHoldsSuperSpace())
            return;
        if (!self->registerWithDesktop(GlobalHotKey::Choice::commandSpace)) {
            // The attempt removed the Ctrl+Alt+Space fallback first: put it
            // back and try again at the next tick.
            if (self->registerWithDesktop(GlobalHotKey::Choice::optionSpace))
                self->setHotkeyProblem(QString());
            else
                self->reportHotkeyFailure(GlobalHotKey::Choice::optionSpace);
            return;
        }
        self->setHotkeyProblem(QString());
        self->setHotkeyConflict(false);
        self->flashToast(QStringLiteral("Super+Space now opens Korvane"));
        self->hotkeyPoll.reset();
    });
}

// The choice is saved even when registering it fails, so it is kept as the user's wish.
// applyHotkey() has to run before the switch, since the toasts depend on the problem and conflict
// it leaves behind.
void AppState::setHotkey(GlobalHotKey::Choice c)
{
    setHotkeyChoice(c);
    GlobalHotKey::save(c, m_settings);
    applyHotkey();
    switch (c) {
    case GlobalHotKey::Choice::off:
        flashToast(QStringLiteral("Global shortcut turned off"));
        break;
    case GlobalHotKey::Choice::optionSpace:
        // A shortcut that did not register is explained in Settings instead.
        if (m_hotkeyProblem.isEmpty())
            flashToast(GlobalHotKey::label(c) + QStringLiteral(" opens Korvane from anywhere"));
        break;
    case GlobalHotKey::Choice::commandSpace:
        // During a conflict nothing is announced here; the poll shows this same toast once the
        // handoff succeeds.
        if (!m_hotkeyConflict)
            flashToast(QStringLiteral("Super+Space now opens Korvane"));
        break;
    }
}

void AppState::setHotkey(const QString& rawChoice)
{
    // Text that names no known choice is ignored, and the present shortcut stays as it is.
    if (const auto c = GlobalHotKey::choiceFromRaw(rawChoice))
        setHotkey(*c);
}
