// The enrichment writer's log appends held and written out together: every
// commit is in the file, for other connections and for a process that ends
// at once, by the time it returns; a commit whose frames cannot be written
// fails, and leaves the commits before it; a transaction larger than the
// buffer, or spilled to the log and rolled back, leaves the same database as
// without it; a commit's frames reach the file in a few writes; the store's
// writer goes through it.
#include "Model/Store/LogWriteBuffer.h"
#include "tests/Store/StoreFixture.h"

#include <QTemporaryDir>

#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

namespace {

sqlite3* open(const QString& path, const char* vfs)
{
    sqlite3* c = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &c, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs) != SQLITE_OK) {
        sqlite3_close_v2(c);
        return nullptr;
    }
    sqlite3_busy_timeout(c, 5000);
    return c;
}

bool exec(sqlite3* c, const std::string& sql)
{
    char* error = nullptr;
    const int rc = sqlite3_exec(c, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK)
        ADD_FAILURE() << sql << ": " << (error ? error : "?");
    sqlite3_free(error);
    return rc == SQLITE_OK;
}

// The first column of the first row of `sql`, as text.
std::string one(sqlite3* c, const char* sql)
{
    sqlite3_stmt* s = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(c, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        if (const unsigned char* t = sqlite3_column_text(s, 0))
            out = reinterpret_cast<const char*>(t);
    sqlite3_finalize(s);
    return out;
}

// Adds `rows` rows of `bytes` bytes each, numbered from `first`.
std::string insertRows(int first, int rows, int bytes)
{
    return "WITH RECURSIVE n(i) AS (SELECT " + std::to_string(first) + " UNION ALL SELECT i + 1 FROM n WHERE i < "
         + std::to_string(first + rows - 1) + ") INSERT INTO t(i, body) SELECT i, randomblob(" + std::to_string(bytes)
         + ") FROM n;";
}

// Runs `body` in a process of its own that ends as soon as it returns, with
// no clean-up (as a process killed there); its exit status, or -1.
int inChild(const std::function<int()>& body)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(body());
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A database in WAL mode, as the store keeps it, with the writer's setting.
class LogWriteBufferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("t.db"));
        sqlite3* setup = open(path, nullptr);
        ASSERT_TRUE(setup);
        exec(setup, "PRAGMA journal_mode=WAL; CREATE TABLE t(i INTEGER PRIMARY KEY, body BLOB);");
        sqlite3_close_v2(setup);
        ASSERT_TRUE(LogWriteBuffer::vfsName());
    }

    QTemporaryDir dir;
    QString path;
};

} // namespace

TEST_F(LogWriteBufferTest, EveryCommitIsInTheFileForAnotherConnectionAsItReturns)
{
    struct Case {
        const char* name;
        int commits;
        int rowsPerCommit;
        int rowBytes;
        int cachePages;         // the writer's page cache (a small one spills to the log)
        bool rollBackASpillFirst; // a large transaction spilled to the log, then rolled back
    };
    const Case cases[] = {
        {"small commits", 40, 3, 300, 2000, false},
        {"commits several times the buffer", 4, 150, 3000, 2000, false},
        {"a spilled transaction rolled back, then commits", 6, 60, 3000, 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sqlite3* empty = open(path, nullptr);
        exec(empty, "DELETE FROM t;");
        sqlite3_close_v2(empty);
        sqlite3* writer = open(path, LogWriteBuffer::vfsName());
        sqlite3* reader = open(path, nullptr);
        ASSERT_TRUE(writer && reader);
        exec(writer, "PRAGMA synchronous=NORMAL; PRAGMA cache_size=" + std::to_string(c.cachePages) + ";");
        if (c.rollBackASpillFirst) {
            exec(writer, "BEGIN IMMEDIATE;" + insertRows(100000, 400, 3000));
            exec(writer, "ROLLBACK;");
        }
        for (int k = 0; k < c.commits; ++k) {
            ASSERT_TRUE(exec(writer, "BEGIN IMMEDIATE;" + insertRows(k * c.rowsPerCommit, c.rowsPerCommit, c.rowBytes)
                                         + "COMMIT;"));
            const int rows = (k + 1) * c.rowsPerCommit;
            ASSERT_EQ(one(reader, "SELECT COUNT(*) || ' ' || TOTAL(LENGTH(body)) FROM t"),
                      std::to_string(rows) + " " + std::to_string(rows * c.rowBytes) + ".0")
                << "after commit " << k;
        }
        EXPECT_EQ(one(reader, "PRAGMA integrity_check"), "ok");
        // Copied into the database file by another connection, and read again.
        exec(reader, "PRAGMA wal_checkpoint(TRUNCATE);");
        sqlite3_close_v2(writer);
        sqlite3_close_v2(reader);
        sqlite3* fresh = open(path, nullptr);
        EXPECT_EQ(one(fresh, "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(one(fresh, "SELECT COUNT(*) FROM t"), std::to_string(c.commits * c.rowsPerCommit));
        sqlite3_close_v2(fresh);
    }
}

TEST_F(LogWriteBufferTest, AProcessThatEndsAtOnceKeepsEveryCommit)
{
    // No close: the process ends after its last commit.
    ASSERT_EQ(inChild([&] {
                  sqlite3* writer = open(path, LogWriteBuffer::vfsName());
                  bool ok = writer
                         && sqlite3_exec(writer, "PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr) == SQLITE_OK;
                  for (int k = 0; ok && k < 25; ++k)
                      ok = sqlite3_exec(writer, ("BEGIN IMMEDIATE;" + insertRows(k * 4, 4, 2000) + "COMMIT;").c_str(),
                                        nullptr, nullptr, nullptr)
                        == SQLITE_OK;
                  return ok ? 0 : 1;
              }),
              0);
    sqlite3* after = open(path, nullptr);
    EXPECT_EQ(one(after, "SELECT COUNT(*) FROM t"), "100");
    EXPECT_EQ(one(after, "PRAGMA integrity_check"), "ok");
    sqlite3_close_v2(after);
}

TEST_F(LogWriteBufferTest, ACommitWhoseFramesCannotBeWrittenFailsAndKeepsTheOnesBefore)
{
    const int status = inChild([&] {
        sqlite3* writer = open(path, LogWriteBuffer::vfsName());
        if (!writer || sqlite3_exec(writer, "PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr) != SQLITE_OK
            || sqlite3_exec(writer, ("BEGIN IMMEDIATE;" + insertRows(0, 5, 1000) + "COMMIT;").c_str(), nullptr,
                            nullptr, nullptr)
                   != SQLITE_OK)
            return 2;
        // The file system refuses to grow the log by more than a page (as a
        // full disk would): the next commit's 15 pages, fewer than the buffer
        // holds, are written only as it commits.
        struct stat log {};
        if (stat((path + QStringLiteral("-wal")).toUtf8().constData(), &log) != 0)
            return 3;
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{rlim_t(log.st_size + 4096), rlim_t(log.st_size + 4096)};
        setrlimit(RLIMIT_FSIZE, &limit);
        const int rc = sqlite3_exec(writer, ("BEGIN IMMEDIATE;" + insertRows(5, 15, 3500) + "COMMIT;").c_str(),
                                    nullptr, nullptr, nullptr);
        return rc == SQLITE_OK ? 4 : 0;
    });
    ASSERT_EQ(status, 0) << "4: the commit said it was written";
    sqlite3* after = open(path, nullptr);
    EXPECT_EQ(one(after, "SELECT COUNT(*) FROM t"), "5");
    EXPECT_EQ(one(after, "PRAGMA integrity_check"), "ok");
    sqlite3_close_v2(after);
}

TEST_F(LogWriteBufferTest, ACommitsFramesReachTheFileInAFewWrites)
{
    sqlite3* writer = open(path, LogWriteBuffer::vfsName());
    ASSERT_TRUE(writer);
    exec(writer, "PRAGMA synchronous=NORMAL;");
    exec(writer, "BEGIN IMMEDIATE;" + insertRows(0, 1, 10) + "COMMIT;"); // the log's header written
    const LogWriteBuffer::Counts before = LogWriteBuffer::counts();
    // About 100 pages: a header and a page each, 200 appends.
    exec(writer, "BEGIN IMMEDIATE;" + insertRows(1, 100, 3500) + "COMMIT;");
    const LogWriteBuffer::Counts after = LogWriteBuffer::counts();
    sqlite3_close_v2(writer);
    const std::int64_t appends = after.logAppends - before.logAppends;
    const std::int64_t writes = after.logWrites - before.logWrites;
    EXPECT_GE(appends, 200);
    EXPECT_LE(writes, 100 * (24 + 4096) / LogWriteBuffer::kBytes + 2);
}

class LogWriteBufferStoreTest : public StoreTest {};

TEST_F(LogWriteBufferStoreTest, TheEnrichmentWritersLogGoesThroughIt)
{
    add({entry("/docs/a.txt"), entry("/docs/b.txt")});
    const LogWriteBuffer::Counts before = LogWriteBuffer::counts();
    SQLiteStore::EnrichmentRows rows;
    rows.method = QStringLiteral("text");
    rows.text = QStringLiteral("a note on the quarterly budget");
    ASSERT_TRUE(store->saveEnrichment(QStringLiteral("/docs/a.txt"), rows));
    const LogWriteBuffer::Counts after = LogWriteBuffer::counts();
    EXPECT_GT(after.logAppends - before.logAppends, 2);
    EXPECT_LT(after.logWrites - before.logWrites, after.logAppends - before.logAppends);
    EXPECT_EQ(text(QStringLiteral("SELECT body FROM content_text WHERE path = '/docs/a.txt'")),
              QStringLiteral("a note on the quarterly budget"));
}
