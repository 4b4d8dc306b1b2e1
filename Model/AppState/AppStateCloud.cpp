// What cloud drives (CloudState) reach of the rest of the application: the
// prompts, the file manager and the index sources.
#include "Model/AppState/AppState.h"

CloudState* AppState::makeCloud()
{
    CloudState::Services s;
    s.prompter = m_prompts;
    s.reveal = [this](const QString& path) { m_fileActions->showInFiles(path); };
    s.roots = [this] { return m_sources->roots(); };
    s.setRoots = [this](const QList<SuggestedRoot>& roots) { m_sources->setRoots(roots); };
    auto* cloud = new CloudState(featureContext(), std::move(s), this);
    // AppState's own set (the drive listing, the walker and Find's sidebar
    // read it) follows the cloud state.
    connect(cloud, &CloudState::cloudMountedChanged, this, [this, cloud] {
        const QStringList names = cloud->cloudMounted();
        setCloudMounted(TextSet(names.begin(), names.end()));
    });
    return cloud;
}

void AppState::refreshCloud() { m_cloud->refreshCloud(); }

void AppState::automountSaved() { m_cloud->automountSaved(); }
