// One request in a fresh session of the on-device model: the common step of
// the one-shot operations (summaries, briefings, planner, keywords). The
// session has no tools and lives only for this request.
#pragma once

#include "Model/Engines/LocalModel.h"

#include <QString>

#include <optional>

namespace OnDeviceRequest {

// The reply to `prompt` under `instructions`; nothing when no model is
// available here (the model is then not asked at all).
std::optional<LocalReply> ask(LocalModel& model, const QString& instructions, const QString& prompt);

// The text of a successful reply trimmed of white space and line breaks
// (possibly empty); nothing when unavailable or failed.
std::optional<QString> trimmedAnswer(LocalModel& model, const QString& instructions, const QString& prompt);

} // namespace OnDeviceRequest
