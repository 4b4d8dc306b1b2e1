// The state object's operations for the window shell: the Quick Search
// command, sheet dismissal and the Ask button's engine.
#include "Model/AppState/AppState.h"

#include "Model/Engines/AskEngine.h"
#include "Model/Models/FileRowModel.h"
#include "Platform/Desktop/FileOpener.h"

void AppState::openQuickSearch()
{
    m_palette->setPaletteOpen(true);
    paletteRefresh();
}

void AppState::dismissVaultUnlock()
{
    setUnlockVaultPath(std::nullopt);
}

QString AppState::askEngine() const
{
    // Cloud and agent engines join here when their configuration exists.
    return AskEngine::choose(m_enrichment->aiFeaturesEnabled() && llmAvailable(), false, QString());
}

void AppState::open(const ScannedFile& file)
{
    if (openFile)
        openFile(file);
    else
        FileOpener::open(file.path, file.ext, file.isPackage);
}

void AppState::open(const QVariantMap& file) { open(FileRowModel::fromMap(file)); }
