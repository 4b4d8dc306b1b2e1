#include "Model/Enrichment/EnrichCompute.h"

#include "Model/Models/SettingsKeys.h"
#include "Model/Enrichment/EnrichText.h"
#include "Model/Enrichment/Extractor.h"
#include "Model/Enrichment/Geo.h"
#include "Model/Enrichment/NLP.h"
#include "Platform/PlainText.h"
#include "Platform/Settings.h"

namespace EnrichCompute {

Readers Readers::device()
{
    Readers r;
    r.isOnlineOnly = &Content::isOnlineOnly;
    r.extractText = &Content::extractText;
    r.imageVision = &Content::imageVision;
    r.imageMetadata = &Content::imageMetadata;
    r.placeName = [](double lat, double lon) { return Geo::placeName(lat, lon); };
    r.entities = [](const QString& text, int max) { return NLP::entities(text, max); };
    r.embed = &NLP::embed;
    r.cloudDownloadAllowed = EnrichCompute::cloudDownloadAllowed();
    return r;
}

bool cloudDownloadAllowed()
{
    static const bool allowed = Settings().boolValue(SettingsKeys::cloudDownload);
    return allowed;
}

QString noExtractorPreview(const QString& ext)
{
    return QStringLiteral("No on-device extractor for .") + ext + QStringLiteral(" \u2014 metadata only.");
}

namespace {

// The first line with something on it, trimmed of blanks other than line feeds.
QString firstNonBlankLine(const QString& text)
{
    for (const QStringView line : QStringView(text).tokenize(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringView t = line.trimmed();
        if (!t.isEmpty())
            return t.toString();
    }
    return {};
}

} // namespace

EnrichComputed compute(const ScannedFile& file, const Readers& r)
{
    EnrichComputed out;
    const bool onlineOnly = !r.cloudDownloadAllowed && r.isOnlineOnly(file.path);
    const bool isImage = Content::imageExts.contains(file.ext.toLower());

    std::optional<Content::Extracted> extracted;
    if (!onlineOnly)
        extracted = r.extractText(file.path, file.ext);
    const QString text = extracted ? extracted->text : QString();

    Content::ImageVision vision;
    std::optional<ImageMeta> meta;
    if (isImage && !onlineOnly) {
        vision = r.imageVision(file.path);
        meta = r.imageMetadata(file.path);
    }
    const QStringList visionTags = vision.tags();

    if (meta && meta->lat && meta->lon)
        meta->place = r.placeName(*meta->lat, *meta->lon);

    // Combined text: extracted text, a scene line, a photo line.
    QString combined = text;
    if (!visionTags.isEmpty()) {
        if (!combined.isEmpty())
            combined += QLatin1Char('\n');
        combined += QStringLiteral("Scene: ") + visionTags.join(QStringLiteral(", ")) + QLatin1Char('.');
    }
    if (meta) {
        QStringList facts;
        if (const auto camera = meta->cameraLabel())
            facts << *camera;
        if (meta->lens)
            facts << *meta->lens;
        if (meta->place)
            facts << QStringLiteral("taken in ") + *meta->place;
        else if (meta->lat)
            facts << QStringLiteral("geotagged location ")
                    + (meta->lon ? QString::asprintf("%.5f, %.5f", *meta->lat, *meta->lon) : QString());
        if (!facts.isEmpty()) {
            if (!combined.isEmpty())
                combined += QLatin1Char('\n');
            combined += facts.join(QStringLiteral(", ")) + QLatin1Char('.');
        }
    }

    if (!combined.isEmpty()) {
        out.entities = r.entities(combined, kMaxEntities);
        out.vector = r.embed(combined);
    }

    QStringList tags = visionTags;
    if (meta) {
        if (const auto camera = meta->cameraLabel())
            tags << *camera;
        if (meta->place)
            tags << *meta->place;
        if (meta->lat)
            tags << QStringLiteral("geotagged");
    }
    tags << out.entities << Extractor::tags(file);
    out.tags = EnrichText::orderedUnique(tags).mid(0, kMaxTags);

    if (onlineOnly) {
        out.method = onlineOnlyMethod;
        out.preview = onlineOnlyPreview;
    } else if (extracted) {
        out.method = extracted->method;
        const QString line = firstNonBlankLine(text);
        const int words = EnrichText::wordCount(text);
        out.preview = line.isEmpty()
            ? QString::number(words) + QStringLiteral(" words extracted.")
            : PlainText::leftGraphemes(line, kPreviewLineChars) + QStringLiteral("  \u00B7  ") + QString::number(words)
                + QStringLiteral(" words");
    } else if (!visionTags.isEmpty()) {
        out.method = sceneMethod;
        out.preview = QStringLiteral("Photo \u00B7 ") + visionTags.mid(0, 5).join(QStringLiteral(", "));
    } else if (meta) {
        out.method = exifMethod;
        out.preview = noExtractorPreview(file.ext);
    } else {
        out.method = QString();
        out.preview = noExtractorPreview(file.ext);
    }

    out.extractable = !combined.isEmpty();
    if (!combined.isEmpty())
        out.text = combined;
    out.hasText = PlainText::hasGraphemes(text, kHasTextChars + 1);
    out.imageMeta = meta;
    return out;
}

EnrichComputed compute(const ScannedFile& file)
{
    static const Readers readers = Readers::device();
    return compute(file, readers);
}

} // namespace EnrichCompute
