// What the Optimise page shows for the chosen drive, as plain functions of
// the published values: the figures, and for each numbered card the form it
// takes (its phase), its lines and which of its buttons show. The page only
// draws what these say, so every state of every card can be checked here.
#pragma once

#include <QString>
#include <QVariantList>

#include <optional>

namespace OptimizeCards {

// At most this many duplicate sets are listed; the rest get one line.
inline constexpr int kShownSets = 60;

// A byte count as the page shows it: "—" below 1 byte.
QString bytes(qint64 n);
// "Used": total − free, by the same rule ("—" when free exceeds total).
QString usedBytes(qint64 total, qint64 free);

// Which entry of the drive list ({name, path, total, free} values) is the
// chosen drive; none when nothing is chosen or it is no longer listed.
std::optional<int> shownDrive(const QVariantList& drives, const QString& chosen);
// The selector row shows with two drives or more.
bool selectorShown(qint64 drives);

// The fill of a progress bar: p / t capped at 1, and 0 when t ≤ 0.
double fraction(qint64 progress, qint64 total);

// Card 1, index. Phase: "noDrive", "scanning", "notIndexed" or "indexed".
struct IndexLook {
    QString phase;
    QString line;
    QString button;
    bool disabled = false;
};
IndexLook indexCard(bool hasDrive, qint64 indexed, bool scanning);

// Card 2, duplicates. Phase: "scanning", "results" (sets listed), "none"
// (a finished scan found none, or was cancelled) or "idle" (nothing scanned).
struct DupLook {
    QString phase;
    bool statusShown = false;
    bool statusAccent = false; // aurora while scanning or with sets, else faint
    bool cancelShown = false;
    bool removeAllShown = false;
    bool findShown = false;
    bool findGhost = false;
    int rows = 0;              // rows listed
    QString moreLine;          // empty with kShownSets sets or fewer
};
DupLook dupCard(qint64 sets, bool scanning, bool hasStatus);
// "3 copies · 1 MB each · 2 MB reclaimable" (copies as plain digits).
QString dupDetail(qint64 copies, qint64 size);
// "Remove 2".
QString dupRemoveTitle(qint64 copies);

// Card 3, reorganise. Phase: "running", "done" (the last run's outcome is
// shown) or "idle".
struct ReorgLook {
    QString phase;
    QString status;
    bool statusShown = false;
    double fraction = 0;
    bool counterShown = false;
    QString counter;
    bool undoShown = false;
    bool reorganizeDisabled = false;
};
ReorgLook reorgCard(bool running, const QString& status, qint64 progress, qint64 total, qint64 movesRecorded,
                    bool scanning);

// Card 4, cold archive. Phase: "running", "done" or "idle".
struct GlacierLook {
    QString phase;
    QString status;
    bool statusShown = false;
    double fraction = 0;
    QString counter;           // always shown while running, "0/0" at first
    bool spinnerShown = false; // running and no unit planned yet
    bool planningShown = false;
    bool treeShown = false;
    QString estimate;
    bool estimatePresent = false;
    QString estimateButton;
    bool estimateDisabled = false;
    bool keepNoteShown = false;
};
GlacierLook glacierCard(bool running, const QString& status, qint64 progress, qint64 total, qint64 units,
                        const QString& estimate, bool estimating, bool keepOnDrive);

// Card 5, recover: shown only for a drive whose record holds moves or archives.
struct RecoverLook {
    bool shown = false;
    bool movesShown = false;
    QString movesLine;
    bool restoreDisabled = false;
    bool archivesShown = false;
    QString archivesLine;
};
RecoverLook recoverCard(bool hasRecord, qint64 moves, qint64 archives, qint64 archivedFiles, bool reorganizing);

} // namespace OptimizeCards
