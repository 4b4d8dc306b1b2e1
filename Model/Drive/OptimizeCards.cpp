/*
 * Turns counts, flags and status texts into small structs that can be drawn without further
 * decisions. Each card function starts from a struct whose flags are false and texts empty, then
 * sets what its state calls for, so an early return leaves the remaining parts hidden. Nothing is
 * kept between calls, so they can be made in any order and the same arguments give the same look.
 */
#include "Model/Drive/OptimizeCards.h"

#include "Model/Models/Format.h"

#include <QVariantMap>

#include <algorithm>

namespace OptimizeCards {

namespace {
QString plainCount(qint64 n) { return QString::number(n); }
QString s(qint64 n) { return n == 1 ? QString() : QStringLiteral("s"); }
} // namespace

QString bytes(qint64 n) { return byteSizeOrDash(n); }

QString usedBytes(qint64 total, qint64 free) { return bytes(total - free); }

std::optional<int> shownDrive(const QVariantList& drives, const QString& chosen)
{
    // An entry without a path reads as an empty string, so an empty choice would otherwise match
    // it.
    if (chosen.isEmpty())
        return std::nullopt;
    for (int i = 0; i < drives.size(); ++i)
        if (drives[i].toMap().value(QStringLiteral("path")).toString() == chosen)
            return i;
    return std::nullopt;
}

bool selectorShown(qint64 drives) { return drives >= 2; }

double fraction(qint64 progress, qint64 total)
{
    // Also keeps a total of zero out of the division below.
    if (total <= 0)
        return 0.0;
    // Progress can pass the total: 12 of 10 gives 1.0, not 1.2. The casts keep 3 of 4 at 0.75
    // where integer division would give 0.
    return std::min(1.0, double(progress) / double(total));
}

IndexLook indexCard(bool hasDrive, qint64 indexed, bool scanning)
{
    IndexLook look;
    look.line = indexed < 1 ? QStringLiteral("Not indexed yet.")
                            : countText(indexed, QStringLiteral("file"), QStringLiteral("files")) + QStringLiteral(" indexed from this drive.");
    if (scanning) {
        look.phase = QStringLiteral("scanning");
        look.button = QStringLiteral("Indexing…");
    } else {
        look.phase = indexed < 1 ? QStringLiteral("notIndexed") : QStringLiteral("indexed");
        look.button = indexed < 1 ? QStringLiteral("Index drive") : QStringLiteral("Re-index drive");
    }
    // Comes last so that a missing drive overrides even "scanning"; the line and button keep the
    // texts chosen above.
    if (!hasDrive)
        look.phase = QStringLiteral("noDrive");
    // Any indexing holds the button, not only this drive's.
    look.disabled = scanning || !hasDrive;
    return look;
}

DupLook dupCard(qint64 sets, bool scanning, bool hasStatus)
{
    DupLook look;
    const bool listed = sets > 0;
    look.statusShown = hasStatus;
    look.statusAccent = listed || scanning;
    if (scanning) {
        look.phase = QStringLiteral("scanning");
        look.cancelShown = true;
    } else {
        // Listed sets win over a status; with no sets, the status alone tells a finished scan from
        // one never started.
        look.phase = listed ? QStringLiteral("results") : hasStatus ? QStringLiteral("none") : QStringLiteral("idle");
        look.removeAllShown = listed;
        look.findShown = true;
        look.findGhost = listed;
    }
    // Clamped while still 64-bit, so the narrowing to int cannot overflow. With 75 sets, 60 rows
    // are listed and the line below counts 15 more; both are also set during a scan.
    look.rows = int(std::clamp<qint64>(sets, 0, kShownSets));
    if (sets > kShownSets)
        look.moreLine = QStringLiteral("+ ") + groupedNumber(sets - kShownSets)
            + QStringLiteral(" more sets — use “Remove all extras” to clear them.");
    return look;
}

QString dupDetail(qint64 copies, qint64 size)
{
    // One copy stays, so 3 copies of 1 MB make 2 MB reclaimable; a count of 0 gives 0 extras, not
    // -1.
    const qint64 extras = std::max<qint64>(0, copies - 1);
    return plainCount(copies) + QStringLiteral(" copies · ") + bytes(size) + QStringLiteral(" each · ")
        + bytes(size * extras) + QStringLiteral(" reclaimable");
}

QString dupRemoveTitle(qint64 copies) { return QStringLiteral("Remove ") + plainCount(std::max<qint64>(0, copies - 1)); }

ReorgLook reorgCard(bool running, const QString& status, qint64 progress, qint64 total, qint64 movesRecorded,
                    bool scanning)
{
    ReorgLook look;
    if (running) {
        look.phase = QStringLiteral("running");
        look.status = status.isEmpty() ? QStringLiteral("Working…") : status;
        look.statusShown = true;
        look.fraction = fraction(progress, total);
        // Before the files are counted there is nothing to count against.
        look.counterShown = total > 0;
        look.counter = plainCount(progress) + QLatin1Char('/') + plainCount(total);
        // Leaves undo hidden and the reorganise flag false while running, whatever was recorded or
        // is scanning.
        return look;
    }
    // Once the run is over, only a remaining status text separates "done" from "idle".
    look.phase = status.isEmpty() ? QStringLiteral("idle") : QStringLiteral("done");
    look.status = status;
    look.statusShown = !status.isEmpty();
    look.undoShown = movesRecorded > 0;
    look.reorganizeDisabled = scanning;
    return look;
}

GlacierLook glacierCard(bool running, const QString& status, qint64 progress, qint64 total, qint64 units,
                        const QString& estimate, bool estimating, bool keepOnDrive)
{
    GlacierLook look;
    if (running) {
        look.phase = QStringLiteral("running");
        look.status = status.isEmpty() ? QStringLiteral("Working…") : status;
        look.statusShown = true;
        look.fraction = fraction(progress, total);
        look.counter = plainCount(progress) + QLatin1Char('/') + plainCount(total);
        // Spinner and planning note give way to the tree as soon as the first unit exists; the two
        // states never overlap.
        look.spinnerShown = units < 1;
        look.planningShown = units < 1;
        look.treeShown = units > 0;
        return look;
    }
    look.phase = status.isEmpty() ? QStringLiteral("idle") : QStringLiteral("done");
    look.status = status;
    look.statusShown = !status.isEmpty();
    // Noted before the placeholder is put in, since afterwards the estimate text is never empty.
    look.estimatePresent = !estimate.isEmpty();
    look.estimate = look.estimatePresent ? estimate : QStringLiteral("Estimate how much space glacierizing would reclaim.");
    look.estimateButton = estimating ? QStringLiteral("Estimating…") : QStringLiteral("Estimate savings");
    look.estimateDisabled = estimating;
    look.keepNoteShown = keepOnDrive;
    return look;
}

RecoverLook recoverCard(bool hasRecord, qint64 moves, qint64 archives, qint64 archivedFiles, bool reorganizing)
{
    RecoverLook look;
    // Archived files alone do not show the card; it takes a move or an archive.
    look.shown = hasRecord && (moves > 0 || archives > 0);
    if (!look.shown)
        return look;
    look.movesShown = moves > 0;
    look.movesLine = countText(moves, QStringLiteral("file"), QStringLiteral("files")) + QStringLiteral(" reorganized — restorable to the previous layout.");
    look.restoreDisabled = reorganizing;
    look.archivesShown = archives > 0;
    // Each count takes its own plural: 1 archive with 5 files reads "1 Glacier bundle · 5 files".
    look.archivesLine = groupedNumber(archives) + QStringLiteral(" Glacier bundle") + s(archives) + QStringLiteral(" · ")
        + groupedNumber(archivedFiles) + QStringLiteral(" file") + s(archivedFiles)
        + QStringLiteral(" searchable & individually restorable.");
    return look;
}

} // namespace OptimizeCards
