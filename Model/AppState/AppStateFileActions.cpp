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
    s.shell = m_shell;
    s.access = m_access;
    s.enrichment = m_enrichment;
    s.executor = [search = m_search] { return search->executor; };
    // The statistics are made after the file actions.
    s.refreshIndexStats = [this] { m_statistics->refreshIndexStats(); };
    return new FileActions(featureContext(), std::move(s), this);
}
