// The studio's preview pane over a real state object, as a person sees it:
// the welcome of an empty document (without and with a brand), the waiting
// view of a first draft, a two-page document in the live page, the pill
// while a draft streams, the HTML listing, the version history with its
// pictures, and the live page as a stop of the keyboard's. Light and dark,
// wide and narrow; set KORVANE_SHOTS_DIR to keep the screenshots.
#include "tests/Shell/ShellWindowFixture.h"

#include "Model/Studio/StudioPageStop.h"
#include "Model/Studio/StudioState.h"
#include "tests/support/WaitUntil.h"

#include <QAccessible>
#include <QQuickView>
#include <QTest>

namespace {

QString document()
{
    QString html = QStringLiteral(
        "<!DOCTYPE html><html><head><title>Q3 brief</title><style>"
        "body{margin:0;font-family:sans-serif}"
        ".page{width:794px;height:1123px;background:white;padding:64px;box-sizing:border-box}"
        "h1{color:#0b3d91;font-size:40px} .kpi{display:inline-block;width:200px;height:90px;margin:8px;"
        "background:#e8f0fe;border-radius:8px}</style></head><body>");
    for (int i = 1; i <= 2; ++i)
        html += QStringLiteral("<section class=\"page\"><h1>Quarterly brief — page %1</h1>"
                               "<p>Revenue grew 12% on the quarter; the new region carried most of it.</p>"
                               "<div class=\"kpi\"></div><div class=\"kpi\"></div><div class=\"kpi\"></div></section>")
                    .arg(i);
    return html + QStringLiteral("</body></html>");
}

class StudioPreviewPaneTest : public ShellWindowTest {
protected:
    void TearDown() override
    {
        view.reset();
        ShellWindowTest::TearDown();
    }

    StudioState* studio() { return state->studio(); }

    QQuickItem* openView(const QString& name, const QString& scheme, QSize size = {1100, 760})
    {
        view.reset();
        if (!state)
            start();
        Vesperin::instance()->setAppearance(scheme);
        view = showKorvaneView(name, state.get(), size);
        if (!view)
            return nullptr;
        view->rootObject()->setProperty("studio", QVariant::fromValue(studio()));
        settle(100);
        return view->rootObject();
    }

    QQuickItem* named(const QString& name) { return findItem(view->rootObject(), name); }
    bool visible(const QString& name)
    {
        QQuickItem* it = named(name);
        return it && it->isVisible();
    }
    QString text(const QString& name) { return named(name) ? named(name)->property("text").toString() : "<missing>"; }

    void shot(const QString& name)
    {
        settle(300);
        keepShot(view.get(), name);
    }
    // Wide and narrow pictures of what the pane shows now.
    void shots(const QString& name)
    {
        view->resize(1100, 760);
        shot(name + "-wide");
        view->resize(640, 700);
        shot(name + "-narrow");
        view->resize(1100, 760);
    }

    // A brand kit from a one-line stylesheet, chosen.
    void chooseBrand()
    {
        const QString css = home.root() + "/in/Acme.css";
        ASSERT_TRUE(writeFile(css, "h1 { color: #0b3d91 } body { font-family: Inter }"));
        studio()->importBrandKitFrom(css);
        ASSERT_TRUE(studio()->brand().has_value());
    }


    std::unique_ptr<QQuickView> view;
};

TEST_F(StudioPreviewPaneTest, EmptyDocumentWelcomesWithWhatToDoNext)
{
    for (const QString& scheme : kSchemes) {
        ASSERT_TRUE(openView("StudioPreviewPane", scheme));
        EXPECT_TRUE(visible("studioPreviewEmpty"));
        EXPECT_FALSE(visible("studioLivePreview"));
        EXPECT_TRUE(visible("studioImportStyleGuide"));
        // A page size can be chosen before any brand: the quieter button.
        EXPECT_TRUE(visible("studioNewDocument"));
        EXPECT_TRUE(named("studioNewDocument")->property("ghost").toBool());
        EXPECT_FALSE(visible("studioEmptyExamples"));
        EXPECT_TRUE(text("studioEmptyExplanation").startsWith("Import a style guide"));
        shots("studio-preview-empty-" + scheme);
    }

    chooseBrand();
    ASSERT_TRUE(openView("StudioPreviewPane", "dark"));
    EXPECT_TRUE(visible("studioNewDocument"));
    EXPECT_FALSE(named("studioNewDocument")->property("ghost").toBool());
    EXPECT_TRUE(visible("studioEmptyExamples"));
    EXPECT_TRUE(text("studioEmptyExplanation").startsWith("Describe the document — "));

    studio()->startNewDocument(QStringLiteral("Q3 brief"), StudioPageSpec {794, 1123, QStringLiteral("A4")});
    settle(50);
    EXPECT_FALSE(visible("studioNewDocument"));
    EXPECT_EQ(text("studioEmptyDocLine"), "Q3 brief — A4");
    EXPECT_TRUE(visible("studioPreviewEmpty"));
    for (const QString& scheme : kSchemes) {
        Vesperin::instance()->setAppearance(scheme);
        shots("studio-preview-empty-brand-" + scheme);
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(StudioPreviewPaneTest, AFirstDraftWaitsThenStreamsWithThePill)
{
    ASSERT_TRUE(openView("StudioPreviewPane", "dark"));
    studio()->setThinking(true);
    settle(50);
    EXPECT_TRUE(visible("studioConjuring"));
    EXPECT_EQ(text("studioConjuringStatus"), "Contacting the engine…");
    EXPECT_FALSE(visible("studioStreamingPill"));
    studio()->setProgress(QStringLiteral("Writing the document…"));
    settle(50);
    EXPECT_EQ(text("studioConjuringStatus"), "Writing the document…");
    for (const QString& scheme : kSchemes) {
        Vesperin::instance()->setAppearance(scheme);
        shots("studio-preview-conjuring-" + scheme);
    }

    // The first partial draft: the live page with the pill.
    studio()->setProgress(QString());
    const QString html = document();
    studio()->setLiveHTML(html.left(html.indexOf("</section>") + 10));
    settle(50);
    EXPECT_TRUE(visible("studioLivePreview"));
    EXPECT_FALSE(visible("studioConjuring"));
    EXPECT_TRUE(visible("studioStreamingPill"));
    EXPECT_EQ(text("studioPillText"), "Writing…");
    studio()->setLiveHTML(html);
    settle(1500);
    for (const QString& scheme : kSchemes) {
        Vesperin::instance()->setAppearance(scheme);
        shots("studio-preview-streaming-" + scheme);
    }

    // The HTML view does not hide a streaming draft.
    view->rootObject()->setProperty("showSource", true);
    settle(50);
    EXPECT_TRUE(visible("studioLivePreview"));
    EXPECT_FALSE(visible("studioSourceListing"));

    // The turn ends with the version: the pill goes, the listing returns.
    studio()->pushVersion(html, QStringLiteral("Built the document — it's in the preview."));
    studio()->setLiveHTML(QString());
    studio()->setThinking(false);
    settle(50);
    EXPECT_FALSE(visible("studioStreamingPill"));
    EXPECT_TRUE(visible("studioSourceListing"));
    EXPECT_EQ(text("studioSourceText"), html);
    for (const QString& scheme : kSchemes) {
        Vesperin::instance()->setAppearance(scheme);
        shots("studio-preview-source-" + scheme);
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(StudioPreviewPaneTest, ADocumentShowsInTheLivePage)
{
    start();
    studio()->pushVersion(document(), QStringLiteral("Built the document — it's in the preview."));
    for (const QString& scheme : kSchemes) {
        ASSERT_TRUE(openView("StudioPreviewPane", scheme));
        EXPECT_TRUE(visible("studioLivePreview"));
        EXPECT_FALSE(visible("studioStreamingPill"));
        QQuickItem* web = named("studioWebView");
        ASSERT_TRUE(web);
        ASSERT_TRUE(waitUntil([&] { return web->property("title").toString() == "Q3 brief"; }, 30000));
        settle(1500);
        shots("studio-preview-document-" + scheme);

        // A revision runs: the pill shows over the page, without a draft yet.
        studio()->setThinking(true);
        studio()->setProgress(QStringLiteral("Analysing the sources…"));
        settle(50);
        EXPECT_TRUE(visible("studioStreamingPill"));
        EXPECT_EQ(text("studioPillText"), "Analysing the sources…");
        shots("studio-preview-revision-" + scheme);
        studio()->setThinking(false);
        studio()->setProgress(QString());
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(StudioPreviewPaneTest, HistoryListsVersionsNewestFirstWithPictures)
{
    start();
    const QString html = document();
    for (int i = 1; i <= 5; ++i) {
        QString v = html;
        v.replace("Quarterly brief", QStringLiteral("Draft %1").arg(i));
        studio()->pushVersion(v, i == 1 ? QStringLiteral("Built the document — it's in the preview.")
                                        : QStringLiteral("Applied %1 edit(s) (v%2).").arg(i - 1).arg(i));
    }
    studio()->showVersion(2);
    for (const QString& scheme : kSchemes) {
        ASSERT_TRUE(openView("StudioHistoryPanel", scheme, {330, 520}));
        ASSERT_TRUE(visible("studioHistoryRow:4"));
        EXPECT_TRUE(visible("studioHistoryRestore:4"));
        EXPECT_FALSE(visible("studioHistoryRestore:2"));
        QQuickItem* top = named("studioHistoryRow:4");
        QQuickItem* bottom = named("studioHistoryRow:0");
        ASSERT_TRUE(top && bottom);
        EXPECT_LT(top->mapToScene({0, 0}).y(), bottom->mapToScene({0, 0}).y());
        ASSERT_TRUE(waitUntil([&] {
            int pictures = 0;
            QList<QQuickItem*> all;
            visibleNamed(view->rootObject(), "studioHistoryPicture", all);
            pictures = int(all.size());
            return pictures == 5;
        }, 90000));
        shot("studio-history-" + scheme);
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// The live page from the keyboard: one stop (the engine's input item inside
// the web view), which a screen reader hears as the preview of the document
// by its name, a document it can scroll; Tab rings it just inside the pane,
// whose edges would cut a ring outside it; a click into the page shows no
// ring. The name follows the document's, and editing by hand says so.
TEST_F(StudioPreviewPaneTest, TheLivePageIsANamedStopRingedFromTheKeys)
{
    start();
    studio()->setDocName(QStringLiteral("Q3 brief"));
    studio()->pushVersion(document(), QStringLiteral("Built the document — it's in the preview."));
    for (const QString& scheme : kSchemes) {
        SCOPED_TRACE(scheme.toStdString());
        ASSERT_TRUE(openView("StudioPreviewPane", scheme));
        QQuickItem* web = named("studioWebView");
        ASSERT_TRUE(web);
        QQuickItem* input = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (QQuickItem* c : web->childItems())
                if (StudioPageStop::isInput(c))
                    input = c;
            return input && web->property("title").toString() == "Q3 brief";
        }, 30000));
        settle(800);
        QAccessibleInterface* stop = QAccessible::queryAccessibleInterface(input);
        ASSERT_TRUE(stop);
        EXPECT_EQ(stop->text(QAccessible::Name), "Preview of Q3 brief");
        EXPECT_EQ(stop->role(), QAccessible::Document);
        EXPECT_EQ(stop->text(QAccessible::Description), "The arrow keys scroll the page");
        EXPECT_TRUE(stop->state().focusable);
        const auto ring = [&]() -> QQuickItem* {
            for (QQuickItem* c : input->childItems())
                if (c->objectName() == "focusRing" && c->isVisible())
                    return c;
            return nullptr;
        };
        EXPECT_FALSE(ring()) << "a ring before the keys came";

        // Tab: the page takes the keys, ringed whole inside the web view.
        QTest::keyClick(view.get(), Qt::Key_Tab);
        settle(200);
        ASSERT_EQ(view->activeFocusItem(), input);
        EXPECT_TRUE(stop->state().focused);
        EXPECT_EQ(stop->focusChild(), stop) << "the focus is told to be elsewhere";
        QQuickItem* shown = ring();
        ASSERT_TRUE(shown) << "no ring on the page";
        const QRectF box = shown->mapRectToScene(QRectF(0, 0, shown->width(), shown->height()));
        EXPECT_TRUE(web->mapRectToScene(QRectF(0, 0, web->width(), web->height())).contains(box));
        shot("studio-preview-page-ringed-" + scheme);

        // The keys elsewhere, the ring goes; a click brings them back
        // into the page, without a ring.
        view->rootObject()->forceActiveFocus();
        settle(100);
        EXPECT_FALSE(ring()) << "a ring with the keys elsewhere";
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, web->mapToScene(QPointF(web->width() / 2, 200)).toPoint());
        settle(200);
        EXPECT_EQ(view->activeFocusItem(), input);
        EXPECT_FALSE(ring()) << "a ring after a click";
    }

    // The name follows the document's; editing by hand says how.
    studio()->setDocName(QStringLiteral("Board pack"));
    studio()->setEditing(true);
    settle(300);
    QQuickItem* input = nullptr;
    for (QQuickItem* c : named("studioWebView")->childItems())
        if (StudioPageStop::isInput(c))
            input = c;
    ASSERT_TRUE(input);
    QAccessibleInterface* stop = QAccessible::queryAccessibleInterface(input);
    EXPECT_EQ(stop->text(QAccessible::Name), "Preview of Board pack");
    EXPECT_TRUE(stop->text(QAccessible::Description).startsWith("Editing by hand")) << stop->text(QAccessible::Description).toStdString();
    studio()->setEditing(false);
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// From the keyboard the history is one list: the keys start on the version
// on show, the arrows walk the rows (newest first) and Return or Space shows
// the row's version.
TEST_F(StudioPreviewPaneTest, HistoryGoesByTheKeys)
{
    start();
    for (int i = 1; i <= 3; ++i)
        studio()->pushVersion(QStringLiteral("<p>Draft %1</p>").arg(i), QStringLiteral("Draft %1").arg(i));
    studio()->showVersion(1);
    ASSERT_TRUE(openView("StudioHistoryPanel", "dark", {330, 520}));
    QQuickItem* rows = named("studioHistoryRows");
    ASSERT_TRUE(rows);
    ASSERT_TRUE(waitUntil([&] { return rows->property("count").toInt() == 3; }));
    rows->forceActiveFocus();
    ASSERT_TRUE(rows->hasActiveFocus());
    EXPECT_EQ(rows->property("currentIndex").toInt(), 1); // v3, v2 (on show), v1
    const auto press = [&](Qt::Key k) {
        QTest::keyClick(view.get(), k);
        settleEvents(60);
    };
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_EQ(studio()->versionIx(), 0);
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    press(Qt::Key_Space);
    EXPECT_EQ(studio()->versionIx(), 2);
    // The row the keys are on rings; Tab goes on to the next row's
    // "Restore", which rings instead.
    const auto ringed = [](QQuickItem* control) {
        for (QQuickItem* c : control ? control->childItems() : QList<QQuickItem*>{})
            if (c->objectName() == "focusRing" && c->isVisible())
                return true;
        return false;
    };
    EXPECT_TRUE(ringed(named("studioHistoryRow:2")));
    press(Qt::Key_Tab);
    ASSERT_TRUE(view->activeFocusItem());
    EXPECT_EQ(view->activeFocusItem()->objectName(), "studioHistoryRestore:1");
    EXPECT_FALSE(ringed(named("studioHistoryRow:2")));
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

} // namespace
