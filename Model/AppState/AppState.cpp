// Construction of the state object: initial values, the services in their
// order, and the start-up steps, all on the main thread.
#include "Model/AppState/AppState.h"

#include "Model/Models/Format.h"
#include "Platform/InstallLayout.h"
#include "Model/Access/MCPHTTPServer.h"
#include "Model/Engines/CloudSettings.h"
#include "Model/AppState/StartupSettings.h"
#include "Model/Assistant/ConversationGrounding.h"
#include "Model/Engines/OnDeviceLLM.h"
#include "Model/Enrichment/VisionCaption.h"
#include "Model/Enrichment/VLMDownloader.h"
#include "Model/LoginItem/LoginItem.h"
#include "Model/Scanning/DeviceWatcher.h"
#include "Model/Scanning/FileScanner.h"
#include "Model/Scanning/VolumeEvents.h"
#include "Model/Slack/SlackAccounts.h"
#include "Model/Slack/SlackMapEdits.h"
#include "Model/Slack/SlackState.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/Desktop/FileOpener.h"
#include "Platform/Leftovers.h"
#include "Platform/Log.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Hands `fn` to the main thread's event loop. Background tasks use it to
// publish; `fn` checks that the state object still exists.
void onMainThread(std::function<void()> fn)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

} // namespace

AppState::AppState(AppServices services, QObject* parent) : QObject(parent), m_services(std::move(services))
{
    m_services.fillDefaults();
    // "Reveal" and "Open in Files" without a file manager say so, and so
    // does "Open" of a file no program opens.
    // What was just done stays in front: after "Restored “a.txt”" the note of
    // the missing file manager follows it instead of taking its place.
    FileOpener::setFailureReporter([self = QPointer<AppState>(this)](const QString& message) {
        if (!self)
            return;
        const std::optional<QString> shown = self->shell()->toastMsg();
        if (shown && shown->contains(message))
            return; // told already
        self->shell()->flashFailure(shown && !shown->isEmpty() ? *shown + QStringLiteral(" · ") + message : message);
    });
    m_facts = new LibraryFacts(this);
    m_search = new LibrarySearch(featureContext(), this);
    m_apps = new InstalledApps(&m_search->executor, this);
    m_shell = makeShell();
    m_indexRepair = new IndexRepair(featureContext(), m_facts, {.restartApp = [this] { m_shell->restartApp(); }}, this);
    m_palette = new PaletteState(featureContext(), paletteServices(), this);
    // Enrichment reads the Find screen and the shared files: both come first.
    m_find = new FindState(featureContext(), findServices(), this);
    m_bridge = new BridgeState(featureContext(), InstallLayout::mcpServerPath(), this);
    m_access = makeAccess();
    m_enrichment = makeEnrichment();
    // The features that count the index again take the statistics; the
    // sources join them once the walks' state exists.
    m_statistics = new LibraryStatistics(featureContext(), m_facts, m_enrichment, nullptr, &m_search->executor,
                                         {.rebuildNameIndex = [this](qint64 indexed) { startNameIndex(indexed); }},
                                         this);
    m_grounding = makeGrounding();
    m_preferences = makePreferences();
    connect(m_facts, &LibraryFacts::groupCountsChanged, m_find, &FindState::refreshTypeFacets);
    m_hotkeys = new HotKeyState(featureContext(), this);
    m_linkShare = new LinkSharePrompt(this);
    m_prompts = new PromptHost(this);
    m_studio = makeStudio();
    m_compression = makeCompression();
    // The cloud key decides which engines are offered; the keyring is asked
    // without waiting, and the engines are offered again once it answered.
    CloudSettings::shared().loadKeyLater(this, [this] {
        if (m_insights) {
            m_insights->prepareInsights();
            m_insights->refreshEngines();
        }
        if (m_assistant)
            m_assistant->refreshEngines();
    });
    m_assistant = makeAssistant();
    // Slack before the links, which hand its sign-in callbacks on, and the
    // home screen, which asks whether a workspace is connected.
    m_slack = makeSlack();
    m_home = new HomeState(featureContext(), homeServices(), this);
    m_links = makeLinks();
    m_insights = makeInsights();
    m_collections = makeCollections();
    // The drives before the clean-up, which reads them.
    m_drives = makeDrives();
    m_cleanup = makeCleanup();
    m_bundles = makeBundles();
    m_vault = makeVault();
    m_fileActions = makeFileActions();
    readInitialState();
    m_detail = makeDetail();
    m_sources = std::make_unique<SourcesState>(featureContext(), *m_scanner, *m_deviceWatcher);
    m_sources->services.completeOnboarding = [this] { m_shell->completeOnboarding(); };
    m_statistics->setSources(m_sources.get());
    wireSources();
    m_cloud = makeCloud();
    connect(m_sources.get(), &SourcesState::rootsChanged, m_enrichment, &EnrichmentState::libraryChanged);
    connect(m_sources.get(), &SourcesState::customGroupsChanged, m_enrichment, &EnrichmentState::libraryChanged);
    wireHome();
    requireWired("AppServices", {{"loginItem", bool(m_services.loginItem)},
                                 {"slack", bool(m_services.slack)},
                                 {"onDeviceLLM", bool(m_services.onDeviceLLM)},
                                 {"captionModel", bool(m_services.captionModel)}});
    // Every start wires these; one missing is a fault of this build, which a
    // debug build does not start with.
    if (!m_unwired.isEmpty()) {
#ifdef QT_DEBUG
        qFatal("Korvane: started without %s", qPrintable(m_unwired.join(QStringLiteral(", "))));
#else
        qCritical("Korvane: started without %s", qPrintable(m_unwired.join(QStringLiteral(", "))));
#endif
    }
    runStartupSteps();
}

void AppState::requireWired(const char* owner, std::initializer_list<std::pair<const char*, bool>> services)
{
    for (const auto& [name, set] : services)
        if (!set)
            m_unwired << QString::fromLatin1(owner) + QLatin1Char('.') + QString::fromLatin1(name);
}

AppState::~AppState() = default;

FeatureContext AppState::featureContext()
{
    FeatureContext context;
    context.openStore = [this] { return m_store.get(); };
    context.shareStore = [shared = m_sharedStore] {
        std::lock_guard<std::mutex> lock(shared->mutex);
        return shared->store.lock();
    };
    context.settings = &m_settings;
    context.timers = m_services.timers.get();
    context.clock = m_services.clock;
    context.toast = [this](const QString& message) { m_shell->flashToast(message); };
    context.failureToast = [this](const QString& message) { m_shell->flashFailure(message); };
    context.failureWithdrawn = [this](const QString& message) { m_shell->withdrawFailure(message); };
    context.goScreen = [this](const QString& screen) { m_shell->goScreen(screen); };
    return context;
}

void AppState::trace(const char* step) const
{
    if (m_services.trace)
        m_services.trace(QString::fromLatin1(step));
}

void AppState::run(const char* step, void (AppState::*operation)())
{
    trace(step);
    (this->*operation)();
}

bool AppState::llmAvailable() const { return m_services.onDeviceLLM->available(); }

QString AppState::llmAvailability() const
{
    if (!aiCapable())
        return QStringLiteral("deviceNotEligible");
    if (!m_enrichment->aiFeaturesEnabled())
        return QStringLiteral("turnedOff");
    return llmAvailable() ? QStringLiteral("available") : QStringLiteral("modelNotReady");
}

// The detail pane reads the selection from Find and the file's state from its
// siblings, and shows its view again whenever the analysed set, the shared set
// or the archived paths change.
DetailState* AppState::makeDetail()
{
    DetailState::Services s;
    s.find = m_find;
    s.enrichment = m_enrichment;
    s.downloader = m_vlmDownloader.get();
    s.onDeviceLLM = m_services.onDeviceLLM;
    s.captionModel = m_services.captionModel;
    s.facts = m_facts;
    s.shared = m_access;
    s.search = m_search;
    auto* detail = new DetailState(featureContext(), std::move(s), this);
    connect(m_facts, &LibraryFacts::analyzedIdsChanged, detail, &DetailState::refreshView);
    connect(m_access, &AccessState::nominatedChanged, detail, &DetailState::refreshView);
    connect(m_search, &LibrarySearch::archivedPathsChanged, detail, &DetailState::refreshView);
    return detail;
}

QList<EnrichmentState::LibrarySource> AppState::librarySources() const
{
    QList<EnrichmentState::LibrarySource> out;
    if (m_sources)
        for (const SuggestedRoot& r : m_sources->roots())
            out.append({r, SourcesState::rootLocation(r), SourcesState::isDriveSource(r)});
    return out;
}

EnrichmentState* AppState::makeEnrichment()
{
    EnrichmentState::Services s;
    s.idleProbe = m_services.idleProbe;
    s.captionModel = m_services.captionModel;
    s.onDeviceLLM = m_services.onDeviceLLM;
    s.downloader = [this] { return m_vlmDownloader.get(); };
    s.scanning = [this] { return m_sources->scanning(); };
    s.readLibrary = [this](EnrichRun::Progress& p) {
        p.analyzedIds = m_facts->analyzedIds();
        p.hasEmbeddings = m_facts->hasEmbeddings();
        p.roots = m_sources->roots();
        p.rootEnriched = m_facts->rootEnriched();
        p.rootCounts = m_facts->rootCounts();
    };
    s.writeLibrary = [this](const EnrichRun::Progress& p) {
        m_facts->setAnalyzedIds(p.analyzedIds);
        m_facts->setHasEmbeddings(p.hasEmbeddings);
        m_facts->setRootEnriched(p.rootEnriched);
    };
    s.refreshUniverse = [this] { m_statistics->refreshEnrichUniverse(); };
    s.library = [this] {
        EnrichmentState::LibraryFigures f;
        f.sources = librarySources();
        f.rootCounts = m_facts->rootCounts();
        f.rootEnriched = m_facts->rootEnriched();
        f.totalIndexed = m_facts->totalIndexed();
        f.analyzed = m_facts->analyzedIds().size();
        f.enrichableGroups = m_enrichment->enrichableTypeGroups();
        f.physicalMemory = m_physicalMemory;
        return f;
    };
    s.sources = [this] { return librarySources(); };
    s.facts = m_facts;
    s.shared = m_access;
    s.find = m_find;
    s.shell = m_shell;
    auto* enrichment = new EnrichmentState(featureContext(), std::move(s), this);
    for (auto changed : {&LibraryFacts::rootCountsChanged, &LibraryFacts::rootEnrichedChanged,
                         &LibraryFacts::totalIndexedChanged, &LibraryFacts::analyzedIdsChanged,
                         &LibraryFacts::groupCountsChanged})
        connect(m_facts, changed, enrichment, &EnrichmentState::libraryChanged);
    return enrichment;
}

// Phase A: the values read from settings, then the services in their order.
void AppState::readInitialState()
{
    m_physicalMemory = m_services.physicalMemory();
    const StartupSettings s = StartupSettings::read(m_settings, m_physicalMemory);
    m_shell->setScreen(s.screen);
    m_find->setFindLayout(s.findLayout);
    m_shell->publishBrowseIconScale(s.browseIconScale);
    m_shell->publishBrowseColumnWidth(s.browseColumnWidth);
    m_shell->publishBrowsePreviewWidth(s.browsePreviewWidth);
    m_shell->setShowBrowsePreview(s.showBrowsePreview);
    m_enrichment->loadSwitches({s.aiFeaturesEnabled, s.vlmEnabled, s.vlmAutoDescribe, s.lowMemoryMode,
                                s.cloudDownloadEnabled, s.requireIdle});
    m_find->setRecentSearches(FindState::keptRecentSearches(s.recentSearches));
    m_shell->publishAppearance(s.appearance);
    m_insights->restoreEngine(s.insightsEngine);
    m_studio->restoreChoices(s.studioBrandID, s.studioEngine);

    // The keyring is asked without waiting (it may ask for its password, or
    // never answer): the window shows first, and the connections join the
    // Slack state when the answer comes.
    trace("slackConnections");
    m_services.slack->loadConnectionsLater(this, [this](const QVariantMap& connections) {
        trace("slackWorkspaces");
        using SlackMapEdits::typedValues;
        m_slack->setConnections(typedValues<SlackConnection>(connections));
        m_slack->setWorkspaces(
            typedValues<SlackWorkspaceSettings>(m_services.slack->loadWorkspaces(connections, m_settings)));
    });
    trace("scanner");
    m_scanner = m_services.makeScanner();
    trace("store");
    const QString setAside = m_services.store ? QString() : m_indexRepair->setDamagedIndexAside();
    m_store = m_services.store ? m_services.store : std::make_shared<SQLiteStore>();
    {
        std::lock_guard<std::mutex> lock(m_sharedStore->mutex);
        m_sharedStore->store = m_store;
    }
    m_facts->setDbPath(m_store->dbPath());
    m_facts->setIndexDamaged(m_store->damaged());
    m_indexRepair->watch(m_store, [this] { m_facts->setIndexDamaged(true); });
    if (!setAside.isEmpty())
        m_shell->flashFailure(setAside);
    trace("deviceWatcher");
    m_deviceWatcher = m_services.makeDeviceWatcher();
    trace("vlmDownloader");
    m_vlmDownloader = m_services.sharedDownloader();
    trace("vlmModelSize");
    m_enrichment->setVlmModelSize(m_services.captionModel->sizeBytes());
    trace("hotkeyChoice");
    m_hotkeys->setHotkeyChoice(s.hotkeyChoice);
    trace("httpServer");
    m_httpServer = m_services.makeHTTPServer();
}

// Phase B: the start-up steps, in order, on the main thread.
void AppState::runStartupSteps()
{
    trace("loadRoots");
    m_sources->loadRoots();
    trace("sizeBytes");
    m_facts->setDbSizeBytes(m_store->sizeBytes());
    trace("refreshIndexStats");
    m_statistics->refreshIndexStats();
    trace("hasEmbeddings");
    m_facts->setHasEmbeddings(m_store->scalar(QStringLiteral("SELECT EXISTS(SELECT 1 FROM embedding LIMIT 1)")) == 1);
    trace("nominated");
    m_access->setNominated(m_access->sharedIds());
    // With the shared files, the archived ones: both mark result cards. Finding
    // them reads the whole file table, so it runs off the UI thread.
    m_search->loadArchivedPaths();
    trace("analyzedIds");
    m_facts->setAnalyzedIds(m_store->ids(QStringLiteral("SELECT f.rowid FROM analysis a JOIN file f ON f.path = a.path")));
    trace("indexedCount");
    const qint64 indexedFiles = m_store->indexedCount(std::nullopt, std::nullopt);
    if (indexedFiles >= 1)
        run("refreshResults", m_find, &FindState::refreshResults);

    trace("enrichSummaryDepth");
    EnrichmentState::enrichSummaryDepth = summaryDepthFor(m_physicalMemory);
    trace("aiSummaryOption");
    // Step 9: the AI-summary row follows the model's availability and the memory.
    m_enrichment->applyAISummaryOption(defaultAISummary(m_enrichment->lowMemoryMode(), m_physicalMemory));

    trace("filterSubscription");
    subscribeToFilters();
    trace("paletteSubscription");
    subscribeToPalette();
    trace("setupHTTPStatus");
    m_bridge->setupHTTPStatus(m_httpServer.get());
    run("loadInstalledApps", m_apps, &InstalledApps::load);
    trace("refreshSourceConnectivity");
    m_sources->refreshSourceConnectivity();
    run("refreshExternalDrives", m_drives, &DriveState::refreshExternalDrives);
    trace("volumeObservers");
    observeVolumes();
    trace("loadCustomGroups");
    m_sources->loadCustomGroups();
    registerLaunchAtLogin();
    trace("loadMCPEnabled");
    m_bridge->loadMCPEnabled();
    trace("loadLibraryMeta");
    m_bridge->loadLibraryMeta();
    purgeBuildArtifactsOnce();
    sweepLeftovers();

    EnrichmentState& enrichment = *m_enrichment;
    trace("backgroundEnrich");
    enrichment.publishBackgroundEnrich(m_settings.flag(SettingsKeys::backgroundEnrich).value_or(true));
    trace("vlmBackgroundEnabled");
    const bool autoDescribe = enrichment.vlmAutoDescribe() && !enrichment.lowMemoryMode();
    EnrichmentState::vlmBackgroundEnabled = autoDescribe;
    trace("loadSchedule");
    enrichment.loadSchedule();
    trace("startScheduleTimer");
    enrichment.startScheduleTimer();
    if (enrichment.enrichmentAllowedNow()) {
        trace("startBackgroundEnrich");
        enrichment.startBackgroundEnrich();
    }
    if (autoDescribe && m_services.captionModel->isDownloaded()) {
        trace("startVLMDeepPass");
        enrichment.startVLMDeepPass();
    }

    trace("nameIndex");
    startNameIndex(indexedFiles);
}

// Step 10: a later change of the type filter or the scope folder re-runs the
// result query unless filter refreshes are suppressed at that moment. The
// refresh runs as its own main-thread task, after the change has settled.
void AppState::subscribeToFilters()
{
    auto onChange = [this] {
        if (m_find->suppressFilterRefresh)
            return;
        QMetaObject::invokeMethod(this, [this] { run("refreshResults", m_find, &FindState::refreshResults); },
                                  Qt::QueuedConnection);
    };
    bag << connect(m_find, &FindState::typeFilterChanged, this, onChange);
    bag << connect(m_find, &FindState::scopeRootPathChanged, this, onChange);
}

// Step 11: the palette query, debounced by 120 ms; the current (empty) query
// counts as the first value, so one refresh runs shortly after start-up.
void AppState::subscribeToPalette()
{
    m_palette->followQuery([this] { run("paletteRefresh", m_palette, &PaletteState::paletteRefresh); });
}

// Step 15: mounts, unmounts and renames re-check the sources and the drives.
void AppState::observeVolumes()
{
    VolumeEvents* events = m_services.volumeEvents.get();
    auto recheck = [this] {
        trace("refreshSourceConnectivity");
        m_sources->refreshSourceConnectivity();
        run("refreshExternalDrives", m_drives, &DriveState::refreshExternalDrives);
    };
    connect(events, &VolumeEvents::didMount, this, recheck);
    connect(events, &VolumeEvents::didUnmount, this, recheck);
    connect(events, &VolumeEvents::didRenameVolume, this, recheck);
    events->start();
}

// Steps 18 and 19: launch at login is registered at every start unless the
// user turned it off, and then names the program that runs now; the
// published flag shows the real status either way.
void AppState::registerLaunchAtLogin()
{
    if (!m_settings.boolValue(SettingsKeys::loginDisabledByUser)) {
        trace("loginItem.set");
        m_services.loginItem->renew();
        m_settings.setBool(SettingsKeys::loginItemSetup, true);
    }
    trace("launchAtLogin");
    m_shell->publishLaunchAtLogin(m_services.loginItem->isEnabled());
}

// Step 21: build and dependency folders leave the index once. The flag is set
// before the purge, so a purge that takes the process down is not retried;
// one that fails (and so removed nothing) is tried again at the next start.
// What runs killed part way (a zip, an archive, a bundle, an import) left of
// their temporaries goes, off the UI thread; those of runs still going stay.
void AppState::sweepLeftovers()
{
    trace("sweepLeftovers");
    QThreadPool::globalInstance()->start([] {
        const Leftovers::SweepReport swept = Leftovers::sweep();
        for (const QString& path : swept.removed)
            Log::write(QStringLiteral("Removed a temporary a stopped run left behind: ") + path);
    });
}

void AppState::purgeBuildArtifactsOnce()
{
    if (m_settings.boolValue(SettingsKeys::purgedBuildArtifacts))
        return;
    m_settings.setBool(SettingsKeys::purgedBuildArtifacts, true);
    trace("purgeBuildArtifacts");
    std::shared_ptr<SQLiteStore> store = m_store;
    QPointer<AppState> self(this);
    (void)QtConcurrent::run([store, self] {
        const qint64 removed = store->purgeBuildArtifacts();
        if (removed < 0) {
            Log::write(QStringLiteral("Build and dependency files could not be cleaned from the index; "
                                      "trying again at the next start"));
            onMainThread([self] {
                if (self)
                    self->m_settings.setBool(SettingsKeys::purgedBuildArtifacts, false);
            });
            return;
        }
        if (removed < 1)
            return;
        onMainThread([self, removed] {
            if (!self)
                return;
            self->trace("refreshIndexStats");
            self->statistics()->refreshIndexStats();
            self->shell()->flashToast(QStringLiteral("Cleaned ") + groupedNumber(removed)
                             + QStringLiteral(" build/dependency files from the index"));
        });
    });
}

// Step 26: the full-text name index. Every branch waits for the store's
// scan/maintenance exclusion, so all of them run off the main thread: a
// start-up that meets a running scan never freezes the window. `ftsReady`
// turns true on the main thread once the index is usable.
void AppState::startNameIndex(qint64 indexedFiles)
{
    std::shared_ptr<SQLiteStore> store = m_store;
    QPointer<AppState> self(this);
    (void)QtConcurrent::run([store, self, indexedFiles] {
        // Only a usable index is published: name search would otherwise look
        // in an empty or stale one, and a scan keeps it filled only while its
        // triggers exist. A failure leaves the plain name search in use.
        bool usable = false;
        if (store->ftsBuilt()) {
            usable = store->installFTSTriggers();
        } else if (indexedFiles >= 1) {
            usable = store->buildFTS();
        } else if (store->installFTSTriggers()) {
            // A scan may have slipped in before the triggers existed; its rows
            // would be missing from the index, so build it rather than only
            // marking it built.
            const bool rowsArrived =
                store->scalar(QStringLiteral("SELECT EXISTS(SELECT 1 FROM file LIMIT 1)")) == 1;
            usable = rowsArrived ? store->buildFTS() : store->markFTSBuilt();
        }
        if (usable)
            onMainThread([self] {
                if (self)
                    self->facts()->setFtsReady(true);
            });
        // What searches keep in memory is read now, so the first searches are fast too.
        store->refreshKeptRows();
        if (!usable)
            Log::write(QStringLiteral("Name index could not be set up; names are matched without it"));
        // A database from before the content search gets the words of its passages.
        store->fillContentText();
    });
}
