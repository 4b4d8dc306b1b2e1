/*
 * Moves a drive's files into type folders and back, with the recovery record as the link between
 * the two. reorganize collects the files first, then takes them in batches: plan destinations,
 * append the moves to the record, save it, move, and strike out what did not move. restore walks
 * the recorded moves backwards and shortens the record as it goes. Once started, both prune the
 * folders they emptied and save again at the end, also after a cancel. The manifest they change is
 * the one inside the returned Result.
 */
#include "Model/Drive/DriveReorganize.h"

#include "Model/Drive/KorvaneArchive.h"
#include "Model/Models/TypeGroups.h"
#include "Platform/SafeMove.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <set>

namespace DriveReorganize {

namespace {

// Both the destination of the moves and a protected name: since walk skips it at the root, a
// second run doesn't sort files already sorted.
const QString kOrganized = QStringLiteral("Korvane Organized");

QDateTime nowFrom(const Hooks& hooks)
{
    return hooks.now ? hooks.now() : QDateTime::currentDateTimeUtc();
}

bool isCancelled(const Hooks& hooks) { return hooks.cancelled && hooks.cancelled(); }

bool exists(const QString& path)
{
    const QFileInfo f(path);
    // QFileInfo::exists follows links and is false for a dangling one, so isSymLink is asked as
    // well; a name held by such a link counts as taken.
    return f.exists() || f.isSymLink();
}

// The regular files below `folder`, hidden entries and links left out; at
// the drive root the protected names are left out too. Name order.
void walk(const QString& folder, bool top, const Hooks& hooks, QStringList& files, bool& stopped)
{
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QFileInfo& e : entries) {
        // `stopped` is shared by all levels of the recursion, so once it is set every level
        // returns. The files found so far stay in the list, but reorganize starts no batch then.
        if (stopped || isCancelled(hooks)) {
            stopped = true;
            return;
        }
        // Tested before isDir and isFile, which follow links: a link to a folder could lead off
        // the drive or back up into a loop.
        if (e.isSymLink() || e.fileName().startsWith(QLatin1Char('.')))
            continue;
        // Just at the root; a folder of the same name further down is walked like others.
        if (top && protectedNames().contains(e.fileName()))
            continue;
        // Pipes, sockets and devices can be listed because of QDir::System, and match neither
        // test.
        if (e.isDir())
            walk(e.filePath(), false, hooks, files, stopped);
        else if (e.isFile())
            files << e.filePath();
    }
}

bool isEmptyFolder(const QString& path)
{
    const QFileInfo f(path);
    // isDir follows links, so a link to a folder has to be turned away first.
    if (f.isSymLink() || !f.isDir())
        return false;
    const QDir d(path);
    // Hidden and system entries count as content, so a folder holding just a dot file is kept.
    return d.exists()
        && d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
}

// Removes the folders of `candidates` that are empty now, deepest first, and
// then their parents that this leaves empty, up to (not including) `root`
// and never inside a protected first-level folder of `root`.
void pruneEmptied(const QString& root, const QSet<QString>& candidates, bool guardProtected)
{
    const auto depth = [](const QString& p) { return p.count(QLatin1Char('/')); };
    // The name breaks ties because std::set treats elements that compare equal as duplicates; with
    // depth alone, one of two emptied folders at the same level would be lost.
    auto deeperFirst = [&depth](const QString& a, const QString& b) {
        return depth(a) != depth(b) ? depth(a) > depth(b) : a < b;
    };
    std::set<QString, decltype(deeperFirst)> queue(deeperFirst);
    const QString prefix = root + QLatin1Char('/');
    // The slash in the prefix leaves out `root` itself. With root "/mnt/d", "/mnt/d/Photos/2020"
    // has the first level "Photos", which is looked up among the protected names.
    const auto eligible = [&](const QString& p) {
        if (!p.startsWith(prefix))
            return false;
        const QString first = p.mid(prefix.size()).section(QLatin1Char('/'), 0, 0);
        return !(guardProtected && protectedNames().contains(first));
    };
    for (const QString& c : candidates)
        if (eligible(c))
            queue.insert(c);
    while (!queue.empty()) {
        const QString folder = *queue.begin();
        queue.erase(queue.begin());
        if (!isEmptyFolder(folder) || !QDir().rmdir(folder))
            continue;
        // A parent is one level shallower than the folder just removed, so it comes up after the
        // deeper ones have been dealt with, and the set merges it when several children add it.
        // With "a/b/c" and "a/d" queued, "a/b/c" goes first, then "a/b" and "a/d", then "a".
        const QString parent = QFileInfo(folder).path();
        if (eligible(parent))
            queue.insert(parent);
    }
}

// Recorded paths name files, so a trailing slash is refused.
bool safeRel(const QString& rel) { return KorvaneArchive::safeMemberPath(rel) && !rel.endsWith(QLatin1Char('/')); }

} // namespace

const QStringList& protectedNames()
{
    // Built on first use and handed out by reference; callers compare names with exact case.
    static const QStringList names{QStringLiteral(".korvane"), QStringLiteral("Vesperin Glacier"), kOrganized};
    return names;
}

QString organizedFolderName() { return kOrganized; }

QString groupFor(const QString& fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    // To Qt the suffix of ".bashrc" is "bashrc", so a name whose one dot leads it is sent to
    // "Other"; ".photo.jpg" still counts as "jpg". "a.tar.gz" is looked up as "gz".
    if (ext.isEmpty() || (fileName.startsWith(QLatin1Char('.')) && !fileName.mid(1).contains(QLatin1Char('.'))))
        return QStringLiteral("Other");
    return TypeGroups::map().value(ext, QStringLiteral("Other"));
}

QString uniqueDestination(const QString& path)
{
    // Nothing is reserved: the name is free just at the time of the check. reorganize therefore
    // has its own loop, which also knows the names it has planned.
    for (int n = 1;; ++n) {
        const QString candidate = SafeMove::numberedName(path, n);
        if (!exists(candidate))
            return candidate;
    }
}

QString unreadableRecordText()
{
    return QStringLiteral("The recovery record on this drive can't be read, so the previous layout can't be "
                          "restored. It is left as it is in “.korvane/manifest.json”.");
}

QString nothingToUndoText() { return QStringLiteral("No reorganize to undo on this drive."); }

QString unwritableRecordText(const QString& reason)
{
    return QStringLiteral("The recovery record can't be written on this drive, so nothing was moved. %1").arg(reason);
}

Result reorganize(const QString& driveRoot, const Hooks& hooks)
{
    Result result;
    // The prefix tests and joined paths below rely on an absolute root without a trailing slash.
    const QString root = QDir::cleanPath(QDir(driveRoot).absolutePath());
    DriveManifest& manifest = result.manifest;
    // Moves from earlier runs stay in the record and new ones go behind them. An unreadable record
    // gives a fresh manifest here, and the save below moves that file aside.
    manifest = DriveManifestStore::read(root, nowFrom(hooks)).manifest;

    // The record must be writable before anything moves.
    QString why;
    if (!DriveManifestStore::save(manifest, root, &why, nowFrom(hooks))) {
        result.error = unwritableRecordText(why);
        return result;
    }
    result.started = true;

    QStringList files;
    walk(root, true, hooks, files, result.stopped);
    if (hooks.counted)
        hooks.counted(int(files.size()));

    const QString organized = root + QLatin1Char('/') + kOrganized;
    QSet<QString> emptied;
    // With 45 files the batches are 0 to 19, 20 to 39 and 40 to 44.
    for (qsizetype start = 0; start < files.size() && !result.stopped; start += batchSize) {
        if (isCancelled(hooks)) {
            result.stopped = true;
            break;
        }
        if (hooks.progress)
            hooks.progress(int(start));
        // Plan the batch, record it, save, then move.
        struct Planned {
            QString from;
            QString to;
            DriveManifest::Move move;
        };
        QList<Planned> batch;
        QSet<QString> reserved;
        for (qsizetype i = start; i < qMin(files.size(), start + batchSize); ++i) {
            const QFileInfo info(files[i]);
            const QString group = groupFor(info.fileName());
            const QString wanted = organized + QLatin1Char('/') + group + QLatin1Char('/') + info.fileName();
            QString to;
            for (int n = 1;; ++n) {
                to = SafeMove::numberedName(wanted, n);
                // Planned files aren't on disk yet, so exists alone would give "a/x.jpg" and
                // "b/x.jpg" in one batch the same destination; `reserved` makes the second one "x
                // 2.jpg".
                if (!exists(to) && !reserved.contains(to))
                    break;
            }
            reserved.insert(to);
            batch << Planned{info.filePath(), to,
                             DriveManifest::Move{DriveManifestStore::relative(root, info.filePath()),
                                                 DriveManifestStore::relative(root, to), group, info.size()}};
        }
        const qsizetype recordedBefore = manifest.reorg.size();
        for (const Planned& p : batch)
            manifest.reorg << p.move;
        manifest.state = DriveManifest::State::reorganized;
        manifest.updatedAt = nowFrom(hooks);
        if (!DriveManifestStore::save(manifest, root, &why, nowFrom(hooks))) {
            // None of this batch has moved yet, so its moves are cut off again; those of earlier
            // batches stay recorded.
            manifest.reorg.resize(recordedBefore);
            result.saved = false;
            result.error = unwritableRecordText(why);
            result.stopped = true;
            break;
        }
        QSet<QString> notMoved;
        for (const Planned& p : batch) {
            // After a cancel the loop runs on without moving, so that the rest of the batch lands
            // in `notMoved` and leaves the record.
            if (result.stopped || isCancelled(hooks)) {
                result.stopped = true;
                notMoved.insert(p.move.toRel);
                continue;
            }
            QDir().mkpath(QFileInfo(p.to).path());
            if (SafeMove::move(p.from, p.to)) {
                ++result.moved;
                emptied.insert(QFileInfo(p.from).path());
            } else {
                ++result.failed;
                notMoved.insert(p.move.toRel);
            }
        }
        // Changes memory alone; the next save carries it to the drive. Until then the file may
        // list moves that never happened, which restore passes over.
        if (!notMoved.isEmpty())
            manifest.reorg.removeIf([&](const DriveManifest::Move& m) { return notMoved.contains(m.toRel); });
    }

    pruneEmptied(root, emptied, true);

    manifest.state = DriveManifest::State::reorganized;
    manifest.updatedAt = nowFrom(hooks);
    if (!DriveManifestStore::save(manifest, root, &why, nowFrom(hooks))) {
        result.saved = false;
        // An error from a failed batch save is kept, as it came first and explains the stop.
        if (result.error.isEmpty())
            result.error = QStringLiteral("The recovery record could not be saved: %1").arg(why);
    }
    return result;
}

Result restore(const QString& driveRoot, const Hooks& hooks)
{
    Result result;
    const QString root = QDir::cleanPath(QDir(driveRoot).absolutePath());
    const DriveManifestStore::Loaded loaded = DriveManifestStore::read(root, nowFrom(hooks));
    if (loaded.status == DriveManifestStore::Status::unreadable) {
        result.error = unreadableRecordText();
        return result;
    }
    DriveManifest& manifest = result.manifest;
    manifest = loaded.manifest;
    if (manifest.reorg.isEmpty()) {
        result.error = nothingToUndoText();
        return result;
    }
    result.started = true;
    // A copy, because manifest.reorg is shortened during the replay while `pos` and `keep` index
    // the full list.
    const QList<DriveManifest::Move> moves = manifest.reorg;
    const int total = int(moves.size());
    if (hooks.counted)
        hooks.counted(total);

    const QString organized = root + QLatin1Char('/') + kOrganized;
    QList<bool> keep(total, false);
    QSet<QString> emptied;
    int pos = total - 1;
    // The record after the replay got to `pos`: moves not replayed yet, then
    // the ones that failed, in their recorded order.
    const auto remaining = [&](int upTo) {
        // With five moves, `upTo` 2 and move 3 failed, this leaves 0, 1 and 3.
        QList<DriveManifest::Move> left;
        for (int i = 0; i < total; ++i)
            if (i < upTo || keep[i])
                left << moves[i];
        return left;
    };
    QString why;
    for (; pos >= 0; --pos) {
        if (isCancelled(hooks)) {
            result.stopped = true;
            break;
        }
        const DriveManifest::Move& m = moves[pos];
        const QString current = root + QLatin1Char('/') + m.toRel;
        const QString former = root + QLatin1Char('/') + m.fromRel;
        // The paths come from a file on the drive and are joined to the root, so a move that fails
        // this check is not tried; it stays recorded and counts as failed.
        if (!safeRel(m.toRel) || !safeRel(m.fromRel)) {
            keep[pos] = true;
            ++result.failed;
        } else if (exists(current)) {
            // The former folder may have been pruned, so it is made again. A file no longer at its
            // recorded place skips this branch without being kept or counted as failed, so its
            // move leaves the record.
            QDir().mkpath(QFileInfo(former).path());
            const auto back =
                SafeMove::moveToFirstFree(current, [&former](int n) { return SafeMove::numberedName(former, n); });
            if (back) {
                ++result.moved;
                emptied.insert(QFileInfo(current).path());
            } else {
                keep[pos] = true;
                ++result.failed;
            }
        }
        // With 45 moves this is reached at 40, 20 and 0, reporting 5, 25 and 45.
        if (pos % batchSize == 0) {
            if (hooks.progress)
                hooks.progress(total - pos);
            // The move at `pos` has been replayed by now, so it stays in only if it failed.
            manifest.reorg = remaining(pos);
            manifest.updatedAt = nowFrom(hooks);
            // Unlike in reorganize, a failed save does not stop the run: the older record then
            // lists moves already undone, whose files are gone from their new places and are
            // skipped next time. The flag stays false even if later saves succeed.
            if (!DriveManifestStore::save(manifest, root, &why, nowFrom(hooks)))
                result.saved = false;
        }
    }

    pruneEmptied(organized, emptied, false);
    // pruneEmptied leaves out its own root, so the organized folder needs this separate step.
    if (isEmptyFolder(organized))
        QDir().rmdir(organized);

    if (!result.stopped && result.failed == 0) {
        manifest.clearReorg(nowFrom(hooks));
    } else {
        // After a stop, `pos` is the move not yet replayed, so pos + 1 keeps it; otherwise 0
        // leaves just the failed ones.
        manifest.reorg = remaining(result.stopped ? pos + 1 : 0);
        manifest.updatedAt = nowFrom(hooks);
    }
    if (!DriveManifestStore::save(manifest, root, &why, nowFrom(hooks)))
        result.saved = false;
    // save doesn't touch `why` when it succeeds, so it still holds the reason of the latest
    // failure.
    if (!result.saved)
        result.error = QStringLiteral("The recovery record could not be saved: %1").arg(why);
    return result;
}

} // namespace DriveReorganize
