// The global shortcut as the settings screen manages it (`AppState.hotkeys`):
// the user's choice, its registration with the desktop, and the wait for the
// desktop to release Super+Space. Main thread only.
#pragma once

#include "Model/GlobalHotKey/GlobalHotKey.h"
#include "Model/Models/FeatureContext.h"
#include "Model/Models/Published.h"
#include "Platform/TimerSource.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// The choice reaches QML as its raw text ("optionSpace").
inline QVariant toQml(GlobalHotKey::Choice v) { return GlobalHotKey::rawValue(v); }

class HotKeyState : public QObject {
    Q_OBJECT

public:
    using Choice = GlobalHotKey::Choice;

    // The settings file keeps the choice; the timers run the hand-off check;
    // the toast says what a change did.
    explicit HotKeyState(FeatureContext context, QObject* parent = nullptr);

    KORVANE_VALUE(Choice, hotkeyChoice, setHotkeyChoice, Choice::optionSpace)
    KORVANE_PROPERTY(bool, hotkeyConflict, setHotkeyConflict, false)
    // Why the chosen global shortcut does not work (its keys are held by
    // another application, or the desktop offers none); empty when it works.
    KORVANE_PROPERTY(QString, hotkeyProblem, setHotkeyProblem)

public:
    // Registers the global shortcut of `hotkeyChoice`. Super+Space held by the
    // desktop sets `hotkeyConflict`, registers Ctrl+Alt+Space meanwhile and
    // checks every 2 seconds whether Super+Space became free. Whenever a grab
    // fails, Ctrl+Alt+Space is registered again, so a shortcut is never lost
    // to a retry. A shortcut that could not be registered sets `hotkeyProblem`.
    void applyHotkey();
    // Publishes, saves and registers a choice, and says so in a toast.
    void setHotkey(Choice c);
    Q_INVOKABLE void setHotkey(const QString& rawChoice);

    // Registers a shortcut choice (off removes it); true when it holds.
    // Defaults to GlobalHotKey::shared(); tests replace it.
    std::function<bool(Choice)> registerHotkey;
    // Whether the desktop itself binds Super+Space; defaults to
    // GlobalHotKey::spotlightOwnsCommandSpace; tests replace it.
    std::function<bool()> superSpaceTaken;
    // Whether the desktop offers global shortcuts at all; defaults to
    // GlobalHotKey::shared().available(); tests replace it.
    std::function<bool()> hotkeysAvailable;
    // The running hand-off check while Super+Space is held by the desktop.
    std::unique_ptr<TimerSource::Handle> hotkeyPoll;

private:
    bool registerWithDesktop(Choice c);
    void reportHotkeyFailure(Choice c);
    bool desktopHoldsSuperSpace() const;
    void pollForSpotlightHandoff();

    FeatureContext m_context;
};
