#include "Model/Engines/KeywordExtraction.h"

#include "Model/Engines/LocalModel.h"
#include "Model/Engines/OnDeviceRequest.h"
#include "Model/Engines/TextPrefix.h"

#include <QSet>

namespace {

constexpr int kMaxKeywords = 6;

const QString kInstructions = QStringLiteral(
    "You convert a file-search request into search keywords. Reply with ONLY 2-6 short lowercase keywords "
    "separated by spaces — include any file type (pdf, csv, zip, docx) and any names/acronyms. No sentences, "
    "no punctuation, no explanation.");

const QSet<QString>& stopwords()
{
    // A function-local static: built once, safely, by whichever thread comes first.
    static const QSet<QString> words{
        "the",     "a",       "an",   "and",   "or",     "for",  "with",     "that",      "include",
        "includes", "including", "im", "i'm",  "looking", "find", "show",    "me",        "all",
        "any",     "of",      "in",   "on",    "to",     "about", "reports", "report",    "files",
        "file",    "documents", "document", "please", "are", "is", "my"};
    return words;
}

bool longEnough(const QString& piece) { return TextPrefix::length(piece) >= 2; }

} // namespace

namespace KeywordExtraction {

QStringList fallback(const QString& request)
{
    const QString lower = request.toLower();
    QStringList out;
    QString run;
    const auto take = [&] {
        if (!run.isEmpty() && longEnough(run) && !stopwords().contains(run))
            out << run;
        run.clear();
    };
    for (qsizetype i = 0; i < lower.size() && out.size() < kMaxKeywords; ++i) {
        const char32_t ch = lower.at(i).isHighSurrogate() && i + 1 < lower.size()
                                ? QChar::surrogateToUcs4(lower.at(i), lower.at(i + 1))
                                : char32_t(lower.at(i).unicode());
        const qsizetype width = QChar::requiresSurrogates(ch) ? 2 : 1;
        // Marks stay with the letter they decorate (one run per written word).
        const auto category = QChar::category(ch);
        const bool mark = category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
                          || category == QChar::Mark_Enclosing;
        if (QChar::isLetterOrNumber(ch) || (mark && !run.isEmpty()))
            run += lower.mid(i, width);
        else
            take();
        i += width - 1;
    }
    if (out.size() < kMaxKeywords)
        take();
    return out.mid(0, kMaxKeywords);
}

QStringList keywords(LocalModel* model, const QString& request)
{
    const std::optional<LocalReply> reply =
        model ? OnDeviceRequest::ask(*model, kInstructions, request) : std::nullopt;
    if (!reply || !reply->ok())
        return fallback(request);
    QString answer = reply->text.toLower();
    answer.replace(QLatin1Char(','), QLatin1Char(' '));
    QStringList out;
    // Only spaces and line feeds separate: the model was asked for words
    // separated by spaces, and its other punctuation is kept as written.
    for (const QString& line : answer.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        for (const QString& piece : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (longEnough(piece))
                out << piece;
        }
    }
    if (out.isEmpty())
        return fallback(request);
    return out.mid(0, kMaxKeywords);
}

} // namespace KeywordExtraction
