// The compression of chosen files (QML: `AppState.compression`): the compress
// sheet's question (where the smaller copies go), the run that compresses one
// file after another off the main thread, and the progress it publishes for
// the progress card.
//
// Each file gets a verified smaller copy beside it (zip, zstd or, for tabular
// text, Parquet); only then does the file itself go to the Trash. With "Move
// to Glacier Archive" the copy moves on into the Glacier store (the data
// folder's "Glacier", or "Vesperin Glacier" on the file's own external drive)
// and is recorded in the store's Glacier register. The compressed files leave
// the index at the end of the run.
//
// The sheet works on an explicit list of files that its caller hands over
// when it opens it (the Find selection, the clean-up selection, the detail
// drawer's one file), so the count it announces is what the run gets.
#pragma once

#include "Model/Collections/Prompter.h"
#include "Model/Drive/Compressor.h"
#include "Model/Models/FeatureContext.h"
#include "Model/Models/GlacierItem.h"
#include "Model/Models/Published.h"
#include "Model/Models/RowListModel.h"
#include "Model/Models/ScannedFile.h"
#include "Model/Models/StateTypes.h"
#include "Model/Search/LatestRun.h"
#include "Platform/TimerSource.h"

namespace FolderArchive {
struct Result;
}

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class IndexStatsRefresh;
class SQLiteStore;

// The Glacier register, newest first (`AppState.compression.glacierItems`),
// with the roles id, origPath, glacierPath, codec, name, ext, origSize,
// compSize and archivedAt (seconds since 1970).
class GlacierItemModel : public RowListModel<GlacierItem> {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        OrigPathRole,
        GlacierPathRole,
        CodecRole,
        NameRole,
        ExtRole,
        OrigSizeRole,
        CompSizeRole,
        ArchivedAtRole
    };
    using RowListModel::RowListModel;
    int count() const { return rowCount(); }
    void setRows(const QList<GlacierItem>& rows);
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // The row with that id, if listed.
    std::optional<GlacierItem> find(qint64 id) const;

signals:
    void countChanged();
};

class CompressState : public QObject {
    Q_OBJECT

public:
    using Files = QList<ScannedFile>;
    using Codec = Compressor::Codec;
    using CompressSource = AppStateTypes::CompressSource;

    // What the compression reads and calls of the rest of the application.
    struct Services {
        // The external drives' mount folders, in the drive list's order.
        std::function<QStringList()> drivePaths;
        // The library figures, counted again after a run; the default of
        // the test seam `refreshLibrary`.
        IndexStatsRefresh* statistics = nullptr;
        std::function<void()> refreshLibrary;
        // The Find results are searched again: compressed originals leave
        // them and the copies left in place join them.
        std::function<void()> refreshResults;
        // The Glacier store's own folder (default: GlacierFolders::glacierDir()).
        std::function<QString()> glacierRoot;
        // Moves a file to the Trash; true when it went (default: the desktop Trash).
        std::function<bool(const QString& path)> trash;
        // Where zstd, zip and duckdb are found.
        Compressor::Toolbox tools = Compressor::Toolbox::system();
        // Asks before a Glacier copy or an archived folder goes to the Trash,
        // and for a folder to archive into.
        Prompter* prompter = nullptr;
        // Shows a file selected in the file manager (default: FileOpener::reveal).
        std::function<void(const QString& path)> reveal;
        // The archives found may have changed (a folder archive was written).
        std::function<void()> refreshDriveArchives;
        // A folder went to the Trash after its archive: the views forget it.
        std::function<void(const QString& path)> folderTrashed;
        // Where the register is read (default: the thread pool).
        std::shared_ptr<SearchExecutor> executor;
    };

    // How long a restore's status line stays.
    static constexpr int glacierStatusHoldMs = 5000;

    // How often the size of the copy being written is read during a file,
    // and how long the finished card stays.
    static constexpr int outputPollMs = 500;
    static constexpr int finishedHoldMs = 1500;

    CompressState(FeatureContext context, Services services, QObject* parent = nullptr);
    ~CompressState() override;

    // -- The compress sheet
    KORVANE_PROPERTY(bool, compressSheetOpen, setCompressSheetOpen, false)
    // The number of files the sheet will compress.
    KORVANE_PROPERTY(qint64, compressSheetCount, setCompressSheetCount, 0)
    // The last confirmed destination (setting "korvane.compressToGlacier").
    KORVANE_PROPERTY(bool, compressToGlacier, publishCompressToGlacier, false)
    // Glacier copies of files on an external drive stay on that drive
    // (setting "korvane.keepGlacierOnSourceDrive").
    KORVANE_PROPERTY(bool, keepGlacierOnSourceDrive, publishKeepGlacierOnSourceDrive, true)

    // -- The run
    KORVANE_PROPERTY(bool, compressing, setCompressing, false)
    KORVANE_PROPERTY(bool, compressFinished, setCompressFinished, false)
    KORVANE_PROPERTY(qint64, compressTotal, setCompressTotal, 0)
    KORVANE_PROPERTY(qint64, compressDone, setCompressDone, 0)
    KORVANE_PROPERTY(QString, compressCurrent, setCompressCurrent)
    KORVANE_PROPERTY(qint64, compressCurrentSize, setCompressCurrentSize, 0)
    KORVANE_PROPERTY(qint64, compressOutBytes, setCompressOutBytes, 0)
    KORVANE_VALUE(std::optional<QDateTime>, compressFileStart, setCompressFileStart)
    KORVANE_PROPERTY(qint64, compressSaved, setCompressSaved, 0)
    KORVANE_PROPERTY(QString, compressStatus, setCompressStatus)

    // -- The Glacier register
    Q_PROPERTY(GlacierItemModel* glacierItems READ glacierItems CONSTANT)
    KORVANE_PROPERTY(qint64, glacierCount, setGlacierCount, 0)
    KORVANE_PROPERTY(qint64, glacierOrigBytes, setGlacierOrigBytes, 0)
    KORVANE_PROPERTY(qint64, glacierCompBytes, setGlacierCompBytes, 0)
    // A restore from the register runs (one at a time), and its status line
    // (empty when none).
    KORVANE_PROPERTY(bool, glacierBusy, setGlacierBusy, false)
    KORVANE_PROPERTY(QString, glacierStatus, setGlacierStatus)
    // Big tabular files: ".csv" and ".tsv" files of at least the threshold
    // (gigabytes of 10^9 bytes), counted in the index.
    KORVANE_PROPERTY(double, compressThresholdGB, setCompressThresholdGB, 1.0)
    KORVANE_PROPERTY(qint64, bigTabularCount, setBigTabularCount, 0)
    KORVANE_PROPERTY(qint64, bigTabularBytes, setBigTabularBytes, 0)

    // -- Folder archives
    KORVANE_PROPERTY(bool, archiveSheetOpen, setArchiveSheetOpen, false)
    KORVANE_PROPERTY(bool, archiving, setArchiving, false)
    KORVANE_PROPERTY(QString, archiveName, setArchiveName)
    // When the running archive started; invalid when none runs.
    KORVANE_PROPERTY(QDateTime, archiveStartedAt, setArchiveStartedAt)
    // The progress card is hidden to its corner pill (every run starts shown).
    KORVANE_PROPERTY(bool, archiveMinimized, setArchiveMinimized, false)
    // A stop of the running archive was asked for.
    KORVANE_PROPERTY(bool, archiveCancelling, setArchiveCancelling, false)

public:
    // Which selection the sheet was opened for.
    CompressSource compressSheetSource() const { return m_source; }
    // The files the sheet will hand to the run.
    const Files& sheetFiles() const { return m_sheetFiles; }

    // Opens the sheet for the files of a selection, as its owner hands them
    // over (folders are left out). `taken` runs when the confirmed sheet
    // hands them to the run: the owner then empties its selection.
    void openCompressSheet(CompressSource source, const Files& files, std::function<void()> taken = {});
    // The same for row objects as views hold them: "find" or "cleanup".
    Q_INVOKABLE void openCompressSheet(const QString& source, const QVariantList& files);
    // Opens the sheet for exactly these files (row objects as views hold
    // them, or paths); folders are left out.
    Q_INVOKABLE void openCompressSheetFor(const QVariantList& files);
    void openCompressSheetFor(const Files& files);
    // "Compress files": stores the choice, closes the sheet, starts the run
    // and says so. With no files it says "Nothing to compress"; while a run
    // is going it starts nothing.
    Q_INVOKABLE void confirmCompress(bool toGlacier);
    // The run; nothing for an empty list or while a run is going.
    void runCompress(const Files& files, Codec codec);

    // The Glacier store's folder, and the one for a given file.
    QString glacierDir() const;
    QString glacierDir(const QString& sourcePath) const;

    // -- The Glacier register
    GlacierItemModel* glacierItems() const { return m_items; }
    // Reads the register and its sums again; only the newest reading is
    // shown (an earlier one that ends last would bring back what the register
    // held before).
    Q_INVOKABLE void refreshGlacier();
    // Writes the original of one item back (at its former path, or
    // "name (restored).ext" beside a file that stands there now), indexes
    // it and forgets the compressed copy.
    Q_INVOKABLE void restoreFromGlacier(qint64 id);
    // Asks, then moves one item's compressed copy to the Trash and forgets it.
    Q_INVOKABLE void removeFromGlacier(qint64 id);
    // Counts the big tabular files again.
    Q_INVOKABLE void refreshBigTabular();
    // Where a restored item goes: `origPath` while nothing is there, else
    // "base (restored).ext", then "base (restored) 2.ext", ... in its folder.
    static QString restoreTarget(const QString& origPath);

    // -- Folder archives
    // Opens the archive sheet for a folder.
    Q_INVOKABLE void openArchiveSheet(const QString& path);
    // Archives the sheet's folder into its Glacier folder (true) or a folder
    // the user picks, tests it and offers to move the folder to the Trash.
    Q_INVOKABLE void runArchive(bool toGlacier);
    const QString& archivePath() const { return m_archivePath; }
    // Stops the running archive: its tool is killed, the partial archive
    // removed and the folder left as it was. Nothing while none runs.
    Q_INVOKABLE void cancelArchive();
    // The progress card's figures now: whole seconds since the run began,
    // and the card's running line ("Compressing the whole folder · 42s").
    Q_INVOKABLE qint64 archiveElapsed() const;
    Q_INVOKABLE QString archiveRunningLine() const;
    // The keep-on-drive switch: flips the setting and stores it.
    Q_INVOKABLE void toggleKeepGlacierOnSourceDrive();

    // -- The card's texts and figures, from the published values
    Q_INVOKABLE static QString sheetTitle(qint64 count);
    Q_INVOKABLE static QString counterText(qint64 done, qint64 total);
    Q_INVOKABLE static double barFraction(qint64 done, qint64 total, qint64 outBytes, qint64 currentSize);
    Q_INVOKABLE static QString resultLine(const QString& status, qint64 done);
    Q_INVOKABLE static QString headline(qint64 savedBytes);
    // The statistics line now: the seconds count from the current file's start.
    Q_INVOKABLE QString statsLine() const;

signals:
    // A run has ended (its card shows the summary); the clean-up selection
    // empties with it.
    void runEnded();
    // The run's files of these ids were compressed away (their originals are
    // in the Trash), once the finished card has closed.
    void compressedAway(const QSet<qint64>& ids);
    void glacierRefreshed();
    void glacierRestoreFinished(bool ok);
    void glacierRemoveFinished(bool ok);
    void bigTabularRefreshed();
    void archiveFinished(const QString& archive);
    void archivedFolderTrashed(const QString& path, bool ok);

private:
    void finishGlacierRestore(const GlacierItem& item, bool ok, const QString& target);
    struct RunSetup;
    void startArchive(const QString& source, const QString& destination);
    void offerTrashOriginal(const FolderArchive::Result& archived, const QString& name, qint64 folderBytes,
                            qint64 saved);
    static void work(const RunSetup& setup, QPointer<CompressState> self);
    // Hands `fn` to the main thread; dropped when the state is gone.
    static void post(QPointer<CompressState> self, std::function<void(CompressState&)> fn);
    void startFile(const QString& name, qint64 size);
    void finishRun(const QString& status, const QSet<qint64>& compressedIds);
    QString root() const;

    FeatureContext m_context;
    Services m_services;
    CompressSource m_source = CompressSource::find;
    Files m_sheetFiles;
    std::function<void()> m_taken;
    // The copy being written and the timer that reads its size.
    QString m_writingPath;
    std::unique_ptr<TimerSource::Handle> m_outputPoll;
    QFuture<void> m_run;
    GlacierItemModel* m_items = nullptr;
    LatestRun m_glacierRead; // the newest reading of the register
    QString m_archivePath;
    std::shared_ptr<std::atomic_bool> m_archiveStop;
};
