// Exact duplicates of a home-like tree beside `jdupes`, in one run.
//
// The tree (default `${BENCH_HOME:-$TMPDIR/bench-home}/tree`, written by
// gen_home_tree.py; never changed here) is indexed once by the application's
// scan into a fresh index. Then, in paired rounds whose order alternates:
//   - first run: the library scan as the Duplicates screen starts it (the
//     size candidates from the index, then hashing), with a cold digest cache
//     of its own: each round works on a fresh copy of the index, whose cache
//     is empty; beside `jdupes -r`;
//   - again with nothing changed: the same scan once more on that copy, with
//     the digests the first run kept; beside `jdupes -r` again.
// Cold rounds come first when the page cache can be dropped (as root: `sync;
// echo 3 > /proc/sys/vm/drop_caches` before each side's run): the first run
// on a fresh copy of the index beside `jdupes -r`, each from a cold cache,
// index and tree alike. Then one untimed `jdupes` pass, so that the files'
// content is in the page cache for both sides in the warm rounds.
// Like for like: the scan takes every indexed file of at least 1 byte (the
// screen's own minimum is 1 MB; this tree's files are at most 64 KiB), and the
// index holds no hidden entries, so `jdupes` runs with `-A` (no hidden files),
// `-H` (hard links count as copies, as they do for the scan; the generated tree
// has none) and without `-z` (empty files are never duplicates for either).
// Every run's sets are compared with `jdupes`' as sets of paths; a difference
// is listed with what sets it apart (hidden, empty, hard-linked, not indexed).
//
//   bench_duplicates_compare [--tree DIR] [--rounds R] [--keep] [--warm-only]
//   bench_duplicates_compare --scan-only DATA
//
// --keep leaves the index copies and jdupes' last output in the work folder;
// --warm-only leaves out the cold rounds. --scan-only runs the library scan
// once over the index in DATA (a data folder holding Korvane/korvane.sqlite),
// for a whole-process timing beside `/usr/bin/time -v jdupes -r`.
#include "bench/MachineLine.h"

#include "Model/Cleanup/ExactDuplicates.h"
#include "Model/Scanning/FileScanner.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/SystemMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Sets = std::set<std::string>; // each set: its paths sorted, one per line

std::string key(QStringList paths)
{
    paths.sort();
    return paths.join(QLatin1Char('\n')).toStdString();
}

Sets setsOf(const QList<DupGroup>& groups)
{
    Sets out;
    for (const DupGroup& g : groups)
        out.insert(key(g.paths));
    return out;
}

// jdupes' output: the paths of a set one per line, sets parted by an empty line.
Sets parseJdupes(const QByteArray& text)
{
    Sets out;
    QStringList paths;
    for (const QByteArray& line : text.split('\n')) {
        if (line.isEmpty()) {
            if (paths.size() >= 2)
                out.insert(key(paths));
            paths.clear();
        } else {
            paths << QString::fromUtf8(line);
        }
    }
    if (paths.size() >= 2)
        out.insert(key(paths));
    return out;
}

struct ToolRun {
    double secs = -1;
    Sets sets;
};

ToolRun runJdupes(const QString& jdupes, const QString& tree, const QString& out)
{
    ToolRun r;
    QProcess p;
    p.setStandardOutputFile(out);
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(jdupes, {QStringLiteral("-r"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-H"), tree});
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        return r;
    }
    r.secs = t.nsecsElapsed() / 1e9;
    QFile f(out);
    if (f.open(QIODevice::ReadOnly))
        r.sets = parseJdupes(f.readAll());
    return r;
}

struct ScanRun {
    double secs = 0;
    qint64 candidates = 0;
    Sets sets;
};

ScanRun runScan(SQLiteStore& store)
{
    ScanRun r;
    std::atomic<bool> cancel{false};
    QElapsedTimer t;
    t.start();
    const ExactDuplicates::Result result = ExactDuplicates::libraryScan(store, 1, cancel, {});
    r.secs = t.nsecsElapsed() / 1e9;
    r.candidates = qint64(store.duplicateSizeCandidates(1).size());
    r.sets = setsOf(result.groups);
    return r;
}

// What sets one set's paths apart, for the report of a difference.
QString whyDifferent(const std::string& set, const QString& tree, const QSet<QString>& indexed)
{
    QStringList notes;
    std::set<std::pair<dev_t, ino_t>> inodes;
    bool linked = false;
    for (const QString& path : QString::fromStdString(set).split(QLatin1Char('\n'))) {
        if (path.mid(tree.size()).contains(QStringLiteral("/.")))
            notes << QStringLiteral("hidden: ") + path;
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
            if (st.st_size == 0)
                notes << QStringLiteral("empty: ") + path;
            linked |= !inodes.insert({st.st_dev, st.st_ino}).second;
        } else {
            notes << QStringLiteral("gone: ") + path;
        }
        if (!indexed.contains(path))
            notes << QStringLiteral("not indexed: ") + path;
    }
    if (linked)
        notes << QStringLiteral("hard links of one file");
    return notes.isEmpty() ? QStringLiteral("no reason found") : notes.join(QStringLiteral("; "));
}

// "yes" when both found the same sets; else the counts, and a few sets of each side with the reason.
QString agreement(const Sets& ours, const Sets& theirs, const QString& tree, const QSet<QString>& indexed)
{
    if (ours == theirs)
        return QStringLiteral("yes");
    std::vector<std::string> onlyOurs;
    std::vector<std::string> onlyTheirs;
    std::set_difference(ours.begin(), ours.end(), theirs.begin(), theirs.end(), std::back_inserter(onlyOurs));
    std::set_difference(theirs.begin(), theirs.end(), ours.begin(), ours.end(), std::back_inserter(onlyTheirs));
    QString text = QStringLiteral("NO: %1 sets only Korvane's, %2 only jdupes'").arg(onlyOurs.size()).arg(onlyTheirs.size());
    for (size_t i = 0; i < std::min<size_t>(3, onlyOurs.size()); ++i)
        text += QStringLiteral("\n    only Korvane: ") + whyDifferent(onlyOurs[i], tree, indexed);
    for (size_t i = 0; i < std::min<size_t>(3, onlyTheirs.size()); ++i)
        text += QStringLiteral("\n    only jdupes: ") + whyDifferent(onlyTheirs[i], tree, indexed);
    return text;
}

// Empties the page cache (root only); false when it cannot.
bool dropCaches()
{
    ::sync();
    QFile f(QStringLiteral("/proc/sys/vm/drop_caches"));
    return f.open(QIODevice::WriteOnly) && f.write("3\n") == 2;
}

// A fresh copy of the index in `data` (its digest cache empty as the base's is).
bool copyIndex(const QString& baseDb, const QString& data)
{
    QDir().mkpath(data + QStringLiteral("/Korvane"));
    for (const char* suffix : {"", "-wal"}) {
        const QString from = baseDb + QLatin1String(suffix);
        if ((QFileInfo::exists(from) || !*suffix)
            && !QFile::copy(from, data + QStringLiteral("/Korvane/korvane.sqlite") + QLatin1String(suffix)))
            return false;
    }
    return true;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    SystemMemory::keepFreedHeap(); // as the application does
    SystemMemory::shareThreadHeaps();
    QCoreApplication app(argc, argv);
    QString tree;
    int rounds = 3;
    bool keep = false;
    bool warmOnly = false;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--tree") && i + 1 < argc)
            tree = QString::fromLocal8Bit(argv[++i]);
        else if (a == QLatin1String("--rounds") && i + 1 < argc)
            rounds = std::max(1, QString::fromLocal8Bit(argv[++i]).toInt());
        else if (a == QLatin1String("--keep"))
            keep = true;
        else if (a == QLatin1String("--warm-only"))
            warmOnly = true;
        else if (a == QLatin1String("--scan-only") && i + 1 < argc) {
            SQLiteStore store(QString::fromLocal8Bit(argv[++i]));
            const ScanRun r = runScan(store);
            std::printf("library scan %.3f s in process, %zu sets\n", r.secs, r.sets.size());
            return 0;
        }
    }
    if (tree.isEmpty()) {
        QString home = qEnvironmentVariable("BENCH_HOME");
        if (home.isEmpty())
            home = qEnvironmentVariable("TMPDIR", QStringLiteral("/tmp")) + QStringLiteral("/bench-home");
        tree = home + QStringLiteral("/tree");
    }
    tree = QFileInfo(tree).canonicalFilePath();
    if (tree.isEmpty() || !QFileInfo(tree).isDir()) {
        std::fprintf(stderr, "no tree: write one with gen_home_tree.py, or pass --tree DIR\n");
        return 2;
    }
    const QString jdupes =
        QStandardPaths::findExecutable(QStringLiteral("jdupes"), {QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin")});
    if (jdupes.isEmpty()) {
        std::fprintf(stderr, "jdupes is not installed\n");
        return 2;
    }
    QTemporaryDir work;
    work.setAutoRemove(!keep);
    if (keep)
        std::printf("work folder kept: %s\n", qPrintable(work.path()));
    const QString base = work.path() + QStringLiteral("/base");

    // The index of the tree, made once by the application's scan.
    QSet<QString> indexed;
    {
        QElapsedTimer t;
        t.start();
        SQLiteStore store(base);
        store.installFTSTriggers();
        store.markFTSBuilt();
        FileScanner scanner;
        qint64 files = 0;
        scanner.scan({tree}, 80000, &store, 1, nullptr,
                     [&files](const ScanSnapshot& s) {
                         if (s.done)
                             files = s.files;
                     },
                     nullptr);
        scanner.waitForIdle();
        QCoreApplication::processEvents();
        std::printf("tree: %s, %lld files indexed in %.2f s\n", qPrintable(tree), static_cast<long long>(files),
                    t.nsecsElapsed() / 1e9);
    }
    const QString baseDb = base + QStringLiteral("/Korvane/korvane.sqlite");
    {
        sqlite3* db = nullptr;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(baseDb).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
            && sqlite3_prepare_v2(db, "SELECT path FROM file WHERE is_dir=0", -1, &stmt, nullptr) == SQLITE_OK)
            while (sqlite3_step(stmt) == SQLITE_ROW)
                indexed.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))));
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    printMachine();
    double startLoad[3] = {0, 0, 0};
    getloadavg(startLoad, 3);
    std::printf("load average at the start %.2f %.2f %.2f\n", startLoad[0], startLoad[1], startLoad[2]);
    std::printf("jdupes: %s -r -q -A -H <tree>; Korvane: ExactDuplicates::libraryScan(store, 1 byte) as the Duplicates screen runs it\n",
                qPrintable(jdupes));
    std::printf("%d cold rounds (page cache dropped before each side), then %d warm rounds after one untimed jdupes "
                "pass, order alternating; each round on a fresh copy of the index (empty digest cache)\n\n",
                warmOnly ? 0 : rounds, rounds);

    // Cold rounds: each side from an empty page cache, the index copied before the drop.
    std::vector<double> coldOurs, coldTheirs;
    QString coldAgree = QStringLiteral("yes");
    bool cold = !warmOnly && dropCaches();
    if (!warmOnly && !cold)
        std::printf("the page cache cannot be dropped here (not root): no cold rounds\n");
    for (int round = 0; cold && round < rounds; ++round) {
        const QString data = work.path() + QStringLiteral("/cold%1").arg(round);
        if (!copyIndex(baseDb, data)) {
            std::fprintf(stderr, "cannot copy the index\n");
            return 1;
        }
        const QString out = work.path() + QStringLiteral("/jdupes.txt");
        const bool oursFirst = round % 2 == 0;
        ScanRun ours;
        ToolRun tool;
        const auto korvane = [&] {
            dropCaches();
            SQLiteStore store(data);
            ours = runScan(store);
        };
        const auto theirs = [&] {
            dropCaches();
            tool = runJdupes(jdupes, tree, out);
        };
        if (oursFirst) {
            korvane();
            theirs();
        } else {
            theirs();
            korvane();
        }
        if (tool.secs < 0) {
            std::fprintf(stderr, "jdupes failed\n");
            return 1;
        }
        const QString a = agreement(ours.sets, tool.sets, tree, indexed);
        if (a != QLatin1String("yes"))
            coldAgree = a;
        std::printf("cold round %d (%s first): first run %.3f s vs jdupes %.3f s (%zu / %zu sets, agree: %s)\n",
                    round + 1, oursFirst ? "Korvane" : "jdupes", ours.secs, tool.secs, ours.sets.size(),
                    tool.sets.size(), qPrintable(a));
        coldOurs.push_back(ours.secs);
        coldTheirs.push_back(tool.secs);
        std::fflush(stdout);
    }

    // One untimed jdupes pass first: every file's content is in the page
    // cache for both sides from the first warm round on.
    if (runJdupes(jdupes, tree, work.path() + QStringLiteral("/jdupes.txt")).secs < 0) {
        std::fprintf(stderr, "jdupes failed\n");
        return 1;
    }

    std::vector<double> firstOurs, firstTheirs, againOurs, againTheirs;
    QString firstAgree = QStringLiteral("yes"), againAgree = QStringLiteral("yes");
    size_t setCount = 0;
    qint64 candidates = 0;
    for (int round = 0; round < rounds; ++round) {
        const QString data = work.path() + QStringLiteral("/round%1").arg(round);
        if (!copyIndex(baseDb, data)) {
            std::fprintf(stderr, "cannot copy the index\n");
            return 1;
        }
        SQLiteStore store(data);
        const QString out = work.path() + QStringLiteral("/jdupes.txt");
        const bool oursFirst = round % 2 == 0;
        ScanRun first, again;
        ToolRun tool1, tool2;
        if (oursFirst) {
            first = runScan(store);
            tool1 = runJdupes(jdupes, tree, out);
            again = runScan(store);
            tool2 = runJdupes(jdupes, tree, out);
        } else {
            tool1 = runJdupes(jdupes, tree, out);
            first = runScan(store);
            tool2 = runJdupes(jdupes, tree, out);
            again = runScan(store);
        }
        if (tool1.secs < 0 || tool2.secs < 0) {
            std::fprintf(stderr, "jdupes failed\n");
            return 1;
        }
        const QString a1 = agreement(first.sets, tool1.sets, tree, indexed);
        const QString a2 = agreement(again.sets, tool2.sets, tree, indexed);
        if (a1 != QLatin1String("yes"))
            firstAgree = a1;
        if (a2 != QLatin1String("yes"))
            againAgree = a2;
        setCount = tool1.sets.size();
        candidates = first.candidates;
        std::printf("round %d (%s first): first run %.3f s vs jdupes %.3f s (%zu / %zu sets, agree: %s); "
                    "again %.3f s vs jdupes %.3f s (agree: %s)\n",
                    round + 1, oursFirst ? "Korvane" : "jdupes", first.secs, tool1.secs, first.sets.size(),
                    tool1.sets.size(), qPrintable(a1), again.secs, tool2.secs, qPrintable(a2));
        firstOurs.push_back(first.secs);
        firstTheirs.push_back(tool1.secs);
        againOurs.push_back(again.secs);
        againTheirs.push_back(tool2.secs);
    }

    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("\n%lld candidates (indexed files of a size that occurs twice), %zu sets; medians of %d rounds, "
                "load average %.2f at the end\n",
                static_cast<long long>(candidates), setCount, rounds, load[0]);
    std::printf("| work | Korvane | jdupes -r | ratio | goal | same sets |\n|---|---|---|---|---|---|\n");
    const auto row = [](const char* work, double ours, double theirs, const char* goal, const QString& agree) {
        std::printf("| %s | %.3f s | %.3f s | %.2f× | %s | %s |\n", work, ours, theirs, ours / theirs, goal,
                    qPrintable(agree.section(QLatin1Char('\n'), 0, 0)));
    };
    if (!coldOurs.empty())
        row("exact duplicates, first run, cold cache", median(coldOurs), median(coldTheirs), "≤ 1.0×", coldAgree);
    row("exact duplicates, first run, warm cache", median(firstOurs), median(firstTheirs), "≤ 1.0×", firstAgree);
    row("exact duplicates, again with nothing changed", median(againOurs), median(againTheirs), "≤ 0.1×", againAgree);
    if (coldAgree != QLatin1String("yes"))
        std::printf("cold first run: %s\n", qPrintable(coldAgree));
    if (firstAgree != QLatin1String("yes"))
        std::printf("first run: %s\n", qPrintable(firstAgree));
    if (againAgree != QLatin1String("yes"))
        std::printf("again: %s\n", qPrintable(againAgree));
    return coldAgree == QLatin1String("yes") && firstAgree == QLatin1String("yes") && againAgree == QLatin1String("yes")
        ? 0
        : 1;
}
