// System integration: appearance, launch at login, the on-device AI switch,
// the folder-access probe and the cloud-download rule.
#include "Model/AppState/AppState.h"

#include "Model/LoginItem/LoginItem.h"
#include "Model/Models/Vesperin.h"
#include "Platform/Paths.h"

#include <QDir>

namespace {

std::atomic<int> s_cloudDownload{-1}; // -1: not read yet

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
