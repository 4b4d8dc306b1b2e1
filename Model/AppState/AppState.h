// AppState: the one observable application-state object. The application
// creates exactly one, before any window (also in the headless
// --scheduled-slack-sync run), and keeps it for the life of the process. Its
// construction runs the start-up sequence; afterwards every screen reads its
// published properties and calls its methods, and no screen touches the index
// store or a service directly. It lives on the main thread.
//
// QML sees it as the context property `appState` of the engine (set in
// KorvaneApp.cpp):  `AppState.shell.screen === "find"`, `AppState.find.refreshResults()`.
// Properties whose type QML reads directly (flags, numbers, texts, text
// lists) are typed and writable from QML; every other published property is
// offered read-only as a QVariant (AppStateQml.h: enumerations as their raw
// text, absent values as null, records as objects). Change them through the
// invokable methods.
//
// The class is one object; its methods are implemented by feature, one file
// per feature (AppStateNavigation.cpp, AppStateLinks.cpp, ...). Each section
// below names its file.
#pragma once

#include "Model/Access/AccessState.h"
#include "Model/Access/BridgeState.h"
#include "Model/Access/IncomingLinks.h"
#include "Model/Access/LinkSharePrompt.h"
#include "Model/AppState/AppServices.h"
#include "Model/AppState/AppStateQml.h"
#include "Model/Assistant/AssistantPrompts.h"
#include "Model/Assistant/AssistantState.h"
#include "Model/Assistant/InsightsState.h"
#include "Model/Models/StateTypes.h"
#include "Model/Models/SettingsKeys.h"
#include "Platform/TimerSource.h"
#include "Model/Scanning/ScanSnapshot.h"
#include "Model/Models/FeatureContext.h"
#include "Model/Models/LibraryFacts.h"
#include "Model/Scanning/IndexRepair.h"
#include "Model/Scanning/LibraryStatistics.h"
#include "Model/Scanning/SourcesState.h"
#include "Model/Drive/CompressState.h"
#include "Model/Drive/DriveState.h"
#include "Model/FileActions/FileActions.h"
#include "Model/Enrichment/EnrichmentState.h"
#include "Model/Scanning/SystemLocations.h"
#include "Model/Engines/OnDeviceLLM.h"
#include "Model/Search/InstalledApps.h"
#include "Model/Search/LatestRun.h"
#include "Model/Search/DetailState.h"
#include "Model/Search/PaletteState.h"
#include "Model/Search/LibrarySearch.h"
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
#include "Model/Window/ShellState.h"
#include "Platform/Settings.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class DeviceWatcher;
struct ConnectedDevice;
class ConversationGrounding;
class FileScanner;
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

    // ---- The window shell (Model/Window/ShellState) ----
    // The screen, the guided flow, the toasts, the walkthrough, the
    // appearance and system switches, restart and quit: `AppState.shell`.
    Q_PROPERTY(ShellState* shell READ shell CONSTANT)
    ShellState* shell() const { return m_shell; }

private:
    ShellState* makeShell();
    ShellState* m_shell = nullptr;

public:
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
    // The quick-search palette and the tray panel's search.
    Q_PROPERTY(PaletteState* palette READ palette CONSTANT)
    PaletteState* palette() const { return m_palette; }

    // The start-up subscriptions.
    QList<QMetaObject::Connection> bag;

private:
    friend struct AppStateTestPeer;

    // ---- Construction and start-up (AppState.cpp) ----
    void readInitialState();
    void runStartupSteps();
    EnrichmentState* makeEnrichment();
    // The sources with their locations, in the user's order.
    QList<EnrichmentState::LibrarySource> librarySources() const;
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
    // The same for an operation of a feature object.
    template <class Feature>
    void run(const char* step, Feature* feature, void (Feature::*operation)())
    {
        trace(step);
        (feature->*operation)();
    }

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

    // ---- Sources and scanning (Model/Scanning/SourcesState) ----
public:
    // The sources, custom type groups, walks of the index and devices:
    // `AppState.sources` in QML.
    Q_PROPERTY(SourcesState* sources READ sources CONSTANT)
    SourcesState* sources() const { return m_sources.get(); }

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

    // What both conversations and the studio stand on: the engines, the
    // reading tools, the ranking and the manifest (AppStateGrounding.cpp).
    ConversationGrounding* grounding() const { return m_grounding.get(); }

private:
    AssistantState* makeAssistant();
    std::unique_ptr<ConversationGrounding> makeGrounding();
    std::unique_ptr<ConversationGrounding> m_grounding;
    AssistantState* m_assistant = nullptr;
    std::unique_ptr<AssistantPrompts> m_assistantPrompts; // over m_prompts

    // ---- The Insights screen's conversation (AppStateInsights.cpp) ----
public:
    Q_PROPERTY(InsightsState* insights READ insights CONSTANT)
    InsightsState* insights() const { return m_insights; }

private:
    InsightsState* makeInsights();
    InsightsState* m_insights = nullptr;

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

private:
    SettingsState* makePreferences();
    SettingsState* m_preferences = nullptr;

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

private:
    BridgeState* m_bridge = nullptr;

    // ---- Search (FindState; AppStateSearch.cpp) ----
public:
    // The Find screen: its query, results, selection and browse mode.
    Q_PROPERTY(FindState* find READ find CONSTANT)
    FindState* find() const { return m_find; }
    // The searches' executor and embedder, the offline sources and the
    // archived files: `AppState.search`.
    Q_PROPERTY(LibrarySearch* search READ search CONSTANT)
    LibrarySearch* search() const { return m_search; }
    // The installed applications, for Find, the palette and the tray panel.
    Q_PROPERTY(InstalledApps* apps READ apps CONSTANT)
    InstalledApps* apps() const { return m_apps; }

private:
    // Search (AppStateSearch.cpp)
    FindState* m_find = nullptr;
    LibrarySearch* m_search = nullptr;
    InstalledApps* m_apps = nullptr;
    // What the Find screen reads of the rest of the application.
    FindState::Services findServices();

    // ---- A damaged index (IndexRepair) ----
public:
    // Home's rebuild of a damaged index: `AppState.indexRepair`.
    Q_PROPERTY(IndexRepair* indexRepair READ indexRepair CONSTANT)
    IndexRepair* indexRepair() const { return m_indexRepair; }

private:
    IndexRepair* m_indexRepair = nullptr;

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

    // ---- Palette and quick access (PaletteState; AppStateQuickAccess.cpp) ----
private:
    PaletteState::Services paletteServices();

    // ---- Incoming links (IncomingLinks; AppStateLinks.cpp) ----
public:
    // korvane:// links from the desktop, a second launch and the intents.
    IncomingLinks* links() const { return m_links; }
    // The share question a link asks, until it is answered: `AppState.linkShare`.
    Q_PROPERTY(LinkSharePrompt* linkShare READ linkShare CONSTANT)
    LinkSharePrompt* linkShare() const { return m_linkShare; }
    // The window should come to the front.
    Q_SIGNAL void activateRequested();

private:
    IncomingLinks* makeLinks();
    IncomingLinks* m_links = nullptr;
    LinkSharePrompt* m_linkShare = nullptr;

public:
    // ---- Actions on files (FileActions; AppStateFileActions.cpp) ----
    // The per-file menu, the hand-offs, the bulk bar, the ticked-selection
    // actions and the package-zip sheet: `AppState.fileActions`.
    Q_PROPERTY(FileActions* fileActions READ fileActions CONSTANT)
    FileActions* fileActions() const { return m_fileActions; }

private:
    FileActions* makeFileActions();
    FileActions* m_fileActions = nullptr;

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

private:
    DriveState* makeDrives();
    DriveState* m_drives = nullptr;
    // Notes each of `services` (name, set?) that is not set, for unwiredServices().
    void requireWired(const char* owner, std::initializer_list<std::pair<const char*, bool>> services);
    QStringList m_unwired;

public:
    // ---- File collections (CollectionsState; AppStateCollections.cpp) ----
    // The collections, their links and every collection operation.
    Q_PROPERTY(CollectionsState* fileCollections READ fileCollections CONSTANT)
    CollectionsState* fileCollections() const { return m_collections; }
    // The window's prompts: what the operations ask the user, until answered.
    Q_PROPERTY(PromptHost* prompts READ prompts CONSTANT)
    PromptHost* prompts() const { return m_prompts; }

private:
    CollectionsState* makeCollections();
    PromptHost* m_prompts = nullptr;
    CollectionsState* m_collections = nullptr;

public:
    // ---- Transfer bundles (BundlesState; AppStateBundles.cpp) ----
    // The package sheet, building, migration and import: `AppState.bundles`.
    Q_PROPERTY(BundlesState* bundles READ bundles CONSTANT)
    BundlesState* bundles() const { return m_bundles; }

private:
    BundlesState* makeBundles();
    BundlesState* m_bundles = nullptr;

public:
    // ---- Document studio (StudioState; AppStateStudio.cpp) ----
    // The studio's open document, projects, brand kits and engine:
    // `AppState.studio`.
    Q_PROPERTY(StudioState* studio READ studio CONSTANT)
    StudioState* studio() const { return m_studio; }

private:
    StudioState* makeStudio();
    StudioState* m_studio = nullptr;

public:
    // ---- Cloud drives (CloudState; AppStateCloud.cpp) ----
    // The Cloud Drives screen and its add-connection sheet: `AppState.cloud`.
    Q_PROPERTY(CloudState* cloud READ cloud CONSTANT)
    CloudState* cloud() const { return m_cloud; }

private:
    CloudState* makeCloud();
    CloudState* m_cloud = nullptr;

public:
    // ---- Slack sync (SlackState; AppStateSlack.cpp) ----
    // The Slack section of the Sources screen and the channel picker:
    // `AppState.slack`. It is made before start-up asks the keyring, whose
    // answer it takes.
    Q_PROPERTY(SlackState* slack READ slack CONSTANT)
    SlackState* slack() const { return m_slack; }

private:
    SlackState* makeSlack();
    SlackState* m_slack = nullptr;

public:
    // ---- Vaults and protected files (VaultState; AppStateVault.cpp) ----
    // The vault tab, the unlock sheet, quick lock and the protected list:
    // `AppState.vault`.
    Q_PROPERTY(VaultState* vault READ vault CONSTANT)
    VaultState* vault() const { return m_vault; }

private:
    VaultState* makeVault();
    VaultState* m_vault = nullptr;

public:
    // ---- Library clean-up and duplicates (CleanupState; AppStateCleanup.cpp) ----
    // The clean-up lists, the Bin, duplicates and the folder-size tree.
    Q_PROPERTY(CleanupState* cleanup READ cleanup CONSTANT)
    CleanupState* cleanup() const { return m_cleanup; }

private:
    CleanupState* makeCleanup();
    CleanupState* m_cleanup = nullptr;

public:
    // ---- Home screen and user guide (AppStateHome.cpp) ----
    // The feature cards, the guide's topics and the tour's cards: `AppState.home`.
    Q_PROPERTY(HomeState* home READ home CONSTANT)
    HomeState* home() const { return m_home; }

private:
    HomeState::Services homeServices();
    void wireHome();
    HomeState* m_home = nullptr;
};
