// The clean-up features (`AppState.cleanup`): the clean-up summary and the
// library scope of the library health screen; the clean-up list of the
// largest, oldest or least-used files of a scope (the internal disk, a drive
// or a folder) with its filters and selection, or the Apps list; the Bin
// (the user's Trash) with emptying and moving files there; exact duplicates
// (library and drive scans) and near duplicates with keep-one removal; and
// the folder-size tree of the sources and mounted drives.
//
// Main thread only. Listings, scans and moves copy their inputs here, run on
// the executor and publish back here; a list reload publishes only while it
// is the newest (`cleanupSeq`), and the exact and similar scans stop at the
// next check once cancelled. Files only ever go to the Trash; emptying the
// Bin after a confirmation is the one deletion.
#pragma once

#include "Model/Cleanup/CleanupModels.h"
#include "Model/Cleanup/CleanupQml.h"
#include "Model/Cleanup/FolderTree.h"
#include "Model/Collections/Prompter.h"
#include "Model/Models/CleanupRecords.h"
#include "Model/Models/DriveRecords.h"
#include "Model/Models/FeatureContext.h"
#include "Model/Models/FileRowModel.h"
#include "Model/Models/Published.h"
#include "Model/Models/ScanRecords.h"
#include "Model/Models/StateTypes.h"
#include "Model/Search/SearchExecutor.h"

#include "Platform/MountTable.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class CompressState;
class DriveState;
class FindState;
class IndexStatsRefresh;
class LibraryFacts;
class LibrarySearch;

class CleanupState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The clean-up state belongs to AppState")

public:
    using OptText = std::optional<QString>;
    using TextSet = QSet<QString>;
    using IdSet = QSet<qint64>;
    using CountMap = QMap<QString, qint64>;
    using Files = QList<ScannedFile>;
    using DupMode = AppStateTypes::DupMode;
    using TrashEntry = AppStateTypes::TrashEntry;

    // What the clean-up features reach of the rest of the application and of
    // the computer. Unset entries fall back to the real computer (or to
    // nothing, for the hand-offs to other features).
    struct Services {
        Prompter* prompter = nullptr;
        // Where background work runs (the thread pool when unset).
        std::shared_ptr<SearchExecutor> executor;
        // Free and total bytes of the home folder's volume.
        std::function<std::pair<qint64, qint64>()> volumeSpace;
        // The external drives and the one chosen on the Optimise screen; the
        // defaults of the test seams `externalDrives`, `refreshExternalDrives`,
        // `driveFilesChanged` and `optimizeDrive`.
        DriveState* drives = nullptr;
        std::function<QList<DriveInfo>()> externalDrives;
        std::function<void()> refreshExternalDrives;
        // Files moved to the Trash, which may have been on the chosen drive
        // (the default of this seam tells the drive tools).
        std::function<void(const QStringList& paths)> driveFilesChanged;
        // Folders of the mounted cloud drives; the searches' set of sources
        // whose drive is offline.
        std::function<QStringList()> cloudMountPaths;
        const LibrarySearch* search = nullptr;
        // The index's figures, counted again once files went and for the
        // analytics; the defaults of the test seams `refreshIndexStats` and
        // `loadAnalytics`.
        IndexStatsRefresh* statistics = nullptr;
        std::function<void()> refreshIndexStats;
        std::function<void()> loadAnalytics;
        // The Find screen, whose results are read again once files moved away.
        FindState* find = nullptr;
        // The drive chosen on the Optimise screen, for the drive scan.
        std::function<OptText()> optimizeDrive;
        // The folder tree's sources, and the library's figures for them (their
        // bytes, files and recent bytes).
        std::function<QList<SuggestedRoot>()> roots;
        LibraryFacts* facts = nullptr;
        std::function<QList<FolderTree::Volume>()> volumes;
        // Bytes on disk below a folder (the folder tree's measurement).
        std::function<qint64(const QString&)> measureFolder;
        // Moves one item to the Trash; true when it moved.
        std::function<bool(const QString&)> moveToTrash;
        std::function<QStringList()> trashFolders;
        std::function<QStringList()> appsFolders;
        std::function<QList<MountTable::Mount>()> mounts;
        QString user; // the user whose mount areas apply; this process's when empty
        // The compression, whose archive sheet a folder opens.
        CompressState* compression = nullptr;
        // Shows the paths selected in the file manager.
        std::function<void(const QStringList&)> reveal;
        // Opens a folder in the file manager.
        std::function<void(const QString&)> openFolder;
    };

    CleanupState(FeatureContext context, Services services, QObject* parent = nullptr);
    ~CleanupState() override;

    // ---- Summary, scopes and the clean-up list ----
    KORVANE_VALUE(std::optional<CleanupData>, cleanupData, setCleanupData)
    KORVANE_PROPERTY(bool, cleanupLoading, setCleanupLoading, false)
    KORVANE_VALUE(OptText, libraryScope, setLibraryScope)
    KORVANE_PROPERTY(QString, libraryScopeName, setLibraryScopeName)
    KORVANE_VALUE(QList<AStat>, libraryByType, setLibraryByType)
    KORVANE_PROPERTY(qint64, libraryBytes, setLibraryBytes, 0)
    KORVANE_PROPERTY(qint64, libraryFiles, setLibraryFiles, 0)
    KORVANE_VALUE(OptText, cleanupScope, publishCleanupScope)
    KORVANE_PROPERTY(QString, cleanupScopeName, setCleanupScopeName)
    KORVANE_VALUE(CleanupSort, cleanupSort, publishCleanupSort, CleanupSort::largest)
    // A type group the list is limited to; none for every group.
    KORVANE_VALUE(OptText, cleanupTypeFilter, publishCleanupTypeFilter)
    // The list shows the applications and their data folders instead of files.
    KORVANE_PROPERTY(bool, cleanupShowsApps, publishCleanupShowsApps, false)
    // Size threshold in gigabytes (1,000,000,000 bytes); 0 for none.
    KORVANE_PROPERTY(double, cleanupMinGB, setCleanupMinGB, 0)
    KORVANE_PROPERTY(int, cleanupNotOpenedMonths, setCleanupNotOpenedMonths, 0)
    KORVANE_VALUE(IdSet, cleanupSelected, setCleanupSelected)
    KORVANE_VALUE(IdSet, glacierDepartingIDs, setGlacierDepartingIDs)
    KORVANE_VALUE(IdSet, trashDepartingIDs, setTrashDepartingIDs)
    // What the library health screen says could be reclaimed in the library
    // scope (the whole library without one); none while it is worked out.
    KORVANE_VALUE(std::optional<qint64>, healthReclaimable, setHealthReclaimable)

public:
    Q_PROPERTY(FileRowModel* rows READ rowModel CONSTANT)
    FileRowModel* rowModel() const { return m_rowModel; }
    const Files& cleanupRows() const { return m_rows; }
    int cleanupSeq() const { return m_seq; }

    Q_INVOKABLE void loadCleanup();
    Q_INVOKABLE void refreshCleanupSpace();
    void optimiseSource(const SuggestedRoot& root);
    Q_INVOKABLE void optimiseSource(const QString& path);
    Q_INVOKABLE void clearLibraryScope();
    Q_INVOKABLE void openCleanupForScope();
    Q_INVOKABLE void pickCleanupFolder();
    // The scope: "" for the internal disk, else a drive's or a folder's path.
    Q_INVOKABLE void setCleanupScope(const QString& path, const QString& name);
    Q_INVOKABLE void setCleanupSort(const QString& raw);
    // "" for every type group.
    Q_INVOKABLE void setCleanupTypeFilter(const QString& group);
    Q_INVOKABLE void setCleanupShowsApps(bool apps);
    Q_INVOKABLE void reloadCleanupRows();
    Q_INVOKABLE void cleanupRowTapped(qint64 id, bool shift, bool cmd);
    Q_INVOKABLE void cleanupDragOver(qint64 id);
    // The row a drag selection starts from becomes the anchor; an id that is
    // not listed leaves no anchor (CleanupStateScreens.cpp).
    Q_INVOKABLE void setCleanupAnchorId(qint64 id);
    std::optional<int> cleanupAnchorIndex() const { return m_anchor; }
    Q_INVOKABLE void clearCleanupSelection() { setCleanupSelected({}); }
    // A chip of the clean-up filter bar: `group` is "sort", "notOpened",
    // "size", "type" or "duplicates"; `value` the chip's value (null for
    // "All" and "Off"); `apps` marks the applications list's chip. Every
    // chip but "Off" rebuilds the list or starts its duplicate scan.
    Q_INVOKABLE void chooseCleanupFilter(const QString& group, const QVariant& value, bool apps);
    // The application is active again: the free space and the Bin are read
    // anew; the list stays as it is.
    Q_INVOKABLE void refreshOnActivation();
    Files cleanupSelectedFiles() const;
    // The same as row objects, for the bar's Compress.
    Q_INVOKABLE QVariantList cleanupSelectedRows() const;
    // (used, total, free) of the scope's volume.
    struct VolumeStats {
        qint64 used = 0;
        qint64 total = 0;
        qint64 free = 0;
    };
    VolumeStats cleanupVolumeStats() const;
    Q_INVOKABLE QVariantMap cleanupVolumeStatsQml() const;
    QList<DriveInfo> cleanupExternalVolumes() const;
    Q_INVOKABLE QVariantList cleanupExternalVolumesQml() const;
    // The bytes the size filter starts at (0.1 → 100,000,000).
    static qint64 minBytesFor(double gigabytes);
    // Works out `healthReclaimable` for the current library scope
    // (CleanupStateScreens.cpp).
    Q_INVOKABLE void refreshHealthReclaimable();

    // ---- The Bin ----
    KORVANE_PROPERTY(qint64, trashBytes, setTrashBytes, 0)
    KORVANE_PROPERTY(bool, trashLoading, setTrashLoading, false)
    KORVANE_PROPERTY(bool, trashUnreadable, setTrashUnreadable, false)
    KORVANE_PROPERTY(bool, trashListOpen, setTrashListOpen, false)
    KORVANE_PROPERTY(bool, trashEmptying, setTrashEmptying, false)

public:
    Q_PROPERTY(TrashEntryModel* trashEntries READ trashModel CONSTANT)
    TrashEntryModel* trashModel() const { return m_trashModel; }
    const QList<TrashEntry>& trashEntries() const { return m_trashModel->rows(); }
    Q_INVOKABLE void refreshTrashInfo();
    Q_INVOKABLE void emptyTrash();
    Q_INVOKABLE void trashSelected();
    // The files of these ids were compressed away: their rows are drawn as
    // going into the Glacier archive, then leave the list.
    void letCompressedGo(const IdSet& ids);
    static constexpr int glacierDepartMs = 1100;
    // Opens the home Trash in the file manager; shows one of its items there.
    Q_INVOKABLE void openTrashFolder();
    Q_INVOKABLE void revealTrashEntry(const QString& path);
    // Puts a Bin item back where it was deleted from, and says where.
    Q_INVOKABLE void restoreTrashEntry(const QString& path);
    // Moves the paths to the Trash one by one and removes the index rows at
    // and below each moved path; `done` gets the moved paths, their logical
    // bytes and the paths that stayed.
    using MoveDone = std::function<void(const QStringList& moved, qint64 bytes, const QStringList& failed)>;
    void trashPaths(const QStringList& paths, MoveDone done);

    // ---- Exact duplicates ----
    KORVANE_PROPERTY(bool, dupScanning, setDupScanning, false)
    KORVANE_VALUE(OptText, dupStatus, setDupStatus)
    KORVANE_PROPERTY(qint64, dupReclaimable, setDupReclaimable, 0)
    KORVANE_VALUE(DupMode, dupMode, publishDupMode, DupMode::exact)

public:
    Q_PROPERTY(DupGroupModel* dupGroups READ dupModel CONSTANT)
    DupGroupModel* dupModel() const { return m_dupModel; }
    const QList<DupGroup>& dupGroups() const { return m_dupModel->rows(); }
    Q_INVOKABLE void setDupMode(const QString& raw);
    Q_INVOKABLE void findExactDuplicates();
    Q_INVOKABLE void findDuplicates();
    // Stops the running exact scan at its next check.
    Q_INVOKABLE void cancelDuplicateScan();
    Q_INVOKABLE void removeDuplicates(const QString& groupId);
    Q_INVOKABLE void removeAllDuplicates();
    // Empties the sets and their status line (a running scan goes on and
    // still publishes its result).
    void clearDuplicates();
    // Copies that left their place since the scan (moved into a Glacier
    // archive, reorganised into type folders) leave their sets, and a set
    // with one copy left goes: the list shows only copies still there.
    void dropVanishedCopies();
    // The library scan's minimum size.
    static qint64 exactMinBytesFor(double gigabytes);
    // The Duplicates screen's mode buttons: shows the mode and scans it when
    // it has no sets and no scan of it runs (CleanupStateScreens.cpp).
    Q_INVOKABLE void chooseDupMode(const QString& raw);
    // Shows every copy of an exact set in the file manager.
    Q_INVOKABLE void revealDupGroup(const QString& groupId);

    // ---- Near duplicates ----
    KORVANE_PROPERTY(bool, semDupScanning, setSemDupScanning, false)
    KORVANE_PROPERTY(bool, semDupScanned, setSemDupScanned, false)
    // The last near-duplicate scan's area held no file made searchable, so
    // nothing could be compared by content.
    KORVANE_PROPERTY(bool, semDupNothingSearchable, setSemDupNothingSearchable, false)
    KORVANE_VALUE(std::optional<DupMode>, cleanupDupMode, publishCleanupDupMode)

public:
    Q_PROPERTY(SemDupGroupModel* semDupGroups READ semDupModel CONSTANT)
    SemDupGroupModel* semDupModel() const { return m_semModel; }
    const QList<SemDupGroup>& semDupGroups() const { return m_semModel->rows(); }
    Q_PROPERTY(qint64 semDupWastedTotal READ semDupWastedTotal NOTIFY semDupGroupsChanged)
    qint64 semDupWastedTotal() const;
    Q_PROPERTY(qint64 semDupFileCount READ semDupFileCount NOTIFY semDupGroupsChanged)
    qint64 semDupFileCount() const;
    Q_SIGNAL void semDupGroupsChanged();
    Q_INVOKABLE void scanSemanticDuplicates();
    Q_INVOKABLE void cancelSimilarScan();
    // Both ask first, with the number of files and their size.
    Q_INVOKABLE void semDupTrashOlder(const QString& groupId);
    Q_INVOKABLE void semDupTrashAllOlder();
    // "" turns the duplicate results off; "Exact" or "Similar (AI)" shows them.
    Q_INVOKABLE void setCleanupDupMode(const QString& raw);
    void setCleanupDupMode(std::optional<DupMode> mode);
    static qint64 similarMinBytesFor(double gigabytes);

    // ---- Folder-size tree ----
    KORVANE_VALUE(TextSet, dirExpanded, setDirExpanded)
    KORVANE_VALUE(TextSet, dirLoading, setDirLoading)
    KORVANE_VALUE(std::optional<DirChild>, dirSelected, setDirSelected)
    KORVANE_PROPERTY(bool, dirSortByGrowth, publishDirSortByGrowth, false)

public:
    // How many folders have their rows loaded. The view lays the tree out
    // again whenever the rows change; it reads the rows through the layout,
    // so it needs only the change, not every loaded row as a variant.
    Q_PROPERTY(int dirLoadedCount READ dirLoadedCount NOTIFY dirChildrenChanged)
    int dirLoadedCount() const { return int(m_dirChildren.size()); }
    Q_SIGNAL void dirChildrenChanged();
    // Visible children of each loaded folder, in display order.
    const QHash<QString, QList<DirChild>>& dirChildren() const { return m_dirChildren; }
    const QHash<QString, QList<DirChild>>& dirAllChildren() const { return m_dirAll; }
    // How many of the folders loaded so far (opened or read ahead) were
    // listed on disk; the others were unchanged since the scan listed them.
    qsizetype dirFoldersListed() const { return m_dirFoldersListed; }
    QList<DirChild> dirTreeRoots() const;
    Q_INVOKABLE QVariantList dirTreeRootsQml() const { return toQml(dirTreeRoots()).toList(); }
    void toggleDir(const DirChild& node);
    Q_INVOKABLE void toggleDir(const QVariantMap& node) { toggleDir(dirChildFromQml(node)); }
    void selectDir(const DirChild& node);
    Q_INVOKABLE void selectDir(const QVariantMap& node) { selectDir(dirChildFromQml(node)); }
    Q_INVOKABLE void loadMoreChildren(const QString& morePath);
    Q_INVOKABLE void setDirSortByGrowth(bool on);
    Q_INVOKABLE void openArchiveSheet(const QString& path);
    Q_INVOKABLE void collapseDirSubtree(const QString& path);
    void loadDirChildren(const QString& path);
    // Moves the selected node to the Trash: a folder only after the user
    // confirms (with its size); never "/", the home folder or a mounted
    // volume's root. Only a move that succeeded changes the tree and the index.
    Q_INVOKABLE void trashSelectedDir();
    // A folder or file left the disk another way (its original went to the
    // Trash after its archive was made): it and everything below it leave
    // the tree, and the selection when it was there.
    void forgetDir(const QString& path);
    // The tree as the view draws it: boxes, links, size and bar scale, with
    // each box's texts (CleanupStateTree.cpp).
    Q_INVOKABLE QVariantMap dirTreeLayoutQml() const;
    // The menu's "Move to Trash": selects the node (even when it is the
    // selected one already) and moves it as trashSelectedDir does.
    Q_INVOKABLE void trashDir(const QVariantMap& node);
    // Replaces the mounted volumes the tree lists (tests).
    void setTreeVolumes(std::function<QList<FolderTree::Volume>()> volumes);

private:
    void publishRows(const Files& rows);
    // The list without the rows of these ids (files that left it).
    void publishRowsWithout(const IdSet& ids);
    void afterDuplicatesMoved(const QStringList& moved);
    // The scan's line again for the sets a removal left (none: no line).
    void restateDuplicates();
    void reloadAppsRows();
    QStringList excludedFolders() const;
    QString user() const;
    std::shared_ptr<SearchExecutor> executor() const;
    bool moveItem(const QString& path) const;
    void publishDupGroups(const QList<DupGroup>& groups);
    void publishSemGroups(const QList<SemDupGroup>& groups);
    void trashSemPaths(const QStringList& paths, bool copies, const QString& note,
                       std::function<void(const QStringList& moved)> done);
    void trashSemCopies(const QList<SemDupGroup>& sets);
    void startExactScan(bool drive);
    void publishDirChildren(const QString& path, QList<DirChild> children, bool notify = true);
    // Starts one background load for every folder asked for since the last
    // one (CleanupStateFolders.cpp).
    void startDirLoads();
    // Measures the folders of `path`'s rows that the index does not hold.
    void measureDiskOnly(const QString& path, const QStringList& folders);
    void ask(const Prompt& prompt, std::function<void()> confirmed);

    FeatureContext m_context;
    Services m_services;
    Files m_rows;
    FileRowModel* m_rowModel = nullptr;
    TrashEntryModel* m_trashModel = nullptr;
    DupGroupModel* m_dupModel = nullptr;
    SemDupGroupModel* m_semModel = nullptr;
    int m_seq = 0;
    std::optional<int> m_anchor;
    // The cancel flags of the running scans (the newest of each kind).
    std::shared_ptr<std::atomic<bool>> m_dupCancel;
    // What the last exact scan looked through: a drive, or the library with
    // its size floor (its line says so).
    bool m_dupScanOfDrive = false;
    qint64 m_dupScanMinBytes = 0;
    std::shared_ptr<std::atomic<bool>> m_semCancel;
    // The Trash folders' contents, watched once the Bin has been listed:
    // another program restoring or trashing an item lists it again.
    QFileSystemWatcher* m_trashWatcher = nullptr;
    bool m_trashChangedWhileLoading = false;
    void watchTrash(const QStringList& folders);
    QHash<QString, QList<DirChild>> m_dirChildren;
    QHash<QString, QList<DirChild>> m_dirAll;
    QHash<QString, int> m_dirShown;
    // Folders asked for and not yet handed to a load.
    QStringList m_dirPending;
    // Rows read ahead for folders below the ones opened, kept until each is
    // opened itself: its rows merged with its disk listing, and the folders
    // in it that the index does not hold.
    struct DirAhead {
        QList<DirChild> children;
        QStringList toMeasure;
    };
    QHash<QString, DirAhead> m_dirAhead;
    // Where the loads still reading ahead start (with how many of them start
    // there), and the folders asked for meanwhile that such a read may bring.
    QHash<QString, int> m_dirReadingFrom;
    QStringList m_dirAwaiting;
    // The folders the tree shows that had not been read when their rows were
    // first published, in that order: where a load looks for the folders to
    // read ahead beside the ones asked for. One read since is dropped the next
    // time a load looks, so each load looks only at the ones that may still
    // be unread instead of at every folder read so far.
    QStringList m_dirShownUnread;
    qsizetype m_dirFoldersListed = 0;
    bool awaitsReadAhead(const QString& path) const;
    // At most six folders of the tree are measured at once.
    QThreadPool m_measurePool;
    // Set when the state goes: running measurements stop walking.
    std::shared_ptr<std::atomic<bool>> m_stopping = std::make_shared<std::atomic<bool>>(false);
};
