// AppState: the composition root. The application makes exactly one, before any
// window (also in the headless --scheduled-slack-sync run), for the life of the
// process, on the main thread. Its construction makes the services and the
// feature objects, wires them to one another (one file per feature:
// AppStateSearch.cpp, AppStateLinks.cpp, ...) and runs the start-up sequence.
// Screens talk to the feature objects through typed handles on the singleton
// (`readonly property FindState find: AppState.find`), never to the store.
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
#include "Model/Bundles/BundlesState.h"
#include "Model/Cleanup/CleanupState.h"
#include "Model/Cloud/CloudState.h"
#include "Model/Collections/CollectionsState.h"
#include "Model/Collections/PromptHost.h"
#include "Model/Drive/CompressState.h"
#include "Model/Drive/DriveState.h"
#include "Model/Enrichment/EnrichmentState.h"
#include "Model/FileActions/FileActions.h"
#include "Model/GlobalHotKey/HotKeyState.h"
#include "Model/Guide/HomeState.h"
#include "Model/Models/FeatureContext.h"
#include "Model/Models/LibraryFacts.h"
#include "Model/Models/SettingsKeys.h"
#include "Model/Preferences/SettingsState.h"
#include "Model/Scanning/IndexRepair.h"
#include "Model/Scanning/LibraryStatistics.h"
#include "Model/Scanning/SourcesState.h"
#include "Model/Search/DetailState.h"
#include "Model/Search/FindState.h"
#include "Model/Search/InstalledApps.h"
#include "Model/Search/LatestRun.h"
#include "Model/Search/LibrarySearch.h"
#include "Model/Search/PaletteState.h"
#include "Model/Slack/SlackState.h"
#include "Model/Studio/StudioState.h"
#include "Model/Vault/VaultState.h"
#include "Model/Window/ShellState.h"
#include "Platform/Settings.h"

#include <QDateTime>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

class ConversationGrounding;
class DeviceWatcher;
class FileScanner;
class MCPHTTPServer;
class SQLiteStore;
class VLMDownloader;

class AppState : public QObject {
    Q_OBJECT

public:
    // The singleton `AppState` of QML (import Korvane.Shell): the application
    // (or a test) names the instance before its first engine loads a view.
    static void setQmlInstance(AppState* state);
    static AppState* qmlInstance();

    // Runs the whole start-up sequence before it returns. Empty slots of
    // `services` get their defaults. Never fails.
    explicit AppState(AppServices services = AppServices(), QObject* parent = nullptr);
    ~AppState() override;

    // ---- The services, owned for the object's whole life ----
    SQLiteStore& store() const { return *m_store; }
    FileScanner& scanner() const { return *m_scanner; }
    DeviceWatcher& deviceWatcher() const { return *m_deviceWatcher; }
    VLMDownloader& vlmDownloader() const { return *m_vlmDownloader; }
    MCPHTTPServer& httpServer() const { return *m_httpServer; }
    Settings& settings() { return m_settings; }
    const AppServices& services() const { return m_services; }
    // The one clock of the state: the services' (tests hand in their own).
    QDateTime clock() const { return m_services.clock(); }
    // What each feature object receives of the root.
    FeatureContext featureContext();
    // The services ("Owner.service") a feature object was made without although
    // every start wires them. A debug build stops at start-up when one is missing.
    QStringList unwiredServices() const { return m_unwired; }

    // Whether the on-device language model can run here.
    bool llmAvailable() const;
    // Whether this computer can run the on-device model at all: "Prep for AI".
    Q_INVOKABLE bool aiCapable() const { return m_services.onDeviceCapable; }
    // The on-device model's state, asked afresh: "available", "deviceNotEligible",
    // "turnedOff" (AI off) or "modelNotReady" (no usable model yet).
    Q_INVOKABLE QString llmAvailability() const;

    // ---- The feature objects (QML: `AppState.<name>`) ----
    // The screen, the guided flow, toasts, walkthrough, appearance, restart.
    Q_PROPERTY(ShellState* shell READ shell CONSTANT)
    ShellState* shell() const { return m_shell; }
    // The sources, custom type groups, walks of the index and devices.
    Q_PROPERTY(SourcesState* sources READ sources CONSTANT)
    SourcesState* sources() const { return m_sources.get(); }
    // The index's figures, and their refresh with the enrichment scope's counts.
    Q_PROPERTY(LibraryFacts* facts READ facts CONSTANT)
    LibraryFacts* facts() const { return m_facts; }
    Q_PROPERTY(LibraryStatistics* statistics READ statistics CONSTANT)
    LibraryStatistics* statistics() const { return m_statistics; }
    // Home's rebuild of a damaged index.
    Q_PROPERTY(IndexRepair* indexRepair READ indexRepair CONSTANT)
    IndexRepair* indexRepair() const { return m_indexRepair; }
    // The job queue, the background and caption passes, the schedule and switches.
    Q_PROPERTY(EnrichmentState* enrichment READ enrichment CONSTANT)
    EnrichmentState* enrichment() const { return m_enrichment; }
    // The Find screen: its query, results, selection and browse mode.
    Q_PROPERTY(FindState* find READ find CONSTANT)
    FindState* find() const { return m_find; }
    // The searches' executor and embedder, the offline sources, the archived files.
    Q_PROPERTY(LibrarySearch* search READ search CONSTANT)
    LibrarySearch* search() const { return m_search; }
    // The installed applications, for Find, the palette and the tray panel.
    Q_PROPERTY(InstalledApps* apps READ apps CONSTANT)
    InstalledApps* apps() const { return m_apps; }
    // The quick-search palette and the tray panel's search.
    Q_PROPERTY(PaletteState* palette READ palette CONSTANT)
    PaletteState* palette() const { return m_palette; }
    // The detail drawer's file, the selection's details, deep dive and views.
    Q_PROPERTY(DetailState* detail READ detail CONSTANT)
    DetailState* detail() const { return m_detail; }
    // The per-file menu, hand-offs, bulk bar, ticked-selection actions, package zip.
    Q_PROPERTY(FileActions* fileActions READ fileActions CONSTANT)
    FileActions* fileActions() const { return m_fileActions; }
    // The file assistant's conversation and the Insights screen's.
    Q_PROPERTY(AssistantState* assistant READ assistant CONSTANT)
    AssistantState* assistant() const { return m_assistant; }
    Q_PROPERTY(InsightsState* insights READ insights CONSTANT)
    InsightsState* insights() const { return m_insights; }
    // Engines, reading tools, ranking and manifest of the conversations (C++ only).
    ConversationGrounding* grounding() const { return m_grounding.get(); }
    // What outside assistants may read: the shared set, sharing, the clients.
    Q_PROPERTY(AccessState* access READ access CONSTANT)
    AccessState* access() const { return m_access; }
    // The switches korvane-mcp reads and the loopback bridge.
    Q_PROPERTY(BridgeState* bridge READ bridge CONSTANT)
    BridgeState* bridge() const { return m_bridge; }
    // korvane:// links (C++ only), and the share question a link asks.
    IncomingLinks* links() const { return m_links; }
    Q_PROPERTY(LinkSharePrompt* linkShare READ linkShare CONSTANT)
    LinkSharePrompt* linkShare() const { return m_linkShare; }
    // Cloud AI, the data engine and the "Stay local" line of Settings.
    Q_PROPERTY(SettingsState* preferences READ preferences CONSTANT)
    SettingsState* preferences() const { return m_preferences; }
    // The global shortcut: its choice, registration and problems.
    Q_PROPERTY(HotKeyState* hotkeys READ hotkeys CONSTANT)
    HotKeyState* hotkeys() const { return m_hotkeys; }
    // The compress sheet, the run and its progress.
    Q_PROPERTY(CompressState* compression READ compression CONSTANT)
    CompressState* compression() const { return m_compression; }
    // The external drives, Optimise drive, reorganise and layout restore.
    Q_PROPERTY(DriveState* drives READ drives CONSTANT)
    DriveState* drives() const { return m_drives; }
    // The collections, their links and operations; the window's prompts.
    Q_PROPERTY(CollectionsState* fileCollections READ fileCollections CONSTANT)
    CollectionsState* fileCollections() const { return m_collections; }
    Q_PROPERTY(PromptHost* prompts READ prompts CONSTANT)
    PromptHost* prompts() const { return m_prompts; }
    // The package sheet, building, migration and import.
    Q_PROPERTY(BundlesState* bundles READ bundles CONSTANT)
    BundlesState* bundles() const { return m_bundles; }
    // The studio's open document, projects, brand kits and engine.
    Q_PROPERTY(StudioState* studio READ studio CONSTANT)
    StudioState* studio() const { return m_studio; }
    // The Cloud Drives screen and its add-connection sheet.
    Q_PROPERTY(CloudState* cloud READ cloud CONSTANT)
    CloudState* cloud() const { return m_cloud; }
    // Slack sync; made before start-up asks the keyring, whose answer it takes.
    Q_PROPERTY(SlackState* slack READ slack CONSTANT)
    SlackState* slack() const { return m_slack; }
    // The vault tab, the unlock sheet, quick lock and the protected list.
    Q_PROPERTY(VaultState* vault READ vault CONSTANT)
    VaultState* vault() const { return m_vault; }
    // The clean-up lists, the Bin, duplicates and the folder-size tree.
    Q_PROPERTY(CleanupState* cleanup READ cleanup CONSTANT)
    CleanupState* cleanup() const { return m_cleanup; }
    // The feature cards, the guide's topics and the tour's cards.
    Q_PROPERTY(HomeState* home READ home CONSTANT)
    HomeState* home() const { return m_home; }

    Q_SIGNAL void activateRequested(); // the window should come to the front

    // The start-up subscriptions.
    QList<QMetaObject::Connection> bag;

private:
    friend struct AppStateTestPeer;

    // ---- Start-up (AppState.cpp) ----
    void readInitialState();
    void runStartupSteps();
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
    void run(const char* step, Feature* feature, void (Feature::*operation)()) { trace(step); (feature->*operation)(); }
    // Notes each of `services` (name, set?) that is not set, for unwiredServices().
    void requireWired(const char* owner, std::initializer_list<std::pair<const char*, bool>> services);

    // ---- The wiring, one file per feature (AppState<Feature>.cpp) ----
    ShellState* makeShell();
    EnrichmentState* makeEnrichment();
    DetailState* makeDetail();
    // What a walk changes in the other features.
    void wireSources();
    FindState::Services findServices();
    PaletteState::Services paletteServices();
    AssistantState* makeAssistant();
    std::unique_ptr<ConversationGrounding> makeGrounding();
    InsightsState* makeInsights();
    AccessState* makeAccess();
    SettingsState* makePreferences();
    IncomingLinks* makeLinks();
    FileActions* makeFileActions();
    CompressState* makeCompression();
    DriveState* makeDrives();
    CollectionsState* makeCollections();
    BundlesState* makeBundles();
    StudioState* makeStudio();
    CloudState* makeCloud();
    SlackState* makeSlack();
    VaultState* makeVault();
    CleanupState* makeCleanup();
    HomeState::Services homeServices();
    void wireHome();

    AppServices m_services;
    Settings m_settings;
    std::unique_ptr<FileScanner> m_scanner;
    std::shared_ptr<SQLiteStore> m_store;
    // The store as the features' background work reaches it: a task may end
    // after this object is gone, so it reads the store from here (shared with
    // every feature context), never from this object.
    struct SharedStore {
        std::mutex mutex;
        std::weak_ptr<SQLiteStore> store;
    };
    const std::shared_ptr<SharedStore> m_sharedStore = std::make_shared<SharedStore>();
    std::unique_ptr<DeviceWatcher> m_deviceWatcher;
    std::shared_ptr<VLMDownloader> m_vlmDownloader;
    std::unique_ptr<MCPHTTPServer> m_httpServer;
    quint64 m_physicalMemory = 0;
    std::unique_ptr<SourcesState> m_sources;
    LatestRun m_scanFactsRun; // what the newest walk left (embeddings, shared, analysed)
    std::unique_ptr<ConversationGrounding> m_grounding;
    std::unique_ptr<AssistantPrompts> m_assistantPrompts; // over m_prompts
    QStringList m_unwired;

    // The feature objects (children of this object, gone with it).
    ShellState* m_shell = nullptr;
    PaletteState* m_palette = nullptr;
    EnrichmentState* m_enrichment = nullptr;
    DetailState* m_detail = nullptr;
    AssistantState* m_assistant = nullptr;
    InsightsState* m_insights = nullptr;
    AccessState* m_access = nullptr;
    SettingsState* m_preferences = nullptr;
    HotKeyState* m_hotkeys = nullptr;
    BridgeState* m_bridge = nullptr;
    FindState* m_find = nullptr;
    LibrarySearch* m_search = nullptr;
    InstalledApps* m_apps = nullptr;
    IndexRepair* m_indexRepair = nullptr;
    LibraryFacts* m_facts = nullptr;
    LibraryStatistics* m_statistics = nullptr;
    IncomingLinks* m_links = nullptr;
    LinkSharePrompt* m_linkShare = nullptr;
    FileActions* m_fileActions = nullptr;
    CompressState* m_compression = nullptr;
    DriveState* m_drives = nullptr;
    PromptHost* m_prompts = nullptr;
    CollectionsState* m_collections = nullptr;
    BundlesState* m_bundles = nullptr;
    StudioState* m_studio = nullptr;
    CloudState* m_cloud = nullptr;
    SlackState* m_slack = nullptr;
    VaultState* m_vault = nullptr;
    CleanupState* m_cleanup = nullptr;
    HomeState* m_home = nullptr;
};
