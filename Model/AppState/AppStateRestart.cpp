// Opening a source in browse mode.
#include "Model/AppState/AppState.h"

void AppState::openSourceInBrowse(const SuggestedRoot& root) { openSourceInBrowse(rootLocation(root)); }

void AppState::openSourceInBrowse(const QString& location)
{
    // Set directly: the Find screen's own refresh would leave browse mode.
    m_shell->setScreen(AppScreen::find);
    m_find->setFindBrowse(true);
    m_find->browseRoot(location);
}
