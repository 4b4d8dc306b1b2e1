// Exporting the document on show: a PDF through the offscreen exporter (and
// the print path when it writes nothing, reported as it really ended) and one
// self-contained HTML file.
#include "tests/Studio/PdfProbe.h"
#include "tests/Studio/StudioExportFixture.h"
#include "tests/support/WaitUntil.h"

#include "Model/Studio/StudioAssetInliner.h"
#include "Model/Studio/StudioPrintFallback.h"

namespace {

// Long enough for any export here; only guards against a hang.
constexpr int kExportHangGuardMs = 240000;

} // namespace

// Each page format comes out at its size in points (a CSS pixel is 0.75 of
// one), one PDF page per document page, in order, with its words as text.
TEST_F(StudioExportTest, PdfPagesHaveThePaperSizeInPointsAndTheirTextAsText)
{
    struct Case {
        const char* format;
        StudioPageSpec page;
        QSizeF points;
    } cases[] = {
        {"A4", {794, 1123, "A4"}, QSizeF(595, 842)},
        {"Letter", {816, 1056, "Letter"}, QSizeF(612, 792)},
        {"16:9", {1280, 720, "16:9"}, QSizeF(960, 540)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const QString w = QString::number(c.page.w), h = QString::number(c.page.h);
        QString html = pagedDocument(3);
        html.replace("width:794px;height:1123px", "width:" + w + "px;height:" + h + "px");
        html.replace("<style>", "<style>@page{size:" + w + "px " + h + "px;margin:0}");
        st->pushVersion(html, "Built.");
        st->setPage(c.page);
        const QString path = home.root() + "/export-" + QString::number(c.page.w) + ".pdf";
        toasts.clear();
        st->exportPDFTo(path);
        ASSERT_TRUE(waitUntil([&] { return toasts.size() == 2; }, kExportHangGuardMs));
        EXPECT_EQ(toasts[1], "Exported 3 pages → " + QFileInfo(path).fileName());
        const QList<QSizeF> sizes = PdfProbe::pageSizes(path);
        ASSERT_EQ(sizes.size(), 3);
        for (const QSizeF& s : sizes) {
            EXPECT_NEAR(s.width(), c.points.width(), 1);
            EXPECT_NEAR(s.height(), c.points.height(), 1);
        }
        const QString text = PdfProbe::text(path);
        const qsizetype one = text.indexOf("Page 1"), two = text.indexOf("Page 2"), three = text.indexOf("Page 3");
        EXPECT_GE(one, 0) << text.toStdString();
        EXPECT_LT(one, two);
        EXPECT_LT(two, three);
        EXPECT_EQ(text.count(QChar('\f')), 3) << "one page each";
        EXPECT_TRUE(text.section(QChar('\f'), 1, 1).contains("Page 2")) << "the second page holds the second";
    }
}

TEST_F(StudioExportTest, PdfOfAThreePageDocument)
{
    st->pushVersion(pagedDocument(3), "Built (v1).");
    st->setDocName("  Q3 report \n");
    panel.path = home.root() + "/out/Q3 report.pdf";
    ASSERT_TRUE(QDir().mkpath(home.root() + "/out"));

    st->exportPDF();
    ASSERT_EQ(panel.asked.size(), 1);
    EXPECT_EQ(panel.asked[0].kind, Prompt::Kind::save);
    EXPECT_EQ(panel.asked[0].value, "Q3 report.pdf");
    EXPECT_EQ(toasts, QStringList{"Exporting PDF…"});
    ASSERT_TRUE(waitUntil([&] { return toasts.size() == 2; }, kExportHangGuardMs));
    EXPECT_EQ(toasts[1], "Exported 3 pages → Q3 report.pdf");
    const QList<QSizeF> sizes = PdfProbe::pageSizes(panel.path);
    ASSERT_EQ(sizes.size(), 3);
    EXPECT_NEAR(sizes[0].width(), 595.5, 1);
    EXPECT_NEAR(sizes[0].height(), 842.25, 1);
    // Export leaves the document alone.
    EXPECT_EQ(st->versions().size(), 1);
}

TEST_F(StudioExportTest, PdfNamesAndTheNothingCases)
{
    // Nothing on show: no panel.
    st->exportPDF();
    st->exportHTML();
    EXPECT_TRUE(panel.asked.isEmpty());

    st->pushVersion(pagedDocument(1), "Built (v1).");
    for (const char* name : {"", "   ", "\n"}) {
        st->setDocName(name);
        EXPECT_EQ(st->pdfFileName(), "Document.pdf") << name;
    }
    st->setDocName(" Plan ");
    EXPECT_EQ(st->pdfFileName(), "Plan.pdf");

    // Cancelled panels write and say nothing.
    st->exportPDF();
    st->exportHTML();
    EXPECT_EQ(panel.asked.size(), 2);
    EXPECT_EQ(panel.asked[1].value, "Document.html");
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(StudioExportTest, TwoExportsAtOnceBothFinish)
{
    st->pushVersion(pagedDocument(3), "Built (v1).");
    st->setDocName("Report");
    const QString first = home.root() + "/first.pdf";
    const QString second = home.root() + "/second.pdf";

    st->exportPDFTo(first);
    st->exportPDFTo(second); // while the first still prints
    ASSERT_TRUE(waitUntil([&] { return toasts.size() == 4; }, kExportHangGuardMs)) << toasts.join(" | ").toStdString();
    EXPECT_TRUE(toasts.contains("Exported 3 pages → first.pdf"));
    EXPECT_TRUE(toasts.contains("Exported 3 pages → second.pdf"));
    EXPECT_TRUE(StudioPrintFallback::looksLikePdf(second));
    EXPECT_EQ(PdfProbe::pageSizes(first).size(), 3);
    EXPECT_EQ(PdfProbe::pageSizes(second).size(), 3);
    // No part file is left beside it.
    EXPECT_EQ(QDir(home.root()).entryList({"*.part"}, QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(StudioExportTest, AFailedPrintIsReportedAsAFailure)
{
    st->pushVersion(pagedDocument(1), "Built (v1).");
    // A folder that does not exist: neither path can write there.
    const QString path = home.root() + "/missing/folder/Doc.pdf";
    st->exportPDFTo(path);
    ASSERT_TRUE(waitUntil([&] { return toasts.size() == 2; }, kExportHangGuardMs));
    EXPECT_EQ(toasts[1], "Couldn't export “Doc.pdf”");
    EXPECT_FALSE(QFileInfo::exists(path));

    // The preview's print path, when set, takes the fallback.
    QString printedTo;
    st->printFallback = [&](const QString& html, const std::optional<StudioPageSpec>&, const QString& p,
                            std::function<void(bool)> done) {
        EXPECT_TRUE(html.contains("Page 1"));
        printedTo = p;
        done(false);
    };
    st->exportPDFTo(path);
    ASSERT_TRUE(waitUntil([&] { return toasts.size() == 4; }, kExportHangGuardMs));
    EXPECT_EQ(printedTo, path);
    EXPECT_EQ(toasts[3], "Couldn't export “Doc.pdf”");
}

TEST_F(StudioExportTest, HtmlExportIsSelfContained)
{
    StudioAssetInliner::clearCache();
    const QString html = "<!doctype html><html><body><img src=\"media/chart.png\">"
                         "<div style=\"background:url(media/chart.png)\"></div>"
                         "<img src=\"media/..%2F..%2Fsecret.png\"><p>Über</p></body></html>";
    st->pushVersion(html, "Built (v1).");
    st->setDocName("Annual");
    ASSERT_TRUE(writeFile(st->projectFolder() + "/media/chart.png", "PNGDATA"));
    // Two levels above the media folder: inside the projects root, outside the project.
    ASSERT_TRUE(writeFile(QFileInfo(st->projectFolder()).absolutePath() + "/secret.png", "SECRET"));

    panel.path = home.root() + "/Document.html";
    st->exportHTML();
    EXPECT_EQ(panel.asked.value(0).value, "Document.html");
    const QString written = read(panel.path);
    const QString chart = "data:image/png;base64," + QString::fromLatin1(QByteArray("PNGDATA").toBase64());
    EXPECT_EQ(written.count(chart), 2);
    EXPECT_FALSE(written.contains("media/chart.png"));
    EXPECT_TRUE(written.contains("Über"));
    // The crafted name stays as written; the file it points at is not embedded.
    EXPECT_TRUE(written.contains("media/..%2F..%2Fsecret.png"));
    EXPECT_FALSE(written.contains(QString::fromLatin1(QByteArray("SECRET").toBase64())));
    EXPECT_TRUE(toasts.isEmpty());
    // The stored version still names the file.
    EXPECT_EQ(st->html(), html);

    // An older version on show is the one exported.
    st->pushVersion("<!doctype html><html><body>v2</body></html>", "Rebuilt (v2).");
    st->undo();
    ASSERT_TRUE(st->exportHTMLTo(home.root() + "/older.html"));
    EXPECT_TRUE(read(home.root() + "/older.html").contains(chart));
}

TEST_F(StudioExportTest, AFailedHtmlWriteIsReported)
{
    st->pushVersion("<!doctype html><html><body>Hello</body></html>", "Built (v1).");
    panel.path = home.root() + "/no/such/folder/Document.html";
    st->exportHTML();
    EXPECT_EQ(toasts, QStringList{"Couldn't save “Document.html”"});
    EXPECT_FALSE(QFileInfo::exists(panel.path));

    // A name typed without the extension gets it.
    toasts.clear();
    panel.path = home.root() + "/Plain";
    st->exportHTML();
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_EQ(read(home.root() + "/Plain.html"), st->html());
}
