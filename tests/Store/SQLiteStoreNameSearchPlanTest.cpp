// Name search while the order indexes of `file` are absent: a first scan drops
// them and creates them again at its finish, and name search must keep giving
// the same rows meanwhile.
#include "Model/Store/StoreSql.h"
#include "tests/Store/StoreFixture.h"
#include "tests/support/LogCapture.h"

namespace {

class NameSearchPlanTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        store->installFTSTriggers();
        store->markFTSBuilt();
        // "abc" is in four names of five, so an ordered search may walk the
        // order's index; many ties in time and size.
        QList<ScannedFile> files;
        for (int i = 0; i < 300; ++i)
            files << entry(QString("/p/%1-%2.txt").arg(i % 5 ? "Abc" : "xyz").arg(i), i % 11, 1000 + i % 23);
        scan({"/p"}, files);
    }

    // The plain LIKE query over the same names: what every plan must return.
    QStringList expected(const QString& order, int limit)
    {
        const QString sql = QString("SELECT %1 FROM file WHERE file.name LIKE ? ESCAPE '\\' ORDER BY %2 LIMIT %3")
                                .arg(SQLiteStore::selectCols, order)
                                .arg(limit);
        return pathsOf(StoreTestPeer::rows(*store, sql, {FolderScope::containsPattern("abc")}, limit));
    }

    void expectSameRowsInEveryOrder()
    {
        for (const char* order : {"file.modified DESC, file.rowid DESC", "file.modified ASC, file.rowid ASC",
                                  "file.size DESC, file.rowid DESC", "file.size ASC, file.rowid ASC"})
            for (const int limit : {1, 10, 1001}) {
                SCOPED_TRACE(QString("%1 limit %2").arg(order).arg(limit).toStdString());
                const QStringList want = expected(order, limit);
                ASSERT_FALSE(want.isEmpty());
                EXPECT_EQ(pathsOf(store->searchFTS({"abc"}, std::nullopt, std::nullopt, limit, order)), want);
            }
    }
};

} // namespace

TEST_F(NameSearchPlanTest, AbsentOrderIndexesGiveTheSameRows)
{
    LogCapture log;
    // The first round prepares the index walk on the read connection, so the
    // second meets a cached schema that still names the dropped indexes.
    expectSameRowsInEveryOrder();
    exec("DROP INDEX idx_file_modified");
    exec("DROP INDEX idx_file_size");
    expectSameRowsInEveryOrder();

    // Created again at a scan's finish: the walk is back and still agrees.
    exec("CREATE INDEX idx_file_modified ON file(modified)");
    exec("CREATE INDEX idx_file_size ON file(size)");
    expectSameRowsInEveryOrder();
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
}
