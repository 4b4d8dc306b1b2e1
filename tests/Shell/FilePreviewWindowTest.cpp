// The own preview window over the main window, as a person sees it: a PDF's
// pages, a picture, a text file and a file with no preview of its kind, light
// and dark. Set KORVANE_SHOTS_DIR to keep the pictures.
#include "tests/Shell/ShellWindowFixture.h"

#include "Model/Shell/PreviewService.h"
#include "tests/support/MediaFixtures.h"
#include "Model/Models/Format.h"

#include <QAccessible>
#include <QPainter>
#include <QTest>

namespace {

// Runs the app's own preview window inside the shell fixture, with the actions that would leave
// the app replaced by stubs. SetUp gives the shared PreviewService its stubs, put() writes sample
// files into the temporary home, and preview() asks the service to show one and finds the
// resulting window under the main window. The main window must therefore be open before preview()
// is called. The test takes four files through this path once per colour scheme, reading the QML
// items by object name.
class FilePreviewWindowTest : public ShellWindowTest {
protected:
    void SetUp() override
    {
        ShellWindowTest::SetUp();
        PreviewService::Services seams;
        // Answers false for the desktop's previewer; the test relies on the app's own window
        // appearing instead.
        seams.desktop.show = [](const QString&) { return false; };
        seams.open = [this](const QString& path) { opened << path; };
        seams.reveal = [](const QString&) {};
        PreviewService::instance()->setServices(seams);
    }
    void TearDown() override
    {
        // The service outlives the fixture and its open seam captures `this`, so the seams are
        // replaced before the fixture goes.
        PreviewService::instance()->setServices({});
        ShellWindowTest::TearDown();
    }

    QString put(const QString& name, const QByteArray& bytes)
    {
        const QString path = home.home() + "/Documents/" + name;
        // EXPECT rather than ASSERT, because ASSERT's bare return does not compile in a function
        // that returns a value.
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }

    // A picture with something to see: colour bands and a circle.
    static QByteArray picture()
    {
        // The 3:2 size matters: the test later expects a painted ratio of 1200 / 800 = 1.5. Four
        // bands of 200 fill the height exactly.
        QImage image(1200, 800, QImage::Format_RGB32);
        QPainter p(&image);
        const QList<QColor> bands{QColor("#1f6feb"), QColor("#2ea043"), QColor("#d29922"), QColor("#db6d28")};
        for (int i = 0; i < bands.size(); ++i)
            p.fillRect(0, i * 200, 1200, 200, bands[i]);
        p.setBrush(Qt::white);
        p.drawEllipse(QPoint(600, 400), 220, 220);
        p.end();
        return MediaFixtures::encode(image, "JPEG");
    }

    // The preview window once it shows `path` and has drawn.
    QQuickWindow* preview(const QString& path)
    {
        PreviewService::instance()->show(path);
        auto* pw = window()->findChild<QQuickWindow*>("filePreview");
        if (!pw)
            return nullptr;
        waitUntil([] { return !PreviewService::instance()->textLoading(); });
        settle(600);
        return pw;
    }

    QQuickItem* previewItem(QQuickWindow* pw, const QString& name) { return findItem(pw, name); }

    QStringList opened;
};

TEST_F(FilePreviewWindowTest, ShowsEachKindInTheAppsColours)
{
    const QString pdf = put("Quarterly report.pdf",
                            MediaFixtures::pdf({"Quarterly report\nRevenue grew in every region.\nCosts held flat.",
                                                "Second page\nOutlook for the next quarter."}));
    const QString photo = put("Harbour at dusk.jpg", picture());
    // The dash here and the é below are multi-byte in UTF-8, so the later text comparison also
    // covers decoding.
    QByteArray notes = "Meeting notes — 16 December\n\n";
    for (int i = 1; i <= 40; ++i)
        notes += QByteArray("- Item ") + QByteArray::number(i) + ": follow up with the design team about the café menu\n";
    const QString text = put("meeting notes.md", notes);
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end: 4 control bytes + 5 characters = 9.
    const QString binary = put("backup.bin", QByteArray("\x00\x01\x02\x03 data", 9));

    for (const QString& scheme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        QQuickWindow* w = open(true, scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        state->shell()->setLaunching(false);
        settle(700);

        QQuickWindow* pw = preview(pdf);
        ASSERT_TRUE(pw);
        ASSERT_TRUE(pw->isVisible()) << g_shellWarnings.join("\n").toStdString();
        EXPECT_EQ(pw->title(), "Quarterly report.pdf");
        EXPECT_EQ(previewItem(pw, "previewDetail")->property("text").toString(), "PDF document · 2 pages · " +
                  byteSizeOrDash(QFileInfo(pdf).size()));
        QQuickItem* page = previewItem(pw, "previewPage:0");
        ASSERT_TRUE(page);
        // Status 1 is Image.Ready in Qt Quick; it is polled because an image may load
        // asynchronously.
        EXPECT_TRUE(waitUntil([&] { return page->property("status").toInt() == 1; })) << "the first page is drawn";
        EXPECT_GT(page->height(), page->width()) << "a portrait page";
        keepShot(pw, "preview-pdf-" + scheme);

        pw = preview(photo);
        QQuickItem* image = previewItem(pw, "previewImage");
        ASSERT_TRUE(image);
        EXPECT_TRUE(waitUntil([&] { return image->property("status").toInt() == 1; }));
        // Compares the painted size, not the item's, so stretching the picture to fill its area
        // would fail.
        EXPECT_NEAR(image->property("paintedWidth").toDouble() / image->property("paintedHeight").toDouble(), 1.5, 0.01);
        keepShot(pw, "preview-image-" + scheme);

        pw = preview(text);
        QQuickItem* textArea = previewItem(pw, "previewText");
        ASSERT_TRUE(textArea);
        EXPECT_EQ(textArea->property("text").toString(), QString::fromUtf8(notes));
        EXPECT_FALSE(previewItem(pw, "previewTextCut")->isVisible());
        keepShot(pw, "preview-text-" + scheme);
        QQuickItem* openButton = previewItem(pw, "previewOpen");
        ASSERT_TRUE(openButton);
        // mouseClick takes window coordinates, hence the mapping from a point just inside the
        // button.
        QTest::mouseClick(pw, Qt::LeftButton, {}, openButton->mapToScene(QPointF(10, 10)).toPoint());
        // value(0) gives an empty string when nothing was opened, so a missed click fails the
        // comparison instead of indexing an empty list.
        EXPECT_EQ(opened.value(0), text);
        // Emptied so that index 0 in the dark pass is that pass's own click.
        opened.clear();

        pw = preview(binary);
        EXPECT_EQ(findItem(previewItem(pw, "previewNoKind"), "previewMessage")->property("text").toString(), "No preview for this kind of file.");
        keepShot(pw, "preview-other-" + scheme);

        PreviewService::instance()->close();
        settle(50);
        // Closing is expected to hide the window, not destroy it, as `pw` is still read here.
        EXPECT_FALSE(pw->isVisible());
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

// A screen reader names what the window shows; and each opening starts with
// the keys at the window, so the arrows step through the list even when the
// text of the file shown before had them.
TEST_F(FilePreviewWindowTest, EachOpeningTakesTheKeysAndNamesWhatItShows)
{
    const QString first = put("tide tables.txt", "High water at 06:12.\nLow water at 12:30.\n");
    const QString photo = put("Harbour at dusk.jpg", picture());
    QQuickWindow* w = open(true, "dark");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    state->shell()->setLaunching(false);
    settle(300);
    // (A context object: the service outlives the test.)
    QList<int> steps;
    QObject listening;
    QObject::connect(PreviewService::instance(), &PreviewService::stepRequested, &listening,
                     [&](int delta) { steps << delta; });

    QQuickWindow* pw = preview(first);
    ASSERT_TRUE(pw);
    QQuickItem* text = previewItem(pw, "previewText");
    ASSERT_TRUE(text);
    QAccessible::setActive(true);
    QAccessibleInterface* heardText = QAccessible::queryAccessibleInterface(text);
    ASSERT_TRUE(heardText);
    EXPECT_EQ(heardText->text(QAccessible::Name), "Contents of tide tables.txt");
    // The reader reads the text with the caret: there the arrows are its own.
    text->forceActiveFocus();
    ASSERT_TRUE(text->hasActiveFocus());
    QTest::keyClick(pw, Qt::Key_Down);
    EXPECT_TRUE(steps.isEmpty());
    PreviewService::instance()->close();
    settle(50);

    pw = preview(first);
    ASSERT_TRUE(pw->isVisible());
    EXPECT_FALSE(text->hasActiveFocus()) << "the keys were left in the text";
    QTest::keyClick(pw, Qt::Key_Down);
    QTest::keyClick(pw, Qt::Key_Up);
    EXPECT_EQ(steps, (QList<int>{1, -1}));

    pw = preview(photo);
    QAccessibleInterface* picture = QAccessible::queryAccessibleInterface(previewItem(pw, "previewImage"));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->role(), QAccessible::Graphic);
    EXPECT_EQ(picture->text(QAccessible::Name), "Harbour at dusk.jpg");
    // (The service outlives the test: it is left holding neither a picture
    // nor a text, which a later test's new window would load.)
    preview(put("backup.bin", QByteArray("\x00\x01\x02\x03 data", 9)));
    PreviewService::instance()->close();
    settle(50);
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
    engine.reset();
    stop();
}

} // namespace
