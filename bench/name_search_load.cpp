// Name search for a rare fragment with and without background load: the
// kept-names search splits its pass over every name across threads
// (`SplitWork`), and under load a thread start costs more than the pass.
// Times, idle and with one busy thread per core running beside it:
//
// - `SQLiteStore::searchFTS` as Find calls it (kept names, limit 1001, Find's
//   order), its answer checked against the trigram index's own; beside the
//   rare fragments, a frequent one and one of frequent trigrams whose phrase
//   is rare (the two the index does not answer quickly);
// - the pass alone over the same folded names (what the split runs), split
//   through the shared pool (`SplitWork::run`, now) and through threads
//   started for every call (as `SplitWork` did before: the calling thread took
//   the first run, a new std::jthread each of the others);
// - the trigram index alone, single-threaded (SQLite's FTS5 plan).
//
//   bench_name_search_load [rows] [folder]   (default 1000000, /var/tmp/korvane-bench-name-load;
//                                            the folder keeps the index for a later run)
#include "bench/MachineLine.h"
#include "bench/Percentile.h"
#include "bench/SyntheticIndex.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/SplitWork.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Splitting as it was: the calling thread takes the first run, a thread
// started for this call each of the others.
template <class Work>
void perCallThreads(size_t n, size_t perRun, Work&& work)
{
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    const size_t parts = std::min<size_t>(threads, std::max<size_t>(1, n / perRun));
    if (parts <= 1) {
        work(size_t(0), n);
        return;
    }
    const size_t step = n / parts;
    std::vector<std::jthread> helpers;
    helpers.reserve(parts - 1);
    size_t begin = step;
    for (; begin < n; begin += step) {
        const size_t end = std::min(n, begin + step);
        helpers.emplace_back([&work, begin, end] { work(begin, end); });
    }
    work(size_t(0), std::min(n, step));
}

// The names as the kept-names search holds them for ASCII names: folded, each
// followed by a NUL byte.
struct Names {
    std::string text;
    std::vector<quint32> start{0};
    size_t count() const { return start.size() - 1; }
};

Names readNames(const QString& dbPath)
{
    Names names;
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM file", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const size_t from = names.text.size();
        names.text.append(t ? t : "", size_t(sqlite3_column_bytes(st, 0)));
        for (size_t i = from; i < names.text.size(); ++i)
            if (names.text[i] >= 'A' && names.text[i] <= 'Z')
                names.text[i] = char(names.text[i] - 'A' + 'a');
        names.text.push_back('\0');
        names.start.push_back(quint32(names.text.size()));
    }
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    return names;
}

// Rows of [begin, end) holding `needle`.
void match(const Names& names, const std::string& needle, size_t begin, size_t end, std::vector<quint32>& out)
{
    const std::string_view all(names.text.data(), names.start[end]);
    size_t pos = names.start[begin];
    size_t r = begin;
    while ((pos = all.find(needle, pos)) != std::string_view::npos) {
        while (names.start[r + 1] <= pos)
            ++r;
        out.push_back(quint32(r));
        pos = names.start[r + 1];
    }
}

template <class Split>
size_t pass(const Names& names, const std::string& needle, Split&& split)
{
    std::atomic<size_t> found{0};
    split(names.count(), [&](size_t begin, size_t end) {
        std::vector<quint32> hits;
        match(names, needle, begin, end, hits);
        found += hits.size();
    });
    return found;
}

std::vector<qint64> indexIds(sqlite3* db, const QString& fragment, int limit)
{
    const QByteArray sql = QStringLiteral("SELECT file.rowid FROM file JOIN file_fts ON file_fts.rowid = file.rowid "
                                          "WHERE file_fts MATCH ?1 ORDER BY file.modified DESC, file.rowid DESC LIMIT %1")
                               .arg(limit)
                               .toUtf8();
    const QByteArray phrase = ('"' + fragment + '"').toUtf8();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    sqlite3_bind_text(st, 1, phrase.constData(), int(phrase.size()), SQLITE_TRANSIENT);
    std::vector<qint64> ids;
    while (sqlite3_step(st) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    return ids;
}

// One busy thread per core, each walking its own 32 MB buffer.
class Load {
public:
    void start()
    {
        for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i)
            m_threads.emplace_back([this] {
                std::vector<char> buf(32 << 20, 1);
                size_t sum = 0;
                while (!m_stop.load(std::memory_order_relaxed))
                    for (size_t j = 0; j < buf.size(); j += 64)
                        sum += size_t(buf[j]++);
                m_sink += sum;
            });
    }
    void stop()
    {
        m_stop = true;
        m_threads.clear();
        m_stop = false;
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<size_t> m_sink{0};
    std::vector<std::jthread> m_threads;
};

} // namespace

int main(int argc, char** argv)
{
    const qint64 rows = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 1000000;
    const QString folder =
        argc > 2 ? QDir(QString::fromLocal8Bit(argv[2])).absolutePath() : QStringLiteral("/var/tmp/korvane-bench-name-load");
    const QString home = folder + QStringLiteral("/home-%1").arg(rows);
    QDir().mkpath(home);
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + "/.local/share").toLocal8Bit());
    printMachine();

    SQLiteStore store(home + "/.local/share");
    const QString ready = home + "/.ready";
    if (!QFileInfo::exists(ready)) {
        const auto t0 = Clock::now();
        std::mt19937 rng(7);
        SyntheticIndex::writeFiles(store, rows, rng);
        QFile(ready).open(QIODevice::WriteOnly);
        std::printf("index: %lld rows built in %.1f s\n", qlonglong(rows), ms(Clock::now() - t0) / 1000);
    } else {
        std::printf("index: %lld rows (kept from an earlier run)\n", qlonglong(rows));
    }
    store.refreshKeptNames();
    const Names names = readNames(store.dbPath());
    sqlite3* own = nullptr;
    sqlite3_open_v2(QFile::encodeName(store.dbPath()).constData(), &own, SQLITE_OPEN_READONLY, nullptr);

    const QString order = QStringLiteral("file.modified DESC, file.rowid DESC");
    constexpr int kRuns = 60;
    constexpr size_t kRowsPerRun = 65536; // as the kept-names search splits
    // One file's number and its extension's dot: in one name only.
    std::vector<QString> queries;
    for (int i = 0; i < kRuns + 5; ++i)
        queries.push_back(QStringLiteral(" %1.").arg((qint64(i) * 15485863) % rows));

    // Beside them, fragments the index does not narrow to a few rows: a frequent
    // one (a term of a twelfth of the names), and one of frequent trigrams whose
    // phrase is rare (the end of a term and the start of a number).
    std::vector<QString> frequent, middling;
    for (int i = 0; i < kRuns + 5; ++i) {
        const QString term = QLatin1String(SyntheticIndex::kTerms[i % SyntheticIndex::kTermCount]);
        frequent.push_back(term);
        middling.push_back(term.right(3) + QStringLiteral(" %1").arg(1000 + (i * 37) % 9000));
    }

    Load load;
    bool same = true;
    for (const bool loaded : {false, true}) {
        if (loaded)
            load.start();
        // searchFTS alone over one kind of fragment, its answer checked.
        const auto searchOnly = [&](const std::vector<QString>& fragments) {
            std::vector<double> times;
            for (size_t q = 0; q < fragments.size(); ++q) {
                const auto t0 = Clock::now();
                const auto answer = store.searchFTS({fragments[q]}, std::nullopt, std::nullopt, 1001, order);
                const double took = ms(Clock::now() - t0);
                std::vector<qint64> got;
                for (const ScannedFile& f : answer)
                    got.push_back(f.id);
                if (got != indexIds(own, fragments[q], 1001))
                    same = false;
                if (q >= 5)
                    times.push_back(took);
            }
            return times;
        };
        const std::vector<double> searchFrequent = searchOnly(frequent), searchMiddling = searchOnly(middling);
        std::vector<double> search, pooled, perCall, fts;
        for (size_t q = 0; q < queries.size(); ++q) {
            const std::string needle = queries[q].toStdString();
            auto t0 = Clock::now();
            const auto answer = store.searchFTS({queries[q]}, std::nullopt, std::nullopt, 1001, order);
            const double searchMs = ms(Clock::now() - t0);
            t0 = Clock::now();
            const size_t poolFound = pass(names, needle, [](size_t n, auto&& work) {
                SplitWork::run(n, kRowsPerRun, 0, 1, work);
            });
            const double pooledMs = ms(Clock::now() - t0);
            t0 = Clock::now();
            const size_t perCallFound = pass(names, needle, [](size_t n, auto&& work) {
                perCallThreads(n, kRowsPerRun, work);
            });
            const double perCallMs = ms(Clock::now() - t0);
            t0 = Clock::now();
            const std::vector<qint64> truth = indexIds(own, queries[q], 1001);
            const double ftsMs = ms(Clock::now() - t0);
            std::vector<qint64> got;
            for (const ScannedFile& f : answer)
                got.push_back(f.id);
            if (got != truth || poolFound != truth.size() || perCallFound != truth.size())
                same = false;
            if (q >= 5) {
                search.push_back(searchMs);
                pooled.push_back(pooledMs);
                perCall.push_back(perCallMs);
                fts.push_back(ftsMs);
            }
        }
        if (loaded)
            load.stop();
        std::printf("%s (%d rare fragments, %lld rows):\n", loaded ? "with one busy thread per core" : "idle", kRuns,
                    qlonglong(rows));
        auto line = [](const char* what, const std::vector<double>& v) {
            std::printf("  %-44s p50 %7.2f ms, p95 %7.2f ms\n", what, percentile(v, 0.5), percentile(v, 0.95));
        };
        line("searchFTS (kept names)", search);
        line("searchFTS, frequent fragment", searchFrequent);
        line("searchFTS, frequent trigrams, rare phrase", searchMiddling);
        line("pass over the names, shared pool (now)", pooled);
        line("pass over the names, threads per call (before)", perCall);
        line("trigram index alone, one thread", fts);
    }
    sqlite3_close_v2(own);
    std::printf("answers equal to the trigram index's: %s\n", same ? "yes" : "NO");
    printMachine();
    return same ? 0 : 1;
}
