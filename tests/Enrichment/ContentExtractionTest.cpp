// Text extraction from generated files: PDF text layers, Office, OpenDocument
// and iWork containers, plain text (also without an extension), and OCR of
// rendered text.
#include "Model/Enrichment/Content.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Generates small files in a temporary home and checks what Content::extractText makes of them: a
// text with a method label, or std::nullopt. Most tests take the same path: fixture bytes go
// through put(), and the path it returns is handed to the extractor with an extension given
// separately. That extension, not the file name alone, is what the tests vary to reach the
// different readers. The rest covers the size limits, stripXML by itself, and isOnlineOnly, which
// looks at a file's length and its allocated data.
class ContentTest : public ::testing::Test {
protected:
    // The write is checked with EXPECT because gtest's ASSERT macros return without a value and so
    // cannot be used in a function that returns one. After a failed write the test goes on with
    // the path.
    QString put(const QString& name, const QByteArray& bytes)
    {
        const QString path = home.root() + "/" + name;
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }
    TempHome home;
};

} // namespace

TEST_F(ContentTest, ReadsEachKindWithItsMethod)
{
    struct Case {
        QString name;
        QString ext; // as indexed, any case
        QByteArray bytes;
        QString method;
        // Each piece has to be found after the end of the one before it. Text around and between
        // the pieces is not checked.
        QStringList expectedInOrder;
    };
    const QList<Case> cases = {
        {"report.pdf", "PDF", MediaFixtures::pdf({"Quarterly report for Lisbon", "Second page about Porto"}), "Poppler",
         {"Quarterly report for Lisbon", "Second page about Porto"}},
        {"letter.docx", "Docx", MediaFixtures::docx({"Dear Ada,", "the budget & plan are ready."}), "Office XML",
         {"Dear Ada, the budget & plan are ready."}},
        {"deck.pptx", "pptx",
         MediaFixtures::pptx({"Roadmap 2025", "Launch in <Berlin>"}, {"Speaker note: say \"thanks\""}), "Office XML",
         {"Roadmap 2025 Launch in <Berlin> Speaker note: say \"thanks\""}},
        {"sheet.xlsx", "xlsx", MediaFixtures::xlsx({"Region", "Revenue"}, {"Summary", "Raw data"}), "Office XML",
         {"Region Revenue Summary Raw data"}},
        {"minutes.odt", "ODT",
         MediaFixtures::zip({{"mimetype", "application/vnd.oasis.opendocument.text"},
                             {"content.xml", "<?xml version=\"1.0\"?><office:document-content><office:body><office:text>"
                                             "<text:h>Minutes</text:h><text:p>The board met in Trondheim &amp; "
                                             "agreed.</text:p></office:text></office:body></office:document-content>"},
                             {"styles.xml", "<office:styles>Heading style</office:styles>"}}),
         "Office XML", {"Minutes The board met in Trondheim & agreed."}},
        {"talk.odp", "odp",
         MediaFixtures::zip({{"content.xml", "<office:presentation><draw:page><text:p>Welcome to Bergen</text:p>"
                                             "</draw:page></office:presentation>"}}),
         "Office XML", {"Welcome to Bergen"}},
        {"notes.md", "md", "# Notes\n\nPlain text stays as it is.\n", "text", {"# Notes\n\nPlain text stays as it is.\n"}},
        // No extension: read when the content is text.
        {"LICENSE", "", "Permission is hereby granted, free of charge, to any person\n", "text",
         {"Permission is hereby granted"}},
        {"README", "", "Korvane \xE2\x80\x94 build with cmake\n", "text", {QString::fromUtf8("Korvane — build")}},
        {"scan.png", "png",
         MediaFixtures::encode(MediaFixtures::renderedText({"INVOICE NUMBER 4471", "KORVANE TEST"}), "PNG"),
         "Tesseract OCR", {"INVOICE NUMBER 4471", "KORVANE TEST"}},
    };
    for (const Case& c : cases) {
        // Every row fails on the same lines below, so the trace names the file.
        SCOPED_TRACE(c.name.toStdString());
        const auto got = Content::extractText(put(c.name, c.bytes), c.ext);
        // The optional is dereferenced next, so a missing result has to end the test here. The
        // rows after it are then not run.
        ASSERT_TRUE(got);
        EXPECT_EQ(got->method, c.method);
        qsizetype at = 0;
        for (const QString& piece : c.expectedInOrder) {
            // For report.pdf, a first piece found at 0 is 27 characters long, so the second is
            // searched from 27. A miss gives -1, which is below any `at` and fails the check.
            const qsizetype found = got->text.indexOf(piece, at);
            EXPECT_GE(found, at) << "missing or out of order: " << piece.toStdString() << " in "
                                 << got->text.toStdString();
            // A miss leaves the position alone, so later pieces are still searched from the last
            // good one.
            at = found < 0 ? at : found + piece.size();
        }
    }
}

TEST_F(ContentTest, OfficeTextKeepsNoNumbersAndDecodesOnlyFiveEntities)
{
    const auto sheet = Content::extractText(put("s.xlsx", MediaFixtures::xlsx({"Alpha"}, {"Sheet1"})), "xlsx");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->text, "Alpha Sheet1"); // 4711 lives only in the sheet member
    // "&amp;lt;" ends as "<": it is decoded to "&lt;" and that is decoded again. "&apos;" is not
    // among the decoded entities and stays. The tags and line breaks between "y" and "&apos;"
    // shrink to one space, and none is left at either end.
    EXPECT_EQ(Content::stripXML("<a>x &amp;lt; y</a>\n\n<b>&apos;z&apos;</b>"), "x < y &apos;z&apos;");
    // Bytes that are not UTF-8 give no value at all, which is different from an empty string.
    EXPECT_EQ(Content::stripXML(QByteArray("\xff\xfe", 2)), std::nullopt);
}

TEST_F(ContentTest, TextsAreCutToTheirLimits)
{
    // PDF: 25 pages of about 1800 characters give exactly the first 20000.
    QStringList longPages;
    for (int i = 0; i < 25; ++i) {
        QStringList lines;
        for (int l = 0; l < 40; ++l)
            lines << QStringLiteral("line %1 of page %2 with some words to fill it").arg(l).arg(i);
        longPages << lines.join('\n');
    }
    const auto pdf = Content::extractText(put("long.pdf", MediaFixtures::pdf(longPages)), "pdf");
    ASSERT_TRUE(pdf);
    // About 45000 characters go in, so an exact size shows that the cut falls at the limit and not
    // at the end of a page.
    EXPECT_EQ(pdf->text.size(), Content::kMaxChars);

    // Plain text: the first 16384 bytes.
    const auto txt = Content::extractText(put("a.txt", QByteArray(20000, 'x')), "txt");
    ASSERT_TRUE(txt);
    // Each character is one byte here, so the byte limit can be read off as a character count.
    EXPECT_EQ(txt->text.size(), 16384);

    // A multi-byte character cut by the limit is left off, not the whole file.
    QByteArray utf8(16383, 'y');
    // The first byte of é is the last one inside the limit and its second byte falls outside, so
    // the bytes read end in half a character.
    utf8 += "\xC3\xA9 more"; // é starts at byte 16384
    const auto cut = Content::extractText(put("b.txt", utf8), "txt");
    ASSERT_TRUE(cut);
    // Those 16384 bytes less the half character leave 16383. Treating the half as invalid UTF-8
    // would refuse the whole file, as happens to latin1.txt in the next test.
    EXPECT_EQ(cut->text, QString(16383, 'y'));
}

TEST_F(ContentTest, FilesWithoutTextGiveNothing)
{
    struct Case {
        QString name;
        // The "core" row needs an explicit length, since a plain C string would end at its first
        // NUL: 10 header bytes and 26 of text make 36. Its literal is split after \x7f because the
        // E that follows would be read as another hex digit.
        QByteArray bytes;
    } cases[] = {
        {"scanned.pdf", MediaFixtures::imageOnlyPdf()}, // no text layer, and no OCR of PDFs
        {"empty.txt", QByteArray()},
        {"latin1.txt", QByteArray("caf\xE9 au lait")},
        {"blank.png", MediaFixtures::encode(MediaFixtures::blank(), "PNG")},
        {"broken.docx", "PK not really a zip"},
        {"song.mp3", "ID3 tag and audio"},
        // Without an extension, a binary (a NUL early on) or non-UTF-8 bytes are not read.
        {"core", QByteArray::fromRawData("\x7f" "ELF\x02\x01\x01\0\0\0 then text that looks fine", 36)},
        {"notes", QByteArray("caf\xE9 au lait")},
        {"empty", QByteArray()},
    };
    for (const Case& c : cases) {
        // A name without a dot gives an empty extension, which sends core, notes and empty down
        // the path that judges a file by its content.
        const QString ext = c.name.contains('.') ? c.name.mid(c.name.lastIndexOf('.') + 1) : QString();
        // Comparing with std::nullopt is stricter than looking for empty text: a result holding an
        // empty string would fail.
        EXPECT_EQ(Content::extractText(put(c.name, c.bytes), ext), std::nullopt) << c.name.toStdString();
    }
    EXPECT_EQ(Content::extractText(home.root() + "/absent.txt", "txt"), std::nullopt);
}

TEST_F(ContentTest, IWorkUsesTheFirstPreviewWithText)
{
    const QByteArray textless = MediaFixtures::imageOnlyPdf();
    const QByteArray withText = MediaFixtures::pdf({"Keynote preview text"});
    // The textless preview comes first in the archive, so a result proves that the search goes on
    // past a preview that yields nothing.
    const auto key = Content::extractText(
        put("talk.key", MediaFixtures::zip({{"QuickLook/Preview.pdf", textless}, {"preview.pdf", withText}})), "key");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->method, "iWork preview");
    EXPECT_TRUE(key->text.contains("Keynote preview text"));

    // The archive opens but holds no preview PDF, and the .iwa member is not used in its place.
    EXPECT_EQ(Content::extractText(put("nopreview.pages", MediaFixtures::zip({{"Index/Document.iwa", "x"}})), "pages"),
              std::nullopt);
    // A document saved as a folder package.
    ASSERT_TRUE(QDir().mkpath(home.root() + "/Folder.numbers/QuickLook"));
    // The path is a directory with an empty QuickLook folder, so the iWork extension alone must
    // not produce a result.
    EXPECT_EQ(Content::extractText(home.root() + "/Folder.numbers", "numbers"), std::nullopt);
}

TEST_F(ContentTest, OnlineOnlyMeansALengthWithoutAllocatedData)
{
    const QString placeholder = home.root() + "/cloud.pdf";
    {
        // The inner scope closes the file before truncate() changes its length by path.
        QFile f(placeholder);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Growing the file to 1 MiB (1 << 20 bytes) writes no data, so it has a length but nothing
    // allocated. truncate() is a POSIX call and needs the path in the file system's encoding.
    ASSERT_EQ(::truncate(QFile::encodeName(placeholder).constData(), 1 << 20), 0); // sparse: no blocks
    EXPECT_TRUE(Content::isOnlineOnly(placeholder));
    // An empty file has no allocated data either. Its zero length is what keeps it from counting
    // as online-only.
    EXPECT_FALSE(Content::isOnlineOnly(put("empty.txt", QByteArray())));
    EXPECT_FALSE(Content::isOnlineOnly(put("local.txt", "on this disk")));
    EXPECT_FALSE(Content::isOnlineOnly(home.root() + "/missing"));
}
