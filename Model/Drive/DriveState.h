// The drive tools (QML: `AppState.drives`): the external drives, the drive
// chosen on the Optimise page with what is known about it (its indexed file
// count, its recovery record, its archived paths), and the reorganise by
// type with the restore of the previous layout.
//
// Refreshes run off the main thread and publish on it; a result for a drive
// that is no longer chosen is dropped. A reorganise or restore holds its
// drive's claim (DriveJobs) from the confirmation to its end, so no other
// drive job runs on that drive meanwhile.
#pragma once

#include "Model/Collections/Prompter.h"
#include "Model/Drive/Compressor.h"
#include "Model/Drive/DriveList.h"
#include "Model/Drive/DriveManifest.h"
#include "Model/Models/DriveRecords.h"
#include "Model/Models/FeatureContext.h"
#include "Model/Models/Published.h"
#include "Model/Models/RowListModel.h"
#include "Model/Search/LatestRun.h"

#include <QObject>
#include <QPointer>
#include <QSet>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// The cold archives found (`AppState.drives.driveArchives`), with the roles
// name, path, size, volume and isLocal.
class DriveArchiveModel : public RowListModel<DriveArchive> {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { NameRole = Qt::UserRole + 1, PathRole, SizeRole, VolumeRole, IsLocalRole };
    using RowListModel::RowListModel;
    int count() const { return rowCount(); }
    void setRows(const QList<DriveArchive>& rows);
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // One row as {name, path, size, volume, isLocal}; empty out of range.
    Q_INVOKABLE QVariantMap get(int row) const;

signals:
    void countChanged();
};

class DriveState : public QObject {
    Q_OBJECT

public:
    struct Services {
        // The mounted volumes (default: DriveList::systemVolumes).
        std::function<QList<DriveList::Volume>()> volumes;
        // Where the volumes of interest are mounted (default: DriveList::mountPrefixes()).
        QStringList mountPrefixes;
        // The application's cloud-drive mount folders.
        std::function<QStringList()> cloudFolders;
        // Indexed files at or below a path, and the indexed paths there that
        // lie in a cold archive (any thread). This and the archive marks
        // below default to the context's store.
        std::function<qint64(const QString& path)> indexedCount;
        std::function<QStringList(const QString& path)> archivedPaths;
        // Indexing: whether a scan runs, and a re-index of a folder.
        std::function<bool()> scanning;
        std::function<void(const QString& path)> indexFolder;
        // Whether the Optimise page is showing (an emptied drive list then
        // goes back to Find).
        std::function<bool()> optimizeShowing;
        Prompter* prompter = nullptr;
        // The cold-archive run: index marks, the Trash (default: the desktop
        // Trash), the tools, and the refreshes after a run.
        std::function<void(const QString& path, const QString& archive, const QString& entry)> markArchived;
        // The files of several archives at once (each archive with its
        // (path, entry) pairs); used instead of `markArchived` when set.
        std::function<void(const QList<QPair<QString, QList<QPair<QString, QString>>>>& archives)> markArchivedAll;
        // Called from several threads at once.
        std::function<bool(const QString& path)> trash;
        Compressor::Toolbox tools = Compressor::Toolbox::system();
        std::function<void()> refreshAfterGlacier;
        // After one archived file came back: clear its archive mark (path).
        std::function<void(const QString& path)> clearArchived;
        // The archive and entry an indexed file's marks name; nothing when
        // the file is not archived.
        std::function<std::optional<QPair<QString, QString>>(const QString& path)> archivedInfo;
        // Writes the index row of the file at `path` from what is on disk.
        std::function<void(const QString& path)> indexFile;
        // The application's own Glacier folder (default: GlacierFolders::glacierDir()).
        std::function<QString()> glacierRoot;
        // Shows a file selected in the file manager (default: FileOpener::reveal).
        std::function<void(const QString& path)> reveal;
        // Where the drive list, the chosen drive's counts and record, and the
        // cold archives are read (default: the thread pool).
        std::shared_ptr<SearchExecutor> executor;
    };

    DriveState(FeatureContext context, Services services, QObject* parent = nullptr);
    ~DriveState() override;

    // The external drives as values for QML: {name, path, total, free}.
    Q_PROPERTY(QVariantList externalDrives READ driveList NOTIFY externalDrivesChanged)
    // The mount path of the chosen drive; empty when none.
    KORVANE_PROPERTY(QString, optimizeDrive, setOptimizeDrive)
    KORVANE_PROPERTY(qint64, optimizeIndexedCount, setOptimizeIndexedCount, 0)
    // The chosen drive's record: "" (no record file), "clean", "reorganized"
    // or "glacierized"; its counts; and whether the file could not be read.
    KORVANE_PROPERTY(QString, driveManifestState, setDriveManifestState)
    KORVANE_PROPERTY(qint64, driveMovesRecorded, setDriveMovesRecorded, 0)
    KORVANE_PROPERTY(qint64, driveArchiveCount, setDriveArchiveCount, 0)
    KORVANE_PROPERTY(bool, driveManifestUnreadable, setDriveManifestUnreadable, false)
    KORVANE_PROPERTY(qint64, archivedCount, setArchivedCount, 0)
    KORVANE_PROPERTY(QString, driveGlacierEstimate, setDriveGlacierEstimate)
    // The running or last reorganise / restore.
    KORVANE_PROPERTY(bool, reorganizing, setReorganizing, false)
    KORVANE_PROPERTY(QString, reorgStatus, setReorgStatus)
    KORVANE_PROPERTY(qint64, reorgProgress, setReorgProgress, 0)
    KORVANE_PROPERTY(qint64, reorgTotal, setReorgTotal, 0)
    // The running or last cold-archive run of the chosen drive, and its
    // units as {id, bytes, status ("pending", "archiving", "done",
    // "failed"), frac}.
    KORVANE_PROPERTY(bool, glacierizing, setGlacierizing, false)
    KORVANE_PROPERTY(QString, glacierizeStatus, setGlacierizeStatus)
    KORVANE_PROPERTY(qint64, glacierizeProgress, setGlacierizeProgress, 0)
    KORVANE_PROPERTY(qint64, glacierizeTotal, setGlacierizeTotal, 0)
    KORVANE_PROPERTY(QVariantList, glacierUnits, setGlacierUnits)
    // What the last run did not archive, each as {path, rel (below the
    // drive), reason, files}; how many files that is; and the line that says
    // so ("1,947 files left out of the archives"), empty when none.
    KORVANE_PROPERTY(QVariantList, glacierLeftOut, setGlacierLeftOut)
    KORVANE_PROPERTY(qint64, glacierLeftOutFiles, setGlacierLeftOutFiles, 0)
    KORVANE_PROPERTY(QString, glacierLeftOutLine, setGlacierLeftOutLine)
    // The archived file or the archive being restored; empty when none. One
    // restore runs at a time.
    KORVANE_PROPERTY(QString, unGlaciering, setUnGlaciering)
    // Progress of a whole-archive restore: 0 to 0.97 while it runs, and the bytes so far.
    KORVANE_PROPERTY(double, unGlacierFrac, setUnGlacierFrac, 0.0)
    KORVANE_PROPERTY(qint64, unGlacierBytes, setUnGlacierBytes, 0)
    // The savings estimate of the chosen drive is being worked out.
    KORVANE_PROPERTY(bool, driveEstimating, setDriveEstimating, false)
    // The archive being browsed: shown, its name, its first entries (at most
    // DriveArchives::maxBrowseRows), how many it has in all, and the listing
    // still being read.
    KORVANE_PROPERTY(bool, archiveBrowseOpen, setArchiveBrowseOpen, false)
    KORVANE_PROPERTY(QString, archiveBrowseName, setArchiveBrowseName)
    KORVANE_PROPERTY(QStringList, archiveBrowseEntries, setArchiveBrowseEntries)
    KORVANE_PROPERTY(qint64, archiveBrowseTotal, setArchiveBrowseTotal, 0)
    KORVANE_PROPERTY(bool, archiveBrowseLoading, setArchiveBrowseLoading, false)
    // The cold archives found by the last scan (at most DriveArchives::maxListed).
    Q_PROPERTY(DriveArchiveModel* driveArchives READ driveArchives CONSTANT)

public:
    const QList<DriveInfo>& externalDrives() const { return m_drives; }
    const std::optional<DriveManifest>& driveManifest() const { return m_manifest; }
    const QSet<QString>& archivedPaths() const { return m_archived; }
    // The chosen drive's entry in the list, if it is still listed.
    std::optional<DriveInfo> optimizeDriveInfo() const;

    Q_INVOKABLE void refreshExternalDrives();
    // The Optimise page's drive chips: a choice (also of the drive already
    // chosen) first says so (`optimizeDriveChosen`: the drive's duplicate
    // card starts afresh), then reads the drive's figures.
    Q_INVOKABLE void selectOptimizeDrive(const QString& path);
    // Publishes a drive list as the refresh does (tests hand one in).
    void publishDrives(const QList<DriveInfo>& drives);
    Q_INVOKABLE void refreshOptimizeStats();
    Q_INVOKABLE void refreshDriveManifest();
    // Asks, then reorganises the chosen drive into "Korvane Organized/<Type>".
    Q_INVOKABLE void reorganizeDriveByType();
    // Asks, then puts the recorded previous layout back.
    Q_INVOKABLE void restoreDriveLayout();
    // Stops the running reorganise or restore after the file in hand.
    Q_INVOKABLE void stopReorganize();
    // Asks, then puts the chosen drive into cold storage unit by unit.
    Q_INVOKABLE void glacierizeDrive();
    // Stops the cold-archive run after the unit in hand.
    Q_INVOKABLE void stopGlacierize();
    // Brings one archived file back next to where it was, from its archive
    // and entry (the index marks of the file).
    Q_INVOKABLE void restoreArchivedFile(const QString& path, const QString& archive, const QString& entry);
    // The same for an indexed file (a row object, or its path), from its
    // index marks; says so when the file isn't archived.
    Q_INVOKABLE void restoreArchivedFile(const QVariant& file);

    // -- Cold archives
    DriveArchiveModel* driveArchives() const { return m_archives; }
    // Finds the archives of the local Glacier folder and the drives again.
    Q_INVOKABLE void refreshDriveArchives();
    // Opens the browse sheet on an archive (its path) and lists its entries.
    Q_INVOKABLE void browseArchive(const QString& archivePath);
    Q_INVOKABLE void closeArchiveBrowse() { setArchiveBrowseOpen(false); }
    // Asks for a folder, then unpacks one entry of the browsed archive there.
    Q_INVOKABLE void restoreArchiveEntry(const QString& entry);
    // Asks for a folder, then unpacks the whole archive there.
    Q_INVOKABLE void unGlacier(const QString& archivePath);
    // Puts one archived unit of a drive back where it was, from the drive's
    // recovery record (nothing is replaced; newer files are kept).
    Q_INVOKABLE void unGlacierInPlace(const QString& archivePath);
    // Asks, then puts every archived unit of the chosen drive back in place.
    Q_INVOKABLE void unGlacierDrive();
    // Estimates what cold-archiving the chosen drive would save
    // (`driveGlacierEstimate`). The line is of one drive as its files stood:
    // another drive chosen clears it, and once the chosen drive's files
    // change it is worked out again (see driveFilesChanged).
    Q_INVOKABLE void estimateDriveGlacierSavings();
    // Files on the chosen drive moved, went or came back (a reorganise or
    // its undo, a cold-archive run, a restore, extra copies removed): an
    // estimate on show is worked out again, one being worked out starts
    // again once it ends (its figure is of the files as they were). With
    // `paths`, only a change to one of them on the chosen drive counts.
    void driveFilesChanged(const QStringList& paths = {});
    // The path of the archive being browsed.
    const QString& archiveBrowsePath() const { return m_browsePath; }
    // The browsed archive's entries (all of them, not only the first ones
    // published) that match a filter: {rows: the first
    // DriveArchives::maxBrowseRows of them, matched: how many match}.
    Q_INVOKABLE QVariantMap archiveBrowseMatches(const QString& query) const;

    QVariantList driveList() const;

signals:
    void externalDrivesChanged();
    void optimizeDriveChosen(const QString& path);
    // A run ended (for tests and the screens).
    void reorganizeFinished();
    void glacierizeFinished();
    void archivedFileRestored(const QString& placedPath);
    void driveArchivesRefreshed();
    void archiveEntryRestored(const QString& placedPath);
    void unGlacierFinished(bool ok);
    void estimateFinished();

private:
    // The index counts and archive marks a test left unset: the store's.
    void useIndexDefaults();
    // Whether a reorganise or restore may start on `drive`: one is chosen, no
    // layout run or indexing is going on (said in a toast) and no other job
    // holds the drive (said too).
    bool layoutJobMayStart(const QString& drive);
    void startRun(bool restoring, const QString& drive);
    void startGlacier(const QString& drive);
    void setUnit(const QString& label, const QString& key, const QVariant& value);
    void post(std::function<void(DriveState&)> fn);
    // Hands a function over to this object's thread, for work on other threads.
    std::function<void(std::function<void(DriveState&)>)> sender();
    // Where the readings run (the services' executor, or the thread pool).
    SearchExecutor& executor();
    QString driveName(const QString& drive) const;
    // The listed drive that holds `path`; empty when none.
    QString driveHolding(const QString& path) const;
    void startUnGlacier(const QString& archivePath, const QString& folder);
    void startInPlace(const QString& archivePath, const QString& drive, bool wholeDrive);
    // Index rows and marks of files that came back: (indexed path, placed path).
    void reindexRestored(const QList<QPair<QString, QString>>& files);

    FeatureContext m_context;
    Services m_services;
    QList<DriveInfo> m_drives;
    std::optional<DriveManifest> m_manifest;
    QSet<QString> m_archived;
    std::shared_ptr<std::atomic_bool> m_cancel;
    std::shared_ptr<std::atomic_bool> m_glacierCancel;
    DriveArchiveModel* m_archives = nullptr;
    // Readings run away from the UI thread and may end in any order: only
    // the newest of each kind is shown, or one that ends last would bring
    // back what was there before.
    LatestRun m_drivesRead;
    LatestRun m_statsRead;
    LatestRun m_manifestRead;
    LatestRun m_archivesRead;
    QString m_browsePath;
    QStringList m_browseAll;
    // The drive the estimate line is of (or is being worked out for), and
    // whether its files changed while it was being worked out.
    QString m_estimateFor;
    bool m_estimateAgain = false;
};
