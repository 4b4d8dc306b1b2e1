/*
 * Prepares the text side of enrichment: long text is cut into overlapping or adjoining windows,
 * tag and extension lists are merged and filtered, and Markdown briefings are put together from
 * image findings or extracted text. The functions keep no state between calls and mostly stand
 * alone; the extension filter narrows the full enrichable list, and the briefings borrow the
 * phrase and word-count helpers. Lengths shown to the user are measured in graphemes, so a cut
 * does not split a visible character.
 */
#include "Model/Enrichment/EnrichText.h"

#include "Model/Enrichment/Extractor.h"
#include "Model/Enrichment/NLP.h"
#include "Model/Models/TypeGroups.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/PlainText.h"

#include <QRegularExpression>
#include <QSet>

namespace EnrichText {

namespace {

// Labels compared in lower case and as a whole, so "Dog" is dropped from the scene list but a
// longer label containing the word stays. People and animals have their own lines in the briefing.
const QStringList kNotSceneWords = {"people", "person", "adult", "face", "portrait",
                                    "group photo", "dog", "cat", "pet", "animal"};

} // namespace

std::vector<Passage> makeChunks(const QString& text)
{
    const QString t = text.trimmed();
    const std::vector<qsizetype> b = PlainText::graphemeBoundaries(t);
    // The boundaries include both the start and the end of the text, so there is one more of them
    // than there are graphemes. Window positions below count graphemes and are turned into string
    // offsets only through this table.
    const int n = int(b.size()) - 1;
    std::vector<Passage> out;
    if (n < kMinPassageChars)
        return out;
    if (n <= kPassageChars) {
        out.push_back({0, 0, t});
        return out;
    }
    for (int start = 0;; start += kPassageStep) {
        const int end = std::min(start + kPassageChars, n);
        const QString w = t.mid(b[size_t(start)], b[size_t(end)] - b[size_t(start)]).trimmed();
        // Trimming can leave a window too short, and it is then skipped. The passage number comes
        // from the output size, so numbers stay consecutive, while the stored start is the
        // untrimmed window's position in the trimmed text.
        if (PlainText::graphemeCount(w) >= kMinPassageChars)
            out.push_back({int(out.size()), start, w});
        // Stopping as soon as a window reaches the end avoids a further window made only of text
        // already covered.
        if (end == n || int(out.size()) >= kMaxPassages)
            break;
    }
    return out;
}

// Existing tags come first and keep their spelling; an incoming tag is added only if no earlier
// one matches it regardless of case. ["Beach"] merged with ["beach", "Sun"] gives ["Beach",
// "Sun"]. Duplicates already inside the existing list are left alone.
QStringList mergeTags(const QStringList& existing, const QStringList& incoming)
{
    QStringList out = existing;
    QSet<QString> seen;
    for (const QString& t : existing)
        seen.insert(t.toLower());
    for (const QString& t : incoming) {
        if (t.isEmpty() || seen.contains(t.toLower()))
            continue;
        seen.insert(t.toLower());
        out << t;
    }
    // The cut falls on the end of the list, so incoming tags are lost before existing ones.
    if (out.size() > 20)
        out = out.mid(0, 20);
    return out;
}

QStringList orderedUnique(const QStringList& items) { return SQLiteStore::mergeUnique(items, {}); }

QStringList enrichableExts()
{
    QStringList out = Content::imageExts;
    out << QStringLiteral("pdf") << Content::officeExts << Content::iworkExts;
    // Text extensions may overlap the groups added above; the check keeps the first position of
    // each.
    for (const QString& e : Extractor::textExts)
        if (!out.contains(e))
            out << e;
    out << Content::noExtension;
    return out;
}

QStringList enrichExts(const QSet<QString>& groups)
{
    const QStringList all = enrichableExts();
    // No groups chosen means no filter, not an empty result.
    if (groups.isEmpty())
        return all;
    QSet<QString> wanted;
    for (const QString& g : groups)
        for (const QString& e : TypeGroups::extensions(g))
            wanted.insert(e.toLower());
    QStringList out;
    // Walking the full list keeps its order and drops group extensions that cannot be enriched.
    // Only the group side was lowered, so the full list must already be in lower case.
    for (const QString& e : all)
        if (wanted.contains(e))
            out << e;
    return out;
}

QStringList parseExts(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    QStringList out;
    // Only outer dots go: ".JPG, tar.gz .." yields "jpg" and "tar.gz", and the piece of dots alone
    // trims to nothing and is dropped. Repeated entries are kept.
    for (QString piece : text.split(separators, Qt::SkipEmptyParts)) {
        qsizetype a = 0;
        qsizetype z = piece.size();
        const auto trim = [](QChar c) { return c == QLatin1Char('.') || c == QLatin1Char(' '); };
        while (a < z && trim(piece.at(a)))
            ++a;
        while (z > a && trim(piece.at(z - 1)))
            --z;
        piece = piece.mid(a, z - a).toLower();
        if (!piece.isEmpty())
            out << piece;
    }
    return out;
}

QString listPhrase(const QStringList& items)
{
    if (items.isEmpty())
        return {};
    if (items.size() == 1)
        return items.first();
    // Three items read "a, b and c"; with two, the joined part is a single item and no comma
    // appears.
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + items.last();
}

int wordCount(const QString& text)
{
    // The runs of characters between blanks, tabs and line feeds.
    int words = 0;
    bool inWord = false;
    for (const QChar c : text) {
        const bool separator = c == QLatin1Char(' ') || c == QLatin1Char('\n') || c == QLatin1Char('\t');
        // Adds one only where a word begins, so runs of separators count nothing extra: "a", two
        // blanks and "b" make 2.
        words += !separator && !inWord;
        inWord = !separator;
    }
    return words;
}

QString imageBriefing(const Content::ImageVision& vision, const std::optional<QString>& ocr,
                      const std::optional<ImageMeta>& meta, const std::optional<Caption>& caption)
{
    QStringList scene;
    for (const QString& l : vision.labels)
        if (!kNotSceneWords.contains(l.toLower()))
            scene << l;
    // The same person can be found both as a body and as a face, so the larger count is taken
    // instead of the sum: 2 humans and 1 face mean 2 people.
    const int people = std::max(vision.humans, vision.faces);

    QString s = QStringLiteral("**Overview**\n");
    // The opening sentence takes the best source present: a caption, then counted people and
    // animals, then scene labels, then a fixed notice. The section after it is built from all the
    // findings whichever branch ran.
    if (caption && !caption->sentence.isEmpty()) {
        s += caption->sentence;
        if (!caption->sentence.endsWith(QLatin1Char('.')))
            s += QLatin1Char('.');
    } else if (people > 0 || !vision.animals.isEmpty()) {
        QStringList subjects;
        if (people == 1)
            subjects << QStringLiteral("one person");
        else if (people >= 2)
            subjects << QString::number(people) + QStringLiteral(" people");
        if (!vision.animals.isEmpty()) {
            QStringList lower;
            for (const QString& a : vision.animals)
                lower << a.toLower();
            subjects << listPhrase(lower);
        }
        s += QStringLiteral("This looks like a photo of ") + listPhrase(subjects);
        // The sentence names three labels at most; the full list follows under the detected items.
        if (!scene.isEmpty())
            s += QStringLiteral(", with ") + scene.mid(0, 3).join(QStringLiteral(", "));
        s += QLatin1Char('.');
    } else if (!scene.isEmpty()) {
        s += QStringLiteral("On-device image analysis recognised this image as: ") + scene.join(QStringLiteral(", "))
            + QLatin1Char('.');
    } else {
        s += QStringLiteral("On-device image analysis couldn't confidently classify this image's content. The "
                            "metadata below was still read on-device.");
    }

    s += QStringLiteral("\n\n**Detected on-device**\n");
    if (caption && !caption->tags.isEmpty())
        s += QStringLiteral("- Tags: ") + caption->tags.join(QStringLiteral(", ")) + QLatin1Char('\n');
    if (vision.faces > 0 || vision.humans > 0)
        s += QStringLiteral("- People: %1 %2 (%3 face%4)\n")
                 .arg(people)
                 .arg(people == 1 ? QStringLiteral("person") : QStringLiteral("people"))
                 .arg(vision.faces)
                 .arg(vision.faces == 1 ? QString() : QStringLiteral("s"));
    if (!vision.animals.isEmpty())
        s += QStringLiteral("- Animals: ") + vision.animals.join(QStringLiteral(", ")) + QLatin1Char('\n');
    if (!scene.isEmpty())
        s += QStringLiteral("- Scene / objects: ") + scene.join(QStringLiteral(", ")) + QLatin1Char('\n');
    if (ocr && !ocr->isEmpty()) {
        QString shown = PlainText::leftGraphemes(*ocr, 220);
        // Line breaks would split the bullet, so they become blanks. Whether an ellipsis follows
        // is judged on the whole recognised text, not on the shortened copy.
        shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const bool longer = PlainText::graphemeCount(*ocr) > 220;
        s += QStringLiteral("- Text in image (OCR): \u201C") + shown + (longer ? QStringLiteral("\u2026") : QString())
            + QStringLiteral("\u201D\n");
    } else {
        s += QStringLiteral("- No text found in the image\n");
    }
    if (meta) {
        if (const auto camera = meta->cameraLabel()) {
            s += QStringLiteral("- Camera: ") + *camera;
            if (meta->lens)
                s += QStringLiteral(" \u00B7 ") + *meta->lens;
            s += QLatin1Char('\n');
        }
        if (const auto settings = meta->settingsLabel())
            s += QStringLiteral("- Settings: ") + *settings + QLatin1Char('\n');
        if (meta->width && meta->height)
            s += QStringLiteral("- Dimensions: %1 \u00D7 %2 px\n").arg(*meta->width).arg(*meta->height);
        // Coordinates are printed only beside a place name, and only when both are present.
        if (meta->place) {
            s += QStringLiteral("- Location: ") + *meta->place;
            if (meta->lat && meta->lon)
                s += QStringLiteral(" (") + QString::asprintf("%.5f, %.5f", *meta->lat, *meta->lon)
                    + QLatin1Char(')');
            s += QLatin1Char('\n');
        }
    }
    return s.trimmed();
}

QString textBriefing(const QString& input)
{
    QString text = input;
    // Carriage returns become line feeds because the word count and the line split below know only
    // those. A CR LF pair turns into two line feeds, and the empty piece between them is skipped.
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    QString s = QStringLiteral("**Overview**\n");
    static const QRegularExpression sentenceEnd(QStringLiteral("[.!?]"));
    QStringList sentences;
    for (const QString& piece : text.split(sentenceEnd, Qt::SkipEmptyParts)) {
        const QString t = piece.trimmed();
        // Every full stop splits, even one inside a number or an abbreviation, so pieces of 12
        // graphemes or fewer are passed over as likely fragments. The first three longer ones form
        // the overview.
        if (PlainText::graphemeCount(t) > 12)
            sentences << t;
        if (sentences.size() == 3)
            break;
    }
    if (sentences.isEmpty())
        s += QStringLiteral("This file's text was read on-device; key details are below.");
    else
        s += sentences.join(QStringLiteral(". ")) + QLatin1Char('.');

    s += QStringLiteral("\n\n**Key points**\n");
    const QStringList names = NLP::entities(text, 10);
    if (!names.isEmpty())
        s += QStringLiteral("- Mentions: ") + names.join(QStringLiteral(", ")) + QLatin1Char('\n');
    s += QStringLiteral("- Length: ~") + QString::number(wordCount(text))
        + QStringLiteral(" words of extractable text\n");
    // Counts only the lines written out, so short lines such as page numbers do not use up the
    // three places.
    int lines = 0;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // White space other than line breaks (the pieces have none left).
        const QString t = line.trimmed();
        if (PlainText::graphemeCount(t) <= 8)
            continue;
        s += QStringLiteral("- ") + PlainText::leftGraphemes(t, 160) + QLatin1Char('\n');
        if (++lines == 3)
            break;
    }
    return s.trimmed();
}

} // namespace EnrichText
