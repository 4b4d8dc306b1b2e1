// Settings the state core owns beyond the start-up reads: the keys a migration
// bundle carries and the writers of choices that start-up reads back.
#include "Model/AppState/AppState.h"

#include <QJsonObject>

QStringList AppState::settingsKeys()
{
    return {rootsKey, customGroupsKey, bgEnrichKey, scheduleKey, httpEnabledKey};
}

void AppState::setExtractOptionOn(int index, bool on)
{
    if (index < 0 || index >= m_extractOptions.size())
        return;
    QList<ExtractOption> options = m_extractOptions;
    options[index].on = on;
    setExtractOptions(options);
    // Start-up reads this choice back; without it the user's choice would be
    // replaced by the memory default at every start.
    if (index == 0)
        m_settings.setBool(SettingsKeys::aiSummary, on);
}

void AppState::setSchedule(bool enabled, int start, int end, bool idle)
{
    setScheduleEnabled(enabled);
    setScheduleStart(start);
    setScheduleEnd(end);
    setScheduleRequireIdle(idle);
    m_settings.setValue(scheduleKey, QJsonObject{{QStringLiteral("enabled"), enabled},
                                                 {QStringLiteral("start"), start},
                                                 {QStringLiteral("end"), end},
                                                 {QStringLiteral("idle"), idle}});
}
