// What the "Just made searchable" feed and the enrichment scope sheet say,
// worked out in the model: a feed row's text and chips, the "Show more"
// button and caption as the shown count grows, and the sheet's choice of
// type groups from opening to confirming.
#include "tests/AppState/AppStateFixture.h"

#include "Model/Enrichment/EnrichListModels.h"
#include "tests/support/PinnedLocale.h"

#include <QAbstractItemModelTester>

namespace {

EnrichResult result(const QString& name)
{
    // Leaves summary, preview, tags and `extractable` at their defaults, so each test sets only
    // what it checks.
    EnrichResult r;
    r.file = fileEntry("/home/u/" + name);
    r.state = EnrichResult::State::done;
    return r;
}

QList<EnrichResult> results(int n)
{
    QList<EnrichResult> out;
    for (int i = 0; i < n; ++i)
        out << result(QStringLiteral("file%1.txt").arg(i));
    return out;
}

} // namespace

TEST(FeedText, BodyFallsBackFromSummaryToPreviewToANote)
{
    struct Case {
        const char* summary;
        const char* preview;
        bool extractable;
        const char* body;
        bool note;
    };
    // `extractable` matters only when summary and preview are both empty: the second row has it
    // off and still shows the preview. Only the two fixed sentences count as notes.
    const Case cases[] = {
        {"A summary.", "First text", true, "A summary.", false},
        {"", "First text", false, "First text", false},
        {"", "", true, "Reading on-device…", true},
        {"", "", false, "Metadata only (binary format).", true},
    };
    for (const Case& c : cases) {
        EnrichResult r = result("a.pdf");
        r.summary = QString::fromUtf8(c.summary);
        r.preview = QString::fromUtf8(c.preview);
        r.extractable = c.extractable;
        EXPECT_EQ(EnrichResultModel::body(r), QString::fromUtf8(c.body)) << c.body;
        EXPECT_EQ(EnrichResultModel::bodyIsNote(r), c.note) << c.body;
    }
}

TEST(FeedText, ChipsAreTagsThenEntitiesCutToSix)
{
    EnrichResult r = result("a.pdf");
    r.tags = {"t1", "t2", "t3", "t4"};
    r.entities = {"e1", "e2", "e3", "e4", "e5"};
    // Nine candidates are cut to six: all four tags, then the first two entities. Entities only
    // get the room that tags leave.
    EXPECT_EQ(EnrichResultModel::chips(r), (QStringList{"t1", "t2", "t3", "t4", "e1", "e2"}));
    r.tags.clear();
    r.entities = {"Lisbon"};
    EXPECT_EQ(EnrichResultModel::chips(r), QStringList{"Lisbon"});
    r.entities.clear();
    EXPECT_TRUE(EnrichResultModel::chips(r).isEmpty());
}

TEST(FeedText, ShowMoreAndCaptionFollowTheShownCount)
{
    // The grouping comma in "12,335" depends on the locale, so it is fixed while the cases run.
    const PinnedLocale english;
    struct Case {
        qint64 count, shown;
        const char* more;
        const char* caption;
    };
    // The button names what is still hidden, 25 - 10 = 15, and its text is empty once nothing is.
    // When more is shown than exists, as with 10 of 7, the caption uses the smaller number.
    const Case cases[] = {
        {0, 10, "", "Showing the most recent 0 of 0."},
        {25, 10, "Show more (15 older)", "Showing the most recent 10 of 25."},
        {25, 20, "Show more (5 older)", "Showing the most recent 20 of 25."},
        {25, 25, "", "Showing the most recent 25 of 25."},
        {7, 10, "", "Showing the most recent 7 of 7."},
        {12'345, 10, "Show more (12,335 older)", "Showing the most recent 10 of 12,345."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EnrichResultModel::moreText(c.count, c.shown), QString::fromUtf8(c.more)) << c.count << "/" << c.shown;
        EXPECT_EQ(EnrichResultModel::shownCaption(c.count, c.shown), QString::fromUtf8(c.caption));
    }
}

class FeedAndScopeTest : public AppStateTest {};

TEST_F(FeedAndScopeTest, ShowMoreGrowsByTenUpToTheWholeFeed)
{
    AppState& s = start();
    EnrichmentState* e = s.enrichment();
    // Attached before the feed is filled, so that it watches the model's change signals during the
    // updates below.
    QAbstractItemModelTester tester(e->enrichResultsModel());
    QList<EnrichResult> list = results(25);
    // Only the first row gets content. The second keeps its defaults and so shows the fallback
    // note.
    list[0].summary = "Summary";
    list[0].tags = {"a", "b", "c", "d"};
    list[0].entities = {"e", "f", "g", "h", "i"};
    e->setEnrichResults(list);
    e->setEnrichFeedShown(10);

    const EnrichResultModel* m = e->enrichResultsModel();
    const QModelIndex first = m->index(0, 0);
    EXPECT_EQ(m->data(first, EnrichResultModel::BodyRole).toString(), "Summary");
    EXPECT_FALSE(m->data(first, EnrichResultModel::BodyIsNoteRole).toBool());
    EXPECT_EQ(m->data(first, EnrichResultModel::ChipsRole).toStringList().size(), 6);
    EXPECT_EQ(m->data(m->index(1, 0), EnrichResultModel::BodyRole).toString(), "Metadata only (binary format).");
    // The role must also be published by name, because views look it up that way.
    EXPECT_TRUE(m->roleNames().values().contains("chips"));

    EXPECT_EQ(EnrichResultModel::moreText(m->count(), e->enrichFeedShown()), "Show more (15 older)");
    e->moreEnrichFeed();
    EXPECT_EQ(e->enrichFeedShown(), 20);
    // A full step would reach 30, but the feed has 25 rows, so the step is cut short.
    e->moreEnrichFeed();
    EXPECT_EQ(e->enrichFeedShown(), 25);
    EXPECT_TRUE(EnrichResultModel::moreText(m->count(), e->enrichFeedShown()).isEmpty());
    e->moreEnrichFeed();
    EXPECT_EQ(e->enrichFeedShown(), 25) << "never past the feed's length";
}

TEST_F(FeedAndScopeTest, TheScopeSheetStartsAtEverythingAndCancelKeepsTheChoice)
{
    AppState& s = start();
    EnrichmentState* e = s.enrichment();
    e->setEnrichTypeGroups({"PDF"}); // left over from an earlier request
    // A new request opens the sheet and clears the old choice. An empty set stands for everything.
    e->requestEnrich();
    EXPECT_TRUE(e->enrichConfigOpen());
    EXPECT_TRUE(e->enrichTypeGroups().isEmpty());
    EXPECT_EQ(e->enrichGroupsSummary(), "Everything");

    struct Step {
        const char* toggle; // empty: "Enrich everything"
        const char* summary;
    };
    // Each toggle adds a type or takes it away again, as Images does in the first and fourth
    // steps. Removing the last ticked type leaves the set empty, which reads as "Everything" and
    // not as nothing selected.
    const Step steps[] = {
        {"PDF", "1 type selected"},    {"Images", "2 types selected"}, {"Documents", "3 types selected"},
        {"Images", "2 types selected"}, {"", "Everything"},             {"PDF", "1 type selected"},
        {"PDF", "Everything"},
    };
    for (const Step& step : steps) {
        if (*step.toggle)
            e->toggleEnrichGroup(step.toggle);
        else
            e->chooseAllEnrichGroups();
        EXPECT_EQ(e->enrichGroupsSummary(), step.summary) << step.toggle;
    }

    // Cancelling only closes: the ticks stay until the next request.
    e->toggleEnrichGroup("Images");
    // The steps above ended with an empty set, so Images is the only tick left when the sheet
    // closes.
    e->setEnrichConfigOpen(false);
    EXPECT_EQ(e->enrichTypeGroups(), EnrichmentState::TextSet{"Images"});
    // Closing the sheet does not drop the pending request either.
    EXPECT_TRUE(e->pendingEnrich.has_value());
    e->requestEnrich();
    EXPECT_EQ(e->enrichGroupsSummary(), "Everything");
}

TEST(ScopeText, SummaryCountsWithDigitGrouping)
{
    const PinnedLocale english;
    EnrichmentState::TextSet many;
    // The numbers are all different, as a set would merge equal names and the count would fall
    // short of 1200.
    for (int i = 0; i < 1200; ++i)
        many.insert(QString::number(i));
    EXPECT_EQ(EnrichmentState::groupsSummary(many), "1,200 types selected");
    EXPECT_EQ(EnrichmentState::groupsSummary({}), "Everything");
}
