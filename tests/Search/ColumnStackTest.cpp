// The column layout of browse mode on a temporary tree and a real index: which
// folders stand as columns, opening and leaving them, the arrow keys, a folder
// removed under an open column, and what each row shows.
#include "tests/AppState/AppStateFixture.h"

#include "tests/Search/SearchTestSupport.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QThreadPool>

namespace {

// Reads the paths through the model's index and role, as a view would, so the comparisons cover
// what reaches the screen. The result runs from the first column to the deepest, and an empty
// stack gives an empty list.
QStringList columnPaths(const ColumnStack& stack)
{
    QStringList out;
    for (int i = 0; i < stack.rowCount(); ++i)
        out << stack.data(stack.index(i), ColumnStack::PathRole).toString();
    return out;
}

// RowsRole hands out the column's row model as a plain QObject pointer. The cast yields null when
// the role holds no ColumnEntryModel, so a caller that passes a column which may not exist has to
// check.
ColumnEntryModel* columnRows(const ColumnStack& stack, int column)
{
    return qobject_cast<ColumnEntryModel*>(stack.data(stack.index(column), ColumnStack::RowsRole).value<QObject*>());
}

// A column without a row model gives an empty list instead of a crash, so a wrong column number
// shows up as a failed comparison, and rowOf() then finds nothing.
QStringList columnNames(const ColumnStack& stack, int column)
{
    QStringList out;
    ColumnEntryModel* rows = columnRows(stack, column);
    for (int i = 0; rows && i < rows->rowCount(); ++i)
        out << rows->data(rows->index(i), ColumnEntryModel::NameRole).toString();
    return out;
}

// The names of the highlighted rows of each column, "|" between columns.
QString highlights(const ColumnStack& stack)
{
    QStringList cols;
    for (int c = 0; c < stack.rowCount(); ++c) {
        QStringList names;
        // No null check here: c stays below rowCount(), so every column asked for exists.
        ColumnEntryModel* rows = columnRows(stack, c);
        for (int i = 0; i < rows->rowCount(); ++i)
            if (rows->data(rows->index(i), ColumnEntryModel::HighlightedRole).toBool())
                names << rows->data(rows->index(i), ColumnEntryModel::NameRole).toString();
        // Each column adds one part even when nothing in it is highlighted. Three columns with "a"
        // lit in the first, "b" in the second and nothing in the third give "a|b|", so the bars
        // also show how many columns there are.
        cols << names.join(',');
    }
    return cols.join('|');
}

} // namespace

// stackFor() starts at the deepest source that contains the browsed folder and adds one column per
// path level down to it. With the sources /u/a and /u/a/Work, browsing /u/a/Work/2024/Q1 starts at
// Work and gives three columns; /u/a gets none.
TEST(ColumnStackPaths, FromTheDeepestSourceDownToTheBrowsedFolder)
{
    struct Case {
        std::optional<QString> browsed;
        QStringList sources;
        QStringList stack;
    };
    // Containment is decided by whole path components: /u/ab/c begins with the letters of /u/a but
    // lies outside it, so it stands alone. An empty source string holds nothing. A source written
    // with a trailing slash keeps that spelling as the first column, while the next one is still
    // joined with a single slash.
    const std::vector<Case> cases = {
        {std::nullopt, {"/u/a"}, {}},
        {"/u/a/Work/2024/Q1", {"/u/a", "/u/a/Work"}, {"/u/a/Work", "/u/a/Work/2024", "/u/a/Work/2024/Q1"}},
        {"/u/a/Work/x", {"/u/a"}, {"/u/a", "/u/a/Work", "/u/a/Work/x"}},
        {"/u/a", {"/u/a"}, {"/u/a"}},                               // the source itself: one column
        {"/u/ab/c", {"/u/a"}, {"/u/ab/c"}},                         // not at a path boundary
        {"/elsewhere/x", {"/u/a", ""}, {"/elsewhere/x"}},           // inside no source
        {"/u/a//b/c/", {"/u/a"}, {"/u/a", "/u/a/b", "/u/a/b/c"}},   // no empty columns
        {"/u/a/b", {"/u/a/", ""}, {"/u/a/", "/u/a/b"}},             // a source written with a slash
        {"/x/y", {"/"}, {"/", "/x", "/x/y"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColumnStack::stackFor(c.browsed, c.sources), c.stack) << c.browsed.value_or("none").toStdString();
}

// A folder opened inside no source adds its column after the ones shown, as
// long as the first of them holds it; a source still wins.
TEST(ColumnStackPaths, InsideNoSourceTheShownColumnsStay)
{
    struct Case {
        QString browsed;
        QString shownBase;
        QStringList stack;
    };
    // The only source in these cases is /u/a, so the /mnt paths depend on the shown base alone.
    // Missing levels are filled in: from /mnt/cloud to /mnt/cloud/Photos/2024 the Photos column is
    // added between. In the last case the source wins although the shown base lies deeper than the
    // browsed folder.
    const std::vector<Case> cases = {
        {"/mnt/cloud/Photos", "/mnt/cloud", {"/mnt/cloud", "/mnt/cloud/Photos"}},
        {"/mnt/cloud/Photos/2024", "/mnt/cloud", {"/mnt/cloud", "/mnt/cloud/Photos", "/mnt/cloud/Photos/2024"}},
        {"/mnt/cloud", "/mnt/cloud", {"/mnt/cloud"}},
        {"/mnt/cloudy/x", "/mnt/cloud", {"/mnt/cloudy/x"}}, // not at a path boundary
        {"/mnt", "/mnt/cloud", {"/mnt"}},                   // above the first column
        {"/u/a/b", "/u/a/b/c", {"/u/a", "/u/a/b"}},         // a source holds it
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColumnStack::stackFor(c.browsed, {"/u/a"}, c.shownBase), c.stack) << c.browsed.toStdString();
}

// Fixture with a small tree on disk, part of it indexed, and browse mode switched to columns.
// Listing jobs go to a ManualExecutor and wait there until drain(), so a test can look at the
// columns both before and after their contents arrive. A test that acts on the stack must drain
// before it checks anything a listing produces.
class ColumnStackTest : public AppStateTest {
protected:
    void SetUp() override
    {
        src = home.home() + QStringLiteral("/src");
        // The second argument is the file size in bytes; SizeLabels relies on the 5 of x.txt and
        // the 0 of y.txt.
        writeTestFile(src + "/a/b/c/deep.txt", 4);
        writeTestFile(src + "/a/b/x.txt", 5);
        writeTestFile(src + "/a/b/y.txt", 0);
        writeTestFile(src + "/a/note.txt", 3);
        writeTestFile(src + "/top.txt", 2);
        // Holds no file, so writing files would not create it; it has to be made by itself.
        QDir().mkpath(src + "/a/empty");
        // Only these three entries are in the index. Everything else in the tree, such as b and
        // x.txt, can reach a column only through a listing of the disk.
        addFiles({fileEntry(src + "/a", 0, true), fileEntry(src + "/a/note.txt", 3), fileEntry(src + "/top.txt", 2)});
        start();
        // Work that start() put on the global pool, and the events it posted, must be finished
        // before the executor is swapped below; otherwise it could overlap with the test's own
        // steps.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        state->search()->executor = exec;
        find = state->find();
        find->suppressFilterRefresh = true;
        // Makes src the one selected source, which is why the columns of every test here begin at
        // src and not at the browsed folder.
        SuggestedRoot r;
        r.url = QUrl::fromLocalFile(src);
        r.path = src;
        r.selected = true;
        state->sources()->setRoots({r});
        find->setFindLayout(BrowseLayout::columns);
        find->setFindBrowse(true);
        stack = find->columns();
    }

    // Browses and runs the listings in one go. Tests that need the state in between call
    // browseRoot() themselves and drain later.
    void browse(const QString& path)
    {
        find->browseRoot(path);
        exec->drain();
    }
    // Gives -1 when the column has no row of that name.
    int rowOf(int column, const QString& name) const
    {
        return columnNames(*stack, column).indexOf(name);
    }
    QString selected() const { return find->selectedFileObj() ? find->selectedFileObj()->name : QString("none"); }

    QString src;
    FindState* find = nullptr;
    ColumnStack* stack = nullptr;
    // Shared with the search object. Drained jobs stay counted in exec->jobs, so its size is a
    // running total since SetUp, and tests compare differences or totals, not pending work.
    std::shared_ptr<ManualExecutor> exec = std::make_shared<ManualExecutor>();
};

// Walks through opening, going back and reopening in one sequence. The model testers run along in
// Fatal mode, so an inconsistent row signal from the stack or from the first column's rows aborts
// the run at the step that caused it.
TEST_F(ColumnStackTest, OpenBackAndReopen)
{
    QAbstractItemModelTester columnsTester(stack, QAbstractItemModelTester::FailureReportingMode::Fatal);
    browse(src + "/a");
    ASSERT_EQ(columnPaths(*stack), (QStringList{src, src + "/a"}));
    QAbstractItemModelTester rowsTester(columnRows(*stack, 0), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(columnNames(*stack, 0), (QStringList{"a", "top.txt"}));
    EXPECT_EQ(columnNames(*stack, 1), (QStringList{"b", "empty", "note.txt"}));
    EXPECT_EQ(highlights(*stack), "a|note.txt"); // the open folder, and the first indexed file the listing selected

    // One click on a row and the complete state expected after it: columns, selection and
    // highlights.
    struct Step {
        const char* what;
        int column;
        const char* row;
        QStringList columns; // below src
        const char* selected;
        const char* highlights;
    };
    // The steps build on each other and cannot be reordered. Clicking top.txt in column 0 lights
    // it beside "a", because the file is selected while "a" is still the folder open to the right.
    // Clicking "a" itself then cuts the stack back to two columns.
    const std::vector<Step> steps = {
        {"open b", 1, "b", {"a", "a/b"}, "b", "a|b|"},
        {"open c", 2, "c", {"a", "a/b", "a/b/c"}, "c", "a|b|c|"},
        {"a file of an earlier column keeps the deeper ones", 0, "top.txt", {"a", "a/b", "a/b/c"}, "top.txt",
         "a,top.txt|b|c|"},
        {"back: a folder of the first column drops the deeper ones", 0, "a", {"a"}, "a", "a|"},
        {"reopen b", 1, "b", {"a", "a/b"}, "b", "a|b|"},
    };
    for (const Step& s : steps) {
        // Taken before the click, since the jobs of earlier steps remain in the count.
        const size_t jobsBefore = exec->jobs.size();
        stack->selectEntry(s.column, rowOf(s.column, s.row));
        exec->drain();
        QStringList expected{src};
        for (const QString& p : s.columns)
            expected << src + "/" + p;
        EXPECT_EQ(columnPaths(*stack), expected) << s.what;
        EXPECT_EQ(selected(), s.selected) << s.what;
        EXPECT_EQ(highlights(*stack), s.highlights) << s.what;
        if (QString(s.what) == "reopen b") // its column shows its first listing; only the screen's own listing runs
            EXPECT_EQ(exec->jobs.size() - jobsBefore, 1u);
    }
}

// Browses without draining, to see the columns while their listings are still waiting. They stand
// at once with LoadedRole false, which is what tells a folder still loading from one that is
// really empty: both have no rows.
TEST_F(ColumnStackTest, EmptyFolderAndLoadingColumns)
{
    find->browseRoot(src + "/a/empty");
    ASSERT_EQ(columnPaths(*stack), (QStringList{src, src + "/a", src + "/a/empty"}));
    for (int c = 0; c < 3; ++c)
        EXPECT_FALSE(stack->data(stack->index(c), ColumnStack::LoadedRole).toBool()) << c;
    exec->drain();
    for (int c = 0; c < 3; ++c)
        EXPECT_TRUE(stack->data(stack->index(c), ColumnStack::LoadedRole).toBool()) << c;
    EXPECT_EQ(columnRows(*stack, 2)->rowCount(), 0);
}

// The stack follows the browsed folder in every layout, but lists its columns only while they are
// on screen. Hence three columns exist here in the list layout with a single job queued.
TEST_F(ColumnStackTest, NothingIsListedOutsideTheColumnLayout)
{
    find->setFindLayout(BrowseLayout::list);
    find->browseRoot(src + "/a/b");
    EXPECT_EQ(exec->jobs.size(), 1u); // the screen's own listing only
    EXPECT_EQ(stack->rowCount(), 3);
    exec->drain();
    find->setFindLayout(BrowseLayout::columns); // shown now: the columns not yet listed are listed
    // A running total: the one job from before plus two new ones, for src and src/a. The listing
    // of src/a/b already ran for the screen itself and is used again.
    EXPECT_EQ(exec->jobs.size(), 3u);
    exec->drain();
    EXPECT_EQ(columnNames(*stack, 0), (QStringList{"a", "top.txt"}));
}

// Plays the keys as one chain, each starting where the last one ended, and checks both the
// selected row and the browsed folder after every press.
TEST_F(ColumnStackTest, ArrowKeys)
{
    browse(src + "/a/b");
    // Clears whatever the listing may have selected, so that the first key starts from nothing.
    find->setSelectedFileObj(std::nullopt);
    struct Key {
        const char* what;
        std::function<void()> press;
        const char* selected;
        const char* browsed; // below src
    };
    // Selecting a folder opens it, so the first "down" already browses a/b/c. The selection itself
    // stays in b's column, and the next keys keep moving among c, x.txt and y.txt instead of
    // jumping into the new column. "Left" selects b one column back, which closes c.
    const std::vector<Key> keys = {
        {"down without a selection takes the first", [&] { stack->moveSelection(1); }, "c", "a/b/c"},
        {"up at the first stays", [&] { stack->moveSelection(-1); }, "c", "a/b/c"},
        {"down moves within the folder's column; a file keeps the deeper columns", [&] { stack->moveSelection(1); },
         "x.txt", "a/b/c"},
        {"down to the last", [&] { stack->moveSelection(1); }, "y.txt", "a/b/c"},
        {"down at the last stays", [&] { stack->moveSelection(1); }, "y.txt", "a/b/c"},
        {"right on a file does nothing", [&] { stack->moveAcross(1); }, "y.txt", "a/b/c"},
        {"left selects the folder in the column before", [&] { stack->moveAcross(-1); }, "b", "a/b"},
        {"up at the first of that column stays", [&] { stack->moveSelection(-1); }, "b", "a/b"},
        {"down there opens the next folder", [&] { stack->moveSelection(1); }, "empty", "a/empty"},
        {"left again", [&] { stack->moveAcross(-1); }, "a", "a"},
        {"left in the first column does nothing", [&] { stack->moveAcross(-1); }, "a", "a"},
        {"right on an open folder moves into it", [&] { stack->moveAcross(1); }, "b", "a/b"},
        {"right again moves into b", [&] { stack->moveAcross(1); }, "c", "a/b/c"},
        {"Return on a folder keeps it open", [&] { stack->openSelection(); }, "c", "a/b/c"},
    };
    for (const Key& k : keys) {
        k.press();
        exec->drain();
        EXPECT_EQ(selected(), k.selected) << k.what;
        // browsePath() is an optional; an unset one is unequal to any path, so browsing that ended
        // by mistake fails here too.
        EXPECT_EQ(find->browsePath(), src + "/" + k.browsed) << k.what;
    }
}

TEST_F(ColumnStackTest, UpWithoutASelectionTakesTheLastAndRightOpensASelectedFolder)
{
    browse(src + "/a");
    find->setSelectedFileObj(std::nullopt);
    stack->moveSelection(-1);
    exec->drain();
    EXPECT_EQ(selected(), "note.txt");
    // selectResult() only selects. The folder gets its column, the third, when the right arrow is
    // pressed on it.
    find->selectResult(fileEntry(src + "/a/empty", 0, true)); // selected elsewhere, not open
    stack->moveAcross(1);
    exec->drain();
    EXPECT_EQ(find->browsePath(), src + "/a/empty");
    EXPECT_EQ(stack->rowCount(), 3);
}

TEST_F(ColumnStackTest, DoubleClickOpensFilesThroughTheOpenPathAndEntersFolders)
{
    QStringList opened;
    // Replaces the real opener with a recorder, so no program starts and the paths can be checked.
    state->fileActions()->openFile = [&](const ScannedFile& f) { opened << f.path; };
    browse(src + "/a");
    stack->activateEntry(1, rowOf(1, "note.txt"));
    EXPECT_EQ(opened, QStringList{src + "/a/note.txt"});
    EXPECT_EQ(selected(), "note.txt");
    stack->activateEntry(1, rowOf(1, "b"));
    exec->drain();
    EXPECT_EQ(find->browsePath(), src + "/a/b");
    // Indexes out of range must be ignored without a crash. The count below also shows that
    // entering b did not go through openFile.
    stack->activateEntry(7, 0); // no such column
    stack->activateEntry(0, 99); // no such row
    EXPECT_EQ(opened.size(), 1);
}

// Removes b while c, inside it, is the deepest column. Told only about c, the stack has to climb
// past b as well, to the nearest folder that still exists, and move browsing and selection there.
TEST_F(ColumnStackTest, AFolderRemovedUnderAnOpenColumnTakesItsColumnsAlong)
{
    browse(src + "/a/b/c");
    ASSERT_EQ(stack->rowCount(), 4);
    QAbstractItemModelTester tester(stack, QAbstractItemModelTester::FailureReportingMode::Fatal);
    find->selectResult(fileEntry(src + "/a/b/c/deep.txt"));
    ASSERT_TRUE(QDir(src + "/a/b").removeRecursively());

    stack->folderChanged(src + "/a/b/c"); // as the watcher reports it; b went too
    exec->drain();
    EXPECT_EQ(columnPaths(*stack), (QStringList{src, src + "/a"}));
    EXPECT_EQ(find->browsePath(), src + "/a");
    EXPECT_EQ(columnNames(*stack, 1), (QStringList{"empty", "note.txt"})); // listed again: no row for b
    EXPECT_EQ(selected(), "a");
    // The remembered listing must go with the folder, or the new b further down would show the old
    // c, x.txt and y.txt.
    EXPECT_FALSE(stack->cachedEntries(src + "/a/b"));

    // Made again, it is listed afresh, not from what was there before.
    writeTestFile(src + "/a/b/new.txt", 1);
    // Lists src/a again first; without that there is no row for b and rowOf() below would give -1.
    stack->folderChanged(src + "/a");
    exec->drain();
    stack->selectEntry(1, rowOf(1, "b"));
    exec->drain();
    EXPECT_EQ(columnNames(*stack, 2), QStringList{"new.txt"});
}

// The same removal without calling folderChanged() by hand, so the notice has to come from the
// watcher.
TEST_F(ColumnStackTest, TheFileWatcherReportsARemovedFolder)
{
    browse(src + "/a/b");
    ASSERT_EQ(stack->rowCount(), 3);
    ASSERT_TRUE(QDir(src + "/a/b").removeRecursively());
    // Every turn needs both calls: processEvents() delivers the watcher's notice, and drain() runs
    // the listing that follows from it.
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        exec->drain();
        return stack->rowCount() == 2;
    }));
    EXPECT_EQ(columnNames(*stack, 1), (QStringList{"empty", "note.txt"}));
}

// With src gone no column has an existing folder left to fall back to, so the browsed path is
// cleared and the stack empties.
TEST_F(ColumnStackTest, TheBaseFolderRemovedEndsBrowsing)
{
    browse(src + "/a");
    ASSERT_TRUE(QDir(src).removeRecursively());
    stack->folderChanged(src);
    exec->drain();
    EXPECT_FALSE(find->browsePath());
    EXPECT_EQ(stack->rowCount(), 0);
}

TEST_F(ColumnStackTest, SizeLabels)
{
    browse(src + "/a/b");
    auto sizeOf = [&](int column, const QString& name) {
        ColumnEntryModel* rows = columnRows(*stack, column);
        return rows->data(rows->index(rowOf(column, name)), ColumnEntryModel::SizeTextRole).toString();
    };
    EXPECT_EQ(sizeOf(2, "x.txt"), "5 B");
    EXPECT_EQ(sizeOf(2, "y.txt"), "0 B");
    // Set by hand: a home under /tmp is never sized unasked.
    find->setBrowseDirectoryFacts({});
    // A folder's size text has three states: "…" while it is being counted, "—" when it is neither
    // known nor being counted, and the size once facts exist.
    find->setBrowseDirectoryFactsLoading({src + "/a/b/c"});
    EXPECT_EQ(sizeOf(2, "c"), "…");
    find->setBrowseDirectoryFactsLoading({});
    EXPECT_EQ(sizeOf(2, "c"), "—");
    // The first number is bytes, the second the file count. A known total of zero reads "0 B", not
    // the dash. The units are decimal: 2,500,000 bytes is 2.5 MB.
    find->setBrowseDirectoryFacts({{src + "/a/b/c", {0, 0}}, {src + "/a/b", {2'500'000, 3}}});
    EXPECT_EQ(sizeOf(2, "c"), "0 B");
    EXPECT_EQ(sizeOf(1, "b"), "2.5 MB");
}

TEST_F(ColumnStackTest, AColumnShowsAtMost1500Entries)
{
    // The numbers are padded to four digits so that name order equals number order; the 1500th and
    // last row shown is then f1499.txt.
    for (int i = 0; i < 1600; ++i)
        writeTestFile(src + QString("/a/empty/f%1.txt").arg(i, 4, 10, QChar('0')));
    browse(src + "/a/empty");
    EXPECT_EQ(columnRows(*stack, 2)->rowCount(), 1500);
    EXPECT_EQ(find->browseEntries().size(), 1600); // the screen's own listing goes to 2000
    find->setSelectedFileObj(std::nullopt);
    // "Up" without a selection takes the last row the column shows, not the last entry of the
    // folder, which would be f1599.txt.
    stack->moveSelection(-1);
    EXPECT_EQ(selected(), "f1499.txt");
}
