/*
 * Compresses chosen files and sends the originals to the Trash, keeps a register of compressed
 * copies that can be restored or removed, and packs whole folders into archives. Each operation
 * checks its state on the main thread, copies what it needs and does the slow work on a worker.
 * Workers reach the object only through post(), which is where progress, results and messages are
 * published. The flags for compressing, glacier work and archiving each keep a second job of their
 * kind from starting. An original or a compressed copy is given up only after its replacement has
 * been made.
 */
#include "Model/Drive/CompressState.h"

#include "Model/Drive/ArchiveProgressText.h"
#include "Model/Drive/CompressText.h"
#include "Model/Drive/DriveJobs.h"
#include "Model/Drive/FolderArchive.h"
#include "Model/Drive/RestoredRow.h"
#include "Model/Drive/GlacierFolders.h"
#include "Model/Drive/KorvaneArchive.h"
#include "Model/Models/FileRowModel.h"
#include "Model/Models/Format.h"
#include "Model/Models/IndexStatsRefresh.h"
#include "Model/Models/PostBack.h"
#include "Model/Models/SettingsKeys.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/Desktop/FileOpener.h"
#include "Platform/Desktop/Trash.h"
#include "Platform/FolderScope.h"
#include "Platform/Originals.h"
#include "Platform/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>


namespace {

// The codec of the records of a selection archived to the Glacier: several
// files share one ".tar.zst", each record naming its member.
constexpr const char* kSharedArchiveCodec = "korvane";

// Whether a record other than `item` still refers to `item`'s archive.
bool archiveStillNeeded(SQLiteStore& store, const GlacierItem& item)
{
    // Read from the store rather than from the model, so it sees changes not yet published. The
    // item's own id is skipped, which lets callers ask before or after they remove its record.
    const QList<GlacierItem> all = store.glacierItems();
    return std::any_of(all.cbegin(), all.cend(), [&](const GlacierItem& other) {
        return other.id != item.id && other.glacierPath == item.glacierPath;
    });
}

} // namespace

// What a run takes with it off the main thread.
struct CompressState::RunSetup {
    // Everything is held by value or shared ownership, so the worker never reads members that the
    // main thread may change during a run. `trash` and `clock` are called on the worker and must
    // allow that.
    Files files;
    Codec codec = Codec::zstd;
    bool toGlacier = false;
    QString glacierRoot;
    QStringList drivePaths;
    bool keepOnDrive = true;
    Compressor::Toolbox tools;
    std::shared_ptr<SQLiteStore> store;
    std::function<bool(const QString&)> trash;
    std::function<QDateTime()> clock;
};

CompressState::CompressState(FeatureContext context, Services services, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_services(std::move(services))
{
    // Only services left empty get a default. The others (drive paths, prompter, result refresh)
    // stay optional and are tested where they are used. The captured statistics pointer must stay
    // valid for as long as the callback can be called.
    if (IndexStatsRefresh* statistics = m_services.statistics; statistics && !m_services.refreshLibrary)
        m_services.refreshLibrary = [statistics] { statistics->refreshIndexStats(); };
    if (!m_services.trash)
        m_services.trash = [](const QString& path) { return Trash::moveToTrash({path}).failed.isEmpty(); };
    if (!m_services.glacierRoot)
        m_services.glacierRoot = [] { return GlacierFolders::glacierDir(); };
    if (!m_services.reveal)
        m_services.reveal = [](const QString& path) { FileOpener::reveal(path); };
    m_items = new GlacierItemModel(this);
    if (m_context.settings) {
        m_compressToGlacier = m_context.settings->boolValue(SettingsKeys::compressToGlacier);
        // A setting that was never stored counts as on, unlike a stored "false"; hence flag() with
        // its optional result instead of boolValue().
        m_keepGlacierOnSourceDrive = m_context.settings->flag(SettingsKeys::keepGlacierOnSourceDrive).value_or(true);
    }
}

CompressState::~CompressState()
{
    // The run posts back through a guarded pointer, so waiting cannot deadlock.
    m_run.waitForFinished();
}

// ---- The sheet ----

void CompressState::openCompressSheet(CompressSource source, const Files& files, std::function<void()> taken)
{
    // The list and the callback of an earlier opening are both replaced. Folders and entries
    // without a path are dropped before counting, so three files and one folder show a count of 3.
    // The `taken` callback runs only if the sheet is confirmed and a run begins.
    m_source = source;
    m_taken = std::move(taken);
    m_sheetFiles.clear();
    for (const ScannedFile& f : files)
        if (!f.isDir && !f.path.isEmpty())
            m_sheetFiles << f;
    setCompressSheetCount(m_sheetFiles.size());
    setCompressSheetOpen(true);
}

void CompressState::openCompressSheetFor(const Files& files)
{
    openCompressSheet(CompressSource::find, files);
}

// Row objects, or paths read from disk.
static QList<ScannedFile> filesOf(const QVariantList& files)
{
    QList<ScannedFile> out;
    for (const QVariant& v : files) {
        // A string is a path and its details are read from disk now; `ext` is just the last suffix
        // in lower case ("a.tar.GZ" gives "gz"). Anything else is taken as a row's map.
        if (v.metaType().id() == QMetaType::QString) {
            const QFileInfo info(v.toString());
            ScannedFile f;
            f.path = info.absoluteFilePath();
            f.name = info.fileName();
            f.ext = info.suffix().toLower();
            f.size = info.size();
            f.isDir = info.isDir();
            out << f;
        } else {
            out << FileRowModel::fromMap(v.toMap());
        }
    }
    return out;
}

void CompressState::openCompressSheet(const QString& source, const QVariantList& files)
{
    // Every source name other than "cleanup" is treated as the find list.
    openCompressSheet(source == QLatin1String("cleanup") ? CompressSource::cleanup : CompressSource::find,
                      filesOf(files));
}

void CompressState::openCompressSheetFor(const QVariantList& files) { openCompressSheetFor(filesOf(files)); }

void CompressState::confirmCompress(bool toGlacier)
{
    if (compressing()) {
        setCompressSheetOpen(false);
        m_context.flashFailure(QStringLiteral("A compression is already running"));
        return;
    }
    // Copied because the sheet's own list is cleared before the run starts.
    const Files files = m_sheetFiles;
    if (files.isEmpty()) {
        setCompressSheetOpen(false);
        m_context.flashFailure(QStringLiteral("Nothing to compress"));
        return;
    }
    // Must come before runCompress(), which reads the published choice rather than taking it as an
    // argument.
    publishCompressToGlacier(toGlacier);
    if (m_context.settings)
        m_context.settings->setBool(SettingsKeys::compressToGlacier, toGlacier);
    setCompressSheetOpen(false);
    const Codec codec = Compressor::bestLossless(m_services.tools);
    // The callback is moved out of the member before the call, so it runs at most once per opening
    // of the sheet.
    if (const auto taken = std::exchange(m_taken, {}))
        taken();
    m_sheetFiles.clear();
    runCompress(files, codec);
    m_context.flashToast(toGlacier ? QStringLiteral("Compressing → Glacier Archive")
                                   : QStringLiteral("Compressing in place"));
}

// ---- Glacier folders ----

QString CompressState::root() const { return m_services.glacierRoot(); }

QString CompressState::glacierDir() const { return root(); }

QString CompressState::glacierDir(const QString& sourcePath) const
{
    // Without a drive-path service the list is empty, and the choice rests on the general root
    // alone.
    return GlacierFolders::glacierDirFor(sourcePath, m_services.drivePaths ? m_services.drivePaths() : QStringList(),
                                         keepGlacierOnSourceDrive(), root());
}

// ---- The run ----

void CompressState::runCompress(const Files& files, Codec codec)
{
    // compressing() stays true while the summary card is held after a run, so a new run is refused
    // until that card has closed as well.
    if (files.isEmpty() || compressing())
        return;
    // Every progress value is reset here, so nothing of the previous run shows before the worker's
    // first post.
    setCompressing(true);
    setCompressFinished(false);
    setCompressTotal(files.size());
    setCompressDone(0);
    setCompressSaved(0);
    setCompressStatus(QString());
    setCompressCurrent(QString());
    setCompressCurrentSize(0);
    setCompressOutBytes(0);
    setCompressFileStart(std::nullopt);

    RunSetup setup;
    setup.files = files;
    // The originals go to the Trash, so only a lossless copy may stand in for
    // them; Parquet is a conversion that keeps its original.
    setup.codec = codec == Codec::parquet ? Compressor::bestLossless(m_services.tools) : codec;
    setup.toGlacier = compressToGlacier();
    // The folder, the drives and the settings are read once, here on the main thread. Changing a
    // setting during a run affects only the next one.
    setup.glacierRoot = root();
    setup.drivePaths = m_services.drivePaths ? m_services.drivePaths() : QStringList();
    setup.keepOnDrive = keepGlacierOnSourceDrive();
    setup.tools = m_services.tools;
    setup.store = m_context.sharedStore();
    setup.trash = m_services.trash;
    setup.clock = m_context.clock ? m_context.clock : [] { return QDateTime::currentDateTime(); };
    // The future is kept so that the destructor can wait for the run.
    m_run = QtConcurrent::run([setup, self = QPointer<CompressState>(this)] { work(setup, self); });
}

void CompressState::post(QPointer<CompressState> self, std::function<void(CompressState&)> fn)
{
    postBack(std::move(self), std::move(fn));
}

void CompressState::startFile(const QString& name, qint64 size)
{
    setCompressCurrent(name);
    setCompressCurrentSize(size);
    setCompressOutBytes(0);
    setCompressFileStart(m_context.now());
    // Until the worker posts the new output path, the poll must not measure the previous file's
    // copy; an empty path reads as 0 bytes.
    m_writingPath.clear();
    // The copy's growing size on disk is the measure of progress within a file. Without timers it
    // stays at 0, and progress moves only from file to file.
    if (m_context.timers)
        m_outputPoll = m_context.timers->repeating(outputPollMs, this, [this] {
            const QFileInfo out(m_writingPath);
            setCompressOutBytes(!m_writingPath.isEmpty() && out.isFile() ? out.size() : 0);
        });
}

void CompressState::finishRun(const QString& status, const QSet<qint64>& compressedIds)
{
    // Stopped first, so that no late tick overwrites the output size while the summary shows.
    m_outputPoll.reset();
    // Every run's end is announced (the clean-up selection empties with it);
    // the files compressed away are named once the card closes.
    emit runEnded();
    setCompressStatus(status);
    setCompressFinished(true);
    // The card shows the summary only for a moment (a run of small files
    // ends almost at once), so the toast says it too, in place of the
    // "Compressing …" it showed as the run began. A run that compressed
    // nothing stays up as a failure until it is closed.
    if (compressedIds.isEmpty())
        m_context.flashFailure(status);
    else
        m_context.flashToast(status);
    if (m_services.refreshLibrary)
        m_services.refreshLibrary();
    // The result list is read again only when files really left it; the library's figures are
    // refreshed after every run.
    if (m_services.refreshResults && !compressedIds.isEmpty())
        m_services.refreshResults();
    refreshGlacier();
    refreshBigTabular();
    // The ids are captured by value because this may run after finishRun() has returned.
    // Compressing is switched off before the signal, so a listener can already start another run.
    const auto close = [this, compressedIds] {
        setCompressing(false);
        setCompressFinished(false);
        if (!compressedIds.isEmpty())
            emit compressedAway(compressedIds);
    };
    // Without timers there is nothing to hold the card open, so it closes at once.
    if (m_context.timers)
        m_context.timers->singleShot(finishedHoldMs, this, close);
    else
        close();
}

void CompressState::work(const RunSetup& s, QPointer<CompressState> self)
{
    // The four tallies feed the closing status. Each file ends up as either compressed or skipped,
    // while `sent` counts those compressed copies that also reached the Glacier folder.
    qint64 compressed = 0;
    qint64 sent = 0;
    qint64 skipped = 0;
    qint64 saved = 0;
    QStringList leftIndex;
    QStringList changed; // names of originals kept because they changed
    QStringList inPlace; // the copies left beside where their originals were
    QSet<qint64> compressedIds;
    // Empty when no zstd program is found, which rules out the fallback below.
    const QString zstd = Compressor::binary({QStringLiteral("zstd")}, s.tools);

    for (qsizetype i = 0; i < s.files.size(); ++i) {
        const ScannedFile& file = s.files[i];
        // Skipped files count as done too, so the counter reaches the total even when nothing
        // could be compressed.
        const qint64 done = i + 1;
        // Reads `saved` at the moment of the call, so it must come after the tallies are updated.
        // The posted function takes copies, as the worker goes on changing the originals.
        const auto handled = [&] {
            post(self, [done, saved](CompressState& c) {
                c.m_outputPoll.reset();
                c.setCompressDone(done);
                c.setCompressSaved(saved);
            });
        };
        // Judged by the suffix alone, before anything is read or published; such a file never
        // appears as the current one.
        if (!Compressor::applies(s.codec, QFileInfo(file.path).suffix())) {
            ++skipped;
            handled();
            continue;
        }
        const QString name = file.name.isEmpty() ? QFileInfo(file.path).fileName() : file.name;
        post(self, [name, size = file.size](CompressState& c) { c.startFile(name, size); });
        // Tells the main thread which file is being written, which is what the size poll started
        // in startFile() watches.
        const auto writing = [self](const QString& path) {
            post(self, [path](CompressState& c) { c.m_writingPath = path; });
        };

        // The original as the tool is about to read it: it goes to the Trash
        // only while it is still that.
        const Originals::Read original = Originals::read(file.path);
        Codec used = s.codec;
        std::optional<QString> copy = Compressor::compress(file.path, used, s.tools, writing);
        // When the chosen codec fails, zstd gets one try. `used` follows the change, because both
        // the test of the copy and the register's record must name the codec that really wrote it.
        if (!copy && used != Codec::zstd && !zstd.isEmpty()) {
            used = Codec::zstd;
            copy = Compressor::compress(file.path, used, s.tools, writing);
        }
        // A copy that is not smaller, does not pass its test (which checks it
        // against the checksum of the bytes the tool read), or whose original
        // changed since or cannot go to the Trash is removed again, and the
        // file stays as it was.
        const qint64 compSize = copy ? QFileInfo(*copy).size() : 0;
        // The cheap size checks come first, so a useless copy is never tested. A file of 1,000,000
        // bytes with a copy of 400,000 goes on to the test; a copy of 1,000,000 is dropped, and so
        // is any copy of an empty file, since no size is below 0.
        bool keep = copy && compSize > 0 && compSize < file.size && Compressor::verify(*copy, used, s.tools);
        if (keep) {
            // Only now, with a tested copy on disk, may the original go. Moving this step up would
            // leave a failed compression with no file in place.
            const Originals::Removal removal = Originals::remove(Originals::Operation::compress, original, s.trash);
            keep = removal.removed;
            // Remembered by name, so the closing status can tell the user which files were kept
            // because they changed.
            if (removal.changed)
                changed << name;
        }
        if (!keep) {
            if (copy)
                QFile::remove(*copy);
            ++skipped;
            handled();
            continue;
        }

        if (s.toGlacier) {
            const QString folder = GlacierFolders::glacierDirFor(file.path, s.drivePaths, s.keepOnDrive, s.glacierRoot);
            // Worked out for each file, since files of one run can lie on different drives.
            QDir().mkpath(folder);
            // A copy that cannot move stays where it was written, unregistered.
            if (const auto stored = GlacierFolders::moveToFreeName(*copy, folder, QFileInfo(*copy).fileName())) {
                // The codec is stored as its raw value, which restoreFromGlacier() turns back with
                // codecFromRaw(); the original path and size are what a restore needs for the
                // target and the index row.
                if (s.store)
                    s.store->addGlacier(file.path, *stored, Compressor::rawValue(used), file.name, file.ext, file.size,
                                        compSize);
                ++sent;
            }
        } else {
            inPlace << *copy;
        }
        ++compressed;
        // From here on the original is gone from its place, so its path must leave the index and
        // its id must be reported, wherever the copy ended up.
        leftIndex << file.path;
        compressedIds.insert(file.id);
        // A file of 1,000,000 bytes with a copy of 400,000 adds 600,000. This is positive for each
        // file, as larger or equal copies were dropped above.
        saved += file.size - compSize;
        handled();
    }

    // Removed in one call after the loop. Only originals that went to the Trash are listed, so
    // skipped files keep their index rows.
    if (s.store && !leftIndex.isEmpty())
        s.store->deleteByPaths(leftIndex);
    // A copy left in place takes its original's place in the index at once:
    // found by name as soon as the run ends, not only after a rescan.
    if (s.store)
        for (const QString& path : std::as_const(inPlace))
            s.store->indexSingle(RestoredRow::forFile(path, 0, s.clock()));
    const QString status = CompressText::runStatus(compressed, saved, sent, skipped) + CompressText::changedNote(changed);
    post(self, [status, compressedIds](CompressState& c) { c.finishRun(status, compressedIds); });
}

// ---- Texts ----

QString CompressState::sheetTitle(qint64 count) { return CompressText::sheetTitle(count); }

QString CompressState::counterText(qint64 done, qint64 total) { return CompressText::counter(done, total); }

double CompressState::barFraction(qint64 done, qint64 total, qint64 outBytes, qint64 currentSize)
{
    return CompressText::barFraction(done, total, CompressText::fileEstimate(outBytes, currentSize));
}

QString CompressState::resultLine(const QString& status, qint64 done) { return CompressText::resultLine(status, done); }

QString CompressState::headline(qint64 savedBytes) { return CompressText::headline(savedBytes); }

QString CompressState::statsLine() const
{
    // Whole seconds since the current file began, or 0 before any file has started.
    const qint64 seconds = compressFileStart() ? compressFileStart()->secsTo(m_context.now()) : 0;
    return CompressText::statsLine(compressOutBytes(), compressSaved(), seconds);
}

// ---- The Glacier register ----

void GlacierItemModel::setRows(const QList<GlacierItem>& rows)
{
    // `same` says that two rows are one record, `equal` that nothing in it differs. A field added
    // to GlacierItem and shown by the model belongs in `equal` too, or a change in it alone would
    // count as no change.
    const auto same = [](const GlacierItem& a, const GlacierItem& b) { return a.id == b.id; };
    const auto equal = [](const GlacierItem& a, const GlacierItem& b) {
        return a.id == b.id && a.origPath == b.origPath && a.glacierPath == b.glacierPath && a.codec == b.codec
            && a.name == b.name && a.ext == b.ext && a.origSize == b.origSize && a.compSize == b.compSize
            && a.archivedAt == b.archivedAt;
    };
    replaceRows(rows, same, equal, [this] { emit countChanged(); });
}

QVariant GlacierItemModel::data(const QModelIndex& index, int role) const
{
    const GlacierItem* row = rowAt(index);
    if (!row)
        return {};
    switch (role) {
    case IdRole:
        return row->id;
    case OrigPathRole:
        return row->origPath;
    case GlacierPathRole:
        return row->glacierPath;
    case CodecRole:
        return row->codec;
    // The display role answers with the name, so a view that knows none of the custom roles still
    // shows something readable.
    case Qt::DisplayRole:
    case NameRole:
        return row->name;
    case ExtRole:
        return row->ext;
    case OrigSizeRole:
        return row->origSize;
    case CompSizeRole:
        return row->compSize;
    case ArchivedAtRole:
        return row->archivedAt;
    default:
        return {};
    }
}

QHash<int, QByteArray> GlacierItemModel::roleNames() const
{
    // These names are what QML delegates bind to; renaming one breaks its bindings without a
    // compile error.
    return {{IdRole, "id"},           {OrigPathRole, "origPath"}, {GlacierPathRole, "glacierPath"},
            {CodecRole, "codec"},     {NameRole, "name"},         {ExtRole, "ext"},
            {OrigSizeRole, "origSize"}, {CompSizeRole, "compSize"}, {ArchivedAtRole, "archivedAt"}};
}

std::optional<GlacierItem> GlacierItemModel::find(qint64 id) const
{
    // Hands out a copy, which stays valid when a refresh replaces the rows while a restore or a
    // question is still going on.
    for (const GlacierItem& item : m_rows)
        if (item.id == id)
            return item;
    return std::nullopt;
}

void CompressState::refreshGlacier()
{
    const std::shared_ptr<SQLiteStore> store = m_context.sharedStore();
    if (!store)
        return;
    const std::shared_ptr<SearchExecutor> executor = m_services.executor ? m_services.executor : SearchExecutor::threadPool();
    using Reading = std::pair<QList<GlacierItem>, SQLiteStore::GlacierStats>;
    // The list and the totals are read in one job and published together, and the job shares
    // ownership of the store so that it outlives the read.
    m_glacierRead.start(
        *executor, this, [store] { return Reading{store->glacierItems(), store->glacierStats()}; },
        [this](const Reading& reading) {
            m_items->setRows(reading.first);
            setGlacierCount(reading.second.count);
            setGlacierOrigBytes(reading.second.orig);
            setGlacierCompBytes(reading.second.comp);
            // Emitted last, so listeners find the rows and the totals already updated.
            emit glacierRefreshed();
        });
}

QString CompressState::restoreTarget(const QString& origPath)
{
    // exists() follows links and is false for one whose target is gone, so links are tested
    // separately; such a link still occupies the name.
    const auto taken = [](const QString& p) {
        const QFileInfo f(p);
        return f.exists() || f.isSymLink();
    };
    if (!taken(origPath))
        return origPath;
    const QFileInfo info(origPath);
    const QString name = info.fileName();
    // A dot at the very start belongs to the base, so ".profile" becomes ".profile (restored)".
    // Only the last suffix is split off: "a.tar.gz" becomes "a.tar (restored).gz".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    const QDir dir = info.dir();
    // With "Report.pdf" taken, this tries "Report (restored).pdf", then "Report (restored) 2.pdf",
    // then "… 3.pdf", up to the first free name.
    for (int n = 1;; ++n) {
        const QString candidate = dir.filePath(base + QStringLiteral(" (restored)")
                                               + (n > 1 ? QLatin1Char(' ') + QString::number(n) : QString()) + ext);
        if (!taken(candidate))
            return candidate;
    }
}

void CompressState::restoreFromGlacier(qint64 id)
{
    if (glacierBusy())
        return;
    const std::optional<GlacierItem> found = m_items->find(id);
    if (!found)
        return;
    const GlacierItem item = *found;
    // Set before the job starts, so a second request is turned away. Each path through the worker
    // must post back something that clears it, or no further restore could begin.
    setGlacierBusy(true);
    setGlacierStatus(QStringLiteral("Restoring %1…").arg(item.name));
    const std::shared_ptr<SQLiteStore> store = m_context.sharedStore();
    const Compressor::Toolbox tools = m_services.tools;
    const QDateTime now = m_context.now();
    const QPointer<CompressState> self(this);
    QThreadPool::globalInstance()->start([item, store, tools, now, self] {
        // A selection archived to the Glacier shares one ".tar.zst" between
        // its files: one member comes back, and the archive stays while
        // another record still needs it.
        if (item.codec == QLatin1String(kSharedArchiveCodec)) {
            // The original's folder may have been deleted since, so it is made again. The entry is
            // looked up by the record's name, and the path it was really placed at comes back in
            // `placed`.
            const QString folder = QFileInfo(item.origPath).absolutePath();
            QDir().mkpath(folder);
            const KorvaneArchive::Extraction out = KorvaneArchive::extractEntry(item.glacierPath, item.name, folder, tools);
            const bool ok = out.ok && !out.placed.isEmpty();
            const QString target = ok ? out.placed.first() : QString();
            if (ok && store) {
                store->indexSingle(RestoredRow::forFile(target, item.origSize, now));
                // The record goes first and the check for others follows, so the last member to be
                // restored also takes the archive file with it. If two records share an archive,
                // the first restore leaves the file and the second deletes it.
                store->removeGlacier(item.id);
                if (!archiveStillNeeded(*store, item))
                    QFile::remove(item.glacierPath);
            }
            post(self, [item, ok, target](CompressState& c) { c.finishGlacierRestore(item, ok, target); });
            return;
        }
        // With a codec this program does not know, neither the copy nor its record is touched;
        // only the status says so.
        const std::optional<Codec> codec = Compressor::codecFromRaw(item.codec);
        if (!codec) {
            post(self, [item](CompressState& c) {
                c.setGlacierBusy(false);
                c.setGlacierStatus(QStringLiteral("Unknown codec — can't restore %1.").arg(item.name));
                emit c.glacierRestoreFinished(false);
            });
            return;
        }
        // Written under a name nothing holds; decompress never replaces a
        // file, so one appearing meanwhile only moves the restore on a name.
        bool ok = false;
        QString target;
        // Tries again only when the failure left something standing at the target, which suggests
        // that the name was taken after it was chosen; the next round then picks another. With
        // nothing there, the failure has a different cause and a retry would not help.
        for (int attempt = 0; attempt < 3 && !ok; ++attempt) {
            target = restoreTarget(item.origPath);
            ok = Compressor::decompress(item.glacierPath, *codec, target, tools);
            if (!ok && !QFileInfo::exists(target))
                break;
        }
        if (ok) {
            if (store) {
                store->indexSingle(RestoredRow::forFile(target, item.origSize, now));
                store->removeGlacier(item.id);
            }
            // Reached only after a successful decompression, so a failed restore leaves the
            // compressed copy where it is.
            QFile::remove(item.glacierPath);
        }
        post(self, [item, ok, target](CompressState& c) { c.finishGlacierRestore(item, ok, target); });
    });
}

void CompressState::finishGlacierRestore(const GlacierItem& item, bool ok, const QString& target)
{
    // Cleared before the refreshes and the signal, so a listener can ask for the next restore
    // straight away.
    setGlacierBusy(false);
    setGlacierStatus(ok ? QStringLiteral("Restored %1.").arg(QFileInfo(target).fileName())
                        : QStringLiteral("Couldn't restore %1. The archive is still in the Glacier.").arg(item.name));
    refreshGlacier();
    if (m_services.refreshLibrary)
        m_services.refreshLibrary();
    // The text is remembered so that the timer wipes only its own message. If another restore has
    // meanwhile put up "Restoring …", the comparison fails and that text stays.
    const QString shown = glacierStatus();
    const auto clear = [this, shown] {
        if (glacierStatus() == shown && !glacierBusy())
            setGlacierStatus(QString());
    };
    if (m_context.timers)
        m_context.timers->singleShot(glacierStatusHoldMs, this, clear);
    emit glacierRestoreFinished(ok);
}

void CompressState::removeFromGlacier(qint64 id)
{
    const std::optional<GlacierItem> found = m_items->find(id);
    if (!found || !m_services.prompter)
        return;
    // A restore reads and may delete the same copy, so a removal is refused until it has finished.
    if (glacierBusy()) {
        m_context.flashFailure(QStringLiteral("A restore is running — try again when it finishes."));
        return;
    }
    const GlacierItem item = *found;
    const QList<GlacierItem>& rows = m_items->rows();
    // Taken from the rows on screen and used only to word the question. The worker asks the store
    // again before it acts, because records can change while the question waits.
    const bool sharesArchive = std::any_of(rows.cbegin(), rows.cend(), [&](const GlacierItem& other) {
        return other.id != item.id && other.glacierPath == item.glacierPath;
    });
    const Prompt prompt = sharesArchive
        ? Prompt::alert(QStringLiteral("Remove “%1” from the Glacier?").arg(item.name),
                        QStringLiteral("It is stored in “%1” together with other files, which stay in the Glacier. "
                                       "The archive keeps its copy until the last of them is removed; then it "
                                       "moves to the Trash.")
                            .arg(QFileInfo(item.glacierPath).fileName()),
                        {QStringLiteral("Remove"), QStringLiteral("Cancel")}, true)
        : Prompt::alert(
            QStringLiteral("Remove “%1” from the Glacier?").arg(item.name),
            QStringLiteral("Its compressed copy is the only copy left (the original is already in the Trash). It moves "
                           "to the Trash as well and stays recoverable until you empty the Trash."),
            {QStringLiteral("Move to Trash"), QStringLiteral("Cancel")}, true);
    const QPointer<CompressState> self(this);
    // The answer arrives later, so the item is captured by value and the object is checked for
    // having gone in the meantime.
    m_services.prompter->ask(prompt, [self, item](const PromptAnswer& answer) {
        if (!self || !answer.confirmed())
            return;
        const std::shared_ptr<SQLiteStore> store = self->m_context.sharedStore();
        // Copied here so that the worker can call it without touching the object.
        const auto trash = self->m_services.trash;
        QThreadPool::globalInstance()->start([self, item, store, trash] {
            // A copy that is gone already leaves nothing to keep track of; one
            // that could not go to the Trash keeps its record. An archive that
            // other records still need stays: only this record goes.
            const bool gone = !QFileInfo(item.glacierPath).exists() && !QFileInfo(item.glacierPath).isSymLink();
            const bool shared = store && archiveStillNeeded(*store, item);
            // The order matters: the Trash is tried only when the file exists and no other record
            // needs it. A shared archive or a missing file therefore counts as success without any
            // move.
            const bool ok = gone || shared || trash(item.glacierPath);
            if (ok && store)
                store->removeGlacier(item.id);
            post(self, [item, ok](CompressState& c) {
                if (!ok)
                    c.m_context.flashFailure(QStringLiteral("Couldn't move “%1” to the Trash.").arg(item.name));
                // Refreshed after a failure too, so the list shows what the store really holds.
                c.refreshGlacier();
                emit c.glacierRemoveFinished(ok);
            });
        });
    });
}

void CompressState::refreshBigTabular()
{
    const std::shared_ptr<SQLiteStore> store = m_context.sharedStore();
    if (!store)
        return;
    // Decimal gigabytes: a threshold of 2 gives 2,000,000,000 bytes, and 0.5 gives 500,000,000.
    const qint64 threshold = qint64(compressThresholdGB() * 1e9);
    const QPointer<CompressState> self(this);
    QThreadPool::globalInstance()->start([store, threshold, self] {
        const auto [count, bytes] = store->sizeStatsOver(threshold, {QStringLiteral("csv"), QStringLiteral("tsv")});
        post(self, [count, bytes](CompressState& c) {
            c.setBigTabularCount(count);
            c.setBigTabularBytes(bytes);
            emit c.bigTabularRefreshed();
        });
    });
}

// ---- Folder archives ----

void CompressState::openArchiveSheet(const QString& path)
{
    m_archivePath = path;
    setArchiveSheetOpen(true);
}

void CompressState::runArchive(bool toGlacier)
{
    // The sheet closes even when the request is then dropped because an archive is running or no
    // folder was set.
    setArchiveSheetOpen(false);
    if (archiving() || m_archivePath.isEmpty())
        return;
    // A trailing slash has to go: for "/data/Photos/" fileName() would be empty, while
    // "/data/Photos" gives "Photos".
    const QString source = QDir::cleanPath(m_archivePath);
    const QString name = QFileInfo(source).fileName();
    if (toGlacier) {
        const QString folder = glacierDir(source);
        QDir().mkpath(folder);
        startArchive(source, folder);
        return;
    }
    if (!m_services.prompter)
        return;
    Prompt prompt = Prompt::open(
        QStringLiteral("Save Archive"),
        QStringLiteral("Choose where to save the compressed archive of “%1” (e.g. an external drive)").arg(name),
        Prompt::Pick::folders, false);
    // Replaces the panel's default buttons. The confirming one must stay first, because
    // confirmed() means button 0.
    prompt.buttons = QStringList{QStringLiteral("Save Archive Here"), QStringLiteral("Cancel")};
    prompt.createFolders = true;
    const QPointer<CompressState> self(this);
    m_services.prompter->ask(prompt, [self, source](const PromptAnswer& answer) {
        if (self && answer.confirmed() && !answer.paths.isEmpty())
            self->startArchive(source, answer.paths.first());
    });
}

void CompressState::startArchive(const QString& source, const QString& destination)
{
    // Checked again, because another archive may have started while the folder panel was open.
    if (archiving())
        return;
    const QString name = QFileInfo(source).fileName();
    // A folder on an external drive is read while no other drive job moves
    // files there.
    std::shared_ptr<DriveJobs::Claim> claim;
    const QStringList drives = m_services.drivePaths ? m_services.drivePaths() : QStringList();
    for (const QString& drive : drives) {
        if (drive.isEmpty() || !FolderScope::contains(drive, source))
            continue;
        QString running;
        // Refused before any state is published, so a busy drive leaves no trace of a run. The
        // shared claim is captured by the job and by its final post, and so lasts until the result
        // has been taken up.
        claim = DriveJobs::claim(drive, QStringLiteral("Archive"), &running);
        if (!claim) {
            m_context.flashFailure(DriveJobs::busyText(running));
            return;
        }
        break;
    }
    // Minimizing and stopping are reset before archiving is switched on, so a new run starts with
    // its card showing and not as "Stopping…".
    setArchiveMinimized(false);
    setArchiveCancelling(false);
    setArchiving(true);
    setArchiveName(name);
    setArchiveStartedAt(m_context.now());
    const std::shared_ptr<SQLiteStore> store = m_context.sharedStore();
    // Each run gets its own flag, so a stop meant for an earlier run cannot reach this one. It is
    // set on a copy of the tools, which leaves the shared toolbox without a stop flag.
    m_archiveStop = std::make_shared<std::atomic_bool>(false);
    Compressor::Toolbox tools = m_services.tools;
    tools.stop = m_archiveStop;
    const QPointer<CompressState> self(this);
    QThreadPool::globalInstance()->start([source, destination, name, store, tools, self, claim] {
        // The size comes from the index, not from the disk, and is 0 without a store. It serves
        // the messages and the figure for reclaimed space, not the check of the archive.
        const qint64 folderBytes = store ? store->bytesUnder(source) : 0;
        const FolderArchive::Result r = FolderArchive::archive(source, destination, tools);
        post(self, [r, source, name, folderBytes, claim](CompressState& c) {
            // The published state returns to idle before the signal goes out and whatever the
            // result, so a listener may start the next archive.
            c.setArchiving(false);
            c.setArchiveStartedAt(QDateTime());
            c.setArchiveMinimized(false);
            c.setArchiveCancelling(false);
            c.m_archiveStop.reset();
            if (c.m_services.refreshDriveArchives)
                c.m_services.refreshDriveArchives();
            emit c.archiveFinished(r.archive);
            // Tested before `written`, so a run the user stopped is reported as cancelled and not
            // as a failure. Only a written and verified archive gets as far as the offer to trash
            // the original.
            if (r.cancelled) {
                c.m_context.flashToast(FolderArchive::cancelledText(name));
                return;
            }
            if (!r.written) {
                c.m_context.flashFailure(FolderArchive::notArchivedText(name));
                return;
            }
            if (!r.verified) {
                c.m_context.flashFailure(FolderArchive::failedCheckText(name));
                return;
            }
            c.m_services.reveal(r.archive);
            c.m_context.flashToast(FolderArchive::archivedText(name, folderBytes, r.archiveBytes));
            // Never below 0: a folder indexed at 10 GB with an archive of 7 GB gives 3 GB, while
            // an archive larger than the indexed size gives 0.
            c.offerTrashOriginal(r, name, folderBytes, qMax<qint64>(0, folderBytes - r.archiveBytes));
        });
    });
}

void CompressState::cancelArchive()
{
    if (!archiving() || !m_archiveStop)
        return;
    *m_archiveStop = true;
    // This only asks for the stop. archiving() stays true until the worker has ended and posted
    // its result, so no new archive can start in between.
    setArchiveCancelling(true);
}

qint64 CompressState::archiveElapsed() const
{
    return ArchiveProgressText::elapsedSeconds(archiveStartedAt(), m_context.now());
}

QString CompressState::archiveRunningLine() const
{
    return ArchiveProgressText::runningLine(archiveElapsed(), archiveCancelling());
}

void CompressState::toggleKeepGlacierOnSourceDrive()
{
    const bool on = !keepGlacierOnSourceDrive();
    // Published first, then stored if there are settings. A compression already running keeps the
    // value it copied at its start.
    publishKeepGlacierOnSourceDrive(on);
    if (m_context.settings)
        m_context.settings->setBool(SettingsKeys::keepGlacierOnSourceDrive, on);
}

void CompressState::offerTrashOriginal(const FolderArchive::Result& archived, const QString& name, qint64 folderBytes,
                                       qint64 saved)
{
    const QString path = archived.original.path;
    // With no way to ask, the original folder simply stays.
    if (!m_services.prompter)
        return;
    const auto bytes = [](qint64 n) { return byteSizeOrDash(n); };
    const Prompt prompt = Prompt::alert(
        QStringLiteral("Move “%1” to the Trash?").arg(name),
        QStringLiteral("The archive is verified complete. You can move the original folder (%1) to the Trash to "
                       "reclaim about %2 of space now — it stays recoverable until you empty the Trash. The "
                       "archive remains in the Glacier Archive.")
            .arg(bytes(folderBytes), bytes(saved)),
        {QStringLiteral("Move to Trash"), QStringLiteral("Keep Original")}, true);
    const QPointer<CompressState> self(this);
    m_services.prompter->ask(prompt, [self, archived, path, name, saved, bytes](const PromptAnswer& answer) {
        if (!self || !answer.confirmed())
            return;
        const auto trash = self->m_services.trash;
        const std::shared_ptr<SQLiteStore> store = self->m_context.sharedStore();
        QThreadPool::globalInstance()->start([self, archived, path, name, saved, bytes, trash, store] {
            // The folder may have changed since the archive read it (the
            // question waited for an answer): then it stays.
            const Originals::Removal removal = FolderArchive::trashOriginal(archived, trash);
            const bool ok = removal.removed;
            const bool changed = removal.changed.has_value();
            // The index forgets the folder's files only once the folder has really gone; after a
            // refusal or a failure they stay findable.
            if (ok && store)
                store->deleteUnder(path);
            post(self, [path, name, saved, bytes, ok, changed](CompressState& c) {
                // Tested before `ok`, because a changed folder was not moved either and the
                // general failure text would hide the reason.
                if (changed) {
                    c.m_context.flashFailure(FolderArchive::changedText(name));
                } else if (!ok) {
                    c.m_context.flashFailure(QStringLiteral("Couldn't move “%1” to the Trash.").arg(name));
                } else {
                    if (c.m_services.folderTrashed)
                        c.m_services.folderTrashed(path);
                    if (c.m_services.refreshLibrary)
                        c.m_services.refreshLibrary();
                    c.m_context.flashToast(
                        QStringLiteral("Moved “%1” to Trash — %2 reclaimed").arg(name, bytes(saved)));
                }
                // Sent after success and failure alike once the user has confirmed, but not when
                // the original is kept by choice.
                emit c.archivedFolderTrashed(path, ok);
            });
        });
    });
}
