// The "Prep for AI" screen inside the main window: a fixture library of two
// sources with 3 of 7 files searchable and a queue with waiting, running and
// finished jobs, and an empty library. Light and dark, wide and narrow; set
// KORVANE_SHOTS_DIR to keep the screenshots.
#include "tests/Shell/ShellWindowFixture.h"

#include "Model/Enrichment/EnrichmentState.h"
#include "Model/Enrichment/MakeSearchable.h"
#include "Model/Models/TypeGroups.h"
#include "Platform/ExtractionModule.h"

namespace {

// Seeds a library in the temporary home, opens the main window on the "enrich" screen and reads
// that screen by item name. The seeding comes before openPrep() in each test that needs files.
// Tests that go through both schemes seed once, open a window per scheme and take it down at the
// end of the round.
class PrepScreenTest : public ShellWindowTest {
protected:
    // Also takes a longer path, as in folder("Documents/report.pdf"). The source rows are named by
    // these full paths, so a row is looked up with "sourceRow:" + folder("Photos"), not with the
    // bare name.
    QString folder(const QString& name) const { return home.home() + "/" + name; }

    // Two sources: Documents with 3 of 5 files searchable, Photos with 2 unread.
    void fixtureLibrary()
    {
        // The two folders go in as entries of their own, marked as directories. The screen counts
        // files alone: 5 + 2 = 7, not 9.
        QList<ScannedFile> files = {fileEntry(folder("Documents"), 0, true), fileEntry(folder("Photos"), 0, true)};
        for (const QString& name : QStringList{"budget.xlsx", "letter.docx", "notes.txt", "report.pdf", "slides.pptx"})
            files << fileEntry(folder("Documents/") + name);
        for (const QString& name : QStringList{"beach.jpg", "harbour.png"})
            files << fileEntry(folder("Photos/") + name);
        // The type group is filled in here from the extension, and folders get none. The jpg and
        // the png in Photos are the 2 that the "Images" tile shows once the chooser is open.
        for (ScannedFile& f : files)
            if (!f.isDir)
                f.group = TypeGroups::group(f.ext);
        addFiles(files);
        // A row in the analysis table is what makes a file count as searchable. These three give
        // Documents 3 of 5; budget.xlsx, slides.pptx and both photos stay unread, which are the 4
        // still to go in the status lines.
        for (const QString& name : QStringList{"letter.docx", "notes.txt", "report.pdf"})
            execOnStore("INSERT INTO analysis(path, summary, method, analyzed_at) VALUES ('" + folder("Documents/")
                        + name + "', '', 'text', strftime('%s','now'))");
        // The selected roots give the screen its source rows. EmptyLibrary sets none and expects
        // no source section.
        Settings().setTextList("korvane.selectedRoots", {folder("Documents"), folder("Photos")});
        // Background work is on out of the box, and then the card would start with "Pause". Tests
        // that want it on switch it on themselves after the window is open.
        Settings().setBool("korvane.backgroundEnrich", false);
    }

    // The label also names the row ("jobRow:" + label), so labels must differ within one queue or
    // a lookup cannot tell two jobs apart. A total of 0 is allowed, as for Downloads.
    EnrichJob job(const QString& label, EnrichJob::Status status, qint64 done, qint64 total)
    {
        EnrichJob j;
        j.label = label;
        j.detail = "everything in " + label;
        j.status = status;
        j.done = done;
        j.total = total;
        return j;
    }

    // Returns null when the window does not open. gtest's ASSERT macros cannot be used in a
    // function that returns a value, so the caller has to check the result before using it.
    QQuickWindow* openPrep(const QString& scheme)
    {
        QQuickWindow* w = open(true, scheme);
        if (!w)
            return nullptr;
        state->shell()->setLaunching(false);
        state->shell()->setShowWalkthrough(false);
        // Either condition ends the wait: an empty library never gets above 0 files, so there
        // ftsReady() has to do it. The result is not looked at, and the counts per source may
        // still be on their way; tests that read source rows wait for rootCounts() as well.
        waitUntil([&] { return state->facts()->totalIndexed() > 0 || state->facts()->ftsReady(); });
        state->shell()->goScreen("enrich");
        settle(200);
        return w;
    }

    // A missing item gives a text that matches no expectation, so the check fails with a readable
    // message instead of following a null pointer.
    QString text(const QString& name) { return item(name) ? item(name)->property("text").toString() : "<missing>"; }
    // False both for a hidden item and for one that does not exist, so a misspelt name would
    // satisfy EXPECT_FALSE. An item in a hidden parent counts as hidden too, while one merely
    // scrolled out of view still counts as shown.
    bool shown(const QString& name) { return item(name) && item(name)->isVisible(); }
};

} // namespace

// One window goes through the states in order: the library at rest, a filled queue, an open type
// chooser, work stopped, and the screen left and entered again. Later steps build on what earlier
// ones set, such as the two results and the focus on Photos.
TEST_F(PrepScreenTest, FixtureLibraryWithItsQueueAndSourceRows)
{
    fixtureLibrary();
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openPrep(scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        // This is the number of files in Documents, not of searchable ones. Without the wait the
        // row could be read before its "3 / 5" is there.
        ASSERT_TRUE(waitUntil([&] { return state->facts()->rootCounts().value(folder("Documents")) == 5; }));
        settle(100);
        ASSERT_TRUE(shown("makeSearchableScreen"));

        // 3 of 7 is 42 %, truncated.
        EXPECT_EQ(text("readyNumber").trimmed(), "3");
        EXPECT_EQ(text("headline"), "of 7 files ready");
        EXPECT_EQ(text("percentText"), "42%");
        // The value a screen reader gets is cut to hundredths like the percentage on screen: 3 / 7
        // = 0.428… gives 0.42, where rounding would give 0.43.
        EXPECT_EQ(heardBar("Preparing files for AI"), "0.42 from 0 to 1");
        EXPECT_FALSE(shown("warmingBar"));
        EXPECT_EQ(text("statusLine"), "4 still to go · running in the background when your computer is idle.");
        // Compares the six characters before the amount, since the memory in use differs from run
        // to run.
        EXPECT_EQ(text("memoryLine").left(6), "Using ") << "sampled when the screen shows";
        EXPECT_EQ(findItem(item("doEverythingCard"), "cardSubtitle")->property("text").toString(),
                  "Make all indexed files searchable in one pass.");
        EXPECT_EQ(item("doEverythingButton")->property("title").toString(), "Make all searchable");
        EXPECT_FALSE(shown("stopEverything"));

        // Both source rows use the same names for their parts, such as "sourceCounts", so the
        // parts are searched for inside the row and not in the whole window.
        QQuickItem* docs = item("sourceRow:" + folder("Documents"));
        ASSERT_TRUE(docs);
        EXPECT_EQ(findItem(docs, "sourceCounts")->property("text").toString(), "3 / 5 · 60%");
        EXPECT_TRUE(findItem(docs, "enrichSourceButton")->isVisible());
        QQuickItem* photos = item("sourceRow:" + folder("Photos"));
        ASSERT_TRUE(photos);
        EXPECT_EQ(findItem(photos, "sourceCounts")->property("text").toString(), "0 / 2 · 0%");
        EXPECT_EQ(heardBar("Searchable in Documents"), "0.6 from 0 to 1");
        EXPECT_EQ(heardBar("Searchable in Photos"), "0 from 0 to 1");
        EXPECT_TRUE(shown("emptyQueue"));
        EXPECT_EQ(text("emptyQueue"), "Nothing queued. Turn on “Make all searchable” above, or prioritise a folder.");
        shots(w, "prep-library-" + scheme);

        // A queue with a running, a waiting and a finished job; background work on.
        EnrichmentState* e = state->enrichment();
        // Each job stands for a case: Photos runs, Projects is the first waiting job, Downloads
        // the last waiting one, Documents is finished. Downloads cannot move down although
        // Documents comes after it, because a finished job is no place to move past.
        e->setEnrichQueue({job("Photos", EnrichJob::Status::running, 1, 2),
                           job("Projects", EnrichJob::Status::queued, 0, 250),
                           job("Downloads", EnrichJob::Status::queued, 0, 0),
                           job("Documents", EnrichJob::Status::done, 5, 5)});
        e->publishBackgroundEnrich(true);
        e->setEnrichRunning(true);
        EnrichResult done;
        done.file = fileEntry(folder("Documents/report.pdf"));
        done.state = EnrichResult::State::done;
        // The same file twice on purpose. While work runs the label says "live"; once it stops the
        // label says 2, so entries are counted, not distinct files.
        e->setEnrichResults({done, done});
        settle(100);
        EXPECT_TRUE(shown("liveSection"));
        EXPECT_EQ(item("liveLabel")->property("count").toString(), "live");
        // The focus is set as a full path and shown by its last part. It does not narrow the
        // queue: all four jobs are still counted below.
        e->setEnrichFocusPath(folder("Photos"));
        settle(50);
        EXPECT_EQ(text("scopeLine"), "Scoped to Photos");
        EXPECT_FALSE(shown("emptyQueue"));
        EXPECT_EQ(findItem(item("jobRow:Photos"), "jobStatus")->property("text").toString(), "Running");
        EXPECT_EQ(findItem(item("jobRow:Photos"), "jobCount")->property("text").toString(), "1 / 2");
        EXPECT_EQ(heardBar("Making Photos searchable"), "0.5 from 0 to 1");
        EXPECT_EQ(heardBar("Making Projects searchable"), "<not heard>") << "only a running job shows its bar";
        // A running job has its move button hidden. For waiting jobs the checks below read
        // enabledNow instead, which tells whether the button can act at that place in the queue.
        EXPECT_FALSE(findItem(item("jobRow:Photos"), "moveUp")->isVisible());
        EXPECT_TRUE(findItem(item("jobRow:Photos"), "removeJob")->isVisible());
        EXPECT_EQ(findItem(item("jobRow:Projects"), "jobStatus")->property("text").toString(), "Queued");
        EXPECT_FALSE(findItem(item("jobRow:Projects"), "moveUp")->property("enabledNow").toBool());
        EXPECT_TRUE(findItem(item("jobRow:Projects"), "moveDown")->property("enabledNow").toBool());
        EXPECT_EQ(findItem(item("jobRow:Projects"), "jobCount")->property("text").toString(), "0 / 250");
        EXPECT_FALSE(findItem(item("jobRow:Downloads"), "moveDown")->property("enabledNow").toBool());
        EXPECT_EQ(findItem(item("jobRow:Documents"), "jobStatus")->property("text").toString(), "Done");
        EXPECT_FALSE(findItem(item("jobRow:Documents"), "removeJob")->isVisible());
        // The finished job counts as well: one running, two waiting and one done make 4.
        EXPECT_EQ(item("queueLabel")->property("count").toString(), "4 jobs");
        EXPECT_TRUE(shown("clearFinished"));
        EXPECT_TRUE(shown("clearQueue"));
        EXPECT_TRUE(shown("queuePause"));
        EXPECT_EQ(item("doEverythingButton")->property("title").toString(), "Pause");
        EXPECT_TRUE(shown("stopEverything"));

        // Opening the Photos row shows its type chooser with the counts read off the UI thread.
        QMetaObject::invokeMethod(findItem(photos, "expandButton"), "clicked");
        // The tile appears some time after the click, so it is looked up afresh on each try and
        // may be null at first.
        ASSERT_TRUE(waitUntil([&] {
            QQuickItem* tile = item("typeTile:Images");
            return tile && findItem(tile, "tileCount")->property("text").toString() == "2";
        }));
        EXPECT_TRUE(findItem(photos, "typeChooser")->isVisible());
        // The number of groups is taken from the state, so a new type group does not break the
        // expected text.
        const QString groups = QString::number(state->enrichment()->enrichableTypeGroups().size());
        EXPECT_EQ(findItem(photos, "chooserFooter")->property("text").toString(),
                  groups + " of " + groups + " types") << "every type is picked at first";
        w->resize(1320, 880);
        if (auto* flick = qobject_cast<QQuickItem*>(item("makeSearchableScreen")))
            flick->setProperty("contentY", 330);
        shots(w, "prep-queue-" + scheme);
        // Content height less the height of the view is the furthest the page scrolls, which puts
        // the end of the page in the picture.
        if (auto* flick = qobject_cast<QQuickItem*>(item("makeSearchableScreen")))
            flick->setProperty("contentY", flick->property("contentHeight").toReal() - flick->height());
        shot(w, "prep-queue-bottom-" + scheme);

        // Nothing running: the live label counts the results; the row opens the feed.
        e->setEnrichRunning(false);
        e->publishBackgroundEnrich(false);
        settle(50);
        EXPECT_EQ(item("liveLabel")->property("count").toString(), "2");
        QMetaObject::invokeMethod(item("liveFeedRow"), "clicked");
        EXPECT_TRUE(e->enrichFeedOpen());
        e->setEnrichFeedOpen(false);
        // "show whole library" drops the focus.
        QMetaObject::invokeMethod(item("showWholeLibrary"), "clicked");
        settle(50);
        EXPECT_FALSE(e->enrichFocusPath());
        EXPECT_FALSE(shown("scopeLine"));

        // The screen's own state starts afresh when the user comes back.
        state->shell()->goScreen("find");
        settle(100);
        state->shell()->goScreen("enrich");
        settle(200);
        // The row is looked up again, because the pointer taken before the screen was left may no
        // longer point to a living item.
        ASSERT_TRUE(item("sourceRow:" + folder("Photos")));
        EXPECT_FALSE(findItem(item("sourceRow:" + folder("Photos")), "typeChooser")->isVisible());

        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        // The next round opens a new window, so this one is taken down first. The stored library
        // outlasts it: fixtureLibrary() ran once, before the loop, and the second scheme expects
        // the same counts.
        engine.reset();
        stop();
    }
}

// A screen reader hears each lever by the word it shows, with its tooltip
// as what it does, a source's "Enrich" with the source it acts on, the job
// buttons that cannot act now as out of reach, and a source's file types as
// check boxes, ticked while picked.
// The idle switch with the keys on it stays in view as the live activity
// comes in above it (turning the switch off starts the work that fills it),
// and as it goes; scrolled away by the wheel first, it is left there.
TEST_F(PrepScreenTest, TheSwitchWithTheKeysStaysInViewAsTheLiveActivityComesAndGoes)
{
    fixtureLibrary();
    QQuickWindow* w = openPrep("light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    // The low window makes the page taller than its view, so that the switch can be out of sight
    // at all. The last step depends on this and asserts it.
    w->resize(1320, 760);
    settle(200);
    QQuickItem* page = item("makeSearchableScreen");
    QQuickItem* idle = item("idleSwitch");
    ASSERT_TRUE(page && idle);
    EnrichmentState* e = state->enrichment();
    EnrichResult done;
    done.file = fileEntry(folder("Documents/report.pdf"));
    done.state = EnrichResult::State::done;
    // Measures whichever item has the keys, in the page's own coordinates, where the scroll
    // position is already taken into account. In a page 700 high, an item from 690 to 714 does not
    // pass, since its lower edge is cut off. With no focused item the answer is false.
    const auto wholeInView = [&] {
        QQuickItem* keys = w->activeFocusItem();
        if (!keys)
            return false;
        const QRectF r = keys->mapRectToItem(page, QRectF(0, 0, keys->width(), keys->height()));
        return r.top() >= 0 && r.bottom() <= page->height();
    };
    // Focus given as if by Tab has to bring the switch into view by itself; nothing here sets
    // contentY.
    idle->forceActiveFocus(Qt::TabFocusReason);
    settle(150);
    ASSERT_TRUE(wholeInView());
    ASSERT_FALSE(shown("liveSection"));
    // The second round starts from the scroll position that the first coming and going left
    // behind, so a shift that adds up from round to round would show.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "the activity comes" : "it goes and comes again");
        e->setEnrichResults({done, done, done});
        settle(200);
        ASSERT_TRUE(shown("liveSection"));
        EXPECT_TRUE(wholeInView()) << "contentY " << page->property("contentY").toReal();
        e->setEnrichResults({});
        settle(200);
        EXPECT_TRUE(wholeInView());
    }
    // Scrolled back to the top by hand: the content changing leaves it there.
    page->setProperty("contentY", 0.0);
    settle(100);
    // The keys are still on the switch, which is now out of view. If it were in view at the top,
    // the page would have no reason to move and the check on contentY below would prove nothing.
    ASSERT_FALSE(wholeInView());
    e->setEnrichResults({done, done});
    settle(200);
    EXPECT_EQ(page->property("contentY").toReal(), 0.0);
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(PrepScreenTest, ScreenReadersHearTheLeversByTheirWordsAndTheTypesAsTicked)
{
    fixtureLibrary();
    QQuickWindow* w = openPrep("light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    ASSERT_TRUE(waitUntil([&] { return state->facts()->rootCounts().value(folder("Documents")) == 5; }));
    EnrichmentState* e = state->enrichment();
    e->setEnrichQueue({job("Photos", EnrichJob::Status::running, 1, 2), job("Projects", EnrichJob::Status::queued, 0, 250),
                       job("Downloads", EnrichJob::Status::queued, 0, 0)});
    e->publishBackgroundEnrich(true);
    e->setEnrichRunning(true);
    settle(200);

    struct Lever {
        const char* name;
        const char* does; // its description: the tooltip
    };
    // The two "Enrich" buttons share one description, so the source in the name is what tells them
    // apart for a listener.
    for (const Lever& l : {Lever{"Pause", ""}, Lever{"Clear queue", "Cancel all running and queued jobs"},
                           Lever{"Stop", "Stop making the whole library searchable — clears the all-files job"},
                           Lever{"Enrich Documents", "Make all file types in this location searchable"},
                           Lever{"Enrich Photos", "Make all file types in this location searchable"}}) {
        SCOPED_TRACE(l.name);
        QAccessibleInterface* lever = heard(QAccessible::Button, QString::fromUtf8(l.name));
        ASSERT_TRUE(lever) << "no button of that name";
        EXPECT_EQ(lever->text(QAccessible::Description), QString::fromUtf8(l.does));
    }
    // The first waiting job cannot move up, the last not down: those buttons
    // are out of Tab order and not offered, the others are.
    const auto offered = [&](const QString& job, const char* button) {
        QQuickItem* it = findItem(item("jobRow:" + job), button);
        return it && it->activeFocusOnTab() && QAccessible::queryAccessibleInterface(it)->state().focusable;
    };
    EXPECT_FALSE(offered("Projects", "moveUp"));
    EXPECT_TRUE(offered("Projects", "moveDown"));
    EXPECT_TRUE(offered("Downloads", "moveUp"));
    EXPECT_FALSE(offered("Downloads", "moveDown"));

    QQuickItem* photos = item("sourceRow:" + folder("Photos"));
    ASSERT_TRUE(photos);
    // The row's opener says whether its type chooser is open.
    const QString opener = "Choose which file types to make searchable in " + folder("Photos");
    // The name stays the same whether the chooser is open or closed; the ticked state alone
    // carries the difference. That is why the same text finds the button before and after the
    // click.
    ASSERT_TRUE(heard(QAccessible::Button, opener));
    EXPECT_TRUE(heard(QAccessible::Button, opener)->state().checkable);
    EXPECT_FALSE(heardTicked(QAccessible::Button, opener));
    QMetaObject::invokeMethod(findItem(photos, "expandButton"), "clicked");
    ASSERT_TRUE(waitUntil([&] { return heard(QAccessible::CheckBox, "Images") != nullptr; }));
    EXPECT_TRUE(heardTicked(QAccessible::Button, opener)) << "a screen reader is not told that the chooser opened";
    const QStringList groups = e->enrichableTypeGroups();
    for (const QString& g : groups)
        EXPECT_TRUE(heardTicked(QAccessible::CheckBox, g)) << g.toStdString() << ": every type is picked at first";
    QMetaObject::invokeMethod(findItem(photos, "pickNone"), "clicked");
    settle(100);
    for (const QString& g : groups)
        EXPECT_FALSE(heardTicked(QAccessible::CheckBox, g)) << g.toStdString();
    QAccessibleInterface* images = heard(QAccessible::CheckBox, "Images");
    // The box is toggled through its accessibility action, the way assistive software does it, and
    // not by a click. Both pointers are used on the next line, so the test has to stop here if one
    // is null.
    ASSERT_TRUE(images && images->actionInterface());
    images->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    settle(100);
    EXPECT_TRUE(heardTicked(QAccessible::CheckBox, "Images"));
    e->setEnrichRunning(false);
    e->publishBackgroundEnrich(false);
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(PrepScreenTest, WarmingShowsTheSweepInsteadOfTheBar)
{
    fixtureLibrary();
    QQuickWindow* w = openPrep("light");
    ASSERT_TRUE(w);
    // This flag alone brings up the sweep: no job is queued and nothing is set running.
    state->enrichment()->setEnrichKickingOff(true);
    settle(100);
    EXPECT_TRUE(shown("warmingBar"));
    EXPECT_EQ(heardBar("Preparing files for AI"), "busy") << "the sweep says no value, nor one of the bar it hides";
    EXPECT_TRUE(shown("warmingSpinner"));
    EXPECT_FALSE(shown("percentText"));
    EXPECT_EQ(text("statusLine").left(9), "Starting ");
    shot(w, "prep-warming-light");
    state->enrichment()->setEnrichKickingOff(false);
    settle(100);
    EXPECT_FALSE(shown("warmingBar"));
    EXPECT_TRUE(shown("percentText"));
    // The bar comes back with the value it had before, so the sweep hid the progress without
    // resetting it.
    EXPECT_EQ(heardBar("Preparing files for AI"), "0.42 from 0 to 1");
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(PrepScreenTest, WithoutTheExtractionModuleTheStatusCardSaysPdfTextIsUnavailable)
{
    fixtureLibrary();
    QQuickWindow* w = openPrep("light");
    ASSERT_TRUE(w);
    // This build has its module beside the program: nothing to say.
    settle(300);
    // That something does not appear can only be checked after a fixed wait; waitUntil() would
    // have nothing to wait for.
    EXPECT_FALSE(shown("pdfTextUnavailable"));

    // The loader's own answer for a module that isn't there.
    const QString why = QStringLiteral("PDF text is unavailable: ")
        + ExtractionModule::loadFrom({home.home() + "/nowhere/libkorvane_extraction.so"}).error;
    // The replacement has to be in place before refreshPdfText() asks for the problem. The lambda
    // holds its own copy of the text, so it does not depend on the local variable.
    state->enrichment()->services().pdfTextProblem = [why] { return why; };
    state->enrichment()->refreshPdfText();
    ASSERT_TRUE(waitUntil([&] { return shown("pdfTextUnavailable"); }, 5000));
    EXPECT_EQ(text("pdfTextUnavailable"), why);
    // The comparison above would hold for any error text, since both sides come from the same
    // string. This makes sure that the loader's message names the file.
    EXPECT_TRUE(text("pdfTextUnavailable").contains("libkorvane_extraction.so was not found"));
    shot(w, "prep-no-pdf-text-light");
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(PrepScreenTest, EmptyLibrary)
{
    Settings().setBool("korvane.backgroundEnrich", false);
    memory = 12 * GiB; // too little for automatic photo descriptions, not low-memory mode: the notice
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openPrep(scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        settle(100);
        EXPECT_EQ(text("readyNumber").trimmed(), "0");
        EXPECT_EQ(text("headline"), "of 0 files ready");
        // With no files the share would be 0 / 0; the screen has to show 0% for it.
        EXPECT_EQ(text("percentText"), "0%");
        EXPECT_EQ(text("statusLine"), "Nothing left to read — new files are read as they arrive.");
        EXPECT_FALSE(shown("sourceSection"));
        EXPECT_FALSE(shown("liveSection"));
        EXPECT_TRUE(shown("emptyQueue"));
        EXPECT_EQ(item("queueLabel")->property("count").toString(), "0 jobs");
        // The notice stands in place of the switch, so one is expected to be shown and the other
        // not.
        EXPECT_TRUE(shown("deepImageNotice"));
        EXPECT_FALSE(shown("deepImageSwitch"));
        shots(w, "prep-empty-" + scheme);
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

// "Pause" on the "Do everything now" card with background work on (as it is
// out of the box) pauses it: the card and the status line say so (no longer
// waiting for the computer to be idle) and the card offers "Resume", which
// picks the work up again and brings back "Pause" and the wait.
TEST_F(PrepScreenTest, PauseWithBackgroundWorkOnOffersResume)
{
    fixtureLibrary();
    QQuickWindow* w = openPrep("light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    EnrichmentState* e = state->enrichment();
    e->publishBackgroundEnrich(true);
    settle(100);
    // Both texts are read from the item at each call, so the same lambdas serve before the pause,
    // during it and after it.
    auto subtitle = [&] { return findItem(item("doEverythingCard"), "cardSubtitle")->property("text").toString(); };
    auto button = [&] { return item("doEverythingButton")->property("title").toString(); };
    EXPECT_EQ(subtitle(), "On — runs quietly when your computer is idle.");
    // Stops the test if the title is wrong, because the same button pauses and resumes: a click
    // under another title would do something else, and the checks after it would mislead.
    ASSERT_EQ(button(), "Pause");
    // (The person is at the keyboard: the work waits for idle time.)
    const QString waiting = QStringLiteral("Waiting until your computer is idle — 4 to go.");
    // Compares the opening of the line, as long as the expected text, and leaves open what may
    // follow it. The 4 are the 7 files less the 3 searchable ones.
    EXPECT_EQ(text("statusLine").left(waiting.size()), waiting);

    QMetaObject::invokeMethod(item("doEverythingButton"), "clicked");
    settle(100);
    EXPECT_TRUE(e->enrichPaused());
    // The message is optional; without a toast the empty fallback makes the comparison fail
    // cleanly.
    EXPECT_EQ(state->shell()->toastMsg().value_or(QString()), "Paused making files searchable");
    EXPECT_EQ(subtitle(), "Paused — pick up where it left off.");
    ASSERT_EQ(button(), "Resume");
    EXPECT_TRUE(shown("stopEverything"));
    EXPECT_EQ(text("statusLine"), "Paused — 4 to go.");
    shot(w, "prep-paused-light");

    QMetaObject::invokeMethod(item("doEverythingButton"), "clicked");
    settle(100);
    EXPECT_FALSE(e->enrichPaused());
    // Pausing and resuming leaves background work switched on, so the card returns to "Pause" and
    // not to "Make all searchable".
    EXPECT_TRUE(e->backgroundEnrich());
    EXPECT_EQ(state->shell()->toastMsg().value_or(QString()), "Resumed");
    EXPECT_EQ(button(), "Pause");
    EXPECT_EQ(text("statusLine").left(waiting.size()), waiting);
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}
