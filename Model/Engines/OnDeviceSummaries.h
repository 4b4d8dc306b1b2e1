// Short prose from a file's extracted text with the on-device model: the
// index summary of one file (one sentence, or a 2–3 sentence abstract of a
// long document built section by section), a briefing on one file for its
// owner, and a briefing across files from a prompt the caller assembles.
// Each request opens its own session without tools and drops it; nothing is
// thrown: no model, a failed request or depth `off` give no result. Every
// call blocks its (background) caller while the model answers.
#pragma once

#include "Model/Engines/OnDeviceLLM.h"

#include <QString>

#include <optional>

class LocalModel;

namespace OnDeviceSummaries {

// The summary the index stores for a file. `deep` spends up to four requests
// on texts longer than 4000 characters; shorter texts always get one sentence.
std::optional<QString> summarize(LocalModel& model, const QString& text, OnDeviceLLM::SummaryDepth depth);

// A markdown briefing (overview, then key points) on one file; `name` is the
// file's name as the user sees it.
std::optional<QString> deepAnalyze(LocalModel& model, const QString& text, const QString& name);

// A briefing across files from the caller's whole prompt, which the caller
// keeps within the model's context.
std::optional<QString> corpusReduce(LocalModel& model, const QString& prompt);

} // namespace OnDeviceSummaries
