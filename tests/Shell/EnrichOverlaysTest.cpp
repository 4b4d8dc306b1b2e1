// The cards over the main window around making files searchable: the
// "Just made searchable" feed drawer, the scope sheet ("What should Korvane
// make searchable?") and the indexing pop-up in both stages, reached the way
// a person reaches them. Light and dark, wide and narrow; set
// KORVANE_SHOTS_DIR to keep the screenshots.
#include "tests/Shell/ShellWindowFixture.h"

#include "Model/Models/TypeGroups.h"
#include "Model/Shell/LoaderCanvas.h"
#include "tests/support/PinnedLocale.h"

#include <QTest>

namespace {

// Drives three overlays in a real QML window: the tests set EnrichmentState and SourcesState or
// click items found by object name, then read back the state and the items' properties. The
// helpers here build a library on disk paths under the temporary home and made-up results whose
// index decides which fields are filled. The library has to be added before openOnScreen(), and a
// settle or wait follows most changes so that bindings and animations catch up. The tests that
// loop over the colour schemes drop the engine and call stop() at the end of a round, so items and
// state pointers are fetched anew in the next one.
class EnrichOverlaysTest : public ShellWindowTest {
protected:
    // A library with files of many kinds, so the sheet has chips to offer.
    void fixtureLibrary()
    {
        QList<ScannedFile> files;
        const QString docs = home.home() + "/Documents";
        for (const QString& name : QStringList{"report.pdf", "letter.docx", "notes.txt", "budget.xlsx", "slides.pptx",
                                    "beach.jpg", "readme.md", "page.html", "mail.eml", "book.epub", "data.json",
                                    "song.mp3", "clip.mp4", "layout.psd", "raw.cr2", "keynote.key", "code.py"})
            files << fileEntry(docs + "/" + name);
        // The group is worked out from the extension here, since the scope sheet's chips are named
        // after type groups and the sheet test needs at least three of them.
        for (ScannedFile& f : files)
            f.group = TypeGroups::group(f.ext);
        addFiles(files);
        // Starts with the background pass off, so that the scope sheet test can tell that
        // confirming the sheet is what turned it on.
        Settings().setBool("korvane.backgroundEnrich", false);
    }

    // Builds one result whose shape follows from i. Index 0 has method "text", an embedding, a
    // summary, tags and entities; index 1 has OCR, a preview and one tag; index 2 has neither
    // method nor text but is extractable; index 3 has a method but no text and is not extractable.
    // The drawer test relies on these exact combinations, so changing a modulus changes what its
    // rows show.
    EnrichResult result(const QString& name, int i)
    {
        EnrichResult r;
        r.file = fileEntry(home.home() + "/Documents/" + name);
        r.state = EnrichResult::State::done;
        r.method = i % 3 == 0 ? "text" : (i % 3 == 1 ? "OCR" : "");
        r.embedded = i % 2 == 0;
        r.extractable = i % 4 != 3;
        if (i % 4 == 0)
            r.summary = "Quarterly figures for the northern region with the board's notes on the budget, the "
                        "hiring plan and the office move, agreed at the March meeting in Lisbon.";
        else if (i % 4 == 1)
            r.preview = "Dear Grace, thank you for the letter.";
        // Four tags and five entities are more than a row shows, so the drawer test can check
        // where the chips are cut off.
        if (i == 0) {
            r.tags = {"finance", "budget", "quarterly", "board"};
            r.entities = {"Lisbon", "Grace Hopper", "March", "Acme", "Northern region"};
        } else if (i % 4 == 1) {
            r.tags = {"letter"};
        }
        return r;
    }

    // Makes n results in index order, named file-0.pdf, file-1.pdf and so on. Index 5 gets a long
    // name instead, so there is no file-5.pdf to look up.
    QList<EnrichResult> feed(int n)
    {
        QList<EnrichResult> out;
        for (int i = 0; i < n; ++i)
            out << result(i == 5 ? QStringLiteral("a very long file name that goes on and on past the end of the "
                                                  "line of the drawer row.pdf")
                                 : QStringLiteral("file-%1.pdf").arg(i),
                          i);
        return out;
    }

    // A missing item gives a marker text, so a comparison fails with a readable message instead of
    // dereferencing null.
    QString text(const QString& name) { return item(name) ? item(name)->property("text").toString() : "<missing>"; }
    // Visibility in Qt Quick includes the ancestors, so an item inside a hidden parent counts as
    // not shown. A missing item does too: a false result does not prove that the item exists.
    bool shown(const QString& name) { return item(name) && item(name)->isVisible(); }

    // Sends the click to the window at the item's centre in scene coordinates, not to the item
    // itself. Whatever lies on top at that point receives it, so an item below the fold has to be
    // scrolled into view first.
    void click(QQuickItem* it)
    {
        // A failed assertion leaves only this helper; the calling test carries on after it.
        ASSERT_TRUE(it);
        QTest::mouseClick(window(), Qt::LeftButton, {},
                          it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint());
        settle(60);
    }
    // A click on the window away from any centred card or right-hand drawer.
    void clickBackdrop()
    {
        QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(40, window()->height() / 2));
        settle(60);
    }

    // Counts items whose object name starts with the prefix, from the given item downwards and
    // including it. A hidden item ends the search of its branch. Rows scrolled out of view still
    // count, because clipping does not change isVisible(). The starting item must not be null.
    int visibleRows(QQuickItem* from, const QString& prefix)
    {
        int n = 0;
        if (!from->isVisible())
            return 0;
        if (from->objectName().startsWith(prefix))
            ++n;
        for (QQuickItem* c : from->childItems())
            n += visibleRows(c, prefix);
        return n;
    }

    // Counts with English digit grouping.
    PinnedLocale m_locale;
};

} // namespace

TEST_F(EnrichOverlaysTest, TheFeedDrawerListsTheNewestResultsAndGrowsByTen)
{
    fixtureLibrary();
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openOnScreen("enrich", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        EnrichmentState* e = state->enrichment();
        e->setEnrichResults(feed(25));
        e->setEnrichFeedShown(3);
        settle(100);

        // The Prep for AI screen's feed row opens the real drawer at ten entries.
        QMetaObject::invokeMethod(item("liveFeedRow"), "clicked");
        settle(400);
        ASSERT_TRUE(e->enrichFeedOpen());
        QQuickItem* drawer = item("enrichFeedDrawer");
        ASSERT_TRUE(drawer) << g_shellWarnings.join("\n").toStdString();
        EXPECT_EQ(e->enrichFeedShown(), 10);
        EXPECT_EQ(visibleRows(drawer, "feedRow:"), 10);
        // The keys are on the drawer, which a screen reader hears as a
        // dialog by its heading; Tab goes on to its close button.
        EXPECT_EQ(keysHeard(), std::make_pair(QAccessible::Dialog, QString("Just made searchable")));
        pressKey(Qt::Key_Tab);
        EXPECT_EQ(keysOn(), "feedClose");
        EXPECT_EQ(text("showMore"), "Show more (15 older)");
        EXPECT_EQ(text("feedCaption"), "Showing the most recent 10 of 25.");
        EXPECT_FALSE(shown("livePill"));
        e->setEnrichRunning(true);
        EXPECT_TRUE(shown("livePill"));
        e->setEnrichRunning(false);
        e->setBgRunning(true);
        EXPECT_TRUE(shown("livePill"));
        EXPECT_EQ(item("livePill")->property("text").toString(), "live");

        // The first row: summary, both pills and six chips (four tags, two entities).
        QQuickItem* first = item("feedRow:file-0.pdf");
        ASSERT_TRUE(first);
        EXPECT_TRUE(findItem(first, "methodPill")->isVisible());
        EXPECT_TRUE(findItem(first, "meaningPill")->isVisible());
        EXPECT_EQ(visibleRows(findItem(first, "feedChips"), "tag:"), 6);
        EXPECT_TRUE(findItem(first, "tag:Grace Hopper"));
        EXPECT_FALSE(findItem(first, "tag:March"));
        // A screen reader hears each file of the feed with what was read.
        struct Heard {
            const char* name;
            const char* description;
        };
        const Heard heardRows[] = {
            {"file-0.pdf", "text · Searchable by meaning · Quarterly figures for the northern region with the board's "
                           "notes on the budget, the hiring plan and the office move, agreed at the March meeting in "
                           "Lisbon."},
            {"file-1.pdf", "OCR · Dear Grace, thank you for the letter."},
            {"file-2.pdf", "Searchable by meaning · Reading on-device…"},
        };
        for (const Heard& h : heardRows) {
            QAccessibleInterface* entry = heard(QAccessible::ListItem, QString::fromUtf8(h.name));
            ASSERT_TRUE(entry) << h.name << ": the drawer reads as empty";
            EXPECT_EQ(entry->text(QAccessible::Description), QString::fromUtf8(h.description));
        }
        // Without text yet: by whether the kind can be read.
        EXPECT_EQ(findItem(item("feedRow:file-2.pdf"), "feedBody")->property("text").toString(), "Reading on-device…");
        EXPECT_EQ(findItem(item("feedRow:file-3.pdf"), "feedBody")->property("text").toString(),
                  "Metadata only (binary format).");
        EXPECT_FALSE(findItem(item("feedRow:file-2.pdf"), "methodPill")->isVisible()) << "no method, no pill";
        EXPECT_FALSE(findItem(item("feedRow:file-3.pdf"), "feedChips")->isVisible());
        shots(w, "feed-drawer-" + scheme);

        // The button lies under the rows: scrolled to, then clicked.
        auto toBottom = [&] {
            QQuickItem* scroller = item("feedScroller");
            scroller->setProperty("contentY", std::max(0.0, scroller->property("contentHeight").toReal() - scroller->height()));
            settle(50);
        };
        toBottom();
        shot(w, "feed-drawer-bottom-" + scheme);
        click(item("showMore"));
        EXPECT_EQ(e->enrichFeedShown(), 20);
        EXPECT_EQ(text("showMore"), "Show more (5 older)");
        toBottom();
        click(item("showMore"));
        EXPECT_EQ(visibleRows(drawer, "feedRow:"), 25);
        EXPECT_FALSE(shown("showMore"));
        EXPECT_EQ(text("feedCaption"), "Showing the most recent 25 of 25.");

        // A click on the dimmed window closes it; the shown count stays.
        clickBackdrop();
        EXPECT_FALSE(e->enrichFeedOpen());
        EXPECT_EQ(e->enrichFeedShown(), 25);

        // An empty feed: no rows, no button, the caption with both numbers 0.
        e->setEnrichResults({});
        e->setBgRunning(false);
        e->setEnrichFeedShown(10);
        e->setEnrichFeedOpen(true);
        settle(400);
        EXPECT_EQ(visibleRows(item("enrichFeedDrawer"), "feedRow:"), 0);
        EXPECT_FALSE(shown("showMore"));
        EXPECT_EQ(text("feedCaption"), "Showing the most recent 0 of 0.");
        click(item("feedClose"));
        EXPECT_FALSE(e->enrichFeedOpen());

        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

TEST_F(EnrichOverlaysTest, TheScopeSheetPicksEverythingOrSomeTypes)
{
    fixtureLibrary();
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openOnScreen("enrich", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        ASSERT_TRUE(waitUntil([&] { return state->enrichment()->enrichableTypeGroups().size() >= 3; }));
        EnrichmentState* e = state->enrichment();
        const QStringList groups = state->enrichment()->enrichableTypeGroups();

        // "Make all searchable" on the Prep for AI screen opens the real sheet.
        QMetaObject::invokeMethod(item("doEverythingButton"), "clicked");
        settle(300);
        ASSERT_TRUE(e->enrichConfigOpen());
        ASSERT_TRUE(item("enrichConfigSheet")) << g_shellWarnings.join("\n").toStdString();
        EXPECT_TRUE(item("everythingRow")->property("selected").toBool());
        EXPECT_EQ(text("groupsSummary"), "Everything");
        for (const QString& g : groups) {
            ASSERT_TRUE(item("typeChip:" + g)) << g.toStdString();
            EXPECT_FALSE(item("typeChip:" + g)->property("ticked").toBool());
        }
        QQuickItem* body = item("sheetBody");
        EXPECT_LE(body->height(), 300);
        if (body->property("contentHeight").toReal() > 300)
            EXPECT_EQ(body->height(), 300) << "the chips scroll between a fixed header and footer";
        shots(w, "scope-sheet-" + scheme);

        // A screen reader hears the choice: everything chosen, no chip ticked.
        EXPECT_TRUE(heardTicked(QAccessible::RadioButton, "Enrich everything"));
        for (const QString& g : groups)
            EXPECT_FALSE(heardTicked(QAccessible::CheckBox, g)) << g.toStdString();

        // Chips tick one by one; the everything row unticks them all.
        click(item("typeChip:" + groups[0]));
        EXPECT_TRUE(item("typeChip:" + groups[0])->property("ticked").toBool());
        EXPECT_FALSE(item("everythingRow")->property("selected").toBool());
        EXPECT_TRUE(heardTicked(QAccessible::CheckBox, groups[0]));
        EXPECT_FALSE(heardTicked(QAccessible::CheckBox, groups[1]));
        EXPECT_FALSE(heardTicked(QAccessible::RadioButton, "Enrich everything"));
        EXPECT_EQ(text("groupsSummary"), "1 type selected");
        click(item("typeChip:" + groups[1]));
        EXPECT_EQ(text("groupsSummary"), "2 types selected");
        shot(w, "scope-sheet-picked-" + scheme);
        click(item("typeChip:" + groups[1]));
        click(item("typeChip:" + groups[0]));
        EXPECT_EQ(text("groupsSummary"), "Everything") << "unticking the last chip is everything again";
        click(item("typeChip:" + groups[2]));
        click(item("everythingRow"));
        EXPECT_TRUE(e->enrichTypeGroups().isEmpty());
        EXPECT_FALSE(item("typeChip:" + groups[2])->property("ticked").toBool());

        // Cancel, the close button and the backdrop only close; the ticks stay.
        click(item("typeChip:" + groups[2]));
        click(item("sheetCancel"));
        EXPECT_FALSE(e->enrichConfigOpen());
        EXPECT_EQ(e->enrichTypeGroups(), EnrichmentState::TextSet{groups[2]});
        e->setEnrichConfigOpen(true);
        settle(300);
        click(item("sheetClose"));
        EXPECT_FALSE(e->enrichConfigOpen());
        e->setEnrichConfigOpen(true);
        settle(300);
        clickBackdrop();
        EXPECT_FALSE(e->enrichConfigOpen());
        EXPECT_TRUE(e->pendingEnrich.has_value());

        // "Prep for AI" confirms: the whole library goes to the background pass.
        state->enrichment()->requestEnrich();
        settle(300);
        EXPECT_EQ(text("groupsSummary"), "Everything");
        click(item("sheetConfirm"));
        EXPECT_FALSE(e->enrichConfigOpen());
        EXPECT_FALSE(e->pendingEnrich.has_value());
        EXPECT_TRUE(e->backgroundEnrich());
        e->setEnrichFeedOpen(false);
        e->stopEnrichmentEntirely();

        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

// The sheet a button opens covers it: the button's tooltip goes with the
// press, though the pointer stays where it was, and does not come back over
// the sheet.
TEST_F(EnrichOverlaysTest, TheTooltipOfTheButtonThatOpenedTheSheetGoes)
{
    fixtureLibrary();
    // The chosen location is stored before the window opens; the button waited for below belongs
    // to a location.
    Settings().setTextList("korvane.selectedRoots", {home.home() + "/Documents"});
    QQuickWindow* w = openOnScreen("enrich", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    ASSERT_TRUE(waitUntil([&] { return item("enrichSourceButton") && item("enrichSourceButton")->isVisible(); }));
    QQuickItem* button = item("enrichSourceButton");
    const QString tip = QStringLiteral("Make all file types in this location searchable");
    // Searches the item tree breadth first for a visible item with the tooltip's text. It starts
    // one level above the content item if there is a parent, so that items beside the content are
    // found too. Hidden branches are skipped, and a match at opacity 0 does not count as shown.
    const auto tipShown = [&] {
        QList<QQuickItem*> todo{w->contentItem()->parentItem() ? w->contentItem()->parentItem() : w->contentItem()};
        while (!todo.isEmpty()) {
            QQuickItem* i = todo.takeFirst();
            if (!i->isVisible())
                continue;
            if (i->property("text").toString() == tip && i->opacity() > 0)
                return true;
            todo << i->childItems();
        }
        return false;
    };
    const QPoint at = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
    QTest::mouseMove(w, at);
    ASSERT_TRUE(waitUntil(tipShown)) << "the tooltip shows while the pointer rests on the button";

    // Clicks at the very point where the pointer already rests, so the tooltip cannot vanish
    // merely because the pointer left the button.
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
    ASSERT_TRUE(waitUntil([&] { return state->enrichment()->enrichConfigOpen() && shown("enrichConfigSheet"); }));
    settle(1500); // longer than the tooltip's delay
    EXPECT_FALSE(tipShown()) << "the tooltip stays over the sheet";
    shot(w, "scope-sheet-no-tooltip-light");
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(EnrichOverlaysTest, AnEmptyLibraryOffersOnlyEverything)
{
    QQuickWindow* w = openOnScreen("enrich", "dark");
    ASSERT_TRUE(w);
    // No library was added, so there are no type groups to offer, yet the request still has to
    // open the sheet.
    state->enrichment()->requestEnrich();
    settle(300);
    ASSERT_TRUE(item("enrichConfigSheet"));
    EXPECT_TRUE(shown("everythingRow"));
    EXPECT_EQ(visibleRows(item("chipGrid"), "typeChip:"), 0);
    shot(w, "scope-sheet-empty-dark");
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(EnrichOverlaysTest, TheIndexingCardInBothStages)
{
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openOnScreen("locations", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        SourcesState* src = state->sources();
        src->setIndexPopupName("Photos");
        src->setIndexPopupPath(home.home() + "/Photos");
        src->setIndexPopupCount(0);
        src->setIndexPopupCurrent("");
        src->setIndexPopupStage(AppStateTypes::IndexPopupStage::indexing);
        src->setIndexPopupOpen(true);
        settle(300);
        ASSERT_TRUE(item("indexPopup")) << g_shellWarnings.join("\n").toStdString();

        // Before the first report.
        EXPECT_EQ(text("indexingHeadline"), "Indexing Photos…");
        EXPECT_EQ(text("indexingCounter"), "0");
        EXPECT_EQ(text("indexingPath"), "Reading file names and details — all on this computer.");
        EXPECT_TRUE(item("indexingLoader")->property("animating").toBool());
        EXPECT_EQ(heardBar("Indexing Photos"), "busy");

        // A report: grouped count, the path under home shortened, a long one cut in the middle.
        src->setIndexPopupCount(12'345);
        src->setIndexPopupCurrent(home.home() + "/Photos/2024/beach.jpg");
        settle(50);
        EXPECT_EQ(text("indexingCounter"), "12,345");
        EXPECT_EQ(text("indexingPath"), "~/Photos/2024/beach.jpg");
        EXPECT_FALSE(item("indexingPath")->property("truncated").toBool());
        shots(w, "index-indexing-" + scheme);
        src->setIndexPopupCurrent(home.home() + "/Photos/" + QString("deeply/nested/").repeated(12) + "IMG_0001.jpg");
        settle(50);
        EXPECT_TRUE(item("indexingPath")->property("truncated").toBool());
        EXPECT_LE(item("indexingPath")->width(), 380);

        // A stray click during indexing keeps the card.
        clickBackdrop();
        EXPECT_TRUE(src->indexPopupOpen());

        // Done: the complete loader, the count and the offer.
        src->setIndexPopupStage(AppStateTypes::IndexPopupStage::done);
        settle(100);
        EXPECT_FALSE(shown("indexingHeadline"));
        EXPECT_FALSE(shown("stopIndexing"));
        EXPECT_FALSE(item("doneLoader")->property("animating").toBool());
        EXPECT_EQ(text("doneCount"), "12,345");
        EXPECT_EQ(text("doneWords"), " files indexed");
        EXPECT_EQ(text("doneQuestion"),
                  "“Photos” is now findable. Would you like to make these files searchable & AI-ready now?");
        EXPECT_EQ(text("doneFootnote"),
                  "Enrichment runs on-device — no cloud. You can always do this later from Prep for AI.");
        shots(w, "index-done-" + scheme);
        // A run that could not store its rows says so in place of the offer.
        src->setIndexPopupProblem(SourcesState::storeFailureText("the scan of “Photos”", "database or disk is full"));
        settle(50);
        EXPECT_EQ(text("doneQuestion"), "Couldn't store the scan of “Photos” in the index (database or disk is full) — "
                                        "the index keeps what it held before.");
        EXPECT_EQ(text("doneWords"), " files found") << "walked, not stored";
        shots(w, "index-done-not-stored-" + scheme);
        src->setIndexPopupProblem(QString());
        settle(50);
        for (qint64 n : {0, 1}) {
            src->setIndexPopupCount(n);
            EXPECT_EQ(text("doneCount"), QString::number(n));
            EXPECT_EQ(text("doneWords"), " files indexed");
        }
        clickBackdrop();
        EXPECT_FALSE(src->indexPopupOpen()) << "once done, the backdrop closes";

        // "Maybe later" and the close button only close.
        src->setIndexPopupOpen(true);
        settle(300);
        click(item("maybeLater"));
        EXPECT_FALSE(src->indexPopupOpen());
        src->setIndexPopupStage(AppStateTypes::IndexPopupStage::indexing);
        src->setIndexPopupOpen(true);
        settle(300);
        click(item("popupClose"));
        EXPECT_FALSE(src->indexPopupOpen());

        // "Stop indexing" closes the card and says so.
        src->setIndexPopupOpen(true);
        settle(300);
        click(item("stopIndexing"));
        EXPECT_FALSE(src->indexPopupOpen());
        EXPECT_EQ(state->shell()->toastMsg().value_or(QString()), "Indexing stopped");

        // "Prep for AI now" hands over to the scope sheet.
        src->setIndexPopupStage(AppStateTypes::IndexPopupStage::done);
        src->setIndexPopupOpen(true);
        settle(300);
        click(item("prepNow"));
        EXPECT_FALSE(src->indexPopupOpen());
        EXPECT_TRUE(state->enrichment()->enrichConfigOpen());
        settle(300);
        EXPECT_TRUE(item("enrichConfigSheet"));
        state->enrichment()->setEnrichConfigOpen(false);

        // With animations off the indexing loader stands complete and still.
        qputenv(LoaderCanvas::reduceMotionVariable, "1");
        src->setIndexPopupStage(AppStateTypes::IndexPopupStage::indexing);
        src->setIndexPopupOpen(true);
        settle(300);
        EXPECT_FALSE(item("indexingLoader")->property("animating").toBool());
        qunsetenv(LoaderCanvas::reduceMotionVariable);
        src->setIndexPopupOpen(false);

        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}
