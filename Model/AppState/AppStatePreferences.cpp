// The settings screen's panels: what they reach of the rest of the state.
#include "Model/AppState/AppState.h"

SettingsState* AppState::makePreferences()
{
    SettingsState::Services s;
    s.cloudAI.secrets = m_services.secrets;
    s.cloudAI.configChanged = [this] { prepareInsights(); };
    s.dataEngine.secrets = m_services.secrets;
    s.otherOutsideServices = [this] {
        QStringList out;
        if (!m_slackWorkspaces.isEmpty())
            out << QStringLiteral("Slack sync");
        if (!m_cloudMounted.isEmpty() || !m_settings.textList(cloudMountsKey).value_or(QStringList()).isEmpty())
            out << QStringLiteral("cloud drives");
        return out;
    };
    auto* prefs = new SettingsState(featureContext(), std::move(s), this);
    connect(this, &AppState::slackWorkspacesChanged, prefs, &SettingsState::refreshStayLocal);
    connect(this, &AppState::cloudMountedChanged, prefs, &SettingsState::refreshStayLocal);
    return prefs;
}
