#include "Model/Drive/DriveGlacierRun.h"

#include "Platform/Desktop/Trash.h"
#include "Platform/Originals.h"

#include "Model/Drive/GlacierSurvey.h"
#include "Model/Drive/StreamedPack.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

#include <deque>
#include <optional>
#include <vector>

namespace DriveGlacierRun {

namespace {

const QString kArchiveFolder = QStringLiteral("Vesperin Glacier");

// A batch of units is saved once this many times the last save's duration
// has passed since it.
constexpr qint64 kSaveEvery = 8;

qint64 sum(const QList<QPair<QString, qint64>>& files)
{
    qint64 total = 0;
    for (const auto& f : files)
        total += f.second;
    return total;
}

// The files of a unit that stays where it is, each item with its reason.
void keep(const GlacierUnit& unit, const GlacierSurvey::Survey& survey, const QString& reason,
          QList<GlacierLeftOut>& out)
{
    for (const QString& name : survey.names) {
        const QString path = unit.parentPath + QLatin1Char('/') + name;
        qint64 files = 0;
        for (const auto& f : survey.files)
            if (f.first == name || f.first.startsWith(name + QLatin1Char('/')))
                ++files;
        out << GlacierLeftOut{path, reason, qMax<qint64>(files, 1)};
    }
}

} // namespace

qint64 Result::leftOutFiles() const
{
    qint64 n = 0;
    for (const GlacierLeftOut& l : leftOut)
        n += l.files;
    return n;
}

QString archiveFolderName() { return kArchiveFolder; }

namespace {

// What a worker found and wrote for one unit, before anything is recorded.
struct Prepared {
    GlacierSurvey::Survey survey;
    qint64 bytes = 0;      // the unit's measured size
    bool written = false;  // the archive was written (and is still there unless `why` is set)
    QStringList entries;   // its non-folder members, in archive order
    QString why;           // set when the unit stays where it is
    // Each item of `survey.names` as it was before the archive read it.
    QList<Originals::Read> reads;
};

// Surveys, packs, tests, lists and checks one unit; touches nothing but its
// own archive, so several units can be prepared side by side.
Prepared prepare(const GlacierUnit& unit, const QString& archive, const KorvaneArchive::Toolbox& tools,
                 const std::function<void(const GlacierUnit&, const QString&)>& packed)
{
    Prepared p;
    p.survey = GlacierSurvey::survey(unit);
    const GlacierSurvey::Survey& survey = p.survey;
    // The planned size of loose files, unless some of them stay behind.
    p.bytes = unit.bytes > 0 && survey.names.size() == unit.names.size() ? unit.bytes : sum(survey.files);
    if (survey.names.isEmpty())
        return p;
    for (const QString& name : survey.names)
        p.reads << Originals::read(unit.parentPath + QLatin1Char('/') + name);
    // Packed, tested, and holding every file with its size. The read-back
    // decodes the whole file, checking every block and the content checksum
    // written with it, so a complete listing is also the integrity test.
    p.written = StreamedPack::pack(unit.parentPath, survey.names, archive, tools, p.bytes);
    const KorvaneArchive::Listing listing = p.written ? StreamedPack::readBack(archive) : KorvaneArchive::Listing{};
    if (!p.written)
        p.why = QStringLiteral("kept: its archive could not be written");
    else if (!listing.complete || QFileInfo(archive).size() <= 0)
        p.why = QStringLiteral("kept: its archive failed the integrity check");
    else if (!KorvaneArchive::missingFiles(listing, survey.files).isEmpty())
        p.why = QStringLiteral("kept: its archive does not hold every file with its size");
    if (p.why.isEmpty() && packed)
        packed(unit, archive);
    if (p.why.isEmpty()) {
        // Looked at again: a file added, grown or made unreadable while
        // the archive was written is not in it, so nothing goes yet.
        const GlacierSurvey::Survey again = GlacierSurvey::survey(unit, &survey);
        if (again.names != survey.names || !KorvaneArchive::missingFiles(listing, again.files).isEmpty()
            || again.files.size() != survey.files.size())
            p.why = QStringLiteral("kept: it ") + Originals::changedReason();
    }
    if (!p.why.isEmpty()) {
        if (p.written)
            QFile::remove(archive);
        return p;
    }
    for (const KorvaneArchive::Member& m : listing.members)
        if (m.kind != KorvaneArchive::Member::Kind::folder)
            p.entries << m.path;
    return p;
}

// A verified unit whose record waits for the next save; its originals go
// only after that save.
struct Pending {
    int index = 0;
    GlacierUnit unit;
    GlacierSurvey::Survey survey;
    qint64 bytes = 0;
    QString archive;
    QStringList entries;
    DriveManifest::Archive record;
    QList<Originals::Read> reads; // per item of `survey.names`
};

} // namespace

Result run(const QString& driveRoot, const KorvaneArchive::Toolbox& tools, const Hooks& hooks)
{
    Result result;
    const QString root = QDir::cleanPath(QDir(driveRoot).absolutePath());
    const auto now = [&hooks] { return hooks.now ? hooks.now() : QDateTime::currentDateTimeUtc(); };

    const QList<GlacierUnit> units =
        GlacierPlan::planUnits(root, kArchiveFolder, 2, 12, hooks.planned, &result.leftOut);
    result.manifest = DriveManifestStore::load(root, now());
    if (units.isEmpty())
        return result;
    result.planned = true;
    const QString folder = root + QLatin1Char('/') + kArchiveFolder;
    QDir().mkpath(folder);

    // Units are prepared on worker threads, one per core (most units are
    // small, so one zstd each keeps a core busy), and taken up strictly in
    // planning order on this one: recorded, saved, trashed. Up to eight per
    // worker are prepared ahead, so the workers go on while this thread saves
    // and trashes a batch; a stop throws away at most that much work.
    const int workers = qBound(1, QThread::idealThreadCount(), 16);
    const size_t ahead = size_t(8 * workers);
    QThreadPool pool;
    pool.setMaxThreadCount(workers);
    QThreadPool trashPool;
    trashPool.setMaxThreadCount(16);
    QThreadPool reclaimPool; // one batch at a time, never waiting for a shared pool
    reclaimPool.setMaxThreadCount(1);
    struct InFlight {
        QString archive;
        QFuture<Prepared> prepared;
    };
    std::deque<InFlight> inFlight;
    QSet<QString> promised; // archive paths of the units in flight
    int dispatched = 0;
    const auto dispatch = [&] {
        while (dispatched < units.size() && inFlight.size() < ahead) {
            const GlacierUnit unit = units[dispatched++];
            QDir().mkpath(folder);
            QString name = unit.label;
            name.replace(QLatin1Char('/'), QLatin1Char('_'));
            const QString archive = KorvaneArchive::uniqueURL(folder, name + QStringLiteral(".tar.zst"),
                                                              [&promised](const QString& p) { return promised.contains(p); });
            promised.insert(archive);
            inFlight.push_back({archive, QtConcurrent::run(&pool, [unit, archive, tools, packed = hooks.packed] {
                                    return prepare(unit, archive, tools, packed);
                                })});
        }
    };
    // Units prepared but not taken up (the run stopped): their archives go.
    const auto discardInFlight = [&] {
        for (InFlight& f : inFlight) {
            const Prepared p = f.prepared.result();
            if (p.written && p.why.isEmpty())
                QFile::remove(f.archive);
        }
        inFlight.clear();
    };

    // The record is saved after a batch of units rather than after each: a
    // save rewrites the whole record, so saving once per unit would make the
    // run's cost grow with the square of its units. A batch is saved once
    // the time since the last save is a few times what that save took, which
    // keeps the saves to a small share of the run; a run cut short loses at
    // most the unsaved batch's work (its originals are all still in place).
    DriveManifest next = result.manifest;
    std::vector<Pending> pending;
    QElapsedTimer sinceSave;
    sinceSave.start();
    qint64 lastSaveNs = 0;
    bool savedOnce = false; // the record on the drive is this run's
    bool onDrive = false;   // and it is `result.manifest` as it stands
    const auto keepPending = [&](const QString& reason) {
        for (const Pending& u : pending) {
            QFile::remove(u.archive);
            keep(u.unit, u.survey, reason, result.leftOut);
            ++result.failed;
            if (hooks.finished)
                hooks.finished(u.index, u.unit, false);
        }
        pending.clear();
    };
    // After a save the batch's originals go to the Trash and their files get
    // their index marks on a thread of its own, while this one goes on with
    // the next units; what came of it is taken up before the next save.
    // What became of one item at the Trash.
    enum class Went { trashed, notTrashed, changed };
    struct Reclaim {
        std::vector<Pending> units;
        QList<Originals::Read> items; // every item of those units, in order
        QFuture<QList<Went>> went; // per item
        bool active = false;
    };
    Reclaim reclaim;
    // The items of `u` that stayed in place, from the trash results at `at`.
    const auto keptOf = [](const Pending& u, const QList<Went>& went, qsizetype at) {
        QStringList kept;
        for (const QString& item : u.survey.names)
            if (went[at++] != Went::trashed)
                kept << item;
        return kept;
    };
    // A file still in its place is not archived: it gets no index mark, and
    // the record drops its entries again.
    const auto stillThere = [](const QStringList& kept, const QString& entry) {
        for (const QString& item : kept)
            if (entry == item || entry.startsWith(item + QLatin1Char('/')))
                return true;
        return false;
    };
    const auto startReclaim = [&] {
        reclaim.units = std::move(pending);
        pending.clear();
        reclaim.items.clear();
        for (const Pending& u : reclaim.units)
            reclaim.items << u.reads;
        reclaim.active = true;
        reclaim.went = QtConcurrent::run(&reclaimPool, [&reclaim, &trashPool, &hooks, keptOf, stillThere] {
            // The batch's Trash records are written and reach the disk
            // together, then every item moves on a few threads. An item that
            // is no longer what the archive read stays (its record goes).
            std::optional<Trash::Batch> batch;
            std::function<bool(const QString&)> trash = hooks.trash;
            if (!trash) {
                QStringList paths;
                paths.reserve(reclaim.items.size());
                for (const Originals::Read& r : reclaim.items)
                    paths << r.path;
                batch.emplace(paths);
                trash = [&batch](const QString& p) { return batch->move(p); };
            }
            const QList<Went> went = QtConcurrent::blockingMapped(
                &trashPool, reclaim.items, std::function<Went(const Originals::Read&)>([&trash](const Originals::Read& r) {
                    const Originals::Removal removal = Originals::remove(Originals::Operation::glacier, r, trash);
                    return removal.removed ? Went::trashed : removal.changed ? Went::changed : Went::notTrashed;
                }));
            batch.reset();
            qsizetype at = 0;
            Hooks::ArchiveMarks batchMarks;
            for (const Pending& u : reclaim.units) {
                const QStringList kept = keptOf(u, went, at);
                at += u.survey.names.size();
                if (hooks.markArchivedAll) {
                    QList<QPair<QString, QString>> marks;
                    marks.reserve(u.entries.size());
                    for (const QString& entry : u.entries)
                        if (!stillThere(kept, entry))
                            marks.append({u.unit.parentPath + QLatin1Char('/') + entry, entry});
                    batchMarks.append({u.archive, marks});
                } else if (hooks.markArchived) {
                    for (const QString& entry : u.entries)
                        if (!stillThere(kept, entry))
                            hooks.markArchived(u.unit.parentPath + QLatin1Char('/') + entry, u.archive, entry);
                }
            }
            // One write for the whole batch: a commit per archive cost more
            // than the marks themselves.
            if (hooks.markArchivedAll && !batchMarks.isEmpty())
                hooks.markArchivedAll(batchMarks);
            return went;
        });
    };
    const auto finishReclaim = [&] {
        if (!reclaim.active)
            return;
        reclaim.active = false;
        const QList<Went> went = reclaim.went.result();
        bool trimmed = false;
        DriveManifest trimmedRecord = result.manifest;
        qsizetype at = 0;
        for (const Pending& u : reclaim.units) {
            const QStringList kept = keptOf(u, went, at);
            GlacierSurvey::Survey stuck = u.survey;
            GlacierSurvey::Survey changed = u.survey;
            stuck.names.clear();
            changed.names.clear();
            for (const QString& item : u.survey.names) {
                const Went w = went[at++];
                if (w == Went::notTrashed) {
                    result.notTrashed << u.unit.parentPath + QLatin1Char('/') + item;
                    stuck.names << item;
                } else if (w == Went::changed) {
                    result.changed << u.unit.parentPath + QLatin1Char('/') + item;
                    changed.names << item;
                }
            }
            keep(u.unit, stuck, QStringLiteral("archived, but it could not be moved to the Trash; kept in place"),
                 result.leftOut);
            keep(u.unit, changed, QStringLiteral("kept: it ") + Originals::changedReason(), result.leftOut);
            if (!kept.isEmpty()) {
                for (const DriveManifest::Entry& e : u.record.entries)
                    if (stillThere(kept, e.entryPath)) {
                        trimmedRecord.removeEntry(u.record.archiveRel, e.origRel, now());
                        next.removeEntry(u.record.archiveRel, e.origRel, now());
                    }
                trimmed = true;
            }
            ++result.done;
            if (kept.size() < u.survey.names.size())
                result.reclaimed += qMax<qint64>(0, u.bytes - u.record.compBytes);
        }
        reclaim.units.clear();
        if (trimmed && DriveManifestStore::save(trimmedRecord, root, nullptr, now(), true))
            result.manifest = trimmedRecord;
    };
    // Saves the record with the pending units, then lets their originals go.
    const auto flush = [&]() -> bool {
        finishReclaim();
        if (pending.empty())
            return true;
        QString why;
        QElapsedTimer saving;
        saving.start();
        // The record reaches the drive before any original leaves.
        if (!DriveManifestStore::save(next, root, &why, now(), savedOnce)) {
            next = result.manifest;
            result.error = QStringLiteral("The recovery record can't be written on this drive, so the originals "
                                          "were kept. %1")
                               .arg(why);
            result.stopped = true;
            keepPending(QStringLiteral("kept: the drive's recovery record could not be written"));
            return false;
        }
        savedOnce = true;
        onDrive = true;
        lastSaveNs = saving.nsecsElapsed();
        result.manifest = next;
        startReclaim();
        sinceSave.restart();
        return true;
    };

    for (int i = 0; i < units.size(); ++i) {
        if (hooks.cancelled && hooks.cancelled()) {
            result.stopped = true;
            break;
        }
        dispatch();
        InFlight current = std::move(inFlight.front());
        inFlight.pop_front();
        const Prepared p = current.prepared.result();
        promised.remove(current.archive);
        const GlacierUnit& unit = units[i];
        result.leftOut << p.survey.leftOut;
        if (hooks.started)
            hooks.started(i, unit, p.bytes);
        if (p.survey.names.isEmpty()) {
            // Nothing of it can be archived; its files are named already.
            ++result.failed;
            if (hooks.finished)
                hooks.finished(i, unit, false);
            continue;
        }
        if (!p.why.isEmpty()) {
            keep(unit, p.survey, p.why, result.leftOut);
            ++result.failed;
            if (hooks.finished)
                hooks.finished(i, unit, false);
            continue;
        }

        Pending u{i, unit, p.survey, p.bytes, current.archive, p.entries, {}, p.reads};
        u.record.archiveRel = DriveManifestStore::relative(root, current.archive);
        u.record.label = unit.label;
        u.record.origBytes = p.bytes;
        u.record.compBytes = QFileInfo(current.archive).size();
        for (const QString& entry : p.entries)
            u.record.entries << DriveManifest::Entry{
                entry, DriveManifestStore::relative(root, unit.parentPath + QLatin1Char('/') + entry), 0};
        next.archives << u.record;
        next.state = DriveManifest::State::glacierized;
        next.updatedAt = QDateTime::fromSecsSinceEpoch(now().toSecsSinceEpoch(), Qt::UTC);
        pending.push_back(std::move(u));
        if (hooks.finished)
            hooks.finished(i, unit, true);
        if (sinceSave.nsecsElapsed() >= kSaveEvery * lastSaveNs && !flush())
            break;
    }
    if (result.error.isEmpty())
        flush();
    finishReclaim();
    discardInFlight();
    if (!result.error.isEmpty())
        return result;
    // The last save wrote the record as it stands (a trim that could not be
    // saved leaves it so too): writing it again would only cost the time.
    if (onDrive)
        return result;
    QString why;
    if (!DriveManifestStore::save(result.manifest, root, &why, now(), savedOnce))
        result.error = QStringLiteral("The recovery record could not be saved: %1").arg(why);
    return result;
}

} // namespace DriveGlacierRun
