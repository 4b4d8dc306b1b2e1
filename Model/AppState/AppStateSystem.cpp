// System integration: appearance, the global shortcut, launch at login, the
// on-device AI switch, the folder-access probe and the cloud-download rule.
#include "Model/AppState/AppState.h"

#include "Model/LoginItem/LoginItem.h"
#include "Model/Shell/Vesperin.h"
#include "Platform/Desktop/X11GlobalShortcut.h"
#include "Platform/Paths.h"

#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

namespace {

constexpr int kHandoffPollMs = 2000;

std::atomic<int> s_cloudDownload{-1}; // -1: not read yet

// GNOME binds Super+Space to the input-source switch by default.
bool desktopBindsSuperSpace()
{
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"), {"/usr/bin", "/usr/local/bin"});
    if (gsettings.isEmpty())
        return false;
    QProcess p;
    p.start(gsettings, {"get", "org.gnome.desktop.wm.keybindings", "switch-input-source"});
    if (!p.waitForFinished(1000)) {
        p.kill();
        p.waitForFinished(500);
        return false;
    }
    return QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("<Super>space"), Qt::CaseInsensitive);
}

} // namespace

void AppState::applyAppearanceOverride()
{
    Vesperin::instance()->setAppearance(rawValue(m_appearance));
}

void AppState::setAppearance(Appearance a)
{
    publishAppearance(a);
    m_settings.setText(SettingsKeys::appearance, rawValue(a));
    applyAppearanceOverride();
}

void AppState::setAppearance(const QString& rawAppearance)
{
    if (const auto a = AppStateTypes::appearanceFromRaw(rawAppearance))
        setAppearance(*a);
}

bool AppState::registerWithDesktop(GlobalHotKey::Choice c)
{
    if (registerHotkey)
        return registerHotkey(c);
    if (!m_shortcut) {
        m_shortcut = std::make_shared<X11GlobalShortcut>();
        connect(m_shortcut.get(), &X11GlobalShortcut::activated, this, &AppState::globalShortcutActivated);
    }
    switch (c) {
    case GlobalHotKey::Choice::off:
        m_shortcut->release();
        return true;
    case GlobalHotKey::Choice::optionSpace:
        return m_shortcut->grab(X11GlobalShortcut::Key::altSpace) == X11GlobalShortcut::Result::grabbed;
    case GlobalHotKey::Choice::commandSpace:
        return m_shortcut->grab(X11GlobalShortcut::Key::superSpace) == X11GlobalShortcut::Result::grabbed;
    }
    return false;
}

void AppState::applyHotkey()
{
    hotkeyPoll.reset();
    setHotkeyConflict(false);
    if (m_hotkeyChoice == GlobalHotKey::Choice::commandSpace) {
        const bool taken = superSpaceTaken ? superSpaceTaken() : desktopBindsSuperSpace();
        if (!taken && registerWithDesktop(GlobalHotKey::Choice::commandSpace))
            return;
        setHotkeyConflict(true);
        registerWithDesktop(GlobalHotKey::Choice::optionSpace);
        pollForSpotlightHandoff();
        return;
    }
    registerWithDesktop(m_hotkeyChoice);
}

void AppState::pollForSpotlightHandoff()
{
    QPointer<AppState> self(this);
    hotkeyPoll = m_services.timers->repeating(kHandoffPollMs, this, [self] {
        if (!self)
            return;
        if (self->m_hotkeyChoice != GlobalHotKey::Choice::commandSpace || !self->m_hotkeyConflict) {
            self->hotkeyPoll.reset();
            return;
        }
        const bool taken = self->superSpaceTaken ? self->superSpaceTaken() : desktopBindsSuperSpace();
        if (taken || !self->registerWithDesktop(GlobalHotKey::Choice::commandSpace))
            return;
        self->setHotkeyConflict(false);
        self->flashToast(QStringLiteral("Super+Space now opens Korvane"));
        self->hotkeyPoll.reset();
    });
}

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
        flashToast(QStringLiteral("Alt+Space opens Korvane from anywhere"));
        break;
    case GlobalHotKey::Choice::commandSpace:
        if (!m_hotkeyConflict)
            flashToast(QStringLiteral("Super+Space now opens Korvane"));
        break;
    }
}

void AppState::setHotkey(const QString& rawChoice)
{
    if (const auto c = GlobalHotKey::choiceFromRaw(rawChoice))
        setHotkey(*c);
}

void AppState::checkFullDiskAccess()
{
    // No access gate here: reading the home folder is what counts.
    const QDir home(Paths::homeFolder());
    setHasFullDiskAccess(home.exists() && home.isReadable());
}

void AppState::setLaunchAtLogin(bool on)
{
    m_services.loginItem->set(on);
    m_settings.setBool(SettingsKeys::loginDisabledByUser, !on);
    publishLaunchAtLogin(m_services.loginItem->isEnabled());
}

void AppState::setAIFeatures(bool on)
{
    setAiFeaturesEnabled(on);
    m_settings.setBool(SettingsKeys::aiFeatures, on);
    flashToast(on ? QStringLiteral("On-device model features on") : QStringLiteral("On-device model features off"));
}

bool AppState::cloudDownloadAllowed()
{
    int v = s_cloudDownload.load();
    if (v < 0) {
        v = Settings().flag(SettingsKeys::cloudDownload).value_or(false) ? 1 : 0;
        int expected = -1;
        s_cloudDownload.compare_exchange_strong(expected, v);
        v = s_cloudDownload.load();
    }
    return v == 1;
}

void AppState::setCloudDownloadAllowed(bool allowed) { s_cloudDownload.store(allowed ? 1 : 0); }
