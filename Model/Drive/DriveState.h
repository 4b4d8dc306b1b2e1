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
#include "Model/Models/FeatureContext.h"
#include "Model/Models/Published.h"

#include <QObject>
#include <QPointer>
#include <QSet>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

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
        // lie in a cold archive (any thread).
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
        std::function<bool(const QString& path)> trash;
        Compressor::Toolbox tools = Compressor::Toolbox::system();
        std::function<void()> refreshAfterGlacier;
        // After one archived file came back: clear its archive mark (path).
        std::function<void(const QString& path)> clearArchived;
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
    // The archived file being restored; empty when none.
    KORVANE_PROPERTY(QString, unGlaciering, setUnGlaciering)

public:
    const QList<DriveInfo>& externalDrives() const { return m_drives; }
    const std::optional<DriveManifest>& driveManifest() const { return m_manifest; }
    const QSet<QString>& archivedPaths() const { return m_archived; }
    // The chosen drive's entry in the list, if it is still listed.
    std::optional<DriveInfo> optimizeDriveInfo() const;

    Q_INVOKABLE void refreshExternalDrives();
    Q_INVOKABLE void selectOptimizeDrive(const QString& path);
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

    QVariantList driveList() const;

signals:
    void externalDrivesChanged();
    // A run ended (for tests and the screens).
    void reorganizeFinished();
    void glacierizeFinished();
    void archivedFileRestored(const QString& placedPath);

private:
    void publishDrives(const QList<DriveInfo>& drives);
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
    QString driveName(const QString& drive) const;

    FeatureContext m_context;
    Services m_services;
    QList<DriveInfo> m_drives;
    std::optional<DriveManifest> m_manifest;
    QSet<QString> m_archived;
    std::shared_ptr<std::atomic_bool> m_cancel;
    std::shared_ptr<std::atomic_bool> m_glacierCancel;
};
