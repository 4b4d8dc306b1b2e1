// What the compress sheet and the compression progress card write, as plain
// functions of the published values, so every figure can be checked alone.
#pragma once

#include <QString>
#include <QStringList>

namespace CompressText {

// "Compress 1 file", "Compress 1,234 files" (the locale's digit grouping).
QString sheetTitle(qint64 count);

// "Compressing k of t", k = min(done + 1, total): the file in progress,
// never past the total.
QString counter(qint64 done, qint64 total);

// How far the current file is, 0 to 0.97: its output is expected at 13% of
// its size and the estimate waits at 0.97 until the file is counted; 0 for a
// size of 0 or less.
double fileEstimate(qint64 outBytes, qint64 fileSize);

// The bar's fill, 0 to 1: one share per finished file, moving within the
// current file's share by its estimate.
double barFraction(qint64 done, qint64 total, double estimate);

// "1.2 MB written · 340 kB saved · 12s"; "reading…" before any output and "—"
// while nothing is saved.
QString statsLine(qint64 outBytes, qint64 savedBytes, qint64 seconds);

// The run's summary, or "Compressed N file(s)" while it has none.
QString resultLine(const QString& status, qint64 done);

// "Saved X" ("—" below 1 byte).
QString headline(qint64 savedBytes);

// The summary a run ends with: "Compressed N file(s) · saved X" and, when
// there are any, " · S sent to Glacier" and " · K skipped" (plain digits).
QString runStatus(qint64 compressed, qint64 savedBytes, qint64 sent, qint64 skipped);
// What follows the summary when originals were kept because they changed
// after their copy was made: " · kept “a.csv”: it changed while it was being
// archived", or the count and names of several; empty for none.
QString changedNote(const QStringList& names);

// "file" or "files".
QString files(qint64 n);

} // namespace CompressText
