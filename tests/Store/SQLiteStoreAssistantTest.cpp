// The assistant's filtered search and the scoped, photo and metadata lists.
#include "Model/Store/SQLiteStore.h"
#include "tests/Store/IndexRows.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

namespace {

QDateTime at(qint64 secs) { return QDateTime::fromSecsSinceEpoch(secs); }

// Keeps the order of the results, so comparing the returned list with an expected one checks the
// sort as well as the matches.
QStringList pathsOf(const std::vector<ScannedFile>& files)
{
    QStringList out;
    for (const ScannedFile& f : files)
        out << f.path;
    return out;
}

// Each test gets a fixture of its own and starts from the ten rows of SetUp: one folder and nine
// files.
class StoreAssistant : public ::testing::Test {
protected:
    // Declared before the store, so it is constructed first and destroyed after the store.
    TempHome home;
    SQLiteStore store;

    void SetUp() override
    {
        using R = IndexRows::Row;
        // The tests depend on how these rows differ. All modified times are distinct, so newest
        // first has one possible order. The two tax PDFs share the size 100 and a name that
        // differs only in case, which makes them probable duplicates. notesX50Y.txt would match
        // _50% if those characters acted as wildcards. Changing a size or time here changes
        // expected lists further down.
        ASSERT_TRUE(IndexRows::add(store, {
            R{"/lib/Docs", 0, 10, {}, true},
            R{"/lib/Docs/tax 2023.pdf", 100, 1000, QString("PDF")},
            R{"/lib/Docs/tax.txt", 50, 2000, QString("Documents"), false, false, 5000},
            R{"/lib/Docs/notes_50%.txt", 10, 1500, QString("Documents")},
            R{"/lib/Docs/notesX50Y.txt", 11, 1600, QString("Documents")},
            R{"/lib/Pics/a.jpg", 300, 3000, QString("Images")},
            R{"/lib/Pics/b.JPG", 200, 4000, QString("Images")},
            R{"/lib/Pics/c.png", 250, 3500, QString("Images")},
            R{"/lib/pics/d.jpg", 5, 100, QString("Images")},
            R{"/other/TAX 2023.PDF", 100, 900, QString("PDF")},
        }));
        // tax.txt has 2023 only in its analysis row, so a search for both words must combine the
        // name with the analysis. c.png gets no image_meta row, so photo time and place filters
        // leave it out.
        ASSERT_TRUE(IndexRows::exec(store,
            "INSERT INTO analysis VALUES('/lib/Docs/tax 2023.pdf','', 'Receipts', 'Text', 1),"
            "('/lib/Docs/tax.txt','for 2023','', 'Text', 1);"
            "INSERT INTO image_meta(path,taken_at,place) VALUES('/lib/Pics/a.jpg',500,'Paris, France'),"
            "('/lib/Pics/b.JPG',1500,'Lyon'),('/lib/pics/d.jpg',50,'Rome_Centre');"));
    }
};

} // namespace

TEST_F(StoreAssistant, FilterTable)
{
    struct Case {
        const char* label;
        AssistantSearchFilters f;
        QStringList paths; // in result order
    };
    auto make = [](auto edit) {
        AssistantSearchFilters f;
        edit(f); // newest first: every modified time differs

        return f;
    };
    const QString taxPdf = "/lib/Docs/tax 2023.pdf", taxTxt = "/lib/Docs/tax.txt", notes = "/lib/Docs/notes_50%.txt",
                  notesX = "/lib/Docs/notesX50Y.txt", a = "/lib/Pics/a.jpg", b = "/lib/Pics/b.JPG",
                  c = "/lib/Pics/c.png", d = "/lib/pics/d.jpg", other = "/other/TAX 2023.PDF";
    // Time windows include the lower bound and exclude the upper one: modified 2000 to 3500
    // returns tax.txt at 2000 and a.jpg at 3000, but not c.png at 3500. Sizes include both ends,
    // so 200 to 250 returns b.JPG and c.png. An empty group matches nothing, while an empty scope
    // is ignored.
    const Case cases[] = {
        {"no filters: every file, no folders", make([](auto&) {}),
         {b, c, a, taxTxt, notesX, notes, taxPdf, other, d}},
        {"keywords all must match, in any column", make([](auto& f) { f.keywords = "tax  2023"; }),
         {taxTxt, taxPdf, other}},
        {"keyword in the entities", make([](auto& f) { f.keywords = "receipts"; }), {taxPdf}},
        {"wildcards are literal", make([](auto& f) { f.keywords = "_50%"; }), {notes}},
        {"empty group matches nothing", make([](auto& f) { f.group = QString(""); }), {}},
        {"group", make([](auto& f) { f.group = QString("PDF"); }), {taxPdf, other}},
        {"extensions ignore case", make([](auto& f) { f.extensions = {"JPG"}; }), {b, a, d}},
        {"scope is case-sensitive", make([](auto& f) { f.sourcePrefix = QString("/lib/Pics"); }), {b, c, a}},
        {"empty scope adds none", make([](auto& f) { f.sourcePrefix = QString(""); f.extensions = {"jpg"}; }),
         {b, a, d}},
        {"modified window", make([](auto& f) { f.modifiedAfter = at(2000); f.modifiedBefore = at(3500); }), {a, taxTxt}},
        {"accessed", make([](auto& f) { f.accessedAfter = at(4000); f.accessedBefore = at(5001); }), {taxTxt}},
        {"photo time forces photo metadata", make([](auto& f) { f.photoTakenAfter = at(60); }), {b, a}},
        {"photo time upper bound", make([](auto& f) { f.photoTakenBefore = at(500); }), {d}},
        {"places are ORed", make([](auto& f) { f.places = {"paris", "LYON"}; }), {b, a}},
        {"place underscore is literal", make([](auto& f) { f.places = {"e_c"}; }), {d}},
        {"size bounds inclusive", make([](auto& f) { f.minBytes = 200; f.maxBytes = 250; }), {b, c}},
        {"probable duplicates", make([](auto& f) { f.probableDuplicatesOnly = true; }), {taxPdf, other}},
        {"everything together",
         make([](auto& f) {
             f.keywords = "TAX";
             f.group = QString("PDF");
             // Drops /other/TAX 2023.PDF, which the keyword and the group both let through.
             f.sourcePrefix = QString("/lib");
             f.minBytes = 100;
             // The remaining PDF still counts as a duplicate although the scope dropped its twin,
             // so twins are looked for beyond the filtered results.
             f.probableDuplicatesOnly = true;
         }),
         {taxPdf}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        EXPECT_EQ(pathsOf(store.assistantSearch(k.f, 100)), k.paths);
    }
}

TEST_F(StoreAssistant, SortsAndLimitClamp)
{
    struct Case {
        AssistantSearchSort sort;
        QStringList first3;
    };
    const Case cases[] = {
        {AssistantSearchSort::newest, {"/lib/Pics/b.JPG", "/lib/Pics/c.png", "/lib/Pics/a.jpg"}},
        {AssistantSearchSort::oldest, {"/lib/pics/d.jpg", "/other/TAX 2023.PDF", "/lib/Docs/tax 2023.pdf"}},
        {AssistantSearchSort::largest, {"/lib/Pics/a.jpg", "/lib/Pics/c.png", "/lib/Pics/b.JPG"}},
        {AssistantSearchSort::smallest, {"/lib/pics/d.jpg", "/lib/Docs/notes_50%.txt", "/lib/Docs/notesX50Y.txt"}},
        {AssistantSearchSort::name, {"/lib/Pics/a.jpg", "/lib/Pics/b.JPG", "/lib/Pics/c.png"}},
        // tax.txt was opened at 5000: it is the most recently used, not ordered by its modified time.
        {AssistantSearchSort::leastUsed, {"/lib/pics/d.jpg", "/other/TAX 2023.PDF", "/lib/Docs/tax 2023.pdf"}},
    };
    for (const Case& c : cases) {
        AssistantSearchFilters f;
        f.sort = c.sort;
        const QStringList got = pathsOf(store.assistantSearch(f, 3));
        EXPECT_EQ(got, c.first3) << int(c.sort);
    }
    // The first three rows of leastUsed equal those of oldest, so the far end tells the two apart:
    // tax.txt comes last by its access time of 5000, whereas by modified time b.JPG at 4000 would.
    AssistantSearchFilters f;
    f.sort = AssistantSearchSort::leastUsed;
    EXPECT_EQ(pathsOf(store.assistantSearch(f, 100)).constLast(), "/lib/Docs/tax.txt");

    // Zero and negative limits are raised to one row. SQLite itself reads a negative LIMIT as no
    // limit at all.
    for (int limit : {0, -7})
        EXPECT_EQ(store.assistantSearch(f, limit).size(), 1u);
    EXPECT_EQ(store.assistantSearch(f, 9000).size(), 9u);
}

TEST_F(StoreAssistant, ScopedLists)
{
    // Both added rows must stay out of the lists: the package of 900 bytes would lead the largest
    // files, and both, modified at 1, would lead the stale ones.
    ASSERT_TRUE(IndexRows::add(store, {{"/lib/Docs/empty.txt", 0, 1}, {"/lib/Docs/App.app", 900, 1, {}, true, true}}));
    EXPECT_EQ(pathsOf(store.scopedLargestFiles("/lib/Docs", 2)),
              QStringList({"/lib/Docs/tax 2023.pdf", "/lib/Docs/tax.txt"}));
    EXPECT_EQ(store.scopedLargestFiles("/lib/Docs", 0).size(), 1u);

    // Last use: access time where set, else modified. The cutoff is inclusive.
    EXPECT_EQ(pathsOf(store.scopedStaleFiles("/lib/Docs", at(1500), 100)),
              QStringList({"/lib/Docs/tax 2023.pdf", "/lib/Docs/notes_50%.txt"}));
    // The higher cutoff lets tax.txt in through its access time, and it comes last because the
    // list runs from the least to the most recently used.
    EXPECT_EQ(pathsOf(store.scopedStaleFiles("/lib/Docs", at(5000), 100)).constLast(), "/lib/Docs/tax.txt");

    EXPECT_EQ(pathsOf(store.scopedProbableDuplicateFiles("/lib/Docs", 10)), QStringList{"/lib/Docs/tax 2023.pdf"});
    // The root already ends in a slash; a prefix built by adding another would look for paths
    // starting with // and find neither PDF.
    EXPECT_EQ(store.scopedProbableDuplicateFiles("/", 10).size(), 2u);
}

TEST_F(StoreAssistant, FolderInventoryAndListing)
{
    // /F/other differs from the /f tree in case and must not add to its folder count.
    ASSERT_TRUE(IndexRows::add(store, {{"/f", 0, 1, {}, true},
                                       {"/f/zeta", 0, 1, {}, true},
                                       {"/f/Alpha", 0, 1, {}, true},
                                       {"/f/Alpha/deep", 0, 1, {}, true},
                                       {"/f/Alpha/deep/x.bin", 700},
                                       {"/f/beta", 0, 1, {}, true},
                                       {"/f/beta/y.bin", 10},
                                       {"/f/top.txt", 3},
                                       {"/F/other", 0, 1, {}, true}}));
    const auto inv = store.folderInventory("/f");
    EXPECT_EQ(inv.files, 3);
    EXPECT_EQ(inv.folders, 4); // zeta, Alpha, deep, beta; not /f itself
    EXPECT_EQ(inv.bytes, 713);

    // A child's totals cover its whole subtree: Alpha shows 700 bytes and one file through
    // deep/x.bin, while deep itself, a grandchild, gets no line.
    const QList<DirChild> listing = store.assistantFolderListing("/f", 100);
    QStringList seen;
    for (const DirChild& c : listing)
        seen << QStringLiteral("%1 %2 %3 %4").arg(c.name).arg(c.bytes).arg(c.fileCount).arg(int(c.indexed));
    // By name, not by size; an empty sub-folder is listed with zeros; files are not listed.
    EXPECT_EQ(seen, QStringList({"Alpha 700 1 1", "beta 10 1 1", "zeta 0 0 1"}));
    for (const DirChild& c : listing)
        EXPECT_TRUE(c.isDir);
    EXPECT_EQ(store.assistantFolderListing("/f", 0).size(), 1);
}

TEST_F(StoreAssistant, PhotoPlaces)
{
    // Blank places must be dropped, since an empty substring would match any photo that has a
    // place.
    EXPECT_TRUE(store.photosAt({"", ""}, 10).empty());
    EXPECT_EQ(pathsOf(store.photosAt({"FRANCE", "lyon"}, 10)), QStringList({"/lib/Pics/b.JPG", "/lib/Pics/a.jpg"}));
    EXPECT_EQ(pathsOf(store.photosAt({"e_c"}, 10)), QStringList{"/lib/pics/d.jpg"});
    EXPECT_TRUE(store.photosAt({"eXc"}, 10).empty());

    // These paths have no row in the file table, yet they count: with the fixture's three they
    // make six. The empty and the NULL place are not geotagged, which leaves Paris, Rome and Lyon
    // twice.
    ASSERT_TRUE(IndexRows::exec(store, "INSERT INTO image_meta(path,place) VALUES('/x1','Lyon'),('/x2',''),('/x3',NULL)"));
    const auto loc = store.photoLocations(2);
    EXPECT_EQ(loc.total, 6);
    EXPECT_EQ(loc.geotagged, 4);
    ASSERT_EQ(loc.places.size(), 2u);
    EXPECT_EQ(loc.places[0], std::make_pair(QString("Lyon"), qint64(2)));
}

TEST_F(StoreAssistant, MetadataLists)
{
    ASSERT_TRUE(IndexRows::add(store, {{"/lib/Pics/empty.jpg", 0, 0, QString("Images")},
                                       {"/lib/Pics/Album.photoslibrary", 9000, 1, QString("Images"), true, true},
                                       {"/lib/BigDir", 99999, 0, {}, true}}));
    // The lists by group pass over packages and empty files: the album of 9000 bytes is not the
    // largest image, nor is empty.jpg the smallest.
    EXPECT_EQ(pathsOf(store.largestFiles(QString("Images"), 2)), QStringList({"/lib/Pics/a.jpg", "/lib/Pics/c.png"}));
    EXPECT_EQ(pathsOf(store.smallestFiles(QString("Images"), 1)), QStringList{"/lib/pics/d.jpg"});
    // An empty optional asks for any group and selects the overload that takes one, not the
    // one-argument list used below. d.jpg at 100 wins because the older album and folders are
    // passed over.
    EXPECT_EQ(pathsOf(store.oldestFiles(std::optional<QString>(), 1)), QStringList{"/lib/pics/d.jpg"});
    EXPECT_EQ(pathsOf(store.newestFiles(QString("PDF"), 5)), QStringList({"/lib/Docs/tax 2023.pdf", "/other/TAX 2023.PDF"}));
    // The clean-up lists: the largest skips packages only; the oldest skips rows without a time.
    EXPECT_EQ(pathsOf(store.largestFiles(1)), QStringList{"/lib/BigDir"});
    // Modified at 1, the album comes before /lib/Docs at 10; empty.jpg and BigDir have 0, which
    // counts as no time.
    EXPECT_EQ(pathsOf(store.oldestFiles(1)), QStringList{"/lib/Pics/Album.photoslibrary"});
}
