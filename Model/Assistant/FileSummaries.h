// The chat panel's answers about chosen files rather than about a question: a
// summary of one to twelve files (a follow-up on files just listed, the
// Summarize action on the working set's selection, or the Read action of a
// file card) and a comparison of two to twelve selected files. The cloud and
// agent engines get one prompt with the files' text; the on-device model
// writes one briefing per file for up to three files, and for more reduces the
// files' one-sentence summaries (the stored ones first) to one briefing.
//
// The entry points run on the main thread, change the conversation they are
// given at once (the user's line, the busy flag) and return; the answer comes
// later through the target, and the busy flag is cleared with it.
#pragma once

#include "Model/Assistant/AnswerResponders.h"
#include "Model/Engines/ChatGrounding.h"
#include "Model/Engines/Retrieval.h"
#include "Model/Models/FeatureContext.h"
#include "Model/Models/StateTypes.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class SQLiteStore;

namespace FileSummaries {

inline constexpr int maxFiles = 12;
inline constexpr int promptTextChars = 12000; // of each file, for the cloud and agent engines
inline constexpr int mapReduceFrom = 4;        // on the device, this many files are reduced

extern const QString compareToast;
extern const QString noTextPart;
extern const QString comparePreamble;

// What a summary reads of one file.
struct FileText {
    ScannedFile file;
    QString text;   // extracted text, else the photo description, else empty
    QString cached; // the summary stored in the index, or empty
};

struct Services {
    AnswerEngines engines;
    SQLiteStore* store = nullptr; // none: no stored summaries or photo facts
    // A file's text (any thread); unset or nothing: no text.
    Retrieval::Extractor extractText;
    // Where an engine may read a file (its resolved path), nothing when it may
    // not; unset: every file at its own path.
    std::function<std::optional<QString>(const QString& path)> readablePath;
    // The documents manifest of the files, for a large-context engine when
    // `cloud` (any thread).
    std::function<QString(const QList<ScannedFile>& files, bool cloud)> manifest;
    // The main window's message (why a summary did not start is a failure).
    std::function<void(const QString&, ToastKind)> toast;
    ChatGrounding::DateStyle dates;
};

// What the summary of `files` reads, in file order (any thread).
QList<FileText> readFiles(const QList<ScannedFile>& files, const Services& services);

// The prompt of a summary for the cloud and agent engines.
QString summaryPrompt(const QList<FileText>& files);

// Summarises the files (the first 12); the caller has shown the request and
// set the busy flag.
void summarizeChatFiles(const AnswerTarget& target, AppStateTypes::ChatEngine engine,
                        const QList<ScannedFile>& files, const Services& services);

// The Summarize action on the working set's selection; nothing while busy or
// without a selection.
void summarizeAssistantSelection(AssistantChat& chat, const AnswerTarget& target, AppStateTypes::ChatEngine engine,
                                 const Services& services);

// The Read action of a file card; nothing while busy.
void exploreChatFile(AssistantChat& chat, const AnswerTarget& target, AppStateTypes::ChatEngine engine,
                     const ScannedFile& file, const Services& services);

// The Compare action: the toast when fewer than two files are selected or an
// answer is under way. `session` gives the on-device session once the
// manifest is built.
void compareAssistantSelection(AssistantChat& chat, const AnswerTarget& target, AppStateTypes::ChatEngine engine,
                               std::function<std::shared_ptr<LocalSession>()> session, const Services& services);

} // namespace FileSummaries
