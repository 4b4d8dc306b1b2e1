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

#include "Model/Access/AccessState.h"
#include "Model/Access/BridgeState.h"
#include "Model/Access/LinkSharePrompt.h"
#include "Model/Access/LocalClients.h"
#include "Model/AppState/AppServices.h"
#include "Model/AppState/AppStateQml.h"
#include "Model/AppState/AssistantPrompts.h"
#include "Model/Assistant/AssistantState.h"
#include "Model/Assistant/InsightsState.h"
#include "Model/Models/StateTypes.h"
#include "Model/Models/SettingsKeys.h"
#include "Platform/TimerSource.h"
#include "Model/Scanning/ScanSnapshot.h"
#include "Model/Models/FeatureContext.h"
#include "Model/Models/LibraryFacts.h"
#include "Model/Scanning/LibraryStatistics.h"
#include "Model/Scanning/SourcesState.h"
#include "Model/Drive/CompressState.h"
#include "Model/Drive/DriveState.h"
#include "Model/Enrichment/EnrichmentState.h"
#include "Model/Scanning/SystemLocations.h"
#include "Model/Engines/OnDeviceLLM.h"
#include "Model/Search/DesktopApps.h"
#include "Model/Search/LatestRun.h"
#include "Model/Search/DetailState.h"
#include "Model/Search/PaletteState.h"
#include "Model/Search/SearchExecutor.h"
#include "Model/Search/FindState.h"
#include "Model/Search/SearchPipeline.h"
#include "Model/GlobalHotKey/HotKeyState.h"
#include "Model/Bundles/BundlesState.h"
#include "Model/Cloud/CloudState.h"
#include "Model/Studio/StudioState.h"
#include "Model/Slack/SlackState.h"
#include "Model/Vault/VaultState.h"
#include "Model/Cleanup/CleanupState.h"
#include "Model/Collections/CollectionsState.h"
#include "Model/Collections/PromptHost.h"
#include "Model/Guide/HomeState.h"
#include "Model/Preferences/SettingsState.h"
#include "Platform/Desktop/ShareService.h"
#include "Platform/Settings.h"

#include <QDateTime>
#include <QFuture>
#include <QJSValue>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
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
class InsightTools;
class MCPHTTPServer;
class SQLiteStore;
class VLMDownloader;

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

    // The services a feature object was made without although every start
    // wires them, as "Owner.service"; empty when all are in place. A debug
    // build stops at start-up when one is missing.
    QStringList unwiredServices() const { return m_unwired; }

    // Whether the on-device language model can run here.
    bool llmAvailable() const;
    // Whether this computer can run the on-device model at all, whatever is
    // installed or switched on: only then is "Prep for AI" unlocked.
    Q_INVOKABLE bool aiCapable() const { return m_services.onDeviceCapable; }
    // The on-device model's state, asked afresh on each call: "available",
    // "deviceNotEligible", "turnedOff" (AI features off) or "modelNotReady"
    // (no usable model yet). ShellKit.availabilityMessage words it.
    Q_INVOKABLE QString llmAvailability() const;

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
    // The first-visit pop-up of `infoPopupStep`: {title, body}, empty while
    // none shows.
    Q_PROPERTY(QVariantMap infoPopupCard READ infoPopupCard NOTIFY infoPopupStepChanged)
    QVariantMap infoPopupCard() const;

    // ---- Toasts (AppStateToast.cpp) ----

    // Shows `message` over the main window, replacing any toast; it clears
    // itself 2.3 seconds later if it still shows the same text.
    Q_INVOKABLE void flashToast(const QString& message);

    // ---- Shared helpers (AppStateHelpers.cpp) ----

    // Without empty texts and without later repeats that differ only in case.
    static QStringList orderedUnique(const QStringList& texts);
    // Extensions in the tiers the background pass works through: cheap
    // first, images and iWork next, spreadsheets last; empty tiers left out.
    static QList<QStringList> costTiers(const QStringList& exts);
    // Every extension whose content enrichment can read.
    static QStringList enrichableExts();
    // korvane-mcp beside this executable (the build tree), else the one in
    // its install prefix's libexec/korvane.
    static QString mcpServerPath();
    // The same for an executable in `folder`.
    static QString mcpServerPathIn(const QString& folder);
    // Free and total bytes of the home folder's volume; (0, 0) when unknown.
    static std::pair<qint64, qint64> volumeSpace();
    // Whether the image-caption model's weights are in place.
    bool vlmDownloaded() const;
    // The folders in which the mounted cloud drives (`cloudMounted`) live.
    QStringList cloudMountPaths() const;
    // Rows by path; of rows with one path, the first read stays.
    static QHash<QString, ScannedFile> filesByPath(const QList<ScannedFile>& rows);

    // ---- Enrichment (AppState.cpp) ----
    // The job queue, the background and caption passes, the schedule and the
    // switches (QML: `AppState.enrichment`).
    Q_PROPERTY(EnrichmentState* enrichment READ enrichment CONSTANT)
    EnrichmentState* enrichment() const { return m_enrichment; }

    // ---- File detail (DetailState) ----
    // The detail drawer's file, the selection's details, their enrichment and
    // deep dive, and the pane's views: `AppState.detail`.
    Q_PROPERTY(DetailState* detail READ detail CONSTANT)
    DetailState* detail() const { return m_detail; }

private:
    DetailState* makeDetail();
    DetailState* m_detail = nullptr;

public:
    // ---- Operations of features built later (defined with their features) ----
    // Start-up and navigation call these; each feature's own file replaces them.

    void refreshExternalDrives();
    Q_INVOKABLE void refreshGlacier();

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
    KORVANE_PROPERTY(bool, hasFullDiskAccess, setHasFullDiskAccess, false)
    KORVANE_PROPERTY(bool, launchAtLogin, publishLaunchAtLogin, false)

    // -- Search, browse and palette (the Find screen's own state is `find`)
    // The files shared with outside assistants (the sharing features write it).
    KORVANE_VALUE(IdSet, nominated, setNominated)
    // Paths archived in Glacier bundles: their result cards carry the Glacier badge.
    KORVANE_VALUE(TextSet, archivedPaths, setArchivedPaths)
    // Drive sources that are not connected now (the connectivity check writes it).
    KORVANE_VALUE(TextSet, offlineSourcePaths, setOfflineSourcePaths)
    // The installed applications, for Find, the palette and the tray panel.
    KORVANE_VALUE(Files, installedApps, setInstalledApps)
    // The quick-search palette and the tray panel's search.
    Q_PROPERTY(PaletteState* palette READ palette CONSTANT)
public:
    PaletteState* palette() const { return m_palette; }

private:

    // -- Packaging files as one zip: the sheet asks for a password and a place
    KORVANE_PROPERTY(bool, packagePromptOpen, setPackagePromptOpen, false)
    KORVANE_PROPERTY(int, packageItemCount, setPackageItemCount, 0)
    KORVANE_PROPERTY(QString, packageProposedName, setPackageProposedName)
    KORVANE_PROPERTY(QUrl, packageFolder, setPackageFolder)

    // -- Jobs on the ticked search results: "Copying 3…" while any runs
    KORVANE_PROPERTY(QString, selectionBusy, setSelectionBusy)

    // -- AI access and the HTTP bridge
    KORVANE_VALUE(QList<LocalClient>, localClients, setLocalClients)

    // -- Library cleanup, duplicates and folder sizes

    // -- Compression, Glacier, optimise and archives
    KORVANE_VALUE(QList<DriveInfo>, externalDrives, setExternalDrives)
    KORVANE_VALUE(OptText, optimizeDrive, setOptimizeDrive)
    KORVANE_PROPERTY(qint64, optimizeIndexedCount, setOptimizeIndexedCount, 0)
    KORVANE_PROPERTY(bool, archiveBrowseOpen, setArchiveBrowseOpen, false)
    KORVANE_PROPERTY(bool, archiveSheetOpen, setArchiveSheetOpen, false)
    KORVANE_PROPERTY(bool, archiving, setArchiving, false)

    // -- Transfer bundles
    KORVANE_PROPERTY(bool, packageOpen, setPackageOpen, false)

    // -- Vaults and protected files
    KORVANE_VALUE(OptText, unlockVaultPath, setUnlockVaultPath)

    // -- Cloud drives
    KORVANE_VALUE(TextSet, cloudMounted, setCloudMounted)

    // -- Slack sync
    KORVANE_VALUE(PendingMap, slackConnections, setSlackConnections)
    KORVANE_VALUE(PendingMap, slackWorkspaces, setSlackWorkspaces)

public:
    // ==== Private working state, by feature (announces nothing) ====
    // Public so that every feature's file and its tests can reach it; screens
    // use only the published properties above.

    QList<QMetaObject::Connection> bag; // the start-up subscriptions

    // Search, browse and palette



    // Packaging: what the open package sheet will zip, and what runs after it.
    Files packageFiles;
    std::function<void()> packageClear;

private:
    friend struct AppStateTestPeer;

    // ---- Construction and start-up (AppState.cpp) ----
    void readInitialState();
    void runStartupSteps();
    EnrichmentState* makeEnrichment();
    void subscribeToFilters();
    void subscribeToPalette();
    void observeVolumes();
    void registerLaunchAtLogin();
    void sweepLeftovers();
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
    PaletteState* m_palette = nullptr;
    EnrichmentState* m_enrichment = nullptr;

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

    // ---- Sources and scanning (Model/Scanning/SourcesState) ----
public:
    // The sources, custom type groups, walks of the index and devices:
    // `AppState.sources` in QML.
    Q_PROPERTY(SourcesState* sources READ sources CONSTANT)
    SourcesState* sources() const { return m_sources.get(); }
    // What the other features read of it.
    const QList<SuggestedRoot>& roots() const { return m_sources->roots(); }
    bool scanning() const { return m_sources->scanning(); }
    static QString rootLocation(const SuggestedRoot& root) { return SourcesState::rootLocation(root); }

    // The one clock of the state: the services' (tests hand in their own).
    QDateTime clock() const { return m_services.clock(); }

private:
    // What a walk changes in the other features.
    void wireSources();
    std::unique_ptr<SourcesState> m_sources;
    LatestRun m_scanFactsRun; // what the newest walk left (embeddings, shared, analysed)

    // ---- The file assistant's conversation (AppStateAssistant.cpp) ----
public:
    Q_PROPERTY(AssistantState* assistant READ assistant CONSTANT)
    AssistantState* assistant() const { return m_assistant; }
    // Opens a library chat and sends `initial` as its first request (the
    // `ask` link, the home screen, the Ask button and the more menu).
    void askKorvane(const OptText& initial);
    Q_INVOKABLE void askKorvane(const QVariant& initial);

private:
    AssistantState* makeAssistant();
    // Which engines can answer, for both conversations.
    EngineChoice engineChoice();
    // Makes an on-device chat session over the reading tools.
    using SessionMaker = std::function<std::shared_ptr<LocalSession>(std::function<void(const QString&)> onActivity)>;
    SessionMaker chatSessionMaker();
    // What the answers of both conversations read of the files
    // (AppStateGrounding.cpp).
    template <class Services>
    void fillAssistantReaders(Services& s);
    AssistantState* m_assistant = nullptr;
    std::unique_ptr<AssistantPrompts> m_assistantPrompts; // over m_prompts

    // ---- The Insights screen's conversation (AppStateInsights.cpp) ----
public:
    Q_PROPERTY(InsightsState* insights READ insights CONSTANT)
    InsightsState* insights() const { return m_insights; }
    // The screen switch and the cloud settings panel prepare the screen.
    Q_INVOKABLE void prepareInsights()
    {
        if (m_insights)
            m_insights->prepareInsights();
    }

private:
    InsightsState* makeInsights();
    // Shares a file for Insights, content allowed; a sensitive place is
    // refused and named. True when the file is shared afterwards.
    bool shareForInsights(const ScannedFile& file);
    // Stops sharing a file: shared set, allow-list, share groups.
    void unshareForInsights(const ScannedFile& file);
    InsightsState* m_insights = nullptr;
    // Writes and deletes of allow-list rows for Insights, one at a time in
    // the order asked, off the main thread.
    void writeExposureLater(std::function<void(SQLiteStore&)> write);
    QThreadPool* m_exposureWrites = nullptr;

    // ---- What outside assistants may read (AppStateShareGroups.cpp) ----
public:
    Q_PROPERTY(AccessState* access READ access CONSTANT)
    AccessState* access() const { return m_access; }

private:
    AccessState* makeAccess();
    AccessState* m_access = nullptr;

    // ---- The settings screen's panels (AppStatePreferences.cpp) ----
public:
    // Cloud AI, data engine and the "Stay local" line: `AppState.preferences`.
    Q_PROPERTY(SettingsState* preferences READ preferences CONSTANT)
    SettingsState* preferences() const { return m_preferences; }
    // The image-description model's weights are on disk.
    Q_INVOKABLE bool vlmModelPresent() const { return vlmDownloaded(); }
    // This machine's memory in whole GiB (automatic photo descriptions need 16).
    Q_INVOKABLE int physicalMemoryGiB() const { return int(m_physicalMemory >> 30); }

private:
    SettingsState* makePreferences();
    SettingsState* m_preferences = nullptr;

    // ---- System integration switches (AppStateSystem.cpp) ----
public:
    // Applies `appearance` to the whole application (Vesperin's scheme).
    void applyAppearanceOverride();
    void setAppearance(Appearance a);
    Q_INVOKABLE void setAppearance(const QString& rawAppearance);
    // The folder-access probe: true when the home folder can be read.
    void checkFullDiskAccess();
    Q_INVOKABLE void setLaunchAtLogin(bool on);

    // ---- Global hot key (Model/GlobalHotKey/HotKeyState) ----
public:
    // The shortcut choice, its registration and its problems: `AppState.hotkeys`.
    Q_PROPERTY(HotKeyState* hotkeys READ hotkeys CONSTANT)
    HotKeyState* hotkeys() const { return m_hotkeys; }

private:
    HotKeyState* m_hotkeys = nullptr;

    // ---- Assistant access switches and the bridge (BridgeState) ----
public:
    // The switches korvane-mcp reads and the loopback bridge: `AppState.bridge`.
    Q_PROPERTY(BridgeState* bridge READ bridge CONSTANT)
    BridgeState* bridge() const { return m_bridge; }
    // Plain text on the clipboard, without a word; with the toast "Prompt copied".
    Q_INVOKABLE void copyText(const QString& text);
    Q_INVOKABLE void copyPrompt(const QString& text);
    // copyMCPConfig() for an agent framework, named in the toast.
    Q_INVOKABLE void copyAgentConfig(const QString& name);

private:
    BridgeState* m_bridge = nullptr;

    // ---- Assistant clients (AppStateClients.cpp) ----
public:
    // Detects the assistant clients in the background and publishes them as
    // `localClients`; returns at once.
    Q_INVOKABLE void refreshLocalClients();
    // Writes korvane-mcp into the configuration of the listed client `id`,
    // shows the outcome as a toast and detects again; an id not listed does
    // nothing.
    Q_INVOKABLE void connectClient(const QString& id);
    // Where detection looks for installed applications (tests point it elsewhere).
    LocalClients::Desktop clientDesktop = LocalClients::currentDesktop();

private:
    void detectLocalClients();
    LatestRun m_clientsRun;

    // ---- Search (FindState; AppStateSearch.cpp) ----
public:
    // The Find screen: its query, results, selection and browse mode.
    Q_PROPERTY(FindState* find READ find CONSTANT)
    FindState* find() const { return m_find; }
    void refreshResults() { m_find->refreshResults(); }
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
    // Where the applications are read from; tests point it at a temporary folder.
    QStringList applicationFolders = DesktopApps::applicationFolders();
    // Runs the background searches; tests replace it with a manual one.
    std::shared_ptr<SearchExecutor> searchExecutor = SearchExecutor::threadPool();
    // Embeds a query for the meaning search; tests replace it.
    SearchPipeline::Embedder queryEmbedder;

    // ---- Chat grounding (AppStateGrounding.cpp); any thread ----
    // The sidebars' ranking of indexed files for a query; name matches in
    // the given listing order.
    Files hybridRanked(const QString& text, const QStringList& terms, const OptText& group, const OptText& scope,
                       bool fts, SortField field, bool ascending, int limit) const;
    // The scope manifest of a prompt: stored facts and text only of files the
    // assistant's reading tools may open. `cloud`: a large-context engine reads it.
    QString documentManifest(const Files& files, bool cloud) const;
    // The one reading tool set of the chat and insights conversations, made
    // on first use (main thread); the owner replaces its scope before it asks
    // an engine. Its tools may then run on any thread.
    InsightTools& insightTools();

private:
    std::unique_ptr<InsightTools> m_insightTools;
    // Search (AppStateSearch.cpp)
    FindState* m_find = nullptr;
    // What the Find screen reads of the rest of the application.
    FindState::Services findServices();
    // Runs `work` on the executor, then the continuation it returns on the
    // main thread (dropped when the state object is gone).
    void inBackground(std::function<std::function<void()>()> work);
    // The same, delivering only while no newer run of `run` has started.
    void inBackground(LatestRun& run, std::function<std::function<void()>()> work);

    // ---- Sharing (AppStateSharing.cpp) ----
public:
    // Shares files with outside assistants, content included; files on
    // sensitive paths are skipped and named in a toast. Gives the names skipped.
    QStringList nominateAll(const Files& files);
    // The share button of a result: shares the file with outside assistants
    // (content included) or, when shared, stops sharing it, and says which in
    // a toast. A file in a sensitive place is refused and named.
    void toggleNominate(const ScannedFile& file);
    Q_INVOKABLE void toggleNominate(const QVariantMap& file);
    // "Share with AI" of the selection actions panel: the ticked search
    // results are shared (sensitive places left out and named), then unticked.
    Q_INVOKABLE void shareSelectionWithAI();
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

    // ---- A damaged index (AppStateIndexRepair.cpp) ----
public:
    // Restarts with a new, empty index; the damaged file is kept aside
    // ("korvane.sqlite.damaged-<date>") and the sources are walked again.
    Q_INVOKABLE void rebuildIndex();
    // The setting that asks the next start to set the damaged index aside.
    inline static const QString rebuildIndexKey = QStringLiteral("korvane.rebuildIndexAtStart");

private:
    // At start, before the store opens: sets a damaged index aside when the
    // last run asked for it; the words of what was done, or empty.
    QString setDamagedIndexAside();

    // ---- Library statistics (LibraryFacts, LibraryStatistics) ----
public:
    // The index's figures: `AppState.facts`.
    Q_PROPERTY(LibraryFacts* facts READ facts CONSTANT)
    LibraryFacts* facts() const { return m_facts; }
    // Their refresh, and that of the enrichment scope's counts: `AppState.statistics`.
    Q_PROPERTY(LibraryStatistics* statistics READ statistics CONSTANT)
    LibraryStatistics* statistics() const { return m_statistics; }

private:
    LibraryFacts* m_facts = nullptr;
    LibraryStatistics* m_statistics = nullptr;

    // ---- Browse mode (AppStateSearch.cpp) ----
public:
    // Switches to Find and shows the file highlighted in its folder.
    void revealInKorvane(const ScannedFile& file);

    // ---- Palette and quick access (PaletteState; AppStateQuickAccess.cpp) ----
public:
    void paletteRefresh() { m_palette->paletteRefresh(); }
    // Opens a row of the tray panel (Ctrl-click: show it in Korvane); shows a
    // row in Korvane, bringing the main window forward.
    void quickOpen(const ScannedFile& file, int modifiers);
    void quickShowInApp(const ScannedFile& file);
    // Opens the file manager at a file (tests replace it).
    std::function<void(const QString& path)> revealInFiles;

private:
    // Jobs on the ticked results may overlap: the status line is that of the
    // latest job still running, and goes when the last one ends.
    int beginSelectionJob(const QString& line);
    void endSelectionJob(int job);
    QList<QPair<int, QString>> m_selectionJobs;
    int m_nextSelectionJob = 0;

    PaletteState::Services paletteServices();

    // ---- Incoming links (AppStateLinks.cpp) ----
public:
    // A korvane:// link from the desktop or a second launch: "ask", "search",
    // "slack-callback", or (any other host) paths to share with assistants.
    // Sharing waits for the user to confirm the listed paths.
    Q_INVOKABLE void handleIncomingURL(const QUrl& url);
    // The same for a link's text; its scheme must be exactly "korvane" (a
    // QUrl has already lower-cased it). Second launches forward texts.
    Q_INVOKABLE void handleIncomingLink(const QString& link);
    // The share question a link asks, until it is answered: `AppState.linkShare`.
    Q_PROPERTY(LinkSharePrompt* linkShare READ linkShare CONSTANT)
    LinkSharePrompt* linkShare() const { return m_linkShare; }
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
        // Opens a known provider's web application and tells `done` whether
        // the browser took it.
        std::function<void(const QString& provider, std::function<void(bool opened)> done)> openProviderApp;
    };
    LinkActions linkActions;

private:
    // ---- Incoming links (AppStateLinks.cpp) ----
    void finishLinkShare(const QStringList& paths, const QString& provider);
    LinkSharePrompt* m_linkShare = nullptr;

public:
    // ---- Hand-offs and quick file actions (AppStateHandoffs.cpp) ----
public:
    // Hands a file to the studio (images go to its media).
    void addStudioSource(const ScannedFile& file);
    // Quick file actions. They never replace an existing item: duplicate and
    // compress pick a free name, move refuses a taken name. The result (the
    // new path, or nothing) also reaches `fileActionFinished`; a failure shows
    // a toast, and so does a finished compress (it runs in the background).
    void copyToPasteboard(const ScannedFile& file);
    std::optional<QString> duplicate(const ScannedFile& file);
    void compress(const ScannedFile& file);
    std::optional<QString> moveTo(const ScannedFile& file, const QString& folder);
    Q_SIGNAL void fileActionFinished(const QString& action, const QString& resultPath, bool ok);
    // The per-file menu's actions for a row object as QML holds it
    // (AppStateFileMenu.cpp).
    Q_INVOKABLE void copyToPasteboard(const QVariantMap& file);
    Q_INVOKABLE void copyPath(const QVariantMap& file);
    Q_INVOKABLE void duplicate(const QVariantMap& file);
    Q_INVOKABLE void compress(const QVariantMap& file);
    Q_INVOKABLE void moveTo(const QVariantMap& file, const QUrl& folder);
    Q_INVOKABLE void showInFiles(const QVariantMap& file);
    // Shows the item in the file manager (through `revealInFiles` when a test set it).
    void showInFiles(const QString& path);
    // Hands a file to an assistant in the browser: its text (its path when
    // it has none) goes on the clipboard and the page at `address` opens,
    // where the user pastes it.
    Q_INVOKABLE void copyContentsAndOpen(const QVariantMap& file, const QString& address);
    // At most this many characters of a file's text go on the clipboard.
    static constexpr qsizetype maxClipboardCharacters = 50'000;
    // What copyContentsAndOpen puts on the clipboard.
    static QString clipboardContents(const std::optional<QString>& text, const QString& path);
    // Opens a web page in the browser (tests replace it).
    std::function<bool(const QUrl&)> openExternalURL;
    // Opens a file as a row's open does (tests replace it).
    std::function<void(const ScannedFile&)> openFile;
    // The menu's chat entry: "Chat with file (…)" naming the engine that
    // would answer (askEngine), so "on-device" shows only when it is.
    Q_INVOKABLE QString chatWithFileLabel() const;
    // "Send…": a new mail message with the file attached, in the desktop's
    // mail program; a failure to start it shows a toast.
    Q_INVOKABLE void sendFile(const QVariantMap& file);
    ShareService shareService;
    // Reveal in Korvane for a row object.
    Q_INVOKABLE void revealInKorvane(const QVariantMap& file);

    // ---- The bulk bar over Find's browse selection (AppStateBulkBar.cpp) ----
    // Each acts on searchSelectedFiles. "Share with AI": shared, unticked,
    // "Shared with AI" (unless a refusal named what was left out).
    Q_INVOKABLE void bulkShareWithAI();
    // "Collection": unticked only when the files were added.
    Q_INVOKABLE void bulkAddToCollection();
    // "Prep for AI": queues the files (bulkEnrich) and shows the enrichment
    // screen, also when only folders were ticked (nothing queued, ticks kept).
    Q_INVOKABLE void bulkPrepForAI();
    // "Compress": the compression sheet for the Find selection; ticks kept.
    Q_INVOKABLE void bulkCompress();
    // "Zip": the selection packaged as one zip; unticked once it is made.
    Q_INVOKABLE void zipSearchSelection();

    // ---- Packaging files as one zip (AppStatePackage.cpp) ----
    // With no files says so; else the package sheet asks for an optional
    // password and where to save, the zip is written in the background, shown
    // in Files, announced, and then `clear` runs. A failure says so, leaves no
    // partial zip and does not run `clear`.
    void packageFilesAsZip(const Files& files, const OptText& suggestedName, std::function<void()> clear);
    // From QML: `clear` is a function (or nothing).
    Q_INVOKABLE void packageFilesAsZip(const QVariantList& files, const QString& suggestedName, const QJSValue& clear);
    // The sheet's answers. `confirmPackage` gives the password's problem (the
    // sheet shows it and stays) or an empty text once the zip is under way.
    Q_INVOKABLE QString packagePasswordProblem(const QString& password) const;
    Q_INVOKABLE QString confirmPackage(const QString& password, const QUrl& destination);
    Q_INVOKABLE void cancelPackage();
    // "report.zip" for one file, "Photos.zip" for one folder, else
    // "Korvane Package yyyy-MM-dd.zip" for `today`.
    static QString defaultZipName(const Files& files, const QDate& today);
    // The save dialog's name: the suggested name ("/" made "-") with ".zip",
    // or defaultZipName when there is none.
    static QString proposedZipName(const OptText& suggestedName, const Files& files, const QDate& today);
    // Writes the package (the testable half, without the prompt): the path it
    // got, or nothing.
    static std::optional<QString> writePackage(const Files& files, const QString& destination, const QString& password);

    // ---- Actions on the search results ticked in Find (AppStateSelection.cpp) ----
    // Each acts on selectedResultFiles and unticks them once it has run; a
    // cancelled prompt keeps the ticks. Long jobs show `selectionBusy`.
    // "Tag": asks for a tag and adds it to every ticked file.
    Q_INVOKABLE void promptSelectionTag();
    // "Copy to folder": asks for a folder and copies the items into it
    // without replacing anything there.
    Q_INVOKABLE void copySelectionToFolder();
    // "Password-protect .zip": asks for a password and a folder, then writes
    // one password zip per ticked item there and keeps the passwords in the
    // protected-items list (after the owner check, before any zip is made).
    Q_INVOKABLE void promptSelectionPassword();
    // "Add to File Collection": asks for a collection and links the ticked
    // files into it; they are unticked once added.
    Q_INVOKABLE void addSelectionToCollection();
    // "Package as .zip": the ticked files packaged as one zip.
    Q_INVOKABLE void zipResultSelection();
    // "Archive to Glacier": after a warning, the ticked files (not folders) go
    // into verified archives beside them, then to the Trash.
    Q_INVOKABLE void glacierizeSelection();
    // Moves one file to the Trash for the Glacier action (tests replace it).
    std::function<bool(const QString& path)> trashForGlacier;

    // The first free name of the form "<base><suffix>.<ext>", "<base><suffix> 2.<ext>", ...
    static QString freeName(const QString& folder, const QString& base, const QString& suffix, const QString& ext);
    // Sources on mounted drives.
    static bool isDriveSource(const SuggestedRoot& root);
    // A source card's "Show in Files": the source's folder shown selected in
    // its parent folder.
    void sourceReveal(const SuggestedRoot& root);
    Q_INVOKABLE void sourceReveal(const QString& location) { showInFiles(location); }
    // Opens `text` when it is a link; nothing otherwise.
    Q_INVOKABLE bool openURLString(const QString& text);
    // Puts the MCP client configuration for korvane-mcp on the clipboard.
    Q_INVOKABLE void copyMCPConfig();
    static QString mcpConfigText(const QString& serverPath);
    // Takes the studio's media hand-offs in place of the studio (tests).
    std::function<void(const QList<QUrl>&)> addStudioMediaFn;
    // The studio's image types: they go to its media.
    inline static const QStringList& studioImageExts = StudioState::imageExts;

    // ---- Search keywords (AppStateSearch.cpp) ----
public:
    // Turns a question into search keywords off the main thread; always
    // gives a list. Tests replace it.
    std::function<QStringList(const QString& question)> keywordSource;

    // ---- Enrichment requests (AppStateEnrichRequests.cpp) ----
public:
    // Queues the selected search results (folders left out) and goes to the
    // enrichment step.
    Q_INVOKABLE void bulkEnrich();
    // Opens the configuration sheet for the source at `location` (its key in
    // the per-source figures), or for the whole library when it is empty.
    Q_INVOKABLE void requestEnrich(const QString& location = QString());
    // Type groups with indexed files that hold an enrichable extension.
    Q_INVOKABLE QStringList enrichableTypeGroups() const;
    Q_INVOKABLE void enrichSourceTypes(const QString& location, const QStringList& groups);
    // One type group within the Find screen's scope.
    Q_INVOKABLE void enrichFilteredType(const QString& group);
    // The guided flow's target from the Find screen.
    QStringList enrichTerms() const;
    OptText enrichGroup() const;
    bool enrichUsesNominated() const;
    // Recounts enrichTodo for the guided flow's target.
    Q_INVOKABLE void refreshEnrichTodo();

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
    // "Skip tour": the tour ends where it is and is remembered as seen.
    Q_INVOKABLE void skipWalkthrough();
    // The replay entries: the tour from its welcome card, seen or not.
    Q_INVOKABLE void replayWalkthrough();
    // A topic card's "Take me there": the feature's screen behind, the next card above.
    Q_INVOKABLE void walkthroughTakeMeThere(const QString& rawScreen);
    // The closing card's "Open the User Guide": the tour ends as seen and the guide shows.
    Q_INVOKABLE void walkthroughOpenGuide();

    // ---- Compression of chosen files (CompressState; AppStateCompress.cpp) ----
public:
    // The compress sheet, the run and its progress: `AppState.compression`.
    Q_PROPERTY(CompressState* compression READ compression CONSTANT)
    CompressState* compression() const { return m_compression; }

private:
    CompressState* makeCompression();
    CompressState* m_compression = nullptr;

    // ---- Drive tools (DriveState; AppStateDrives.cpp) ----
public:
    // The external drives, the Optimise drive, reorganise and layout restore:
    // `AppState.drives`.
    Q_PROPERTY(DriveState* drives READ drives CONSTANT)
    DriveState* drives() const { return m_drives; }
    // The Optimise page's drive chips: a choice (also of the drive already
    // chosen) starts the drive's duplicate card afresh.
    Q_INVOKABLE void selectOptimizeDrive(const QString& path)
    {
        m_cleanup->clearDuplicates();
        m_drives->selectOptimizeDrive(path);
    }

private:
    DriveState* makeDrives();
    DriveState* m_drives = nullptr;
    // Notes each of `services` (name, set?) that is not set, for unwiredServices().
    void requireWired(const char* owner, std::initializer_list<std::pair<const char*, bool>> services);
    QStringList m_unwired;

public:
    // ---- File collections (CollectionsState; AppStateCollections.cpp) ----
public:
    // The collections, their links and every collection operation.
    Q_PROPERTY(CollectionsState* fileCollections READ fileCollections CONSTANT)
    CollectionsState* fileCollections() const { return m_collections; }
    // The window's prompts: what the operations ask the user, until answered.
    Q_PROPERTY(PromptHost* prompts READ prompts CONSTANT)
    PromptHost* prompts() const { return m_prompts; }
    Q_INVOKABLE void refreshCollections() { m_collections->refreshCollections(); }
    // Adds the files as links to a collection the user picks or names;
    // `done` says whether they were added (callers then clear their selection).
    void promptAddToCollection(const Files& files, std::function<void(bool added)> done)
    {
        m_collections->promptAddToCollection(files, std::move(done));
    }
    // The same for rows as QML holds them; the outcome arrives as
    // `addToCollectionFinished`.
    Q_INVOKABLE void promptAddToCollection(const QVariantList& files);
    Q_SIGNAL void addToCollectionFinished(bool added);

private:
    CollectionsState* makeCollections();
    PromptHost* m_prompts = nullptr;
    CollectionsState* m_collections = nullptr;

public:
    // ---- Transfer bundles (BundlesState; AppStateBundles.cpp) ----
    // The package, building, migration and import: `AppState.bundles`. The
    // sheet itself stays an app-wide flag (`packageOpen`).
    Q_PROPERTY(BundlesState* bundles READ bundles CONSTANT)
    BundlesState* bundles() const { return m_bundles; }
    // The folder-size tree's "add to package" and the Find screen's type rows.
    Q_INVOKABLE void addDirToPackage(const QString& path);
    Q_INVOKABLE void packageFilteredType(const QString& group);
    // The package sheet's "From nominated" and "From search".
    Q_INVOKABLE void addNominatedToPackage();
    Q_INVOKABLE void addSearchResultsToPackage();
    // The number of shared files (the migrate block's tile and the AI access
    // screen's count). A shared folder's own row is no file and does not count.
    Q_PROPERTY(int nominatedCount READ nominatedCount NOTIFY nominatedChanged)
    int nominatedCount() const;

private:
    BundlesState* makeBundles();
    BundlesState* m_bundles = nullptr;

public:
    // ---- Document studio (StudioState; AppStateStudio.cpp) ----
    // The studio's open document, projects, brand kits and engine:
    // `AppState.studio`.
    Q_PROPERTY(StudioState* studio READ studio CONSTANT)
    StudioState* studio() const { return m_studio; }
    // Refreshes the brand kits and projects and checks the engine (switching
    // to the studio screen).
    Q_INVOKABLE void prepareStudio() { m_studio->prepare(); }

private:
    StudioState* makeStudio();
    StudioState* m_studio = nullptr;

public:
    // ---- Cloud drives (CloudState; AppStateCloud.cpp) ----
    // The Cloud Drives screen and its add-connection sheet: `AppState.cloud`.
    // `cloudMounted` above follows it.
    Q_PROPERTY(CloudState* cloud READ cloud CONSTANT)
    CloudState* cloud() const { return m_cloud; }
    // Re-reads rclone, the connections and the mounts (the Cloud Drives
    // screen and Find's sidebar); mounts the remembered drives (once per launch).
    Q_INVOKABLE void refreshCloud();
    Q_INVOKABLE void automountSaved();

private:
    CloudState* makeCloud();
    CloudState* m_cloud = nullptr;

public:
    // ---- Slack sync (SlackState; AppStateSlack.cpp) ----
    // The Slack section of the Sources screen and the channel picker:
    // `AppState.slack`. `slackConnections` and `slackWorkspaces` above follow it.
    Q_PROPERTY(SlackState* slack READ slack CONSTANT)
    SlackState* slack() const { return m_slack; }
    // The reload (the Sources screen each time it shows, the timer's and the
    // headless start) and the scheduled runs (the 60-second timer, the
    // headless start, which quits at dueSlackSyncsFinished()).
    Q_INVOKABLE void refreshSlackFileSync();
    Q_INVOKABLE void refreshSlackFileSyncNow();
    Q_INVOKABLE void runDueSlackSyncs();
    Q_SIGNAL void dueSlackSyncsFinished();

private:
    SlackState* makeSlack();
    SlackState* m_slack = nullptr;

public:
    // ---- Vaults and protected files (VaultState; AppStateVault.cpp) ----
    // The vault tab, the unlock sheet, quick lock and the protected list:
    // `AppState.vault`. `unlockVaultPath` above mirrors the vault's.
    Q_PROPERTY(VaultState* vault READ vault CONSTANT)
    VaultState* vault() const { return m_vault; }
    // Relists the vault folder (the Encrypt screen, each time it shows).
    Q_INVOKABLE void refreshVaults();
    // Records password zips made elsewhere in the protected list.
    void recordProtected(const QList<ProtectedItem>& items, std::function<void(bool saved)> done);

private:
    VaultState* makeVault();
    VaultState* m_vault = nullptr;

public:
    // ---- Library clean-up and duplicates (CleanupState; AppStateCleanup.cpp) ----
public:
    // The clean-up lists, the Bin, duplicates and the folder-size tree.
    Q_PROPERTY(CleanupState* cleanup READ cleanup CONSTANT)
    CleanupState* cleanup() const { return m_cleanup; }
    // What screen navigation and start-up call.
    Q_INVOKABLE void loadCleanup() { m_cleanup->loadCleanup(); }
    Q_INVOKABLE void refreshCleanupSpace() { m_cleanup->refreshCleanupSpace(); }
    Q_INVOKABLE void refreshTrashInfo() { m_cleanup->refreshTrashInfo(); }
    Q_INVOKABLE void reloadCleanupRows() { m_cleanup->reloadCleanupRows(); }

private:
    CleanupState* makeCleanup();
    CleanupState* m_cleanup = nullptr;

public:
    // ---- Home screen and user guide (AppStateHome.cpp) ----
public:
    // The feature cards, the guide's topics and the tour's cards: `AppState.home`.
    Q_PROPERTY(HomeState* home READ home CONSTANT)
    HomeState* home() const { return m_home; }
    // The home screen shows: fresh index figures, Glacier totals and drives.
    Q_INVOKABLE void refreshHome();
    // Something is set up that sends data off this computer: a cloud AI
    // engine, an agent tool, a Slack workspace or a mounted cloud drive.
    bool dataLeavesComputer() const;

private:
    void wireHome();
    HomeState* m_home = nullptr;

    // ---- Restart and source browsing (AppStateRestart.cpp) ----
public:
    // Opens the Find screen in browse mode at the source.
    void openSourceInBrowse(const SuggestedRoot& root);
    Q_INVOKABLE void openSourceInBrowse(const QString& location);
    // Unmounts the cloud drives, starts a new instance of the application and
    // quits. When the new instance does not start, says so and stays open.
    Q_INVOKABLE void restartApp();
    // Unmounts the cloud drives and ends the application (the window closed,
    // Korvane keeps running beside the tray until this).
    Q_INVOKABLE void quitKorvane();
    // Unmounts every cloud drive this run mounted (CloudState::unmountAll:
    // off the main thread, each with a time-out), stops their rclone
    // children, empties `cloudMounted` and calls `done`.
    void unmountAllCloud(std::function<void()> done = {});
    // Starts a new instance of this program; false when it did not start.
    std::function<bool()> startNewInstance;
    // The argument a restart gives the new instance: it waits for this one
    // to let go of the single-instance socket instead of handing its links
    // over to it (and exiting with it).
    inline static const QString restartedArgument = QStringLiteral("--restarted");
    // Ends this instance.
    std::function<void()> quitApp;
};
