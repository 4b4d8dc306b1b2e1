// The state object's operations for the window shell: the Quick Search
// command, sheet dismissal and the Ask button's engine.
#include "Model/AppState/AppState.h"

#include "Model/Engines/AskEngine.h"

void AppState::openQuickSearch()
{
    m_palette->setPaletteOpen(true);
    paletteRefresh();
}

QString AppState::askEngine() const
{
    // The engine the library chat would start with.
    const QList<ChatEngine> usable = m_assistant->usableEngines();
    const bool onDevice = usable.contains(ChatEngine::onDevice);
    const bool cloud = usable.contains(ChatEngine::cloud);
    return AskEngine::choose(onDevice, cloud, usable.isEmpty() ? QString() : rawValue(usable.first()));
}
