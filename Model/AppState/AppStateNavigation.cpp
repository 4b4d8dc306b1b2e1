// Screens and navigation: which top-level screen shows and what it refreshes
// on arrival, the guided-flow steps with their first-visit pop-ups, the
// launch splash and the browse view's sizes. The views animate the changes
// (the screen switch eases out over 0.18 s, a step over 0.24 s, the end of
// the splash over 0.55 s).
#include "Model/AppState/AppState.h"

#include "Model/AppState/StartupSettings.h"

void AppState::goScreen(AppScreen target)
{
    setMoreMenuOpen(false);
    setScreen(target);
    // The refresh runs on every arrival, also when the screen was already shown.
    switch (target) {
    case AppScreen::find:
        run("refreshResults", &AppState::refreshResults);
        break;
    case AppScreen::collections:
        run("refreshCollections", &AppState::refreshCollections);
        break;
    case AppScreen::access:
        run("refreshLocalClients", &AppState::refreshLocalClients);
        break;
    case AppScreen::insights:
        run("prepareInsights", &AppState::prepareInsights);
        break;
    case AppScreen::studio:
        run("prepareStudio", &AppState::prepareStudio);
        break;
    case AppScreen::locations:
        trace("refreshIndexStats");
        m_statistics->refreshIndexStats();
        break;
    case AppScreen::cleanup:
        if (!m_cleanup->cleanupData())
            run("loadCleanup", &AppState::loadCleanup);
        else
            run("refreshCleanupSpace", &AppState::refreshCleanupSpace);
        run("refreshTrashInfo", &AppState::refreshTrashInfo);
        run("reloadCleanupRows", &AppState::reloadCleanupRows);
        run("refreshGlacier", &AppState::refreshGlacier);
        break;
    case AppScreen::glacier:
        run("refreshGlacier", &AppState::refreshGlacier);
        break;
    case AppScreen::onboard:
    case AppScreen::ready:
    case AppScreen::home:
    case AppScreen::enrich:
    case AppScreen::library:
    case AppScreen::package:
    case AppScreen::optimize:
    case AppScreen::encrypt:
    case AppScreen::cloud:
    case AppScreen::settings:
    case AppScreen::guide:
    case AppScreen::duplicates:
        break;
    }
}

void AppState::goScreen(const QString& rawScreen)
{
    if (const auto target = appScreenFromRaw(rawScreen))
        goScreen(*target);
}

void AppState::go(FlowStep target)
{
    setStep(target);
    if (target == FlowStep::enrich)
        run("refreshEnrichTodo", &AppState::refreshEnrichTodo);
    else if (target == FlowStep::search)
        run("refreshResults", &AppState::refreshResults);

    // The flag is written before the pop-up shows, so a second visit within
    // the 0.3 seconds schedules no second pop-up.
    const QString key = SettingsKeys::visited(rawValue(target));
    if (m_settings.boolValue(key))
        return;
    m_settings.setBool(key, true);
    m_services.timers->singleShot(300, this, [this, target] { setInfoPopupStep(target); });
}

void AppState::go(int flowStepRaw)
{
    if (const auto target = flowStepFromRaw(flowStepRaw))
        go(*target);
}

void AppState::finishLaunch() { setLaunching(false); }

void AppState::dismissInfoPopup() { setInfoPopupStep(std::nullopt); }

QVariantMap AppState::infoPopupCard() const
{
    if (!m_infoPopupStep)
        return {};
    const auto card = [](const char* title, const char* body) {
        return QVariantMap{{QStringLiteral("title"), QString::fromUtf8(title)},
                           {QStringLiteral("body"), QString::fromUtf8(body)}};
    };
    switch (*m_infoPopupStep) {
    case FlowStep::welcome:
        return card("Welcome to Korvane",
                    "Everything Korvane learns about your files stays in one index on this computer.");
    case FlowStep::indexing:
        return card("Indexing", "Korvane walks the folders you chose and notes each file's name, type and size. "
                                "Keep working meanwhile.");
    case FlowStep::search:
        return card("Find", "Search by name, or by what's inside once files are prepared for AI.");
    case FlowStep::enrich:
        return card("Prep for AI", "Korvane reads a little of each file on this computer so you can search by "
                                   "what's inside. It runs in the background.");
    case FlowStep::connect:
        return card("AI access", "Assistants you connect read only the files you share, read-only. You can stop "
                                 "sharing at any time.");
    case FlowStep::analytics:
        return card("AI Insights", "Ask across the files you choose; every answer says which files it used.");
    case FlowStep::cleanup:
        return card("Free Disk Space", "Big, old and duplicate files are listed here; what you remove goes to the Trash.");
    case FlowStep::database:
        return card("The local store", "Everything Korvane knows is one database file on this computer.");
    }
    return {};
}

void AppState::bumpIconScale(double delta)
{
    namespace B = BrowseSizes;
    publishBrowseIconScale(B::clamp(m_browseIconScale + delta, B::iconScaleMin, B::iconScaleMax));
    m_settings.setReal(SettingsKeys::browseIconScale, m_browseIconScale);
}

void AppState::setBrowseColumnWidth(double width)
{
    namespace B = BrowseSizes;
    publishBrowseColumnWidth(B::clamp(width, B::columnWidthMin, B::columnWidthMax));
    m_settings.setReal(SettingsKeys::browseColumnWidth, m_browseColumnWidth);
}

void AppState::setBrowsePreviewWidth(double width)
{
    namespace B = BrowseSizes;
    publishBrowsePreviewWidth(B::clamp(width, B::previewWidthMin, B::previewWidthMax));
    m_settings.setReal(SettingsKeys::browsePreviewWidth, m_browsePreviewWidth);
}

void AppState::toggleBrowsePreview()
{
    setShowBrowsePreview(!m_showBrowsePreview);
    m_settings.setBool(SettingsKeys::showBrowsePreview, m_showBrowsePreview);
}
