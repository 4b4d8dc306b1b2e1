#include "Model/Enrichment/DeepDive.h"

#include "Model/Enrichment/Content.h"
#include "Model/Enrichment/Extractor.h"
#include "Model/Enrichment/Geo.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/PlainText.h"

namespace DeepDive {

bool canDeepDive(const ScannedFile& file)
{
    if (file.isDir)
        return false;
    const QString e = file.ext.toLower();
    return Content::imageExts.contains(e) || Extractor::textExts.contains(e) || e == QLatin1String("pdf");
}

std::optional<QString> unavailableReason(const ScannedFile& file, const Gate& gate)
{
    if (!canDeepDive(file))
        return std::nullopt;
    if (Content::imageExts.contains(file.ext.toLower())) {
        if (gate.lowMemoryMode)
            return QStringLiteral("Turn off Low-memory mode to dive deeper on photos.");
        return std::nullopt; // photos need no language model
    }
    if (gate.llmReady)
        return std::nullopt;
    return gate.aiFeaturesEnabled ? QStringLiteral("On-device AI isn\u2019t available right now.")
                                  : QStringLiteral("Turn on AI features in Settings to use this feature.");
}

std::optional<QString> buildBriefing(const ScannedFile& file, bool llmReady,
                                     const std::optional<EnrichText::Caption>& caption, const Services& s)
{
    const EnrichCompute::Readers& r = s.enrich.readers;
    const auto fromModel = [&](const QString& text) -> std::optional<QString> {
        if (!llmReady || !s.deepAnalyze)
            return std::nullopt;
        auto answer = s.deepAnalyze(text, file.name);
        if (!answer || answer->isEmpty())
            return std::nullopt;
        return answer;
    };

    if (Content::imageExts.contains(file.ext.toLower())) {
        const Content::ImageVision vision = r.imageVision(file.path);
        const auto extracted = r.extractText(file.path, file.ext);
        const std::optional<QString> ocr = extracted ? std::optional<QString>(extracted->text) : std::nullopt;
        std::optional<ImageMeta> meta = r.imageMetadata(file.path);
        // The place completes the Location line, as enrichment names it.
        if (meta && meta->lat && meta->lon && r.placeName)
            meta->place = r.placeName(*meta->lat, *meta->lon);
        if (caption)
            return EnrichText::imageBriefing(vision, ocr, meta, caption);
        const bool hasOcr = ocr && !ocr->isEmpty();
        if (vision.isEmpty() && !hasOcr && !meta)
            return std::nullopt;
        if (hasOcr && PlainText::graphemeCount(*ocr) >= 15) {
            QString prompt = *ocr;
            if (meta && meta->place)
                prompt += QStringLiteral("\n(Photo taken in ") + *meta->place + QStringLiteral(".)");
            if (auto answer = fromModel(prompt))
                return answer;
        }
        return EnrichText::imageBriefing(vision, ocr, meta, std::nullopt);
    }

    const auto extracted = r.extractText(file.path, file.ext);
    if (!extracted || extracted->text.isEmpty())
        return std::nullopt;
    if (auto answer = fromModel(extracted->text))
        return answer;
    return EnrichText::textBriefing(extracted->text);
}

QString methodAfter(const QString& stored, bool captioned)
{
    QString m = stored;
    if (captioned && !m.contains(QLatin1String("VLM")))
        m = m.isEmpty() ? QStringLiteral("VLM") : m + QStringLiteral(" \u00B7 VLM");
    if (!m.contains(QLatin1String("deep")))
        m = m.isEmpty() ? QStringLiteral("deep dive") : m + QStringLiteral(" \u00B7 deep");
    return m;
}

Result run(const ScannedFile& file, SQLiteStore& st, bool alreadyAnalysed, bool llmReady,
           const std::optional<EnrichText::Caption>& caption, const Services& s)
{
    Result result;
    if (!alreadyAnalysed)
        result.enriched = EnrichRun::computeAndPersist(file, st, llmReady, s.enrich);

    result.briefing = buildBriefing(file, llmReady, caption, s);
    if (!result.briefing || result.briefing->isEmpty()) {
        result.briefing.reset();
        return result;
    }

    std::optional<std::vector<float>> vector;
    if (s.enrich.readers.embed) {
        const QString basis = caption ? caption->sentence + QLatin1Char(' ') + caption->tags.join(QLatin1Char(' '))
                                      : *result.briefing;
        vector = s.enrich.readers.embed(basis);
    }

    const std::optional<SQLiteStore::Analysis> stored = st.analysis(file.path);
    SQLiteStore::EnrichmentRows rows;
    rows.summary = *result.briefing;
    rows.entities = SQLiteStore::mergeUnique(
        EnrichText::mergeTags(stored ? stored->entities : QStringList(), caption ? caption->tags : QStringList()),
        st.userTags(file.path));
    rows.method = methodAfter(stored ? stored->method : QString(), caption.has_value());
    rows.embedding = vector;
    result.embedded = st.saveEnrichment(file.path, rows) && vector.has_value();
    return result;
}

} // namespace DeepDive
