// The library health screen's figures: its tiles for the whole library and
// for one folder, the rows of the type card, the estimate behind "Could
// reclaim" (extra copies plus large files, within the scope) and its refresh
// on the state, which drops a figure worked out for another scope.
#include "tests/Cleanup/CleanupFixture.h"

#include "Model/Cleanup/LibraryHealth.h"

namespace {

using namespace LibraryHealth;

AStat stat(const QString& name, qint64 count, qint64 size)
{
    AStat a;
    a.name = name;
    a.count = count;
    a.size = size;
    return a;
}

TEST(LibraryHealthText, TilesForTheWholeLibraryAndForOneFolder)
{
    PinnedLocale english;
    CleanupData data;
    data.totalBytes = 500000000000;
    data.freeBytes = 120000000000;

    Inputs whole;
    whole.totalIndexed = 12345;
    whole.data = data;
    whole.reclaimable = 3000000000;

    Inputs loading; // no summary and no estimate yet
    loading.totalIndexed = 0;

    Inputs folder;
    folder.scope = "/home/u/Projects";
    folder.scopeName = "Projects";
    folder.libraryFiles = 4321;
    folder.libraryBytes = 0;
    folder.reclaimable = 0;

    struct Case {
        const char* name;
        Inputs in;
        QList<Tile> tiles;
    } cases[] = {
        {"whole library", whole,
         {{"Findable files", "12,345", "across your watched folders"},
          {"On disk", "500.0 GB", "120.0 GB free"},
          {"Could reclaim", "3.0 GB", "large & duplicate files"}}},
        {"no summary yet", loading,
         {{"Findable files", "0", "across your watched folders"},
          {"On disk", "—", "— free"},
          {"Could reclaim", "—", "large & duplicate files"}}},
        {"one folder", folder,
         {{"Files here", "4,321", "Projects"},
          {"On disk", "—", "in this folder"},
          {"Could reclaim", "—", "large & duplicate files"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tiles(c.in), c.tiles) << c.name;

    EXPECT_EQ(title(whole), "Library health");
    EXPECT_EQ(title(folder), "Library health · Projects");
    EXPECT_EQ(reclaimTitle(whole), "Find space to reclaim");
    EXPECT_EQ(reclaimTitle(folder), "Clean up Projects");
    EXPECT_EQ(subtitle(folder), "A breakdown of this folder — what's taking up room, and what you can reclaim.");
}

TEST(LibraryHealthText, TheTypeCardShowsEightTypesScaledToTheLargestOfAll)
{
    PinnedLocale english;
    QList<AStat> types;
    for (int i = 0; i < 9; ++i)
        types << stat(QString("T%1").arg(i), 1000 + i, 100 - i);
    types << stat("Huge", 2, 400); // tenth: not drawn, but it sets the scale
    types[7] = stat("Empty", 0, 0);

    const QList<TypeRow> rows = typeRows(types);
    ASSERT_EQ(rows.size(), 8);
    EXPECT_EQ(rows[0].name, "T0");
    EXPECT_DOUBLE_EQ(rows[0].fraction, 0.25);
    EXPECT_EQ(rows[0].bytes, "100 bytes");
    EXPECT_EQ(rows[0].count, "1,000");
    EXPECT_EQ(rows[7].name, "Empty");
    EXPECT_DOUBLE_EQ(rows[7].fraction, 0);
    EXPECT_EQ(rows[7].bytes, "—");

    EXPECT_TRUE(typeRows({}).isEmpty());
    EXPECT_DOUBLE_EQ(typeRows({stat("Only", 1, 1)}).first().fraction, 1.0);

    // Which list: the folder's when scoped, else the summary's (none without one).
    Inputs in;
    const QList<AStat> scoped{stat("PDF", 1, 5)};
    EXPECT_TRUE(byType(in, scoped).isEmpty());
    CleanupData data;
    data.byType = {stat("Images", 3, 9)};
    in.data = data;
    EXPECT_EQ(byType(in, scoped).first().name, "Images");
    in.scope = "/x";
    EXPECT_EQ(byType(in, scoped).first().name, "PDF");
}

class ReclaimEstimate : public CleanupFixture {
protected:
    void fixture()
    {
        // Three copies of one name and size: two extra.
        row("/lib/a/report.pdf", 10);
        row("/lib/b/report.pdf", 10);
        row("/lib/c/report.pdf", 10);
        // Same name, other size: not copies.
        row("/lib/a/notes.txt", 5);
        row("/lib/b/notes.txt", 6);
        // A large file on its own, and a large pair that counts once.
        row("/lib/big/movie.mkv", 200000000);
        row("/lib/big/disk.img", 300000000);
        row("/lib/copy/disk.img", 300000000);
        // Below the large line on its own.
        row("/lib/small.bin", 99999999);
        // Another folder whose name differs only in case.
        row("/Lib/B/report.pdf", 10);
    }
};

TEST_F(ReclaimEstimate, ExtraCopiesAndLargeFilesInsideTheScope)
{
    fixture();
    struct Case {
        std::optional<QString> scope;
        qint64 bytes;
    } cases[] = {
        {std::nullopt, 30 + 200000000 + 300000000},
        {QString("/lib"), 20 + 200000000 + 300000000},
        {QString("/lib/a"), 0},
        {QString("/lib/big"), 200000000 + 300000000},
        {QString("/Lib"), 0},
        {QString("/li"), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store.reclaimEstimate(c.scope, kLargeFile), c.bytes) << c.scope.value_or("(all)").toStdString();
}

TEST_F(ReclaimEstimate, TheStatePublishesTheFigureOfTheScopeShown)
{
    fixture();
    auto manual = std::make_shared<ManualExecutor>();
    services.executor = manual;
    CleanupState& st = make();

    st.refreshHealthReclaimable();
    EXPECT_FALSE(st.healthReclaimable()) << "nothing until it is worked out";
    manual->runAll();
    EXPECT_EQ(st.healthReclaimable(), std::optional<qint64>(30 + 500000000));

    // The scope changes while the figure of the old one is worked out.
    st.optimiseSource(QString("/lib/big"));
    st.refreshHealthReclaimable();
    st.clearLibraryScope();
    manual->runAll();
    EXPECT_FALSE(st.healthReclaimable()) << "a figure for another scope is dropped";
    st.refreshHealthReclaimable();
    manual->runAll();
    EXPECT_EQ(st.healthReclaimable(), std::optional<qint64>(30 + 500000000));
}

} // namespace
