// What the Duplicates screen writes: the status card of each mode, the set
// rows and cards, the notes under a long list and the similarity pill. Pure
// functions of the published duplicate state, so the screen only places them.
#pragma once

#include "Model/Models/CleanupRecords.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace DuplicatesView {

// Sets past this many are counted but get no row or card.
inline constexpr int kShownSets = 60;

// "—" below one byte, else the file-style byte text.
QString bytes(qint64 n);

// "N duplicate sets" (the card's bold run, both modes).
QString setsTitle(qint64 sets);
// "  ·  X reclaimable" (exact) and "  ·  X recoverable" (similar).
QString reclaimableRun(qint64 bytes);
QString recoverableRun(qint64 bytes);

// ---- Exact mode ----

// The status card of the exact mode: what its two sides show.
struct ExactCard {
    bool summary = false;     // the left side shows the sets and their space, else `leftText`
    QString leftText;         // the status line, or the description before any scan
    bool scanning = false;    // the right side shows the status and "Cancel"
    QString scanningText;     // the status beside "Cancel"
    bool removeAll = false;   // "Remove all extras" stands before the scan button
    QString scanTitle;        // "Find duplicates" or "Re-scan"
    bool scanGhost = false;   // "Re-scan" is the outlined button
};
ExactCard exactCard(qint64 sets, bool scanning, const std::optional<QString>& status);

// Below 61 sets nothing; else "Showing the 60 largest sets of N — “Remove all extras” clears them all.".
QString exactNote(qint64 sets);
// "P copies · S each · R reclaimable" (P without grouping).
QString exactRowLine(qint64 copies, qint64 size);
// "Remove P−1".
QString removeTitle(qint64 copies);
// What "Remove P−1" does to a set (its tooltip, and its description to a
// screen reader): the copy it keeps, the oldest (the first path), and the
// copies it moves to the Trash, home written as "~". Nothing for fewer than
// two paths.
QString removeHint(const QStringList& paths);

// ---- Similar mode ----

struct SimilarCard {
    enum class Left { summary, nothingFound, description };
    Left left = Left::description;
    QString extraText; // the summary's second line
    bool scanning = false;
    QString scanTitle; // "Find duplicates" or "Re-scan"
};
SimilarCard similarCard(qint64 sets, bool scanning, bool scanned, qint64 extraCopies);

// Below 61 sets nothing; else "Showing the 60 largest sets of N.".
QString similarNote(qint64 sets);
// The colour of a set's pill: "signal" for identical content, "sky" for a
// set found by names alone, "solar" for the rest.
QString pillTone(const SemDupGroup& g);
// "F copies".
QString copiesText(qint64 files);

} // namespace DuplicatesView
