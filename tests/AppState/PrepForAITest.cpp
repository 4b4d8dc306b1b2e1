// The "Prep for AI" screen's view on the running state object: a new user
// adds a folder of mixed documents, starts making everything searchable from
// the "Do everything now" card, watches the source's row reach 100 % while the
// background pass runs, and finds a document by a word inside it. Also the
// type chooser's counts (read off the UI thread) and what its button asks for,
// and the job rows following the queue.
#include "tests/AppState/AppStateFixture.h"

#include "tests/support/MediaFixtures.h"
#include "Model/Enrichment/MakeSearchable.h"
#include "Model/Search/FindState.h"

#include <QAbstractItemModelTester>

namespace {

class PrepForAI : public AppStateTest {
protected:
    QString folder() const { return home.root() + "/Mixed"; }

    void writeMixedFolder()
    {
        const QList<QPair<QString, QByteArray>> files = {
            {"notes.txt", "The harbour ferry leaves for the island at seven every morning."},
            {"report.pdf", MediaFixtures::pdf({"Annual report of the Lisbon office"})},
            {"letter.docx", MediaFixtures::docx({"Dear Grace Hopper,", "the review is on Friday."})},
            {"plan/todo.md", "# Todo\n\nBook the ferry tickets for the island trip."},
        };
        for (const auto& f : files)
            ASSERT_TRUE(writeFile(folder() + "/" + f.first, f.second));
    }

    // Starts the state with the folder indexed and its figures counted.
    AppState& startIndexed()
    {
        AppState& s = start();
        s.sources()->indexFolder(folder(), false);
        EXPECT_TRUE(waitUntil([&] {
            timers->advance(500); // the run ends half a second after the walk
            return !s.sources()->scanning() && s.facts()->rootCounts().value(folder()) == 4;
        }, 60000));
        return s;
    }

    const SourceProgressRow* row(MakeSearchableView& view, const QString& location)
    {
        for (const SourceProgressRow& r : view.sources()->rows())
            if (r.location == location)
                return &r;
        return nullptr;
    }
};

} // namespace

TEST_F(PrepForAI, ANewUserMakesAFolderSearchableFromTheScreenAndFindsAWordInside)
{
    writeMixedFolder();
    settings().setBool(SettingsKeys::backgroundEnrich, false);
    idleProbe->idle = 900; // the user is away, so background work may run
    AppState& s = startIndexed();

    MakeSearchableView view;
    QAbstractItemModelTester sourcesTester(view.sources());
    QAbstractItemModelTester jobsTester(view.jobs());
    view.setEnrichment(s.enrichment());
    view.shown();

    const SourceProgressRow* r = row(view, folder());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->title, "Mixed");
    EXPECT_EQ(r->total, 4);
    EXPECT_EQ(r->percent, 0);
    EXPECT_FALSE(r->complete);
    EXPECT_EQ(view.cardButton(), "Make all searchable");
    EXPECT_FALSE(view.cardStop());
    EXPECT_TRUE(view.memoryText().startsWith("Using 67.1 MB")) << view.memoryText().toStdString();

    // "Make all searchable" asks first (the sheet), then the pass runs.
    view.pressCard();
    ASSERT_TRUE(s.enrichment()->enrichConfigOpen());
    s.enrichment()->confirmEnrich();
    EXPECT_EQ(view.cardButton(), "Pause");
    EXPECT_TRUE(view.cardStop());

    // The row moves as results arrive, with nothing asked of the screen.
    QList<int> seen;
    ASSERT_TRUE(waitUntil([&] {
        const SourceProgressRow* now = row(view, folder());
        if (now && (seen.isEmpty() || seen.back() != now->percent))
            seen << now->percent;
        return now && now->complete && !s.enrichment()->bgRunning();
    }, 120000)) << "percent seen: " << QVariant::fromValue(seen).toString().toStdString();
    r = row(view, folder());
    EXPECT_EQ(r->percent, 100);
    EXPECT_EQ(view.sources()->data(view.sources()->index(0), SourceProgressModel::CountsTextRole).toString(),
              "4 / 4 · 100%");
    EXPECT_EQ(view.percent(), 100);
    EXPECT_EQ(seen.front(), 0);

    // A word that stands only inside the PDF finds it.
    s.find()->setSearchText("lisbon");
    s.find()->submitSearch();
    ASSERT_TRUE(waitUntil([&] { return s.find()->submittedQuery() == "lisbon" && s.find()->resultCount() >= 1; }));
    EXPECT_EQ(s.find()->displayResults().front().name, "report.pdf");
}

TEST_F(PrepForAI, TypeChooserCountsLoadOffTheUiThreadAndItsButtonAsksForThePicks)
{
    writeMixedFolder();
    settings().setBool(SettingsKeys::backgroundEnrich, false);
    AppState& s = startIndexed();
    s.enrichment()->setEnrichPaused(true); // the jobs wait, so the queue can be read
    MakeSearchableView view;
    view.setEnrichment(s.enrichment());
    const QStringList groups = s.enrichment()->enrichableTypeGroups();
    ASSERT_GE(groups.size(), 2);

    view.toggleExpanded(folder());
    const SourceProgressRow* r = row(view, folder());
    ASSERT_TRUE(r && r->expanded && r->chips);
    QAbstractItemModelTester chipsTester(r->chips);
    ASSERT_EQ(r->chips->rowCount(), groups.size());
    // The counts come back later, on the UI thread; until then each tile shows "…".
    EXPECT_FALSE(r->chips->rows().front().loaded);
    EXPECT_EQ(r->chips->data(r->chips->index(0), TypeChipModel::CountTextRole).toString(), "…");
    EXPECT_EQ(r->pickedCount, groups.size());
    TypeChipModel* chips = r->chips;
    ASSERT_TRUE(waitUntil([&] { return chips->rows().front().loaded; }));
    qint64 counted = 0;
    for (const TypeChip& c : chips->rows())
        counted += c.count;
    EXPECT_EQ(counted, 4);

    // Everything picked asks for every type (the empty set): the job says "everything".
    const auto queue = [&] { return s.enrichment()->enrichQueue(); };
    view.enrichSelected(folder());
    ASSERT_TRUE(waitUntil([&] { return queue().size() == 1; }));
    EXPECT_EQ(queue().front().detail, "everything in Mixed");
    EXPECT_FALSE(queue().front().exts.has_value());

    // None disables; one group picked asks for exactly that group.
    view.pickNone(folder());
    EXPECT_FALSE(row(view, folder())->canEnrichSelected);
    EXPECT_EQ(view.sources()->data(view.sources()->index(0), SourceProgressModel::FooterTextRole).toString(),
              "0 of " + QString::number(groups.size()) + " types");
    view.enrichSelected(folder());
    view.toggleGroup(folder(), "PDF");
    view.enrichSelected(folder());
    ASSERT_TRUE(waitUntil([&] { return queue().size() == 2; }));
    waitUntil([] { return false; }, 100); // a late second job would show now
    EXPECT_EQ(queue().size(), 2) << "nothing picked asked for nothing";
    EXPECT_EQ(queue().front().detail, "PDF in Mixed");
    EXPECT_EQ(queue().front().exts, QStringList{"pdf"});

    // Collapsing keeps the picks; opening again reloads the counts.
    view.toggleExpanded(folder());
    EXPECT_FALSE(row(view, folder())->expanded);
    view.toggleExpanded(folder());
    EXPECT_EQ(row(view, folder())->pickedCount, 1);

    // The job rows follow the queue: the newest request waits first.
    ASSERT_EQ(view.jobs()->rowCount(), 2);
    QAbstractItemModelTester jobsTester(view.jobs());
    const auto role = [&](int row, int r) { return view.jobs()->data(view.jobs()->index(row), r); };
    EXPECT_EQ(role(0, JobRowModel::StatusTextRole).toString(), "Queued");
    EXPECT_EQ(role(0, JobRowModel::CountTextRole).toString(), "0 / 1");
    EXPECT_FALSE(role(0, JobRowModel::MoveUpEnabledRole).toBool());
    EXPECT_TRUE(role(0, JobRowModel::MoveDownEnabledRole).toBool());
    EXPECT_FALSE(role(1, JobRowModel::MoveDownEnabledRole).toBool());
    EXPECT_EQ(view.queueCount(), "2 jobs");
    EXPECT_TRUE(view.showClearQueue());
    EXPECT_FALSE(view.showClearFinished());
    EXPECT_EQ(view.cardButton(), "Resume");
    s.enrichment()->moveJob(queue().back().id, true);
    EXPECT_EQ(role(0, JobRowModel::DetailRole).toString(), "everything in Mixed");
}

// An open type chooser follows its source: as the source's files are made
// searchable, each type's figures are read again and reach 100 %, as the
// source's own row does, instead of staying at what they were when opened.
TEST_F(PrepForAI, AnOpenTypeChooserCountsAgainAsItsSourceIsMadeSearchable)
{
    writeMixedFolder();
    settings().setBool(SettingsKeys::backgroundEnrich, false);
    AppState& s = startIndexed();
    MakeSearchableView view;
    view.setEnrichment(s.enrichment());
    view.toggleExpanded(folder());
    TypeChipModel* chips = row(view, folder())->chips;
    ASSERT_TRUE(chips);
    ASSERT_TRUE(waitUntil([&] { return chips->rows().front().loaded; }));
    const auto searchable = [&] {
        qint64 n = 0;
        for (const TypeChip& c : chips->rows())
            n += c.enriched;
        return n;
    };
    EXPECT_EQ(searchable(), 0);

    view.enrichSource(folder());
    ASSERT_TRUE(s.enrichment()->enrichConfigOpen());
    s.enrichment()->confirmEnrich();
    ASSERT_TRUE(waitUntil([&] { return row(view, folder())->complete; }, 120000));
    ASSERT_TRUE(waitUntil([&] { return searchable() == 4; }, 10000)) << searchable() << " of 4 counted as searchable";
    for (const TypeChip& c : chips->rows())
        if (c.count > 0)
            EXPECT_EQ(c.percent, 100) << c.group.toStdString();
}

TEST_F(PrepForAI, TheCardPausesResumesAndStopsAsItReads)
{
    AppState& s = start();
    MakeSearchableView view;
    view.setEnrichment(s.enrichment());
    EnrichmentState* e = s.enrichment();
    e->setBackgroundEnrich(true); // the user is at the keyboard: on, but waiting
    ASSERT_FALSE(e->bgRunning());
    EXPECT_EQ(view.cardSubtitle(), "On — runs quietly when your computer is idle.");
    EXPECT_TRUE(view.cardGhost());

    view.pressCard(); // "Pause"
    EXPECT_TRUE(e->enrichPaused());
    EXPECT_EQ(s.shell()->toastMsg().value_or(""), "Paused making files searchable");
    // Paused, the idle pass does not start either: the card says so and
    // offers to resume, though background work is still switched on.
    EXPECT_EQ(view.cardSubtitle(), "Paused — pick up where it left off.");
    EXPECT_EQ(view.cardButton(), "Resume");

    // Paused with background work off: the card resumes, and turns it back on
    // only when it was on.
    e->publishBackgroundEnrich(false);
    EXPECT_EQ(view.cardSubtitle(), "Paused — pick up where it left off.");
    EXPECT_EQ(view.cardButton(), "Resume");
    view.pressCard();
    EXPECT_FALSE(e->enrichPaused());
    EXPECT_FALSE(e->backgroundEnrich());
    EXPECT_EQ(s.shell()->toastMsg().value_or(""), "Resumed");
    EXPECT_EQ(view.cardButton(), "Make all searchable");
    EXPECT_FALSE(view.cardStop());

    e->setBackgroundEnrich(true);
    EXPECT_TRUE(view.cardStop());
    view.stopEverything();
    EXPECT_FALSE(e->backgroundEnrich());
    EXPECT_EQ(s.shell()->toastMsg().value_or(""), "Stopped making the library searchable");
    EXPECT_EQ(view.cardButton(), "Make all searchable");
}
