// Quick access from the palette and the tray panel: what the palette takes
// from the rest of the state.
#include "Model/AppState/AppState.h"

#include <QFileInfo>

PaletteState::Services AppState::paletteServices()
{
    PaletteState::Services s;
    s.search = m_search;
    s.apps = m_apps;
    s.findQuery = [this] {
        SearchPipeline::Query q;
        q.scope = m_find->scopeRootPath();
        q.ftsReady = m_facts->ftsReady();
        q.order = m_find->orderSQL();
        q.offline = m_search->offlineSourcePaths();
        return q;
    };
    s.open = [this](const ScannedFile& file) { m_fileActions->open(file); };
    s.revealInFiles = [this](const ScannedFile& file) { m_fileActions->showInFiles(file.path); };
    s.showInKorvane = [this](const ScannedFile& file) {
        m_fileActions->revealInKorvane(file);
        emit activateRequested();
    };
    return s;
}
