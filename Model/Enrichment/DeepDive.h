// The deeper analysis of one file that the user asks for from its detail pane:
// a longer briefing written by the on-device model when one is available, or
// from fixed templates otherwise (image analysis, photo metadata, recognised
// text, an optional caption), saved as the file's summary. The state object
// gates the request on the main thread and runs `run` on a worker.
#pragma once

#include "Model/Models/StateTypes.h"
#include "Model/Enrichment/EnrichRun.h"
#include "Model/Enrichment/EnrichText.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class SQLiteStore;

namespace DeepDive {

inline const QString nothingFoundText = QStringLiteral(
    "Korvane couldn't find readable text, recognisable scene content, or camera metadata in this file.");
inline const QString readyToast = QStringLiteral("Deeper analysis ready");

// Folders never; images, plain-text files and PDFs yes; Office and iWork no.
bool canDeepDive(const ScannedFile& file);

// What decides whether a deep dive may start.
struct Gate {
    bool lowMemoryMode = false;
    bool llmReady = false; // AI features on and the on-device model available
    bool aiFeaturesEnabled = true;
};

// The refusal shown as a toast, or nothing when the deep dive may run (or the
// file is simply not eligible, which is ignored without a message).
std::optional<QString> unavailableReason(const ScannedFile& file, const Gate& gate);

struct Services {
    EnrichRun::Services enrich;
    // The on-device model's markdown briefing of a text; unset without a model.
    std::function<std::optional<QString>(const QString& text, const QString& name)> deepAnalyze;
};

// The briefing of a file: from the model when `llmReady` and it answers, else
// from the templates; nothing when the file offers nothing to describe.
std::optional<QString> buildBriefing(const ScannedFile& file, bool llmReady,
                                     const std::optional<EnrichText::Caption>& caption, const Services& s);

// The stored method after a deep dive: " · VLM" for a captioned file, then
// " · deep" (or "VLM", "deep dive" when it was empty); unchanged on a repeat.
QString methodAfter(const QString& stored, bool captioned);

struct Result {
    std::optional<AppStateTypes::EnrichOutcome> enriched; // set when the file had to be enriched first
    std::optional<QString> briefing;                      // absent: nothing found, nothing saved
    bool embedded = false;                                // a new vector was saved
};

// The whole deep dive of one file, blocking (run it on a worker): enriches the
// file first when it has no analysis yet, builds the briefing, and saves it as
// the summary with merged entities, the new method and its vector, together.
Result run(const ScannedFile& file, SQLiteStore& st, bool alreadyAnalysed, bool llmReady,
           const std::optional<EnrichText::Caption>& caption, const Services& s);

} // namespace DeepDive
