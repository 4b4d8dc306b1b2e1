// The settings keys a migration bundle carries.
#include "Model/AppState/AppState.h"

QStringList AppState::settingsKeys()
{
    return {rootsKey, customGroupsKey, bgEnrichKey, scheduleKey, httpEnabledKey};
}
