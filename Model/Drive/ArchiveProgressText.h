// What the folder-archive progress card and its corner pill show, as plain
// functions of the published values: the title, the seconds since the run
// began, and which of the two is on screen. A run can take hours, so the card
// can be hidden to the pill and brought back from it.
#pragma once

#include <QDateTime>
#include <QString>

namespace ArchiveProgressText {

// Whole seconds from `start` to `now`, the fraction dropped; an unknown start
// counts from `now` (0), and so does a start in the future.
qint64 elapsedSeconds(const QDateTime& start, const QDateTime& now);

// "Archiving Photos 2019…".
QString title(const QString& name);
// "Compressing the whole folder · 42s" (plain digits, no grouping); once a
// stop was asked for, "Stopping…".
QString runningLine(qint64 seconds, bool stopping = false);
// The pill's two lines: "Archiving Photos 2019" and "42s" (or "Stopping…").
QString pillName(const QString& name);
QString pillLine(qint64 seconds, bool stopping = false);

// Which of the two shows: the card while a run is going and not hidden, the
// pill while it is hidden; neither when no run is going.
struct Look {
    bool cardShown = false;
    bool pillShown = false;
};
Look look(bool archiving, bool minimized);

} // namespace ArchiveProgressText
