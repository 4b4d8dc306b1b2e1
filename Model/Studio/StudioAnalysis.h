// The texts of the studio's tool-loop analysis: the data-analysis
// instruction the model works under, the prompt that names the request and
// the document's sources, and the line that tells the user a failed pass was
// dropped. Also how figures the analysis made join the document's media.
//
// Pure; any thread.
#pragma once

#include "Model/Models/ScannedFile.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace StudioAnalysis {

// Model steps of the cloud tool loop before it must answer.
inline constexpr int kMaxSteps = 10;
// Sources named in the prompt; the tools see all of them.
inline constexpr int kPromptSources = 60;

// The data-analysis instruction (the model's system text).
const QString& systemInstruction();

// The user prompt: the request, the first 60 sources as "name · path" lines
// (or the note that none is picked) and the closing ask for the digest.
QString userPrompt(const QString& request, const QList<ScannedFile>& sources);

// The activity line of a cloud pass that failed with `error`.
QString failureLine(const QString& error);

// `media` with each of `figures` appended in order unless already present.
QStringList mergedMedia(const QStringList& media, const QStringList& figures);

} // namespace StudioAnalysis
