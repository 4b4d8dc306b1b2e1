// Page thumbnails in a real offscreen page: one picture per page with its
// place in the document, a document pictured once, bursts collapsed into the
// newest document, and a page that never loads ending its render.
#include "Model/Studio/StudioPageThumbnails.h"
#include "tests/Studio/StudioStateFixture.h"
#include "tests/support/WaitUntil.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QString pages(int count, int height = 1123, const QString& wrapOpen = {}, const QString& wrapClose = {})
{
    QString html = QStringLiteral("<html><body style=\"margin:0;background:white\">") + wrapOpen;
    for (int i = 0; i < count; ++i)
        html += QStringLiteral("<section style=\"height:%1px;background:hsl(%2,70%,60%)\">Page %3</section>")
                    .arg(height)
                    .arg(i * 90)
                    .arg(i + 1);
    return html + wrapClose + QStringLiteral("</body></html>");
}

StudioPageThumbnails::Timing fast()
{
    StudioPageThumbnails::Timing t;
    t.settle = std::chrono::milliseconds(10);
    return t;
}

} // namespace

TEST(StudioPageThumbnails, AThreePageDocumentGivesThreeThumbnailsInOrder)
{
    StudioPageThumbnails thumbs;
    thumbs.setTiming(fast());
    QSignalSpy finished(&thumbs, &StudioPageThumbnails::finished);
    thumbs.render(pages(3));
    EXPECT_TRUE(thumbs.rendering());
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 1; }, 60000));
    EXPECT_FALSE(thumbs.rendering());
    const auto list = thumbs.thumbs();
    ASSERT_EQ(list.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list[i].id, i);
        EXPECT_DOUBLE_EQ(list[i].frac, 1123.0 * i / 3369.0);
        EXPECT_EQ(list[i].image.width(), 232);
        EXPECT_NEAR(list[i].image.height(), 1123 * 232 / 860, 2);
    }
    // Each picture is its own page (their colours differ).
    EXPECT_NE(list[0].image.pixelColor(100, 100), list[1].image.pixelColor(100, 100));
    EXPECT_EQ(thumbs.rowCount(), 3);
    EXPECT_EQ(thumbs.data(thumbs.index(2), StudioPageThumbnails::ThumbIdRole).toInt(), 2);

    // The document already pictured is not rendered again.
    thumbs.render(pages(3));
    EXPECT_FALSE(thumbs.rendering());
    // An empty document empties the list at once.
    thumbs.render(QString());
    EXPECT_EQ(thumbs.rowCount(), 0);
    EXPECT_FALSE(thumbs.rendering());
}

TEST(StudioPageThumbnails, PagesInsideOneWrapperArePicturedOneByOne)
{
    StudioPageThumbnails thumbs;
    thumbs.setTiming(fast());
    QSignalSpy finished(&thumbs, &StudioPageThumbnails::finished);
    thumbs.render(pages(2, 900, QStringLiteral("<main>"), QStringLiteral("</main>")));
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 1; }, 60000));
    ASSERT_EQ(thumbs.thumbs().size(), 2);
    EXPECT_DOUBLE_EQ(thumbs.thumbs()[1].frac, 0.5);
}

TEST(StudioPageThumbnails, ALoneBlockIsOnePageUnlessItIsAWrapperOrTooTall)
{
    const QString lines = QStringLiteral("<h1>Title</h1><p>One line.</p><p>Another line.</p>");
    struct Case {
        const char* what;
        QString body;
        int pages;
    } cases[] = {
        // An A4 page narrower than the view, with only small blocks inside.
        {"a lone page", QStringLiteral("<section style=\"width:794px;height:1123px\">") + lines + "</section>", 1},
        // A narrow article three pages long is cut into slices.
        {"a long article", QStringLiteral("<article style=\"width:600px;height:3000px\">") + lines + "</article>", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StudioPageThumbnails thumbs;
        thumbs.setTiming(fast());
        QSignalSpy finished(&thumbs, &StudioPageThumbnails::finished);
        thumbs.render(QStringLiteral("<html><body style=\"margin:0;background:white\">") + c.body
                      + QStringLiteral("</body></html>"));
        ASSERT_TRUE(waitUntil([&] { return finished.size() == 1; }, 60000));
        EXPECT_EQ(thumbs.thumbs().size(), c.pages);
    }
}

TEST(StudioPageThumbnails, DocumentsArrivingDuringARenderCollapseIntoTheNewest)
{
    StudioPageThumbnails thumbs;
    thumbs.setTiming(fast());
    QSignalSpy finished(&thumbs, &StudioPageThumbnails::finished);
    thumbs.render(pages(1, 600) + QStringLiteral("<!-- first -->"));
    thumbs.render(pages(2));
    thumbs.render(pages(3));
    thumbs.render(pages(4, 500));
    EXPECT_EQ(thumbs.pendingHTML().value_or(QString()), pages(4, 500));
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 2; }, 90000));
    EXPECT_FALSE(thumbs.rendering());
    EXPECT_EQ(thumbs.currentHTML(), pages(4, 500));
    EXPECT_EQ(thumbs.thumbs().size(), 4);
    QTest::qWait(200);
    EXPECT_EQ(finished.size(), 2);
}

// A page that never finishes loading ends the render with no pictures
// instead of leaving the renderer busy; the next document renders.
TEST(StudioPageThumbnails, APageThatNeverLoadsEndsTheRender)
{
    StudioPageThumbnails thumbs;
    StudioPageThumbnails::Timing timing = fast();
    timing.load = std::chrono::milliseconds(1);
    thumbs.setTiming(timing);
    QSignalSpy finished(&thumbs, &StudioPageThumbnails::finished);
    thumbs.render(pages(2));
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 1; }, 20000));
    EXPECT_FALSE(thumbs.rendering());
    EXPECT_EQ(thumbs.rowCount(), 0);

    StudioPageThumbnails later;
    later.setTiming(fast());
    QSignalSpy laterFinished(&later, &StudioPageThumbnails::finished);
    later.render(pages(2));
    ASSERT_TRUE(waitUntil([&] { return laterFinished.size() == 1; }, 60000));
    EXPECT_EQ(later.rowCount(), 2);
}

TEST(StudioPageThumbnails, MeasurementAnswersThatAreNotPagesGiveNothing)
{
    EXPECT_FALSE(StudioPageThumbnails::parseMeasure(QVariant()));
    EXPECT_FALSE(StudioPageThumbnails::parseMeasure(QStringLiteral("oops")));
    EXPECT_FALSE(StudioPageThumbnails::parseMeasure(QStringLiteral("{\"height\":10,\"pages\":[]}")));
    EXPECT_FALSE(StudioPageThumbnails::parseMeasure(QStringLiteral("{\"pages\":[{\"top\":0,\"h\":5}]}")));
    const auto m = StudioPageThumbnails::parseMeasure(QStringLiteral("{\"height\":20,\"pages\":[{\"top\":0},{\"top\":10,\"h\":6}]}"));
    ASSERT_TRUE(m);
    ASSERT_EQ(m->pages.size(), 2);
    EXPECT_EQ(m->pages[0].second, 0); // a missing height counts as 0
}

class StudioPageThumbnailsFollow : public StudioStateTest {};

// Following a studio: the version on show is pictured, a streamed draft is not.
TEST_F(StudioPageThumbnailsFollow, TheVersionOnShowIsPicturedNotTheDraft)
{
    StudioPageThumbnails thumbs;
    thumbs.setTiming(fast());
    QSignalSpy finished(&thumbs, &StudioPageThumbnails::finished);
    st->pushVersion(pages(2), QStringLiteral("Built (v1)."));
    thumbs.setStudio(st.get());
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 1; }, 60000));
    EXPECT_EQ(thumbs.rowCount(), 2);
    st->setThinking(true);
    st->setLiveHTML(pages(3));
    QTest::qWait(100);
    EXPECT_FALSE(thumbs.rendering());
    st->pushVersion(pages(3), QStringLiteral("Rebuilt (v2)."));
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 2; }, 60000));
    EXPECT_EQ(thumbs.rowCount(), 3);
}
