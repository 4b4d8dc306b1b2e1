// The global shortcut: the user's choice, its registration, and the wait for
// the desktop to release Super+Space.
#include "Model/GlobalHotKey/HotKeyState.h"

#include "Platform/Settings.h"

#include <QPointer>

namespace {
constexpr int kHandoffPollMs = 2000;
} // namespace

HotKeyState::HotKeyState(FeatureContext context, QObject* parent)
    : QObject(parent)
    , m_context(std::move(context))
{
}

bool HotKeyState::registerWithDesktop(Choice c)
{
    if (registerHotkey)
        return registerHotkey(c);
    return GlobalHotKey::shared().registerChoice(c);
}

bool HotKeyState::desktopHoldsSuperSpace() const
{
    return superSpaceTaken ? superSpaceTaken() : GlobalHotKey::spotlightOwnsCommandSpace();
}

void HotKeyState::reportHotkeyFailure(Choice c)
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

void HotKeyState::applyHotkey()
{
    hotkeyPoll.reset();
    setHotkeyConflict(false);
    setHotkeyProblem(QString());
    if (m_hotkeyChoice == Choice::commandSpace) {
        if (!desktopHoldsSuperSpace() && registerWithDesktop(Choice::commandSpace))
            return;
        setHotkeyConflict(true);
        if (!registerWithDesktop(Choice::optionSpace))
            reportHotkeyFailure(Choice::optionSpace);
        pollForSpotlightHandoff();
        return;
    }
    if (!registerWithDesktop(m_hotkeyChoice))
        reportHotkeyFailure(m_hotkeyChoice);
}

void HotKeyState::pollForSpotlightHandoff()
{
    QPointer<HotKeyState> self(this);
    hotkeyPoll = m_context.timers->repeating(kHandoffPollMs, this, [self] {
        if (!self)
            return;
        if (self->m_hotkeyChoice != Choice::commandSpace || !self->m_hotkeyConflict) {
            self->hotkeyPoll.reset();
            return;
        }
        if (self->desktopHoldsSuperSpace())
            return;
        if (!self->registerWithDesktop(Choice::commandSpace)) {
            // The attempt removed the Ctrl+Alt+Space fallback first: put it
            // back and try again at the next tick.
            if (self->registerWithDesktop(Choice::optionSpace))
                self->setHotkeyProblem(QString());
            else
                self->reportHotkeyFailure(Choice::optionSpace);
            return;
        }
        self->setHotkeyProblem(QString());
        self->setHotkeyConflict(false);
        self->m_context.flashToast(QStringLiteral("Super+Space now opens Korvane"));
        self->hotkeyPoll.reset();
    });
}

void HotKeyState::setHotkey(Choice c)
{
    setHotkeyChoice(c);
    GlobalHotKey::save(c, *m_context.settings);
    applyHotkey();
    switch (c) {
    case Choice::off:
        m_context.flashToast(QStringLiteral("Global shortcut turned off"));
        break;
    case Choice::optionSpace:
        // A shortcut that did not register is explained in Settings instead.
        if (m_hotkeyProblem.isEmpty())
            m_context.flashToast(GlobalHotKey::label(c) + QStringLiteral(" opens Korvane from anywhere"));
        break;
    case Choice::commandSpace:
        if (!m_hotkeyConflict)
            m_context.flashToast(QStringLiteral("Super+Space now opens Korvane"));
        break;
    }
}

void HotKeyState::setHotkey(const QString& rawChoice)
{
    if (const auto c = GlobalHotKey::choiceFromRaw(rawChoice))
        setHotkey(*c);
}
