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
