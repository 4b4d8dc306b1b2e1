// What the file actions read of the rest of the application.
#include "Model/AppState/AppState.h"

// Gathers the state objects the file actions work on and builds FileActions from them. The
// pointers are copied as they stand, so those members must be set before this runs.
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
    s.search = m_search;
    s.statistics = m_statistics;
    // Looked up at each call, unlike the pointers above; without m_sources the list is empty.
    s.sourceFolders = [this] { return m_sources ? m_sources->selectedRootPaths() : QStringList(); };
    return new FileActions(featureContext(), std::move(s), this);
}
