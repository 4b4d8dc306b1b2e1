// The settings the state object reads while it is constructed, with their
// defaults, type rules and clamps, read at one moment into one record. A key
// that is absent, or holds a value of another JSON type, gives the default.
#pragma once

#include "Model/Models/StateTypes.h"
#include "Model/Engines/OnDeviceLLM.h"
#include "Model/GlobalHotKey/GlobalHotKey.h"
#include "Model/Window/BrowseSizes.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>

class Settings;

// Physical-memory thresholds that decide three start-up defaults.
namespace MemoryThresholds {
inline constexpr quint64 lowMemory = 9ull << 30;     // below: low-memory mode by default
inline constexpr quint64 aiSummary = 16ull << 30;    // at or above: the AI summary on by default
inline constexpr quint64 deepSummary = 32ull << 30;  // at or above: deep summaries
} // namespace MemoryThresholds

struct StartupSettings {
    AppScreen screen = AppScreen::onboard;
    BrowseLayout findLayout = BrowseLayout::list;
    double browseIconScale = 1.0;
    double browseColumnWidth = 250;
    double browsePreviewWidth = 360;
    bool showBrowsePreview = true;
    bool compressToGlacier = false;
    bool keepGlacierOnSourceDrive = true;
    AppStateTypes::ChatEngine insightsEngine = AppStateTypes::ChatEngine::onDevice;
    std::optional<QString> studioBrandID;
    AppStateTypes::ChatEngine studioEngine = AppStateTypes::ChatEngine::cloud;
    bool aiFeaturesEnabled = true;
    bool vlmEnabled = true;
    bool vlmAutoDescribe = false;
    bool lowMemoryMode = false;
    bool cloudDownloadEnabled = false;
    bool requireIdle = true;
    QStringList recentSearches;
    GlobalHotKey::Choice hotkeyChoice = GlobalHotKey::Choice::optionSpace;
    AppStateTypes::Appearance appearance = AppStateTypes::Appearance::light;

    static StartupSettings read(const Settings& settings, quint64 physicalMemory);
};

// Defaults that depend on the machine's memory.
bool defaultLowMemoryMode(quint64 physicalMemory);
bool defaultAISummary(bool lowMemoryMode, quint64 physicalMemory);
OnDeviceLLM::SummaryDepth summaryDepthFor(quint64 physicalMemory);
