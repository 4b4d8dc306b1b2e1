// The working set's selection and paging, and what an action that changes
// files may act on when nothing is explicitly picked.
#include "Model/Assistant/WorkingSet.h"

#include "tests/Assistant/FileNames.h"

#include <gtest/gtest.h>

namespace {

ScannedFile numberedFile(qint64 id)
{
    ScannedFile f;
    f.id = id;
    f.name = QStringLiteral("f%1.txt").arg(id);
    f.path = QStringLiteral("/h/") + f.name;
    f.ext = QStringLiteral("txt");
    return f;
}

// A set as a new result makes it: every file selected, nothing excluded.
AssistantResultSet freshSet(int count)
{
    AssistantResultSet set;
    for (int i = 1; i <= count; ++i) {
        set.files << numberedFile(i);
        set.selectedIDs.insert(i);
    }
    set.totalMatches = count;
    return set;
}

QStringList names(std::initializer_list<int> ids)
{
    QStringList out;
    for (int id : ids)
        out << QStringLiteral("f%1.txt").arg(id);
    return out;
}

TEST(WorkingSetTest, ToggleTwiceRestoresAndNonePicksNothingUntilAll)
{
    AssistantResultSet set = freshSet(4);
    set.toggleSelection(2);
    EXPECT_EQ(fileNames(set.selectedFiles()), names({1, 3, 4}));
    set.toggleSelection(2);
    EXPECT_EQ(set.selectedIDs, (QSet<qint64>{1, 2, 3, 4}));

    // "None" means no file, for reading answers and for actions alike.
    set.exclude(4);
    set.clearSelection();
    EXPECT_TRUE(set.selectedIDs.isEmpty());
    EXPECT_TRUE(set.selectedFiles().isEmpty());
    EXPECT_EQ(set.selectionForChange(), ChangeSelection{});
    // Picking after "None" picks just that; unpicking it again leaves none.
    set.toggleSelection(3);
    EXPECT_EQ(fileNames(set.selectedFiles()), names({3}));
    set.toggleSelection(3);
    EXPECT_TRUE(set.selectedFiles().isEmpty());

    set.selectAll(); // the visible files only
    EXPECT_EQ(set.selectedIDs, (QSet<qint64>{1, 2, 3}));
    EXPECT_FALSE(set.noneChosen);
    EXPECT_EQ(fileNames(set.selectedFiles()), names({1, 2, 3}));
}

TEST(WorkingSetTest, ExcludingDropsAFileFromBothListsButKeepsItInTheSet)
{
    AssistantResultSet set = freshSet(3);
    set.exclude(2);
    EXPECT_EQ(fileNames(set.visibleFiles()), names({1, 3}));
    EXPECT_EQ(fileNames(set.selectedFiles()), names({1, 3}));
    EXPECT_EQ(set.files.size(), 3);
    EXPECT_EQ(set.totalMatches, 3);
}

TEST(WorkingSetTest, LoadMorePagesTheListItCountsUpToItsEnd)
{
    // The chat keeps excluded files in the set's own list, so paging counts
    // them too: the 301st file is reachable although one file is excluded.
    AssistantResultSet set = freshSet(301);
    set.exclude(5);
    EXPECT_EQ(set.displayLimit, 120);
    for (int expected : {240, 301, 301}) {
        set.loadMore();
        EXPECT_EQ(set.displayLimit, expected);
    }

    // Another list (an older message) is paged up to its own count, and a
    // shorter one never takes the limit back.
    AssistantResultSet other = freshSet(10);
    other.loadMore(500);
    EXPECT_EQ(other.displayLimit, 240);
    other.loadMore(300);
    EXPECT_EQ(other.displayLimit, 300);
    other.loadMore(12);
    EXPECT_EQ(other.displayLimit, 300);

    AssistantResultSet small = freshSet(3); // a new set starts at one page whatever its size
    EXPECT_EQ(small.displayLimit, 120);
    small.loadMore();
    EXPECT_EQ(small.displayLimit, 120);
}

TEST(WorkingSetTest, AChangingActionGetsTheExplicitSelectionOrMustConfirmAllFiles)
{
    AssistantResultSet set = freshSet(5);
    // A new set has every file picked: acting on all of them is what the user sees.
    EXPECT_EQ(set.selectionForChange(), (ChangeSelection{set.files, false}));

    set.toggleSelection(1);
    set.toggleSelection(3);
    set.toggleSelection(5);
    EXPECT_EQ(set.selectionForChange(), (ChangeSelection{{numberedFile(2), numberedFile(4)}, false}));

    // Excluding the last picked file of a partial selection empties it: reading
    // answers see every visible file, a changing action must ask first.
    set.exclude(2);
    set.exclude(4);
    EXPECT_TRUE(set.selectedIDs.isEmpty());
    EXPECT_EQ(fileNames(set.selectedFiles()), names({1, 3, 5}));
    EXPECT_EQ(set.selectionForChange(), (ChangeSelection{{numberedFile(1), numberedFile(3), numberedFile(5)}, true}));

    // Picked identifiers that are not among the visible files pick nothing.
    set.toggleSelection(4);
    set.toggleSelection(99);
    EXPECT_EQ(set.selectionForChange(), (ChangeSelection{{numberedFile(1), numberedFile(3), numberedFile(5)}, true}));

    // After "None" nothing is acted on and nobody is asked.
    set.clearSelection();
    EXPECT_EQ(set.selectionForChange(), ChangeSelection{});

    // Nothing visible: nothing to act on and nothing to confirm.
    AssistantResultSet empty;
    EXPECT_EQ(empty.selectionForChange(), ChangeSelection{});
}

} // namespace
