// System integration: appearance, launch at login and the folder-access probe.
#include "Model/AppState/AppState.h"

#include "Model/LoginItem/LoginItem.h"
#include "Model/Models/Vesperin.h"
#include "Platform/Paths.h"

#include <QDir>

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
