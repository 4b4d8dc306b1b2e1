// AppState: the one observable application-state object. The application
// creates exactly one, before any window (also in the headless
// --scheduled-slack-sync run), and keeps it for the life of the process. Its
// construction runs the start-up sequence; afterwards every screen reads its
// published properties and calls its methods, and no screen touches the index
// store or a service directly. It lives on the main thread.
//
// QML sees it as the context property `appState` of the engine (set in
// KorvaneApp.cpp):  `appState.screen === "find"`, `appState.goScreen("find")`.
// Properties whose type QML reads directly (flags, numbers, texts, text
// lists) are typed and writable from QML; every other published property is
// offered read-only as a QVariant (AppStateQml.h: enumerations as their raw
// text, absent values as null, records as objects). Change them through the
// invokable methods.
//
// The class is one object; its methods are implemented by feature, one file
// per feature (AppStateNavigation.cpp, AppStateToast.cpp, ...). Each section
// below names its file.
#pragma once

#include "Model/AppState/AppServices.h"
#include "Model/AppState/AppStateQml.h"
#include "Model/AppState/AppStateTypes.h"
#include "Model/AppState/SettingsKeys.h"
#include "Model/AppState/TimerSource.h"
#include "Model/Engines/OnDeviceLLM.h"
#include "Model/GlobalHotKey/GlobalHotKey.h"
#include "Platform/Settings.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <atomic>
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class DeviceWatcher;
class FileScanner;
class MCPHTTPServer;
class SQLiteStore;
class VLMDownloader;
class FileAssistantTools;
class InsightTools;
class StudioTools;

// Declares one published property: the Q_PROPERTY, its storage m_<name> with
// its initial value, the getter <name>(), a setter that stores the value and
// emits <name>Changed() only when it changed, and the change signal.
// KORVANE_PROPERTY is for types QML reads directly (the property is writable
// from QML through the setter); KORVANE_VALUE offers any other type to QML
// read-only as toQml(value). The setter is named by the caller: set<Name>,
// or publish<Name> where a feature's own set<Name> does more than store.
#define KORVANE_PUBLISHED_(Type, name, setter, ...)                                                          \
public:                                                                                                      \
    const Type& name() const { return m_##name; }                                                            \
    void setter(const Type& value)                                                                           \
    {                                                                                                        \
        if (publishValue(m_##name, value))                                                                   \
            Q_EMIT name##Changed();                                                                          \
    }                                                                                                        \
    Q_SIGNAL void name##Changed();                                                                           \
                                                                                                             \
private:                                                                                                     \
    Type m_##name{__VA_ARGS__};

#define KORVANE_PROPERTY(Type, name, setter, ...)                                                            \
    Q_PROPERTY(Type name READ name WRITE setter NOTIFY name##Changed)                                        \
    KORVANE_PUBLISHED_(Type, name, setter, __VA_ARGS__)

#define KORVANE_VALUE(Type, name, setter, ...)                                                               \
    Q_PROPERTY(QVariant name READ name##Qml NOTIFY name##Changed)                                            \
public:                                                                                                      \
    QVariant name##Qml() const { return toQml(m_##name); }                                                   \
    KORVANE_PUBLISHED_(Type, name, setter, __VA_ARGS__)

class AppState : public QObject {
    Q_OBJECT

public:
    // The value types declared with the state object (AppStateTypes.h).
    using Appearance = AppStateTypes::Appearance;
    using ChatEngine = AppStateTypes::ChatEngine;
    using GlacierStatus = AppStateTypes::GlacierStatus;
    using DupMode = AppStateTypes::DupMode;
    using EncTab = AppStateTypes::EncTab;
    using EncMethod = AppStateTypes::EncMethod;
    using PackageScope = AppStateTypes::PackageScope;
    using CompressSource = AppStateTypes::CompressSource;
    using IndexPopupStage = AppStateTypes::IndexPopupStage;
    using DirStatus = AppStateTypes::DirStatus;
    using PendingEnrich = AppStateTypes::PendingEnrich;
    using ShareGroup = AppStateTypes::ShareGroup;
    using SharedDisplayGroup = AppStateTypes::SharedDisplayGroup;
    using PaletteGroup = AppStateTypes::PaletteGroup;
    using VaultInfo = AppStateTypes::VaultInfo;
    using EncItem = AppStateTypes::EncItem;
    using GlacierUnit = AppStateTypes::GlacierUnit;
    using GlacierUnitVM = AppStateTypes::GlacierUnitVM;
    using BrowseDirectoryFacts = AppStateTypes::BrowseDirectoryFacts;
    using BrowseEntry = AppStateTypes::BrowseEntry;
    using PackageItem = AppStateTypes::PackageItem;
    using TrashEntry = AppStateTypes::TrashEntry;
    using StudioImageryPick = AppStateTypes::StudioImageryPick;
    using EnrichComputed = AppStateTypes::EnrichComputed;
    using EnrichOutcome = AppStateTypes::EnrichOutcome;

    // Shapes of the published collections.
    using OptText = std::optional<QString>;
    using OptInt = std::optional<qint64>;
    using OptDate = std::optional<QDateTime>;
    using Files = QList<ScannedFile>;
    using IdSet = QSet<qint64>;
    using TextSet = QSet<QString>;
    using CountMap = QMap<QString, qint64>;
    using TextMap = QMap<QString, QString>;
    using ExtCountsByGroup = QMap<QString, CountMap>;
    using ScoreMap = QMap<qint64, float>;
    using DateMap = QMap<QString, QDateTime>;
    using DirStatusMap = QMap<QString, DirStatus>;
    using DirFactsMap = QMap<QString, BrowseDirectoryFacts>;
    using DirChildrenMap = QMap<QString, QList<DirChild>>;
    // Records of features not built yet travel as variants until their types exist.
    using Pending = QVariant;
    using PendingList = QVariantList;
    using PendingMap = QVariantMap;

    // ---- Construction and start-up (AppState.cpp) ----

    // Runs the whole start-up sequence before it returns. Empty slots of
    // `services` get their defaults. Never fails.
    explicit AppState(AppServices services = AppServices(), QObject* parent = nullptr);
    ~AppState() override;

    // The services the object owns for its whole life.
    SQLiteStore& store() const { return *m_store; }
    FileScanner& scanner() const { return *m_scanner; }
    DeviceWatcher& deviceWatcher() const { return *m_deviceWatcher; }
    VLMDownloader& vlmDownloader() const { return *m_vlmDownloader; }
    MCPHTTPServer& httpServer() const { return *m_httpServer; }
    // The settings file, as a handle.
    Settings& settings() { return m_settings; }
    const AppServices& services() const { return m_services; }

    // Process-wide values set by the construction and read by enrichment.
    static std::atomic<OnDeviceLLM::SummaryDepth> enrichSummaryDepth;
    static std::atomic<bool> vlmBackgroundEnabled;

    // Whether the on-device language model can run here.
    bool llmAvailable() const;

    // ---- Settings (AppStateSettings.cpp) ----

    // Settings keys held as constants (SettingsKeys.h has all of them).
    inline static const QString walkthroughSeenKey = SettingsKeys::walkthroughSeen;
    inline static const QString loginItemSetupKey = SettingsKeys::loginItemSetup;
    inline static const QString loginDisabledKey = SettingsKeys::loginDisabledByUser;
    inline static const QString rootsKey = SettingsKeys::selectedRoots;
    inline static const QString hiddenRootsKey = SettingsKeys::hiddenRoots;
    inline static const QString customGroupsKey = SettingsKeys::customGroups;
    inline static const QString sourceRefreshKey = SettingsKeys::sourceLastRefreshed;
    inline static const QString lastAutoRefreshKey = SettingsKeys::lastAutoRefresh;
    inline static const QString bgEnrichKey = SettingsKeys::backgroundEnrich;
    inline static const QString scheduleKey = SettingsKeys::enrichSchedule;
    inline static const QString httpEnabledKey = SettingsKeys::httpEnabled;
    inline static const QString cloudMountsKey = SettingsKeys::cloudMounts;

    // The keys a migration bundle carries, in order.
    static QStringList settingsKeys();

    // Switches one enrichment option on or off. The AI-summary option (the
    // first) is also saved under "korvane.aiSummary", so the choice survives
    // a restart.
    Q_INVOKABLE void setExtractOptionOn(int index, bool on);
    // Sets the enrichment schedule and saves it under "korvane.enrichSchedule"
    // with the entries "enabled", "start", "end" and "idle".
    Q_INVOKABLE void setSchedule(bool enabled, int start, int end, bool idle);

    // ---- Navigation (AppStateNavigation.cpp) ----

    // Shows a top-level screen and starts the refresh that screen needs.
    void goScreen(AppScreen target);
    Q_INVOKABLE void goScreen(const QString& rawScreen);
    // Moves the guided flow to a step; the first visit of a step opens its
    // information pop-up 0.3 seconds later.
    void go(FlowStep target);
    Q_INVOKABLE void go(int flowStepRaw);
    // Ends the launch splash.
    Q_INVOKABLE void finishLaunch();
    // Browse-view sizes: clamped, published and saved.
    Q_INVOKABLE void bumpIconScale(double delta);
    Q_INVOKABLE void setBrowseColumnWidth(double width);
    Q_INVOKABLE void setBrowsePreviewWidth(double width);
    Q_INVOKABLE void toggleBrowsePreview();
    // The pop-up's view closes it.
    Q_INVOKABLE void dismissInfoPopup();

    // ---- Toasts (AppStateToast.cpp) ----

    // Shows `message` over the main window, replacing any toast; it clears
    // itself 2.3 seconds later if it still shows the same text.
    Q_INVOKABLE void flashToast(const QString& message);

    // ---- Shared helpers (AppStateHelpers.cpp) ----

    // `n` with the current locale's digit grouping.
    static QString grouped(qint64 n);

    // ---- Enrichment (AppStateEnrichment.cpp) ----
    // The work runs on worker threads (Model/Enrichment); these publish it.

    // Enriches `files` on workers sized to the machine and hands the outcomes,
    // in finishing order, to `done` on the main thread (callers then apply them).
    void enrichConcurrently(const QList<ScannedFile>& files, bool useLLM,
                            std::function<void(const QList<EnrichOutcome>&)> done);
    // Applies finished enrichments to the analysed set, the progress counters
    // and the results feed.
    void ingestEnrichOutcomes(const QList<EnrichOutcome>& outcomes);
    // Enriches one file now, outside the queue, and refreshes its details.
    void enrichDetailFile(const ScannedFile& file);
    // Images, plain text and PDFs can be analysed deeper; folders and Office files not.
    bool canDeepDive(const ScannedFile& file) const;
    // The refusal to show for a deep dive, or nothing.
    std::optional<QString> deepDiveUnavailableReason(const ScannedFile& file) const;
    // Writes a longer briefing of the file and saves it as its summary.
    void deepDiveDetail(const ScannedFile& file);

    // ---- Operations of features built later (AppStateNotBuilt.cpp) ----
    // Start-up and navigation call these; each feature's own file replaces them.

    void loadRoots();
    void loadCustomGroups();
    Q_INVOKABLE void refreshIndexStats();
    Q_INVOKABLE void refreshResults();
    void paletteRefresh();
    void refreshSourceConnectivity();
    void loadInstalledApps();
    void refreshExternalDrives();
    Q_INVOKABLE void loadCleanup();
    Q_INVOKABLE void refreshCleanupSpace();
    Q_INVOKABLE void refreshTrashInfo();
    Q_INVOKABLE void reloadCleanupRows();
    Q_INVOKABLE void refreshGlacier();
    void setupHTTPStatus();
    void loadMCPEnabled();
    void loadLibraryMeta();
    Q_INVOKABLE void refreshLocalClients();
    void checkFullDiskAccess();
    void loadSchedule();
    void startScheduleTimer();
    bool enrichmentAllowedNow() const;
    void startBackgroundEnrich();
    void startVLMDeepPass();
    Q_INVOKABLE void refreshEnrichTodo();
    Q_INVOKABLE void refreshCollections();
    Q_INVOKABLE void prepareInsights();
    Q_INVOKABLE void prepareStudio();

    // ==== Published state, by feature ====

    // -- Navigation, layout and the shell
    KORVANE_VALUE(FlowStep, step, setStep, FlowStep::welcome)
    KORVANE_VALUE(AppScreen, screen, setScreen, AppScreen::onboard)
    KORVANE_PROPERTY(bool, moreMenuOpen, setMoreMenuOpen, false)
    KORVANE_PROPERTY(bool, findBrowse, setFindBrowse, false)
    KORVANE_VALUE(BrowseLayout, findLayout, setFindLayout, BrowseLayout::list)
    KORVANE_PROPERTY(double, browseIconScale, publishBrowseIconScale, 1.0)
    KORVANE_PROPERTY(double, browseColumnWidth, publishBrowseColumnWidth, 250)
    KORVANE_PROPERTY(double, browsePreviewWidth, publishBrowsePreviewWidth, 360)
    KORVANE_PROPERTY(bool, showBrowsePreview, setShowBrowsePreview, true)
    KORVANE_VALUE(OptText, toastMsg, setToastMsg)
    KORVANE_PROPERTY(bool, showWalkthrough, setShowWalkthrough, false)
    KORVANE_PROPERTY(qint64, walkthroughStep, setWalkthroughStep, 0)
    KORVANE_VALUE(std::optional<FlowStep>, infoPopupStep, setInfoPopupStep)
    KORVANE_PROPERTY(bool, launching, setLaunching, true)
    KORVANE_VALUE(OptText, finderToast, setFinderToast)
    KORVANE_VALUE(Appearance, appearance, publishAppearance, Appearance::light)
    KORVANE_VALUE(GlobalHotKey::Choice, hotkeyChoice, setHotkeyChoice, GlobalHotKey::Choice::optionSpace)
    KORVANE_PROPERTY(bool, hotkeyConflict, setHotkeyConflict, false)
    KORVANE_PROPERTY(bool, hasFullDiskAccess, setHasFullDiskAccess, false)
    KORVANE_PROPERTY(bool, launchAtLogin, publishLaunchAtLogin, false)

    // -- Index store and statistics
    KORVANE_PROPERTY(qint64, dbSizeBytes, setDbSizeBytes, 0)
    KORVANE_PROPERTY(qint64, totalIndexed, setTotalIndexed, 0)
    KORVANE_VALUE(CountMap, groupCounts, setGroupCounts)
    KORVANE_VALUE(CountMap, rootCounts, setRootCounts)
    KORVANE_VALUE(CountMap, rootEnriched, setRootEnriched)
    KORVANE_VALUE(CountMap, rootBytes, setRootBytes)
    KORVANE_VALUE(CountMap, rootRecentBytes, setRootRecentBytes)
    KORVANE_VALUE(CountMap, scopedGroupCounts, setScopedGroupCounts)
    KORVANE_PROPERTY(bool, ftsReady, setFtsReady, false)
    KORVANE_PROPERTY(bool, hasEmbeddings, setHasEmbeddings, false)
    KORVANE_VALUE(IdSet, analyzedIds, setAnalyzedIds)

    // -- Sources and scanning
    KORVANE_VALUE(QList<SuggestedRoot>, roots, setRoots)
    KORVANE_VALUE(TextSet, hiddenRootPaths, setHiddenRootPaths)
    KORVANE_PROPERTY(bool, scanning, setScanning, false)
    KORVANE_VALUE(QList<CustomGroup>, customGroups, setCustomGroups)
    KORVANE_PROPERTY(bool, optimizing, setOptimizing, false)
    KORVANE_VALUE(OptText, indexingFolder, setIndexingFolder)
    KORVANE_PROPERTY(bool, indexPopupOpen, setIndexPopupOpen, false)
    KORVANE_VALUE(IndexPopupStage, indexPopupStage, setIndexPopupStage, IndexPopupStage::indexing)
    KORVANE_PROPERTY(QString, indexPopupName, setIndexPopupName)
    KORVANE_PROPERTY(QString, indexPopupPath, setIndexPopupPath)
    KORVANE_PROPERTY(qint64, indexPopupCount, setIndexPopupCount, 0)
    KORVANE_PROPERTY(QString, indexPopupCurrent, setIndexPopupCurrent)
    KORVANE_PROPERTY(bool, autoIndexing, setAutoIndexing, false)
    KORVANE_VALUE(OptDate, lastIndexRefresh, setLastIndexRefresh)
    KORVANE_VALUE(OptText, refreshingPath, setRefreshingPath)
    KORVANE_PROPERTY(qint64, refreshingCount, setRefreshingCount, 0)
    KORVANE_VALUE(DateMap, sourceLastRefreshed, setSourceLastRefreshed)

    // -- Search, browse and palette
    KORVANE_PROPERTY(QString, searchText, setSearchText)
    KORVANE_VALUE(OptText, typeFilter, setTypeFilter)
    KORVANE_VALUE(OptText, extFilter, setExtFilter)
    KORVANE_VALUE(CountMap, searchFacetGroups, setSearchFacetGroups)
    KORVANE_VALUE(ExtCountsByGroup, searchFacetExts, setSearchFacetExts)
    KORVANE_VALUE(IdSet, selectedResultIDs, setSelectedResultIDs)
    KORVANE_VALUE(OptText, selectionBusy, setSelectionBusy)
    KORVANE_VALUE(OptText, scopeRootPath, setScopeRootPath)
    KORVANE_VALUE(OptText, sourceScope, setSourceScope)
    KORVANE_VALUE(OptInt, selectedFileID, setSelectedFileID)
    KORVANE_VALUE(std::optional<ScannedFile>, selectedFileObj, setSelectedFileObj)
    KORVANE_VALUE(IdSet, nominated, setNominated)
    KORVANE_VALUE(Files, displayResults, setDisplayResults)
    KORVANE_PROPERTY(qint64, resultCount, setResultCount, 0)
    KORVANE_PROPERTY(bool, resultsCapped, setResultsCapped, false)
    KORVANE_VALUE(SortField, sortField, setSortField, SortField::modified)
    KORVANE_PROPERTY(bool, sortAscending, setSortAscending, false)
    KORVANE_PROPERTY(bool, userSorted, setUserSorted, false)
    KORVANE_PROPERTY(QString, submittedQuery, setSubmittedQuery)
    KORVANE_VALUE(TextSet, offlineSourcePaths, setOfflineSourcePaths)
    KORVANE_VALUE(Files, installedApps, setInstalledApps)
    KORVANE_VALUE(OptText, browsePath, setBrowsePath)
    KORVANE_VALUE(Files, browseChildren, setBrowseChildren)
    KORVANE_VALUE(OptText, pendingRevealPath, setPendingRevealPath)
    KORVANE_VALUE(OptText, revealedPath, setRevealedPath)
    KORVANE_VALUE(DirStatusMap, dirStatus, setDirStatus)
    KORVANE_VALUE(QList<BrowseEntry>, browseEntries, setBrowseEntries)
    KORVANE_VALUE(DirFactsMap, browseDirectoryFacts, setBrowseDirectoryFacts)
    KORVANE_VALUE(TextSet, browseDirectoryFactsLoading, setBrowseDirectoryFactsLoading)
    KORVANE_VALUE(IdSet, searchSelected, setSearchSelected)
    KORVANE_VALUE(SearchMode, searchMode, setSearchMode, SearchMode::precise)
    KORVANE_VALUE(ScoreMap, semanticScores, setSemanticScores)
    KORVANE_PROPERTY(QStringList, aiKeywords, setAiKeywords)
    KORVANE_PROPERTY(bool, aiThinking, setAiThinking, false)
    KORVANE_PROPERTY(QStringList, recentSearches, setRecentSearches)
    KORVANE_PROPERTY(bool, paletteOpen, setPaletteOpen, false)
    KORVANE_PROPERTY(QString, paletteQuery, setPaletteQuery)
    KORVANE_VALUE(std::optional<ScannedFile>, paletteTopHit, setPaletteTopHit)
    KORVANE_VALUE(QList<PaletteGroup>, paletteGroups, setPaletteGroups)
    KORVANE_VALUE(Files, paletteFlat, setPaletteFlat)
    KORVANE_PROPERTY(qint64, paletteTotal, setPaletteTotal, 0)
    KORVANE_PROPERTY(qint64, paletteSelection, setPaletteSelection, 0)

    // -- File detail
    KORVANE_VALUE(std::optional<ScannedFile>, detailFile, setDetailFile)
    KORVANE_PROPERTY(QStringList, detailUserTags, setDetailUserTags)
    KORVANE_PROPERTY(bool, detailEnriching, setDetailEnriching, false)
    KORVANE_PROPERTY(bool, detailDeepDiving, setDetailDeepDiving, false)
    KORVANE_VALUE(OptText, detailDeepText, setDetailDeepText)
    KORVANE_VALUE(OptInt, detailDeepFileID, setDetailDeepFileID)
    KORVANE_VALUE(std::optional<ImageMeta>, selectedImageMeta, setSelectedImageMeta)
    KORVANE_VALUE(std::optional<SelectedAnalysis>, selectedAnalysis, setSelectedAnalysis)
    KORVANE_PROPERTY(bool, selectedEmbedded, setSelectedEmbedded, false)

    // -- Collections
    KORVANE_VALUE(QList<FileCollection>, collections, setCollections)
    KORVANE_VALUE(OptText, selectedCollectionID, setSelectedCollectionID)
    KORVANE_VALUE(QList<CollectionItem>, collectionItems, setCollectionItems)
    KORVANE_VALUE(TextSet, collectionSelectedPaths, setCollectionSelectedPaths)
    KORVANE_VALUE(OptText, collectionBusy, setCollectionBusy)

    // -- Content enrichment
    KORVANE_PROPERTY(bool, enrichConfigOpen, setEnrichConfigOpen, false)
    KORVANE_VALUE(TextSet, enrichTypeGroups, setEnrichTypeGroups)
    KORVANE_VALUE(OptText, enrichFocusPath, setEnrichFocusPath)
    KORVANE_PROPERTY(qint64, enrichUniverseTotal, setEnrichUniverseTotal, 0)
    KORVANE_PROPERTY(qint64, enrichUniverseReady, setEnrichUniverseReady, 0)
    KORVANE_PROPERTY(bool, enrichKickingOff, setEnrichKickingOff, false)
    KORVANE_VALUE(QList<ExtractOption>, extractOptions, setExtractOptions)
    KORVANE_PROPERTY(bool, aiFeaturesEnabled, setAiFeaturesEnabled, true)
    KORVANE_PROPERTY(bool, vlmEnabled, setVlmEnabled, true)
    KORVANE_VALUE(std::optional<double>, vlmProgress, setVlmProgress)
    KORVANE_PROPERTY(bool, vlmInstallReady, setVlmInstallReady, false)
    KORVANE_PROPERTY(bool, vlmAutoDescribe, setVlmAutoDescribe, false)
    KORVANE_PROPERTY(qint64, vlmModelSize, setVlmModelSize, 0)
    KORVANE_PROPERTY(bool, vlmPassRunning, setVlmPassRunning, false)
    KORVANE_PROPERTY(bool, lowMemoryMode, publishLowMemoryMode, false)
    KORVANE_PROPERTY(bool, cloudDownloadEnabled, setCloudDownloadEnabled, false)
    KORVANE_PROPERTY(qint64, appMemoryBytes, setAppMemoryBytes, 0)
    KORVANE_PROPERTY(bool, backgroundEnrich, publishBackgroundEnrich, true)
    KORVANE_PROPERTY(bool, bgRunning, setBgRunning, false)
    KORVANE_PROPERTY(qint64, bgDoneSession, setBgDoneSession, 0)
    KORVANE_PROPERTY(qint64, bgRemaining, setBgRemaining, 0)
    KORVANE_PROPERTY(qint64, bgTotalEnriched, setBgTotalEnriched, 0)
    KORVANE_PROPERTY(bool, scheduleEnabled, setScheduleEnabled, false)
    KORVANE_PROPERTY(qint64, scheduleStart, setScheduleStart, 1)
    KORVANE_PROPERTY(qint64, scheduleEnd, setScheduleEnd, 5)
    KORVANE_PROPERTY(bool, scheduleRequireIdle, setScheduleRequireIdle, true)
    KORVANE_PROPERTY(bool, scheduleActiveNow, setScheduleActiveNow, false)
    KORVANE_PROPERTY(bool, requireIdle, publishRequireIdle, true)
    KORVANE_PROPERTY(bool, enrichPaused, setEnrichPaused, false)
    KORVANE_VALUE(QList<EnrichResult>, enrichResults, setEnrichResults)
    KORVANE_PROPERTY(bool, enrichFeedOpen, setEnrichFeedOpen, false)
    KORVANE_PROPERTY(qint64, enrichFeedShown, setEnrichFeedShown, 10)
    KORVANE_PROPERTY(bool, enrichRunning, setEnrichRunning, false)
    KORVANE_VALUE(OptText, enrichScopePath, setEnrichScopePath)
    KORVANE_PROPERTY(qint64, enrichTodo, setEnrichTodo, 0)
    KORVANE_PROPERTY(qint64, enrichTotal, setEnrichTotal, 0)
    KORVANE_PROPERTY(qint64, enrichDone, setEnrichDone, 0)
    KORVANE_VALUE(QList<EnrichJob>, enrichQueue, setEnrichQueue)

    // -- Chat and file assistant
    KORVANE_PROPERTY(bool, chatOpen, setChatOpen, false)
    KORVANE_PROPERTY(QString, chatKind, setChatKind, QStringLiteral("Chat with file"))
    KORVANE_PROPERTY(QString, chatTitle, setChatTitle)
    KORVANE_VALUE(QList<ChatMsg>, chatMessages, setChatMessages)
    KORVANE_PROPERTY(bool, chatThinking, setChatThinking, false)
    KORVANE_VALUE(ChatEngine, chatEngine, publishChatEngine, ChatEngine::onDevice)
    KORVANE_VALUE(Pending, assistantResultSet, setAssistantResultSet)
    KORVANE_VALUE(Pending, assistantActionPlan, setAssistantActionPlan)
    KORVANE_PROPERTY(bool, assistantActionBusy, setAssistantActionBusy, false)
    KORVANE_VALUE(std::optional<QUuid>, assistantExecutingPlanID, setAssistantExecutingPlanID)
    KORVANE_VALUE(PendingList, assistantReceipts, setAssistantReceipts)
    KORVANE_PROPERTY(QStringList, chatActivity, setChatActivity)
    KORVANE_VALUE(Pending, assistantPendingClarification, setAssistantPendingClarification)
    KORVANE_VALUE(Pending, assistantLastInterpretation, setAssistantLastInterpretation)
    KORVANE_VALUE(Pending, assistantSession, setAssistantSession)

    // -- Insights
    KORVANE_VALUE(QList<ChatMsg>, insightsMessages, setInsightsMessages)
    KORVANE_PROPERTY(bool, insightsThinking, setInsightsThinking, false)
    KORVANE_VALUE(ChatEngine, insightsEngine, publishInsightsEngine, ChatEngine::onDevice)
    KORVANE_PROPERTY(QStringList, insightsActivity, setInsightsActivity)
    KORVANE_VALUE(Files, insightsFiles, setInsightsFiles)
    KORVANE_VALUE(IdSet, insightsSelected, setInsightsSelected)

    // -- Studio
    KORVANE_VALUE(PendingList, brandKits, setBrandKits)
    KORVANE_VALUE(OptText, studioBrandID, setStudioBrandID)
    KORVANE_VALUE(QList<ChatMsg>, studioMessages, setStudioMessages)
    KORVANE_PROPERTY(bool, studioThinking, setStudioThinking, false)
    KORVANE_VALUE(Files, studioSources, setStudioSources)
    KORVANE_VALUE(ChatEngine, studioEngine, publishStudioEngine, ChatEngine::cloud)
    KORVANE_PROPERTY(QStringList, studioVersions, setStudioVersions)
    KORVANE_PROPERTY(qint64, studioVersionIx, setStudioVersionIx, -1)
    KORVANE_PROPERTY(QStringList, studioVersionNotes, setStudioVersionNotes)
    KORVANE_PROPERTY(QString, studioLiveHTML, setStudioLiveHTML)
    KORVANE_PROPERTY(QString, studioProgress, setStudioProgress)
    KORVANE_PROPERTY(QStringList, studioActivity, setStudioActivity)
    KORVANE_PROPERTY(QStringList, studioPlan, setStudioPlan)
    KORVANE_PROPERTY(qint64, studioPlanDone, setStudioPlanDone, 0)
    KORVANE_VALUE(OptText, studioMapStyling, setStudioMapStyling)
    KORVANE_VALUE(PendingList, studioProjects, setStudioProjects)
    KORVANE_VALUE(OptText, studioProjectID, setStudioProjectID)
    KORVANE_PROPERTY(QStringList, studioMedia, setStudioMedia)
    KORVANE_PROPERTY(QStringList, studioPendingShots, setStudioPendingShots)
    KORVANE_PROPERTY(QString, studioDocName, setStudioDocName)
    KORVANE_VALUE(Pending, studioPage, setStudioPage)

    // -- AI access and the HTTP bridge
    KORVANE_VALUE(QList<ShareGroup>, shareGroups, setShareGroups)
    KORVANE_PROPERTY(bool, aiAccessGrid, setAiAccessGrid, false)
    KORVANE_VALUE(QList<SharedDisplayGroup>, sharedGroupsCache, setSharedGroupsCache)
    KORVANE_VALUE(Files, looseSharedFiles, setLooseSharedFiles)
    KORVANE_PROPERTY(bool, mcpEnabled, setMcpEnabled, true)
    KORVANE_PROPERTY(bool, libraryMetaEnabled, setLibraryMetaEnabled, false)
    KORVANE_VALUE(PendingList, localClients, setLocalClients)
    KORVANE_PROPERTY(bool, httpRunning, setHttpRunning, false)
    KORVANE_PROPERTY(QString, httpURL, setHttpURL)
    KORVANE_PROPERTY(QString, httpToken, setHttpToken)
    KORVANE_PROPERTY(bool, chatGPTGuideOpen, setChatGPTGuideOpen, false)

    // -- Library cleanup, duplicates and folder sizes
    KORVANE_VALUE(std::optional<CleanupData>, cleanupData, setCleanupData)
    KORVANE_PROPERTY(bool, cleanupLoading, setCleanupLoading, false)
    KORVANE_VALUE(IdSet, cleanupSelected, setCleanupSelected)
    KORVANE_VALUE(QList<TrashEntry>, trashEntries, setTrashEntries)
    KORVANE_PROPERTY(qint64, trashBytes, setTrashBytes, 0)
    KORVANE_PROPERTY(bool, trashLoading, setTrashLoading, false)
    KORVANE_PROPERTY(bool, trashUnreadable, setTrashUnreadable, false)
    KORVANE_PROPERTY(bool, trashListOpen, setTrashListOpen, false)
    KORVANE_PROPERTY(bool, trashEmptying, setTrashEmptying, false)
    KORVANE_VALUE(QList<SemDupGroup>, semDupGroups, setSemDupGroups)
    KORVANE_PROPERTY(bool, semDupScanning, setSemDupScanning, false)
    KORVANE_PROPERTY(bool, semDupScanned, setSemDupScanned, false)
    KORVANE_VALUE(OptText, libraryScope, setLibraryScope)
    KORVANE_PROPERTY(QString, libraryScopeName, setLibraryScopeName)
    KORVANE_VALUE(QList<AStat>, libraryByType, setLibraryByType)
    KORVANE_PROPERTY(qint64, libraryBytes, setLibraryBytes, 0)
    KORVANE_PROPERTY(qint64, libraryFiles, setLibraryFiles, 0)
    KORVANE_VALUE(OptText, cleanupScope, setCleanupScope)
    KORVANE_PROPERTY(QString, cleanupScopeName, setCleanupScopeName)
    KORVANE_VALUE(CleanupSort, cleanupSort, setCleanupSort, CleanupSort::largest)
    KORVANE_VALUE(OptText, cleanupTypeFilter, setCleanupTypeFilter)
    KORVANE_PROPERTY(double, cleanupMinGB, setCleanupMinGB, 0)
    KORVANE_PROPERTY(qint64, cleanupNotOpenedMonths, setCleanupNotOpenedMonths, 0)
    KORVANE_VALUE(Files, cleanupRows, setCleanupRows)
    KORVANE_VALUE(IdSet, trashDepartingIDs, setTrashDepartingIDs)
    KORVANE_VALUE(QList<DupGroup>, dupGroups, setDupGroups)
    KORVANE_PROPERTY(bool, dupScanning, setDupScanning, false)
    KORVANE_VALUE(OptText, dupStatus, setDupStatus)
    KORVANE_PROPERTY(qint64, dupReclaimable, setDupReclaimable, 0)
    KORVANE_VALUE(DupMode, dupMode, setDupMode, DupMode::exact)
    KORVANE_VALUE(std::optional<DupMode>, cleanupDupMode, publishCleanupDupMode)
    KORVANE_VALUE(DirChildrenMap, dirChildren, setDirChildren)
    KORVANE_VALUE(TextSet, dirExpanded, setDirExpanded)
    KORVANE_VALUE(TextSet, dirLoading, setDirLoading)
    KORVANE_VALUE(std::optional<DirChild>, dirSelected, setDirSelected)
    KORVANE_PROPERTY(bool, dirSortByGrowth, publishDirSortByGrowth, false)
    KORVANE_VALUE(CountMap, dirShown, setDirShown)

    // -- Compression, Glacier, optimise and archives
    KORVANE_PROPERTY(bool, compressSheetOpen, setCompressSheetOpen, false)
    KORVANE_PROPERTY(qint64, compressSheetCount, setCompressSheetCount, 0)
    KORVANE_PROPERTY(bool, compressing, setCompressing, false)
    KORVANE_PROPERTY(QString, compressStatus, setCompressStatus)
    KORVANE_PROPERTY(qint64, compressTotal, setCompressTotal, 0)
    KORVANE_PROPERTY(qint64, compressDone, setCompressDone, 0)
    KORVANE_PROPERTY(QString, compressCurrent, setCompressCurrent)
    KORVANE_PROPERTY(qint64, compressCurrentSize, setCompressCurrentSize, 0)
    KORVANE_PROPERTY(qint64, compressOutBytes, setCompressOutBytes, 0)
    KORVANE_PROPERTY(qint64, compressSaved, setCompressSaved, 0)
    KORVANE_VALUE(OptDate, compressFileStart, setCompressFileStart)
    KORVANE_PROPERTY(bool, compressFinished, setCompressFinished, false)
    KORVANE_PROPERTY(bool, compressToGlacier, setCompressToGlacier, false)
    KORVANE_PROPERTY(bool, keepGlacierOnSourceDrive, setKeepGlacierOnSourceDrive, true)
    KORVANE_VALUE(QList<GlacierItem>, glacierItems, setGlacierItems)
    KORVANE_PROPERTY(qint64, glacierCount, setGlacierCount, 0)
    KORVANE_PROPERTY(qint64, glacierOrigBytes, setGlacierOrigBytes, 0)
    KORVANE_PROPERTY(qint64, glacierCompBytes, setGlacierCompBytes, 0)
    KORVANE_PROPERTY(bool, glacierBusy, setGlacierBusy, false)
    KORVANE_VALUE(OptText, glacierStatus, setGlacierStatus)
    KORVANE_PROPERTY(double, compressThresholdGB, setCompressThresholdGB, 1.0)
    KORVANE_PROPERTY(qint64, bigTabularCount, setBigTabularCount, 0)
    KORVANE_PROPERTY(qint64, bigTabularBytes, setBigTabularBytes, 0)
    KORVANE_VALUE(IdSet, glacierDepartingIDs, setGlacierDepartingIDs)
    KORVANE_VALUE(QList<DriveInfo>, externalDrives, setExternalDrives)
    KORVANE_VALUE(OptText, optimizeDrive, setOptimizeDrive)
    KORVANE_PROPERTY(qint64, optimizeIndexedCount, setOptimizeIndexedCount, 0)
    KORVANE_VALUE(Pending, driveManifest, setDriveManifest)
    KORVANE_VALUE(TextSet, archivedPaths, setArchivedPaths)
    KORVANE_VALUE(OptText, driveGlacierEstimate, setDriveGlacierEstimate)
    KORVANE_PROPERTY(bool, driveEstimating, setDriveEstimating, false)
    KORVANE_PROPERTY(bool, reorganizing, setReorganizing, false)
    KORVANE_VALUE(OptText, reorgStatus, setReorgStatus)
    KORVANE_PROPERTY(qint64, reorgProgress, setReorgProgress, 0)
    KORVANE_PROPERTY(qint64, reorgTotal, setReorgTotal, 0)
    KORVANE_PROPERTY(bool, glacierizing, setGlacierizing, false)
    KORVANE_VALUE(OptText, glacierizeStatus, setGlacierizeStatus)
    KORVANE_PROPERTY(qint64, glacierizeProgress, setGlacierizeProgress, 0)
    KORVANE_PROPERTY(qint64, glacierizeTotal, setGlacierizeTotal, 0)
    KORVANE_VALUE(QList<GlacierUnitVM>, glacierUnits, setGlacierUnits)
    KORVANE_PROPERTY(bool, archiveBrowseOpen, setArchiveBrowseOpen, false)
    KORVANE_PROPERTY(QString, archiveBrowseName, setArchiveBrowseName)
    KORVANE_PROPERTY(QStringList, archiveBrowseEntries, setArchiveBrowseEntries)
    KORVANE_PROPERTY(bool, archiveBrowseLoading, setArchiveBrowseLoading, false)
    KORVANE_VALUE(QList<DriveArchive>, driveArchives, setDriveArchives)
    KORVANE_VALUE(OptText, unGlaciering, setUnGlaciering)
    KORVANE_PROPERTY(double, unGlacierFrac, setUnGlacierFrac, 0)
    KORVANE_PROPERTY(qint64, unGlacierBytes, setUnGlacierBytes, 0)
    KORVANE_PROPERTY(bool, archiveSheetOpen, setArchiveSheetOpen, false)
    KORVANE_PROPERTY(bool, archiving, setArchiving, false)
    KORVANE_PROPERTY(QString, archiveName, setArchiveName)
    KORVANE_VALUE(OptDate, archiveStartedAt, setArchiveStartedAt)

    // -- Transfer bundles
    KORVANE_PROPERTY(bool, packageOpen, setPackageOpen, false)
    KORVANE_PROPERTY(qint64, packageTab, setPackageTab, 0)
    KORVANE_PROPERTY(bool, packaging, setPackaging, false)
    KORVANE_PROPERTY(qint64, packageDone, setPackageDone, 0)
    KORVANE_PROPERTY(qint64, packageTotal, setPackageTotal, 0)
    KORVANE_PROPERTY(QString, packageStatus, setPackageStatus)
    KORVANE_VALUE(OptText, packageResultPath, setPackageResultPath)
    KORVANE_PROPERTY(bool, packageCompressing, setPackageCompressing, false)
    KORVANE_PROPERTY(double, packageCompressFrac, setPackageCompressFrac, 0)
    KORVANE_PROPERTY(bool, packageIncludeDB, setPackageIncludeDB, true)
    KORVANE_VALUE(QList<PackageItem>, packageItems, setPackageItems)
    KORVANE_PROPERTY(bool, packageEnrichFirst, setPackageEnrichFirst, true)
    KORVANE_PROPERTY(bool, importing, setImporting, false)
    KORVANE_PROPERTY(QString, importStatus, setImportStatus)
    KORVANE_VALUE(OptText, importResult, setImportResult)

    // -- Vaults and protected files
    KORVANE_VALUE(QList<EncItem>, encItems, setEncItems)
    KORVANE_VALUE(EncMethod, encMethod, setEncMethod, EncMethod::passwords)
    KORVANE_PROPERTY(QStringList, encPasswords, setEncPasswords, QString(), QString(), QString())
    KORVANE_PROPERTY(bool, encrypting, setEncrypting, false)
    KORVANE_VALUE(OptText, encStatus, setEncStatus)
    KORVANE_VALUE(QList<VaultInfo>, vaults, setVaults)
    KORVANE_VALUE(OptText, unlockVaultPath, setUnlockVaultPath)
    KORVANE_PROPERTY(QString, unlockVaultName, setUnlockVaultName)
    KORVANE_PROPERTY(QStringList, unlockPasswords, setUnlockPasswords, QString(), QString(), QString())
    KORVANE_PROPERTY(bool, unlocking, setUnlocking, false)
    KORVANE_VALUE(EncTab, encTab, setEncTab, EncTab::vault)
    KORVANE_PROPERTY(QString, quickPassword, setQuickPassword)
    KORVANE_PROPERTY(bool, quickLocking, setQuickLocking, false)
    KORVANE_VALUE(OptText, quickStatus, setQuickStatus)
    KORVANE_VALUE(PendingList, protectedItems, setProtectedItems)
    KORVANE_PROPERTY(bool, registryUnlocked, setRegistryUnlocked, false)

    // -- Cloud drives
    KORVANE_PROPERTY(bool, rcloneReady, setRcloneReady, false)
    KORVANE_PROPERTY(bool, macfuseReady, setMacfuseReady, false)
    KORVANE_PROPERTY(bool, fuseTReady, setFuseTReady, false)
    KORVANE_VALUE(PendingList, cloudRemotes, setCloudRemotes)
    KORVANE_VALUE(TextSet, cloudMounted, setCloudMounted)
    KORVANE_VALUE(OptText, cloudBusy, setCloudBusy)
    KORVANE_VALUE(Pending, cloudAddProvider, setCloudAddProvider)
    KORVANE_PROPERTY(QString, cloudAddName, setCloudAddName)
    KORVANE_VALUE(TextMap, cloudAddFields, setCloudAddFields)
    KORVANE_PROPERTY(bool, cloudAdding, setCloudAdding, false)
    KORVANE_VALUE(OptText, cloudAddError, setCloudAddError)
    KORVANE_PROPERTY(bool, depInstalling, setDepInstalling, false)
    KORVANE_PROPERTY(QStringList, depLog, setDepLog)

    // -- Slack sync
    KORVANE_VALUE(PendingMap, slackConnections, setSlackConnections)
    KORVANE_VALUE(PendingMap, slackWorkspaces, setSlackWorkspaces)
    KORVANE_VALUE(PendingMap, slackChannelsByTeam, setSlackChannelsByTeam)
    KORVANE_PROPERTY(bool, slackConnecting, setSlackConnecting, false)
    KORVANE_VALUE(TextSet, slackLoadingTeams, setSlackLoadingTeams)
    KORVANE_VALUE(TextSet, slackSyncingTeams, setSlackSyncingTeams)
    KORVANE_VALUE(PendingMap, slackSyncProgressByTeam, setSlackSyncProgressByTeam)
    KORVANE_VALUE(TextMap, slackSyncErrorsByTeam, setSlackSyncErrorsByTeam)
    KORVANE_VALUE(OptText, slackPickerTeamID, setSlackPickerTeamID)
    KORVANE_PROPERTY(bool, slackSyncAllRunning, setSlackSyncAllRunning, false)

public:
    // ==== Private working state, by feature (announces nothing) ====
    // Public so that every feature's file and its tests can reach it; screens
    // use only the published properties above.

    // Navigation and the shell
    QFuture<void> hotkeyPollTask;

    // Index store and statistics
    bool statsRefreshing = false;
    bool statsRefreshAgain = false;
    QList<QMetaObject::Connection> bag; // the start-up subscriptions

    // Sources and scanning
    std::optional<qint64> activeScanId;
    qint64 lastScanId = 0;
    // Colours offered for custom groups, as (name, RRGGBB).
    inline static const QList<std::pair<QString, QString>> groupPalette = {
        {"Aurora", "1FE6B5"}, {"Sky", "5ABFFF"},    {"Violet", "C77DFF"},
        {"Solar", "F5C84B"},  {"Signal", "FF5A4D"}, {"Blush", "FF8DA0"},
        {"Indigo", "6E8BFF"}, {"Emerald", "46D39A"}, {"Tan", "C9975A"}};
    std::unique_ptr<TimerSource::Handle> autoIndexTimer;
    qint64 autoScanRemaining = 0;
    qint64 refreshCumBase = 0;
    qint64 refreshCumLast = 0;
    double autoRefreshInterval = 86400;
    qint64 multiScanRemaining = 0;

    // Search, browse and palette
    qint64 facetSeq = 0;
    QString lastFacetKey;
    bool suppressFilterRefresh = false;
    std::optional<qint64> browseAnchorIndex;
    qint64 searchSeq = 0;
    inline static const QStringList paletteCategoryOrder = {
        "Applications", "PDF", "Documents", "Spreadsheets", "Images", "Design",
        "RAW",          "Data", "Code",     "Archives",     "Packages", "Other"};
    qint64 paletteSeq = 0;

    // Content enrichment
    std::optional<PendingEnrich> pendingEnrich;
    qint64 vlmPassToken = 0;
    qint64 enrichToken = 0;
    qint64 bgToken = 0;
    std::unique_ptr<TimerSource::Handle> scheduleTimer;
    double idleThreshold = 300;
    bool resumeBgAfterPause = false;
    std::optional<QUuid> activeJobID;
    bool bgPausedForQueue = false;

    // Chat and file assistant
    QVariant chatSession;
    Files chatScopeFiles;
    Files chatResultFiles;
    std::shared_ptr<FileAssistantTools> fileAssistantTools;
    QString assistantShareTarget = QStringLiteral("Claude");
    QString assistantLastRequest;
    std::optional<QString> assistantCurrentFolderPath;
    QVariantList chatCloudHistory;

    // Insights
    QVariant insightsSession;
    QVariantList insightsCloudHistory;
    std::shared_ptr<InsightTools> insightTools;

    // Studio
    Files studioPendingHandoffFiles;
    std::optional<QString> studioPendingBrief;
    QDateTime studioLivePush = QDateTime::fromSecsSinceEpoch(-62135596800LL, Qt::UTC); // the distant past
    QFuture<void> studioTask;
    std::shared_ptr<StudioTools> studioTools;
    bool studioPromptedNewDoc = false;

    // AI access
    inline static const QStringList denyPatterns = {
        "/.ssh", "/Library/Keychains", "/.env", "/.aws", "/.gnupg",
        "Library/Application Support/Google/Chrome", "/.config/gcloud"};

    // Library cleanup and duplicates
    std::optional<qint64> cleanupAnchorIndex;
    qint64 cleanupSeq = 0;
    QFuture<void> dupTask;
    qint64 dirTopN = 8;
    qint64 dirPageSize = 10;
    DirChildrenMap dirAllChildren;

    // Compression, Glacier and archives
    CompressSource compressSheetSource = CompressSource::find;
    QFuture<void> reorgTask;
    bool restoringLayout = false;
    QFuture<void> glacierizeTask;
    QString archiveBrowsePath;
    std::optional<SuggestedRoot> archiveRoot;
    std::optional<QString> archivePath;

    // Vaults
    std::optional<QByteArray> registryKey;

    // Cloud drives
    QMap<QString, QPointer<QProcess>> mountProcs;

    // Slack sync
    std::function<void(const QUrl&)> slackOAuthWaiter;
    std::optional<QUuid> slackOAuthAttemptID;
    QMap<QString, QFuture<void>> slackSyncTasks;
    QFuture<void> slackSyncAllTask;

private:
    friend struct AppStateTestPeer;

    // ---- Construction and start-up (AppState.cpp) ----
    void readInitialState();
    void runStartupSteps();
    void buildExtractOptions();
    void applyAISummaryOption(quint64 physicalMemory);
    void subscribeToFilters();
    void subscribeToPalette();
    void observeVolumes();
    void migrateExposureContent();
    void registerLaunchAtLogin();
    void purgeBuildArtifactsOnce();
    void startNameIndex(qint64 indexedFiles);
    // Tells the test observer (if any) the step about to run.
    void trace(const char* step) const;
    // trace(step), then the operation.
    void run(const char* step, void (AppState::*operation)());

    // ---- Toasts (AppStateToast.cpp) ----
    // Clears `finderToast` 6 seconds later if it still shows the same line.
    void clearToastSoon();

    // Stores `value` in `slot`; false (and nothing stored) when equal.
    template <class T>
    static bool publishValue(T& slot, const T& value)
    {
        if constexpr (std::equality_comparable<T>) {
            if (slot == value)
                return false;
        }
        slot = value;
        return true;
    }

    AppServices m_services;
    Settings m_settings;
    std::unique_ptr<FileScanner> m_scanner;
    std::shared_ptr<SQLiteStore> m_store;
    std::unique_ptr<DeviceWatcher> m_deviceWatcher;
    std::shared_ptr<VLMDownloader> m_vlmDownloader;
    std::unique_ptr<MCPHTTPServer> m_httpServer;
    quint64 m_physicalMemory = 0;
    qint64 m_paletteDebounce = 0; // generation of the pending palette refresh

    // ---- Shell (AppStateShell.cpp) ----
public:
    // The "Quick Search" command (Ctrl+K): opens the in-window palette with
    // fresh results.
    Q_INVOKABLE void openQuickSearch();
    // The vault-unlock sheet was dismissed: it is presented while a path is set.
    Q_INVOKABLE void dismissVaultUnlock();
    // The engine a library-wide question would go to ("onDevice", "cloud", an
    // agent tool's engine name), empty when none can answer. The Ask button
    // names it in its tooltip.
    Q_INVOKABLE QString askEngine() const;
    // Opens a file with its default application, starts an installed
    // application, and shows launchers, scripts and programs of the index in
    // the file manager instead of running them.
    void open(const ScannedFile& file);
    Q_INVOKABLE void open(const QVariantMap& file);
};
