// Passages, tag merging, extension lists and the template briefings.
#include "Model/Enrichment/EnrichText.h"

#include <gtest/gtest.h>

namespace {

// A text of n characters without blanks at its ends.
QString chars(int n)
{
    // Every tenth character is a blank, the others are letters. Both ends are then overwritten
    // with letters so that trimming cannot shorten the text. n must be at least 1, since the first
    // and last positions are written directly. The same n always gives the same text, which lets
    // the tests compare slices.
    QString s;
    s.reserve(n);
    for (int i = 0; i < n; ++i)
        s += (i % 10 == 9) ? QChar(' ') : QChar('a' + i % 26);
    s[0] = 'x';
    s[n - 1] = 'z';
    return s;
}

std::vector<int> starts(const std::vector<EnrichText::Passage>& ps)
{
    std::vector<int> out;
    for (const auto& p : ps)
        out.push_back(p.start);
    return out;
}

} // namespace

TEST(Passages, WindowsOverTheTrimmedText)
{
    struct Case {
        int length;
        std::vector<int> starts;
    };
    // A text under 40 characters gives no passage. Windows are 1800 long and start 1600 apart, so
    // neighbours share 200 characters: 1801 characters need a second window at 1600, and 4000 need
    // a third at 3200. The empty list for 200000 is not compared, as that case has its own check
    // below.
    const QList<Case> cases = {
        {39, {}}, {40, {0}}, {1800, {0}}, {1801, {0, 1600}}, {4000, {0, 1600, 3200}}, {200000, {}},
    };
    for (const Case& c : cases) {
        // The blanks around the text must not count: the starts refer to the trimmed text, so the
        // first one is 0 and not 3.
        const auto ps = EnrichText::makeChunks("\n  " + chars(c.length) + "  \n");
        if (c.length == 200000) {
            // The number of passages is capped at 64, so the last one starts at 63 * 1600 = 100800
            // and the rest of the text gets none.
            ASSERT_EQ(ps.size(), 64u);
            EXPECT_EQ(ps.back().start, 100800);
            continue;
        }
        EXPECT_EQ(starts(ps), c.starts) << c.length;
    }
    const auto two = EnrichText::makeChunks(chars(1801));
    ASSERT_EQ(two.size(), 2u);
    // Position 1799 holds a blank, so the first window ends in one, and the passage text is
    // expected without it.
    EXPECT_EQ(two[0].text, chars(1801).left(1800).trimmed());
    EXPECT_EQ(two[1].text, chars(1801).mid(1600).trimmed());
    EXPECT_EQ(two[1].ord, 1);
    // The last window takes what is left: 4000 - 3200 = 800 characters.
    EXPECT_EQ(EnrichText::makeChunks(chars(4000)).back().text.size(), 800);

    // A window that is only blank is skipped; the next kept one takes its number.
    const QString gap = chars(1600) + QString(2000, ' ') + chars(1700);
    // The text fills 0 to 1599, blanks fill 1600 to 3599 and text follows up to 5299. The window
    // at 1600 ends at 3399 and holds only blanks, so the next passage starts at 3200 but has
    // number 1.
    const auto ps = EnrichText::makeChunks(gap);
    ASSERT_EQ(starts(ps), (std::vector<int>{0, 3200, 4800}));
    EXPECT_EQ(ps[1].ord, 1);
    // The window from 3200 to 4999 begins with 400 blanks, which leaves the first 1400 characters
    // of the second text. The recorded start remains that of the window, not of its first letter.
    EXPECT_EQ(ps[1].text, chars(1700).left(1400).trimmed());
}

TEST(Passages, CountsCharactersNotCodeUnits)
{
    // 40 emoji are 80 UTF-16 units but 40 characters: one passage.
    QString emoji;
    for (int i = 0; i < 40; ++i)
        emoji += QString::fromUtf8("\xF0\x9F\x93\x84");
    EXPECT_EQ(EnrichText::makeChunks(emoji).size(), 1u);
    // 78 units are 39 characters, one too few. Counting units would have let this text through.
    EXPECT_TRUE(EnrichText::makeChunks(emoji.left(78)).empty());
}

TEST(TextBuilders, WordsAreRunsBetweenBlanksTabsAndLineFeeds)
{
    struct Case {
        QString text;
        int words;
    };
    // Several separators in a row make no empty words, and punctuation does not split: "re-read,
    // twice." is two words.
    const std::vector<Case> cases = {
        {"", 0},
        {" \n\t  \n", 0},
        {"one", 1},
        {"  one  two\tthree\n\nfour ", 4},
        {"a\r\nb", 2},                            // the CR stays with the word before it
        {QString::fromUtf8("a\u00A0b\u2003c"), 1}, // other blanks join words
        {"re-read, twice.", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EnrichText::wordCount(c.text), c.words) << c.text.toStdString();
}

TEST(TextBuilders, MergeTagsParseExtsListPhrase)
{
    // Tags are compared without regard to case, the first spelling wins and empty ones are
    // dropped.
    EXPECT_EQ(EnrichText::mergeTags({"Invoice"}, {"invoice", "", "Paid"}), (QStringList{"Invoice", "Paid"}));
    QStringList many;
    for (int i = 0; i < 25; ++i)
        many << QString("t%1").arg(i);
    // The merged list stops at 20 tags. Existing tags come first, so with 25 of them the new one
    // finds no place.
    EXPECT_EQ(EnrichText::mergeTags(many, {"new"}), many.mid(0, 20));
    EXPECT_EQ(EnrichText::orderedUnique({"Tag", "", "tag", "TAG", "other"}), (QStringList{"Tag", "other"}));

    // Blanks, tabs, line feeds and commas all separate. Dots at either end of a piece are removed
    // and the rest is lower-cased, so "..Key" becomes "key" and "md." becomes "md".
    EXPECT_EQ(EnrichText::parseExts("  .PDF, docx  ..Key\n\ttxt,,md."), (QStringList{"pdf", "docx", "key", "txt", "md"}));
    // Pieces made of nothing but a dot disappear and leave no empty extension behind.
    EXPECT_TRUE(EnrichText::parseExts(" , . ,. ").isEmpty());

    EXPECT_EQ(EnrichText::listPhrase({}), "");
    EXPECT_EQ(EnrichText::listPhrase({"a"}), "a");
    EXPECT_EQ(EnrichText::listPhrase({"a", "b"}), "a and b");
    EXPECT_EQ(EnrichText::listPhrase({"a", "b", "c"}), "a, b and c");
}

TEST(TextBuilders, ExtensionsOfARequest)
{
    // An empty request means every enrichable type, not none.
    EXPECT_EQ(EnrichText::enrichExts({}), EnrichText::enrichableExts());
    const QStringList pdf = EnrichText::enrichExts({"PDF"});
    EXPECT_EQ(pdf, QStringList{"pdf"});
    const QStringList images = EnrichText::enrichExts({"Images"});
    EXPECT_TRUE(images.contains("jpg"));
    // A group may not bring in an extension that enrichment cannot handle.
    for (const QString& e : images)
        EXPECT_TRUE(EnrichText::enrichableExts().contains(e)) << e.toStdString();
}

TEST(Briefings, ImageTemplate)
{
    Content::ImageVision face;
    // Only a face is set, yet the briefing reports one person: the number of people does not
    // depend on `humans` alone.
    face.faces = 1;
    const QString one = EnrichText::imageBriefing(face, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(one, "**Overview**\nThis looks like a photo of one person.\n\n**Detected on-device**\n"
                   "- People: 1 person (1 face)\n- No text found in the image");

    Content::ImageVision scene;
    // "dog" is already named as an animal and "pet" adds nothing to it, so neither appears under
    // scene and objects. That leaves beach, sunset and sand.
    scene.labels = {"dog", "beach", "pet", "sunset", "sand"};
    scene.animals = {"Dog"};
    scene.humans = 2;
    ImageMeta meta;
    meta.make = "Canon";
    meta.model = "R6";
    meta.lens = "RF 35mm";
    meta.width = 4000;
    meta.height = 3000;
    meta.place = "Cape Town, South Africa";
    meta.lat = -33.9;
    meta.lon = 18.4;
    // Longer than the quoted excerpt, which keeps 220 characters and ends in an ellipsis.
    const QString ocr = QString("x").repeated(300);
    const QString b = EnrichText::imageBriefing(scene, ocr, meta, EnrichText::Caption{"Two people walk a dog", {"dog", "walk"}});
    // The caption replaces the sentence built from the detections and gains the full stop it
    // lacked.
    EXPECT_TRUE(b.startsWith("**Overview**\nTwo people walk a dog.\n\n**Detected on-device**\n- Tags: dog, walk\n"));
    EXPECT_TRUE(b.contains("- People: 2 people (0 faces)\n"));
    EXPECT_TRUE(b.contains("- Animals: Dog\n"));
    EXPECT_TRUE(b.contains("- Scene / objects: beach, sunset, sand\n"));
    EXPECT_TRUE(b.contains(QString::fromUtf8("- Text in image (OCR): \u201C") + QString("x").repeated(220)
                           + QString::fromUtf8("\u2026\u201D\n")));
    EXPECT_TRUE(b.contains(QString::fromUtf8("- Camera: Canon R6 \u00B7 RF 35mm\n")));
    EXPECT_TRUE(b.contains(QString::fromUtf8("- Dimensions: 4000 \u00D7 3000 px\n")));
    EXPECT_TRUE(b.endsWith("- Location: Cape Town, South Africa (-33.90000, 18.40000)"));

    const QString withoutCaption = EnrichText::imageBriefing(scene, std::nullopt, std::nullopt, std::nullopt);
    // Without a caption the sentence is put together from people, animals and scene labels, and
    // the animal's name is lower-cased.
    EXPECT_TRUE(withoutCaption.startsWith("**Overview**\nThis looks like a photo of 2 people and dog, with beach, sunset, sand.\n"));
    EXPECT_TRUE(EnrichText::imageBriefing({}, std::nullopt, std::nullopt, std::nullopt)
                    .contains("couldn't confidently classify this image's content."));
}

TEST(Briefings, TextTemplate)
{
    const QString text = "Korvane keeps a private index of files.\r\nShort.\nIt runs on the device only!\n"
                         "Ada Lovelace wrote the first program? Yes.";
    const QString b = EnrichText::textBriefing(text);
    // The overview picks the longer sentences, skips "Short." and "Yes.", and closes each one with
    // a full stop, whatever mark it had.
    EXPECT_TRUE(b.startsWith("**Overview**\nKorvane keeps a private index of files. It runs on the device only. "
                             "Ada Lovelace wrote the first program.\n\n**Key points**\n"))
        << b.toStdString();
    EXPECT_TRUE(b.contains("- Mentions: Ada Lovelace"));
    // The four lines hold 7 + 1 + 6 + 7 = 21 words. The short line counts here although it is not
    // quoted.
    EXPECT_TRUE(b.contains("- Length: ~21 words of extractable text\n"));
    // Key points quote whole lines with their own punctuation, so the "!" and the trailing "Yes."
    // are kept, while the carriage return and the short line are gone.
    EXPECT_TRUE(b.endsWith("- Korvane keeps a private index of files.\n- It runs on the device only!\n"
                           "- Ada Lovelace wrote the first program? Yes."));

    // No single sentence is long enough for the overview, so a fixed one takes its place. The line
    // as a whole is still long enough to be a key point.
    EXPECT_EQ(EnrichText::textBriefing("Tiny. Short! Ok?"),
              "**Overview**\nThis file's text was read on-device; key details are below.\n\n**Key points**\n"
              "- Length: ~3 words of extractable text\n- Tiny. Short! Ok?");
}
