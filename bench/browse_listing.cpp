// Browsing a big folder: a folder of 10,000 entries (files, and 100
// subfolders with 20 files each) is made in a temporary folder, then Find's
// browse mode opens it in the columns layout exactly as the screen does
// (FindState::browseRoot on the thread pool, the column stack listing its
// column, folder sizes walked on disk four at a time). Timed: the first page
// of rows (the browsed folder's listing published on the UI thread), the
// column's own listing, and the last folder size; and the longest turn of the
// UI thread's event loop meanwhile. Beside them, `ls -l` and `du -s` of the
// same folder run as child processes in the same run. Twice: the folder not
// indexed (sizes walked on disk) and indexed (sizes from the index).
//
//   bench_browse_listing [entries] [rounds]     # defaults 10000, 5
//
// The folder lies in /var/tmp: folders under /tmp are never sized unasked.
#include "Model/Scanning/FileScanner.h"
#include "Model/Search/ColumnStack.h"
#include "Model/Search/FindState.h"
#include "Model/Store/SQLiteStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

constexpr int kSubfolders = 100;
constexpr int kFilesPerSubfolder = 20;

void writeBytes(const QString& path, int bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(QByteArray(bytes, 'k'));
}

// `entries` children in `big`: kSubfolders folders with content, the rest files.
void makeTree(const QString& big, int entries)
{
    static const char* const words[] = {"invoice", "holiday", "report", "notes", "scan", "draft", "budget", "photo"};
    static const char* const exts[] = {"pdf", "txt", "jpg", "docx", "csv"};
    QDir().mkpath(big);
    for (int d = 0; d < kSubfolders; ++d) {
        const QString sub = QStringLiteral("%1/folder %2").arg(big).arg(d, 3, 10, QLatin1Char('0'));
        QDir().mkpath(sub);
        for (int i = 0; i < kFilesPerSubfolder; ++i)
            writeBytes(QStringLiteral("%1/part %2.txt").arg(sub).arg(i), 2048 + 97 * i);
    }
    for (int i = 0; i < entries - kSubfolders; ++i)
        writeBytes(QStringLiteral("%1/%2 %3.%4").arg(big, QLatin1String(words[i % 8])).arg(i).arg(QLatin1String(exts[i % 5])),
                   512 + (i % 64) * 61);
}

template <class T>
std::vector<T>& operator<<(std::vector<T>& v, T x)
{
    v.push_back(x);
    return v;
}

// The UI thread's own processor time, in ms: a turn's wall time also counts
// the time the thread waited for a core on a loaded machine.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Round {
    double firstPage = 0;   // browseEntries published
    double column = 0;      // the column stack's own listing of the folder arrived
    double sizes = 0;       // the last subfolder's size known
    double longestTurn = 0; // longest single pass of the UI thread's event loop
    double longestTurnCpu = 0; // the same in the thread's processor time
    int rows = 0;
    int sized = 0;
};

// One opening of `big` by a fresh Find state, as the columns layout does it.
Round openOnce(const QString& big, const std::shared_ptr<SQLiteStore>& store)
{
    FindState::Services services;
    services.sourceLocations = [big] { return QStringList{QFileInfo(big).path()}; };
    FeatureContext context;
    context.openStore = [store] { return store.get(); };
    FindState find(context, services);
    find.setFindLayout(BrowseLayout::columns);
    find.setFindBrowse(true);
    ColumnStack* stack = find.columns();

    Round r;
    QElapsedTimer t;
    t.start();
    find.browseRoot(big);
    auto columnLoaded = [&] {
        const int last = stack->rowCount() - 1;
        return last >= 0 && stack->data(stack->index(last), ColumnStack::LoadedRole).toBool();
    };
    auto sizesKnown = [&] {
        int sized = 0;
        for (const auto& e : find.browseEntries())
            if (e.file.isDir && (e.directoryFacts || find.browseDirectoryFacts().contains(e.file.path)))
                ++sized;
        r.sized = sized;
        return sized >= kSubfolders && find.browseDirectoryFactsLoading().isEmpty();
    };
    QElapsedTimer turn;
    while (!(r.firstPage > 0 && r.column > 0 && r.sizes > 0)) {
        if (ms(t) > 120'000) {
            std::printf("gave up after 120 s (rows %d, sized %d)\n", r.rows, r.sized);
            break;
        }
        turn.start();
        const double cpu = threadCpuMs();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        r.longestTurn = std::max(r.longestTurn, ms(turn));
        r.longestTurnCpu = std::max(r.longestTurnCpu, threadCpuMs() - cpu);
        if (r.firstPage == 0 && !find.browseEntries().isEmpty()) {
            r.firstPage = ms(t);
            r.rows = int(find.browseEntries().size());
        }
        if (r.column == 0 && columnLoaded())
            r.column = ms(t);
        if (r.sizes == 0 && r.firstPage > 0 && sizesKnown())
            r.sizes = ms(t);
        QThread::usleep(200); // the work runs on the pool; this thread only looks
    }
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    return r;
}

// Wall time of one child process run with its output thrown away.
double runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    p.waitForFinished(-1);
    return ms(t);
}

void report(const char* label, const std::vector<Round>& rounds, int entries)
{
    std::vector<double> first, column, sizes, turns, cpuTurns;
    for (const Round& r : rounds) {
        first << r.firstPage;
        column << r.column;
        sizes << r.sizes;
        turns << r.longestTurn;
        cpuTurns << r.longestTurnCpu;
    }
    std::printf("%s (median of %zu; %d rows of %d listed, %d folders sized)\n", label, rounds.size(), rounds.front().rows,
                entries, rounds.front().sized);
    std::printf("  first page (browse listing published)  %8.1f ms\n", median(first));
    std::printf("  column listing arrived                 %8.1f ms\n", median(column));
    std::printf("  last folder size known                 %8.1f ms\n", median(sizes));
    std::printf("  longest UI-thread turn, wall           %8.1f ms (max over rounds %.1f ms)\n", median(turns),
                *std::max_element(turns.begin(), turns.end()));
    std::printf("  longest UI-thread turn, processor      %8.1f ms (max over rounds %.1f ms)\n", median(cpuTurns),
                *std::max_element(cpuTurns.begin(), cpuTurns.end()));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int entries = argc > 1 ? std::max(kSubfolders + 1, atoi(argv[1])) : 10000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;

    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("machine: %s, %d threads, Qt %s, load average %.2f %.2f %.2f\n",
                qPrintable(QSysInfo::prettyProductName()), QThread::idealThreadCount(), qVersion(), load[0], load[1],
                load[2]);

    QTemporaryDir tmp(QStringLiteral("/var/tmp/korvane-bench-browse-XXXXXX"));
    if (!tmp.isValid()) {
        std::fprintf(stderr, "cannot make a folder in /var/tmp\n");
        return 1;
    }
    const QString big = tmp.path() + QStringLiteral("/Library/big");
    QElapsedTimer setup;
    setup.start();
    makeTree(big, entries);
    std::printf("set-up: %d entries (%d folders of %d files) written in %.1f s, in %s\n", entries, kSubfolders,
                kFilesPerSubfolder, ms(setup) / 1000, qPrintable(big));

    // The same folder as the tools see it, in the same run (warm caches for all).
    const QString ls = QStandardPaths::findExecutable(QStringLiteral("ls"));
    const QString du = QStandardPaths::findExecutable(QStringLiteral("du"));
    std::vector<double> lsTimes, duTimes;
    for (int i = 0; i < rounds; ++i) {
        lsTimes << runTool(ls, {QStringLiteral("-l"), big});
        duTimes << runTool(du, {QStringLiteral("-s"), big});
    }

    auto store = std::make_shared<SQLiteStore>(tmp.path() + QStringLiteral("/data"));
    std::vector<Round> plain;
    for (int i = 0; i < rounds; ++i)
        plain << openOnce(big, store);
    report("not indexed: sizes walked on disk", plain, entries);

    FileScanner scanner;
    QElapsedTimer scan;
    scan.start();
    scanner.scan({QFileInfo(big).path()}, 80000, store.get(), 1, nullptr, [](const ScanSnapshot&) {}, nullptr);
    scanner.waitForIdle();
    QCoreApplication::processEvents();
    std::printf("indexed the folder in %.1f s\n", ms(scan) / 1000);
    std::vector<Round> indexed;
    for (int i = 0; i < rounds; ++i)
        indexed << openOnce(big, store);
    report("indexed: sizes from the index", indexed, entries);

    std::printf("ls -l (child process)                    %8.1f ms\n", median(lsTimes));
    std::printf("du -s (child process)                    %8.1f ms\n", median(duTimes));
    getloadavg(load, 3);
    std::printf("load average after: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    return 0;
}
