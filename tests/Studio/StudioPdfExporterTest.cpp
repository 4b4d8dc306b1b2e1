/*
 * Exports small HTML documents to PDF and reads the written files back to check page count, page
 * sizes, pictures and colours. Most tests build a document from coloured blocks, run it through
 * the exporter and wait for its callback, whose number is the count of pages written, 0 standing
 * for refusal or failure. The exporter works asynchronously and takes one document at a time, so a
 * test has to wait for one export before starting the next. Options set on the fixture's exporter
 * stay in force until they are replaced. The last two tests call the measurement parser and the
 * slicer directly, with no web page involved.
 */
#include "Model/Studio/StudioPdfExporter.h"

#include "Platform/Web/OffscreenWeb.h"
#include "tests/Studio/PdfProbe.h"
#include "tests/support/WaitUntil.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Long enough for any export here; only guards against a hang.
constexpr int kHangGuardMs = 240000;

// Page colours cycle through these, so a page's picture shows which page it is.
const char* const kColours[] = {"#d02020", "#20a040", "#2040d0"};

// Margins and padding are zeroed so that blocks start at 0,0 and the expected sizes hold exactly.
// The caller's style comes after this reset and can override it.
QString documentOf(const QString& body, const QString& style = QString())
{
    return QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><style>"
                          "html,body{margin:0;padding:0;background:#fff}")
        + style + QStringLiteral("</style></head><body>") + body + QStringLiteral("</body></html>");
}

// A report of `count` pages of `w` × `h` inside one wrapper element, each
// filled with its colour and carrying a little text.
QString pagedDocument(int count, int w = 794, int h = 1123)
{
    QString pages;
    for (int i = 0; i < count; ++i)
        pages += QStringLiteral("<section class=\"page\" style=\"background:%1\"><h2>Section %2</h2>"
                                "<p>Quarterly figures and the notes that go with them.</p></section>")
                     .arg(QLatin1String(kColours[i % 3]))
                     .arg(i + 1);
    // With border-box the 40 px padding counts inside the given size; without it a 794 px page
    // would be 874 px wide and the expected PDF sizes would be wrong.
    return documentOf(QStringLiteral("<main>") + pages + QStringLiteral("</main>"),
                      QStringLiteral(".page{display:block;width:%1px;height:%2px;overflow:hidden;padding:40px;"
                                     "box-sizing:border-box;color:#fff;font:16px sans-serif}")
                          .arg(w)
                          .arg(h));
}

// The -1 tells a callback that never came from one that reported 0 pages.
struct ExportOutcome {
    bool finished = false;
    int pages = -1;
};

// Starts an export and waits until its callback has run, then returns the page count it was given,
// or -1 if the wait ran out.
int exportAndWait(StudioPdfExporter& exporter, const QString& html, const std::optional<StudioPageSpec>& page,
                  const QString& path)
{
    // Shared with the callback, because after a timed-out wait the callback may still arrive when
    // this function has already returned.
    auto run = std::make_shared<ExportOutcome>();
    exporter.exportPdf(html, page, path, [run](int pages) {
        run->finished = true;
        run->pages = pages;
    });
    // An ASSERT cannot be used in a function that returns a value, so a timeout is recorded here
    // and the -1 then fails the caller's own check.
    EXPECT_TRUE(waitUntil([&] { return run->finished; }, kHangGuardMs));
    return run->pages;
}

StudioPageSpec pageSized(double w, double h)
{
    StudioPageSpec page;
    page.w = w;
    page.h = h;
    return page;
}

// A snapshot that answers at once with a plain picture (or none), for cases
// about counting rather than pictures.
StudioPdfExporter::Snapshot instantSnapshot(bool picture)
{
    // The callback runs before this function returns. The picture has a twentieth of the scaled
    // size, at least one pixel each way: a 220 px wide page at scale 2.5 gives 550 / 20 = 27
    // pixels.
    return [picture](OffscreenWeb::Page&, const QRectF& rect, double scale, std::function<void(QImage)> done) {
        if (!picture) {
            done(QImage());
            return;
        }
        QImage image(QSize(qMax(1, int(rect.width() * scale / 20)), qMax(1, int(rect.height() * scale / 20))),
                     QImage::Format_RGB32);
        // A new QImage holds uninitialised pixels, so it is filled before use.
        image.fill(Qt::gray);
        done(image);
    };
}

class StudioPdfExporterTest : public ::testing::Test {
protected:
    // Only builds the path; no file is created, so tests can check that none appears.
    QString pathOf(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }

    StudioPdfExporter m_exporter;
    QTemporaryDir m_dir;
};

// The tolerance absorbs JPEG loss but still separates the page colours: red and green differ by
// 176 in the red channel, green and blue by 144 in the blue one.
bool sameColour(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40 && qAbs(a.blue() - b.blue()) < 40;
}

} // namespace

// Page sizes below are in points: a CSS pixel is 0.75 of one (794 × 1123
// pixels of A4 are 595.5 × 842.25 points).
TEST_F(StudioPdfExporterTest, WrappedReportBecomesOnePdfPagePerPage)
{
    const QString path = pathOf(QStringLiteral("report.pdf"));
    // The wrapper element must not count as a page itself, otherwise the result would be 1 instead
    // of 20.
    ASSERT_EQ(exportAndWait(m_exporter, pagedDocument(20), std::nullopt, path), 20);
    EXPECT_FALSE(m_exporter.isBusy());

    const QList<QSizeF> sizes = PdfProbe::pageSizes(path);
    ASSERT_EQ(sizes.size(), 20);
    for (const QSizeF& size : sizes)
        EXPECT_EQ(size, QSizeF(595.5, 842.25));

    // One JPEG per page, taken at 2.5 times the page.
    const QList<PdfProbe::Image> images = PdfProbe::images(path);
    ASSERT_EQ(images.size(), 20);
    for (const PdfProbe::Image& image : images) {
        // 794 × 2.5 = 1985 exactly, while 1123 × 2.5 = 2807.5 may round either way, hence the
        // tolerance on the height.
        EXPECT_EQ(image.width, 1985);
        EXPECT_NEAR(image.height, 2808, 1);
        EXPECT_EQ(image.encoding, QStringLiteral("jpeg"));
    }

    // Each PDF page shows its own page, not a neighbour's.
    for (int page : {1, 2, 3, 11, 20}) {
        const QImage picture = PdfProbe::render(path, page);
        // PDF pages count from 1 and colours from 0: page 11 takes index 10 % 3 = 1, green.
        // Sampling near the top and bottom edges catches a picture that is shifted into the next
        // page.
        const QColor want(QLatin1String(kColours[(page - 1) % 3]));
        for (double fy : {0.05, 0.5, 0.95})
            EXPECT_TRUE(sameColour(PdfProbe::colourAt(picture, 0.5, fy), want))
                << "page " << page << " at " << fy << ": " << PdfProbe::colourAt(picture, 0.5, fy).name().toStdString();
    }
}

TEST_F(StudioPdfExporterTest, ShortDocumentsAreNotExported)
{
    // The limit lies between 100 and 101 characters of HTML. The filler is what remains after the
    // block and the 7 characters of the comment marks, so the first document is exactly 100 long.
    const QString block = QStringLiteral("<div style=\"width:300px;height:400px;background:#d02020\"></div>");
    // Three emoji of two UTF-16 units each plus two joiners make 8 units. With it the third
    // document has 100 characters but 107 units, so counting units would wrongly let it through.
    const QString emoji = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // one character, 8 units
    struct Case {
        const char* name;
        QString html;
        int pages;
    };
    const Case cases[] = {
        {"100 characters", block + QStringLiteral("<!--") + QString(100 - block.size() - 7, QLatin1Char('x'))
                               + QStringLiteral("-->"),
         0},
        {"101 characters", block + QStringLiteral("<!--") + QString(101 - block.size() - 7, QLatin1Char('x'))
                               + QStringLiteral("-->"),
         1},
        {"100 characters, more UTF-16 units", block + QStringLiteral("<!--")
                                                  + QString(100 - block.size() - 8, QLatin1Char('x')) + emoji
                                                  + QStringLiteral("-->"),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = pathOf(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
        bool answered = false;
        int pages = -1;
        // Capturing locals by reference works because a refused export answers before the call
        // returns, and the other case is waited for below.
        m_exporter.exportPdf(c.html, std::nullopt, path, [&](int n) {
            answered = true;
            pages = n;
        });
        if (c.pages == 0) {
            // Answered before returning, without loading anything.
            EXPECT_TRUE(answered);
            EXPECT_FALSE(m_exporter.isBusy());
        } else {
            ASSERT_TRUE(waitUntil([&] { return answered; }, kHangGuardMs));
        }
        EXPECT_EQ(pages, c.pages);
        // A refused document must not leave even an empty file. The exported one has the size of
        // its block: 300 × 400 px is 225 × 300 points.
        EXPECT_EQ(QFileInfo::exists(path), c.pages > 0);
        if (c.pages > 0)
            EXPECT_EQ(PdfProbe::pageSizes(path), QList<QSizeF>({QSizeF(225, 300)}));
    }
}

TEST_F(StudioPdfExporterTest, DocumentWithoutPagesIsSlicedByPageHeight)
{
    // Ten blocks of 300 px: none of them is tall enough to be a page.
    QString blocks;
    for (int i = 0; i < 10; ++i)
        blocks += QStringLiteral("<div style=\"height:300px;background:%1\"></div>").arg(QLatin1String(kColours[i % 3]));
    const QString html = documentOf(blocks);
    struct Case {
        const char* name;
        std::optional<StudioPageSpec> page;
        QList<QSizeF> sizes;
    };
    // The number of slices is the height divided by the page height, rounded up: 3000 / 1123 =
    // 2.67 gives 3 and 3000 / 700 = 4.29 gives 5. The wide page's 1000 × 700 px become 750 × 525
    // points.
    const Case cases[] = {
        {"default page", std::nullopt, QList<QSizeF>(3, QSizeF(595.5, 842.25))},
        {"wide page", pageSized(1000, 700), QList<QSizeF>(5, QSizeF(750, 525))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = pathOf(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
        ASSERT_EQ(exportAndWait(m_exporter, html, c.page, path), c.sizes.size());
        EXPECT_EQ(PdfProbe::pageSizes(path), c.sizes);
    }
    // The last default slice reaches past the 3000 px: its bottom is blank.
    const QString path = pathOf(QStringLiteral("default page.pdf"));
    // The third slice starts at 2246 px, so 0.97 of its height is near 3335 px, below the end of
    // the content. On the first page, 0.1 is about 112 px, inside the first 300 px block.
    EXPECT_TRUE(sameColour(PdfProbe::colourAt(PdfProbe::render(path, 3), 0.5, 0.97), Qt::white));
    EXPECT_TRUE(sameColour(PdfProbe::colourAt(PdfProbe::render(path, 1), 0.5, 0.1), QColor(kColours[0])));
}

// When the only page holds two tall blocks, each becomes a PDF page of its own size, 600 × 400 px
// giving 450 × 300 points, and the small print gets no page. With a single tall block the whole
// page is exported instead.
TEST_F(StudioPdfExporterTest, SinglePageWithTallBlocksIsCapturedBlockByBlock)
{
    const QString pageStyle = QStringLiteral(".page{width:794px;height:1123px;padding:40px;box-sizing:border-box}");
    struct Case {
        const char* name;
        QString blocks;
        QList<QSizeF> sizes;
    };
    const Case cases[] = {
        {"two blocks",
         QStringLiteral("<div style=\"width:600px;height:400px;background:#d02020\"></div>"
                        "<div style=\"width:500px;height:350px;background:#2040d0\"></div>"),
         {QSizeF(450, 300), QSizeF(375, 262.5)}},
        {"one block", QStringLiteral("<div style=\"width:600px;height:400px;background:#d02020\"></div>"),
         {QSizeF(595.5, 842.25)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = pathOf(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
        const QString html = documentOf(QStringLiteral("<div class=\"page\">") + c.blocks
                                            + QStringLiteral("<p>Small print under the blocks.</p></div>"),
                                        pageStyle);
        ASSERT_EQ(exportAndWait(m_exporter, html, std::nullopt, path), c.sizes.size());
        EXPECT_EQ(PdfProbe::pageSizes(path), c.sizes);
    }
    // Each block's page shows that block, edge to edge.
    const QString path = pathOf(QStringLiteral("two blocks.pdf"));
    // The points run along the diagonal from corner to corner, so a crop that let in the white
    // page around a block would show at 0.05 or 0.95.
    for (double f : {0.05, 0.5, 0.95}) {
        EXPECT_TRUE(sameColour(PdfProbe::colourAt(PdfProbe::render(path, 1), f, f), QColor("#d02020")));
        EXPECT_TRUE(sameColour(PdfProbe::colourAt(PdfProbe::render(path, 2), f, f), QColor("#2040d0")));
    }
}

TEST_F(StudioPdfExporterTest, SecondExportWhileOneRunsGetsNothing)
{
    const QString first = pathOf(QStringLiteral("first.pdf"));
    const QString second = pathOf(QStringLiteral("second.pdf"));
    // Shared ownership keeps the result alive for the callback if an ASSERT below leaves the test
    // early.
    auto run = std::make_shared<ExportOutcome>();
    m_exporter.exportPdf(pagedDocument(2), std::nullopt, first, [run](int n) {
        run->finished = true;
        run->pages = n;
    });
    ASSERT_TRUE(m_exporter.isBusy());

    int secondPages = -1;
    // The second call is answered with 0 before it returns and is not queued. The first export
    // goes on undisturbed, which the checks below confirm.
    m_exporter.exportPdf(pagedDocument(3), std::nullopt, second, [&](int n) { secondPages = n; });
    EXPECT_EQ(secondPages, 0);
    EXPECT_FALSE(QFileInfo::exists(second));

    ASSERT_TRUE(waitUntil([&] { return run->finished; }, kHangGuardMs));
    EXPECT_EQ(run->pages, 2);
    EXPECT_EQ(PdfProbe::pageSizes(first).size(), 2);
}

TEST_F(StudioPdfExporterTest, AtMost400PagesAreWritten)
{
    // 450 small pages; the snapshots are stand-ins so that the test counts
    // pages without photographing 400 of them.
    StudioPdfExporter::Options options;
    options.snapshot = instantSnapshot(true);
    m_exporter.setOptions(options);
    const QString path = pathOf(QStringLiteral("long.pdf"));
    // The document has 450 pages and the export stops at 400, still reporting success with the
    // number written.
    ASSERT_EQ(exportAndWait(m_exporter, pagedDocument(450, 220, 320), std::nullopt, path), 400);
    const QList<QSizeF> sizes = PdfProbe::pageSizes(path);
    ASSERT_EQ(sizes.size(), 400);
    // 220 × 320 px is 165 × 240 points: the PDF page takes its size from the page's rectangle, not
    // from the much smaller picture.
    EXPECT_EQ(sizes.first(), QSizeF(165, 240));
    EXPECT_EQ(sizes.last(), QSizeF(165, 240));
}

TEST_F(StudioPdfExporterTest, NothingCapturedLeavesTheDestinationAsItWas)
{
    StudioPdfExporter::Options options;
    // Each snapshot now answers with a null image, so no page can be captured although the
    // document loads and measures normally.
    options.snapshot = instantSnapshot(false);
    m_exporter.setOptions(options);

    // No file before: none after.
    const QString fresh = pathOf(QStringLiteral("fresh.pdf"));
    EXPECT_EQ(exportAndWait(m_exporter, pagedDocument(3), std::nullopt, fresh), 0);
    EXPECT_FALSE(QFileInfo::exists(fresh));

    // An earlier export at the destination survives a failed one.
    const QString earlier = pathOf(QStringLiteral("earlier.pdf"));
    {
        // The inner scope closes the file before the export runs, so its content is on disk by
        // then.
        QFile f(earlier);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier export");
    }
    EXPECT_EQ(exportAndWait(m_exporter, pagedDocument(3), std::nullopt, earlier), 0);
    QFile f(earlier);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("earlier export"));
    // The listing also shows that neither failed export left a partial or temporary file in the
    // folder.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList({QStringLiteral("earlier.pdf")}));
}

TEST_F(StudioPdfExporterTest, FailuresEndInNoPages)
{
    struct Case {
        const char* name;
        QString html;
        QString path;
    };
    const Case cases[] = {
        // The page's own script breaks the measurement.
        {"measurement unreadable",
         pagedDocument(2) + QStringLiteral("<script>JSON.stringify = function () { return 'not json'; };</script>"),
         pathOf(QStringLiteral("unreadable.pdf"))},
        // The destination's folder does not exist.
        {"destination unwritable", pagedDocument(2), pathOf(QStringLiteral("missing/folder/out.pdf"))},
    };
    // Both cases share one exporter, so the first failure has to release it, or the second export
    // would be turned away as busy instead of reaching its own failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exportAndWait(m_exporter, c.html, std::nullopt, c.path), 0);
        EXPECT_FALSE(QFileInfo::exists(c.path));
        EXPECT_FALSE(m_exporter.isBusy());
    }
}

TEST_F(StudioPdfExporterTest, PageThatStopsAnsweringEndsTheExport)
{
    // The document's script never yields: the page answers no script at all.
    StudioPdfExporter::Options options;
    // Short limits keep the test quick, since this page can only be ended by a timeout.
    options.loadTimeout = std::chrono::milliseconds(500);
    options.stepTimeout = std::chrono::milliseconds(1000);
    m_exporter.setOptions(options);
    // The zero timeout starts the endless loop from a timer rather than while the script element
    // itself is being run.
    const QString hung = pagedDocument(2)
        + QStringLiteral("<script>setTimeout(function () { for (;;) {} }, 0);</script>");
    EXPECT_EQ(exportAndWait(m_exporter, hung, std::nullopt, pathOf(QStringLiteral("hung.pdf"))), 0);
    EXPECT_FALSE(m_exporter.isBusy());

    // The exporter is free for the next document.
    m_exporter.setOptions({});
    // The options were reset just above because the shortened limits would otherwise also apply to
    // this export, which needs time to load and be pictured.
    const QString path = pathOf(QStringLiteral("after.pdf"));
    EXPECT_EQ(exportAndWait(m_exporter, pagedDocument(2), std::nullopt, path), 2);
}

// docW and docH must both be numbers in a top-level object, or there is no measurement at all.
// Faults in the page list are milder: a missing or mistyped list reads as empty, and an entry with
// a missing or non-numeric member is dropped while the others stay.
TEST(StudioPdfExporterParts, MeasurementIsReadByTheRules)
{
    struct Case {
        const char* name;
        const char* json;
        bool present;
        QList<QRectF> pages;
    };
    const Case cases[] = {
        {"pages", R"({"docW":794,"docH":2246,"pages":[{"x":0,"y":0,"w":794,"h":1123},{"x":0,"y":1123,"w":794,"h":1123}]})",
         true, {QRectF(0, 0, 794, 1123), QRectF(0, 1123, 794, 1123)}},
        {"entry lacking h skipped", R"({"docW":794,"docH":900,"pages":[{"x":0,"y":0,"w":794},{"x":1,"y":2,"w":3,"h":4.5}]})",
         true, {QRectF(1, 2, 3, 4.5)}},
        {"entry with a text member skipped", R"({"docW":794,"docH":900,"pages":[{"x":"0","y":0,"w":794,"h":400}]})",
         true, {}},
        {"no pages member", R"({"docW":794,"docH":900})", true, {}},
        {"pages not an array", R"({"docW":794,"docH":900,"pages":{"x":0}})", true, {}},
        {"docH missing", R"({"docW":794,"pages":[]})", false, {}},
        {"docW as text", R"({"docW":"794","docH":900})", false, {}},
        {"array", R"([{"docW":794,"docH":900}])", false, {}},
        {"not JSON", "measure failed", false, {}},
        {"empty", "", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto m = StudioPdfExporter::parseMeasurement(QString::fromUtf8(c.json));
        // Absence and an empty page list are different results, so presence is checked first and
        // the pages are compared only when there is a measurement.
        ASSERT_EQ(m.has_value(), c.present);
        if (m)
            EXPECT_EQ(m->pages, c.pages);
    }
}

// The count is the height over the page height, rounded up and held to 1 to 400: 2246 / 1123 gives
// exactly 2 with no blank third slice, and an empty document still gives one. The width is held to
// 200 to 6000, so 120 becomes 200 and 7500 becomes 6000.
TEST(StudioPdfExporterParts, SlicesCoverTheDocument)
{
    struct Case {
        const char* name;
        double docW, docH, pageH;
        int count;
        double width;
    };
    const Case cases[] = {
        {"3000 high", 794, 3000, 1123, 3, 794},
        {"exactly two pages", 794, 2246, 1123, 2, 794},
        {"empty document", 794, 0, 1123, 1, 794},
        {"very long", 794, 1123.0 * 1000, 1123, 400, 794},
        {"narrow", 120, 500, 1123, 1, 200},
        {"wider than 6000", 7500, 1200, 1123, 2, 6000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QRectF> s = StudioPdfExporter::slices(c.docW, c.docH, c.pageH);
        ASSERT_EQ(s.size(), c.count);
        // Slices follow each other without gap or overlap, and the last one keeps the full height:
        // for 3000 px the third runs from 2246 to 3369.
        for (int j = 0; j < s.size(); ++j)
            EXPECT_EQ(s.at(j), QRectF(0, j * c.pageH, c.width, c.pageH));
    }
}
