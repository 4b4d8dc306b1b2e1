// The type sidebar's rows: the query's facets over the library's groups, the
// filters in force and the opened groups, on a real index in a temporary home.
#include "tests/AppState/AppStateFixture.h"

#include "Model/Models/TypeGroups.h"
#include "Model/Search/TypeFacetModel.h"
#include "tests/Search/SearchTestSupport.h"

#include <QAbstractItemModelTester>
#include <QThreadPool>

namespace {

// The group comes from the entry's own extension through TypeGroups::group, the same lookup the
// tests use for the labels they expect, so the two agree even if a group is renamed.
ScannedFile groupedFile(const QString& path)
{
    ScannedFile f = fileEntry(path, 10);
    f.group = TypeGroups::group(f.ext);
    return f;
}

// Each row as "kind:label=count", with "*" when on and "+"/"-" for an open or closed group that can open.
QStringList rowsOf(const TypeFacetModel& model)
{
    // The order of the marks matters to the expected strings: "*" goes before the chevron, so a
    // lit, open group of 15 reads "15*+".
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QModelIndex at = model.index(i);
        QString text = at.data(TypeFacetModel::KindRole).toString() + ':' +
                       at.data(TypeFacetModel::LabelRole).toString() + '=' +
                       at.data(TypeFacetModel::CountTextRole).toString();
        if (at.data(TypeFacetModel::OnRole).toBool())
            text += '*';
        // An opened group that can't expand gets no mark here; its state shows just through the
        // extension rows below it.
        if (at.data(TypeFacetModel::ExpandableRole).toBool())
            text += at.data(TypeFacetModel::ExpandedRole).toBool() ? '+' : '-';
        out << text;
    }
    return out;
}

} // namespace

TEST(TypeFacetModel, RowsFollowFacetsFiltersAndOpenGroups)
{
    TypeFacetModel model;
    // In Fatal mode a breach of the item model contract, such as wrong row signals, ends the run
    // at once, so the setFacets and toggleExpanded calls below are checked for that too.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    // Images stands first here, yet Documents=15 is expected above Images=2 further down: this
    // list does not set the order of the rows.
    const QStringList groups{"Images", "Documents", "PDF"};

    // The last argument says counting is still under way. With neither a group nor an extension
    // chosen, "All types" is the lit row.
    model.setFacets(groups, {}, {}, std::nullopt, std::nullopt, true);
    EXPECT_EQ(rowsOf(model), (QStringList{"all:All types=0*"}));
    EXPECT_EQ(model.note(), QStringLiteral("Counting matches…"));
    // Counted, and nothing found: no note promises counts still to come.
    model.setFacets(groups, {}, {}, std::nullopt, std::nullopt, false);
    EXPECT_TRUE(model.note().isEmpty());

    // Groups without a row still count in "All types".
    model.setFacets(groups, {{"Elsewhere", 1200}}, {}, std::nullopt, std::nullopt, false);
    EXPECT_EQ(rowsOf(model), (QStringList{"all:All types=1,200*"}));
    EXPECT_EQ(model.note(), QStringLiteral("No typed files in these results"));

    // The extensions add up to their groups: 3 + 3 + 9 = 15 and 2. pdf and docx tie at 3 and are
    // given with pdf first, while the rows expect docx first.
    const FindState::ExtCountsByGroup exts{{"Documents", {{"pdf", 3}, {"docx", 3}, {"txt", 9}}},
                                           {"Images", {{"png", 2}}}};
    // PDF has a count of 0 and so gets no row; the total is 15 + 2 + 0 = 17.
    model.setFacets(groups, {{"Documents", 15}, {"Images", 2}, {"PDF", 0}}, exts, std::nullopt, std::nullopt, false);
    EXPECT_EQ(rowsOf(model), (QStringList{"all:All types=17*", "group:Documents=15-", "group:Images=2"}));
    EXPECT_TRUE(model.note().isEmpty());

    // Toggling rebuilds the rows from the facets already held, with no new setFacets.
    model.toggleExpanded("Documents");
    model.toggleExpanded("Images"); // one extension: opened, but shows no chevron
    EXPECT_EQ(rowsOf(model), (QStringList{"all:All types=17*", "group:Documents=15+", "extension:txt=9",
                                          "extension:docx=3", "extension:pdf=3", "group:Images=2",
                                          "extension:png=2"}));

    // An extension filter lights its row, not its group's nor "All types".
    model.setFacets(groups, {{"Documents", 15}, {"Images", 2}}, exts, QString("Documents"), QString("docx"), false);
    EXPECT_EQ(rowsOf(model).mid(0, 4),
              (QStringList{"all:All types=17", "group:Documents=15+", "extension:txt=9", "extension:docx=3*"}));
    // The same group without an extension: now the group's own row takes the star.
    model.setFacets(groups, {{"Documents", 15}, {"Images", 2}}, exts, QString("Documents"), std::nullopt, false);
    EXPECT_EQ(rowsOf(model).mid(0, 2), (QStringList{"all:All types=17", "group:Documents=15*+"}));

    // The open groups survive a new query.
    model.toggleExpanded("Images");
    // Documents is still open but has one extension left, so its chevron goes while its txt row
    // stays.
    model.setFacets(groups, {{"Documents", 4}}, {{"Documents", {{"txt", 4}}}}, std::nullopt, std::nullopt, false);
    EXPECT_EQ(rowsOf(model), (QStringList{"all:All types=4*", "group:Documents=4", "extension:txt=4"}));
    // Images was toggled twice, open and closed again, so it is not in the set.
    EXPECT_EQ(model.expandedGroups(), (QSet<QString>{"Documents"}));
}

class TypeFacets : public AppStateTest {
protected:
    void SetUp() override
    {
        // Five of the six names contain "plan", two of them under /h/pics; beach.jpg is the one
        // that must not be counted.
        addFiles({groupedFile("/h/work/plan.pdf"), groupedFile("/h/work/plan.txt"), groupedFile("/h/work/plan notes.txt"),
                  groupedFile("/h/pics/plan.png"), groupedFile("/h/pics/plan.jpg"), groupedFile("/h/pics/beach.jpg")});
        start();
        // Pool work from the start ends first, then its queued results are delivered, so they
        // don't land in the middle of a test.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        state->search()->executor = std::make_shared<InlineExecutor>();
        // The tests call refreshResults themselves after each change of filter or scope.
        state->find()->suppressFilterRefresh = true;
        state->facts()->setHasEmbeddings(false);
    }
};

TEST_F(TypeFacets, CountsFollowTheQueryAndTheScopeButNotTheTypeFilter)
{
    TypeFacetModel* model = state->find()->typeFacets();
    QAbstractItemModelTester tester{model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    const QString docs = TypeGroups::group("txt").value_or(QString());
    const QString pics = TypeGroups::group("png").value_or(QString());
    // Extensions without a group would both give an empty string, and the test stops here.
    ASSERT_NE(docs, pics);

    state->find()->setSearchText(QStringLiteral("plan"));
    state->find()->refreshResults();
    QCoreApplication::processEvents();
    EXPECT_EQ(rowsOf(*model).first(), QStringLiteral("all:All types=5*"));
    EXPECT_TRUE(rowsOf(*model).contains(QStringLiteral("group:%1=2-").arg(pics)));

    state->find()->pickType(pics);
    state->find()->refreshResults();
    QCoreApplication::processEvents();
    // Picking a type moves the star but leaves the total at 5.
    EXPECT_EQ(rowsOf(*model).first(), QStringLiteral("all:All types=5"));
    EXPECT_TRUE(rowsOf(*model).contains(QStringLiteral("group:%1=2*-").arg(pics)));

    // The type filter goes first, so the scope alone accounts for the drop from 5 to 2.
    state->find()->clearTypeFilter();
    state->find()->setScopeRootPath(QStringLiteral("/h/pics"));
    state->find()->refreshResults();
    QCoreApplication::processEvents();
    // The whole list is compared, which also proves that the documents group has lost its row.
    EXPECT_EQ(rowsOf(*model), (QStringList{"all:All types=2*", QStringLiteral("group:%1=2-").arg(pics)}));
}

// The facets of a query can arrive before the library's type groups are
// counted (a first walk still running): the rows follow once they are.
TEST_F(TypeFacets, RowsFollowTheLibraryGroupsWhenTheyArriveAfterTheFacets)
{
    TypeFacetModel* model = state->find()->typeFacets();
    const QString pics = TypeGroups::group("png").value_or(QString());
    // Kept to be put back later; the fixture's start has already counted the groups.
    const QMap<QString, qint64> groups = state->facts()->groupCounts();
    state->facts()->setGroupCounts({});
    state->find()->setSearchText(QStringLiteral("plan"));
    state->find()->refreshResults();
    QCoreApplication::processEvents();
    EXPECT_FALSE(rowsOf(*model).contains(QStringLiteral("group:%1=2-").arg(pics)));

    // No refresh or event processing follows: the model must update its rows within this call,
    // from the facets it already has.
    state->facts()->setGroupCounts(groups);
    EXPECT_TRUE(rowsOf(*model).contains(QStringLiteral("group:%1=2-").arg(pics)));
}
