/*
 * Pairs a file's text, or a prompt the caller has built, with the fixed instructions for one job
 * and sends it to the model. Every request goes through OnDeviceRequest::trimmedAnswer, so its
 * "nothing" is the failure result here too. The index summary has two routes: one request on a
 * prefix of the text or, for long texts at deep depth, one request per section and a last one that
 * merges the notes. No state is kept between calls.
 */
#include "Model/Engines/OnDeviceSummaries.h"

#include "Model/Engines/LocalModel.h"
#include "Model/Engines/OnDeviceRequest.h"
#include "Model/Engines/TextPrefix.h"

#include <QStringList>

namespace {

// Prefixes and sections keep every prompt inside the model's small context.
constexpr qsizetype kDeepThreshold = 4000;
constexpr qsizetype kSentencePrefix = 6000;
constexpr qsizetype kBriefingPrefix = 16000;
constexpr qsizetype kSectionSize = 8000;
// Three section requests and one for the abstract make the most a deep summary can cost; raising
// this also lengthens the merging prompt.
constexpr int kMaxSections = 3;

const QString kSentenceInstructions = QStringLiteral(
    "You write terse, factual one-sentence summaries of file contents for a search index. No preamble, no markdown.");
const QString kSectionInstructions = QStringLiteral(
    "Extract the key points of this document section in one factual sentence. No preamble, no markdown.");
const QString kAbstractInstructions = QStringLiteral(
    "You write a concise abstract for a file-search index. Given notes from sections of one document, write 2–3 "
    "factual sentences describing what the document is about and its core topics. No preamble, no markdown, no "
    "bullet points.");
const QString kBriefingInstructions = QStringLiteral(
    "You are a careful analyst writing a briefing on a single file for its owner. Reply in short markdown: a 2–3 "
    "sentence overview, then a line '**Key points**' followed by 3–6 bullet points capturing the most important "
    "specifics — names, numbers, dates, decisions, findings. Be factual and concise. No preamble.");
const QString kCorpusInstructions = QStringLiteral(
    "You are an analyst writing briefings across a user's files. Factual, concise markdown. No preamble.");

// Map-reduce: one note per section, each in its own session so no section
// sees another, then one abstract of the notes.
std::optional<QString> abstractOf(LocalModel& model, const QString& text)
{
    QStringList notes;
    for (const QString& section : TextPrefix::pieces(text, kSectionSize, kMaxSections)) {
        // A section that fails is skipped; the others still make the abstract.
        const std::optional<QString> note = OnDeviceRequest::trimmedAnswer(model, kSectionInstructions, section);
        // An empty reply is dropped like a failed one, so no bare "Section 2:" line reaches the
        // merging prompt.
        if (note && !note->isEmpty())
            notes << *note;
    }
    if (notes.isEmpty())
        return std::nullopt;
    // A lone note already is a summary, so no further request is spent on it.
    if (notes.size() == 1)
        return notes.first();
    QStringList lines;
    // The numbers count the notes kept: if the second of three sections fails, the third one's
    // note becomes "Section 2".
    for (int i = 0; i < notes.size(); ++i)
        lines << QStringLiteral("Section %1: %2").arg(i + 1).arg(notes.at(i));
    const std::optional<QString> abstract =
        OnDeviceRequest::trimmedAnswer(model, kAbstractInstructions, lines.join(QLatin1Char('\n')));
    // If only the merging request fails, the notes already gathered are joined and returned
    // instead of being lost.
    return abstract ? *abstract : notes.join(QLatin1Char(' '));
}

} // namespace

namespace OnDeviceSummaries {

std::optional<QString> summarize(LocalModel& model, const QString& text, OnDeviceLLM::SummaryDepth depth)
{
    if (depth == OnDeviceLLM::SummaryDepth::off || model.availability() != LocalModel::Availability::available)
        return std::nullopt;
    // The comparison is strict: a length of 4000 still gets one sentence, 4001 goes through the
    // sections.
    if (depth == OnDeviceLLM::SummaryDepth::deep && TextPrefix::length(text) > kDeepThreshold)
        return abstractOf(model, text);
    return OnDeviceRequest::trimmedAnswer(model, kSentenceInstructions,
                                          QStringLiteral("Summarize this file's content in one sentence:\n\n")
                                              + TextPrefix::prefix(text, kSentencePrefix));
}

std::optional<QString> deepAnalyze(LocalModel& model, const QString& text, const QString& name)
{
    const QString prompt = QStringLiteral("File name: ") + name + QStringLiteral("\n\nContent:\n\n")
                           + TextPrefix::prefix(text, kBriefingPrefix) + QStringLiteral("\n\nWrite the briefing.");
    // Availability needs no test here, since trimmedAnswer gives nothing without a model.
    return OnDeviceRequest::trimmedAnswer(model, kBriefingInstructions, prompt);
}

std::optional<QString> corpusReduce(LocalModel& model, const QString& prompt)
{
    return OnDeviceRequest::trimmedAnswer(model, kCorpusInstructions, prompt);
}

} // namespace OnDeviceSummaries
