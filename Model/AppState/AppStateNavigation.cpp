// The window shell (ShellState) and what each screen and step refreshes when
// it shows. Each refresh is named for the start-up observer, as the other
// steps are.
#include "Model/AppState/AppState.h"

ShellState* AppState::makeShell()
{
    ShellState::Services s;
    s.loginItem = m_services.loginItem;
    s.openPalette = [this] {
        m_palette->setPaletteOpen(true);
        m_palette->paletteRefresh();
    };
    s.usableEngines = [this] { return m_assistant->usableEngines(); };
    s.walkthroughTotal = [this] { return m_home->walkthroughTotal(); };
    // Every cloud drive this run mounted is unmounted (off the main thread,
    // each with a time-out) and its rclone child stopped first.
    s.beforeQuit = [this](std::function<void()> done) { m_cloud->unmountAll(std::move(done)); };
    auto* shell = new ShellState(featureContext(), std::move(s), this);

    // The refresh runs on every arrival, also when the screen was already shown.
    auto refresh = [this](const char* step, auto operation) {
        return [this, step, operation] {
            trace(step);
            operation();
        };
    };
    shell->onScreenShown(AppScreen::find, refresh("refreshResults", [this] { m_find->refreshResults(); }));
    shell->onScreenShown(AppScreen::collections,
                         refresh("refreshCollections", [this] { m_collections->refreshCollections(); }));
    shell->onScreenShown(AppScreen::access, refresh("refreshLocalClients", [this] { m_access->refreshLocalClients(); }));
    shell->onScreenShown(AppScreen::insights, refresh("prepareInsights", [this] {
                             if (m_insights)
                                 m_insights->prepareInsights();
                         }));
    shell->onScreenShown(AppScreen::studio, refresh("prepareStudio", [this] { m_studio->prepare(); }));
    shell->onScreenShown(AppScreen::locations, refresh("refreshIndexStats", [this] { m_statistics->refreshIndexStats(); }));
    shell->onScreenShown(AppScreen::cleanup, [this] {
        if (!m_cleanup->cleanupData()) {
            trace("loadCleanup");
            m_cleanup->loadCleanup();
        } else {
            trace("refreshCleanupSpace");
            m_cleanup->refreshCleanupSpace();
        }
    });
    shell->onScreenShown(AppScreen::cleanup, refresh("refreshTrashInfo", [this] { m_cleanup->refreshTrashInfo(); }));
    shell->onScreenShown(AppScreen::cleanup,
                         refresh("reloadCleanupRows", [this] { m_cleanup->reloadCleanupRows(); }));
    shell->onScreenShown(AppScreen::cleanup, refresh("refreshGlacier", [this] { m_compression->refreshGlacier(); }));
    shell->onScreenShown(AppScreen::glacier, refresh("refreshGlacier", [this] { m_compression->refreshGlacier(); }));
    shell->onStepShown(FlowStep::enrich, refresh("refreshEnrichTodo", [this] { m_enrichment->refreshEnrichTodo(); }));
    shell->onStepShown(FlowStep::search, refresh("refreshResults", [this] { m_find->refreshResults(); }));
    return shell;
}
