// Which index each query of the file table reads, as the store writes it,
// under the statistics a library can have: none, those its first scan took,
// and a million-file library's sampled ones.
#include "Model/Models/CleanupRecords.h"
#include "tests/Store/StoreFixture.h"

namespace {

class FileIndexPlanTest : public StoreTest {
protected:
    QStringList planOf(const QString& sql)
    {
        return SqliteFile::queryColumn(store->dbPath(), QStringLiteral("EXPLAIN QUERY PLAN ") + sql, 3);
    }
};

// A library of plain files in a few groups and folders, after the first scan
// that wrote it: its indexes built at the finish and the statistics it took.
class FileIndexPlanWithStatsTest : public FileIndexPlanTest {
protected:
    void SetUp() override
    {
        FileIndexPlanTest::SetUp();
        const char* groups[] = {"Documents", "Images", "Code", "PDF"};
        const char* exts[] = {"txt", "jpg", "cpp", "pdf"};
        QList<ScannedFile> files;
        for (int d = 0; d < 60; ++d)
            files << folderEntry(QString("/lib/d%1").arg(d));
        for (int i = 0; i < 3000; ++i)
            files << entry(QString("/lib/d%1/f%2.%3").arg(i % 60).arg(i).arg(exts[i % 4]), 100 + (i * 37) % 5000,
                           1000 + (i * 7919) % 9973, QString::fromLatin1(groups[i % 4]));
        scan({"/lib"}, files);
        ASSERT_EQ(count("SELECT COUNT(*) FROM file"), 3060);
        ASSERT_GT(count("SELECT COUNT(*) FROM sqlite_stat1 WHERE tbl='file'"), 0);
    }
};

} // namespace

// The Clean-up lists read the index their order and filters call for,
// whatever the statistics say. With no filter that keeps few files, largest
// and oldest walk their order's index from the top and stop when the list is
// full; a size floor reads its range of the size index; a type or a time of
// last use, which may keep few files or none, reads the folder flag's run of
// plain files and sorts it, never a walk of an order's index past every row.
// The list ordered by last use has no index of its own order. Nothing reads
// the whole table.
TEST_F(FileIndexPlanWithStatsTest, CleanupListsReadTheIndexTheirOrderAndFiltersCallFor)
{
    enum Shape { whole, notUsedSince, oneGroup, atLeastASize };
    const char* const shapeNames[] = {"whole library", "not used since", "one group", "at least a size"};
    struct Expected {
        CleanupSort sort;
        Shape shape;
        const char* index; // in the plan's first line
        bool sorted;       // the rows are sorted after they are read
    };
    const Expected table[] = {
        {CleanupSort::largest, whole, "idx_file_size", false},
        {CleanupSort::largest, notUsedSince, "idx_file_is_dir (is_dir=?)", true},
        {CleanupSort::largest, oneGroup, "idx_file_is_dir (is_dir=?)", true},
        {CleanupSort::largest, atLeastASize, "idx_file_size (size>?)", false},
        {CleanupSort::oldest, whole, "idx_file_modified", false},
        {CleanupSort::oldest, notUsedSince, "idx_file_is_dir (is_dir=?)", true},
        {CleanupSort::oldest, oneGroup, "idx_file_is_dir (is_dir=?)", true},
        {CleanupSort::oldest, atLeastASize, "idx_file_size (size>?)", true},
        {CleanupSort::leastUsed, whole, "idx_file_is_dir (is_dir=?)", true},
        {CleanupSort::leastUsed, notUsedSince, "idx_file_is_dir (is_dir=?)", true},
        {CleanupSort::leastUsed, oneGroup, "idx_file_is_dir (is_dir=?)", true},
        {CleanupSort::leastUsed, atLeastASize, "idx_file_size (size>?)", true},
    };
    const char* const sortNames[] = {"largest", "oldest", "least used"};
    const char* const statistics[] = {"the first scan's", "a million-file library's sampled", "none"};
    for (int stats = 0; stats < 3; ++stats) {
        if (stats == 1) {
            exec("DELETE FROM sqlite_stat1 WHERE tbl='file'");
            exec("INSERT INTO sqlite_stat1(tbl, idx, stat) VALUES "
                 "('file','idx_file_ext','1136808 1001'), ('file','idx_file_grp','1994031 1001'), "
                 "('file','idx_file_is_dir','833160 1001'), ('file','idx_file_modified','816000 1001'), "
                 "('file','idx_file_size','1091664 1001'), ('file','idx_file_path_u','1188000 1')");
        } else if (stats == 2) {
            exec("DELETE FROM sqlite_stat1");
        }
        for (const Expected& e : table) {
            CleanupListFilter filter;
            filter.sort = e.sort;
            if (e.shape == notUsedSince)
                filter.lastUsedBefore = 1700000000;
            if (e.shape == oneGroup)
                filter.group = QStringLiteral("Documents");
            if (e.shape == atLeastASize)
                filter.minBytes = 1000000000;
            QStringList args;
            const QString sql = SQLiteStore::cleanupListSql(filter, args);
            SCOPED_TRACE(QString("%1 statistics; %2, %3")
                             .arg(statistics[stats], sortNames[int(e.sort)], shapeNames[e.shape])
                             .toStdString());
            const QStringList plan = planOf(sql);
            ASSERT_FALSE(plan.isEmpty());
            const std::string shown = plan.join(" / ").toStdString();
            EXPECT_TRUE(plan.first().contains(QLatin1String(e.index))) << shown;
            EXPECT_NE(plan.first(), QStringLiteral("SCAN file")) << shown;
            EXPECT_EQ(plan.join(" ").contains("TEMP B-TREE FOR ORDER BY"), e.sorted) << shown;
        }
    }
}

// The queries on the folder flag, the type group or the extension, as the
// store writes them, read an index and never walk the whole table.
TEST_F(FileIndexPlanWithStatsTest, FlagGroupAndExtensionQueriesReadAnIndex)
{
    const std::optional<QString> documents = QStringLiteral("Documents");
    const std::optional<QString> none;
    QStringList unusedArgs;
    const QString fromJoin = QLatin1String(SQLiteStore::fromJoin);
    struct Case {
        const char* name;
        QString sql;
        const char* expected; // in a line of the plan
    };
    const Case cases[] = {
        {"plain files", "SELECT COUNT(*) FROM file WHERE is_dir=0", "COVERING INDEX idx_file_is_dir (is_dir=?)"},
        {"folders under a folder", "SELECT COUNT(*) FROM file WHERE is_dir=1 AND path != ?1",
         "idx_file_is_dir (is_dir=?)"},
        {"type counts", SQLiteStore::typeCountsSql(), "COVERING INDEX idx_file_grp"},
        {"type breakdown", SQLiteStore::typeBreakdownSql(none, unusedArgs), "INDEX idx_file_grp"},
        {"a group's files", "SELECT COUNT(*) " + fromJoin + SQLiteStore::whereClause(QString(), documents, none).first,
         "idx_file_grp (grp=?)"},
        {"a group's files by words",
         "SELECT COUNT(*) " + fromJoin + SQLiteStore::whereClause(QStringLiteral("plan"), documents, none).first,
         "idx_file_grp (grp=?)"},
        {"a group's plain files", "SELECT COUNT(*) FROM file" + SQLiteStore::metaWhere(documents).first,
         "idx_file_grp (grp=?)"},
        {"plain files, no group", "SELECT COUNT(*) FROM file" + SQLiteStore::metaWhere(none).first,
         "idx_file_is_dir (is_dir=?)"},
        {"a group's files to analyse",
         "SELECT COUNT(*) " + fromJoin
             + SQLiteStore::enrichWhere(std::nullopt, std::nullopt, {}, documents, none, {}).first,
         "SEARCH file USING"},
        {"extensions of a group", SQLiteStore::extCountsSql(QStringLiteral("Documents"), none, unusedArgs),
         "idx_file_grp (grp=?)"},
        {"files of extensions", "SELECT COUNT(*) FROM (SELECT 1 FROM file INDEXED BY idx_file_ext WHERE ext IN (?,?) "
                                "AND is_dir = 0 LIMIT 3)",
         "idx_file_ext (ext=?)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList plan = planOf(c.sql);
        ASSERT_FALSE(plan.isEmpty()) << c.sql.toStdString();
        const QString joined = plan.join(" / ");
        EXPECT_TRUE(joined.contains(QLatin1String(c.expected))) << joined.toStdString();
        EXPECT_FALSE(plan.contains(QStringLiteral("SCAN file"))) << joined.toStdString();
    }
}

// A large library's statistics are sampled (the finish's ANALYZE reads a
// thousand rows of each index), and then every index looks as selective as
// the next: the folder flag's two values alike the type group's nine. Queries
// for a group's plain files still read the group's index, not the folder
// flag's run of nearly every row. The figures are those a million-file
// library was left with.
TEST_F(FileIndexPlanWithStatsTest, AGroupsFilesReadTheGroupsIndexUnderALargeLibrarysSampledStatistics)
{
    exec("DELETE FROM sqlite_stat1 WHERE tbl='file'");
    exec("INSERT INTO sqlite_stat1(tbl, idx, stat) VALUES "
         "('file','idx_file_ext','1136808 1001'), ('file','idx_file_grp','1994031 1001'), "
         "('file','idx_file_is_dir','833160 1001'), ('file','idx_file_modified','816000 1001'), "
         "('file','idx_file_size','1091664 1001'), ('file','idx_file_path_u','1188000 1')");
    const std::optional<QString> documents = QStringLiteral("Documents");
    QStringList unusedArgs;
    struct Case {
        const char* name;
        QString sql;
    };
    const Case cases[] = {
        {"a group's plain files", "SELECT COUNT(*) FROM file" + SQLiteStore::metaWhere(documents).first},
        {"extensions of a group", SQLiteStore::extCountsSql(QStringLiteral("Documents"), std::nullopt, unusedArgs)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString plan = planOf(c.sql).join(" / ");
        EXPECT_TRUE(plan.contains("idx_file_grp (grp=?)")) << plan.toStdString();
    }
}
