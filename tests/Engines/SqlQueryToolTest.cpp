// sql_query end to end: the real korvane-duckdb over real files in a chosen
// source, the checks that refuse a query before anything runs, the lock-down
// that keeps a query to its one file, and the watchdog on stand-in commands.
#include "Model/Engines/SqlQueryTool.h"
#include "Model/Engines/ToolAccess.h"
#include "Model/Store/SQLiteStore.h"
#include "tests/Engines/IndexedFile.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

const QString kHeader = QStringLiteral("RESULT (CSV, max 200 rows):\n");

class SqlQueryToolTest : public ::testing::Test {
protected:
    TempHome home;
    SQLiteStore store;
    QStringList roots;
    ToolAccess access{store, [this] { return roots; }};

    void SetUp() override
    {
        roots = {docs()};
        SqlQueryTool::setSearchFoldersForTests(QStringList{QStringLiteral(KORVANE_BIN_DIR)});
        ASSERT_TRUE(SqlQueryTool::locate().has_value()) << "korvane-duckdb is not built";
    }
    void TearDown() override
    {
        SqlQueryTool::setSearchFoldersForTests(std::nullopt);
        SqlQueryTool::setLimitsForTests(std::nullopt);
    }

    QString docs() const { return home.home() + "/Documents"; }

    // Writes the file in the source and indexes it.
    QString put(const QString& name, const QByteArray& bytes)
    {
        const QString path = docs() + "/" + name;
        EXPECT_TRUE(writeFile(path, bytes));
        index(path);
        return path;
    }

    void index(const QString& path) { indexFile(store, path); }

    ToolAnswer ask(const QString& path, const QString& sql)
    {
        return SqlQueryTool::run(QJsonObject{{"path", path}, {"sql", sql}}, access);
    }

    // A stand-in for the command: a shell script in a folder of its own.
    QString fakeCommand(const QByteArray& script)
    {
        const QString folder = home.home() + "/fake-bin";
        const QString path = folder + "/korvane-duckdb";
        EXPECT_TRUE(writeFile(path, "#!/bin/sh\n" + script));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        SqlQueryTool::setSearchFoldersForTests(QStringList{folder});
        return path;
    }
};

const QByteArray kPeople = "name,city,age\nAna,Lisbon,34\nBo,Porto,41\nCy,Lisbon,29\n";

TEST_F(SqlQueryToolTest, AnswersAQueryOverEachKindOfFile)
{
    ASSERT_TRUE(QDir().mkpath(docs()));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KORVANE_SOURCE_DIR "/tests/Engines/fixtures/trips.parquet"),
                            docs() + "/trips.parquet"));
    index(docs() + "/trips.parquet");
    struct Case {
        QString path;
        QString sql;
        QString output;
        QString activity;
    };
    const Case cases[] = {
        {put("people.csv", kPeople), "  select count(*) as n from t \n", "n\n3", "Ran SQL on people.csv — 1 row"},
        {put("people.csv", kPeople), "SELECT city, count(*) AS n FROM t GROUP BY city ORDER BY city",
         "city,n\nLisbon,2\nPorto,1", "Ran SQL on people.csv — 2 rows"},
        {put("people.csv", kPeople), "select count(*) as n from t -- how many?", "n\n3",
         "Ran SQL on people.csv — 1 row"},
        {put("PEOPLE.CSV", kPeople), "select name from t where age > 40", "name\nBo", "Ran SQL on PEOPLE.CSV — 1 row"},
        {put("people.tsv", "name\tage\nAna\t34\nBo\t41\n"), "select sum(age) as total from t", "total\n75",
         "Ran SQL on people.tsv — 1 row"},
        {put("events.ndjson", "{\"kind\":\"a\",\"n\":2}\n{\"kind\":\"b\",\"n\":5}\n"),
         "with big as (select * from t where n > 3) select kind from big", "kind\nb", "Ran SQL on events.ndjson — 1 row"},
        {put("list.json", "[{\"v\":\"x, \\\"y\\\"\"}]"), "select v from t", "v\n\"x, \"\"y\"\"\"",
         "Ran SQL on list.json — 1 row"},
        {docs() + "/trips.parquet", "select city, sum(photos) as photos from t group by city order by city",
         "city,photos\nLisbon,7\nPorto,5", "Ran SQL on trips.parquet — 2 rows"},
        {put("Bo's list.csv", "settings\non\n"), "select settings from t", "settings\non", "Ran SQL on Bo's list.csv — 1 row"},
        {put("people.csv", kPeople), "select * from t where age > 100", "(no rows)", "Ran SQL on people.csv — 0 rows"},
    };
    for (const Case& c : cases) {
        const ToolAnswer answer = ask(c.path, c.sql);
        EXPECT_EQ(answer.result, kHeader + c.output) << c.sql.toStdString();
        EXPECT_EQ(answer.activity, c.activity) << c.sql.toStdString();
    }
}

TEST_F(SqlQueryToolTest, KeepsTheAnswerShort)
{
    QByteArray rows = "line\n";
    for (int i = 0; i < 500; ++i)
        rows += QByteArray(100, 'a' + i % 26) + "\n";
    const QString path = put("long.csv", rows);

    const ToolAnswer answer = ask(path, "select line from t");
    ASSERT_TRUE(answer.result.startsWith(kHeader));
    const QString output = answer.result.mid(kHeader.size());
    EXPECT_TRUE(output.endsWith("\n… (truncated)"));
    EXPECT_EQ(output.size(), 12000 + QString("\n… (truncated)").size());

    // At most 200 rows, whatever the query asks for.
    const ToolAnswer all = ask(path, "select left(line, 1) as c from t");
    EXPECT_EQ(all.activity, "Ran SQL on long.csv — 200 rows");
}

TEST_F(SqlQueryToolTest, RefusesBeforeRunningAnything)
{
    const QString csv = put("people.csv", kPeople);
    const QString sheet = put("budget.xlsx", "not really a spreadsheet");
    const QString nonSelect = "Only a single SELECT (or WITH…SELECT) statement is allowed.";
    const QString unsafe = "Only read-only single-statement SELECT queries are allowed.";
    struct Case {
        QString path;
        QString sql;
        QString result;
        QString activity;
    };
    const Case cases[] = {
        {docs() + "/gone.csv", "select 1", "File not found: " + docs() + "/gone.csv", "sql_query: gone.csv not found"},
        {QString(), "select 1", "File not found: ", "sql_query:  not found"},
        {sheet, "select 1",
         "sql_query supports csv/tsv/parquet/json — budget.xlsx is .xlsx. Use read_chunk for other types.",
         "SQL on unsupported type .xlsx"},
        {csv, "DROP TABLE t", nonSelect, "Rejected non-SELECT SQL"},
        {csv, "explain select * from t", nonSelect, "Rejected non-SELECT SQL"},
        {csv, "PRAGMA version", nonSelect, "Rejected non-SELECT SQL"},
        {csv, "  ", nonSelect, "Rejected non-SELECT SQL"},
        {csv, "select * from t;", unsafe, "Rejected unsafe SQL"},
        {csv, "select 1; select 2", unsafe, "Rejected unsafe SQL"},
        {csv, "select 1 ; drop table t", unsafe, "Rejected unsafe SQL"},
        {csv, "select age as set from t", unsafe, "Rejected unsafe SQL"},
        {csv, "select * from t where name = 'Update'", unsafe, "Rejected unsafe SQL"},
        {csv, "with x as (select 1) copy x to '/tmp/out.csv'", unsafe, "Rejected unsafe SQL"},
    };
    for (const Case& c : cases) {
        const ToolAnswer answer = ask(c.path, c.sql);
        EXPECT_EQ(answer.result, c.result) << c.sql.toStdString();
        EXPECT_EQ(answer.activity, c.activity) << c.sql.toStdString();
    }
}

TEST_F(SqlQueryToolTest, ReadsOnlyIndexedFilesInAChosenSource)
{
    put("people.csv", kPeople);
    ASSERT_TRUE(writeFile(docs() + "/loose.csv", kPeople));
    ASSERT_TRUE(writeFile(home.home() + "/Other/secret.csv", "token\nhunter2\n"));
    index(home.home() + "/Other/secret.csv");
    // A link inside the source to a file outside it, indexed as found.
    ASSERT_TRUE(QFile::link(home.home() + "/Other/secret.csv", docs() + "/innocent.csv"));
    index(docs() + "/innocent.csv");

    for (const QString& path : {docs() + "/loose.csv", home.home() + "/Other/secret.csv", docs() + "/innocent.csv"}) {
        const ToolAnswer answer = ask(path, "select * from t");
        EXPECT_EQ(answer.result, ToolAccess::refusal(path));
        EXPECT_EQ(answer.activity, QString("SQL on %1 refused").arg(QFileInfo(path).fileName()));
    }
}

TEST_F(SqlQueryToolTest, AQueryCannotReachBeyondItsFile)
{
    const QString csv = put("people.csv", kPeople);
    // Another indexed file in the same source: allowed to the tool on its own,
    // but not from a query over people.csv.
    const QString other = put("secret.csv", "token\nhunter2\n");
    const QString queries[] = {
        "select * from read_text('/etc/passwd')",
        "select * from read_csv_auto('" + other + "')",
        "select * from read_blob('" + docs() + "/*')",
        "select * from glob('" + docs() + "/*')",
        "select * from read_csv_auto('http://127.0.0.1:9/data.csv')",
        "select * from read_csv_auto('" + docs() + "/../Documents/secret.csv')",
    };
    for (const QString& sql : queries) {
        const ToolAnswer answer = ask(csv, sql);
        EXPECT_TRUE(answer.result.startsWith("SQL error: ")) << answer.result.toStdString();
        EXPECT_FALSE(answer.result.contains("hunter2")) << sql.toStdString();
        EXPECT_FALSE(answer.result.contains("root:")) << sql.toStdString();
        EXPECT_EQ(answer.activity, "SQL on people.csv failed");
    }
}

TEST_F(SqlQueryToolTest, ReportsDuckDBErrors)
{
    const QString csv = put("people.csv", kPeople);
    const ToolAnswer syntax = ask(csv, "select nme frm t");
    EXPECT_TRUE(syntax.result.startsWith("SQL error: Parser Error: syntax error")) << syntax.result.toStdString();
    EXPECT_EQ(syntax.activity, "SQL on people.csv failed");

    const ToolAnswer column = ask(csv, "select nope from t");
    EXPECT_TRUE(column.result.startsWith("SQL error: Binder Error")) << column.result.toStdString();
}

TEST_F(SqlQueryToolTest, SaysSoWhenTheCommandIsMissing)
{
    const QString csv = put("people.csv", kPeople);
    QTemporaryDir empty;
    // A file of that name that is not executable does not count either.
    ASSERT_TRUE(writeFile(empty.path() + "/korvane-duckdb", "#!/bin/sh\n"));
    SqlQueryTool::setSearchFoldersForTests(QStringList{empty.path()});
    EXPECT_FALSE(SqlQueryTool::locate().has_value());
    EXPECT_EQ(ask(csv, "select 1"), (ToolAnswer{"DuckDB isn't available in this build.", "SQL unavailable"}));
    EXPECT_EQ(ask(docs() + "/gone.csv", "drop table t"),
              (ToolAnswer{"DuckDB isn't available in this build.", "SQL unavailable"}));
}

TEST_F(SqlQueryToolTest, LooksOnlyBesideTheApplicationAndInSystemFolders)
{
    // A command planted on PATH or in vendor/ under the working folder is
    // never the one that runs.
    const QString planted = home.home() + "/planted";
    for (const QString& file : {planted + "/korvane-duckdb", planted + "/vendor/korvane-duckdb"}) {
        ASSERT_TRUE(writeFile(file, "#!/bin/sh\necho planted\n"));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray oldPath = qgetenv("PATH");
    const QString oldCwd = QDir::currentPath();
    qputenv("PATH", planted.toLocal8Bit() + ":" + oldPath);
    ASSERT_TRUE(QDir::setCurrent(planted));
    SqlQueryTool::setSearchFoldersForTests(std::nullopt);
    const std::optional<QString> found = SqlQueryTool::locate();
    qputenv("PATH", oldPath);
    QDir::setCurrent(oldCwd);

    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, QDir(QStringLiteral(KORVANE_BIN_DIR)).absoluteFilePath("korvane-duckdb"));
}

TEST_F(SqlQueryToolTest, RunsTheCommandWithTheOpenFileInAnEmptyPrivateFolder)
{
    const QString csv = put("people.csv", kPeople);
    // Prints its arguments (the file as the descriptor it inherited, and
    // where that descriptor leads), how many entries its working folder
    // holds, its folder's permissions and where its standard input comes from.
    fakeCommand("case \"$1\" in /proc/self/fd/[0-9]*) ;; *) echo \"by name: $1\" >&2; exit 9;; esac\n"
                "printf 'file,sql,entries,mode,stdin\\n%s,%s,%s,%s,%s\\n' \"$(readlink \"$1\")\" \"$2\" "
                "\"$(ls -A | wc -l)\" \"$(stat -c %a .)\" \"$(readlink /proc/self/fd/0)\"\n");

    const ToolAnswer answer = ask(csv, "\n select 1 \n");
    EXPECT_EQ(answer.result, kHeader + "file,sql,entries,mode,stdin\n" + QFileInfo(csv).canonicalFilePath() +
                                 ",select 1,0,700,/dev/null");

    // A link in the source is never followed, even to a file of the source.
    ASSERT_TRUE(QFile::link(csv, docs() + "/people-link.csv"));
    index(docs() + "/people-link.csv");
    EXPECT_EQ(ask(docs() + "/people-link.csv", "select 1").result, ToolAccess::refusal(docs() + "/people-link.csv"));
}

// The file the checks pass is the file the command reads: a shared table
// swapped again and again for a link to the private key while 300 queries
// run never hands the key over; every answer is the table's rows or a refusal.
TEST_F(SqlQueryToolTest, AFileSwappedForALinkDuringQueriesNeverServesTheKey)
{
    const QString csv = put("people.csv", kPeople);
    const QString keyPath = home.home() + "/.ssh/id_ed25519";
    ASSERT_TRUE(writeFile(keyPath, "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAABG5vbmU\n"));
    const QByteArray target = QFile::encodeName(csv);
    const QByteArray linkTemp = QFile::encodeName(docs() + "/.swap-link");
    const QByteArray fileTemp = QFile::encodeName(docs() + "/.swap-file");
    const QByteArray key = QFile::encodeName(keyPath);
    std::atomic<bool> stop{false};
    std::thread flipper([&] {
        while (!stop.load()) {
            ::unlink(linkTemp.constData());
            if (::symlink(key.constData(), linkTemp.constData()) == 0)
                ::rename(linkTemp.constData(), target.constData());
            // Each state lasts a moment, so that some checks pass and the
            // command then starts while the name may lead elsewhere.
            ::usleep(2000);
            if (writeFile(QFile::decodeName(fileTemp), kPeople))
                ::rename(fileTemp.constData(), target.constData());
            ::usleep(2000);
        }
    });
    int served = 0;
    int refused = 0;
    for (int i = 0; i < 300; ++i) {
        const ToolAnswer answer = ask(csv, "select * from t");
        if (answer.result.contains("PRIVATE KEY") || answer.result.contains("b3BlbnNzaC1rZXkt")) {
            ADD_FAILURE() << "the key was served at query " << i;
            break;
        }
        if (answer.result.startsWith(kHeader)) {
            EXPECT_TRUE(answer.result.contains("Ana,Lisbon,34")) << answer.result.toStdString();
            ++served;
        } else {
            if (refused == 0)
                std::printf("[ refusal ] %s\n", qPrintable(answer.result));
            ++refused;
        }
    }
    stop = true;
    flipper.join();
    std::printf("[ swaps   ] %d served, %d refused\n", served, refused);
}

TEST_F(SqlQueryToolTest, StopsACommandThatRunsTooLong)
{
    const QString csv = put("people.csv", kPeople);
    SqlQueryTool::setLimitsForTests(ProcessRunner::Limits{200, 200});
    // One that stops when asked, one that ignores the request and is killed.
    for (const QByteArray& script : {QByteArray("exec sleep 30\n"), QByteArray("trap '' TERM\nexec sleep 30\n")}) {
        fakeCommand(script);
        const ToolAnswer answer = ask(csv, "select 1");
        EXPECT_EQ(answer, (ToolAnswer{"SQL error: The query was stopped after 0.2 seconds.", "SQL on people.csv failed"}))
            << script.toStdString();
    }
}

TEST_F(SqlQueryToolTest, ReportsAFailingCommand)
{
    const QString csv = put("people.csv", kPeople);
    fakeCommand("exit 3\n");
    EXPECT_EQ(ask(csv, "select 1"), (ToolAnswer{"SQL error: DuckDB failed (exit 3).", "SQL on people.csv failed"}));

    // A long error is cut at 800 characters, counted as the user sees them.
    fakeCommand("i=0; while [ $i -lt 1000 ]; do printf 'é'; i=$((i+1)); done >&2; exit 1\n");
    EXPECT_EQ(ask(csv, "select 1").result, "SQL error: " + QString(800, QChar(0xE9)));
}

} // namespace
