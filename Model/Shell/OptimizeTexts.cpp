/*
 * Passes card and progress questions on to OptimizeCards and ArchiveProgressText and repacks their
 * answers in types QML can read. Plain strings, numbers and flags go through unchanged, while the
 * result structs become QVariantMaps, which QML sees as objects with named properties. The methods
 * are const and work from their arguments, so a caller asks again whenever an input changes. The
 * map keys are a contract with the reader: a renamed key still compiles but reads as undefined in
 * QML.
 */
#include "Model/Shell/OptimizeTexts.h"

#include "Model/Drive/ArchiveProgressText.h"
#include "Model/Drive/OptimizeCards.h"

int OptimizeTexts::shownSets() const { return OptimizeCards::kShownSets; }

// Byte counts are qint64 because a 32-bit int ends at 2,147,483,647, about 2 GB, far below the
// size of a drive.
QString OptimizeTexts::bytes(qint64 n) const { return OptimizeCards::bytes(n); }

QString OptimizeTexts::usedBytes(qint64 total, qint64 free) const { return OptimizeCards::usedBytes(total, free); }

// The helper answers with a position in the list it was given, so the drive must be read from that
// same list. With no position the result is an invalid QVariant, which QML sees as undefined, so
// the caller has to test for it.
QVariant OptimizeTexts::shownDrive(const QVariantList& drives, const QString& chosen) const
{
    const std::optional<int> i = OptimizeCards::shownDrive(drives, chosen);
    return i ? drives[*i] : QVariant();
}

bool OptimizeTexts::selectorShown(qint64 drives) const { return OptimizeCards::selectorShown(drives); }

double OptimizeTexts::fraction(qint64 progress, qint64 total) const
{
    return OptimizeCards::fraction(progress, total);
}

QVariantMap OptimizeTexts::indexCard(bool hasDrive, qint64 indexed, bool scanning) const
{
    const OptimizeCards::IndexLook l = OptimizeCards::indexCard(hasDrive, indexed, scanning);
    return {{QStringLiteral("phase"), l.phase},
            {QStringLiteral("line"), l.line},
            {QStringLiteral("button"), l.button},
            {QStringLiteral("disabled"), l.disabled}};
}

// The status is a QVariant so that a caller can also pass undefined or null for "no status yet".
// The helper is told only whether there is a status, and the text itself is added to the map here.
QVariantMap OptimizeTexts::dupCard(qint64 sets, bool scanning, const QVariant& status) const
{
    // An undefined value from QML arrives invalid and a null one arrives as a null variant; both
    // count as no status, and so does empty text or a value that has no text form. The number 0
    // does count, since it converts to "0".
    const bool hasStatus = status.isValid() && !status.isNull() && !status.toString().isEmpty();
    const OptimizeCards::DupLook l = OptimizeCards::dupCard(sets, scanning, hasStatus);
    return {{QStringLiteral("phase"), l.phase},
            {QStringLiteral("status"), hasStatus ? status.toString() : QString()},
            {QStringLiteral("statusShown"), l.statusShown},
            {QStringLiteral("statusAccent"), l.statusAccent},
            {QStringLiteral("cancelShown"), l.cancelShown},
            {QStringLiteral("removeAllShown"), l.removeAllShown},
            {QStringLiteral("findShown"), l.findShown},
            {QStringLiteral("findGhost"), l.findGhost},
            {QStringLiteral("rows"), l.rows},
            {QStringLiteral("moreLine"), l.moreLine}};
}

QString OptimizeTexts::dupDetail(qint64 copies, qint64 size) const { return OptimizeCards::dupDetail(copies, size); }

QString OptimizeTexts::dupRemoveTitle(qint64 copies) const { return OptimizeCards::dupRemoveTitle(copies); }

// The three counts stand side by side with the same type, so swapping progress, total and
// movesRecorded compiles without a warning. Keep the order the same here, in the helper and at the
// call.
QVariantMap OptimizeTexts::reorgCard(bool running, const QString& status, qint64 progress, qint64 total,
                                     qint64 movesRecorded, bool scanning) const
{
    const OptimizeCards::ReorgLook l = OptimizeCards::reorgCard(running, status, progress, total, movesRecorded, scanning);
    return {{QStringLiteral("phase"), l.phase},
            {QStringLiteral("status"), l.status},
            {QStringLiteral("statusShown"), l.statusShown},
            {QStringLiteral("fraction"), l.fraction},
            {QStringLiteral("counterShown"), l.counterShown},
            {QStringLiteral("counter"), l.counter},
            {QStringLiteral("undoShown"), l.undoShown},
            {QStringLiteral("reorganizeDisabled"), l.reorganizeDisabled}};
}

// Besides the run's own status and progress, this card carries an estimate. The map holds its text
// and the separate flag estimatePresent, so a reader can test the flag instead of comparing text.
QVariantMap OptimizeTexts::glacierCard(bool running, const QString& status, qint64 progress, qint64 total,
                                       qint64 units, const QString& estimate, bool estimating, bool keepOnDrive) const
{
    const OptimizeCards::GlacierLook l
        = OptimizeCards::glacierCard(running, status, progress, total, units, estimate, estimating, keepOnDrive);
    return {{QStringLiteral("phase"), l.phase},
            {QStringLiteral("status"), l.status},
            {QStringLiteral("statusShown"), l.statusShown},
            {QStringLiteral("fraction"), l.fraction},
            {QStringLiteral("counter"), l.counter},
            {QStringLiteral("spinnerShown"), l.spinnerShown},
            {QStringLiteral("planningShown"), l.planningShown},
            {QStringLiteral("treeShown"), l.treeShown},
            {QStringLiteral("estimate"), l.estimate},
            {QStringLiteral("estimatePresent"), l.estimatePresent},
            {QStringLiteral("estimateButton"), l.estimateButton},
            {QStringLiteral("estimateDisabled"), l.estimateDisabled},
            {QStringLiteral("keepNoteShown"), l.keepNoteShown}};
}

// Only the emptiness of recordState matters here; its wording is not looked at, so any non-empty
// text counts as a record. Moves and archives have separate shown flags and lines, so a reader
// must test each flag for its own line.
QVariantMap OptimizeTexts::recoverCard(const QString& recordState, qint64 moves, qint64 archives,
                                       qint64 archivedFiles, bool reorganizing) const
{
    // An empty record state: the drive carries no record file.
    const OptimizeCards::RecoverLook l
        = OptimizeCards::recoverCard(!recordState.isEmpty(), moves, archives, archivedFiles, reorganizing);
    return {{QStringLiteral("shown"), l.shown},
            {QStringLiteral("movesShown"), l.movesShown},
            {QStringLiteral("movesLine"), l.movesLine},
            {QStringLiteral("restoreDisabled"), l.restoreDisabled},
            {QStringLiteral("archivesShown"), l.archivesShown},
            {QStringLiteral("archivesLine"), l.archivesLine}};
}

QString OptimizeTexts::archiveTitle(const QString& name) const { return ArchiveProgressText::title(name); }

QString OptimizeTexts::archivePillName(const QString& name) const { return ArchiveProgressText::pillName(name); }

QString OptimizeTexts::archiveRunningLine(qint64 seconds, bool stopping) const
{
    return ArchiveProgressText::runningLine(seconds, stopping);
}

QString OptimizeTexts::archivePillLine(qint64 seconds, bool stopping) const
{
    return ArchiveProgressText::pillLine(seconds, stopping);
}

// Both flags come from one call with the same inputs, so the card and the pill should be read from
// the same map rather than from two calls made at different moments.
QVariantMap OptimizeTexts::archiveLook(bool archiving, bool minimized) const
{
    const ArchiveProgressText::Look l = ArchiveProgressText::look(archiving, minimized);
    return {{QStringLiteral("cardShown"), l.cardShown}, {QStringLiteral("pillShown"), l.pillShown}};
}
