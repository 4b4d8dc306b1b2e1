// What cloud drives (CloudState) reach of the rest of the application: the
// prompts, the file manager and the index sources.
#include "Model/AppState/AppState.h"

CloudState* AppState::makeCloud()
{
    CloudState::Services s;
    s.prompter = m_prompts;
    s.reveal = [this](const QString& path) { m_fileActions->showInFiles(path); };
    s.sources = m_sources.get();
    auto* cloud = new CloudState(featureContext(), std::move(s), this);
    // The "Stay local" line names mounted drives.
    connect(cloud, &CloudState::cloudMountedChanged, m_preferences, &SettingsState::refreshStayLocal);
    return cloud;
}
