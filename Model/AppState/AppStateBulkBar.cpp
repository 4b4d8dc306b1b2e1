// The bulk bar's actions on the files ticked in Find's browse view.
#include "Model/AppState/AppState.h"

#include "Model/Models/NotBuilt.h"

void AppState::bulkShareWithAI()
{
    const bool skippedAny = !nominateAll(searchSelectedFiles()).isEmpty();
    m_find->clearSearchSelection();
    // The refusal's toast names what was left out; it is not replaced.
    if (!skippedAny)
        flashToast(QStringLiteral("Shared with AI"));
}

void AppState::bulkAddToCollection()
{
    if (promptAddToCollection(searchSelectedFiles()))
        m_find->clearSearchSelection();
}

void AppState::bulkPrepForAI()
{
    bulkEnrich();
    setMoreMenuOpen(false);
    setScreen(AppScreen::enrich);
}

void AppState::bulkCompress()
{
    // The compression sheet is its own feature: reached by name, so the bar
    // works whether or not that feature is in this build.
    const bool built = metaObject()->indexOfMethod("openCompressSheet(QString)") >= 0;
    if (!built || !QMetaObject::invokeMethod(this, "openCompressSheet", Q_ARG(QString, QStringLiteral("find")))) {
        NotBuilt::note("AppState::openCompressSheet (compression: compress sheet)");
        flashToast(QStringLiteral("Compressing a selection arrives in a coming version."));
    }
}

void AppState::zipSearchSelection()
{
    packageFilesAsZip(searchSelectedFiles(), std::nullopt, [this] { m_find->clearSearchSelection(); });
}
