#include "Model/Enrichment/EnrichBacklog.h"

#include "Model/Enrichment/Content.h"
#include "Model/Enrichment/EnrichText.h"
#include "Model/Enrichment/Extractor.h"
#include "Platform/PlainText.h"

namespace EnrichBacklog {

const QStringList& summaryExts()
{
    static const QStringList exts = {"pdf", "docx", "doc", "pptx", "ppt",      "pages", "key",  "rtf",
                                     "txt", "md",   "markdown", "tex", "epub", "odt",   "html", "htm"};
    return exts;
}

const QStringList& chunkExts()
{
    static const QStringList exts = [] {
        QStringList out{QStringLiteral("pdf")};
        out << Extractor::textExts << Content::officeExts << Content::iworkExts << Content::noExtension;
        out.removeDuplicates();
        return out;
    }();
    return exts;
}

std::optional<QString> text(const ScannedFile& file, const EnrichCompute::Readers& readers, int minChars)
{
    if (!readers.cloudDownloadAllowed && readers.isOnlineOnly && readers.isOnlineOnly(file.path))
        return std::nullopt;
    if (!readers.extractText)
        return std::nullopt;
    const std::optional<Content::Extracted> got = readers.extractText(file.path, file.ext);
    if (!got || PlainText::graphemeCount(got->text) < minChars)
        return std::nullopt;
    return got->text;
}

std::optional<QString> summary(const ScannedFile& file, const EnrichRun::Services& s)
{
    if (!s.summarize)
        return std::nullopt;
    const std::optional<QString> t = text(file, s.readers, kMinSummaryText);
    if (!t)
        return std::nullopt;
    const std::optional<QString> answer = s.summarize(*t, EnrichRun::summaryDepth(file.ext, s.baseDepth));
    if (!answer || answer->trimmed().isEmpty())
        return std::nullopt;
    return answer;
}

std::vector<SQLiteStore::Chunk> passages(const ScannedFile& file, const EnrichRun::Services& s)
{
    std::vector<SQLiteStore::Chunk> out;
    if (!s.embedPassage)
        return out;
    const std::optional<QString> t = text(file, s.readers, kMinPassageText);
    if (!t)
        return out;
    for (const EnrichText::Passage& p : EnrichText::makeChunks(*t)) {
        const std::optional<std::vector<float>> vec = s.embedPassage(p.text);
        if (!vec || vec->empty())
            continue;
        out.push_back({int(out.size()), p.start, p.text, *vec});
    }
    return out;
}

bool emptyAnswerStands(Stage stage, const ScannedFile& file, const EnrichRun::Services& s)
{
    const EnrichCompute::Readers& readers = s.readers;
    if (!readers.extractText)
        return false;
    if (!readers.cloudDownloadAllowed && readers.isOnlineOnly && readers.isOnlineOnly(file.path))
        return false;
    return stage == Stage::summary ? bool(s.summarize) : bool(s.embedPassage);
}

} // namespace EnrichBacklog
