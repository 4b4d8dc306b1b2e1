// The studio screen inside the main window: a blank studio with only the
// Projects pill, a document with versions (the summary line, the version
// steps, the page navigator with its pages and the "Add a page" picker),
// manual editing freezing the toolbar, a slide deck's picker and the waiting
// view. Light and dark, wide and narrow; set KORVANE_SHOTS_DIR to keep the
// screenshots.
#include "tests/Shell/ShellWindowFixture.h"

#include "Model/Studio/BrandKitStore.h"
#include "Model/Studio/StudioPageStop.h"
#include "Model/Studio/StudioPageThumbnails.h"
#include "Model/Studio/StudioProjectStore.h"
#include "Model/Studio/StudioScreenController.h"
#include "Model/Studio/StudioState.h"
#include "Model/Studio/StudioWebView.h"
#include "tests/support/Contrast.h"
#include "tests/support/HeardAlerts.h"
#include "tests/support/WaitUntil.h"

#include <QKeyEvent>
#include <QPainter>
#include <QQmlComponent>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

namespace {

QString page(int n)
{
    return QStringLiteral("<!DOCTYPE html><html><head><title>Quarterly report</title></head><body>"
                          "<section class=\"page\"><h1>Quarterly report</h1><p>Draft %1</p></section></body></html>")
        .arg(n);
}

class StudioScreenTest : public ShellWindowTest {
protected:
    StudioState& studio() { return *state->studio(); }
    StudioScreenController* controller()
    {
        QQuickItem* screen = item("studioScreen");
        return screen ? qobject_cast<StudioScreenController*>(screen->property("controller").value<QObject*>()) : nullptr;
    }

    void click(const QString& name)
    {
        QQuickItem* it = item(name);
        ASSERT_TRUE(it) << name.toStdString();
        QTest::mouseClick(window(), Qt::LeftButton, {}, it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint());
        settle(250);
    }
    // The screen offers the start sheet on its first showing; these tests
    // work on the document behind it.
    void dismissFirstRunSheets(StudioScreenController* c)
    {
        c->setShowStart(false);
        c->setShowNewDoc(false);
        settle(400);
    }
    bool shownItem(const QString& name) { return item(name) && item(name)->isVisible(); }
    // The studio screen in `scheme` with the fixture document and its
    // first-run sheets put away; nothing when the screen does not come up.
    QQuickWindow* openWithDocument(const QString& scheme)
    {
        QQuickWindow* w = openOnScreen("studio", scheme);
        if (w) {
            document();
            settle(800);
        }
        if (!w || !controller()) {
            ADD_FAILURE() << g_shellWarnings.join("\n").toStdString();
            return nullptr;
        }
        dismissFirstRunSheets(controller());
        return w;
    }
    // Types into the focused field, key by key (any character).
    void typeText(const QString& text)
    {
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(window(), &press);
            QCoreApplication::sendEvent(window(), &release);
        }
        settle(50);
    }
    QString text(const QString& name) { return item(name) ? item(name)->property("text").toString() : "<missing>"; }
    // A screen reader's press on the control of that object name.
    void pressByReader(const QString& name)
    {
        QQuickItem* it = item(name);
        ASSERT_TRUE(it) << name.toStdString();
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(it);
        ASSERT_TRUE(iface && iface->actionInterface()) << name.toStdString();
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        settle(300);
    }
    // The engine's input item in the live page, once the page is up.
    QQuickItem* pageInput()
    {
        QQuickItem* input = nullptr;
        waitUntil([&] {
            QQuickItem* web = item("studioWebView");
            for (QQuickItem* c : web && web->isVisible() ? web->childItems() : QList<QQuickItem*>{})
                if (StudioPageStop::isInput(c))
                    input = c;
            return input != nullptr;
        }, 30000);
        return input;
    }
    // Saved documents, newest last, the first of them a template; the last
    // one is open.
    void savedProjects(const QStringList& names)
    {
        studio().prepare();
        for (const QString& name : names) {
            studio().startNewDocument(name, StudioPageSpec{794, 1123, QStringLiteral("A4")});
            studio().pushVersion(page(1), QStringLiteral("First draft"));
        }
        for (const StudioProject& p : studio().projectList())
            if (p.name == names.first())
                studio().toggleTemplate(p.id);
        settle(400);
    }

    // An imported brand, a page size, two sources and three versions, the
    // second on show.
    void document(const QString& label = QStringLiteral("A4"), double w = 794, double h = 1123)
    {
        const QString css = home.root() + "/in/Acme.css";
        ASSERT_TRUE(writeFile(css, "body { color: #1f3a5f; font-family: Inter } h1 { color: #e4572e }"));
        ASSERT_TRUE(BrandKitStore::importKit(css, BrandKitStore::defaultRoot()).has_value());
        studio().prepare();
        studio().startNewDocument(QStringLiteral("Quarterly report"), StudioPageSpec{w, h, label});
        studio().addSource(fileEntry(home.home() + "/Documents/sales 2025.xlsx"));
        studio().addSource(fileEntry(home.home() + "/Documents/board minutes.pdf"));
        for (int i = 1; i <= 3; ++i)
            studio().pushVersion(page(i), QStringLiteral("Version note %1").arg(i));
        studio().showVersion(1);
    }

    // Three rendered pages as the preview would hand them over, the second
    // one missing (its picture failed).
    QList<StudioPageThumb> thumbs()
    {
        QList<StudioPageThumb> out;
        for (int id : {0, 2, 3}) {
            QImage img(232, 328, QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter p(&img);
            p.fillRect(20, 24, 120, 14, QColor(0x1f, 0x3a, 0x5f));
            p.fillRect(20, 48, 70, 6, QColor(0xe4, 0x57, 0x2e));
            for (int line = 0; line < 12; ++line)
                p.fillRect(20, 70 + line * 14, 190 - (line % 3) * 30, 5, QColor(200, 200, 200));
            p.end();
            const QString path = home.root() + QStringLiteral("/thumbs/page-%1.png").arg(id);
            QDir().mkpath(QFileInfo(path).path());
            EXPECT_TRUE(img.save(path));
            out << StudioPageThumb{id, QUrl::fromLocalFile(path).toString(), id / 4.0};
        }
        return out;
    }
};

} // namespace

TEST_F(StudioScreenTest, BlankStudioShowsOnlyTheProjectsPill)
{
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openOnScreen("studio", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        ASSERT_TRUE(shownItem("studioScreen")) << g_shellWarnings.join("\n").toStdString();
        EXPECT_TRUE(shownItem("studioProjectsPill"));
        EXPECT_FALSE(shownItem("studioVersionCluster"));
        EXPECT_FALSE(shownItem("studioEditPill"));
        EXPECT_FALSE(shownItem("studioNewPill"));
        EXPECT_FALSE(shownItem("studioNavigatorColumn"));
        EXPECT_EQ(text("studioHeaderLine"), "No brand imported");
        // No saved project: the pill has no number.
        EXPECT_FALSE(shownItem("pillCount"));
        EXPECT_EQ(item("studioTitleField")->property("placeholderText").toString(), "Untitled document");
        shots(w, "studio-blank-" + scheme);
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

// The toolbar's words are readable on its own surface, in light and dark:
// the title field's "Untitled document", the summary line under it, and the
// saved projects' count on the Projects pill (at least 4.5 to 1 against the
// bar as it is drawn).
TEST_F(StudioScreenTest, TheToolbarsWordsAreReadableOnIt)
{
    for (const QString& scheme : kSchemes) {
        SCOPED_TRACE(scheme.toStdString());
        QQuickWindow* w = openOnScreen("studio", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        StudioScreenController* c = controller();
        ASSERT_TRUE(c);
        dismissFirstRunSheets(c);
        QQuickItem* bar = item("studioToolbar");
        ASSERT_TRUE(bar && bar->isVisible());
        QTest::mouseMove(w, QPoint(w->width() / 2, w->height() - 10));
        settle(300);
        const QImage shot = w->grabWindow();
        ASSERT_FALSE(shot.isNull());
        const qreal ratio = w->effectiveDevicePixelRatio();
        // The bar beside the title block, clear of any word.
        const QPointF clear = bar->mapToScene(QPointF(bar->width() / 2, 3));
        const QColor surface = shot.pixelColor(QPoint(int(clear.x() * ratio), int(clear.y() * ratio)));

        QQuickItem* title = item("studioTitleField");
        ASSERT_TRUE(title);
        EXPECT_EQ(title->property("text").toString(), "");
        EXPECT_GE(contrastRatio(title->property("placeholderTextColor").value<QColor>(), surface), 4.5)
            << "\"Untitled document\" on " << surface.name().toStdString();
        QQuickItem* line = item("studioHeaderLine");
        ASSERT_TRUE(line);
        EXPECT_EQ(line->property("text").toString(), "No brand imported");
        EXPECT_GE(contrastRatio(line->property("color").value<QColor>(), surface), 4.5)
            << "the summary line on " << surface.name().toStdString();
        QQuickItem* count = item("pillCount");
        ASSERT_TRUE(count);
        EXPECT_GE(contrastRatio(count->property("color").value<QColor>(), surface), 4.5)
            << "the projects' count on " << surface.name().toStdString();
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

TEST_F(StudioScreenTest, DocumentWithVersionsStepsAndListsItsPages)
{
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openOnScreen("studio", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        StudioScreenController* c = controller();
        ASSERT_TRUE(c) << g_shellWarnings.join("\n").toStdString();
        dismissFirstRunSheets(c);
        document();
        settle(50);

        EXPECT_EQ(text("studioHeaderLine"), QString::fromUtf8("A4 · Brand: Acme · 2 source files"));
        EXPECT_EQ(text("studioVersionLabel"), "v2/3");
        EXPECT_EQ(item("studioTitleField")->property("text").toString(), "Quarterly report");
        EXPECT_TRUE(shownItem("studioNewPill"));
        // While the version on show is pictured, the navigator waits.
        EXPECT_TRUE(shownItem("studioNavigatorColumn"));
        EXPECT_TRUE(shownItem("studioNavigatorSpinner"));
        EXPECT_FALSE(shownItem("studioNavigatorHint"));

        // Then it lists its pages: the fixture has one.
        auto* renderer = c->findChild<StudioPageThumbnails*>();
        ASSERT_TRUE(renderer);
        ASSERT_TRUE(waitUntil([&] { return !renderer->rendering() && !renderer->pendingHTML(); }, 30000));
        settle(100);
        EXPECT_TRUE(shownItem("studioPage:1"));
        EXPECT_TRUE(shownItem("studioPageList"));
        EXPECT_FALSE(item("studioPage:2"));

        // A page whose picture failed is left out; the others keep their numbers.
        c->setPages(thumbs());
        settle(300);
        EXPECT_TRUE(item("studioPage:1") && item("studioPage:3") && item("studioPage:4"));
        EXPECT_FALSE(item("studioPage:2"));
        shots(w, "studio-document-" + scheme);
        // A page thumbnail scrolls the preview's page there.
        QQuickItem* preview = item("studioPreviewSlot")->property("item").value<QQuickItem*>();
        ASSERT_TRUE(preview) << qmlProblems().join("\n").toStdString();
        auto* web = preview->property("web").value<StudioWebView*>();
        ASSERT_TRUE(web);
        QSignalSpy scroll(c, &StudioScreenController::scrollRequested);
        QSignalSpy scripts(web, &StudioWebView::scriptRequested);
        click("studioPage:3");
        ASSERT_EQ(scroll.count(), 1);
        EXPECT_DOUBLE_EQ(scroll.first().first().toDouble(), 0.5);
        QStringList scrolls;
        for (const QList<QVariant>& call : scripts)
            if (call.first().toString().contains("window.scrollTo({top:"))
                scrolls << call.first().toString();
        ASSERT_EQ(scrolls.size(), 1) << "the page is told to scroll";
        EXPECT_TRUE(scrolls.first().contains("document.body.scrollHeight * 0.5")) << scrolls.first().toStdString();

        // Beside the sidebar the row runs out of room: the pills keep their
        // symbols and drop their labels; a wide window shows the labels.
        w->resize(880, 760);
        shot(w, "studio-document-tight-" + scheme);
        EXPECT_TRUE(item("studioExportPDFPill")->property("compact").toBool());
        w->resize(1900, 1000);
        settle(200);
        shot(w, "studio-document-roomy-" + scheme);
        EXPECT_FALSE(item("studioExportPDFPill")->property("compact").toBool());
        EXPECT_GE(item("studioTitleField")->width(), 160);
        w->resize(1320, 880);
        settle(800);

        // Previous, then next twice to the newest.
        click("studioPreviousVersion");
        EXPECT_EQ(studio().versionIx(), 0);
        EXPECT_FALSE(item("studioPreviousVersion")->isEnabled());
        click("studioNextVersion");
        click("studioNextVersion");
        EXPECT_EQ(studio().versionIx(), 2);
        EXPECT_EQ(text("studioVersionLabel"), "v3/3");
        EXPECT_FALSE(item("studioNextVersion")->isEnabled());

        // The Preview / HTML switch and the navigator toggle.
        click("studioSourceChip");
        EXPECT_TRUE(c->showSource());
        click("studioPreviewChip");
        EXPECT_FALSE(c->showSource());
        click("studioNavigatorToggle");
        EXPECT_FALSE(shownItem("studioNavigatorColumn"));
        click("studioNavigatorToggle");
        EXPECT_TRUE(shownItem("studioNavigatorColumn"));

        // The picker: eight pages, document pages first on an A4 page.
        click("studioAddPage");
        ASSERT_TRUE(c->showTemplates());
        settle(200);
        EXPECT_EQ(countShown("studioTemplate:"), 8);
        QQuickItem* cover = shown("studioTemplate:cover");
        QQuickItem* slide = shown("studioTemplate:slide-title");
        ASSERT_TRUE(cover && slide);
        EXPECT_LT(cover->mapToScene({0, 0}).y(), slide->mapToScene({0, 0}).y());
        shots(w, "studio-picker-" + scheme);
        QSignalSpy chosen(item("studioScreen"), SIGNAL(templatePageRequested(QString)));
        click("studioTemplate:cover");
        EXPECT_FALSE(c->showTemplates());
        ASSERT_EQ(chosen.count(), 1);
        EXPECT_EQ(chosen.first().first().toString(), "cover");

        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

// A document longer than the navigator: from "Add a page", Tab reaches
// each page in turn, scrolled into view whole (ringed where it can be
// seen) down to the last, and Shift+Tab brings each back on the way up.
TEST_F(StudioScreenTest, TabBringsEachPageOfTheNavigatorIntoView)
{
    QQuickWindow* w = openWithDocument("light");
    ASSERT_TRUE(w);
    w->resize(1320, 640);
    StudioScreenController* c = controller();
    auto* renderer = c->findChild<StudioPageThumbnails*>();
    ASSERT_TRUE(renderer);
    ASSERT_TRUE(waitUntil([&] { return !renderer->rendering() && !renderer->pendingHTML(); }, 30000));
    const QList<StudioPageThumb> three = thumbs();
    QList<StudioPageThumb> pages;
    for (int id = 0; id < 9; ++id)
        pages << StudioPageThumb{id, three.first().image, id / 9.0};
    c->setPages(pages);
    settle(300);
    QQuickItem* list = item("studioPageList");
    ASSERT_TRUE(list && list->isVisible());
    const auto inView = [&](QQuickItem* at) {
        const QRectF box = at->mapRectToItem(list, QRectF(0, 0, at->width(), at->height()));
        return QRectF(0, 0, list->width(), list->height()).contains(box.adjusted(0.5, 0.5, -0.5, -0.5));
    };
    item("studioAddPage")->forceActiveFocus(Qt::TabFocusReason);
    settle(100);
    for (int n = 1; n <= 9; ++n) {
        pressKey(Qt::Key_Tab);
        ASSERT_EQ(keysOn(), QStringLiteral("studioPage:%1").arg(n));
        EXPECT_TRUE(inView(window()->activeFocusItem())) << "page " << n << " is out of view";
    }
    EXPECT_GT(list->property("contentY").toReal(), 0) << "nothing needed scrolling, the test shows nothing";
    for (int n = 8; n >= 1; --n) {
        pressKey(Qt::Key_Tab, Qt::ShiftModifier);
        ASSERT_EQ(keysOn(), QStringLiteral("studioPage:%1").arg(n));
        EXPECT_TRUE(inView(window()->activeFocusItem())) << "page " << n << " is out of view on the way back";
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(StudioScreenTest, ManualEditingFreezesTheToolbar)
{
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openWithDocument(scheme);
        ASSERT_TRUE(w);
        StudioScreenController* c = controller();
        QSignalSpy edit(item("studioScreen"), SIGNAL(editingToggleRequested()));
        click("studioEditPill");
        EXPECT_EQ(edit.count(), 1);
        c->setEditing(true); // the preview turned editing on
        settle(200);
        for (const char* name : {"studioProjectsPill", "studioPreviousVersion", "studioNextVersion",
                                 "studioVersionHistory", "studioPreviewChip", "studioExportPDFPill",
                                 "studioExportHTMLPill", "studioNewPill"})
            EXPECT_FALSE(item(name)->isEnabled()) << name;
        EXPECT_TRUE(item("studioEditPill")->isEnabled());
        EXPECT_TRUE(item("studioNavigatorToggle")->isEnabled());
        shots(w, "studio-editing-" + scheme);

        // A turn starts: editing ends unsaved and only Edit is off.
        QSignalSpy abandoned(item("studioScreen"), SIGNAL(editingAbandoned()));
        studio().setThinking(true);
        settle(200);
        EXPECT_EQ(abandoned.count(), 1);
        EXPECT_FALSE(c->editing());
        EXPECT_FALSE(item("studioEditPill")->isEnabled());
        EXPECT_TRUE(item("studioExportPDFPill")->isEnabled());
        EXPECT_EQ(studio().versions().size(), 3);
        studio().setThinking(false);
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

TEST_F(StudioScreenTest, SlideDeckPickerListsTheSlidesFirst)
{
    QQuickWindow* w = openOnScreen("studio", "dark");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    document(QStringLiteral("16:9 slides"), 1280, 720);
    settle(200);
    controller()->openTemplates();
    settle(300);
    QQuickItem* cover = shown("studioTemplate:cover");
    QQuickItem* slide = shown("studioTemplate:slide-title");
    ASSERT_TRUE(cover && slide);
    EXPECT_LT(slide->mapToScene({0, 0}).y(), cover->mapToScene({0, 0}).y());
    shots(w, "studio-picker-slides-dark");
}

TEST_F(StudioScreenTest, WaitingViewShowsTheProgressLineAndAWaitingLine)
{
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openOnScreen("studio", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nimport Korvane.Studio\n"
                          "StudioConjuring { objectName: \"testConjuring\"; anchors.fill: parent }",
                          QUrl::fromLocalFile(home.root() + "/StudioConjuringTest.qml"));
        ASSERT_TRUE(component.isReady()) << component.status() << component.errorString().toStdString();
        QQuickItem* host = item("studioPreviewSlot");
        ASSERT_TRUE(host);
        auto* view = qobject_cast<QQuickItem*>(component.create());
        ASSERT_TRUE(view);
        view->setParentItem(host);
        settle(100);
        EXPECT_EQ(text("studioConjuringStatus"), QString::fromUtf8("Contacting the engine…"));
        EXPECT_TRUE(text("studioConjuringLine").endsWith(QChar(0x2026)));
        view->setProperty("caption", QString::fromUtf8("Reading 2 sources…"));
        settle(100);
        EXPECT_EQ(text("studioConjuringStatus"), QString::fromUtf8("Reading 2 sources…"));
        shots(w, "studio-waiting-" + scheme);
        delete view;
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

TEST_F(StudioScreenTest, ManualEditorAppliesTheSourceDraftOrDiscards)
{
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openWithDocument(scheme);
        ASSERT_TRUE(w);
        StudioScreenController* c = controller();
        EXPECT_FALSE(shownItem("studioEditorPanel"));

        // Editing starts on the rendered page, with the source of the version
        // on show in the editor and nothing to apply yet.
        c->showHTMLSource();
        click("studioEditPill");
        ASSERT_TRUE(studio().editing());
        EXPECT_FALSE(c->showSource());
        EXPECT_TRUE(shownItem("studioEditorPanel"));
        EXPECT_EQ(text("studioEditorSource"), studio().html());
        EXPECT_TRUE(item("studioEditorApply")->property("disabled").toBool());
        shots(w, "studio-editor-" + scheme);

        // Discard (the button, then the close cross) keeps the versions as
        // they were.
        for (const char* name : {"studioEditorDiscard", "studioEditorClose"}) {
            if (!studio().editing())
                click("studioEditPill");
            ASSERT_TRUE(studio().editing()) << name;
            click(name);
            EXPECT_FALSE(studio().editing()) << name;
            EXPECT_FALSE(shownItem("studioEditorPanel")) << name;
            EXPECT_EQ(studio().versions().size(), 3) << name;
        }

        // Typing into the source enables Apply; a blank draft does not.
        click("studioEditPill");
        QQuickItem* source = item("studioEditorSource");
        ASSERT_TRUE(source);
        source->forceActiveFocus();
        QTest::keyClick(window(), Qt::Key_End, Qt::ControlModifier);
        typeText("<!-- checked -->");
        settle(100);
        EXPECT_TRUE(studio().htmlDraft().endsWith("<!-- checked -->"));
        EXPECT_FALSE(item("studioEditorApply")->property("disabled").toBool());
        const QString typed = studio().htmlDraft();
        // Tab leaves the source for the next control and Shift+Tab comes
        // back, the source as it was; a screen reader hears it by its name.
        pressKey(Qt::Key_Tab);
        EXPECT_NE(keysOn(), "studioEditorSource");
        EXPECT_EQ(studio().htmlDraft(), typed) << "Tab was typed into the source";
        pressKey(Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(keysOn(), "studioEditorSource");
        pressKey(Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(keysOn(), "studioEditorApply");
        EXPECT_EQ(studio().htmlDraft(), typed);
        EXPECT_EQ(keysHeard(), std::make_pair(QAccessible::Role::Button, QStringLiteral("Apply")));
        source->forceActiveFocus();
        EXPECT_EQ(keysHeard().second, "HTML source");
        studio().setHtmlDraft(QStringLiteral("  \n "));
        settle(50);
        EXPECT_TRUE(item("studioEditorApply")->property("disabled").toBool());
        studio().setHtmlDraft(typed);
        settle(50);
        click("studioEditorApply");
        EXPECT_FALSE(studio().editing());
        // The second of three versions was on show: the draft replaces the
        // third, and the note counts the versions held before it.
        ASSERT_EQ(studio().versions().size(), 3);
        EXPECT_EQ(studio().versionIx(), 2);
        EXPECT_EQ(studio().html(), typed);
        EXPECT_EQ(studio().versionNotes().last(), "HTML source edit applied (v3).");
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

// The projects drawer by the keys: opened from the Projects button by
// Return it takes the keys on its first control, ringed; Escape closes it
// and hands them back to the button. Opened by a click, it leaves them.
TEST_F(StudioScreenTest, TheProjectsDrawerTakesTheKeysWhenOpenedByThemAndEscapeClosesIt)
{
    QQuickWindow* w = openOnScreen("studio", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    StudioScreenController* c = controller();
    ASSERT_TRUE(c) << g_shellWarnings.join("\n").toStdString();
    dismissFirstRunSheets(c);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first opening" : "again");
        ASSERT_TRUE(shownItem("studioProjectsPill"));
        QQuickItem* pill = item("studioProjectsPill");
        pill->forceActiveFocus(Qt::TabFocusReason);
        settle(100);
        pressKey(Qt::Key_Return);
        settle(300);
        ASSERT_TRUE(c->showProjects());
        EXPECT_EQ(keysOn(), "studioDrawerNew");
        EXPECT_TRUE(keysRinged());
        pressKey(Qt::Key_Escape);
        settle(300);
        EXPECT_FALSE(c->showProjects());
        EXPECT_EQ(keysOn(), "studioProjectsPill");
        EXPECT_TRUE(keysRinged());
    }
    click("studioProjectsPill");
    settle(300);
    ASSERT_TRUE(c->showProjects());
    EXPECT_NE(keysOn(), "studioDrawerNew");
    click("studioDrawerClose");
    EXPECT_FALSE(c->showProjects());
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(StudioScreenTest, ProjectsDrawerListsTemplatesFirstAndActsOnItsRows)
{
    for (const QString& scheme : kSchemes) {
        QDir(StudioProjectStore::root()).removeRecursively(); // each round starts with no saved project
        QQuickWindow* w = openOnScreen("studio", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        StudioScreenController* c = controller();
        ASSERT_TRUE(c) << g_shellWarnings.join("\n").toStdString();
        dismissFirstRunSheets(c);

        // No saved project: the header, the rule and the note.
        click("studioProjectsPill");
        ASSERT_TRUE(c->showProjects());
        settle(300);
        EXPECT_TRUE(shownItem("studioDrawerEmpty"));
        EXPECT_FALSE(shownItem("studioDrawerList"));
        click("studioDrawerClose");
        EXPECT_FALSE(c->showProjects());
        EXPECT_FALSE(c->showNewDoc());

        // Three saved documents, the first a template; the last is open.
        studio().prepare();
        for (const QString& name : {QStringLiteral("Brand book"), QStringLiteral("Board pack"),
                                    QStringLiteral("Quarterly report")}) {
            studio().startNewDocument(name, StudioPageSpec{794, 1123, QStringLiteral("A4")});
            studio().pushVersion(page(1), QStringLiteral("First draft"));
        }
        studio().pushVersion(page(2), QStringLiteral("Second draft"));
        const auto idOf = [&](const QString& name) {
            for (const StudioProject& p : studio().projectList())
                if (p.name == name)
                    return p.id;
            return QString();
        };
        ASSERT_FALSE(idOf("Brand book").isEmpty());
        studio().toggleTemplate(idOf("Brand book"));
        settle(400); // the toolbar lays out the document's commands
        click("studioProjectsPill");
        settle(300);
        ASSERT_TRUE(shownItem("studioDrawerList"));
        const auto top = [&](const QString& name) {
            QQuickItem* it = item(name);
            return it ? it->mapToScene({0, 0}).y() : -1.0;
        };
        const QStringList order{"studioDrawerSection:TEMPLATES", "studioDrawerRow:Brand book",
                                "studioDrawerSection:PROJECTS", "studioDrawerRow:Quarterly report",
                                "studioDrawerRow:Board pack"};
        for (int i = 1; i < order.size(); ++i)
            EXPECT_LT(top(order[i - 1]), top(order[i])) << order[i - 1].toStdString() << " above " << order[i].toStdString();
        QQuickItem* open = item("studioDrawerRow:Quarterly report");
        ASSERT_TRUE(open);
        EXPECT_TRUE(findItem(open, "studioDrawerCurrent")->isVisible());
        EXPECT_FALSE(findItem(item("studioDrawerRow:Board pack"), "studioDrawerCurrent")->isVisible());
        EXPECT_TRUE(findItem(open, "studioDrawerMeta")->property("text").toString().startsWith(QString::fromUtf8("v2 · A4 · ")));
        shots(w, "studio-drawer-" + scheme);

        // A template's menu offers a new document from it; a project's does not.
        click("studioDrawerMenu:Brand book");
        EXPECT_TRUE(shownItem("menuEntry:New document from this template"));
        EXPECT_TRUE(shownItem("menuEntry:Remove from templates"));
        QTest::keyClick(window(), Qt::Key_Escape);
        settle(200);
        click("studioDrawerMenu:Board pack");
        EXPECT_FALSE(shownItem("menuEntry:New document from this template"));
        EXPECT_TRUE(shownItem("menuEntry:Save as template"));
        if (scheme == "dark")
            shot(w, "studio-drawer-menu-dark");

        // Rename: Return with only spaces changes nothing; a name renames.
        click("menuEntry:Rename…");
        ASSERT_TRUE(shownItem("studioRenameProjectField"));
        EXPECT_EQ(item("studioRenameProjectField")->property("text").toString(), "Board pack");
        QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
        typeText("   ");
        QTest::keyClick(window(), Qt::Key_Return);
        settle(300);
        EXPECT_FALSE(shownItem("studioRenameProjectField"));
        EXPECT_FALSE(idOf("Board pack").isEmpty());
        click("studioDrawerMenu:Board pack");
        click("menuEntry:Rename…");
        QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
        typeText("Board pack — March");
        QTest::keyClick(window(), Qt::Key_Return);
        settle(300);
        EXPECT_FALSE(idOf("Board pack — March").isEmpty());
        EXPECT_TRUE(item("studioDrawerRow:Board pack — March"));

        // Deleting the open project removes its row at once, empties the
        // preview and leaves the drawer open.
        click("studioDrawerMenu:Quarterly report");
        click("menuEntry:Delete project");
        EXPECT_TRUE(idOf("Quarterly report").isEmpty());
        EXPECT_FALSE(item("studioDrawerRow:Quarterly report"));
        EXPECT_TRUE(studio().html().isEmpty());
        EXPECT_TRUE(c->showProjects());

        // A row opens its project and closes the drawer; New asks for the
        // new-document sheet.
        click("studioDrawerRow:Board pack — March");
        EXPECT_EQ(studio().docName(), QString::fromUtf8("Board pack — March"));
        EXPECT_FALSE(c->showProjects());
        click("studioProjectsPill");
        click("studioDrawerNew");
        EXPECT_FALSE(c->showProjects());
        EXPECT_TRUE(c->showNewDoc());
        c->setShowNewDoc(false);
        settle(200);
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

// The drawer's rows by the keys: Tab comes from the header to the list, on
// the open project's row, ringed and heard as an item of the list by its
// name; Up and Down walk the rows over the group labels, Home and End go to
// the ends; Return, Space or a screen reader's press opens the row's
// project, the drawer closes and the keys go on into the opened document
// (to a page to add: no engine can write here), ringed. A command of a row's
// menu that leaves the drawer open keeps them on the rows.
TEST_F(StudioScreenTest, TheProjectsDrawerRowsGoByTheKeysAndOpenTheirProject)
{
    QDir(StudioProjectStore::root()).removeRecursively();
    QQuickWindow* w = openOnScreen("studio", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    StudioScreenController* c = controller();
    ASSERT_TRUE(c) << g_shellWarnings.join("\n").toStdString();
    dismissFirstRunSheets(c);
    // TEMPLATES, Brand book, PROJECTS, Quarterly report (open), Board pack.
    savedProjects({"Brand book", "Board pack", "Quarterly report"});
    ASSERT_EQ(studio().docName(), "Quarterly report");

    const auto openByKeys = [&] {
        item("studioProjectsPill")->forceActiveFocus(Qt::TabFocusReason);
        settle(100);
        pressKey(Qt::Key_Return);
        settle(300);
        ASSERT_TRUE(c->showProjects());
        ASSERT_EQ(keysOn(), "studioDrawerNew");
        pressKey(Qt::Key_Tab);
        ASSERT_EQ(keysOn(), "studioDrawerClose");
        pressKey(Qt::Key_Tab);
    };
    const auto keysOnRow = [&](const QString& name) {
        EXPECT_EQ(keysOn(), "studioDrawerRow:" + name);
        EXPECT_TRUE(keysRinged()) << name.toStdString();
        EXPECT_EQ(keysHeard(), std::make_pair(QAccessible::Role::ListItem, name));
    };

    openByKeys();
    keysOnRow("Quarterly report");
    shot(w, "studio-drawer-row-keys-light");
    const struct {
        Qt::Key key;
        const char* to;
    } walk[] = {{Qt::Key_Up, "Brand book"},       {Qt::Key_Up, "Brand book"},     {Qt::Key_Down, "Quarterly report"},
                {Qt::Key_Down, "Board pack"},     {Qt::Key_Down, "Board pack"},   {Qt::Key_Home, "Brand book"},
                {Qt::Key_End, "Board pack"}};
    for (const auto& step : walk) {
        SCOPED_TRACE(QKeySequence(step.key).toString().toStdString() + " to " + step.to);
        pressKey(step.key);
        keysOnRow(step.to);
    }
    // Tab goes on to the row's menu button.
    pressKey(Qt::Key_Tab);
    EXPECT_EQ(keysName(), "More for Board pack");
    pressKey(Qt::Key_Tab, Qt::ShiftModifier);
    keysOnRow("Board pack");

    // Each way of opening, each on another project: Return on the row the
    // keys were left on, Space on the first row, and a screen reader's press
    // on a row the keys are not on.
    const struct {
        const char* how;
        Qt::Key move;
        const char* project;
    } opens[] = {{"Return", Qt::Key_unknown, "Board pack"},
                 {"Space", Qt::Key_Home, "Brand book"},
                 {"reader", Qt::Key_unknown, "Quarterly report"}};
    for (const auto& o : opens) {
        SCOPED_TRACE(o.how);
        const QString how = QString::fromLatin1(o.how);
        const QString row = QStringLiteral("studioDrawerRow:") + o.project;
        if (!c->showProjects())
            openByKeys();
        if (how == "reader") {
            ASSERT_NE(keysOn(), row);
            pressByReader(row);
        } else {
            if (o.move != Qt::Key_unknown)
                pressKey(o.move);
            ASSERT_EQ(keysOn(), row);
            pressKey(how == "Return" ? Qt::Key_Return : Qt::Key_Space);
        }
        settle(300);
        EXPECT_EQ(studio().docName(), QString::fromLatin1(o.project));
        EXPECT_FALSE(c->showProjects());
        EXPECT_EQ(keysOn(), "studioAddPage");
        EXPECT_TRUE(keysRinged());
    }

    // Opened by a click, the keys stay out of it.
    click("studioProjectsPill");
    settle(300);
    click("studioDrawerRow:Board pack");
    EXPECT_EQ(studio().docName(), "Board pack");
    EXPECT_FALSE(c->showProjects());
    EXPECT_FALSE(keysRinged()) << keysOn().toStdString();

    // A command of a row's menu that leaves the drawer open keeps the keys
    // on the rows drawn anew: the project's row, marked as a template; once
    // it is deleted, the row now in its place.
    const auto fromRowMenu = [&](const QString& entry) {
        pressKey(Qt::Key_Tab);
        ASSERT_TRUE(keysName().startsWith("More for ")) << keysName().toStdString();
        pressKey(Qt::Key_Return);
        for (int i = 0; i < 10 && keysName() != entry; ++i)
            pressKey(Qt::Key_Down);
        ASSERT_EQ(keysName(), entry);
        pressKey(Qt::Key_Return);
        settle(300);
        EXPECT_TRUE(c->showProjects()) << entry.toStdString();
    };
    openByKeys();
    keysOnRow("Board pack");
    fromRowMenu("Save as template");
    ASSERT_TRUE(shownItem("studioDrawerSection:TEMPLATES"));
    EXPECT_LT(item("studioDrawerRow:Board pack")->mapToScene({0, 0}).y(),
              item("studioDrawerSection:PROJECTS")->mapToScene({0, 0}).y());
    keysOnRow("Board pack");
    fromRowMenu("Delete project");
    EXPECT_FALSE(item("studioDrawerRow:Board pack"));
    EXPECT_TRUE(keysOn().startsWith("studioDrawerRow:")) << keysOn().toStdString();
    EXPECT_TRUE(keysRinged());
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// Adding a page tells a screen reader what was added, in the words of the
// version's note: the first page of an empty document (nothing said before
// it) as well as the next ones, each in its own words, not the last one's.
// Opening a saved project is not a reply: nothing is said of its own.
TEST_F(StudioScreenTest, AddingAPageTellsAScreenReaderWhatWasAdded)
{
    QAccessible::setActive(true);
    QQuickWindow* w = openOnScreen("studio", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    StudioScreenController* c = controller();
    ASSERT_TRUE(c) << g_shellWarnings.join("\n").toStdString();
    dismissFirstRunSheets(c);
    studio().startNewDocument(QStringLiteral("Harbour report"), StudioPageSpec{794, 1123, QStringLiteral("A4")});
    settle(400);
    QQuickItem* alert = item("studioAnnouncement");
    ASSERT_TRUE(alert);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(alert)->role(), QAccessible::AlertMessage);
    HeardAlerts heard(alert);
    const struct {
        const char* id;
        const char* said;
    } pages[] = {{"cover", "Added a Cover page (v1)."},
                 {"section", "Added a Section divider page (v2)."},
                 {"kpi", "Added a KPI dashboard page (v3)."}};
    QStringList expected;
    for (const auto& p : pages) {
        SCOPED_TRACE(p.id);
        click("studioAddPage");
        ASSERT_TRUE(c->showTemplates());
        click(QStringLiteral("studioTemplate:") + p.id);
        settle(200);
        expected << QString::fromUtf8(p.said);
        EXPECT_EQ(heard.said, expected);
    }

    // The project opened again from the drawer says nothing of the replies
    // it comes with; a page added then is said.
    click("studioProjectsPill");
    click("studioDrawerRow:Harbour report");
    ASSERT_FALSE(c->showProjects());
    ASSERT_EQ(studio().versions().size(), 3);
    EXPECT_EQ(heard.said, expected);
    click("studioAddPage");
    click("studioTemplate:twocol");
    expected << QStringLiteral("Added a Two-column page (v4).");
    EXPECT_EQ(heard.said, expected);
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// After a page is added the keys are on "Add a page", where the picker came
// from, wherever they were before (in the live page, which shows no ring
// for them then): ringed when the keys or a screen reader chose the page,
// not after the pointer did.
TEST_F(StudioScreenTest, AfterAddingAPageTheKeysAreOnTheAddPageButton)
{
    QQuickWindow* w = openWithDocument("light");
    ASSERT_TRUE(w);
    StudioScreenController* c = controller();
    // (The pointer first: a button the keys had left ringed is ringed again
    // when a popup hands them back to it, whatever opened the popup.)
    const struct {
        const char* how;
        bool ringed;
    } cases[] = {{"pointer", false}, {"keys", true}, {"reader", true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.how);
        const QString how = QString::fromLatin1(k.how);
        const int before = studio().versionIx();
        QQuickItem* input = pageInput();
        ASSERT_TRUE(input) << "no live page";
        // The keys are in the page, brought there by a click.
        QTest::mouseClick(window(), Qt::LeftButton, {}, input->mapToScene(QPointF(input->width() / 2, 200)).toPoint());
        settle(200);
        ASSERT_EQ(window()->activeFocusItem(), input);
        if (how == "keys") {
            pressKey(Qt::Key_Tab);
            ASSERT_EQ(keysOn(), "studioAddPage");
            pressKey(Qt::Key_Return);
            ASSERT_TRUE(c->showTemplates());
            pressKey(Qt::Key_Return);
        } else {
            // (A screen reader's person has used the keys: an arrow key
            // scrolls the page.)
            if (how == "reader") {
                pressKey(Qt::Key_Down);
                pressByReader("studioAddPage");
                ASSERT_TRUE(c->showTemplates());
                pressByReader("studioTemplate:section");
            } else {
                click("studioAddPage");
                ASSERT_TRUE(c->showTemplates());
                click("studioTemplate:section");
            }
        }
        settle(400);
        EXPECT_FALSE(c->showTemplates());
        EXPECT_EQ(studio().versionIx(), before + 1) << "no page was added";
        EXPECT_EQ(keysOn(), "studioAddPage");
        EXPECT_EQ(keysRinged(), k.ringed);
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// The "Add a page" picker is one stop to the keys: they start on its first
// page, ringed; Tab and Shift+Tab keep them there; the arrows move them
// page by page (Left and Right) and row by row (Up and Down, two pages to a
// row), staying put past the ends; Home and End go to the first and the last
// page; each page they reach is ringed. Return or Space adds the page they
// are on.
TEST_F(StudioScreenTest, TheAddAPagePickerIsOneStopThatTheArrowsMove)
{
    QAccessible::setActive(true);
    QQuickWindow* w = openWithDocument("dark");
    ASSERT_TRUE(w);
    StudioScreenController* c = controller();
    QQuickItem* alert = item("studioAnnouncement");
    ASSERT_TRUE(alert);
    HeardAlerts heard(alert);
    for (const Qt::Key choose : {Qt::Key_Return, Qt::Key_Space}) {
        SCOPED_TRACE(choose == Qt::Key_Return ? "Return" : "Space");
        ASSERT_TRUE(tabToName("Add a page")) << keysOn().toStdString();
        pressKey(Qt::Key_Return);
        settle(300);
        ASSERT_TRUE(c->showTemplates());
        // The pages in the order they are drawn, two to a row.
        QStringList pages;
        for (QQuickItem* cell : item("studioTemplateGrid")->childItems())
            if (cell->objectName().startsWith("studioTemplate:"))
                pages << cell->objectName();
        ASSERT_EQ(pages.size(), 8);
        EXPECT_EQ(keysOn(), pages[0]);
        EXPECT_TRUE(keysRinged()) << keysOn().toStdString();
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers mods;
            int at; // the page the keys are on after it
        } steps[] = {{Qt::Key_Tab, Qt::NoModifier, 0},  {Qt::Key_Tab, Qt::ShiftModifier, 0},
                     {Qt::Key_Left, Qt::NoModifier, 0}, {Qt::Key_Up, Qt::NoModifier, 0},
                     {Qt::Key_Right, Qt::NoModifier, 1}, {Qt::Key_Down, Qt::NoModifier, 3},
                     {Qt::Key_Down, Qt::NoModifier, 5}, {Qt::Key_Left, Qt::NoModifier, 4},
                     {Qt::Key_Up, Qt::NoModifier, 2},   {Qt::Key_End, Qt::NoModifier, 7},
                     {Qt::Key_Down, Qt::NoModifier, 7}, {Qt::Key_Right, Qt::NoModifier, 7},
                     {Qt::Key_Home, Qt::NoModifier, 0}, {Qt::Key_Down, Qt::NoModifier, 2},
                     {Qt::Key_Tab, Qt::NoModifier, 2}};
        for (const auto& s : steps) {
            SCOPED_TRACE(QKeySequence(s.key | s.mods).toString().toStdString());
            pressKey(s.key, s.mods);
            EXPECT_EQ(keysOn(), pages[s.at]);
            EXPECT_TRUE(keysRinged()) << keysOn().toStdString();
            EXPECT_TRUE(c->showTemplates()) << "the picker closed";
        }
        // The page the keys are on is the one added.
        const int before = studio().versionIx();
        const QString name = QAccessible::queryAccessibleInterface(item(pages[2]))->text(QAccessible::Name);
        pressKey(choose);
        settle(400);
        EXPECT_FALSE(c->showTemplates());
        EXPECT_EQ(studio().versionIx(), before + 1) << "no page was added";
        ASSERT_FALSE(heard.said.isEmpty());
        EXPECT_TRUE(heard.said.last().startsWith("Added a " + name + " page")) << heard.said.last().toStdString();
        EXPECT_EQ(keysOn(), "studioAddPage");
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}
