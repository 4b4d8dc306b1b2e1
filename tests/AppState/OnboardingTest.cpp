// The first run on a real state object in a temporary home: the two
// onboarding choices, the end of onboarding with the walkthrough, the first
// scan into a real index, and the walkthrough's steppers.
#include "tests/AppState/AppStateFixture.h"

#include "Model/Scanning/FileScanner.h"

#include <QDir>

namespace {

// Runs the first start in a temporary home and follows it from the folder choice to rows in a real
// index. A choice updates the sources and completes onboarding, which opens the Sources screen,
// shows the walkthrough unless it was already seen, and scans the selected sources if there are
// any. The scan is still running when the choice returns, so a test must call finishScan before it
// reads file rows. Settings that shape the first run are written before startFirstRun, because
// that call starts the state object.
class OnboardingTest : public AppStateTest {
protected:
    AppState& startFirstRun()
    {
        openStore();
        AppState& s = start();
        // EXPECT rather than ASSERT: a fatal assertion cannot be used in a function that returns a
        // value, so a wrong screen is reported and the test goes on.
        EXPECT_EQ(s.shell()->screen(), AppScreen::onboard);
        return s;
    }

    // Lets the walk end and its queued reports arrive; the run ends 0.5 s
    // after its last root.
    void finishScan()
    {
        // The order matters: the walk has to end before its last reports are queued, and those
        // have to be handled before the closing delay can run out.
        state->scanner().waitForIdle();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // Advancing the timers before the events are processed would spend the 0.5 s before the
        // last root has been reported.
        timers->advance(500);
    }

    // Returns a copy, so the result stays valid when the source list changes, and nothing when no
    // source has exactly this path.
    std::optional<SuggestedRoot> root(const QString& path) const
    {
        for (const SuggestedRoot& r : state->sources()->roots())
            if (r.path == path)
                return r;
        return std::nullopt;
    }

    // Counts instead of searching, because root() would still find a folder that had been added
    // twice.
    qsizetype rootsAt(const QString& path) const
    {
        // One local list ensures that both iterators belong to the same container.
        const QList<SuggestedRoot> list = state->sources()->roots();
        return std::count_if(list.cbegin(), list.cend(), [&](const SuggestedRoot& r) { return r.path == path; });
    }

    qint64 fileRows(const QString& under)
    {
        // In SQLite the GLOB star also matches slashes, so rows at any depth are counted but the
        // folder itself is not. Documents gives 3: invoice.pdf, notes and notes/plan.md. The path
        // goes into the statement as it stands, so it must hold no quotes or pattern characters.
        return dbText(QStringLiteral("SELECT COUNT(*) FROM file WHERE path GLOB '%1/*'").arg(under)).toLongLong();
    }
};

TEST_F(OnboardingTest, DesktopAndDocumentsBecomeSelectedSourcesAndTheFirstScanRuns)
{
    const QString desktop = home.home() + "/Desktop";
    const QString documents = home.home() + "/Documents";
    const QString pictures = home.home() + "/Pictures";
    ASSERT_TRUE(writeFile(desktop + "/todo.txt", "x"));
    ASSERT_TRUE(writeFile(documents + "/invoice.pdf", "x"));
    ASSERT_TRUE(writeFile(documents + "/notes/plan.md", "x"));
    ASSERT_TRUE(QDir().mkpath(pictures));
    AppState& s = startFirstRun();

    // Desktop is a source but not selected; Documents is not a source yet.
    SuggestedRoot desk;
    desk.name = "Desktop";
    desk.path = desktop;
    desk.url = QUrl::fromLocalFile(desktop);
    desk.meta = "home folder";
    desk.icon = "menubar.dock.rectangle";
    SuggestedRoot pics = desk;
    // The copy carries the id of desk, so it needs a new one to count as a separate source.
    pics.id = QUuid::createUuid();
    pics.name = "Pictures";
    pics.path = pictures;
    s.sources()->setRoots({desk, pics});
    // The open menu and card 3 are set on purpose, so the later checks show that completing
    // onboarding closes the menu and goes back to card 0.
    s.shell()->setMoreMenuOpen(true);
    s.shell()->setWalkthroughStep(3);
    steps.clear();

    s.sources()->onboardDesktopDocuments();

    // Two sources were set and one is added: Documents goes to the end of the list, while Desktop
    // just becomes selected.
    ASSERT_EQ(s.sources()->roots().size(), 3);
    EXPECT_EQ(rootsAt(desktop), 1) << "the existing source is selected, not added again";
    EXPECT_TRUE(root(desktop)->selected);
    EXPECT_FALSE(root(pictures)->selected);
    const SuggestedRoot& docs = s.sources()->roots().last();
    EXPECT_EQ(docs.path, documents);
    EXPECT_EQ(docs.name, "Documents");
    EXPECT_EQ(docs.meta, "home folder");
    EXPECT_EQ(docs.icon, "doc.fill");
    EXPECT_EQ(docs.url, QUrl::fromLocalFile(documents));
    EXPECT_TRUE(docs.selected);
    EXPECT_NE(docs.id, desk.id);
    // The setting lists the selected paths, so Pictures is absent although it is a source.
    EXPECT_EQ(settings().textList("korvane.selectedRoots").value_or(QStringList()),
              (QStringList{desktop, documents}));

    // Onboarding is done: the Sources screen, the statistics refresh, the walkthrough.
    EXPECT_TRUE(settings().boolValue("korvane.onboarded"));
    EXPECT_EQ(s.shell()->screen(), AppScreen::locations);
    EXPECT_FALSE(s.shell()->moreMenuOpen());
    EXPECT_TRUE(steps.contains("refreshIndexStats"));
    EXPECT_TRUE(s.shell()->showWalkthrough());
    EXPECT_EQ(s.shell()->walkthroughStep(), 0);

    // The first scan walks both folders into the index.
    EXPECT_TRUE(s.sources()->scanning());
    finishScan();
    EXPECT_FALSE(s.sources()->scanning());
    EXPECT_EQ(fileRows(desktop), 1);
    EXPECT_EQ(fileRows(documents), 3) << "two files and their folder";
    EXPECT_EQ(fileRows(pictures), 0);
}

TEST_F(OnboardingTest, WithoutTheFoldersOnboardingStillCompletesAndASeenWalkthroughStaysClosed)
{
    settings().setBool(SettingsKeys::walkthroughSeen, true);
    AppState& s = startFirstRun();
    const QList<SuggestedRoot> before = s.sources()->roots();
    // Card 4 is a value that a restart of the walkthrough would set to 0, so finding it unchanged
    // shows that no restart took place.
    s.shell()->setWalkthroughStep(4);

    s.sources()->onboardDesktopDocuments();

    // Neither folder was created in this home, so no source is added for them.
    EXPECT_EQ(s.sources()->roots().size(), before.size());
    EXPECT_TRUE(settings().boolValue("korvane.onboarded"));
    EXPECT_EQ(s.shell()->screen(), AppScreen::locations);
    EXPECT_FALSE(s.shell()->showWalkthrough());
    EXPECT_EQ(s.shell()->walkthroughStep(), 4);
    EXPECT_FALSE(s.sources()->scanning()) << "no selected source: the scan has nothing to walk";
}

TEST_F(OnboardingTest, ChoosingFoldersCompletesOnlyWhenASourceIsSelected)
{
    const QString chosen = home.root() + "/Projects";
    ASSERT_TRUE(writeFile(chosen + "/a.txt", "x"));
    AppState& s = startFirstRun();
    // No source may be selected at this point, or the cancelled picker below would complete
    // onboarding, as the next test shows.
    for (SuggestedRoot r : s.sources()->roots())
        ASSERT_FALSE(r.selected);

    // Picker cancelled with nothing selected: the question stays.
    s.sources()->onboardChooseFolder({});
    EXPECT_EQ(s.shell()->screen(), AppScreen::onboard);
    EXPECT_FALSE(settings().boolValue("korvane.onboarded"));
    EXPECT_FALSE(s.shell()->showWalkthrough());

    // A chosen folder becomes a selected source, then onboarding completes and it is scanned.
    s.sources()->onboardChooseFolder({QUrl::fromLocalFile(chosen)});
    const SuggestedRoot& added = s.sources()->roots().last();
    EXPECT_EQ(added.path, chosen);
    EXPECT_EQ(added.meta, "added folder · metadata only");
    EXPECT_TRUE(added.selected);
    EXPECT_TRUE(settings().boolValue("korvane.onboarded"));
    EXPECT_EQ(s.shell()->screen(), AppScreen::locations);
    EXPECT_TRUE(s.shell()->showWalkthrough());
    EXPECT_TRUE(s.sources()->scanning());
    finishScan();
    EXPECT_EQ(fileRows(chosen), 1);
}

TEST_F(OnboardingTest, CancelledPickerCompletesWhenASourceWasSelectedBefore)
{
    AppState& s = startFirstRun();
    SuggestedRoot r;
    r.name = "Work";
    r.path = home.root() + "/Work";
    r.selected = true;
    ASSERT_TRUE(QDir().mkpath(r.path));
    // Replaces the whole source list, so the selected Work folder is the one reason for the
    // cancelled picker to complete onboarding.
    s.sources()->setRoots({r});

    s.sources()->onboardChooseFolder({});
    EXPECT_TRUE(settings().boolValue("korvane.onboarded"));
    EXPECT_EQ(s.shell()->screen(), AppScreen::locations);
    EXPECT_TRUE(s.sources()->scanning());
    // No rows are checked here; this lets the running scan end before the test is torn down.
    finishScan();
}

TEST_F(OnboardingTest, WalkthroughSteppers)
{
    AppState& s = startFirstRun();
    struct Case {
        const char* what;
        qint64 from;
        bool forward;
        qint64 to;
        bool shown;
        bool seen;
    };
    // With seven cards the last index is 6. Going forward from 5 gives 6; going forward from 6
    // leaves the number at 6, closes the walkthrough and marks it as seen. Going back from 0 stays
    // at 0 and neither closes nor marks it.
    const Case cases[] = {
        {"next card", 5, true, 6, true, false},
        {"past the last card", 6, true, 6, false, true},
        {"back", 3, false, 2, true, false},
        {"back at the first card", 0, false, 0, true, false},
    };
    for (const Case& c : cases) {
        // The second case marks the walkthrough as seen and closes it, so without this reset the
        // two cases after it would fail.
        settings().remove(SettingsKeys::walkthroughSeen);
        s.shell()->setShowWalkthrough(true);
        s.shell()->setWalkthroughStep(c.from);
        if (c.forward)
            s.shell()->advanceWalkthrough(7);
        else
            s.shell()->backWalkthrough();
        EXPECT_EQ(s.shell()->walkthroughStep(), c.to) << c.what;
        EXPECT_EQ(s.shell()->showWalkthrough(), c.shown) << c.what;
        EXPECT_EQ(settings().boolValue(SettingsKeys::walkthroughSeen), c.seen) << c.what;
    }

    // Once seen, completing onboarding again does not restart it.
    s.shell()->setWalkthroughStep(6);
    // The last case in the loop ended with the seen mark removed, so passing the final card sets
    // it again before onboarding is completed.
    s.shell()->advanceWalkthrough(7);
    s.shell()->completeOnboarding();
    EXPECT_FALSE(s.shell()->showWalkthrough());
}

} // namespace
