// The Insights briefing over many files: one note line per file from the
// summary the index keeps (no model reads a file), then the Insights engine
// condenses the notes into one short markdown briefing. The cloud endpoint
// takes up to 90,000 characters of notes in one request, more in batches of
// 250 notes whose briefs are fused; the on-device model takes batches of at
// most 8,000 characters and fuses their briefs; an agent tool gets every note
// in one prompt. Nothing here fails: a missing set-up or a failed request
// ends as the briefing's text.
//
// The reduce steps are written once over an asynchronous request (`Reducer`),
// so each engine runs them one request at a time, in batch order, with the
// activity line of a request shown before it is sent.
#pragma once

#include "Model/Assistant/AnswerResponders.h"
#include "Model/Models/ScannedFile.h"
#include "Model/Models/StateTypes.h"
#include "Model/Store/SQLiteStore.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace InsightsBriefing {

// The first this many files of the scope are briefed.
inline constexpr int maxFiles = 400;
// Up to this many files the briefing is one ordinary question.
inline constexpr int questionUpTo = 24;
// The cloud gets the notes in one request up to this many characters...
inline constexpr qsizetype cloudOneRequestChars = 90000;
// ...and beyond, in batches of this many notes.
inline constexpr int cloudBatchNotes = 250;
// An on-device batch holds at most this many characters of notes.
inline constexpr qsizetype onDeviceBatchChars = 8000;

extern const QString emptyScopeToast;
extern const QString cloudFailed;
extern const QString onDeviceUnavailable;
extern const QString condenseRequest;
extern const QString cloudSystem;

// "Review these N documents and write a combined summary: …" (N plain digits).
QString smallScopeRequest(int files);
// "Review and summarize these N files." (N grouped).
QString briefingRequest(int files);
// What the final request of every engine asks for (N plain digits).
QString instruction(int files);
// The prompt of one request over notes: the instruction, then the notes
// under "FILE SUMMARIES:".
QString summariesPrompt(const QString& instruction, const QStringList& notes);

// The map step's result.
struct Notes {
    QStringList lines; // one per file, in scope order
    int cached = 0;    // lines made from a summary the index keeps
};
// One file's line: "name: summary", or, without a summary, "name (ext, size):
// not yet enriched — content unknown".
QString noteLine(const ScannedFile& file, const std::optional<SQLiteStore::Analysis>& analysis);
// Reads every file's analysis (any thread; no store: no summaries).
Notes collectNotes(SQLiteStore* store, const QList<ScannedFile>& scope);
// "Collected C cached summaries of N files".
QString collectedLine(int cached, int files);

// Notes in order, into batches whose characters stay within the on-device
// limit; a longer note is a batch of its own. Always at least one batch.
QList<QStringList> onDeviceBatches(const QStringList& notes);
// Notes in order, into batches of `cloudBatchNotes`.
QList<QStringList> cloudBatches(const QStringList& notes);

// One model request: `answered` gets the answer, or nothing when the request
// failed. `activity` shows a line of the run.
struct Reducer {
    using Answered = std::function<void(const std::optional<QString>& answer)>;
    std::function<void(const QString& prompt, Answered answered)> ask;
    std::function<void(const QString& line)> activity;
};
using Done = std::function<void(const QString& briefing)>;

// The cloud reduce with the configured model's name (`model`).
void reduceViaCloud(const QStringList& notes, const QString& instruction, const QString& model, const Reducer& reducer,
                    Done done);
// The on-device reduce.
void reduceOnDevice(const QStringList& notes, const QString& instruction, const Reducer& reducer, Done done);

// A briefing of `scope` (25 to 400 files) on `engine`, started on the main
// thread; the caller has shown the request, set the busy flag and emptied the
// activity lines. The notes are read off the main thread, the engine is asked
// in turn, and the briefing arrives through the target as one assistant
// message carrying the run's activity lines, with the busy flag cleared.
struct Run {
    QList<ScannedFile> scope;
    AppStateTypes::ChatEngine engine = AppStateTypes::ChatEngine::onDevice;
    QString engineTitle;                 // the agent tools' names
    std::shared_ptr<SQLiteStore> store;  // kept open while the notes are read
};
void start(const AnswerTarget& target, const Run& run, const AnswerEngines& engines);

} // namespace InsightsBriefing
