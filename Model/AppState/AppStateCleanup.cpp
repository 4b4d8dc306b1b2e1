// The clean-up features (`AppState.cleanup`): what they reach of the rest of
// the application.
#include "Model/AppState/AppState.h"

#include "Model/Cleanup/DiskFacts.h"
#include "Model/Drive/CompressState.h"

CleanupState* AppState::makeCleanup()
{
    CleanupState::Services s;
    s.prompter = m_prompts;
    s.volumeSpace = [] { return volumeSpace(); };
    s.externalDrives = [this] { return externalDrives(); };
    s.refreshExternalDrives = [this] { refreshExternalDrives(); };
    s.cloudMountPaths = [this] { return cloudMountPaths(); };
    s.offlineSourcePaths = [this] { return offlineSourcePaths(); };
    s.refreshIndexStats = [this] { m_statistics->refreshIndexStats(); };
    s.refreshResults = [this] { refreshResults(); };
    s.loadAnalytics = [this] { m_statistics->refreshIndexStats(); };
    s.optimizeDrive = [this] { return optimizeDrive(); };
    s.roots = [this] { return m_sources ? roots() : QList<SuggestedRoot>(); };
    s.rootBytes = [this] { return m_facts->rootBytes(); };
    s.rootCounts = [this] { return m_facts->rootCounts(); };
    s.rootRecentBytes = [this] { return m_facts->rootRecentBytes(); };
    s.openArchiveSheet = [this](const QString& path) { compression()->openArchiveSheet(path); };
    return new CleanupState(featureContext(), std::move(s), this);
}
