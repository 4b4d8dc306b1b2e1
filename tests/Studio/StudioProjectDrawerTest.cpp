// The projects drawer: templates first under their labels, the open project
// marked, each row's metadata line and menu, and the menu's commands.
#include "Model/Studio/StudioProjectDrawer.h"
#include "Model/Studio/StudioProjectGroups.h"

#include "tests/Studio/StudioExportFixture.h"

#include <QAbstractItemModelTester>
#include <QTimeZone>

namespace {

const QDateTime kNow = QDateTime(QDate(2026, 6, 15), QTime(12, 0), Qt::UTC);

StudioProject project(const QString& id, bool isTemplate = false)
{
    StudioProject p;
    p.id = id;
    p.name = "Doc " + id;
    p.isTemplate = isTemplate;
    p.versionCount = 2;
    p.updatedAt = kNow.addSecs(-3 * 3600);
    return p;
}

QStringList shape(const QList<StudioProjectDrawer::Row>& rows)
{
    QStringList out;
    for (const StudioProjectDrawer::Row& r : rows)
        out << (r.section ? r.label : r.project.id + (r.current ? "*" : ""));
    return out;
}

QStringList commands(const StudioProject& p)
{
    QStringList out;
    for (const StudioProjectDrawer::MenuItem& item : StudioProjectDrawer::menu(p))
        out << item.text;
    return out;
}

} // namespace

TEST(StudioProjectDrawer, RowsPutTemplatesFirst)
{
    using StudioProjectDrawer::rows;
    EXPECT_TRUE(rows({}, std::nullopt, kNow).isEmpty());
    EXPECT_EQ(shape(rows({project("A"), project("B")}, QString("B"), kNow)), (QStringList{"A", "B*"}));
    EXPECT_EQ(shape(rows({project("A"), project("T", true), project("B")}, QString("A"), kNow)),
              (QStringList{"TEMPLATES", "T", "PROJECTS", "A*", "B"}));
    // Only templates: the projects label still closes the list.
    EXPECT_EQ(shape(rows({project("T", true)}, std::nullopt, kNow)), (QStringList{"TEMPLATES", "T", "PROJECTS"}));
}

TEST(StudioProjectDrawer, MetadataLine)
{
    StudioProject p = project("A");
    EXPECT_EQ(StudioProjectDrawer::meta(p, kNow), "v2 · 3 hours ago");
    p.sourcePaths = {"/a.pdf"};
    EXPECT_EQ(StudioProjectDrawer::meta(p, kNow), "v2 · 1 source · 3 hours ago");
    p.sourcePaths = {"/a.pdf", "/b.csv", "/c.md"};
    p.pageLabel = "A4";
    p.versionCount = 3;
    EXPECT_EQ(StudioProjectDrawer::meta(p, kNow), "v3 · A4 · 3 sources · 3 hours ago");

    struct Case {
        qint64 secondsAgo;
        const char* text;
    } cases[] = {
        {0, "now"},           {1, "1 second ago"},       {59, "59 seconds ago"},  {60, "1 minute ago"},
        {3599, "59 minutes ago"}, {3600, "1 hour ago"},   {86399, "23 hours ago"},  {86400, "yesterday"},
        {2 * 86400, "2 days ago"}, {7 * 86400, "last week"}, {20 * 86400, "2 weeks ago"},
        {40 * 86400, "last month"}, {100 * 86400, "3 months ago"}, {400 * 86400, "last year"},
        {800 * 86400, "2 years ago"}, {-3 * 3600, "in 3 hours"}, {-86400, "tomorrow"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StudioProjectGroups::relativeDate(kNow.addSecs(-c.secondsAgo), kNow), c.text) << c.secondsAgo;
}

TEST(StudioProjectDrawer, MenuOfATemplateAndOfAProject)
{
    EXPECT_EQ(commands(project("A")), (QStringList{"Open", "Clone as a base", "Save as template", "Rename…",
                                                    "Show in Files", "Delete project"}));
    EXPECT_EQ(commands(project("T", true)),
              (QStringList{"Open", "Clone as a base", "New document from this template", "Remove from templates",
                           "Rename…", "Show in Files", "Delete project"}));
    const StudioProjectDrawer::MenuItem last = StudioProjectDrawer::menu(project("A")).last();
    EXPECT_TRUE(last.destructive);
    EXPECT_TRUE(last.dividerBefore);
}

TEST_F(StudioExportTest, DrawerFollowsTheProjectsAndRunsTheirCommands)
{
    StudioProjectDrawerRows* drawer = st->projectDrawer();
    QAbstractItemModelTester tester(drawer, QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(drawer->projectCount(), 0);

    // Two saved documents; the second one stays open.
    st->pushVersion("<p>first</p>", "Built (v1).");
    st->renameDocument("First");
    const QString first = *st->projectID();
    st->startNewDocument("Second", StudioPageSpec {794, 1123, "A4"});
    st->pushVersion("<p>second</p>", "Built (v1).");
    const QString second = *st->projectID();
    ASSERT_EQ(drawer->projectCount(), 2);
    auto roleOf = [&](int row, int role) { return drawer->data(drawer->index(row), role); };
    EXPECT_EQ(roleOf(0, StudioProjectDrawerRows::IdRole).toString(), second);
    EXPECT_TRUE(roleOf(0, StudioProjectDrawerRows::IsCurrentRole).toBool());
    EXPECT_TRUE(roleOf(0, StudioProjectDrawerRows::MetaRole).toString().startsWith("v1 · A4 · "));
    EXPECT_FALSE(roleOf(1, StudioProjectDrawerRows::IsCurrentRole).toBool());

    // Marking a template keeps the drawer open and adds the labels.
    EXPECT_FALSE(st->runProjectCommand(first, "template"));
    ASSERT_EQ(drawer->count(), 4);
    EXPECT_EQ(roleOf(0, StudioProjectDrawerRows::LabelRole).toString(), "TEMPLATES");
    EXPECT_EQ(roleOf(1, StudioProjectDrawerRows::IdRole).toString(), first);
    EXPECT_EQ(roleOf(2, StudioProjectDrawerRows::LabelRole).toString(), "PROJECTS");
    const QVariantList menu = roleOf(1, StudioProjectDrawerRows::MenuRole).toList();
    EXPECT_EQ(menu.value(2).toMap().value("command").toString(), "base");

    // Show in Files: the project's folder, the drawer stays.
    EXPECT_FALSE(st->runProjectCommand(second, "reveal"));
    EXPECT_EQ(revealed, QStringList{st->projectFolder()});

    // A new document from the template closes the drawer and opens the copy.
    EXPECT_TRUE(st->runProjectCommand(first, "base"));
    EXPECT_NE(st->projectID(), first);
    EXPECT_EQ(st->docName(), "First — new");
    EXPECT_EQ(drawer->projectCount(), 3);
    // Only a template is a base.
    EXPECT_FALSE(st->runProjectCommand(second, "base"));

    // Deleting the open project: its folder goes to the Trash, the row goes,
    // the document empties, the drawer stays open.
    const QString openID = *st->projectID();
    const QString openFolderPath = st->projectFolder();
    EXPECT_FALSE(st->runProjectCommand(openID, "delete"));
    EXPECT_FALSE(QFileInfo::exists(openFolderPath));
    EXPECT_TRUE(QFileInfo::exists(trashed(openID)));
    EXPECT_TRUE(st->versions().isEmpty());
    EXPECT_EQ(drawer->projectCount(), 2);
    for (int row = 0; row < drawer->count(); ++row)
        EXPECT_FALSE(roleOf(row, StudioProjectDrawerRows::IsCurrentRole).toBool());

    // Opening closes the drawer and marks the row.
    EXPECT_TRUE(st->runProjectCommand(second, "open"));
    EXPECT_EQ(st->projectID(), second);
    EXPECT_FALSE(st->runProjectCommand("no-such-id", "open"));
    EXPECT_FALSE(st->runProjectCommand(second, "unknown"));
}
