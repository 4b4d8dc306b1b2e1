// A long list shown page by page: the next page joins as the reader nears
// the end of the shown rows, a keyboard move past them brings its page in, a
// new query starts again from one page, and a new list from the source
// arrives as one reset of the shown rows.
#include "Model/Models/FileRowModel.h"
#include "Model/Models/PagedRows.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

QList<ScannedFile> pagedFiles(int n, int firstId = 1)
{
    QList<ScannedFile> out;
    for (int i = 0; i < n; ++i) {
        ScannedFile f;
        f.id = firstId + i;
        f.name = QStringLiteral("f%1.txt").arg(f.id);
        f.path = "/home/u/" + f.name;
        out << f;
    }
    return out;
}

struct Paged {
    FileRowModel rows;
    PagedRows pages;
    QAbstractItemModelTester tester{&pages, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QSignalSpy resets{&pages, &QAbstractItemModel::modelReset};
    QSignalSpy inserts{&pages, &QAbstractItemModel::rowsInserted};

    explicit Paged(int n)
    {
        rows.setFiles(pagedFiles(n));
        pages.setSource(&rows);
        resets.clear();
    }
};

TEST(PagedRowsTest, NextPageJoinsNearTheEndOfTheShownRows)
{
    Paged p(250);
    EXPECT_EQ(p.pages.count(), 100);
    // Rows well before the end add nothing.
    p.pages.rowShown(0);
    p.pages.rowShown(79);
    EXPECT_EQ(p.pages.count(), 100);

    struct Step {
        int shown;
        int expected;
    };
    for (const Step s : {Step{80, 200}, Step{150, 200}, Step{180, 250}, Step{249, 250}}) {
        p.pages.rowShown(s.shown);
        EXPECT_EQ(p.pages.count(), s.expected) << "row " << s.shown;
    }
    // Pages join as rows at the end, never as a reset.
    EXPECT_EQ(p.resets.count(), 0);
    EXPECT_EQ(p.inserts.count(), 2);
    EXPECT_EQ(p.pages.data(p.pages.index(249, 0), FileRowModel::IdRole).toLongLong(), 250);
}

TEST(PagedRowsTest, ShortListsShowWholeAndKeyboardMovesBringTheirPage)
{
    Paged few(30);
    EXPECT_EQ(few.pages.count(), 30);
    few.pages.rowShown(29);
    EXPECT_EQ(few.pages.count(), 30);

    Paged many(1000);
    many.pages.ensureShown(99);
    EXPECT_EQ(many.pages.count(), 100);
    many.pages.ensureShown(100);
    EXPECT_EQ(many.pages.count(), 200);
    many.pages.ensureShown(999);
    EXPECT_EQ(many.pages.count(), 1000);
    many.pages.resetPages();
    EXPECT_EQ(many.pages.count(), 100);
    EXPECT_EQ(many.resets.count(), 0);
}

TEST(PagedRowsTest, ANewListIsOneResetAndKeepsTheShownPages)
{
    Paged p(250);
    p.pages.rowShown(90);
    ASSERT_EQ(p.pages.count(), 200);

    // The source changes (another mode or type filter): the shown prefix is
    // as long as before.
    p.rows.setFiles(pagedFiles(1000, 5000));
    EXPECT_EQ(p.resets.count(), 1);
    EXPECT_EQ(p.pages.count(), 200);
    EXPECT_EQ(p.pages.data(p.pages.index(0, 0), FileRowModel::IdRole).toLongLong(), 5000);

    // Fewer results than the limit: all of them.
    p.rows.setFiles(pagedFiles(3));
    EXPECT_EQ(p.pages.count(), 3);
    p.rows.setFiles({});
    EXPECT_EQ(p.pages.count(), 0);
    p.pages.rowShown(0);
    EXPECT_EQ(p.pages.count(), 0);
}

} // namespace

namespace {

// The browse list's paging: pages of 200, the next one joining once one of
// the last 30 shown rows comes into view; the rows not shown yet are counted.
TEST(PagedRowsTest, BrowsePagesOf200WithLookaheadOf30)
{
    FileRowModel rows;
    rows.setFiles(pagedFiles(450));
    PagedRows pages;
    QAbstractItemModelTester tester(&pages, QAbstractItemModelTester::FailureReportingMode::Fatal);
    pages.setPageSize(200);
    pages.setLookahead(30);
    pages.setSource(&rows);
    ASSERT_EQ(pages.count(), 200);
    EXPECT_EQ(pages.remaining(), 250);

    struct Step {
        int shown, count, remaining;
    };
    for (const Step s : {Step{169, 200, 250}, Step{170, 400, 50}, Step{369, 400, 50}, Step{370, 450, 0}}) {
        pages.rowShown(s.shown);
        EXPECT_EQ(pages.count(), s.count) << "row " << s.shown;
        EXPECT_EQ(pages.remaining(), s.remaining) << "row " << s.shown;
    }

    // More rows in the source while the shown ones stay: the count of the
    // rest is announced.
    QSignalSpy counts(&pages, &PagedRows::countChanged);
    pages.resetPages();
    counts.clear();
    rows.setFiles(pagedFiles(600));
    EXPECT_EQ(pages.remaining(), 400);
    EXPECT_GE(counts.size(), 1);
    EXPECT_EQ(pages.lookahead(), 30);
    pages.setLookahead(-4);
    EXPECT_EQ(pages.lookahead(), 0);
}

} // namespace
