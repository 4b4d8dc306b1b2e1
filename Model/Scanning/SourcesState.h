// The sources and their scanning: which folders and drives are offered and
// chosen, their order and the dismissed suggestions, the user's own type
// groups, the walks of the index (the full scan, one folder, several folders
// inside a drive, the refresh of every source and its daily timer), the
// connected cameras and phones, and which drive sources are offline.
//
// AppState owns one from before its start-up runs and shows it to QML as
// `AppState.sources`. Whatever else a walk changes (the library figures, the
// results, the enrichment pass) it announces through its signals; AppState
// wires them to the other features in one place. One walk at a time: each
// gets a scan id, and only the callbacks carrying the active id change
// anything.
#pragma once

#include "Model/Models/FeatureContext.h"
#include "Model/Models/Published.h"
#include "Model/Models/ScanRecords.h"
#include "Model/Models/SourceListModel.h"
#include "Model/Models/SourceRoots.h"
#include "Model/Models/StateTypes.h"
#include "Model/Scanning/DeviceListModel.h"
#include "Model/Scanning/ScanSnapshot.h"
#include "Model/Scanning/SystemLocations.h"
#include "Model/Models/TypeGroups.h"
#include "Model/Search/LatestRun.h"
#include "Platform/MountTable.h"
#include "Platform/SourceFilesystem.h"
#include "Platform/TimerSource.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

class DeviceWatcher;
Q_MOC_INCLUDE("Model/Scanning/DeviceWatcher.h")
struct ConnectedDevice;
class FileScanner;
class SQLiteStore;

QVariant toQml(const SuggestedRoot& v);
QVariant toQml(const CustomGroup& v);
namespace AppStateTypes {
QVariant toQml(IndexPopupStage v);
}

// Its published roots are the SourceRoots.
class SourcesState : public QObject, public SourceRoots {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The sources belong to the state object")

public:
    using TextSet = QSet<QString>;
    using OptText = std::optional<QString>;
    using OptDate = std::optional<QDateTime>;
    using DateMap = QMap<QString, QDateTime>;
    using IndexPopupStage = AppStateTypes::IndexPopupStage;

    // What the tests replace.
    struct Services {
        // The offline ones among drive-source paths; empty: the mount table
        // and the file system are asked (a scan asks it about every root it
        // is about to walk).
        std::function<TextSet(const QStringList& driveSources)> findOfflineSources;
        // Runs the connectivity check away from the UI thread; empty: the
        // thread pool.
        std::shared_ptr<SearchExecutor> executor;
        // Marks onboarding done: the shell's guided flow moves on.
        std::function<void()> completeOnboarding;
    };

    SourcesState(FeatureContext context, FileScanner& scanner, DeviceWatcher& devices, QObject* parent = nullptr);
    ~SourcesState() override;

    Services services;

    // ---- The source list ----

    // The selected sources, and the suggestions neither selected nor
    // dismissed, in list order; both follow `roots` and `hiddenRootPaths`.
    Q_PROPERTY(SourceListModel* indexedSources READ indexedSources CONSTANT)
    Q_PROPERTY(SourceListModel* availableSources READ availableSources CONSTANT)
    SourceListModel* indexedSources() const { return m_indexedSources; }
    SourceListModel* availableSources() const { return m_availableSources; }
    KORVANE_VALUE(QList<SuggestedRoot>, roots, setRoots)
    KORVANE_VALUE(TextSet, hiddenRootPaths, setHiddenRootPaths)
    // The suggestions not selected whose location was dismissed.
    KORVANE_PROPERTY(qint64, hiddenSourceCount, setHiddenSourceCount, 0)
    KORVANE_PROPERTY(bool, optimizing, setOptimizing, false)
    KORVANE_VALUE(DateMap, sourceLastRefreshed, setSourceLastRefreshed)
    // The time the source cards measure "Refreshed … ago" against: the clock,
    // moved on every sourceClockTickMs so the ages stay current while shown.
    KORVANE_PROPERTY(QDateTime, sourceClock, setSourceClock)

public:
    // The location of a source entry: its URL's path, else its path.
    static QString rootLocation(const SuggestedRoot& root);
    // Sources on mounted drives.
    static bool isDriveSource(const SuggestedRoot& root);
    // Builds the source list from the home folders and the saved selection,
    // then merges the mounted volumes in from a background pass.
    void loadRoots();
    void mergeDiscoveredVolumes(const QList<SystemLocations::Place>& volumes, const QSet<QString>& persisted,
                                const QStringList& order);
    static QList<SuggestedRoot> orderedByPersisted(const QList<SuggestedRoot>& list, const QStringList& order);
    // Writes the paths of the selected entries, in list order.
    Q_INVOKABLE void saveRoots();
    Q_INVOKABLE void moveRoot(const QString& fromPath, const QString& toPath);
    Q_INVOKABLE void hideRoot(const QString& location);
    // Brings every dismissed suggestion back.
    Q_INVOKABLE void unhideAllRoots();
    // Selects (or adds as "added folder · metadata only") the chosen folders.
    Q_INVOKABLE void addFolders(const QList<QUrl>& folders);
    // Onboarding's first choice: selects (or adds) the Desktop and Documents
    // folders, completes onboarding and starts the first scan.
    Q_INVOKABLE void onboardDesktopDocuments();
    // Its second choice, after the folder picker: selects (or adds)
    // `folders`; when any source is then selected, completes onboarding and
    // scans.
    Q_INVOKABLE void onboardChooseFolder(const QList<QUrl>& folders);
    // Takes a source off the list; with `purge` also deletes its index rows
    // (sparing sources nested inside it). A walk of the source is stopped first.
    void sourceRemove(const SuggestedRoot& root, bool purge);
    Q_INVOKABLE void sourceRemove(const QString& location, bool purge);
    // Deletes the index rows under no selected source.
    Q_INVOKABLE void optimizeIndex();
    // Roots of every selected entry, in list order.
    QStringList selectedRootPaths() const;

    // Called by every purge and optimisation when its store work is done
    // (after the library figures and results were asked to refresh).
    Q_SIGNAL void sourceDataRemoved();

    // ---- Custom type groups ----

    KORVANE_VALUE(QList<CustomGroup>, customGroups, setCustomGroups)

public:
    // Why a new group was refused; message() is what the sheet shows.
    enum class AddGroupError { emptyName, duplicateName, noExtensions };
    static QString message(AddGroupError error);
    // Loads the saved groups (a malformed value keeps the current list) and
    // hands them to the type-group table.
    void loadCustomGroups();
    // Adds a group and retags the indexed files of its extensions at once:
    // the number of rows retagged, or why it was refused.
    std::variant<qint64, AddGroupError> addCustomGroup(const QString& name, const QString& colorHex,
                                                       const QString& extsRaw);
    // For the sheet: empty on success, else the message to show.
    Q_INVOKABLE QString addCustomGroupFromSheet(const QString& name, const QString& colorHex, const QString& extsRaw);
    // The extensions of typed text, as the sheet previews them.
    Q_INVOKABLE QStringList parseExtsText(const QString& text) const;
    // Colours offered for custom groups, as (name, RRGGBB).
    inline static const QList<std::pair<QString, QString>> groupPalette = {
        {"Aurora", "1FE6B5"}, {"Sky", "5ABFFF"},    {"Violet", "C77DFF"},
        {"Solar", "F5C84B"},  {"Signal", "FF5A4D"}, {"Blush", "FF8DA0"},
        {"Indigo", "6E8BFF"}, {"Emerald", "46D39A"}, {"Tan", "C9975A"}};
    // The same, each as {"name", "hex"}, for the "New type group" sheet.
    Q_INVOKABLE QVariantList groupPaletteEntries() const;

    // ---- Walks of the index ----

    KORVANE_PROPERTY(bool, scanning, setScanning, false)
    // The folder (or first of the folders) an indexing run walks.
    KORVANE_VALUE(OptText, indexingFolder, setIndexingFolder)
    KORVANE_PROPERTY(bool, indexPopupOpen, setIndexPopupOpen, false)
    KORVANE_VALUE(IndexPopupStage, indexPopupStage, setIndexPopupStage, IndexPopupStage::indexing)
    KORVANE_PROPERTY(QString, indexPopupName, setIndexPopupName)
    KORVANE_PROPERTY(QString, indexPopupPath, setIndexPopupPath)
    // Set when the run the popup shows could not store what it found (the
    // words the popup shows once it is done); empty otherwise.
    KORVANE_PROPERTY(QString, indexPopupProblem, setIndexPopupProblem)
    KORVANE_PROPERTY(qint64, indexPopupCount, setIndexPopupCount, 0)
    // The path the walk last reported as current; empty until one arrives.
    KORVANE_PROPERTY(QString, indexPopupCurrent, setIndexPopupCurrent)

public:
    // What the pop-up's path line says: the current path with the home folder
    // as "~", or what the walk does before it names a path.
    Q_PROPERTY(QString indexPopupPathLine READ indexPopupPathLine NOTIFY indexPopupCurrentChanged)
    QString indexPopupPathLine() const { return popupPathLine(indexPopupCurrent()); }
    static QString popupPathLine(const QString& current);
    // A refresh of every source runs; the source it walks now and its count.
    KORVANE_PROPERTY(bool, autoIndexing, setAutoIndexing, false)
    KORVANE_VALUE(OptDate, lastIndexRefresh, setLastIndexRefresh)
    KORVANE_VALUE(OptText, refreshingPath, setRefreshingPath)
    KORVANE_PROPERTY(qint64, refreshingCount, setRefreshingCount, 0)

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
    // The pop-up's "Prep for AI now": closes it and asks to make the folder
    // it indexed searchable (enrichFolderRequested).
    Q_INVOKABLE void indexPopupEnrich();
    Q_SIGNAL void enrichFolderRequested(const QString& path, const QString& name, qint64 count);
    // The next scan id: now in milliseconds, or the last id + 1 when larger.
    qint64 takeScanId();
    // Re-walks every selected source. Returns whether a refresh started.
    bool refreshIndexNow(bool isAuto);
    Q_INVOKABLE void refreshIndexNow() { refreshIndexNow(false); }
    void markSourceRefreshed(const QString& path);
    Q_INVOKABLE void startAutoIndexTimer();
    void autoRefreshIfDue();
    // The full scan's progress report: running totals, and on the final
    // report the end of the scan. Reports of any scan but `activeScanId`
    // change nothing.
    void apply(const ScanSnapshot& snapshot);
    // A batch of files of scan `scanId` was written.
    void applyFilesBatch(qint64 scanId);
    // Whether reports of scan `scanId` are still accepted.
    bool acceptsScan(qint64 scanId) const;
    // The end-of-run note on entries a walk left out for their names.
    static QString skippedNamesText(qint64 count);
    // "Couldn't store the scan of “Photos” in the index (database or disk is
    // full) — the index keeps what it held before." `what` names the run.
    static QString storeFailureText(const QString& what, const QString& error);
    // The end-of-run note on roots the walk could not open: "“Photos” isn't
    // there any more, so nothing in it was indexed.", "Korvane can't read
    // “Photos”, so nothing in it was indexed." or, for several, how many.
    static QString unreadableText(const QStringList& roots);

    std::optional<qint64> activeScanId;
    // The roots of the running walk.
    QStringList walkRoots;
    // How long the daily refresh waits after the last one, in seconds.
    double autoRefreshInterval = 86400;
    static constexpr int sourceClockTickMs = 15'000;

    // The full scan starts: what the last one left shown goes.
    Q_SIGNAL void fullScanStarting();
    // A report of the full scan (its totals so far).
    Q_SIGNAL void fullScanProgress(const ScanSnapshot& snapshot);
    // The full scan ended without being stopped.
    Q_SIGNAL void fullScanFinished();
    // A batch of the full scan's files is in the index.
    Q_SIGNAL void filesWritten();
    // The index changed (a walk ended or stopped, a source was taken off, a
    // group retagged files): the library figures are out of date.
    Q_SIGNAL void indexChanged();
    // An indexing run of these folders ended.
    Q_SIGNAL void foldersIndexed(const QStringList& paths);
    // An indexing run of `path` has written `files` files so far.
    Q_SIGNAL void folderProgress(const QString& path, qint64 files);

    // ---- Devices and source connectivity ----

    // The cameras and phones plugged in, for the "Connected devices" section.
    Q_PROPERTY(DeviceListModel* devices READ devices CONSTANT)
    DeviceListModel* devices() const { return m_devices; }
    // The device watcher, for the import sheet and pill.
    Q_PROPERTY(DeviceWatcher* deviceWatcher READ deviceWatcherObject CONSTANT)
    DeviceWatcher* deviceWatcherObject() const { return &m_deviceWatcher; }
    // Imports the media of `device` into `folder` (chosen by the user in the
    // "Import Here" dialog); an import that copied something ends with
    // "Imported — indexing now…" and an indexing run of the folder.
    void importFromDevice(const ConnectedDevice& device, const QString& folder);
    Q_INVOKABLE void importFromDevice(const QString& deviceId, const QUrl& folder);
    // Works out off the main thread which selected drive sources are not
    // mounted and announces them (offlineSourcesFound, then
    // sourceConnectivityChecked).
    Q_INVOKABLE void refreshSourceConnectivity();
    Q_SIGNAL void offlineSourcesFound(const TextSet& offline);
    // Called once each check has published (tests wait on it).
    Q_SIGNAL void sourceConnectivityChecked();
    // `paths` less the drive sources that are not connected now: an unmounted
    // mount point is an empty folder, and walking it as a complete root would
    // remove its whole index.
    QStringList connectedRoots(const QStringList& paths) const;
    // A drive source is offline when its path is missing, or when the drive
    // folder it lies in (under /media/<user>, /run/media/<user>, /mnt or
    // /media) is not a mount point of `mounts` (an empty table checks only
    // existence).
    static TextSet offlineSources(const QStringList& paths, const QList<MountTable::Mount>& mounts,
                                  const QString& user, const std::function<bool(const QString&)>& exists);
    // The sources among `paths` that look disconnected (SourcePresence.h):
    // on another file system than at their last walk, as `probe` tells, or
    // empty while `store` holds rows below them. A source's rows are kept
    // by the walk in both cases.
    static TextSet disconnectedSources(const QStringList& paths, SQLiteStore* store,
                                       const std::function<std::optional<SourceFilesystem>(const QString&)>& probe);

private:
    void loadSourceLastRefreshed();
    void loadHiddenRoots();
    void persistCustomGroups();
    // Refills the source lists and the hidden count from `roots` and
    // `hiddenRootPaths`.
    void refreshSourceLists();
    // Ends an indexing run of `paths` (one folder or several).
    void endFolderRun(const QStringList& paths, bool showProgress, qint64 skippedNames,
                      const QString& storeFailure = QString(), const QStringList& unreadable = {});
    // A report of the walk the pop-up follows: its count and current path.
    void showPopupProgress(const ScanSnapshot& snap);
    std::function<TextSet(const QStringList&)> offlineFinder() const;
    void keepStoreWork(QFuture<void> work);

    FeatureContext m_context;
    FileScanner& m_scanner;
    DeviceWatcher& m_deviceWatcher;
    SourceListModel* m_indexedSources = new SourceListModel(this);
    SourceListModel* m_availableSources = new SourceListModel(this);
    DeviceListModel* m_devices = new DeviceListModel(this);

    qint64 m_lastScanId = 0;
    std::unique_ptr<TimerSource::Handle> m_autoIndexTimer;
    std::unique_ptr<TimerSource::Handle> m_sourceClockTick;
    qint64 m_autoScanRemaining = 0;
    qint64 m_refreshCumBase = 0;
    qint64 m_refreshCumLast = 0;
    qint64 m_multiScanRemaining = 0;
    LatestRun m_connectivityRun; // the latest check
    // Purges and optimisations still writing to the store; waited for on
    // destruction, so none outlives the store.
    QList<QFuture<void>> m_storeWork;
};
