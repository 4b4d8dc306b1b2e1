// The folder tools' answers on a small index: the texts the model reads, the
// recent window and stale cut-off counted back from a fixed moment, the
// breakdown's orders and ties, clamped limits, and folder scopes that treat
// '%' and '_' as plain characters and never match another letter case.
#include "Model/Engines/FileLine.h"
#include "Model/Engines/FolderTools.h"
#include "tests/Store/StoreFixture.h"
#include "tests/support/PinnedTimeZone.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <ctime>

inline void PrintTo(const ToolAnswer& a, std::ostream* os)
{
    *os << "{\"" << a.result.toStdString() << "\", \"" << a.activity.toStdString() << "\"}";
}

namespace {

const QString kDot = QStringLiteral(" \u00B7 ");

class FolderToolsTest : public StoreTest {
protected:
    const QDateTime now = QDateTime(QDate(2026, 6, 15), QTime(12, 0));
    const qint64 window = now.addDays(-30).toSecsSinceEpoch(); // recent from here on
    const qint64 cutoff = now.addYears(-1).toSecsSinceEpoch(); // stale at or before

    static ScannedFile file(const QString& path, qint64 size, qint64 modified, std::optional<QString> group,
                            qint64 accessed = 0)
    {
        ScannedFile f = entry(path, size, double(modified), std::move(group));
        f.accessed = double(accessed);
        return f;
    }

    void SetUp() override
    {
        StoreTest::SetUp();
        const QString pdf = "PDF", video = "Video", docs = "Documents", images = "Images";
        add({
            folderEntry("/d/Docs"),
            folderEntry("/d/Docs/Big"),
            folderEntry("/d/Docs/Big/deep"),
            folderEntry("/d/Docs/Many"),
            folderEntry("/d/Docs/Empty"),
            folderEntry("/d/Docs/Small"),
            file("/d/Docs/top.pdf", 9000, window, pdf),
            file("/d/Docs/Big/movie.mp4", 5000, cutoff - 1, video),
            file("/d/Docs/Big/deep/disk.iso", 3000, cutoff, std::nullopt, cutoff),
            file("/d/Docs/Big/A.txt", 10, window - 1, docs, cutoff + 1),
            file("/d/Docs/Many/a.txt", 10, window, docs, now.toSecsSinceEpoch()),
            file("/d/Docs/Many/b.txt", 10, window + 100, docs),
            file("/d/Docs/Many/c.txt", 20, window - 1, docs),
            file("/d/Docs/Screenshot 2026.png", 100, window, images),
            file("/d/Docs/setup.DMG", 700, window, std::nullopt),
            file("/d/Docs/README", 0, window, std::nullopt),
            file("/d/Docs/Small/x.pkg", 1500, window, std::nullopt),
            // Neighbours that a loose scope would take in.
            file("/d/docs/other.txt", 1, window, docs),
            file("/d/DocsMore/z.txt", 2, window, docs),
            folderEntry("/d/10%_x"),
            file("/d/10%_x/f1.txt", 3, window, docs),
            file("/d/10ab_x/f2.txt", 4, window, docs),
        });
    }

    static QJsonObject at(const QString& path, QJsonObject more = {})
    {
        more.insert("path", path);
        return more;
    }

    QString line(const QString& path) { return FileLine::of(*store->fileRow(path)); }
};

TEST_F(FolderToolsTest, InventoryCountsFilesFoldersAndBytesBelowTheFolder)
{
    EXPECT_EQ(FolderTools::folderInventory(*store, at(" /d/Docs \n")),
              (ToolAnswer{"FOLDER INVENTORY /d/Docs\nFolders: 5\nFiles: 11\nBytes: 19350", "Inventoried Docs"}));
    // Another letter case is another folder; wildcards in a name are plain.
    EXPECT_EQ(FolderTools::folderInventory(*store, at("/d/DOCS")),
              (ToolAnswer{"FOLDER INVENTORY /d/DOCS\nFolders: 0\nFiles: 0\nBytes: 0", "Inventoried DOCS"}));
    EXPECT_EQ(FolderTools::folderInventory(*store, at("/d/10%_x")),
              (ToolAnswer{"FOLDER INVENTORY /d/10%_x\nFolders: 0\nFiles: 1\nBytes: 3", "Inventoried 10%_x"}));
}

TEST_F(FolderToolsTest, ChildFoldersByNameIncludingEmptyOnes)
{
    const ToolAnswer all = FolderTools::listFolderChildren(*store, at("/d/Docs"));
    EXPECT_EQ(all.result, "Big" + kDot + "3 files" + kDot + "8010 bytes" + kDot + "/d/Docs/Big\n"
                              + "Empty" + kDot + "0 files" + kDot + "0 bytes" + kDot + "/d/Docs/Empty\n"
                              + "Many" + kDot + "3 files" + kDot + "40 bytes" + kDot + "/d/Docs/Many\n"
                              + "Small" + kDot + "1 files" + kDot + "1500 bytes" + kDot + "/d/Docs/Small");
    EXPECT_EQ(all.activity, "Listed 4 child folders");

    // A limit below 1 lists one folder; a huge one lists them all.
    for (int limit : {0, -5})
        EXPECT_EQ(FolderTools::listFolderChildren(*store, at("/d/Docs", {{"limit", limit}})).activity,
                  "Listed 1 child folders")
            << limit;
    EXPECT_EQ(FolderTools::listFolderChildren(*store, at("/d/Docs", {{"limit", 1000000}})).activity,
              "Listed 4 child folders");

    EXPECT_EQ(FolderTools::listFolderChildren(*store, at("/d/Docs/Empty")),
              (ToolAnswer{"No indexed child folders.", "Listed 0 child folders"}));
}

TEST_F(FolderToolsTest, BreakdownRanksTheStoresLargestChildrenThatAreFolders)
{
    const auto breakdown = [&](QJsonObject more) {
        return FolderTools::folderBreakdownAt(*store, at("/d/Docs", std::move(more)), now);
    };
    const QString big = "Big" + kDot + "3 files" + kDot + "8010 bytes" + kDot + "recent 0 bytes" + kDot + "/d/Docs/Big";
    // a.txt lies exactly on the window's start and counts; c.txt a second earlier does not.
    const QString many = "Many" + kDot + "3 files" + kDot + "40 bytes" + kDot + "recent 20 bytes" + kDot + "/d/Docs/Many";
    const QString small =
        "Small" + kDot + "1 files" + kDot + "1500 bytes" + kDot + "recent 1500 bytes" + kDot + "/d/Docs/Small";

    struct Case {
        QJsonObject args;
        QString result;
        QString activity;
    };
    const Case cases[] = {
        {{}, big + "\n" + small + "\n" + many, "Ranked 3 child folders by bytes"},
        // Big and Many tie on count: the store's (bytes) order stays.
        {{{"sort", "count"}}, big + "\n" + many + "\n" + small, "Ranked 3 child folders by count"},
        {{{"sort", "recent"}}, small + "\n" + many + "\n" + big, "Ranked 3 child folders by recent"},
        {{{"sort", "size"}}, big + "\n" + small + "\n" + many, "Ranked 3 child folders by size"},
        // The limit picks the store's largest children, top.pdf among them,
        // before the files are dropped and the folders re-ordered.
        {{{"limit", 2}}, big, "Ranked 1 child folders by bytes"},
        {{{"limit", 3}, {"sort", "recent"}}, small + "\n" + big, "Ranked 2 child folders by recent"},
        {{{"limit", 0}}, "No indexed child folders.", "Ranked 0 child folders by bytes"},
    };
    for (const Case& c : cases) {
        const ToolAnswer answer = breakdown(c.args);
        EXPECT_EQ(answer.result, c.result) << c.activity.toStdString();
        EXPECT_EQ(answer.activity, c.activity);
    }
}

TEST_F(FolderToolsTest, WindowAndCutOffAreCalendarDaysAndYearsInLocalTime)
{
    PinnedTimeZone zone("Europe/Berlin");
    // Summer time began that morning, and a year earlier it began a day
    // later: 30 days back and one year back both reach a winter noon, an hour
    // short of 30 × 24 hours and of 365 × 24 hours.
    const QDateTime spring(QDate(2026, 3, 29), QTime(12, 0));
    const qint64 t = spring.toSecsSinceEpoch();
    const qint64 w = t - 30 * 86400 + 3600;
    const qint64 c = t - 365 * 86400 + 3600;
    ASSERT_EQ(QDateTime(QDate(2026, 2, 27), QTime(12, 0)).toSecsSinceEpoch(), w);
    ASSERT_EQ(QDateTime(QDate(2025, 3, 29), QTime(12, 0)).toSecsSinceEpoch(), c);
    add({
        folderEntry("/tz/In"),
        file("/tz/In/edge.txt", 5, w, std::nullopt),            // on the window's start: recent
        file("/tz/In/before.txt", 7, w - 1, std::nullopt),      // a second earlier: not
        file("/tz/In/hour.txt", 11, t - 30 * 86400, std::nullopt), // 30 × 24 hours back: not
        file("/tz/old.bin", 1, c, std::nullopt),                 // on the cut-off: stale, not older
        file("/tz/older.bin", 2, c - 1, std::nullopt),           // a second earlier: both
        file("/tz/hour.bin", 3, t - 365 * 86400, std::nullopt),  // 365 × 24 hours back: both
    });
    EXPECT_EQ(FolderTools::folderBreakdownAt(*store, at("/tz"), spring).result,
              "In" + kDot + "3 files" + kDot + "23 bytes" + kDot + "recent 5 bytes" + kDot + "/tz/In");
    EXPECT_EQ(FolderTools::scopedFilesAt(*store, at("/tz", {{"mode", "stale"}}), spring).result,
              line("/tz/hour.bin") + "\n" + line("/tz/older.bin") + "\n" + line("/tz/old.bin"));
    EXPECT_TRUE(FolderTools::analyzeFolderAt(*store, at("/tz"), spring).result.contains("\nOlder than one year: 2\n"));
}

TEST_F(FolderToolsTest, ScopedFilesLargestStaleAndDuplicates)
{
    const auto scoped = [&](const QString& path, QJsonObject more) {
        return FolderTools::scopedFilesAt(*store, at(path, std::move(more)), now);
    };
    EXPECT_EQ(scoped("/d/Docs", {{"limit", 3}}),
              (ToolAnswer{line("/d/Docs/top.pdf") + "\n" + line("/d/Docs/Big/movie.mp4") + "\n"
                              + line("/d/Docs/Big/deep/disk.iso"),
                          "Found 3 largest files in Docs"}));
    EXPECT_TRUE(line("/d/Docs/top.pdf").startsWith("top.pdf" + kDot + "pdf" + kDot));
    // Never-opened files go by their modified time; a file last opened exactly
    // a year ago is stale, one opened a second later is not.
    EXPECT_EQ(scoped("/d/Docs", {{"mode", "stale"}}),
              (ToolAnswer{line("/d/Docs/Big/movie.mp4") + "\n" + line("/d/Docs/Big/deep/disk.iso"),
                          "Found 2 stale files in Docs"}));
    // Same size: either may come first.
    const ToolAnswer dups = scoped("/d/Docs", {{"mode", "duplicates"}});
    QStringList dupLines = dups.result.split('\n');
    dupLines.sort();
    EXPECT_EQ(dupLines, QStringList({line("/d/Docs/Big/A.txt"), line("/d/Docs/Many/a.txt")}));
    EXPECT_EQ(dups.activity, "Found 2 duplicates files in Docs");
    // Any other mode lists the largest and names the mode as given.
    const ToolAnswer odd = scoped("/d/Docs", {{"mode", "huge"}, {"limit", 0}});
    EXPECT_EQ(odd, (ToolAnswer{line("/d/Docs/top.pdf"), "Found 1 huge files in Docs"}));
    EXPECT_EQ(scoped("/d/Docs", {{"limit", 99999}}).activity, "Found 10 largest files in Docs"); // README is empty

    EXPECT_EQ(scoped("/d/10%_x", {}), (ToolAnswer{line("/d/10%_x/f1.txt"), "Found 1 largest files in 10%_x"}));
    EXPECT_EQ(scoped("/d/docs/", {}), (ToolAnswer{line("/d/docs/other.txt"), "Found 1 largest files in docs"}));
}

TEST_F(FolderToolsTest, TypeBreakdownByBytes)
{
    EXPECT_EQ(FolderTools::typeBreakdown(*store, at("/d/Docs")),
              (ToolAnswer{"PDF" + kDot + "1 files" + kDot + "9000 bytes\n" + "Video" + kDot + "1 files" + kDot
                              + "5000 bytes\n" + "Images" + kDot + "1 files" + kDot + "100 bytes\n" + "Documents"
                              + kDot + "4 files" + kDot + "50 bytes",
                          "Grouped 4 file types in Docs"}));
    EXPECT_EQ(FolderTools::typeBreakdown(*store, at("/d/Docs/Small")),
              (ToolAnswer{"No typed files.", "Grouped 0 file types in Small"}));
}

TEST_F(FolderToolsTest, AnalysisOfAFolder)
{
    EXPECT_EQ(FolderTools::analyzeFolderAt(*store, at("/d/Docs"), now),
              (ToolAnswer{"FOLDER ANALYSIS /d/Docs\nFiles: 11\nBytes: 19350\n"
                          "Groups: Documents: 4; DMG: 1; ISO: 1; Images: 1; Other: 1; PDF: 1; PKG: 1; Video: 1\n"
                          "Older than one year: 1\nScreenshots: 1\nInstallers: 2\n"
                          "Probable same-name/size duplicates: 1",
                          "Analyzed 11 files in Docs"}));
    EXPECT_EQ(FolderTools::analyzeFolderAt(*store, at("/d/10%_x"), now).activity, "Analyzed 1 file in 10%_x");
}

TEST_F(FolderToolsTest, AnalysisShowsTwelveGroupsAndCountsEachExtraCopy)
{
    QList<ScannedFile> rows;
    for (int i = 0; i < 14; ++i) // e00 ... e13, one file each
        rows << file(QString("/m/f%1.e%2").arg(i).arg(i, 2, 10, QChar('0')), 1, window, std::nullopt);
    for (int i = 0; i < 3; ++i) // three copies of one file: two extra
        rows << file(QString("/m/c%1/Copy.bin").arg(i), 7, window, "Other files");
    rows << file("/m/c9/COPY.bin", 8, window, "Other files"); // another size
    add(rows);

    const ToolAnswer answer = FolderTools::analyzeFolderAt(*store, at("/m"), now);
    EXPECT_TRUE(answer.result.contains("\nGroups: Other files: 4; E00: 1; E01: 1; E02: 1; E03: 1; E04: 1; E05: 1; "
                                       "E06: 1; E07: 1; E08: 1; E09: 1; E10: 1\n"))
        << answer.result.toStdString();
    EXPECT_TRUE(answer.result.endsWith("\nProbable same-name/size duplicates: 2")) << answer.result.toStdString();
}

TEST_F(FolderToolsTest, NoPathAndNothingIndexed)
{
    using Tool = ToolAnswer (*)(SQLiteStore&, const QJsonObject&);
    struct Case {
        Tool tool;
        ToolAnswer noPath;
        ToolAnswer nothing; // for /nowhere
    };
    const Case cases[] = {
        {FolderTools::folderInventory,
         {"folder_inventory needs a path.", "Empty folder inventory"},
         {"FOLDER INVENTORY /nowhere\nFolders: 0\nFiles: 0\nBytes: 0", "Inventoried nowhere"}},
        {FolderTools::listFolderChildren,
         {"list_folder_children needs a path.", "Empty folder breakdown"},
         {"No indexed child folders.", "Listed 0 child folders"}},
        {FolderTools::folderBreakdown,
         {"folder_breakdown needs a path.", "Empty folder breakdown"},
         {"No indexed child folders.", "Ranked 0 child folders by bytes"}},
        {FolderTools::scopedFiles,
         {"scoped_files needs a path.", "Empty scoped file query"},
         {"No matching files.", "Found 0 largest files in nowhere"}},
        {FolderTools::typeBreakdown,
         {"type_breakdown needs a path.", "Empty type breakdown"},
         {"No typed files.", "Grouped 0 file types in nowhere"}},
        {FolderTools::analyzeFolder,
         {"analyze_folder needs an absolute folder path.", "Empty folder analysis"},
         {"No indexed files found under /nowhere.", "Analyzed empty folder"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.tool(*store, {}), c.noPath);
        EXPECT_EQ(c.tool(*store, at(" \n\t")), c.noPath);
        EXPECT_EQ(c.tool(*store, {{"path", 42}}), c.noPath);
        EXPECT_EQ(c.tool(*store, at("/nowhere")), c.nothing);
    }
    // A differently-cased folder is not indexed either.
    EXPECT_EQ(FolderTools::analyzeFolderAt(*store, at("/d/DOCS"), now),
              (ToolAnswer{"No indexed files found under /d/DOCS.", "Analyzed empty folder"}));
}

} // namespace
