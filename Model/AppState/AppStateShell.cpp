// The state object's operations for the window shell: the Quick Search
// command, sheet dismissal and the Ask button's engine.
#include "Model/AppState/AppState.h"

#include "Model/Engines/AskEngine.h"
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
    FileOpener::open(file.path, file.ext, file.isPackage);
}

void AppState::open(const QVariantMap& file)
{
    FileOpener::open(file.value(QStringLiteral("path")).toString(), file.value(QStringLiteral("ext")).toString(),
                     file.value(QStringLiteral("isPackage")).toBool());
}
