// The bulk bar's actions on the files ticked in Find's browse view.
#include "Model/FileActions/FileActions.h"

#include "Model/Access/AccessState.h"
#include "Model/Collections/CollectionsState.h"
#include "Model/Drive/CompressState.h"
#include "Model/Enrichment/EnrichmentState.h"
#include "Model/Search/FindState.h"
#include "Model/Window/ShellState.h"

#include <QPointer>

void FileActions::bulkShareWithAI()
{
    FindState* find = m_services.find;
    const bool skippedAny = !m_services.access->nominateAll(find->searchSelectedFiles()).isEmpty();
    find->clearSearchSelection();
    // The refusal's toast names what was left out; it is not replaced.
    if (!skippedAny)
        m_context.flashToast(QStringLiteral("Shared with AI"));
}

void FileActions::bulkAddToCollection()
{
    // A cancelled prompt keeps the ticks.
    QPointer<FindState> find(m_services.find);
    m_services.collections->promptAddToCollection(find->searchSelectedFiles(), [find](bool added) {
        if (added && find)
            find->clearSearchSelection();
    });
}

void FileActions::bulkPrepForAI()
{
    m_services.enrichment->bulkEnrich();
    m_services.shell->setMoreMenuOpen(false);
    // The enrichment step shows without the refresh a screen switch starts.
    m_services.shell->setScreen(AppScreen::enrich);
}

void FileActions::bulkCompress()
{
    // The sheet keeps the ticked files; the ticks stay until it runs.
    m_services.compression->openCompressSheet(CompressState::CompressSource::find, m_services.find->searchSelectedFiles(),
                                              [find = QPointer<FindState>(m_services.find)] {
                                                  if (find)
                                                      find->clearSearchSelection();
                                              });
}

void FileActions::zipSearchSelection()
{
    QPointer<FindState> find(m_services.find);
    packageFilesAsZip(find->searchSelectedFiles(), std::nullopt, [find] {
        if (find)
            find->clearSearchSelection();
    });
}
