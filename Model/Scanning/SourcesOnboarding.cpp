// The first run: the two onboarding choices (Desktop and Documents, or
// folders of the user's own); they pick sources, then the shell completes
// onboarding. The first scan is the ordinary scan of the selected sources.
#include "Model/Scanning/SourcesState.h"

#include <algorithm>

void SourcesState::onboardDesktopDocuments()
{
    QList<SuggestedRoot> list = roots();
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
    setRoots(list);
    saveRoots();
    if (services.completeOnboarding)
        services.completeOnboarding();
    startScan();
}

void SourcesState::onboardChooseFolder(const QList<QUrl>& folders)
{
    addFolders(folders);
    const QList<SuggestedRoot> list = roots();
    if (std::none_of(list.cbegin(), list.cend(), [](const SuggestedRoot& r) { return r.selected; }))
        return;
    if (services.completeOnboarding)
        services.completeOnboarding();
    startScan();
}
