// The sidebars' index search on a real index: words are ranked by the
// combined search, no words list one type group in the given order, and the
// result holds files only, of the group asked for.
#include "Model/Assistant/InsightsSearch.h"

#include "Model/Store/SQLiteStore.h"
#include "tests/support/IndexRows.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

namespace {

QStringList pathsOf(const QList<ScannedFile>& files)
{
    QStringList out;
    for (const ScannedFile& f : files)
        out << f.path;
    return out;
}

class InsightsSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A trigger fires only for writes made after it exists, so the triggers are installed
        // before the first row is written.
        store.installFTSTriggers();
        store.markFTSBuilt();
        store.beginScan({}, 1);
        store.write(searchRow("/h/budget", 50, QString(), true));
        store.write(searchRow("/h/docs/budget 2024.pdf", 900, "PDF"));
        store.write(searchRow("/h/docs/budget notes.txt", 800, "Documents"));
        store.write(searchRow("/h/docs/trip.txt", 700, "Documents"));
        // More PDFs than one answer holds, oldest first.
        for (int i = 0; i < 62; ++i)
            store.write(searchRow(QStringLiteral("/h/scans/scan %1.pdf").arg(i, 2, 10, QLatin1Char('0')), 100 + i,
                                  "PDF"));
        // Gives the folder row an entry of its own with the word "budget", so the folder search
        // has something to find and the test can show that the folder is dropped from the answer.
        store.writeDirIndex({{"/h/budget", "budget", 3, "budget 2024 plan"}});
        store.finishScan(false);
        // Neither the name nor the path of trip.txt holds "budget"; the word stands only in this
        // summary, so a hit on the file proves that summaries are searched.
        store.saveAnalysis("/h/docs/trip.txt", "the budget of the summer trip", {"Lisbon"}, "text");
    }

    // Runs a query the way a sidebar would, with files most recently modified first unless a test
    // passes another order. The order matters for listings without words.
    QList<ScannedFile> search(const QString& text, const QString& group = QString(),
                              const QString& order = SearchPipeline::orderSQL(SortField::modified, false))
    {
        return InsightsSearch::run(store, InsightsSearch::query(text, group, true, order), {});
    }

    // Members are built in this order and destroyed in reverse, so the temporary home exists
    // before the store opens and outlives it.
    TempHome home;
    SQLiteStore store;
};

TEST_F(InsightsSearchTest, WordsAreRankedAndOnlyFilesComeBack)
{
    // Checks membership and not position, because the ranking between the three hits is not what
    // this test fixes.
    const QStringList found = pathsOf(search("budget"));
    EXPECT_TRUE(found.contains("/h/docs/budget 2024.pdf"));
    EXPECT_TRUE(found.contains("/h/docs/budget notes.txt"));
    EXPECT_TRUE(found.contains("/h/docs/trip.txt")) << "found by its summary";
    EXPECT_FALSE(found.contains("/h/budget")) << "the folder search found it, the sidebar drops it";

    const QStringList documents = pathsOf(search("budget", "Documents"));
    EXPECT_TRUE(documents.contains("/h/docs/budget notes.txt"));
    EXPECT_FALSE(documents.contains("/h/docs/budget 2024.pdf"));
    for (const QString& path : documents)
        EXPECT_TRUE(path.endsWith(".txt")) << path.toStdString();
}

TEST_F(InsightsSearchTest, WithoutWordsOnlyAGroupIsListedInTheGivenOrder)
{
    // Text made of blanks or punctuation alone counts as no words, the same as an empty string, so
    // it must not reach the ranked search.
    for (const QString& empty : {QString(), QStringLiteral("   "), QStringLiteral(" ,. ;")})
        EXPECT_TRUE(search(empty).isEmpty()) << "no words and no group: nothing";

    const QList<ScannedFile> newest = search(" , ", "PDF");
    // There are 63 PDFs, the 62 scans and "budget 2024.pdf", so a full answer is cut at the limit.
    ASSERT_EQ(newest.size(), InsightsSearch::limit);
    EXPECT_EQ(newest.first().path, "/h/docs/budget 2024.pdf");
    // The scans carry the times 100 to 161, so "scan 61.pdf" is the newest of them and follows the
    // budget file, whose time is 900.
    EXPECT_EQ(newest.at(1).path, "/h/scans/scan 61.pdf");
    for (const ScannedFile& f : newest)
        EXPECT_EQ(f.group, QStringLiteral("PDF"));

    // Sorting by name turns the scans round: "scan 00.pdf", the oldest one, now comes second. This
    // shows that the order is applied before the list is cut, not to the rows that survived the
    // cut.
    const QList<ScannedFile> byName = search("", "PDF", SearchPipeline::orderSQL(SortField::name, true));
    ASSERT_EQ(byName.size(), InsightsSearch::limit);
    EXPECT_EQ(byName.first().path, "/h/docs/budget 2024.pdf");
    EXPECT_EQ(byName.at(1).path, "/h/scans/scan 00.pdf");

    EXPECT_TRUE(search("", "Audio").isEmpty());
    // A group name is a value, never SQL.
    EXPECT_TRUE(search("", "PDF' OR 1=1 --").isEmpty());
}

TEST(InsightsSearchKeep, AGroupKeepsItsStoredFilesAndFilesOfItsExtensions)
{
    // The group is set again after searchRow, which is given an empty string for a missing group.
    // Without that line the rows meant to have no stored group would not hold nullopt.
    auto file = [](const char* path, std::optional<QString> group, bool isDir = false) {
        ScannedFile f = searchRow(QString::fromUtf8(path), 1, group.value_or(QString()), isDir);
        f.group = group;
        return f;
    };
    const QList<ScannedFile> found = {
        file("/h/a.pdf", QStringLiteral("PDF")),
        file("/h/b.pdf", QStringLiteral("Documents")), // stored otherwise, extension of the group
        file("/h/c.txt", QStringLiteral("Documents")), // neither
        file("/h/d.xyz", std::nullopt),                // no group for the extension
        file("/h/e.pdf", std::nullopt),                // no stored group, extension of the group
        file("/h/pdfs", std::nullopt, true),
    };
    // b.pdf is kept by its extension although it is stored as Documents, and e.pdf although
    // nothing is stored. The folder "pdfs" stays out.
    EXPECT_EQ(pathsOf(InsightsSearch::keep(found, QStringLiteral("PDF"))),
              (QStringList{"/h/a.pdf", "/h/b.pdf", "/h/e.pdf"}));
    // Without a group the folder is the only row removed, and the files keep the order they were
    // found in.
    EXPECT_EQ(pathsOf(InsightsSearch::keep(found, std::nullopt)),
              (QStringList{"/h/a.pdf", "/h/b.pdf", "/h/c.txt", "/h/d.xyz", "/h/e.pdf"}));
}

} // namespace
