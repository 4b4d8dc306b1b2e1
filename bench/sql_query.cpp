// sql_query against the sqlite3 command on the same data: a GROUP BY over a
// generated CSV of 1,000,000 rows (id, city, year, amount), each run a fresh
// process as the tool's are. sql_query goes through the whole tool (argument
// checks, the access rule, korvane-duckdb); sqlite3 imports the CSV into an
// in-memory database and runs the same query. Report only: no target.
//
//   bench_sql_query [rows] [runs]   (default 1000000 rows, 3 runs each)
#include "Model/Engines/SqlQueryTool.h"
#include "Model/Engines/ToolAccess.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/ProcessRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// writeCsv picks from this list with a literal % 8, so the list's length and that number must
// change together; a shorter list would be read past its end.
const char* const kCities[] = {"Lisbon", "Porto", "Braga", "Faro", "Evora", "Coimbra", "Aveiro", "Viseu"};

// The fixed seed makes the file identical for a given row count, so separate launches query the
// same data.
bool writeCsv(const QString& path, qint64 rows)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk = "id,city,year,amount\n";
    unsigned seed = 42;
    for (qint64 i = 0; i < rows; ++i) {
        // Unsigned arithmetic wraps, and the fields come from shifted bits because the low bits of
        // such a generator repeat quickly. From seed 42 the first step gives 3397979675, so row 0
        // is "0,Porto,2023,73729".
        seed = seed * 1103515245u + 12345u;
        chunk += QByteArray::number(i) + ',' + kCities[(seed >> 16) % 8] + ',' +
                 QByteArray::number(2015 + (seed >> 8) % 10) + ',' + QByteArray::number((seed >> 4) % 100000) + '\n';
        // Writing out at each mebibyte keeps memory flat however many rows are asked for; the tail
        // goes out after the loop.
        if (chunk.size() > (1 << 20)) {
            out.write(chunk);
            chunk.clear();
        }
    }
    out.write(chunk);
    return out.error() == QFile::NoError;
}

// Takes a copy, so the caller's list stays in run order and front() is still the first run. An
// even count gives the upper middle value: 10, 20, 30, 40 gives 30. The list must not be empty,
// which main ensures by refusing runs below 1.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The data lines of a CSV answer (the header dropped), for comparing the two.
QStringList dataLines(const QString& csv)
{
    QStringList lines = csv.trimmed().split('\n', Qt::SkipEmptyParts);
    if (!lines.isEmpty())
        lines.removeFirst();
    return lines;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number converts to 0, so the check below turns it away with the usage
    // line.
    const qint64 rows = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    const int runs = argc > 2 ? QByteArray(argv[2]).toInt() : 3;
    if (rows <= 0 || runs <= 0) {
        std::fprintf(stderr, "usage: bench_sql_query [rows] [runs]\n");
        return 2;
    }
    double load[3] = {};
    getloadavg(load, 3);
    std::printf("machine: %d cores, %s; load average %.2f %.2f %.2f\n", QThread::idealThreadCount(),
                qPrintable(QSysInfo::prettyProductName()), load[0], load[1], load[2]);

    const std::optional<QString> duckdb = SqlQueryTool::locate();
    if (!duckdb) {
        std::fprintf(stderr, "korvane-duckdb not found beside this program\n");
        return 1;
    }
    const QString sqlite = QStandardPaths::findExecutable(QStringLiteral("sqlite3"), {"/usr/bin", "/bin"});

    QTemporaryDir dir;
    // The data has a folder apart from the index, so the folder handed to ToolAccess does not take
    // in the store's own files.
    const QString data = dir.path() + "/data";
    QDir().mkpath(data);
    const QString csv = data + "/sales.csv";
    QElapsedTimer t;
    t.start();
    if (!writeCsv(csv, rows)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(csv));
        return 1;
    }
    std::printf("CSV: %lld rows, %.1f MB, written in %.0f ms\n", rows, double(QFileInfo(csv).size()) / 1e6,
                double(t.elapsed()));

    // Declared after dir, so the store is destroyed before the temporary folder is removed.
    SQLiteStore store(dir.path() + "/index");
    ScannedFile f;
    f.path = csv;
    f.name = QFileInfo(csv).fileName();
    f.ext = QStringLiteral("csv");
    f.size = QFileInfo(csv).size();
    store.indexSingle(f);
    ToolAccess access(store, [&] { return QStringList{data}; });

    // The order by makes a line-by-line comparison possible. The spaces around "from t" matter
    // too: the sqlite3 run swaps the table name by matching them.
    const QString query = "select city, count(*) as n, sum(amount) as total from t group by city order by city";
    QString duckAnswer;
    std::vector<double> duckMs;
    for (int i = 0; i < runs; ++i) {
        t.restart();
        const ToolAnswer answer = SqlQueryTool::run(QJsonObject{{"path", csv}, {"sql", query}}, access);
        duckMs.push_back(double(t.nsecsElapsed()) / 1e6);
        duckAnswer = answer.result;
    }
    std::printf("sql_query (korvane-duckdb) GROUP BY: median %.0f ms of %d runs (first %.0f ms)\n", median(duckMs),
                runs, duckMs.front());
    if (!duckAnswer.startsWith("RESULT"))
        std::printf("  unexpected answer: %s\n", qPrintable(duckAnswer.left(300)));

    if (sqlite.isEmpty()) {
        std::printf("sqlite3: not installed (scripts/setup.sh installs it)\n");
        return 0;
    }
    const QString sqliteQuery = QString(query).replace(" from t ", " from sales ");
    QString sqliteAnswer;
    std::vector<double> sqliteMs;
    for (int i = 0; i < runs; ++i) {
        t.restart();
        // -cmd runs before the query argument, so the sales table exists by then; .import names
        // its columns from the CSV header.
        const ProcessRunner::Result r = ProcessRunner::run(
            {sqlite, "-csv", "-header", ":memory:", "-cmd", ".import " + csv + " sales", sqliteQuery},
            ProcessRunner::Limits{10 * 60 * 1000, 1000});
        sqliteMs.push_back(double(t.nsecsElapsed()) / 1e6);
        sqliteAnswer = r.out;
        if (r.status != 0)
            std::printf("  sqlite3 failed (%d): %s\n", r.status, qPrintable(r.err.left(300)));
    }
    std::printf("sqlite3 import + GROUP BY: median %.0f ms of %d runs (first %.0f ms)\n", median(sqliteMs), runs,
                sqliteMs.front());
    // section drops the first line of the tool's answer, the one starting with RESULT, and
    // dataLines then drops the column header. Only the last run's answers are compared, as text.
    const bool same = dataLines(duckAnswer.section('\n', 1)) == dataLines(sqliteAnswer);
    std::printf("same rows from both: %s\n", same ? "yes" : "NO");
    // Above 1 means sql_query was faster: 900 ms against 300 ms prints 3.0x.
    std::printf("ratio sqlite3 / sql_query: %.1fx\n", median(sqliteMs) / median(duckMs));
    return 0;
}
