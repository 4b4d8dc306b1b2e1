// Typing into the quick-search palette over an index of 1,000,000 rows: how
// long the UI thread is busy per key press while the searches run on the
// pool. Queries are typed key by key through the palette's state object (its
// 120 ms quiet period on real timers, its searches on the thread pool), words
// and extensions alike, once at 60 ms and once at 150 ms between keys, and
// the tray panel's search (one search per key) once at 60 ms. Between keys
// the main thread's event loop runs as the application's does; every turn of
// it is timed. Prints the longest UI-thread turn (target: 4 ms), the p50/p95
// of the key-press turns, the time from the last key to the results, and,
// for comparison, what the UI thread used to spend per key on an extension
// query when that search ran on it.
//
//   bench_palette_keypress [rows] [folder]     # defaults 1000000, /tmp/korvane-bench-palette
//
// The index is built once in `folder` (through the scan writer, name index
// kept by triggers) and used again by later runs with the same size.
#include "Model/Enrichment/NLP.h"
#include "bench/SyntheticIndex.h"
#include "Model/Search/InstalledApps.h"
#include "Model/Search/LibrarySearch.h"
#include "Model/Search/PaletteState.h"
#include "Model/Search/SearchExecutor.h"
#include "Model/Search/SearchPipeline.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/SystemMemory.h"
#include "Platform/TimerSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>
#include <QThreadPool>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <time.h>
#include <vector>

namespace {

void build(SQLiteStore& store, qint64 rows)
{
    std::mt19937 rng(11);
    SyntheticIndex::writeFiles(store, rows, rng);
}

QList<ScannedFile> installedApps()
{
    QList<ScannedFile> apps;
    qint64 id = 0;
    for (const char* name : {"Calculator", "Document Viewer", "Files", "Image Viewer", "LibreOffice Calc",
                             "LibreOffice Writer", "PDF Arranger", "Text Editor", "Terminal", "Web Browser"}) {
        ScannedFile f;
        f.id = --id;
        f.name = QString::fromLatin1(name);
        f.path = QStringLiteral("/usr/share/applications/%1.desktop").arg(-id);
        f.ext = QStringLiteral("app");
        f.group = QStringLiteral("Applications");
        f.isPackage = true;
        apps << f;
    }
    return apps;
}

double pct(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1)))];
}

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// The main thread's own processor time: a turn whose wall time is far above
// it waited for a core (the machine was busy), not for work of its own.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Figures {
    std::vector<double> keyTurns;   // the key press and the event-loop turn right after it
    std::vector<double> otherTurns; // every other turn: refreshes starting, results arriving
    std::vector<double> toResults;  // from a query's last key to its results
    double maxCpu = 0;              // the most processor time one turn took
    void cpu(double used) { maxCpu = std::max(maxCpu, used); }
};

// Runs the main thread's event loop for `ms` milliseconds, timing each turn.
void runLoop(int forMs, Figures& f)
{
    QElapsedTimer span;
    span.start();
    while (span.elapsed() < forMs) {
        QElapsedTimer t;
        const double cpu = threadCpuMs();
        t.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const double wall = ms(t);
        f.cpu(threadCpuMs() - cpu);
        f.otherTurns.push_back(wall);
        QThread::usleep(300); // idle between turns, as a waiting event loop is
    }
}

void report(const char* label, const Figures& f)
{
    const double keyMax = f.keyTurns.empty() ? 0 : *std::max_element(f.keyTurns.begin(), f.keyTurns.end());
    const double otherMax = f.otherTurns.empty() ? 0 : *std::max_element(f.otherTurns.begin(), f.otherTurns.end());
    std::printf("%-34s keys %3zu | key turn p50 %.3f p95 %.3f max %.3f ms | other turns max %.3f ms | "
                "longest UI turn %.3f ms (most processor time in one turn %.3f ms) | "
                "last key to results p50 %.0f max %.0f ms\n",
                label, f.keyTurns.size(), pct(f.keyTurns, 0.5), pct(f.keyTurns, 0.95), keyMax, otherMax,
                std::max(keyMax, otherMax), f.maxCpu, pct(f.toResults, 0.5),
                f.toResults.empty() ? 0 : *std::max_element(f.toResults.begin(), f.toResults.end()));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SystemMemory::keepFreedHeap(); // as the application does
    SystemMemory::shareThreadHeaps();
    const qint64 rows = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("/tmp/korvane-bench-palette");
    if (rows <= 0) {
        std::fprintf(stderr, "usage: bench_palette_keypress [rows] [folder]\n");
        return 2;
    }
    QDir().mkpath(folder);
    std::printf("bench_palette_keypress: %lld rows; %s, %d cores, SQLite %s\n", rows,
                qPrintable(QSysInfo::prettyProductName()), QThread::idealThreadCount(), sqlite3_libversion());

    const QString ready = folder + QStringLiteral("/bench-palette-%1").arg(rows);
    const bool reuse = QFileInfo::exists(ready);
    if (!reuse)
        QFile::remove(folder + QStringLiteral("/Korvane/korvane.sqlite"));
    auto store = std::make_shared<SQLiteStore>(folder);
    QElapsedTimer setup;
    setup.start();
    if (reuse) {
        std::printf("set-up: index of an earlier run in %s\n", qPrintable(folder));
    } else {
        build(*store, rows);
        QFile(ready).open(QIODevice::WriteOnly);
        std::printf("set-up: %.1f s\n", double(setup.nsecsElapsed()) / 1e9);
    }
    store->refreshKeptNames(); // as the application does once the name index is ready
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) > 0)
        std::printf("load average: %.2f %.2f %.2f\n", load[0], load[1], load[2]);

    TimerSource timers;
    FeatureContext context;
    context.timers = &timers;
    context.openStore = [&] { return store.get(); };
    LibrarySearch search(context);
    search.queryEmbedder = SearchPipeline::Embedder(&NLP::embed);
    InstalledApps apps(&search.executor);
    apps.setApps(installedApps());
    const QString order = SearchPipeline::orderSQL(SortField::modified, false);
    PaletteState::Services services;
    services.search = &search;
    services.apps = &apps;
    services.findQuery = [&] {
        SearchPipeline::Query q;
        q.ftsReady = true;
        q.order = order;
        return q;
    };
    PaletteState palette(context, services);
    palette.followQuery([&] { palette.paletteRefresh(); });
    std::printf("query embedding: %s\n",
                NLP::embed(QStringLiteral("holiday")) ? "sentence embedding" : "none (word data not installed)");

    // Every result the palette publishes; the time of the last one.
    QElapsedTimer clock;
    clock.start();
    qint64 lastResultAt = -1;
    QObject::connect(&palette, &PaletteState::paletteTopHitChanged, [&] { lastResultAt = clock.nsecsElapsed(); });

    const QStringList queries{QStringLiteral("invoice"), QStringLiteral("holiday photo"), QStringLiteral(".pdf"),
                              QStringLiteral("xlsx"), QStringLiteral("berlin tax"), QStringLiteral(".docx")};
    auto typePalette = [&](int gapMs, Figures& f) {
        for (const QString& query : queries) {
            palette.setPaletteQuery(QString());
            runLoop(300, f);
            lastResultAt = -1;
            qint64 lastKeyAt = 0;
            for (qsizetype n = 1; n <= query.size(); ++n) {
                QElapsedTimer t;
                const double cpu = threadCpuMs();
                t.start();
                palette.setPaletteQuery(query.left(n));
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                const double wall = ms(t);
                f.cpu(threadCpuMs() - cpu);
                f.keyTurns.push_back(wall);
                lastKeyAt = clock.nsecsElapsed();
                runLoop(gapMs, f);
            }
            // The quiet period, then the last query's search: its results
            // are the last ones published.
            runLoop(PaletteState::quietMs + 10, f);
            QElapsedTimer wait;
            wait.start();
            while (wait.elapsed() < 20000 && QThreadPool::globalInstance()->activeThreadCount() > 0)
                runLoop(5, f);
            runLoop(50, f);
            if (lastResultAt > lastKeyAt)
                f.toResults.push_back(double(lastResultAt - lastKeyAt) / 1e6);
        }
    };

    Figures fast, slow, tray;
    typePalette(60, fast);
    typePalette(150, slow);

    // The tray panel's search: one search per key, no quiet period.
    LatestRun trayRun;
    QObject panel;
    qint64 trayResultAt = -1;
    for (const QString& query : queries) {
        qint64 lastKeyAt = 0;
        trayResultAt = -1;
        for (qsizetype n = 1; n <= query.size(); ++n) {
            QElapsedTimer t;
            const double cpu = threadCpuMs();
            t.start();
            palette.quickSearch(trayRun, &panel, query.left(n), 24,
                                [&](const QList<ScannedFile>&) { trayResultAt = clock.nsecsElapsed(); });
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            const double wall = ms(t);
            tray.cpu(threadCpuMs() - cpu);
            tray.keyTurns.push_back(wall);
            lastKeyAt = clock.nsecsElapsed();
            runLoop(60, tray);
        }
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 20000 && QThreadPool::globalInstance()->activeThreadCount() > 0)
            runLoop(5, tray);
        runLoop(50, tray);
        if (trayResultAt > lastKeyAt)
            tray.toResults.push_back(double(trayResultAt - lastKeyAt) / 1e6);
    }

    std::printf("queries typed: %s\n", qPrintable(queries.join(QStringLiteral(", "))));
    report("palette, 60 ms between keys", fast);
    report("palette, 150 ms between keys", slow);
    report("tray search, 60 ms between keys", tray);

    // What the UI thread used to spend on one key of an extension query, when
    // the extension check and the listing ran on it.
    std::vector<double> before;
    for (int i = 0; i < 20; ++i) {
        const QString text = i % 2 ? QStringLiteral(".pdf") : QStringLiteral("xlsx");
        QElapsedTimer t;
        t.start();
        if (const auto ext = SearchPipeline::extensionQuery(*store, text)) {
            SearchPipeline::Query q;
            q.limit = 80;
            q.ext = ext;
            q.ftsReady = true;
            q.order = order;
            const auto files = SearchPipeline::runSearch(*store, q);
            (void)files;
        }
        before.push_back(ms(t));
    }
    std::printf("%-34s p50 %.1f ms, max %.1f ms\n", "extension query on the UI thread", pct(before, 0.5),
                *std::max_element(before.begin(), before.end()));
    QThreadPool::globalInstance()->waitForDone();
    return 0;
}
