// The bulk bar's actions on the files ticked in Find's browse view.
#include "Model/AppState/AppState.h"

#include "Model/Drive/CompressState.h"

#include <QPointer>

void AppState::bulkShareWithAI()
{
    const bool skippedAny = !nominateAll(m_find->searchSelectedFiles()).isEmpty();
    m_find->clearSearchSelection();
    // The refusal's toast names what was left out; it is not replaced.
    if (!skippedAny)
        flashToast(QStringLiteral("Shared with AI"));
}

void AppState::bulkAddToCollection()
{
    // A cancelled prompt keeps the ticks.
    QPointer<FindState> find(m_find);
    m_collections->promptAddToCollection(m_find->searchSelectedFiles(), [find](bool added) {
        if (added && find)
            find->clearSearchSelection();
    });
}

void AppState::bulkPrepForAI()
{
    bulkEnrich();
    setMoreMenuOpen(false);
    setScreen(AppScreen::enrich);
}

void AppState::bulkCompress()
{
    // The sheet keeps the ticked files; the ticks stay until it runs.
    m_compression->openCompressSheet(CompressState::CompressSource::find, m_find->searchSelectedFiles(),
                                     [find = m_find] { find->clearSearchSelection(); });
}

void AppState::zipSearchSelection()
{
    packageFilesAsZip(m_find->searchSelectedFiles(), std::nullopt, [this] { m_find->clearSearchSelection(); });
}
