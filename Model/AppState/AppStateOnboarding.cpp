// The first run: the two onboarding choices (Desktop and Documents, or
// folders of the user's own); they pick sources, then the shell completes
// onboarding. The first scan is the ordinary scan of the selected sources.
#include "Model/AppState/AppState.h"

#include <algorithm>

void AppState::onboardDesktopDocuments()
{
    QList<SuggestedRoot> list = m_sources->roots();
    for (const SystemLocations::Place& place : SystemLocations::homeFolders()) {
        if (place.name != QLatin1String("Desktop") && place.name != QLatin1String("Documents"))
            continue;
        const QString path = place.url.path();
        auto it = std::find_if(list.begin(), list.end(), [&](const SuggestedRoot& r) { return r.path == path; });
        if (it != list.end()) {
            it->selected = true;
            continue;
        }
        SuggestedRoot r;
        r.name = place.name;
        r.path = path;
        r.url = place.url;
        r.meta = place.meta;
        r.icon = place.icon;
        r.selected = true;
        list.append(r);
    }
    m_sources->setRoots(list);
    m_sources->saveRoots();
    m_shell->completeOnboarding();
    m_sources->startScan();
}

void AppState::onboardChooseFolder(const QList<QUrl>& folders)
{
    m_sources->addFolders(folders);
    const QList<SuggestedRoot> list = m_sources->roots();
    if (std::none_of(list.cbegin(), list.cend(), [](const SuggestedRoot& r) { return r.selected; }))
        return;
    m_shell->completeOnboarding();
    m_sources->startScan();
}
