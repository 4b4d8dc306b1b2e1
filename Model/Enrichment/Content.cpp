#include "Model/Enrichment/Content.h"

#include "Model/Enrichment/Extractor.h"
#include "Platform/Media/ZipMembers.h"
#include "Platform/PdfText.h"
#include "Platform/PlainText.h"
#include "Platform/TextRecognition.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

namespace Content {

const QStringList imageExts = {"png", "jpg", "jpeg", "heic", "heif", "tiff", "tif", "gif", "bmp", "webp"};
const QStringList officeExts = {"docx", "pptx", "xlsx", "odt", "odp"};
const QStringList iworkExts = {"pages", "key", "numbers"};

namespace {

std::optional<QString> nonEmpty(std::optional<QString> s)
{
    if (!s || s->isEmpty())
        return std::nullopt;
    return s;
}

std::optional<Extracted> cut(const std::optional<QString>& text, const char* method)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    return Extracted{PlainText::leftGraphemes(*text, kMaxChars), QLatin1String(method)};
}

// Members read per Office extension, in order.
QStringList officeMembers(const QString& ext)
{
    if (ext == QLatin1String("docx"))
        return {QStringLiteral("word/document.xml")};
    if (ext == QLatin1String("pptx"))
        return {QStringLiteral("ppt/slides/slide*.xml"), QStringLiteral("ppt/notesSlides/notesSlide*.xml")};
    if (ext == QLatin1String("xlsx"))
        return {QStringLiteral("xl/sharedStrings.xml"), QStringLiteral("xl/workbook.xml")};
    // OpenDocument text and presentations keep their text in one member.
    if (ext == QLatin1String("odt") || ext == QLatin1String("odp"))
        return {QStringLiteral("content.xml")};
    return {};
}

std::optional<QString> pdfString(const QByteArray& bytes) { return nonEmpty(PdfText::documentText(bytes)); }

QString decodeEntities(QString s)
{
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    return s;
}

// A workbook names its sheets in attributes (<sheet name="Summary" .../>),
// which stripping the tags would lose; they are taken from there.
std::optional<QString> sheetNames(const QByteArray& workbook)
{
    const auto xml = PlainText::decodeUtf8(workbook);
    if (!xml)
        return std::nullopt;
    static const QRegularExpression sheet(QStringLiteral("<(?:\\w+:)?sheet\\b[^>]*?\\bname=\"([^\"]*)\""));
    QStringList names;
    for (auto it = sheet.globalMatch(*xml); it.hasNext();) {
        const QString name = decodeEntities(it.next().captured(1)).simplified();
        if (!name.isEmpty())
            names << name;
    }
    return names.join(QLatin1Char(' '));
}

} // namespace

std::optional<Extracted> extractText(const QString& path, const QString& ext)
{
    const QString e = ext.toLower();
    if (e == QLatin1String("pdf"))
        return cut(nonEmpty(PdfText::fileText(path)), methodPdf);
    if (imageExts.contains(e))
        return cut(ocr(path), methodOcr);
    if (officeExts.contains(e))
        return cut(officeText(path, e), methodOffice);
    if (iworkExts.contains(e))
        return cut(iworkPreviewText(path), methodIWork);
    // A file without an extension is read only when it is text: no NUL in
    // its first bytes (which a binary has almost at once), and UTF-8 below.
    if (e.isEmpty()) {
        const auto head = PlainText::readPrefix(path, kPlainTextBytes);
        if (!head || head->isEmpty() || head->contains('\0'))
            return std::nullopt;
    }
    if (e.isEmpty() || Extractor::textExts.contains(e)) {
        // The first 16384 bytes as strict UTF-8. A character cut by the byte
        // limit is left off rather than failing the whole file.
        const auto text = PlainText::readUtf8Prefix(path, kPlainTextBytes);
        if (!text)
            return std::nullopt;
        return Extracted{*text, QLatin1String(methodText)};
    }
    return std::nullopt;
}

bool isOnlineOnly(const QString& path)
{
    struct stat st {};
    const QByteArray p = QFile::encodeName(path);
    if (p.isEmpty() || ::stat(p.constData(), &st) != 0)
        return false;
    if (st.st_size < 1)
        return false;
    return st.st_blocks == 0;
}

std::optional<QString> ocr(const QString& path)
{
    const QStringList regions = TextRecognition::recogniseFile(path);
    if (regions.isEmpty())
        return std::nullopt;
    return nonEmpty(regions.join(QLatin1Char(' ')));
}

std::optional<QByteArray> unzipMember(const QString& path, const QString& member)
{
    return ZipMembers::read(path, member, ZipMembers::kDefaultCap);
}

std::optional<QString> stripXML(const QByteArray& data)
{
    auto decoded = PlainText::decodeUtf8(data);
    if (!decoded)
        return std::nullopt;
    static const QRegularExpression tags(QStringLiteral("<[^>]+>"));
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QString s = decodeEntities(decoded->replace(tags, QStringLiteral(" ")));
    s.replace(space, QStringLiteral(" "));
    return s.trimmed();
}

std::optional<QString> officeText(const QString& path, const QString& lowerExt)
{
    QString result;
    for (const QString& member : officeMembers(lowerExt)) {
        const auto bytes = unzipMember(path, member);
        if (!bytes)
            continue;
        const auto text = member == QLatin1String("xl/workbook.xml") ? sheetNames(*bytes) : stripXML(*bytes);
        if (!text || text->isEmpty())
            continue;
        if (!result.isEmpty())
            result.append(QLatin1Char(' '));
        result.append(*text);
        if (PlainText::graphemeCount(result) > kOfficeStopChars)
            break;
    }
    return nonEmpty(result);
}

std::optional<QString> iworkPreviewText(const QString& path)
{
    for (const char* member : {"QuickLook/Preview.pdf", "preview.pdf"}) {
        const auto bytes = unzipMember(path, QLatin1String(member));
        if (!bytes)
            continue;
        if (const auto text = pdfString(*bytes))
            return PlainText::leftGraphemes(*text, kMaxChars);
    }
    return std::nullopt;
}

// ---- Images ----------------------------------------------------------------------

namespace {

struct Expansion {
    QStringList keywords;
    QStringList terms;
};

const QList<Expansion>& expansions()
{
    static const QList<Expansion> table = {
        {{"retriever", "terrier", "poodle", "bulldog", "spaniel", "husky", "puppy", "hound", "shepherd", "collie",
          "dog", "canine"},
         {"dog", "pet", "animal"}},
        {{"cat", "kitten", "tabby", "siamese", "persian", "feline"}, {"cat", "pet", "animal"}},
        {{"horse", "cow", "sheep", "goat", "pig", "deer", "elephant", "lion", "tiger", "bear", "bird", "fish"},
         {"animal"}},
        {{"beach", "seashore", "coast", "ocean", "seaside", "shore"}, {"beach"}},
        {{"mountain", "alp", "valley", "cliff", "canyon", "hill"}, {"mountain", "landscape"}},
        {{"forest", "tree", "woods", "jungle", "meadow", "field"}, {"nature"}},
        {{"flower", "plant", "garden", "blossom"}, {"plant", "nature"}},
        {{"car", "truck", "vehicle", "sedan", "suv", "bus", "motorcycle"}, {"vehicle"}},
        {{"aircraft", "airplane", "jet", "helicopter"}, {"aircraft"}},
        {{"boat", "ship", "yacht", "sailboat"}, {"boat"}},
        {{"pizza", "burger", "meal", "dish", "cuisine", "food", "fruit", "dessert", "drink", "coffee"}, {"food"}},
        {{"document", "screenshot", "text", "paper", "page", "receipt", "invoice", "menu", "letter"}, {"document"}},
        {{"building", "skyscraper", "architecture", "house", "tower", "bridge"}, {"building"}},
        {{"chart", "graph", "diagram", "plot"}, {"chart"}},
    };
    return table;
}

} // namespace

QStringList expand(const QString& label)
{
    const QString lower = label.toLower();
    QStringList out;
    for (const Expansion& row : expansions()) {
        const bool hit = std::any_of(row.keywords.begin(), row.keywords.end(),
                                     [&](const QString& k) { return lower.contains(k); });
        if (hit)
            out << row.terms;
    }
    return out;
}

QStringList ImageVision::tags() const
{
    QStringList out = animals;
    out << labels;
    if (faces > 0 || humans >= 1) {
        out << QStringLiteral("people");
        out << (std::max(humans, faces) == 1 ? QStringLiteral("portrait") : QStringLiteral("group photo"));
    }
    return out;
}

ImageVision visionFrom(const ImageTags::Findings& f)
{
    ImageVision v;
    // Scene labels: best first (stable), kept when confident and precise; a lone
    // fairly confident best guess stands in when nothing passed.
    std::vector<ImageTags::Observation> sorted = f.classifications;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.confidence > b.confidence; });
    std::vector<ImageTags::Observation> kept;
    for (const auto& o : sorted)
        if (o.confidence >= 0.2 && o.precise)
            kept.push_back(o);
    if (kept.empty() && !sorted.empty() && sorted.front().confidence >= 0.35)
        kept.push_back(sorted.front());
    if (kept.size() > 8)
        kept.resize(8);
    QSet<QString> seen;
    for (const auto& o : kept) {
        QString label = o.identifier;
        label.replace(QLatin1Char('_'), QLatin1Char(' '));
        QStringList candidates{label};
        candidates << expand(label);
        for (const QString& c : candidates) {
            const QString key = c.toLower();
            if (seen.contains(key))
                continue;
            seen.insert(key);
            v.labels << c;
        }
    }
    if (v.labels.size() > 10)
        v.labels = v.labels.mid(0, 10);

    QSet<QString> seenAnimals;
    for (const auto& a : f.animals) {
        if (a.confidence > 0.5 && !seenAnimals.contains(a.identifier.toLower())) {
            seenAnimals.insert(a.identifier.toLower());
            v.animals << a.identifier;
        }
    }
    v.humans = int(std::count_if(f.humans.begin(), f.humans.end(), [](double c) { return c > 0.25; }));
    v.faces = f.faces;
    return v;
}

ImageVision imageVision(const QString& path) { return visionFrom(ImageTags::analyse(path)); }

std::optional<QString> exposureText(double seconds)
{
    if (!(seconds > 0))
        return std::nullopt;
    if (seconds >= 1)
        return QString::asprintf("%.1fs", seconds);
    return QStringLiteral("1/") + QString::number(std::llround(1.0 / seconds));
}

std::optional<ImageMeta> metadataFrom(const PhotoMetadata::Raw& r)
{
    const auto trimmed = [](const std::optional<QString>& s) -> std::optional<QString> {
        if (!s)
            return std::nullopt;
        qsizetype a = 0;
        qsizetype b = s->size();
        while (a < b && (s->at(a) == QLatin1Char(' ') || s->at(a) == QLatin1Char('\t')))
            ++a;
        while (b > a && (s->at(b - 1) == QLatin1Char(' ') || s->at(b - 1) == QLatin1Char('\t')))
            --b;
        return s->mid(a, b - a);
    };
    ImageMeta m;
    m.make = trimmed(r.make);
    m.model = trimmed(r.model);
    m.lens = r.lensModel;
    m.iso = r.iso;
    m.fNumber = r.fNumber;
    if (r.exposureSeconds)
        m.exposure = exposureText(*r.exposureSeconds);
    m.focalMM = r.focalLength;
    if (r.dateTimeOriginal) {
        // Local time of the user's time zone, as the camera wrote it.
        const QDateTime t = QDateTime::fromString(*r.dateTimeOriginal, QStringLiteral("yyyy:MM:dd HH:mm:ss"));
        if (t.isValid())
            m.takenAt = double(t.toSecsSinceEpoch());
    }
    if (r.latitude && r.longitude) {
        m.lat = r.latitudeRef == QStringLiteral("S") ? -*r.latitude : *r.latitude;
        m.lon = r.longitudeRef == QStringLiteral("W") ? -*r.longitude : *r.longitude;
    }
    m.width = r.pixelWidth;
    m.height = r.pixelHeight;
    if (!m.hasContent())
        return std::nullopt;
    return m;
}

std::optional<ImageMeta> imageMetadata(const QString& path)
{
    const auto raw = PhotoMetadata::read(path);
    if (!raw)
        return std::nullopt;
    return metadataFrom(*raw);
}

} // namespace Content
