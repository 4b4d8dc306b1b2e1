// Exact duplicates (library and drive scans) and near duplicates, with
// keep-one removal.
#include "Model/Cleanup/CleanupState.h"
#include "Model/Cleanup/CleanupSupport.h"

#include "Model/Cleanup/ExactDuplicates.h"
#include "Model/Cleanup/SimilarDuplicates.h"
#include "Model/Search/FindState.h"
#include "Model/Store/SQLiteStore.h"

#include "Platform/Desktop/Trash.h"

#include <QFileInfo>
#include <QUuid>

#include <algorithm>

using namespace CleanupSupport;

namespace {

// A removal that left copies behind (they could not be moved, or their set
// changed since the scan) reports a failure.
ToastKind removalKind(const ExactDuplicates::Removal& r)
{
    return r.failed > 0 || r.skippedSets > 0 ? ToastKind::failure : ToastKind::note;
}

} // namespace

// ---- Exact duplicates ----

qint64 CleanupState::exactMinBytesFor(double gigabytes)
{
    // The same gigabyte as every other clean-up list; 1 MB without a filter.
    return gigabytes > 0 ? minBytesFor(gigabytes) : 1000000;
}

void CleanupState::setDupMode(const QString& raw)
{
    // Text that names no mode leaves the current one as it is.
    if (const auto mode = AppStateTypes::dupModeFromRaw(raw))
        publishDupMode(*mode);
}

void CleanupState::publishDupGroups(const QList<DupGroup>& groups)
{
    m_dupModel->setGroups(groups);
    qint64 total = 0;
    // One copy of each set stays, so three copies of 5 MB count as 10 MB. The lower bound keeps a
    // set without paths from counting as minus one copy.
    for (const DupGroup& g : groups)
        total += g.size * qint64(std::max<qsizetype>(0, g.paths.size() - 1));
    setDupReclaimable(total);
}

void CleanupState::findExactDuplicates() { startExactScan(false); }

void CleanupState::findDuplicates() { startExactScan(true); }

// Both exact scans run through here. The work goes straight to the executor and posts its own
// updates, because status lines have to arrive while it is still running.
void CleanupState::startExactScan(bool drive)
{
    if (m_dupScanning)
        return;
    OptText driveRoot;
    if (drive) {
        // Without a drive the call ends before anything is changed, so the sets and status of the
        // last scan stay.
        driveRoot = m_services.optimizeDrive ? m_services.optimizeDrive() : OptText();
        if (!driveRoot)
            return;
    }
    setDupScanning(true);
    publishDupGroups({});
    setDupStatus(drive ? QStringLiteral("Scanning files…") : QStringLiteral("Finding same-size files…"));
    const qint64 minBytes = exactMinBytesFor(m_cleanupMinGB);
    // Kept for restateDuplicates(), which words the status line again later. By then the size
    // filter may differ from the one this scan used.
    m_dupScanOfDrive = drive;
    m_dupScanMinBytes = minBytes;
    // Each scan has its own flag, shared with the worker. It stops the scan, and its address also
    // tells this scan from a later one.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_dupCancel = cancel;
    std::shared_ptr<SQLiteStore> store = m_context.sharedStore();
    // The worker can outlive this object, so it holds only a guarded pointer and touches the state
    // inside postWhileAlive().
    QPointer<CleanupState> self(this);
    executor()->run([self, cancel, store, minBytes, driveRoot] {
        const auto status = [self, cancel](const QString& text) {
            postWhileAlive(self, [self, cancel, text] {
                // Status lines are posted and can arrive late. One from a finished, cancelled or
                // earlier scan must not overwrite the current text.
                if (self->m_dupScanning && self->m_dupCancel == cancel && !cancel->load())
                    self->setDupStatus(text);
            });
        };
        ExactDuplicates::Result r;
        // A set drive root also marks the scan as a drive scan from here on. The minimum size is
        // not passed to that scan, only to the text about its result.
        if (driveRoot) {
            r = ExactDuplicates::driveScan(*driveRoot, *cancel, status, store.get());
        } else {
            // Without a store the scan runs over an empty list, so the result and its text still
            // come about in the usual way.
            r = store ? ExactDuplicates::libraryScan(*store, minBytes, *cancel, status)
                      : ExactDuplicates::libraryScan({}, *cancel, status, nullptr);
        }
        const QString text = ExactDuplicates::resultText(r, bool(driveRoot), minBytes);
        postWhileAlive(self, [self, r, text] {
            self->setDupScanning(false);
            // The list was emptied at the start, so after a cancelled scan it stays empty. The
            // status line is still set from the result.
            if (!r.cancelled)
                self->publishDupGroups(r.groups);
            self->setDupStatus(text);
        });
    });
}

void CleanupState::clearDuplicates()
{
    publishDupGroups({});
    setDupStatus(std::nullopt);
}

// Looks on disk for each listed copy, in the background, and takes out those that are gone,
// without a new scan.
void CleanupState::dropVanishedCopies()
{
    const QList<DupGroup> sets = m_dupModel->rows();
    if (sets.isEmpty() || m_dupScanning)
        return;
    background(this, executor(), [this, sets]() -> std::function<void()> {
        QList<DupGroup> kept;
        bool changed = false;
        for (const DupGroup& g : sets) {
            DupGroup left = g;
            left.paths.clear();
            left.mtimes.clear();
            for (qsizetype i = 0; i < g.paths.size(); ++i) {
                // A folder that now stands at the path also counts as a vanished copy, since only
                // a regular file passes.
                if (!QFileInfo(g.paths[i]).isFile()) {
                    changed = true;
                    continue;
                }
                left.paths << g.paths[i];
                // The times belong to the paths by index, so both lists are rebuilt together. The
                // check covers a set that holds fewer times than paths.
                if (i < g.mtimes.size())
                    left.mtimes << g.mtimes[i];
            }
            // A set needs two copies to be a duplicate. If B vanishes from A, B and C, then A and
            // C stay a set; if C is gone as well, the set is dropped.
            if (left.paths.size() >= 2)
                kept << left;
        }
        return [this, sets, kept, changed] {
            // Only over the sets it looked at: a new scan's sets stay as they are.
            const QList<DupGroup> now = m_dupModel->rows();
            // Paths are compared as well as ids, because a set that lost copies to a removal in
            // the meantime can still have its old id.
            const bool same = now.size() == sets.size()
                && std::equal(now.cbegin(), now.cend(), sets.cbegin(),
                              [](const DupGroup& a, const DupGroup& b) { return a.id == b.id && a.paths == b.paths; });
            if (!changed || !same || m_dupScanning)
                return;
            publishDupGroups(kept);
            restateDuplicates();
        };
    });
}

void CleanupState::cancelDuplicateScan()
{
    // Only raises the flag. The scan counts as running until its worker has noticed and its final
    // update has arrived.
    if (m_dupCancel)
        *m_dupCancel = true;
}

// Words the status line from the sets that are left, through the same text function as the scan.
// Call it after publishDupGroups(), which works out the reclaimable total used here.
void CleanupState::restateDuplicates()
{
    const QList<DupGroup>& left = m_dupModel->rows();
    if (left.isEmpty()) {
        setDupStatus(std::nullopt);
        return;
    }
    ExactDuplicates::Result r;
    r.groups = left;
    r.reclaimable = m_dupReclaimable;
    setDupStatus(ExactDuplicates::resultText(r, m_dupScanOfDrive, m_dupScanMinBytes));
}

// What follows a move of duplicate copies to the Trash: the figures, the Bin
// and the clean-up list (whose rows of the moved copies are gone) are read again.
void CleanupState::afterDuplicatesMoved(const QStringList& moved)
{
    if (!moved.isEmpty() && m_services.refreshIndexStats)
        m_services.refreshIndexStats();
    if (m_services.refreshExternalDrives)
        m_services.refreshExternalDrives();
    // If nothing was moved, the Trash and the clean-up list have not changed and need no reading.
    if (!moved.isEmpty()) {
        if (m_services.driveFilesChanged)
            m_services.driveFilesChanged(moved);
        refreshTrashInfo();
        reloadCleanupRows();
    }
}

void CleanupState::removeDuplicates(const QString& groupId)
{
    const QUuid id(groupId);
    const QList<DupGroup> all = m_dupModel->rows();
    const auto it = std::find_if(all.cbegin(), all.cend(), [&](const DupGroup& g) { return g.id == id; });
    if (it == all.cend() || it->paths.size() < 2)
        return;
    // A copy, because the background work goes on after the local list is gone.
    const DupGroup group = *it;
    std::shared_ptr<SQLiteStore> store = m_context.sharedStore();
    const auto move = m_services.moveToTrash;
    background(this, executor(), [this, store, move, group]() -> std::function<void()> {
        // The callback moves one path and takes it out of the index only if the move worked. Its
        // answer tells removeExtras() whether that copy is gone.
        const ExactDuplicates::Removal r = ExactDuplicates::removeExtras({group}, [&](const QString& path) {
            const bool ok = move ? move(path) : Trash::moveItem(path);
            if (ok && store)
                store->deleteUnder(path);
            return ok;
        });
        return [this, group, r] {
            // Built from the rows as they are now, so changes to other sets during the move are
            // kept. The treated set keeps its place with what remains of it, or goes if nothing
            // does.
            QList<DupGroup> groups;
            for (const DupGroup& g : m_dupModel->rows()) {
                if (g.id != group.id)
                    groups << g;
                else if (!r.remaining.isEmpty())
                    groups << r.remaining.first();
            }
            publishDupGroups(groups);
            // The scan's line counted the sets that are gone now.
            restateDuplicates();
            afterDuplicatesMoved(r.movedPaths);
            m_context.flashToast(ExactDuplicates::removalText(r), removalKind(r));
        };
    });
}

void CleanupState::removeAllDuplicates()
{
    const QList<DupGroup> sets = m_dupModel->rows();
    // Counts all copies but one in each set: sets of three and two copies give 3 extras.
    qint64 extras = 0;
    for (const DupGroup& g : sets)
        extras += std::max<qsizetype>(0, g.paths.size() - 1);
    if (extras == 0)
        return;
    const QString title = QStringLiteral("Move ") + groupedNumber(extras) + QStringLiteral(" duplicate file")
        + (extras == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" to the Trash?");
    const QString message = QStringLiteral("One copy of each set is kept (the oldest). The ") + groupedNumber(extras)
        + (extras == 1 ? QStringLiteral(" extra copy (") : QStringLiteral(" extra copies (")) + bytesText(m_dupReclaimable)
        + (extras == 1 ? QStringLiteral(") moves") : QStringLiteral(") move"))
        + QStringLiteral(" to the Trash — recoverable until you empty it.");
    // The sets are captured when the question is asked, so the removal works on the same sets the
    // message counted.
    ask(Prompt::alert(title, message, {QStringLiteral("Move to Trash"), QStringLiteral("Cancel")}, true),
        [this, sets] {
            std::shared_ptr<SQLiteStore> store = m_context.sharedStore();
            const auto move = m_services.moveToTrash;
            background(this, executor(), [this, store, move, sets]() -> std::function<void()> {
                const ExactDuplicates::Removal r = ExactDuplicates::removeExtras(sets, [&](const QString& path) {
                    const bool ok = move ? move(path) : Trash::moveItem(path);
                    if (ok && store)
                        store->deleteUnder(path);
                    return ok;
                });
                return [this, r] {
                    // All sets were handed over, so what remains replaces the whole list, unlike
                    // the removal of a single set.
                    publishDupGroups(r.remaining);
                    restateDuplicates();
                    afterDuplicatesMoved(r.movedPaths);
                    m_context.flashToast(ExactDuplicates::removalText(r), removalKind(r));
                };
            });
        });
}

// ---- Near duplicates ----

qint64 CleanupState::similarMinBytesFor(double gigabytes)
{
    // The floor applies whatever the filter says: a filter size of 0 gives 50000 bytes, while one
    // of 2000000 stays as it is.
    return std::max<qint64>(50000, minBytesFor(gigabytes));
}

qint64 CleanupState::semDupWastedTotal() const
{
    qint64 total = 0;
    for (const SemDupGroup& g : m_semModel->rows())
        total += g.wastedBytes;
    return total;
}

qint64 CleanupState::semDupFileCount() const
{
    qint64 n = 0;
    // The kept file of each set is left out: sets of four and two files give 4.
    for (const SemDupGroup& g : m_semModel->rows())
        n += std::max<qsizetype>(0, g.files.size() - 1);
    return n;
}

void CleanupState::publishSemGroups(const QList<SemDupGroup>& groups)
{
    // The totals above are worked out from the model's rows at each call, so the model must hold
    // the new groups before the signal goes out.
    m_semModel->setGroups(groups);
    Q_EMIT semDupGroupsChanged();
}

void CleanupState::scanSemanticDuplicates()
{
    if (m_semDupScanning)
        return;
    // Remembered because the next lines reset it. A cancelled scan puts it back, and since the old
    // groups are not cleared at the start, the earlier result is then shown as before.
    const bool wasScanned = m_semDupScanned;
    setSemDupScanning(true);
    setSemDupScanned(false);
    SimilarDuplicates::Area area;
    area.scope = m_cleanupScope;
    area.excluded = excludedFolders();
    // With no scope chosen, the usual mount places of removable and extra drives are left out.
    // Choosing a scope leaves this list empty.
    if (!area.scope)
        area.outsideAreas = {QStringLiteral("/media"), QStringLiteral("/run/media"), QStringLiteral("/mnt")};
    const qint64 minBytes = similarMinBytesFor(m_cleanupMinGB);
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_semCancel = cancel;
    std::shared_ptr<SQLiteStore> store = m_context.sharedStore();
    background(this, executor(), [this, store, area, minBytes, cancel, wasScanned]() -> std::function<void()> {
        QList<SemDupGroup> groups;
        bool nothingSearchable = false;
        // Without a store the scan still ends normally, with no groups.
        if (store && !cancel->load()) {
            nothingSearchable = store->enrichedCount(area.scope, std::nullopt) == 0;
            const auto files = store->filesForNameDup(area.scope, minBytes, area.excluded, !area.scope, 400000);
            QList<SemDupGroup> byName;
            // The store calls are not given the flag and run to their end once started. It is
            // therefore checked again before each long step, while the clustering and the byte
            // comparison get it directly.
            if (!cancel->load())
                byName = SimilarDuplicates::clusterByName(Files(files.begin(), files.end()), cancel.get());
            QList<std::pair<QList<ScannedFile>, float>> content;
            if (!cancel->load())
                content = store->duplicateGroups(0.96f);
            groups = SimilarDuplicates::merge(byName, content, area);
            // Alike content vectors or names say nothing about the bytes:
            // only sets whose files really are the same are called identical.
            SimilarDuplicates::markIdentical(groups, cancel.get());
        }
        // Read after the last step, so a cancel at any point, even during the byte comparison,
        // discards all the groups.
        const bool cancelled = cancel->load();
        return [this, groups, cancelled, wasScanned, nothingSearchable] {
            setSemDupScanning(false);
            if (cancelled) {
                setSemDupScanned(wasScanned);
                m_context.flashToast(QStringLiteral("Scan cancelled."));
                return;
            }
            publishSemGroups(groups);
            setSemDupNothingSearchable(nothingSearchable);
            setSemDupScanned(true);
            m_context.flashToast(SimilarDuplicates::foundText(groups));
        };
    });
}

void CleanupState::cancelSimilarScan()
{
    if (m_semCancel)
        *m_semCancel = true;
}

// Wraps trashPaths() for near duplicates: refreshes the search results, shows one toast for the
// whole move, then hands the moved paths to `done` so the caller can trim its groups.
void CleanupState::trashSemPaths(const QStringList& paths, bool copies, const QString& note,
                                 std::function<void(const QStringList& moved)> done)
{
    trashPaths(paths, [this, copies, note, done](const QStringList& moved, qint64, const QStringList& failed) {
        if (m_services.find)
            m_services.find->refreshResults();
        QString toast = QStringLiteral("Moved ")
            + (copies ? plural(moved.size(), QStringLiteral("duplicate"), QStringLiteral("duplicates"))
                      : plural(moved.size(), QStringLiteral("similar file"), QStringLiteral("similar files")))
            + QStringLiteral(" to Trash");
        if (!failed.isEmpty())
            toast += QStringLiteral(" — ") + groupedNumber(failed.size()) + QStringLiteral(" couldn't be moved");
        toast += note;
        // A note says which files stayed because they changed.
        m_context.flashToast(toast, failed.isEmpty() && note.isEmpty() ? ToastKind::note : ToastKind::failure);
        done(moved);
    });
}

namespace {

// The sets without the moved files; a set left with one file is gone.
QList<SemDupGroup> withoutMoved(const QList<SemDupGroup>& groups, const QStringList& moved)
{
    QList<SemDupGroup> out;
    // Each set is taken by value, so trimming its files leaves the list passed in unchanged.
    for (SemDupGroup g : groups) {
        g.files.removeIf([&](const ScannedFile& f) { return moved.contains(f.path); });
        if (g.files.size() >= 2)
            out << g;
    }
    return out;
}

// With 1 the title asks about "1 older copy"; with 3 and `copies` false, about "3 older similar
// files".
QString moveTitle(qint64 n, bool copies = true)
{
    const QString what = copies ? (n == 1 ? QStringLiteral(" older copy") : QStringLiteral(" older copies"))
                                : (n == 1 ? QStringLiteral(" older similar file") : QStringLiteral(" older similar files"));
    return QStringLiteral("Move ") + groupedNumber(n) + what + QStringLiteral(" to the Trash?");
}

// What is said of copies that no longer match the kept file when they are
// checked right before the move.
QString changedNote(qint64 changed)
{
    // The empty text matters: trashSemPaths() takes any note as a sign that files stayed behind
    // and then shows the toast as a failure.
    if (changed == 0)
        return {};
    return QStringLiteral(" — ") + groupedNumber(changed)
        + (changed == 1 ? QStringLiteral(" file no longer matches its kept copy and stays")
                        : QStringLiteral(" files no longer match their kept copies and stay"));
}

} // namespace

// Moves the sets' older files that still hold their kept file's bytes,
// checked off the main thread right before the move; the rest stay.
void CleanupState::trashSemCopies(const QList<SemDupGroup>& sets)
{
    // The question may have been open for a long time, so the files are compared again here and
    // not on the strength of the earlier scan.
    background(this, executor(), [this, sets]() -> std::function<void()> {
        QStringList paths;
        qint64 extras = 0;
        for (const SemDupGroup& g : sets) {
            // Both callers pass only sets of two or more files, so each adds at least one extra.
            extras += g.files.size() - 1;
            paths << SimilarDuplicates::copiesOfKept(g);
        }
        // A set of four files has 3 extras. If two of them still match the kept file, 1 is
        // reported as changed.
        const qint64 changed = extras - paths.size();
        return [this, paths, changed] {
            // trashPaths() returns silently for an empty list, so the user has to be told here
            // that nothing was moved.
            if (paths.isEmpty()) {
                m_context.flashToast(QStringLiteral("Nothing moved") + changedNote(changed),
                                     changed == 0 ? ToastKind::note : ToastKind::failure);
                return;
            }
            trashSemPaths(paths, true, changedNote(changed), [this](const QStringList& moved) {
                // Trims the groups as they are when the move ends, not the ones captured before
                // the question.
                publishSemGroups(withoutMoved(m_semModel->rows(), moved));
            });
        };
    });
}

void CleanupState::semDupTrashOlder(const QString& groupId)
{
    const QUuid id(groupId);
    const QList<SemDupGroup> all = m_semModel->rows();
    const auto it = std::find_if(all.cbegin(), all.cend(), [&](const SemDupGroup& g) { return g.id == id; });
    if (it == all.cend() || it->files.size() < 2)
        return;
    // Checked before anything else is offered: a set that is not removable gets a message and no
    // question, whether or not it is marked identical.
    if (!it->removable) {
        m_context.flashFailure(QStringLiteral("These files only have similar names — compare them before removing any"));
        return;
    }
    const SemDupGroup group = *it;
    QStringList paths;
    qint64 bytes = 0;
    // The first file is the newest and the one that is kept, so the order within a set decides
    // what goes. With files of 10, 4 and 3 MB in that order, the question speaks of 2 files and 7
    // MB.
    for (qsizetype i = 1; i < group.files.size(); ++i) {
        paths << group.files[i].path;
        bytes += group.files[i].size;
    }
    const QString moving = plural(paths.size(), QStringLiteral("file"), QStringLiteral("files")) + QStringLiteral(" (")
        + bytesText(bytes) + QStringLiteral(") will move to the Trash — recoverable until you empty it.");
    const QStringList buttons{QStringLiteral("Move to Trash"), QStringLiteral("Cancel")};
    // Identical sets go through trashSemCopies(), which compares the bytes once more before moving
    // anything.
    if (group.identical) {
        const QString message =
            QStringLiteral("The newest file, “") + group.files.first().name + QStringLiteral("”, is kept. ") + moving;
        ask(Prompt::alert(moveTitle(paths.size()), message, buttons, true), [this, group] { trashSemCopies({group}); });
        return;
    }
    // Alike, but not the same bytes: the user is told so, and may still move
    // them as the similar files they are.
    const QString message = QStringLiteral("These are not copies: their content differs from the newest file, “")
        + group.files.first().name + QStringLiteral("”, which is kept. ") + moving;
    // No comparison follows here, since the files are known to differ. The listed paths are moved
    // as they are, and the toast calls them similar files, not copies.
    ask(Prompt::alert(moveTitle(paths.size(), false), message, buttons, true), [this, paths] {
        trashSemPaths(paths, false, QString(), [this](const QStringList& moved) {
            publishSemGroups(withoutMoved(m_semModel->rows(), moved));
        });
    });
}

void CleanupState::semDupTrashAllOlder()
{
    // Only copies go all at once: sets of files that are alike but not the
    // same are each the user's own call.
    QList<SemDupGroup> sets;
    qint64 count = 0;
    qint64 bytes = 0;
    bool leftOut = false;
    for (const SemDupGroup& g : m_semModel->rows()) {
        if (g.files.size() < 2)
            continue;
        // Remembered so that the user can be told about the sets that were passed over, either in
        // the question or in place of it.
        if (!g.identical) {
            leftOut = true;
            continue;
        }
        sets << g;
        for (qsizetype i = 1; i < g.files.size(); ++i) {
            ++count;
            bytes += g.files[i].size;
        }
    }
    // With no set of two or more files at all, nothing is shown. If there are such sets but none
    // is identical, a hint takes the place of the question.
    if (sets.isEmpty()) {
        if (leftOut)
            m_context.flashFailure(QStringLiteral("No set holds identical copies — compare the files and use "
                                                  "“Keep newest” on a set to remove similar ones"));
        return;
    }
    QString message = QStringLiteral("The newest file of each identical set is kept. ")
        + plural(count, QStringLiteral("copy"), QStringLiteral("copies")) + QStringLiteral(" (") + bytesText(bytes)
        + QStringLiteral(") will move to the Trash — recoverable until you empty it.");
    if (leftOut)
        message += QStringLiteral(" Sets whose files differ stay as they are.");
    // The captured sets are checked again in trashSemCopies(), so fewer files than the title
    // announces may be moved.
    ask(Prompt::alert(moveTitle(count), message, {QStringLiteral("Move to Trash"), QStringLiteral("Cancel")}, true),
        [this, sets] { trashSemCopies(sets); });
}

void CleanupState::setCleanupDupMode(const QString& raw)
{
    // Empty text, or text that yields no mode, clears the mode here, whereas setDupMode() keeps
    // the current one in that case.
    setCleanupDupMode(raw.isEmpty() ? std::nullopt : AppStateTypes::dupModeFromRaw(raw));
}

void CleanupState::setCleanupDupMode(std::optional<DupMode> mode)
{
    publishCleanupDupMode(mode);
    // Choosing a mode starts its scan when it has no sets to show and none is running. That
    // includes an earlier scan that found nothing, so choosing the mode again scans again.
    // Clearing the mode matches neither branch.
    if (mode == DupMode::exact && m_dupModel->rows().isEmpty() && !m_dupScanning)
        findExactDuplicates();
    else if (mode == DupMode::similar && m_semModel->rows().isEmpty() && !m_semDupScanning)
        scanSemanticDuplicates();
}
