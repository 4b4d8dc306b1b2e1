// PDF text is read in helper processes of ours (korvane-extract), never in
// the process that asks: a hostile document (a page whose content stream
// inflates to millions of text operations) makes Poppler take gigabytes and
// minutes. Each document gets a memory budget of its own in its worker and a
// time limit from the caller; one that goes past either costs its worker
// only, is named in the log, and is refused at once if it comes again while
// this process runs (enrichment records it as giving no text, so it is not
// read again after a restart either).
//
// Workers are started as needed, at most one per core (up to eight), kept
// for the next document, and end by themselves after a while without one.
// Used by PdfText; thread-safe.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace ExtractionWorkers {

// Working memory a document may take beyond its own bytes, and the time its
// text may take.
inline constexpr qint64 kWorkBudgetBytes = 256LL * 1024 * 1024;
inline constexpr int kTimeLimitMs = 30 * 1000;
// Text kept of one document, in characters; the rest is cut.
inline constexpr qint64 kMaxTextChars = 16LL * 1024 * 1024;

struct PdfResult {
    // The text of every page, pages in order; none when the bytes are not a
    // readable PDF, no page has text, or the document was stopped.
    std::optional<QString> text;
    // Why the document was stopped or could not be read at all ("needed more
    // than 256 MB of memory", "took longer than 30 seconds", "korvane-extract
    // is not installed"); empty otherwise.
    QString stopped;
};

struct Limits {
    qint64 workBytes = kWorkBudgetBytes;
    int timeMs = kTimeLimitMs;
};

// `what` names the document in the log (a path), when the caller knows it.
PdfResult pdfText(const QByteArray& data, const QString& what = QString(), const Limits& limits = Limits());

// The helper program this process runs, found where the extraction module
// is looked for (beside the running executable, then the install's library
// folder, ExtractionModule::searchPath); empty when it is nowhere.
QString workerPath();

// How long a worker started from now on waits for its next document before
// it ends (20 s unless set).
void setWorkerIdleMs(int ms);

// The helper program's own loop: requests on standard input, answers on
// standard output, until the input ends or none comes for `idleMs`. Returns
// the exit code.
int serve(int idleMs);

// The worker's exit code when it ends after a while without a request.
inline constexpr int kIdleExit = 0;
// Its exit code when a document went past its memory budget.
inline constexpr int kOverBudgetExit = 3;

} // namespace ExtractionWorkers
