// What the file actions read of the rest of the application.
#include "Model/AppState/AppState.h"

FileActions* AppState::makeFileActions()
{
    FileActions::Services s;
    s.find = m_find;
    s.palette = m_palette;
    s.collections = m_collections;
    s.prompts = m_prompts;
    s.vault = m_vault;
    s.studio = m_studio;
    s.compression = m_compression;
    s.executor = [this] { return searchExecutor; };
    s.askEngine = [this] { return m_shell->askEngine(); };
    s.shareWithAssistants = [this](const QList<ScannedFile>& files) { return m_access->nominateAll(files); };
    s.enrichSelection = [this] { m_enrichment->bulkEnrich(); };
    s.closeMoreMenu = [this] { m_shell->setMoreMenuOpen(false); };
    s.showEnrichStep = [this] { m_shell->setScreen(AppScreen::enrich); };
    s.refreshIndexStats = [this] { m_statistics->refreshIndexStats(); };
    s.refreshGlacier = [this] { m_compression->refreshGlacier(); };
    return new FileActions(featureContext(), std::move(s), this);
}
