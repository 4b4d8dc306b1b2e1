// The state of content enrichment as the screens see it (QML:
// `AppState.enrichment`): the user's job queue, the requests that fill it, the
// background pass, the optional nightly schedule and idle rule, automatic
// photo captions with the caption model's download, and the enrichment
// switches. The work runs on worker threads (Model/Enrichment); every flag,
// counter and token lives here on the main thread.
//
// Long passes (the queue's drain, the background pass, the caption pass)
// carry the token they started under (enrichToken, bgToken, vlmPassToken).
// Bumping a token stops the pass of the old one at its next check, so a
// stopped or superseded pass never touches the flags again.
#pragma once

#include <algorithm>

#include "Model/Engines/OnDeviceLLM.h"
#include "Model/Enrichment/EnrichListModels.h"
#include "Model/Enrichment/EnrichRun.h"
#include "Model/Models/FeatureContext.h"
#include "Model/Models/Published.h"
#include "Model/Models/StateTypes.h"
#include "Model/Store/TableMark.h"
#include "Platform/TimerSource.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class FindScreenQuery;
class IdleProbe;
class LibraryFacts;
class SharedFileSet;
class ShellState;
class SQLiteStore;
class VisionCaption;
class VLMDownloader;
Q_MOC_INCLUDE("Model/Enrichment/VLMDownloader.h")
struct EnrichQueueCursor;   // EnrichmentQueue.cpp
struct BackgroundPassState; // EnrichmentBackgroundPass.cpp
struct BacklogRun;          // EnrichmentBackgroundPass.cpp

class EnrichmentState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The enrichment state belongs to AppState")

public:
    using OptText = std::optional<QString>;
    using TextSet = QSet<QString>;
    using IdSet = QSet<qint64>;
    using Files = QList<ScannedFile>;
    using EnrichOutcome = AppStateTypes::EnrichOutcome;
    using PendingEnrich = AppStateTypes::PendingEnrich;

    // What enrichment reaches beyond the feature context. The library part
    // (the analysed set, the embeddings flag, the per-source counters) is
    // published by the application state; enrichment reads and updates it
    // through these.
    // The library's figures the make-searchable screen shows beside the
    // enrichment's own (AppState publishes them; libraryChanged follows them).
    struct LibrarySource {
        SuggestedRoot root;
        QString location; // the path of its URL, else its path
        bool drive = false;
    };
    struct LibraryFigures {
        // The sources, in the user's order.
        QList<LibrarySource> sources;
        QMap<QString, qint64> rootCounts;
        QMap<QString, qint64> rootEnriched;
        qint64 totalIndexed = 0;
        qint64 analyzed = 0;
        // The type groups enrichment can read, in the chooser's order.
        QStringList enrichableGroups;
        // The machine's installed memory in bytes.
        quint64 physicalMemory = 0;
    };

    struct Services {
        std::shared_ptr<IdleProbe> idleProbe;
        std::shared_ptr<VisionCaption> captionModel;
        std::shared_ptr<OnDeviceLLM> onDeviceLLM;
        // The caption model's downloader (made during start-up).
        std::function<VLMDownloader*()> downloader;
        // A scan is running (background work waits for it).
        std::function<bool()> scanning;
        // Fill in / take back the library's side of applying outcomes.
        std::function<void(EnrichRun::Progress&)> readLibrary;
        std::function<void(const EnrichRun::Progress&)> writeLibrary;
        // Recounts enrichUniverseTotal and enrichUniverseReady.
        std::function<void()> refreshUniverse;
        // What the make-searchable screen reads of the library.
        std::function<LibraryFigures()> library;

        // What the requests read of the rest of the application.
        // The sources, in the user's order.
        std::function<QList<LibrarySource>()> sources;
        // The library's figures: its type groups with indexed files and its
        // analysed files.
        LibraryFacts* facts = nullptr;
        // The files the assistant may reach; when any, the guided flow's
        // target instead of the Find screen's.
        const SharedFileSet* shared = nullptr;
        // The Find screen: its search, type group, scope folder, the source
        // it is narrowed to, and its selected results and their clearing.
        FindScreenQuery* find = nullptr;
        // The window shell, which shows the guided flow's enrichment step.
        ShellState* shell = nullptr;

        // Test seams. Whether the caption pass may go on now; empty means the
        // background rule (enrichmentAllowedNow).
        std::function<bool()> captionPassAllowed;
        // The readers, embedding and summariser of the catch-up stages.
        std::function<EnrichRun::Services()> backlogServices;
        // The same for the background pass's files without an analysis;
        // empty means the device's.
        std::function<EnrichRun::Services()> passServices;
        // Moves a folder to the Trash; true when it went. Empty means the
        // desktop's Trash.
        std::function<bool(const QString& folder)> moveToTrash;
        // Why PDF text can't be read ("PDF text is unavailable: …"), empty
        // when it can. Empty means the extraction module's own answer.
        std::function<QString()> pdfTextProblem;
    };

    EnrichmentState(FeatureContext context, Services services, QObject* parent = nullptr);
    ~EnrichmentState() override;

    Services& services() { return m_services; }
    // The index, kept alive by the workers that use it.
    std::shared_ptr<SQLiteStore> sharedStore() const { return m_context.sharedStore(); }

    // Process-wide values set at start-up and by the switches, read by workers.
    static std::atomic<OnDeviceLLM::SummaryDepth> enrichSummaryDepth;
    static std::atomic<bool> vlmBackgroundEnabled;
    // Whether enrichment may open cloud files stored online only. Read once
    // from "korvane.cloudDownload"; safe from any thread.
    static bool cloudDownloadAllowed();
    static void setCloudDownloadAllowed(bool allowed);

    // The start-up values of the switches (read from the settings).
    struct Switches {
        bool aiFeaturesEnabled = true;
        bool vlmEnabled = true;
        bool vlmAutoDescribe = false;
        bool lowMemoryMode = false;
        bool cloudDownloadEnabled = false;
        bool requireIdle = true;
    };
    void loadSwitches(const Switches& s);
    // The five switchable enrichment rows; the first follows the model.
    void buildExtractOptions();
    // `defaultOn`: the choice when the user made none (by the machine's memory).
    void applyAISummaryOption(bool defaultOn);

    // Whether the on-device language model can run here.
    bool llmAvailable() const;
    // Whether the image-caption model's weights are in place.
    Q_INVOKABLE bool vlmDownloaded() const;

    // ---- Published state ----
    KORVANE_PROPERTY(bool, enrichConfigOpen, setEnrichConfigOpen, false)
    // "PDF text is unavailable: …" when the extraction module can't be
    // loaded, empty otherwise; found out by refreshPdfText().
    KORVANE_PROPERTY(QString, pdfTextUnavailable, setPdfTextUnavailable)
    KORVANE_VALUE(TextSet, enrichTypeGroups, setEnrichTypeGroups)
    KORVANE_VALUE(OptText, enrichFocusPath, setEnrichFocusPath)
    KORVANE_PROPERTY(qint64, enrichUniverseTotal, setEnrichUniverseTotal, 0)
    KORVANE_PROPERTY(qint64, enrichUniverseReady, setEnrichUniverseReady, 0)
    // Indexed files of a readable type whose contents have not been read yet,
    // in the whole library; counted by countWaitingContents().
    KORVANE_PROPERTY(qint64, contentsWaiting, setContentsWaiting, 0)
    KORVANE_PROPERTY(bool, enrichKickingOff, setEnrichKickingOff, false)
    KORVANE_VALUE(QList<ExtractOption>, extractOptions, setExtractOptions)
    KORVANE_PROPERTY(bool, aiFeaturesEnabled, setAiFeaturesEnabled, true)
    KORVANE_PROPERTY(bool, vlmEnabled, setVlmEnabled, true)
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
    KORVANE_PROPERTY(bool, enrichFeedOpen, setEnrichFeedOpen, false)
    KORVANE_PROPERTY(qint64, enrichFeedShown, setEnrichFeedShown, 10)
    KORVANE_PROPERTY(bool, enrichRunning, setEnrichRunning, false)
    KORVANE_PROPERTY(qint64, enrichTodo, setEnrichTodo, 0)
    KORVANE_PROPERTY(qint64, enrichTotal, setEnrichTotal, 0)
    KORVANE_PROPERTY(qint64, enrichDone, setEnrichDone, 0)

public:
    // The job queue and the results feed as lists (QML sees the models).
    Q_PROPERTY(EnrichJobModel* enrichQueue READ enrichQueueModel CONSTANT)
    Q_PROPERTY(EnrichResultModel* enrichResults READ enrichResultsModel CONSTANT)
    EnrichJobModel* enrichQueueModel() const { return m_queueModel; }
    EnrichResultModel* enrichResultsModel() const { return m_resultsModel; }
    const QList<EnrichJob>& enrichQueue() const { return m_queueModel->rows(); }
    const QList<EnrichResult>& enrichResults() const { return m_resultsModel->rows(); }
    void setEnrichQueue(const QList<EnrichJob>& jobs);
    void setEnrichResults(const QList<EnrichResult>& results);
    // The queue changed (a job added, moved, removed, or its progress).
    Q_SIGNAL void enrichQueueChanged();
    // A library figure of LibraryFigures changed.
    Q_SIGNAL void libraryChanged();
    LibraryFigures library() const;
    // Recounts enrichUniverseTotal and enrichUniverseReady for the focus.
    Q_INVOKABLE void refreshEnrichUniverse() { refreshUniverse(); }
    // Finds out off the main thread (loading the extraction module if need
    // be) whether PDF text can be read, and publishes pdfTextUnavailable.
    Q_INVOKABLE void refreshPdfText();
    Q_SIGNAL void enrichResultsChanged();

    // ---- Working state (announces nothing) ----
    std::optional<PendingEnrich> pendingEnrich;
    qint64 vlmPassToken = 0;
    qint64 enrichToken = 0;
    // The queue's current token for its batches' workers, which stop taking
    // files once it moved on; set only through nextEnrichToken().
    std::shared_ptr<std::atomic<qint64>> liveEnrichToken = std::make_shared<std::atomic<qint64>>(0);
    qint64 nextEnrichToken()
    {
        liveEnrichToken->store(++enrichToken);
        return enrichToken;
    }
    EnrichRun::StopCheck whenQueueMovesOn(qint64 token) const
    {
        return [live = liveEnrichToken, token] { return live->load() != token; };
    }
    qint64 bgToken = 0;
    // The background pass's current token for its batches' workers, which
    // stop taking files once it moved on; set only through nextBgToken().
    std::shared_ptr<std::atomic<qint64>> liveBgToken = std::make_shared<std::atomic<qint64>>(0);
    qint64 nextBgToken()
    {
        liveBgToken->store(++bgToken);
        return bgToken;
    }
    int m_memoryWatchers = 0; // views showing appMemoryBytes (watchMemory)
    std::unique_ptr<TimerSource::Handle> scheduleTimer;
    bool resumeBgAfterPause = false;
    // The index as the last background pass that ran to its end left it, with
    // what that pass looked for. While both stay the same the schedule's tick
    // starts no pass: it would read the whole index again to find nothing.
    // Any other start (a scan's end, a setting, the queue running dry) runs.
    struct SettledPass {
        StoreSql::TableMark mark;
        QStringList exts;
        bool useLLM = false;
        bool captions = false;
        bool operator==(const SettledPass&) const = default;
    };
    std::optional<SettledPass> settledPass;
    std::optional<QUuid> activeJobID;
    bool bgPausedForQueue = false;

    // ---- Settings (EnrichmentState.cpp) ----

    // Switches one enrichment option on or off. The AI-summary option (the
    // first) is also saved under "korvane.aiSummary", so the choice survives
    // a restart.
    Q_INVOKABLE void setExtractOptionOn(int index, bool on);
    // Sets the enrichment schedule and saves it under "korvane.enrichSchedule"
    // with the entries "enabled", "start", "end" and "idle".
    Q_INVOKABLE void setSchedule(bool enabled, int start, int end, bool idle);
    Q_INVOKABLE void setAIFeatures(bool on);

    // ---- Running enrichment (EnrichmentState.cpp) ----

    // Enriches `files` on workers sized to the machine and hands the outcomes,
    // in finishing order, to `done` on the main thread (callers then apply them).
    // Once `stop` says so, the workers take no further file of the batch.
    void enrichConcurrently(const QList<ScannedFile>& files, bool useLLM,
                            std::function<void(const QList<EnrichOutcome>&)> done, EnrichRun::StopCheck stop = {});
    // Applies finished enrichments to the analysed set, the progress counters
    // and the results feed.
    void ingestEnrichOutcomes(const QList<EnrichOutcome>& outcomes);
    // The device's readers, at the machine's summary depth, with the
    // on-device model's summaries while one can run.
    EnrichRun::Services deviceServices() const;
    // Whether model summaries go with this run of the queue or the background pass.
    bool enrichUsesLLM() const;
    // Extensions in the tiers the background pass works through: cheap
    // first, images and iWork next, spreadsheets last; empty tiers left out.
    static QList<QStringList> costTiers(const QStringList& exts);

    // ---- Job queue (EnrichmentQueue.cpp) ----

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
    // A job is queued or running.
    Q_INVOKABLE bool hasDrainableJob() const;

    // ---- Requests from the other screens (EnrichmentScreenRequests.cpp) ----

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

    // ---- Requests and scope (EnrichmentRequests.cpp) ----

    // Opens the configuration sheet for a source, or for the whole library
    // without one.
    void requestEnrich(const std::optional<SuggestedRoot>& root);
    Q_INVOKABLE void requestEnrichFolder(const QString& path, const QString& name, qint64 count);
    Q_INVOKABLE void toggleEnrichGroup(const QString& group);
    // "Enrich everything": no group chosen.
    Q_INVOKABLE void chooseAllEnrichGroups() { setEnrichTypeGroups({}); }
    // The scope sheet's footer: "Everything", "1 type selected", "3 types selected".
    Q_PROPERTY(QString enrichGroupsSummary READ enrichGroupsSummary NOTIFY enrichTypeGroupsChanged)
    QString enrichGroupsSummary() const { return groupsSummary(enrichTypeGroups()); }
    static QString groupsSummary(const TextSet& groups);
    Q_INVOKABLE void confirmEnrich();
    // Counts contentsWaiting off the main thread.
    Q_INVOKABLE void countWaitingContents();
    // Reads those contents now: a job for the whole library ahead of the
    // queue, which waits neither for the idle rule nor for the schedule.
    Q_INVOKABLE void readWaitingContentsNow();
    // Counts what is left under `path` and queues it ahead of the waiting jobs.
    void enqueueScopedEnrich(const QString& label, const QString& detail, const std::optional<QString>& path,
                             const TextSet& groups, const QString& toast);
    // Picked type groups of one source, as the source card asks.
    void enrichSourceTypes(const SuggestedRoot& root, const TextSet& groups);
    // One type group within `scope` (the Find screen's), or everywhere.
    void enrichFilteredType(const QString& group, const OptText& scope);
    // The background switch: saved, then starts or stops the pass by the rule.
    Q_INVOKABLE void setBackgroundEnrich(bool on);
    Q_INVOKABLE bool enrichScoped() const;
    OptText enrichScopeLabel() const;
    Q_INVOKABLE QString enrichScopeLabelText() const;
    // "everything", or the sorted names joined with ", ".
    static QString groupsLabel(const TextSet& groups);

    // ---- Schedule and idle rule (EnrichmentSchedule.cpp) ----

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
    // After each tick (the idle rule's answer may have moved with the clock).
    Q_SIGNAL void ticked();
    // Reads this process's memory and the machine's available memory; a
    // reading that fails leaves its figure as it was.
    Q_INVOKABLE void sampleMemory();
    // A view that shows the memory figure begins or ends watching it: the
    // tick samples it only while one watches (reading it costs more the more
    // memory the app holds, and nothing else needs it at rest).
    void watchMemory(bool on) { m_memoryWatchers = std::max(0, m_memoryWatchers + (on ? 1 : -1)); }
    // Background work would run but waits for the user to go idle.
    Q_INVOKABLE bool enrichIdleWaiting() const;
    Q_INVOKABLE void setRequireIdle(bool on);

    // ---- Background pass (EnrichmentBackgroundPass.cpp) ----

    // Starts a new pass (a running one becomes stale), or records that none may run.
    void startBackgroundEnrich();
    // Stops a running pass at its next check.
    void stopBackgroundEnrich();

    // ---- Image captions and model settings (EnrichmentCaption.cpp) ----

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
    // A failed download is told as a failure, which stays until dismissed.
    Q_INVOKABLE void downloadVLM();
    // Cancels an active download, then moves the model folder to the Trash.
    Q_INVOKABLE void removeVLM();
    // Stops a running or paused download (its partial files go) and says so.
    Q_INVOKABLE void cancelVLMDownload();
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
    Q_PROPERTY(VLMDownloader* vlmDownload READ vlmDownloadObject CONSTANT)
    VLMDownloader* vlmDownloadObject() const;
    // The one-line status of on-device AI in the settings.
    Q_INVOKABLE QString aiStatusLine() const;
    // `method` marked as described by the caption model: unchanged when it
    // holds "VLM", else with " · VLM" appended ("VLM" when empty).
    static QString markedVLM(const QString& method);
    // Records that the index now holds embeddings.
    void markEmbeddings();

private:
    // Runs `work` on a worker, then the continuation it returns on the main
    // thread (dropped when this object is gone).
    void inBackground(std::function<std::function<void()>()> work);
    VLMDownloader& downloader() const;
    IdSet analyzedIds() const;
    void refreshUniverse();
    // Edits the job list and shows the result (jobs compare by id, so the
    // model compares their values to find the rows that changed).
    void editQueue(const std::function<void(QList<EnrichJob>&)>& edit);

    // Job queue
    void drainQueue(qint64 token, bool useLLM);
    void endDrain(qint64 token);
    void runEnrichList(const Files& files, qint64 token, bool useLLM, std::function<void()> finished);
    // Pages through the index for the job's files; `finished` gets the failure
    // message when a batch query failed.
    void runEnrichCursor(const EnrichJob& job, qint64 token, bool useLLM,
                         std::function<void(std::optional<QString> failure)> finished);
    void runCursorBatches(std::shared_ptr<EnrichQueueCursor> cursor);

    // Schedule
    std::optional<double> userIdleSeconds() const;
    bool scanning() const;

    // Background pass
    void runBackgroundEnrich(qint64 token, bool useLLM);
    // The tick's start: none while the index is as a finished pass left it.
    void startBackgroundEnrichIfChanged();
    // A pass that ran to its end: settles it when the index did not change
    // while it ran (it found nothing, and nothing came meanwhile).
    void settlePass(std::shared_ptr<BackgroundPassState> pass);
    void runPassTiers(std::shared_ptr<BackgroundPassState> pass);
    // `cut` is set when the stage ends before its backlog does.
    void runSummaryBackfill(qint64 token, std::function<void()> finished, std::shared_ptr<bool> cut);
    void runChunkBacklog(qint64 token, std::function<void()> finished, std::shared_ptr<bool> cut);
    bool bgStale(qint64 token) const { return token != bgToken; }
    // Walks one catch-up backlog batch by batch and file by file, asking the
    // rule before each; shared by the summary backfill and the passage backlog.
    void runBacklog(std::shared_ptr<BacklogRun> run);
    void runBacklogFiles(std::shared_ptr<BacklogRun> run);

    // Image captions
    void vlmDownloadFinished();
    // Says why the download failed; automatic descriptions, which wait for
    // it, are turned off (and saved so).
    void vlmDownloadFailed(const QString& why);
    // Automatic descriptions off, saved so, and a running pass told to end.
    void stopVLMAuto();
    bool vlmPassMayGoOn(qint64 token) const;
    // `previous`: the paths of the batch just described; the same batch again
    // means nothing could be saved, and the pass ends instead of looping.
    void runVLMDeepPass(qint64 token, const QStringList& previous = {});
    void describeNextPhoto(qint64 token, const QList<ScannedFile>& batch, int index);
    void endVLMDeepPass(qint64 token);

    FeatureContext m_context;
    Services m_services;
    EnrichJobModel* m_queueModel = new EnrichJobModel(this);
    EnrichResultModel* m_resultsModel = new EnrichResultModel(this);
};
