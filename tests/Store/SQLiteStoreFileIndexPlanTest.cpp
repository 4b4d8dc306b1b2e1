// The Clean-up lists (largest, oldest, least used: the only queries ordered
// by the time of last use, which has no index of its own) are driven by the
// folder flag's index, with or without their filters, never by a walk of the
// whole table.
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

QString shapeName(CleanupSort sort, int shape)
{
    const char* sorts[] = {"largest", "oldest", "least used"};
    const char* shapes[] = {"whole library", "not used since", "one group", "at least a size"};
    return QString("%1, %2").arg(sorts[int(sort)], shapes[shape]);
}

} // namespace

TEST_F(FileIndexPlanTest, CleanupListsAreDrivenByTheFolderFlagsIndex)
{
    for (const CleanupSort sort : allCleanupSorts)
        for (int shape = 0; shape < 4; ++shape) {
            CleanupListFilter filter;
            filter.sort = sort;
            if (shape == 1)
                filter.lastUsedBefore = 1700000000;
            if (shape == 2)
                filter.group = QStringLiteral("Documents");
            if (shape == 3)
                filter.minBytes = 1000000;
            QStringList args;
            const QString sql = SQLiteStore::cleanupListSql(filter, args);
            SCOPED_TRACE(shapeName(sort, shape).toStdString());
            const QStringList plan = planOf(sql);
            ASSERT_FALSE(plan.isEmpty());
            // A search of the plain files' run of the folder flag's index: not
            // the table, nor a range of sizes or times that holds nearly every row.
            EXPECT_TRUE(plan.first().startsWith("SEARCH file USING") && plan.first().contains("is_dir=?"))
                << plan.join(" / ").toStdString();
        }
}

namespace {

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
