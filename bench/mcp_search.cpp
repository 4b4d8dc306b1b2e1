// korvane-mcp's name search (`search_files`) over synthetic indexes of
// 100,000 and 1,000,000 nominated files (names only): a rare name (one file's
// number), an absent name, a frequent 5-letter fragment and a 2-letter one
// (too short for the trigram index). Each is timed in process
// (`MCPStore::searchFiles`) twice: as it runs now (the application's trigram
// name index asked first) and by the plan it had before (every listed row
// walked in time order, which it still takes when the index is not built:
// the bench clears the index's build marker for that run and sets it again).
// Both answers are compared, query by query. Then the rare and absent names
// go to the real korvane-mcp over pipes (each call also writes its audit row).
// Targets: rare or absent name p50 ≤ 5 ms at 100,000 files, ≤ 20 ms at 1,000,000.
//
//   bench_mcp_search [files ...] [--keep DIR]   (default 100000 1000000; with
//                                                --keep the indexes stay in DIR
//                                                and are used again)
#include "bench/MachineLine.h"
#include "bench/McpChild.h"
#include "bench/Percentile.h"
#include "Model/Store/SQLiteStore.h"
#include "mcp-server/MCPStore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char* const kWords[] = {
    "invoice", "budget",   "garden",    "holiday", "contract", "meeting", "report",   "tax",    "recipe",
    "travel",  "photo",    "insurance", "lease",   "salary",   "project", "design",   "school", "doctor",
    "car",     "repair",   "beach",     "mountain", "wedding", "birthday", "music",   "guitar", "lesson",
    "bank",    "statement", "payment",  "receipt", "quarterly", "annual", "plan",     "draft",  "letter",
};
constexpr int kWordCount = int(sizeof kWords / sizeof *kWords);

QString fileName(int i)
{
    unsigned seed = unsigned(i) * 7919u;
    QStringList words;
    for (int w = 0; w < 2; ++w) {
        seed = seed * 1103515245u + 12345u;
        words << QString::fromLatin1(kWords[(seed >> 16) % kWordCount]);
    }
    return words.join(QLatin1Char('-')) + QStringLiteral("-%1.txt").arg(i);
}

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// The index the application made, filled with `count` nominated files and the
// name index built and marked, as after the application's first scan.
void fillIndex(const QString& dbPath, int count)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    exec(db, "BEGIN");
    sqlite3_stmt* file = nullptr;
    sqlite3_stmt* share = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO file(path,name,ext,grp,size,modified) VALUES(?,?,'txt','documents',?,?)", -1,
                       &file, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO mcp_exposure(path,allow_content,created_at) VALUES(?,1,0)", -1, &share,
                       nullptr);
    for (int i = 0; i < count; ++i) {
        const QString name = fileName(i);
        const QByteArray path = QStringLiteral("/home/bench/Library/folder%1/%2").arg(i / 1000).arg(name).toUtf8();
        const QByteArray nameUtf8 = name.toUtf8();
        sqlite3_bind_text(file, 1, path.constData(), int(path.size()), SQLITE_STATIC);
        sqlite3_bind_text(file, 2, nameUtf8.constData(), int(nameUtf8.size()), SQLITE_STATIC);
        sqlite3_bind_int64(file, 3, 1000 + i);
        // Times not in row order, so the newest rows are not the last ones written.
        sqlite3_bind_int64(file, 4, 1600000000 + qint64((unsigned(i) * 2654435761u) % 100000000u));
        sqlite3_step(file);
        sqlite3_reset(file);
        sqlite3_bind_text(share, 1, path.constData(), int(path.size()), SQLITE_STATIC);
        sqlite3_step(share);
        sqlite3_reset(share);
    }
    sqlite3_finalize(file);
    sqlite3_finalize(share);
    exec(db, "COMMIT");
    exec(db, "INSERT INTO file_fts(file_fts) VALUES('rebuild');"
             "INSERT OR REPLACE INTO meta(key,value) VALUES('fts_built','1');");
    exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    sqlite3_close_v2(db);
}

std::string toolCall(int id, const std::string& query)
{
    return "{\"jsonrpc\":\"2.0\",\"id\":" + std::to_string(id)
        + ",\"method\":\"tools/call\",\"params\":{\"name\":\"search_files\",\"arguments\":{\"query\":\"" + query
        + "\"}}}";
}

QStringList paths(const QJsonArray& files)
{
    QStringList out;
    for (const auto& f : files)
        out << f.toObject().value(QStringLiteral("path")).toString();
    return out;
}

struct Kind {
    const char* label;
    std::vector<QString> queries;
    std::vector<QStringList> answers; // of the plan timed first
    std::vector<double> now, before;
};

void report(const Kind& k)
{
    std::printf("  %-22s now p50 %7.2f ms, p95 %7.2f ms | before p50 %8.2f ms, p95 %8.2f ms (%zu / %zu queries)\n",
                k.label, percentile(k.now, 0.5), percentile(k.now, 0.95), percentile(k.before, 0.5),
                percentile(k.before, 0.95), k.now.size(), k.before.size());
}

// Runs one size; false when the two plans answered differently.
bool runSize(int files, const QString& home, const std::string& exe)
{
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + "/.local/share").toLocal8Bit());
    const QString dbPath = home + "/.local/share/Korvane/korvane.sqlite";
    const QString ready = home + "/.bench-ready-" + QString::number(files);
    if (!QFileInfo::exists(ready)) {
        const auto t0 = Clock::now();
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(dbPath + suffix);
        { SQLiteStore store(home + "/.local/share"); }
        fillIndex(dbPath, files);
        QFile(ready).open(QIODevice::WriteOnly);
        std::printf("index: %d nominated files built in %.1f s (%.0f MB)\n", files, ms(Clock::now() - t0) / 1000,
                    double(QFileInfo(dbPath).size()) / 1e6);
    } else {
        std::printf("index: %d nominated files (kept from an earlier run)\n", files);
    }

    const int runs = files > 200000 ? 15 : 40;
    Kind rare{"rare name", {}, {}, {}, {}};
    Kind absent{"absent name", {}, {}, {}, {}};
    Kind frequent{"5-letter fragment", {}, {}, {}, {}};
    Kind shortFragment{"2-letter fragment", {}, {}, {}, {}};
    for (int i = 0; i < runs + 3; ++i) {
        rare.queries.push_back(QStringLiteral("-%1.txt").arg((i * 7919 + 13) % files));
        absent.queries.push_back(QStringLiteral("qzx%1").arg(i));
        frequent.queries.push_back(QString::fromLatin1(kWords[(i * 7) % kWordCount]).left(5));
        shortFragment.queries.push_back(QString::fromLatin1(kWords[(i * 5) % kWordCount]).left(2));
    }
    Kind* kinds[] = {&rare, &absent, &frequent, &shortFragment};

    sqlite3* marker = nullptr;
    sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &marker, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(marker, 10000);
    // The walk's pages (the time index, the newest rows) read once for both
    // plans before anything is timed.
    for (const bool indexed : {true, false}) {
        exec(marker, indexed ? "INSERT OR REPLACE INTO meta(key,value) VALUES('fts_built','1')"
                             : "DELETE FROM meta WHERE key='fts_built'");
        if (auto store = MCPStore::init(dbPath))
            for (const Kind* k : {&frequent, &shortFragment})
                for (const QString& q : k->queries)
                    store->searchFiles(q, 50);
    }
    bool same = true;
    for (const bool indexed : {true, false}) {
        exec(marker, indexed ? "INSERT OR REPLACE INTO meta(key,value) VALUES('fts_built','1')"
                             : "DELETE FROM meta WHERE key='fts_built'");
        auto store = MCPStore::init(dbPath);
        if (!store)
            return false;
        for (Kind* k : kinds) {
            for (size_t q = 0; q < k->queries.size(); ++q) {
                const auto t0 = Clock::now();
                const QStringList answer = paths(store->searchFiles(k->queries[q], 50));
                const double took = ms(Clock::now() - t0);
                if (q >= 3) // warm-up
                    (indexed ? k->now : k->before).push_back(took);
                if (indexed) {
                    k->answers.push_back(answer);
                } else if (answer != k->answers[q]) {
                    std::printf("DIFFERENT ANSWERS for %s \"%s\": %lld now, %lld before\n", k->label,
                                qPrintable(k->queries[q]), qlonglong(k->answers[q].size()), qlonglong(answer.size()));
                    same = false;
                }
            }
        }
    }
    exec(marker, "INSERT OR REPLACE INTO meta(key,value) VALUES('fts_built','1')");
    sqlite3_close_v2(marker);
    // Ground truth for the checked kinds: the rare name's file alone, nothing for the absent one.
    for (size_t q = 0; q < rare.queries.size(); ++q) {
        if (rare.answers[q].size() != 1 || !rare.answers[q][0].endsWith(rare.queries[q]))
            same = false;
        if (!absent.answers[q].isEmpty())
            same = false;
    }
    std::printf("%d files, in process (MCPStore::searchFiles, limit 50), answers of both plans %s:\n", files,
                same ? "equal" : "NOT EQUAL");
    for (Kind* k : kinds)
        report(*k);

    // The tool call as an assistant makes it: request line, search, audit row, reply line.
    Child mcp(exe);
    mcp.request(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})");
    std::vector<double> rareCalls, absentCalls;
    for (int i = 0; i < runs + 3; ++i) {
        const std::string r = rare.queries[size_t(i)].toStdString();
        auto t0 = Clock::now();
        std::string reply = mcp.request(toolCall(100 + i, r));
        const double rareMs = ms(Clock::now() - t0);
        if (reply.find(r) == std::string::npos)
            same = false;
        t0 = Clock::now();
        reply = mcp.request(toolCall(1000 + i, absent.queries[size_t(i)].toStdString()));
        const double absentMs = ms(Clock::now() - t0);
        if (reply.find("/home/bench/") != std::string::npos)
            same = false;
        if (i >= 3) {
            rareCalls.push_back(rareMs);
            absentCalls.push_back(absentMs);
        }
    }
    std::printf("%d files, korvane-mcp over pipes (search_files, audit row included):\n", files);
    std::printf("  rare name              p50 %7.2f ms, p95 %7.2f ms\n", percentile(rareCalls, 0.5),
                percentile(rareCalls, 0.95));
    std::printf("  absent name            p50 %7.2f ms, p95 %7.2f ms\n", percentile(absentCalls, 0.5),
                percentile(absentCalls, 0.95));
    return same;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes;
    QString keep;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--keep" && i + 1 < argc)
            keep = QDir(QString::fromLocal8Bit(argv[++i])).absolutePath();
        else
            sizes.push_back(std::max(1, std::atoi(argv[i])));
    }
    if (sizes.empty())
        sizes = {100000, 1000000};
    const std::string exe =
        QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath().toStdString() + "/korvane-mcp";
    QTemporaryDir temp(QStringLiteral("/var/tmp/korvane-bench-mcp-search-XXXXXX"));
    printMachine();
    bool ok = true;
    for (int files : sizes) {
        const QString home = (keep.isEmpty() ? temp.path() : keep) + QStringLiteral("/home-%1").arg(files);
        QDir().mkpath(home);
        ok = runSize(files, home, exe) && ok;
        if (keep.isEmpty())
            QDir(home).removeRecursively();
    }
    printMachine();
    return ok ? 0 : 1;
}
