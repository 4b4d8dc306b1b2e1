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
#include "Model/Models/StateTypes.h"
#include "Model/Models/SettingsKeys.h"
#include "Platform/TimerSource.h"
#include "Model/Scanning/ScanSnapshot.h"
#include "Model/Models/FeatureContext.h"
#include "Model/Models/SourceListModel.h"
#include "Model/Scanning/SystemLocations.h"
#include "Model/Engines/OnDeviceLLM.h"
#include "Model/Search/DesktopApps.h"
#include "Model/Search/LatestRun.h"
#include "Model/Search/SearchExecutor.h"
#include "Model/Search/FindState.h"
#include "Model/Search/SearchPipeline.h"
#include "Model/GlobalHotKey/GlobalHotKey.h"
#include "Platform/Settings.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include <atomic>
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

class DeviceWatcher;
struct ConnectedDevice;
class FileScanner;
class MCPHTTPServer;
class SQLiteStore;
class VLMDownloader;
class FileAssistantTools;
class InsightTools;
class StudioTools;
namespace EnrichRun {
struct Services;
}
struct EnrichQueueCursor;   // AppStateEnrichQueue.cpp
struct BackgroundPassState; // AppStateBackgroundPass.cpp
struct BacklogRun;          // AppStateBackgroundPass.cpp

class AppState : public QObject {
    Q_OBJECT

public:
    // QML reaches the state as the singleton `AppState` (import Korvane.Shell,
    // AppStateSingleton.h). The application (or a test) names the instance
    // before its engine loads a view; every engine made afterwards sees it.
    static void setQmlInstance(AppState* state);
    static AppState* qmlInstance();

    // The value types declared with the state object (Model/Models/StateTypes.h).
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
    // What the feature state objects AppState owns receive of it.
    FeatureContext featureContext();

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
    // A size as the file manager writes it; 0 or less is "—". Every screen
    // that shows a size uses it.
    static QString sizeText(qint64 bytes);
    // A file time as "MM-dd · HH:mm"; at or before 1970 is "—".
    static QString dateText(double secondsSince1970);
    // The display name of an AI provider key ("claude" gives "Claude").
    static QString providerName(const QString& key);
    // Without empty texts and without later repeats that differ only in case.
    static QStringList orderedUnique(const QStringList& texts);
    // Extensions in the tiers the background pass works through: cheap
    // first, images and iWork next, spreadsheets last; empty tiers left out.
    static QList<QStringList> costTiers(const QStringList& exts);
    // Every extension whose content enrichment can read.
    static QStringList enrichableExts();
    // korvane-mcp beside this executable, else the installed one.
    static QString mcpServerPath();
    // The same for an executable in `folder`.
    static QString mcpServerPathIn(const QString& folder);
    // Free and total bytes of the home folder's volume; (0, 0) when unknown.
    static std::pair<qint64, qint64> volumeSpace();
    // Whether the image-caption model's weights are in place.
    bool vlmDownloaded() const;
    // The folders in which the mounted cloud drives (`cloudMounted`) live.
    QStringList cloudMountPaths() const;
    // The insights selection, kept to files shared with assistants.
    static IdSet keepShared(const IdSet& selection, const IdSet& nominated);
    // Rows by path; of rows with one path, the first read stays.
    static QHash<QString, ScannedFile> filesByPath(const QList<ScannedFile>& rows);
    // Collapses a folder of the folder-size tree: it and every folder below
    // it leave `dirExpanded`.
    Q_INVOKABLE void collapseDirSubtree(const QString& path);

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

    // ---- Image captions and model settings (AppStateCaption.cpp) ----

    // Image descriptions in deep dives on or off; saved under "korvane.vlm".
    Q_INVOKABLE void setVLM(bool on);
    // Automatic photo descriptions on or off; saved under "korvane.vlmAuto".
    // On with the model missing downloads it first (its completion starts
    // the pass); off stops a running pass at its next checkpoint.
    Q_INVOKABLE void setVLMAuto(bool on);
    // Starts the caption pass when automatic descriptions are on, low-memory
    // mode is off, the model is downloaded and no pass runs. The pass asks
    // the background rule before each batch and each photo.
    void startVLMDeepPass();
    // Downloads the caption model: nothing in low-memory mode; a model already
    // on disk only sets `vlmInstallReady`; an active download is left alone.
    Q_INVOKABLE void downloadVLM();
    // Cancels an active download, then moves the model folder to the Trash.
    Q_INVOKABLE void removeVLM();
    // Saved under "korvane.lowMem"; on turns automatic descriptions off and
    // drops the loaded caption model.
    Q_INVOKABLE void setLowMemoryMode(bool on);
    // Whether enrichment may fetch files stored online only: the published
    // flag, the process-wide value and "korvane.cloudDownload" together.
    Q_INVOKABLE void setCloudDownload(bool on);
    // The caption model's download is preparing or downloading (not paused).
    Q_INVOKABLE bool vlmDownloading() const;
    // The downloader, for screens that follow its phase and progress
    // (phase, received, total, fraction, statusText; pause, resume, cancel).
    Q_PROPERTY(QObject* vlmDownload READ vlmDownloadObject CONSTANT)
    QObject* vlmDownloadObject() const;
    // The one-line status of on-device AI in the settings.
    Q_INVOKABLE QString aiStatusLine() const;
    // `method` marked as described by the caption model: unchanged when it
    // holds "VLM", else with " · VLM" appended ("VLM" when empty).
    static QString markedVLM(const QString& method);
    // Whether the caption pass may go on now; empty means the background
    // rule (enrichmentAllowedNow). Tests replace it.
    std::function<bool()> captionPassAllowed;

private:
    // Image captions (AppStateCaption.cpp)
    void vlmDownloadFinished();
    bool vlmPassMayGoOn(qint64 token) const;
    // `previous`: the paths of the batch just described; the same batch again
    // means nothing could be saved, and the pass ends instead of looping.
    void runVLMDeepPass(qint64 token, const QStringList& previous = {});
    void describeNextPhoto(qint64 token, const QList<ScannedFile>& batch, int index);
    void endVLMDeepPass(qint64 token);

public:
    // ---- Operations of features built later (AppStateNotBuilt.cpp) ----
    // Start-up and navigation call these; each feature's own file replaces them.

    void refreshExternalDrives();
    Q_INVOKABLE void loadCleanup();
    Q_INVOKABLE void refreshCleanupSpace();
    Q_INVOKABLE void refreshTrashInfo();
    Q_INVOKABLE void reloadCleanupRows();
    Q_INVOKABLE void refreshGlacier();
    Q_INVOKABLE void refreshLocalClients();
    Q_INVOKABLE void refreshCollections();
    Q_INVOKABLE void prepareInsights();
    Q_INVOKABLE void prepareStudio();

    // ==== Published state, by feature ====

    // -- Navigation, layout and the shell
    KORVANE_VALUE(FlowStep, step, setStep, FlowStep::welcome)
    KORVANE_VALUE(AppScreen, screen, setScreen, AppScreen::onboard)
    KORVANE_PROPERTY(bool, moreMenuOpen, setMoreMenuOpen, false)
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
    // Why the chosen global shortcut does not work (its keys are held by
    // another application, or the desktop offers none); empty when it works.
    KORVANE_PROPERTY(QString, hotkeyProblem, setHotkeyProblem)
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
    KORVANE_PROPERTY(bool, ftsReady, setFtsReady, false)
    KORVANE_PROPERTY(bool, hasEmbeddings, setHasEmbeddings, false)
    KORVANE_VALUE(IdSet, analyzedIds, setAnalyzedIds)

    // -- Sources and scanning
    KORVANE_VALUE(QList<SuggestedRoot>, roots, setRoots)
    KORVANE_VALUE(TextSet, hiddenRootPaths, setHiddenRootPaths)
    // The suggestions not selected whose location was dismissed.
    KORVANE_PROPERTY(qint64, hiddenSourceCount, setHiddenSourceCount, 0)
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
    // The time the source cards measure "Refreshed … ago" against: the clock,
    // moved on every sourceClockTickMs so the ages stay current while shown.
    KORVANE_PROPERTY(QDateTime, sourceClock, setSourceClock)

    // -- Search, browse and palette (the Find screen's own state is `find`)
    // The files shared with outside assistants (the sharing features write it).
    KORVANE_VALUE(IdSet, nominated, setNominated)
    // Drive sources that are not connected now (the connectivity check writes it).
    KORVANE_VALUE(TextSet, offlineSourcePaths, setOfflineSourcePaths)
    // The installed applications, for Find, the palette and the tray panel.
    KORVANE_VALUE(Files, installedApps, setInstalledApps)
    KORVANE_PROPERTY(bool, paletteOpen, setPaletteOpen, false)
    KORVANE_PROPERTY(QString, paletteQuery, setPaletteQuery)
    KORVANE_VALUE(std::optional<ScannedFile>, paletteTopHit, setPaletteTopHit)
    KORVANE_VALUE(QList<PaletteGroup>, paletteGroups, setPaletteGroups)
    KORVANE_VALUE(Files, paletteFlat, setPaletteFlat)
    KORVANE_PROPERTY(qint64, paletteTotal, setPaletteTotal, 0)
    KORVANE_PROPERTY(qint64, paletteSelection, setPaletteSelection, 0)

    // -- File detail
    KORVANE_VALUE(std::optional<ScannedFile>, detailFile, setDetailFile)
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
    KORVANE_PROPERTY(qint64, enrichTodo, setEnrichTodo, 0)
    KORVANE_PROPERTY(qint64, enrichTotal, setEnrichTotal, 0)
    KORVANE_PROPERTY(qint64, enrichDone, setEnrichDone, 0)
    KORVANE_VALUE(QList<EnrichJob>, enrichQueue, setEnrichQueue)

    // -- Chat and file assistant
    KORVANE_PROPERTY(bool, chatOpen, setChatOpen, false)
    KORVANE_PROPERTY(QString, chatKind, setChatKind, QStringLiteral("Chat with file"))
    KORVANE_VALUE(ChatEngine, chatEngine, publishChatEngine, ChatEngine::onDevice)

    // -- Insights
    KORVANE_VALUE(ChatEngine, insightsEngine, publishInsightsEngine, ChatEngine::onDevice)
    KORVANE_VALUE(IdSet, insightsSelected, setInsightsSelected)

    // -- Studio
    KORVANE_VALUE(OptText, studioBrandID, setStudioBrandID)
    KORVANE_VALUE(Files, studioSources, setStudioSources)
    KORVANE_VALUE(ChatEngine, studioEngine, publishStudioEngine, ChatEngine::cloud)
    KORVANE_PROPERTY(qint64, studioVersionIx, setStudioVersionIx, -1)

    // -- AI access and the HTTP bridge
    KORVANE_VALUE(QList<ShareGroup>, shareGroups, setShareGroups)
    KORVANE_PROPERTY(bool, mcpEnabled, setMcpEnabled, true)
    KORVANE_PROPERTY(bool, libraryMetaEnabled, setLibraryMetaEnabled, false)
    KORVANE_PROPERTY(bool, httpRunning, setHttpRunning, false)
    KORVANE_PROPERTY(QString, httpURL, setHttpURL)
    KORVANE_PROPERTY(QString, httpToken, setHttpToken)
    KORVANE_PROPERTY(bool, chatGPTGuideOpen, setChatGPTGuideOpen, false)

    // -- Library cleanup, duplicates and folder sizes
    KORVANE_VALUE(std::optional<CleanupData>, cleanupData, setCleanupData)
    KORVANE_VALUE(TextSet, dirExpanded, setDirExpanded)

    // -- Compression, Glacier, optimise and archives
    KORVANE_PROPERTY(bool, compressSheetOpen, setCompressSheetOpen, false)
    KORVANE_PROPERTY(bool, compressing, setCompressing, false)
    KORVANE_PROPERTY(bool, compressToGlacier, setCompressToGlacier, false)
    KORVANE_PROPERTY(bool, keepGlacierOnSourceDrive, setKeepGlacierOnSourceDrive, true)
    KORVANE_VALUE(QList<GlacierItem>, glacierItems, setGlacierItems)
    KORVANE_PROPERTY(double, compressThresholdGB, setCompressThresholdGB, 1.0)
    KORVANE_VALUE(QList<DriveInfo>, externalDrives, setExternalDrives)
    KORVANE_VALUE(OptText, optimizeDrive, setOptimizeDrive)
    KORVANE_PROPERTY(qint64, optimizeIndexedCount, setOptimizeIndexedCount, 0)
    KORVANE_VALUE(TextSet, archivedPaths, setArchivedPaths)
    KORVANE_PROPERTY(bool, archiveBrowseOpen, setArchiveBrowseOpen, false)
    KORVANE_PROPERTY(bool, archiveSheetOpen, setArchiveSheetOpen, false)
    KORVANE_PROPERTY(bool, archiving, setArchiving, false)

    // -- Transfer bundles
    KORVANE_PROPERTY(bool, packageOpen, setPackageOpen, false)
    KORVANE_PROPERTY(bool, importing, setImporting, false)
    KORVANE_PROPERTY(QString, importStatus, setImportStatus)

    // -- Vaults and protected files
    KORVANE_PROPERTY(QStringList, encPasswords, setEncPasswords, QString(), QString(), QString())
    KORVANE_VALUE(QList<VaultInfo>, vaults, setVaults)
    KORVANE_VALUE(OptText, unlockVaultPath, setUnlockVaultPath)
    KORVANE_PROPERTY(QStringList, unlockPasswords, setUnlockPasswords, QString(), QString(), QString())

    // -- Cloud drives
    KORVANE_VALUE(TextSet, cloudMounted, setCloudMounted)

    // -- Slack sync
    KORVANE_VALUE(PendingMap, slackConnections, setSlackConnections)
    KORVANE_VALUE(PendingMap, slackWorkspaces, setSlackWorkspaces)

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
    std::unique_ptr<TimerSource::Handle> sourceClockTick;
    static constexpr int sourceClockTickMs = 15'000;
    qint64 autoScanRemaining = 0;
    qint64 refreshCumBase = 0;
    qint64 refreshCumLast = 0;
    double autoRefreshInterval = 86400;
    qint64 multiScanRemaining = 0;

    // Search, browse and palette
    inline static const QStringList paletteCategoryOrder = {
        "Applications", "PDF", "Documents", "Spreadsheets", "Images", "Design",
        "RAW",          "Data", "Code",     "Archives",     "Packages", "Other"};
    LatestRun paletteRun; // the palette's ranked search for its newest query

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

    // ---- Sources (AppStateSources.cpp) ----
public:
    // The selected sources, and the suggestions neither selected nor
    // dismissed, in list order; both follow `roots` and `hiddenRootPaths`.
    Q_PROPERTY(SourceListModel* indexedSources READ indexedSources CONSTANT)
    Q_PROPERTY(SourceListModel* availableSources READ availableSources CONSTANT)
    SourceListModel* indexedSources() const { return m_indexedSources; }
    SourceListModel* availableSources() const { return m_availableSources; }
    // The location of a source entry: its URL's path, else its path.
    static QString rootLocation(const SuggestedRoot& root);
    // The home folder as "~", a path inside it as "~/...", others unchanged.
    static QString abbreviate(const QString& path);
    // Builds the source list from the home folders and the saved selection,
    // then merges the mounted volumes in from a background pass.
    void loadRoots();
    void loadSourceLastRefreshed();
    void loadHiddenRoots();
    void mergeDiscoveredVolumes(const QList<SystemLocations::Place>& volumes, const QSet<QString>& persisted,
                                const QStringList& order);
    static QList<SuggestedRoot> orderedByPersisted(const QList<SuggestedRoot>& list, const QStringList& order);
    // Writes the paths of the selected entries, in list order.
    Q_INVOKABLE void saveRoots();
    Q_INVOKABLE void moveRoot(const QString& fromPath, const QString& toPath);
    void hideRoot(const SuggestedRoot& root);
    Q_INVOKABLE void hideRoot(const QString& location);
    // Brings every dismissed suggestion back.
    Q_INVOKABLE void unhideAllRoots();
    // Selects (or adds as "added folder · metadata only") the chosen folders.
    Q_INVOKABLE void addFolders(const QList<QUrl>& folders);
    // Takes a source off the list; with `purge` also deletes its index rows
    // (sparing sources nested inside it). A walk of the source is stopped first.
    void sourceRemove(const SuggestedRoot& root, bool purge);
    Q_INVOKABLE void sourceRemove(const QString& location, bool purge);
    // Deletes the index rows under no selected source.
    Q_INVOKABLE void optimizeIndex();
    // Called by every purge and optimisation when its store work is done (tests wait on it).
    Q_SIGNAL void sourceDataRemoved();
    // Formatting for the Sources screen and its cards.
    Q_INVOKABLE QString abbreviated(const QString& path) const { return abbreviate(path); }
    Q_INVOKABLE QString groupedText(qint64 n) const { return grouped(n); }
    // File-style byte count (decimal units).
    Q_INVOKABLE QString byteText(qint64 bytes) const;

private:
    // Refills the source lists and the hidden count from `roots` and
    // `hiddenRootPaths`.
    void refreshSourceLists();
    SourceListModel* m_indexedSources = new SourceListModel(this);
    SourceListModel* m_availableSources = new SourceListModel(this);

    // ---- Custom groups (AppStateCustomGroups.cpp) ----
public:
    // Why a new group was refused; message() is what the sheet shows.
    enum class AddGroupError { emptyName, duplicateName, noExtensions };
    static QString message(AddGroupError error);
    // Loads the saved groups (a malformed value keeps the current list) and
    // hands them to the type-group table.
    void loadCustomGroups();
    void persistCustomGroups();
    // Adds a group and retags the indexed files of its extensions at once:
    // the number of rows retagged, or why it was refused.
    std::variant<qint64, AddGroupError> addCustomGroup(const QString& name, const QString& colorHex,
                                                       const QString& extsRaw);
    // For the sheet: empty on success, else the message to show.
    Q_INVOKABLE QString addCustomGroupFromSheet(const QString& name, const QString& colorHex, const QString& extsRaw);
    // The extensions of typed text, as the sheet previews them.
    Q_INVOKABLE QStringList parseExtsText(const QString& text) const;

    // ---- Scan runs (AppStateScanRuns.cpp) ----
public:
    // Walks every selected source; ends through the snapshot of the final progress report.
    Q_INVOKABLE void startScan();
    // Makes `path` a selected source and walks it, with the index pop-up when asked.
    Q_INVOKABLE void indexFolder(const QString& path, bool showProgress = true);
    // Walks several folders (inside a drive) with the pop-up named `popupName`.
    Q_INVOKABLE void indexFolders(const QList<QUrl>& urls, const QString& popupName);
    // The folder chosen in the Sources screen's folder dialog.
    Q_INVOKABLE void addFolderAndIndex(const QUrl& folder);
    // The folders chosen inside a drive: names the pop-up and walks them.
    Q_INVOKABLE void chooseFoldersIn(const QList<QUrl>& chosen);
    Q_INVOKABLE void cancelScan();
    // The next scan id: now in milliseconds, or the last id + 1 when larger.
    qint64 takeScanId();
    // Roots of every selected entry, in list order.
    QStringList selectedRootPaths() const;

    // ---- Refresh (AppStateRefresh.cpp) ----
public:
    // Re-walks every selected source. Returns whether a refresh started.
    bool refreshIndexNow(bool isAuto);
    Q_INVOKABLE void refreshIndexNow() { refreshIndexNow(false); }
    void markSourceRefreshed(const QString& path);
    Q_INVOKABLE void startAutoIndexTimer();
    void autoRefreshIfDue();

    // The one clock of the state: the services' (tests hand in their own).
    QDateTime clock() const { return m_services.clock(); }
    // The roots of the running walk.
    QStringList walkRoots;

    // ---- System integration switches (AppStateSystem.cpp) ----
public:
    // Applies `appearance` to the whole application (Vesperin's scheme).
    void applyAppearanceOverride();
    void setAppearance(Appearance a);
    Q_INVOKABLE void setAppearance(const QString& rawAppearance);
    // The folder-access probe: true when the home folder can be read.
    void checkFullDiskAccess();
    Q_INVOKABLE void setLaunchAtLogin(bool on);
    Q_INVOKABLE void setAIFeatures(bool on);
    // Whether enrichment may open cloud files stored online only. Read once
    // from "korvane.cloudDownload"; safe from any thread.
    static bool cloudDownloadAllowed();
    static void setCloudDownloadAllowed(bool allowed);

    // ---- Global hot key (AppStateHotKey.cpp) ----
public:
    // Registers the global shortcut of `hotkeyChoice`. Super+Space held by the
    // desktop sets `hotkeyConflict`, registers Ctrl+Alt+Space meanwhile and
    // checks every 2 seconds whether Super+Space became free. Whenever a grab
    // fails, Ctrl+Alt+Space is registered again, so a shortcut is never lost
    // to a retry. A shortcut that could not be registered sets `hotkeyProblem`.
    void applyHotkey();
    void setHotkey(GlobalHotKey::Choice c);
    Q_INVOKABLE void setHotkey(const QString& rawChoice);

    // Registers a shortcut choice (off removes it); true when it holds.
    // Defaults to GlobalHotKey::shared(); tests replace it.
    std::function<bool(GlobalHotKey::Choice)> registerHotkey;
    // Whether the desktop itself binds Super+Space; defaults to
    // GlobalHotKey::spotlightOwnsCommandSpace; tests replace it.
    std::function<bool()> superSpaceTaken;
    // Whether the desktop offers global shortcuts at all; defaults to
    // GlobalHotKey::shared().available(); tests replace it.
    std::function<bool()> hotkeysAvailable;
    // The running hand-off check while Super+Space is held by the desktop.
    std::unique_ptr<TimerSource::Handle> hotkeyPoll;

private:
    // ---- Global hot key (AppStateHotKey.cpp) ----
    bool registerWithDesktop(GlobalHotKey::Choice c);
    void reportHotkeyFailure(GlobalHotKey::Choice c);
    bool desktopHoldsSuperSpace() const;
    void pollForSpotlightHandoff();

    // ---- Assistant access switches (AppStateAccess.cpp) ----
public:
    // The marker files shared with korvane-mcp: present means access off /
    // whole-library discovery on. Their content is never read.
    static QString mcpSentinel();
    static QString libraryMetaSentinel();
    // Flip the switches; when a marker cannot be written or removed the
    // switch shows the file's real state and an error toast says so.
    Q_INVOKABLE void setMCPEnabled(bool on);
    Q_INVOKABLE void setLibraryMeta(bool on);
    // The bridge's address while it runs, else its default address.
    Q_INVOKABLE QString chatGPTURL() const;
    // The bridge's default port.
    static constexpr quint16 httpDefaultPort = 11456;
    // Read the markers into the switches (at start and when the screen shows).
    Q_INVOKABLE void loadMCPEnabled();
    Q_INVOKABLE void loadLibraryMeta();
    // Publishes the bridge's status; starts it when "korvane.httpEnabled" is
    // set or PELLITH_HTTP is "1".
    void setupHTTPStatus();

    // ---- Search (FindState; AppStateSearch.cpp) ----
public:
    // The Find screen: its query, results, selection and browse mode.
    Q_PROPERTY(FindState* find READ find CONSTANT)
    FindState* find() const { return m_find; }
    void submitSearch() { m_find->submitSearch(); }
    void refreshResults() { m_find->refreshResults(); }
    qint64 displayGroupCount(const QString& group) const { return m_find->displayGroupCount(group); }
    std::optional<ScannedFile> selectedFile() const { return m_find->selectedFile(); }
    qint64 searchFacetTotal() const { return m_find->searchFacetTotal(); }
    // The synchronous search of the menu-bar search and the palette, in the
    // Find screen's order.
    Files runSearch(const QString& text, const OptText& group, const OptText& scope, int limit,
                    const OptText& ext = std::nullopt);
    OptText extensionQuery(const QString& text);
    QString orderSQL() const { return m_find->orderSQL(); }
    // Reads the installed applications (desktop entries) in the background
    // into `installedApps`.
    void loadInstalledApps();
    // Installed applications matching `text`, best first.
    Files appMatches(const QString& text, int limit) const;
    // The menu-bar search: application matches, then file results.
    Files quickSearch(const QString& text, int limit);
    // Where the applications are read from; tests point it at a temporary folder.
    QStringList applicationFolders = DesktopApps::applicationFolders();
    // Runs the background searches; tests replace it with a manual one.
    std::shared_ptr<SearchExecutor> searchExecutor = SearchExecutor::threadPool();
    // Embeds a query for the meaning search; tests replace it.
    SearchPipeline::Embedder queryEmbedder;

private:
    // Search (AppStateSearch.cpp)
    FindState* m_find = nullptr;
    // What the Find screen reads of the rest of the application.
    FindState::Services findServices();
    // Runs `work` on the executor, then the continuation it returns on the
    // main thread (dropped when the state object is gone).
    void inBackground(std::function<std::function<void()>()> work);
    // The same, delivering only while no newer run of `run` has started.
    void inBackground(LatestRun& run, std::function<std::function<void()>()> work);

    // ---- Result selection (FindState) and sharing (AppStateSharing.cpp) ----
public:
    void moveSelection(int step) { m_find->moveSelection(step); }
    void toggleSearchSelect(qint64 id) { m_find->toggleSearchSelect(id); }
    void browseDragSelect(qint64 id, const QList<qint64>& orderedIds) { m_find->browseDragSelect(id, orderedIds); }
    void bulkTrash() { m_find->bulkTrash(); }
    // Shares files with outside assistants, content included; files on
    // sensitive paths are skipped and named in a toast.
    void nominateAll(const Files& files);
    // Whether sharing `path` with assistants is refused: it lies in a
    // sensitive place (SensitivePaths), also through links.
    Q_INVOKABLE bool isSensitivePath(const QString& path) const;
    // Shares paths with outside assistants, content included: a folder with
    // every indexed row under it, anything else as one row. Relative paths and
    // sensitive places are skipped. Rebuilds `nominated`; returns the number of
    // files shared.
    qint64 nominatePaths(const QStringList& paths);
    // Shares a whole source in the background, then rebuilds `nominated` and
    // says so; `sourceShared` follows.
    void sourceShare(const SuggestedRoot& root);
    Q_INVOKABLE void sourceShare(const QString& location);
    Q_SIGNAL void sourceShared();
    // The indexed files (not folders) at or under a source, for the share question.
    Q_INVOKABLE qint64 sourceFileCount(const QString& location);
    // The ids of the index rows whose path is shared.
    IdSet sharedIds();

    // ---- Library statistics (AppStateStatistics.cpp) ----
public:
    // Refreshes every library figure off the main thread; requests made while
    // one runs collapse into one follow-up refresh.
    Q_INVOKABLE void refreshIndexStats();
    // Files in the enrichment scope (or the whole index) and how many are done.
    Q_INVOKABLE void refreshEnrichUniverse();
    qint64 count(const SuggestedRoot& root) const;
    qint64 enrichedCount(const SuggestedRoot& root) const;
    qint64 bytesForRoot(const SuggestedRoot& root) const;
    // The keys of `groupCounts` in code-point order.
    QStringList typeGroupNames() const;

    // ---- Browse mode (FindState; AppStateSearch.cpp) ----
public:
    void browseRoot(const QString& path) { m_find->browseRoot(path); }
    void browseUp() { m_find->browseUp(); }
    // Switches to Find and shows the file highlighted in its folder.
    void revealInKorvane(const ScannedFile& file);
    QList<std::pair<QString, QString>> browseCrumbs() const { return m_find->browseCrumbs(); }
    void pickType(const QString& group) { m_find->pickType(group); }
    void pickExtension(const QString& group, const QString& ext) { m_find->pickExtension(group, ext); }
    void requestDirStatus(const QString& path) { m_find->requestDirStatus(path); }
    void requestBrowseDirectoryFacts(const QList<BrowseEntry>& entries) { m_find->requestBrowseDirectoryFacts(entries); }

    // ---- Palette feed (AppStatePalette.cpp) ----
public:
    void paletteRefresh();
    Q_INVOKABLE void paletteMove(int step);
    std::optional<ScannedFile> palettePick() const;

private:
    void applyPaletteResults(const Files& results, const QString& q);

    // ---- Quick access: palette keys and choices, tray panel rows (AppStateQuickAccess.cpp) ----
public:
    // How a file chosen in the palette is acted on.
    enum class PaletteActivation { open, revealInFiles, showInApp };
    // One key press while the palette is shown (Qt key and modifiers).
    // Return/Enter act on the selected row (Ctrl: show in Korvane, else Alt:
    // show in Files, else open), Escape closes, Up/Down move the selection.
    // Returns whether the key was consumed; every other key passes on.
    Q_INVOKABLE bool paletteKey(int key, int modifiers);
    // A click on the palette's row `index`: selects it, then shows it in
    // Korvane with Ctrl held and opens it otherwise.
    Q_INVOKABLE void paletteClick(int index, int modifiers);
    void paletteActivate(const ScannedFile& file, PaletteActivation mode);
    // The name split around the first case-insensitive occurrence of the
    // query's first word: [before, match, after]; the match is empty when
    // there is none.
    static QStringList highlightRuns(const QString& name, const QString& query);
    Q_INVOKABLE QStringList paletteNameRuns(const QString& name) const { return highlightRuns(name, paletteQuery()); }
    // The folder line of a row: the parent folder, the home folder as "~".
    Q_INVOKABLE QString folderLine(const QString& path) const;
    // The kind column of a palette row: the type group, else "Package" or
    // "File".
    static QString paletteKind(const ScannedFile& file);
    Q_INVOKABLE QString paletteKind(const QVariantMap& file) const;
    // Opens a row of the tray panel (Ctrl-click: show it in Korvane); shows a
    // row in Korvane, bringing the main window forward.
    Q_INVOKABLE void quickOpen(const QVariantMap& file, int modifiers);
    Q_INVOKABLE void quickShowInApp(const QVariantMap& file);
    // The tray panel's rows for `text`: the synchronous quick search.
    Q_INVOKABLE QVariantList quickSearchRows(const QString& text, int limit);
    // Opens the file manager at a file (tests replace it).
    std::function<void(const QString& path)> revealInFiles;
    static ScannedFile fileFromQml(const QVariantMap& file);
    Q_INVOKABLE bool isAnalyzed(qint64 id) const { return m_analyzedIds.contains(id); }

    // ---- Incoming links (AppStateLinks.cpp) ----
public:
    // A korvane:// link from the desktop or a second launch: "ask", "search",
    // "slack-callback", or (any other host) paths to share with assistants.
    // Sharing waits for the user to confirm the listed paths.
    Q_INVOKABLE void handleIncomingURL(const QUrl& url);
    // The same for a link's text; its scheme must be exactly "korvane" (a
    // QUrl has already lower-cased it). Second launches forward texts.
    Q_INVOKABLE void handleIncomingLink(const QString& link);
    // The share confirmation's answers.
    Q_INVOKABLE void confirmLinkShare();
    Q_INVOKABLE void cancelLinkShare();
    // The only folder a link's list= file is read from (and deleted in).
    static QString linkListFolder();
    // Longer links are refused with a message; longer search texts are
    // neither run from a link nor kept among the recent searches.
    static constexpr qsizetype maxLinkLength = 8192;
    static constexpr qsizetype maxQueryLength = FindState::maxQueryLength;
    // The window should come to the front.
    Q_SIGNAL void activateRequested();

    // What a link's actions call; unset, the features' own operations run
    // (nominatePaths for a share). Tests replace them.
    struct LinkActions {
        std::function<void(const OptText& initial)> ask;
        std::function<qint64(const QStringList& paths)> nominate;
        // Opens the provider's web application; true when it knew the provider.
        std::function<bool(const QString& provider)> openProviderApp;
    };
    LinkActions linkActions;

private:
    // ---- Incoming links (AppStateLinks.cpp) ----
    void finishLinkShare(const QStringList& paths, const QString& provider);

    // The share a link asks for, until the user confirms or cancels.
    KORVANE_PROPERTY(QStringList, linkSharePaths, setLinkSharePaths)
    KORVANE_PROPERTY(bool, linkShareOpen, setLinkShareOpen, false)
    KORVANE_PROPERTY(QString, linkShareProvider, setLinkShareProvider)

public:
    // ---- Hand-offs and quick file actions (AppStateHandoffs.cpp) ----
public:
    // Derived selections, in the order of the underlying list.
    Files selectedResultFiles() const { return m_find->selectedResultFiles(); }
    Files searchSelectedFiles() const { return m_find->searchSelectedFiles(); }
    Files collectionActionFiles() const;
    std::optional<FileCollection> selectedCollection() const;
    // Hands a file to the studio (images go to its media) or to insights
    // (which shares it with assistants, content included).
    void addStudioSource(const ScannedFile& file);
    void addInsightsFile(const ScannedFile& file);
    void browseRowTapped(qint64 id, const QList<qint64>& ordered, bool shift, bool toggle)
    {
        m_find->browseRowTapped(id, ordered, shift, toggle);
    }
    // Quick file actions. They never replace an existing item: duplicate and
    // compress pick a free name, move refuses a taken name. The result (the
    // new path, or nothing) also reaches `fileActionFinished`; a failure shows a toast.
    void copyToPasteboard(const ScannedFile& file);
    std::optional<QString> duplicate(const ScannedFile& file);
    void compress(const ScannedFile& file);
    std::optional<QString> moveTo(const ScannedFile& file, const QString& folder);
    Q_SIGNAL void fileActionFinished(const QString& action, const QString& resultPath, bool ok);
    // The first free name of the form "<base><suffix>.<ext>", "<base><suffix> 2.<ext>", ...
    static QString freeName(const QString& folder, const QString& base, const QString& suffix, const QString& ext);
    // Sources on mounted drives.
    static bool isDriveSource(const SuggestedRoot& root);
    void sourceReveal(const SuggestedRoot& root);
    // Opens `text` when it is a link; nothing otherwise.
    Q_INVOKABLE bool openURLString(const QString& text);
    // Puts the MCP client configuration for korvane-mcp on the clipboard.
    Q_INVOKABLE void copyMCPConfig();
    static QString mcpConfigText(const QString& serverPath);
    // Studio media of features not built yet; tests replace it.
    std::function<void(const QList<QUrl>&)> addStudioMediaFn;
    // The studio's image types: they go to its media.
    inline static const QStringList studioImageExts = {"png", "jpg", "jpeg", "gif", "webp", "svg", "heic", "tif", "tiff"};

    // ---- Search mode and recent searches (FindState; AppStateSearch.cpp) ----
public:
    void setMode(SearchMode mode) { m_find->setMode(mode); }
    void setMode(const QString& rawMode) { m_find->setMode(rawMode); }
    void recordSearch(const QString& query) { m_find->recordSearch(query); }
    void runAIQuery() { m_find->runAIQuery(); }
    // Turns a question into search keywords off the main thread; always
    // gives a list. Tests replace it.
    std::function<QStringList(const QString& question)> keywordSource;
    // The words of the question, until the on-device model's keyword step is
    // wired in.
    static QStringList questionWords(const QString& question);

    // ---- Scan progress (AppStateScanProgress.cpp) ----
public:
    // The onboarding scan's progress report: running totals, and on the final
    // report the end of the scan (statistics, results, background
    // enrichment). Reports of any scan but `activeScanId` change nothing.
    void apply(const ScanSnapshot& snapshot);
    // A batch of files of scan `scanId` was written: the Find step re-queries
    // its results.
    void applyFilesBatch(qint64 scanId);
    // Whether reports of scan `scanId` are still accepted.
    bool acceptsScan(qint64 scanId) const;

    // ---- Enrichment job queue (AppStateEnrichQueue.cpp) ----
public:
    // The user's requests to make files searchable run here one at a time, in
    // list order, outranking the background pass; the list lives only in memory.
    void appendJob(const EnrichJob& job);
    // Inserts before the first waiting job: after the one in progress.
    void prependJob(const EnrichJob& job);
    // Starts a drain when a job waits, none runs and the user has not paused;
    // checks once more on the next turn of the event loop.
    Q_INVOKABLE void ensureDrain();
    // A new drain generation: stops the background pass and runs the first queued job.
    void startQueue();
    // Books one batch of a job's results.
    void applyQueueOutcomes(const QList<EnrichOutcome>& outcomes);
    // enrichTotal and enrichDone over the jobs that still count.
    void recomputeQueueProgress();
    Q_INVOKABLE void pauseEnrichment();
    Q_INVOKABLE void toggleEnrichPause();
    Q_INVOKABLE void stopEnrichmentEntirely();
    // The job rows' controls; ids as QML sees them (toQml of the UUID).
    void runJobNext(const QUuid& id);
    void removeJob(const QUuid& id);
    void moveJob(const QUuid& id, bool up);
    Q_INVOKABLE void runJobNext(const QString& id);
    Q_INVOKABLE void removeJob(const QString& id);
    Q_INVOKABLE void moveJob(const QString& id, bool up);
    Q_INVOKABLE void clearFinishedJobs();
    Q_INVOKABLE void clearQueue();
    // Asks the screen for a folder (enrichFolderChooserRequested); the chosen
    // folder comes back through prioritiseEnrichFolderChosen and goes first.
    Q_INVOKABLE void prioritiseEnrichFolder();
    Q_INVOKABLE void prioritiseEnrichFolderChosen(const QUrl& folder);
    Q_SIGNAL void enrichFolderChooserRequested(const QString& acceptLabel, const QString& message);
    // Shows 10 more rows of the results feed.
    Q_INVOKABLE void moreEnrichFeed();
    // Queues the selected search results (folders left out) and goes to the
    // enrichment step.
    Q_INVOKABLE void bulkEnrich();
    // A job is queued or running.
    Q_INVOKABLE bool hasDrainableJob() const;

private:
    // Enrichment job queue (AppStateEnrichQueue.cpp)
    void drainQueue(qint64 token, bool useLLM);
    void endDrain(qint64 token);
    void runEnrichList(const Files& files, qint64 token, bool useLLM, std::function<void()> finished);
    // Pages through the index for the job's files; `finished` gets the failure
    // message when a batch query failed.
    void runEnrichCursor(const EnrichJob& job, qint64 token, bool useLLM,
                         std::function<void(std::optional<QString> failure)> finished);
    void fetchCursorBatch(std::shared_ptr<EnrichQueueCursor> cursor);
    // Whether model summaries go with this run of the queue or the background pass.
    bool enrichUsesLLM() const;
    // Edits the job list in place and announces it (jobs compare by id, so a
    // plain set would not announce a changed status).
    void editQueue(const std::function<void(QList<EnrichJob>&)>& edit);

    // ---- Enrichment requests and scope (AppStateEnrichRequests.cpp) ----
public:
    // Opens the configuration sheet for the source at `location` (its key in
    // the per-source figures), or for the whole library when it is empty.
    Q_INVOKABLE void requestEnrich(const QString& location = QString());
    void requestEnrich(const std::optional<SuggestedRoot>& root);
    Q_INVOKABLE void requestEnrichFolder(const QString& path, const QString& name, qint64 count);
    // Type groups with indexed files that hold an enrichable extension.
    Q_INVOKABLE QStringList enrichableTypeGroups() const;
    Q_INVOKABLE void toggleEnrichGroup(const QString& group);
    Q_INVOKABLE void confirmEnrich();
    // Counts what is left under `path` and queues it ahead of the waiting jobs.
    void enqueueScopedEnrich(const QString& label, const QString& detail, const std::optional<QString>& path,
                             const TextSet& groups, const QString& toast);
    void enrichSourceTypes(const SuggestedRoot& root, const TextSet& groups);
    Q_INVOKABLE void enrichSourceTypes(const QString& location, const QStringList& groups);
    // One type group within the Find screen's scope.
    Q_INVOKABLE void enrichFilteredType(const QString& group);
    // The background switch: saved, then starts or stops the pass by the rule.
    Q_INVOKABLE void setBackgroundEnrich(bool on);
    Q_INVOKABLE bool enrichScoped() const;
    OptText enrichScopeLabel() const;
    Q_INVOKABLE QString enrichScopeLabelText() const;
    // The guided flow's target from the Find screen.
    QStringList enrichTerms() const;
    OptText enrichGroup() const;
    bool enrichUsesNominated() const;
    // "everything", or the sorted names joined with ", ".
    static QString groupsLabel(const TextSet& groups);
    // Recounts enrichTodo for the guided flow's target.
    Q_INVOKABLE void refreshEnrichTodo();

    // ---- Enrichment schedule and idle rule (AppStateSchedule.cpp) ----
public:
    // The one rule of background work: no scan, not paused, the user idle when
    // required, then the schedule window or the background switch.
    Q_INVOKABLE bool enrichmentAllowedNow() const;
    bool inScheduleWindow(const QDateTime& date) const;
    // Reads "korvane.enrichSchedule" into the schedule properties (hours clamped to 0-23).
    void loadSchedule();
    // (Re)starts the 20-second tick.
    void startScheduleTimer();
    // One tick: memory sample, background pass, queue, caption pass.
    Q_INVOKABLE void scheduleTick();
    // Background work would run but waits for the user to go idle.
    Q_INVOKABLE bool enrichIdleWaiting() const;
    Q_INVOKABLE void setRequireIdle(bool on);

private:
    // Enrichment schedule and idle rule (AppStateSchedule.cpp)
    std::optional<double> userIdleSeconds() const;

    // ---- Background enrichment pass (AppStateBackgroundPass.cpp) ----
public:
    // Starts a new pass (a running one becomes stale), or records that none may run.
    void startBackgroundEnrich();

private:
    // Background enrichment pass (AppStateBackgroundPass.cpp)
    void runBackgroundEnrich(qint64 token, bool useLLM);
    void runPassTiers(std::shared_ptr<BackgroundPassState> pass);
    void runSummaryBackfill(qint64 token, std::function<void()> finished);
    void runChunkBacklog(qint64 token, std::function<void()> finished);
    bool bgStale(qint64 token) const { return token != bgToken; }
    // Walks one catch-up backlog batch by batch and file by file, asking the
    // rule before each; shared by the summary backfill and the passage backlog.
    void runBacklog(std::shared_ptr<BacklogRun> run);
    void runBacklogFiles(std::shared_ptr<BacklogRun> run);
    // The readers, embedding and summariser of the catch-up stages; tests replace it.
public:
    std::function<EnrichRun::Services()> backlogServices;

    // ---- Onboarding (AppStateOnboarding.cpp) ----
public:
    // First choice: selects (or adds) the Desktop and Documents folders,
    // completes onboarding and starts the first scan.
    Q_INVOKABLE void onboardDesktopDocuments();
    // Second choice, after the folder picker: selects (or adds) `folders`;
    // when any source is then selected, completes onboarding and scans.
    Q_INVOKABLE void onboardChooseFolder(const QList<QUrl>& folders);
    // Records onboarding as done, shows the Sources screen and starts the
    // walkthrough unless it was seen.
    Q_INVOKABLE void completeOnboarding();
    // The walkthrough's next card; past the last (of `total`) it ends and is
    // remembered as seen.
    Q_INVOKABLE void advanceWalkthrough(int total);
    Q_INVOKABLE void backWalkthrough();

    // ---- Devices and source connectivity (AppStateDevices.cpp) ----
public:
    // The device watcher, for the Sources screen's devices section and the
    // import sheet and pill.
    Q_PROPERTY(QObject* deviceWatcher READ deviceWatcherObject CONSTANT)
    QObject* deviceWatcherObject() const;
    // Imports the media of `device` into `folder` (chosen by the user in the
    // "Import Here" dialog); an import that copied something ends with
    // "Imported — indexing now…" and an indexing run of the folder.
    void importFromDevice(const ConnectedDevice& device, const QString& folder);
    Q_INVOKABLE void importFromDevice(const QString& deviceId, const QUrl& folder);
    // Works out off the main thread which selected drive sources are not
    // mounted, publishes them as `offlineSourcePaths` and, when that changed
    // while results or a browse listing are shown, refreshes the results.
    void refreshSourceConnectivity();
    // Called once each check has published (tests wait on it).
    Q_SIGNAL void sourceConnectivityChecked();
    // The offline ones among drive-source paths; tests replace it (a scan
    // asks it about every root it is about to walk).
    std::function<TextSet(const QStringList& driveSources)> findOfflineSources;
    // `paths` less the drive sources that are not connected now: an unmounted
    // mount point is an empty folder, and walking it as a complete root would
    // remove its whole index.
    QStringList connectedRoots(const QStringList& paths) const;
    // The end-of-run note on entries a walk left out for their names.
    static QString skippedNamesText(qint64 count);
    // A drive source is offline when its path is missing, or when the drive
    // folder it lies in (under /media/<user>, /run/media/<user>, /mnt or
    // /media) is not a mount point of `mounts` (an empty table checks only
    // existence).
    static TextSet offlineSources(const QStringList& paths, const QList<MountTable::Mount>& mounts,
                                  const QString& user, const std::function<bool(const QString&)>& exists);

private:
    LatestRun m_connectivityRun; // Devices and source connectivity: the latest check

    // ---- Restart and source browsing (AppStateRestart.cpp) ----
public:
    // Opens the Find screen in browse mode at the source.
    void openSourceInBrowse(const SuggestedRoot& root);
    Q_INVOKABLE void openSourceInBrowse(const QString& location);
    // Unmounts the cloud drives, starts a new instance of the application and
    // quits. When the new instance does not start, says so and stays open.
    Q_INVOKABLE void restartApp();
    // Unmounts every cloud drive of `mountProcs` on a worker thread (each
    // tool with a time-out), then, on the main thread, stops the mount
    // processes, clears `mountProcs` and `cloudMounted` and calls `done`.
    void unmountAllCloud(std::function<void()> done = {});
    static constexpr int unmountToolTimeoutMs = 10000;
    // Runs one unmount tool (a name found in /usr/bin, /bin, /usr/sbin,
    // /sbin) and waits at most `timeoutMs`; tests replace it.
    std::function<void(const QString& tool, const QStringList& args, int timeoutMs)> runMountTool;
    // Starts a new instance of this program; false when it did not start.
    std::function<bool()> startNewInstance;
    // The argument a restart gives the new instance: it waits for this one
    // to let go of the single-instance socket instead of handing its links
    // over to it (and exiting with it).
    inline static const QString restartedArgument = QStringLiteral("--restarted");
    // Ends this instance.
    std::function<void()> quitApp;

    // ---- Add-type sheet (AppStateAddTypeSheet.cpp) ----
public:
    // The accent colours a new type group can take, in palette order, each
    // as {"name", "hex"} (six hex digits, no "#").
    Q_INVOKABLE QVariantList groupPaletteEntries() const;
};
