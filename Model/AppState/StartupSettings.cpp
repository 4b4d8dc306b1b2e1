/*
 * Builds the start-up record from the saved settings and derives memory-based defaults from the
 * machine's physical memory. In read, a saved value goes before a default, and text that stands
 * for an enumeration is parsed first, so an unknown name falls back as a missing one does. Only
 * the low-memory default is used by read; the AI summary and summary depth functions are separate
 * calls that take the memory size themselves.
 */
#include "Model/AppState/StartupSettings.h"

#include "Model/Models/SettingsKeys.h"
#include "Platform/Settings.h"

// The limit itself is outside the mode: 8 GiB turns it on, exactly 9 GiB does not.
bool defaultLowMemoryMode(quint64 physicalMemory) { return physicalMemory < MemoryThresholds::lowMemory; }

bool defaultAISummary(bool lowMemoryMode, quint64 physicalMemory)
{
    // Low-memory mode wins over size: a 32 GiB machine with the mode on gets false, while exactly
    // 16 GiB with it off gets true.
    return !lowMemoryMode && physicalMemory >= MemoryThresholds::aiSummary;
}

OnDeviceLLM::SummaryDepth summaryDepthFor(quint64 physicalMemory)
{
    return physicalMemory < MemoryThresholds::deepSummary ? OnDeviceLLM::SummaryDepth::brief
                                                          : OnDeviceLLM::SummaryDepth::deep;
}

StartupSettings StartupSettings::read(const Settings& s, quint64 physicalMemory)
{
    using namespace AppStateTypes;
    namespace K = SettingsKeys;
    namespace B = BrowseSizes;
    StartupSettings r;
    r.screen = s.boolValue(K::onboarded) ? AppScreen::home : AppScreen::onboard;
    // The first fallback covers a missing key, the second a layout name the parser does not know.
    r.findLayout = browseLayoutFromRaw(s.text(K::findLayout).value_or(QString())).value_or(BrowseLayout::list);
    r.browseIconScale = B::stored(s.real(K::browseIconScale), B::iconScaleMin, B::iconScaleMax, B::iconScaleDefault);
    r.browseColumnWidth =
        B::stored(s.real(K::browseColumnWidth), B::columnWidthMin, B::columnWidthMax, B::columnWidthDefault);
    r.browsePreviewWidth =
        B::stored(s.real(K::browsePreviewWidth), B::previewWidthMin, B::previewWidthMax, B::previewWidthDefault);
    r.showBrowsePreview = s.flag(K::showBrowsePreview).value_or(true);
    r.compressToGlacier = s.boolValue(K::compressToGlacier);
    r.keepGlacierOnSourceDrive = s.flag(K::keepGlacierOnSourceDrive).value_or(true);
    r.insightsEngine = chatEngineFromRaw(s.text(K::insightsEngine).value_or(QString())).value_or(ChatEngine::onDevice);
    // Stays optional, so that no saved brand remains distinct from a chosen one.
    r.studioBrandID = s.text(K::studioBrand);
    r.studioEngine = chatEngineFromRaw(s.text(K::studioEngine).value_or(QString())).value_or(ChatEngine::cloud);
    r.aiFeaturesEnabled = s.flag(K::aiFeatures).value_or(true);
    r.vlmEnabled = s.flag(K::vlm).value_or(true);
    r.vlmAutoDescribe = s.flag(K::vlmAuto).value_or(false);
    // A saved choice wins in both directions: a stored false keeps the mode off on an 8 GiB
    // machine.
    r.lowMemoryMode = s.flag(K::lowMem).value_or(defaultLowMemoryMode(physicalMemory));
    r.cloudDownloadEnabled = s.boolValue(K::cloudDownload);
    r.requireIdle = s.flag(K::requireIdle).value_or(true);
    r.recentSearches = s.textList(K::recentSearches).value_or(QStringList());
    r.hotkeyChoice = GlobalHotKey::savedChoice(s);
    r.appearance = appearanceFromRaw(s.text(K::appearance).value_or(QStringLiteral("light"))).value_or(Appearance::light);
    return r;
}
