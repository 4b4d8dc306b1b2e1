// The settings keys that the state core reads or writes, spelled once. Every
// reader and writer of one of these keys uses the constant, never a second
// literal. Types, defaults and clamps are applied by StartupSettings and by
// the features that write them.
#pragma once

#include <QString>

namespace SettingsKeys {

inline const QString onboarded = QStringLiteral("korvane.onboarded");
inline const QString walkthroughSeen = QStringLiteral("korvane.walkthroughSeen");
inline const QString findLayout = QStringLiteral("korvane.findLayout");
inline const QString browseIconScale = QStringLiteral("korvane.browseIconScale");
inline const QString browseColumnWidth = QStringLiteral("korvane.browseColumnWidth");
inline const QString browsePreviewWidth = QStringLiteral("korvane.browsePreviewWidth");
inline const QString showBrowsePreview = QStringLiteral("korvane.showBrowsePreview");
inline const QString selectedRoots = QStringLiteral("korvane.selectedRoots");
inline const QString hiddenRoots = QStringLiteral("korvane.hiddenRoots");
inline const QString customGroups = QStringLiteral("korvane.customGroups");
inline const QString sourceLastRefreshed = QStringLiteral("korvane.sourceLastRefreshed");
inline const QString lastAutoRefresh = QStringLiteral("korvane.lastAutoRefresh");
inline const QString cloudMounts = QStringLiteral("korvane.cloudMounts");
inline const QString compressToGlacier = QStringLiteral("korvane.compressToGlacier");
inline const QString keepGlacierOnSourceDrive = QStringLiteral("korvane.keepGlacierOnSourceDrive");
inline const QString insightsEngine = QStringLiteral("korvane.insightsEngine");
inline const QString studioEngine = QStringLiteral("korvane.studioEngine");
inline const QString studioBrand = QStringLiteral("korvane.studio.brand");
inline const QString aiFeatures = QStringLiteral("korvane.aiFeatures");
inline const QString aiSummary = QStringLiteral("korvane.aiSummary");
inline const QString vlm = QStringLiteral("korvane.vlm");
inline const QString vlmAuto = QStringLiteral("korvane.vlmAuto");
inline const QString lowMem = QStringLiteral("korvane.lowMem");
inline const QString cloudDownload = QStringLiteral("korvane.cloudDownload");
inline const QString cloudLLMModel = QStringLiteral("korvane.cloudLLM.model");
inline const QString localModelPath = QStringLiteral("korvane.localModel.path");
inline const QString backgroundEnrich = QStringLiteral("korvane.backgroundEnrich");
inline const QString enrichSchedule = QStringLiteral("korvane.enrichSchedule");
inline const QString requireIdle = QStringLiteral("korvane.requireIdle");
inline const QString recentSearches = QStringLiteral("korvane.recentSearches");
inline const QString globalHotkey = QStringLiteral("korvane.globalHotkey");
inline const QString appearance = QStringLiteral("korvane.appearance");
inline const QString shareGroups = QStringLiteral("korvane.shareGroups");
inline const QString httpEnabled = QStringLiteral("korvane.httpEnabled");
inline const QString aiAccessPermOpen = QStringLiteral("korvane.aiAccess.permOpen");
inline const QString loginDisabledByUser = QStringLiteral("korvane.loginDisabledByUser");
inline const QString loginItemSetup = QStringLiteral("korvane.loginItemSetup");
inline const QString cloudLLMBaseURL = QStringLiteral("korvane.cloudLLM.baseURL");
inline const QString purgedBuildArtifacts = QStringLiteral("korvane.purgedBuildArtifacts.v1");

// "korvane.visited." followed by the decimal raw value of a guided-flow step.
inline QString visited(int flowStepRaw)
{
    return QStringLiteral("korvane.visited.") + QString::number(flowStepRaw);
}

} // namespace SettingsKeys
