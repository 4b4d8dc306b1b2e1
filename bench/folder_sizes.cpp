// Folder sizes of a whole tree from the index, beside `ncdu` and `du -sb`.
//
// The tree (by default the shared home-like tree) is scanned once through the
// application's scan path into a fresh index. Then, in alternating rounds:
//   - Korvane: the folder-size tree's index query for every indexed folder
//     of the tree (SQLiteStore::directoryChildren, the children of each
//     folder with the totals at or below each, with the 30-day cut-off the
//     screen uses), from a store opened afresh each round: the first store
//     of a run sums the totals in one pass over the file rows and keeps them
//     in the index, every later one reads them kept, as a process that opens
//     the unchanged index does (the pass and its keeping: the first
//     --screen-only run over an index just made with --index-into); and the
//     same walk with each folder's disk listing merged in, as the screen opens a folder
//     (FolderTree::mergeChildren, disk-only folders not measured);
//   - `ncdu -x -o /dev/null <tree>` (walks the tree and sums every folder);
//   - `du -sb <tree>` (apparent sizes), whole and under the scan's skip rules.
//
// Totals are checked in the same run. The index's totals count file bytes
// only (a folder's own entry size is in no total) and only what the walk
// keeps: hidden entries and skipped folders (`.cache`, `node_modules`, `.git`,
// ...) are not indexed. So the root's total must equal `du -sb` with the same
// exclusions less the folders' own sizes, and the file bytes of `find` over
// the walked set; every top-level folder's total is checked against `find`
// too, and every folder's total must equal the sum of its children's. The
// whole tree's `du -sb` and the share the walk leaves out are printed beside.
//
//   - Korvane as the Free Disk Space screen loads the folders: every folder
//     opened through the clean-up state one after another (walkScreen), each
//     to its rows published; every folder's rows and their order must equal
//     those of the walk that lists every folder on disk (the screen lists
//     only folders changed since the scan), and how many it listed is printed;
//
//   bench_folder_sizes [--tree DIR] [--rounds R]
//   bench_folder_sizes --tree DIR --index-into DATA   (an index of the tree, kept)
//   bench_folder_sizes --screen-only DATA DIR         (the screen's path alone)
#include "MachineLine.h"
#include "Percentile.h"
#include "WalkedSet.h"

#include "Model/Cleanup/CleanupState.h"
#include "Model/Cleanup/FolderTree.h"
#include "Model/Scanning/FileScanner.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/SystemMemory.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <sys/stat.h>
#include <time.h>

namespace {

std::string which(const char* tool) { return QStandardPaths::findExecutable(QString::fromLatin1(tool)).toStdString(); }

struct TreeWalk {
    qint64 folders = 0;
    qint64 rootBytes = 0;
    QHash<QString, qint64> topLevel; // top-level folder -> bytes
    qint64 inconsistent = 0;         // folders whose total is not the sum of their children's
    qint64 rowsDiffering = 0;        // folders whose rows (or their order) differ from the listed walk's
    qint64 listedOnDisk = 0;         // folders the screen listed on disk
};

// Adds one folder's rows to the walk: its total checked against what its
// parent's row said (`expected`; -1 for the root), its subfolders queued.
void countFolder(TreeWalk& w, const QString& root, const QString& folder, qint64 expected,
                 const QList<DirChild>& kids, std::vector<std::pair<QString, qint64>>& queue)
{
    qint64 sum = 0;
    for (const DirChild& c : kids) {
        if (!c.indexed)
            continue;
        sum += c.bytes;
        if (c.isDir)
            queue.emplace_back(c.path, c.bytes);
        if (folder == root && c.isDir)
            w.topLevel.insert(c.name, c.bytes);
    }
    if (folder == root)
        w.rootBytes = sum;
    else if (sum != expected)
        ++w.inconsistent;
}

// Every indexed folder below `root`, breadth first; with `disk`, each one's
// disk listing merged in as the screen does when it opens a folder (always
// listed: no folder is taken as unchanged), and with `rows` each folder's
// rows kept in the screen's order, for the screen's rows to be checked against.
TreeWalk walkIndex(SQLiteStore& store, const QString& root, qint64 recentSince, bool disk,
                   QHash<QString, QList<DirChild>>* rows = nullptr)
{
    TreeWalk w;
    std::vector<std::pair<QString, qint64>> queue{{root, -1}};
    for (size_t i = 0; i < queue.size(); ++i) {
        const auto [folder, expected] = queue[i];
        ++w.folders;
        QList<DirChild> kids = store.directoryChildren(folder, 2000, recentSince);
        if (disk) {
            QStringList toMeasure;
            kids = FolderTree::mergeChildren(folder, kids, toMeasure);
            if (rows) {
                FolderTree::sortChildren(kids, false);
                rows->insert(folder, kids);
            }
        }
        countFolder(w, root, folder, expected, kids, queue);
    }
    return w;
}

// The Free Disk Space screen's path: every indexed folder below `root` opened
// by the clean-up state as a click on it does (CleanupState::loadDirChildren:
// rows read ahead by an earlier load are shown at once; otherwise the index
// query and the disk listing run in the background, then the rows are sorted,
// paged and published on this thread), one folder after another, breadth
// first, each waited for until its rows are published, as a user who opens
// one folder and then the next waits for each; then the tree as the view
// reads it once (its layout, with every box). The totals are read back from the
// published rows. `loads` is set to the number of folders that needed a load
// of their own; `secs` to the time from the first folder asked for to the
// layout read (what the user waits for: the state, its rows and the view's
// copies live on while the screen is shown, so freeing them is not timed).
// Where the screen's time went: the first folder (with the one pass that
// sums the totals), the waits for loads after it, the rest of the walk on
// this thread (publishing the rows), and the layout read.
struct Phases {
    double first = 0, waits = 0, publish = 0, layout = 0;
    double mainBusy = 0; // processor time of the screen's thread over the walk and the layout
};

// Processor time of the calling thread, in seconds.
double threadSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

TreeWalk walkScreen(SQLiteStore& store, const QString& root, qint64& layoutNodes, qint64* loads = nullptr,
                    double* secs = nullptr, Phases* phases = nullptr,
                    const QHash<QString, QList<DirChild>>* expected = nullptr)
{
    FeatureContext context;
    context.openStore = [&store] { return &store; };
    CleanupState::Services services;
    services.mounts = [] { return QList<MountTable::Mount>(); };
    services.volumes = [] { return QList<FolderTree::Volume>(); };
    services.roots = [root] {
        SuggestedRoot r;
        r.name = QFileInfo(root).fileName();
        r.path = root;
        r.selected = true;
        return QList<SuggestedRoot>{r};
    };
    CleanupState state(context, services);
    TreeWalk w;
    std::vector<std::pair<QString, qint64>> queue{{root, -1}};
    QSet<QString> expanded;
    qint64 waited = 0;
    qint64 firstNs = 0, waitNs = 0;
    QElapsedTimer clock;
    clock.start();
    const double busyFrom = threadSeconds();
    for (size_t i = 0; i < queue.size(); ++i) {
        const auto [folder, expected] = queue[i];
        state.loadDirChildren(folder);
        if (!state.dirAllChildren().contains(folder))
            ++waited;
        const qint64 before = clock.nsecsElapsed();
        while (!state.dirAllChildren().contains(folder))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (i == 0)
            firstNs = clock.nsecsElapsed();
        else
            waitNs += clock.nsecsElapsed() - before;
        ++w.folders;
        expanded.insert(folder);
        countFolder(w, root, folder, expected, state.dirAllChildren().value(folder), queue);
    }
    if (loads)
        *loads = waited;
    const qint64 walkedNs = clock.nsecsElapsed();
    state.setDirExpanded(expanded);
    // What the view reads when the rows change: the change (the number of
    // loaded folders), then the whole layout with every box's texts.
    const int loaded = state.dirLoadedCount();
    const QVariantMap layout = state.dirTreeLayoutQml();
    if (phases)
        *phases = Phases{firstNs / 1e9, waitNs / 1e9, (walkedNs - firstNs - waitNs) / 1e9,
                         (clock.nsecsElapsed() - walkedNs) / 1e9, threadSeconds() - busyFrom};
    layoutNodes = layout.value(QStringLiteral("nodes")).toList().size() + (loaded > 0 ? 0 : -1);
    if (secs)
        *secs = clock.nsecsElapsed() / 1e9;
    w.listedOnDisk = state.dirFoldersListed();
    if (expected)
        for (auto it = state.dirAllChildren().cbegin(); it != state.dirAllChildren().cend(); ++it)
            if (expected->value(it.key()) != it.value())
                ++w.rowsDiffering;
    return w;
}

} // namespace

int main(int argc, char** argv)
{
    SystemMemory::keepFreedHeap(); // as the application does
    SystemMemory::shareThreadHeaps();
    QCoreApplication app(argc, argv);
    QString tree = QStringLiteral("/work/bench-home/tree");
    int rounds = 5;
    QString keepIndex;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--tree" && i + 1 < argc)
            tree = QDir(QString::fromLocal8Bit(argv[++i])).absolutePath();
        else if (a == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--index-into" && i + 1 < argc)
            keepIndex = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--screen-only" && i + 2 < argc) {
            // The screen's path alone over an index made with --index-into,
            // for a whole-process timing beside `/usr/bin/time -v ncdu -x -o`.
            const QString data = QString::fromLocal8Bit(argv[++i]);
            const QString root = QDir(QString::fromLocal8Bit(argv[++i])).absolutePath();
            SQLiteStore store(data);
            qint64 nodes = 0, loads = 0;
            double secs = 0;
            QElapsedTimer t;
            t.start();
            Phases p;
            const TreeWalk w = walkScreen(store, root, nodes, &loads, &secs, &p);
            std::printf("screen's path %.3f s in process (%.3f s with the state freed), %lld folders (%lld waited "
                        "for a load, %lld listed on disk), root %lld bytes; first folder %.3f s, waits after it "
                        "%.3f s, publishing %.3f s, layout %.3f s; the screen's thread busy %.3f s of it\n",
                        secs, t.nsecsElapsed() / 1e9, static_cast<long long>(w.folders), static_cast<long long>(loads),
                        static_cast<long long>(w.listedOnDisk), static_cast<long long>(w.rootBytes), p.first, p.waits,
                        p.publish, p.layout, p.mainBusy);
            return 0;
        }
    }
    if (!keepIndex.isEmpty()) {
        SQLiteStore store(keepIndex);
        FileScanner scanner;
        scanner.scan({tree}, 0, &store, 1, nullptr, nullptr, nullptr);
        scanner.waitForIdle();
        QCoreApplication::processEvents();
        return 0;
    }
    const std::string treeS = tree.toStdString();
    const std::string find = which("find"), du = which("du"), ncdu = which("ncdu");
    if (find.empty() || du.empty()) {
        std::printf("find and du are needed\n");
        return 1;
    }

    QTemporaryDir work(QStringLiteral("/var/tmp/korvane-folder-sizes-XXXXXX"));
    const QString data = work.path() + "/data";
    {
        SQLiteStore store(data);
        FileScanner scanner;
        QElapsedTimer t;
        t.start();
        scanner.scan({tree}, 0, &store, 1, nullptr, nullptr, nullptr);
        scanner.waitForIdle();
        QCoreApplication::processEvents();
        std::printf("tree: %s, scanned into a fresh index in %.2f s\n", qPrintable(tree), t.nsecsElapsed() / 1e9);
    }
    const qint64 recentSince = QDateTime::currentSecsSinceEpoch() - 2592000;
    double startLoad[3] = {0, 0, 0};
    getloadavg(startLoad, 3);
    std::printf("load average at the start %.2f %.2f %.2f\n", startLoad[0], startLoad[1], startLoad[2]);

    // du under the scan's skip rules: its name patterns match any path component.
    std::vector<std::string> duWalked = {du, "-sb", "--exclude=.*", "--exclude=*.noindex"};
    for (const QString& n : FileScanner::junkDirNames)
        duWalked.push_back("--exclude=" + n.toStdString());
    for (const QString& n : FileScanner::junkFileNames)
        duWalked.push_back("--exclude=" + n.toStdString());
    duWalked.push_back(treeS);
    const auto duBytes = [](const Run& r) { return std::atoll(r.out.c_str()); };

    // The walked set by find: files, bytes, folders' own sizes, and each top-level folder's bytes.
    FindCount walked, whole;
    std::map<std::string, qint64> findTop;
    const std::string prefix = treeS + "/";
    runChild(findWalkedSet(find, treeS), [&](std::string_view l) {
        walked.line(l);
        if (l.size() < 3 || l[0] == 'd')
            return;
        const size_t at = l.find(prefix);
        if (at == std::string_view::npos)
            return;
        const std::string_view rest = l.substr(at + prefix.size());
        const size_t slash = rest.find('/');
        if (slash != std::string_view::npos)
            findTop[std::string(rest.substr(0, slash))] += std::atoll(std::string(l.substr(2)).c_str());
    });
    runChild({find, treeS, "-printf", "%y %s %T@ %p\\n"}, [&](std::string_view l) { whole.line(l); });
    struct stat rootStat {};
    ::stat(treeS.c_str(), &rootStat);

    std::vector<double> korvane, korvaneDisk, korvaneScreen, ncduS, duS, rNcdu, rNcduDisk, rNcduScreen, rDu;
    TreeWalk last, screen;
    qint64 layoutNodes = 0, screenLoads = 0;
    qint64 duWholeBytes = 0, duWalkedBytes = 0;
    bool agreed = true;
    for (int round = 0; round < rounds; ++round) {
        double k = 0, kd = 0, ks = 0;
        Run n, d, dw;
        const auto ours = [&] {
            {
                SQLiteStore store(data);
                QElapsedTimer t;
                t.start();
                last = walkIndex(store, tree, recentSince, false);
                k = t.nsecsElapsed() / 1e9;
            }
            SQLiteStore store(data);
            QHash<QString, QList<DirChild>> listedRows;
            QElapsedTimer t;
            t.start();
            const TreeWalk withDisk = walkIndex(store, tree, recentSince, true, &listedRows);
            kd = t.nsecsElapsed() / 1e9;
            if (withDisk.rootBytes != last.rootBytes)
                agreed = false;
            {
                SQLiteStore fresh(data);
                screen = walkScreen(fresh, tree, layoutNodes, &screenLoads, &ks, nullptr, &listedRows);
            }
            if (screen.rootBytes != last.rootBytes || screen.folders != last.folders || screen.inconsistent != 0
                || screen.rowsDiffering != 0)
                agreed = false;
        };
        const auto theirs = [&] {
            if (!ncdu.empty())
                n = runChild({ncdu, "-x", "-o", "/dev/null", treeS});
            d = runChild({du, "-sb", treeS});
            dw = runChild(duWalked);
        };
        if (round % 2) {
            theirs();
            ours();
        } else {
            ours();
            theirs();
        }
        duWholeBytes = duBytes(d);
        duWalkedBytes = duBytes(dw);
        korvane.push_back(k);
        korvaneDisk.push_back(kd);
        korvaneScreen.push_back(ks);
        duS.push_back(d.wallSecs);
        rDu.push_back(k / d.wallSecs);
        if (!ncdu.empty()) {
            ncduS.push_back(n.wallSecs);
            rNcdu.push_back(k / n.wallSecs);
            rNcduDisk.push_back(kd / n.wallSecs);
            rNcduScreen.push_back(ks / n.wallSecs);
        }
        std::printf("round %d (%s first): Korvane as the screen loads it %.3f s; index reads %.3f s (with disk "
                    "listings %.3f s), ncdu %.3f s, du -sb %.3f s\n",
                    round + 1, round % 2 ? "the tools" : "Korvane", ks, k, kd, n.wallSecs, d.wallSecs);
        std::fflush(stdout);
    }

    // The checks.
    const qint64 duLessFolders = duWalkedBytes - walked.dirBytes - qint64(rootStat.st_size);
    agreed = agreed && last.inconsistent == 0 && last.rootBytes == walked.bytes && last.rootBytes == duLessFolders;
    qint64 topWrong = 0;
    for (const auto& [name, bytes] : findTop)
        if (last.topLevel.value(QString::fromStdString(name)) != bytes)
            ++topWrong;
    agreed = agreed && topWrong == 0 && qint64(findTop.size()) == last.topLevel.size();

    std::printf("\n");
    printMachine();
    std::printf("%d paired rounds, medians; %lld indexed folders\n", rounds, static_cast<long long>(last.folders));
    std::printf("| work | Korvane | other tool | ratio (goal) |\n|---|---|---|---|\n");
    if (!ncduS.empty()) {
        std::printf("| folder sizes of the whole tree as the screen loads them (every folder opened, rows published; "
                    "layout of %lld nodes) | %.3f s | `ncdu -x -o` %.3f s | %.2fx (<= 0.3) |\n",
                    static_cast<long long>(layoutNodes), median(korvaneScreen), median(ncduS), median(rNcduScreen));
        std::printf("| folder sizes of the whole tree, from the index | %.3f s (%.3f ms a folder) | `ncdu -x -o` %.3f s | "
                    "%.2fx (<= 0.3) |\n",
                    median(korvane), median(korvane) * 1000 / double(std::max<qint64>(1, last.folders)),
                    median(ncduS), median(rNcdu));
        std::printf("| the same with each folder's disk listing merged in | %.3f s | `ncdu -x -o` %.3f s | %.2fx |\n",
                    median(korvaneDisk), median(ncduS), median(rNcduDisk));
    }
    std::printf("| folder sizes of the whole tree, from the index | %.3f s | `du -sb` %.3f s | %.2fx |\n",
                median(korvane), median(duS), median(rDu));
    std::printf("totals: Korvane %lld bytes at the root; du -sb under the skip rules %lld less the folders' own %lld = "
                "%lld; find over the walked set %lld bytes in %lld files; top-level folders differing from find: %lld "
                "of %zu; folders whose total is not the sum of their children's: %lld\n",
                static_cast<long long>(last.rootBytes), static_cast<long long>(duWalkedBytes),
                static_cast<long long>(walked.dirBytes + rootStat.st_size), static_cast<long long>(duLessFolders),
                static_cast<long long>(walked.bytes), static_cast<long long>(walked.files),
                static_cast<long long>(topWrong), findTop.size(), static_cast<long long>(last.inconsistent));
    std::printf("whole tree: du -sb %lld bytes (files %lld, folders' own %lld); not indexed by the walk's rules "
                "(hidden entries, skipped folders): %lld bytes of files, %.1f %%\n",
                static_cast<long long>(duWholeBytes), static_cast<long long>(whole.bytes),
                static_cast<long long>(whole.dirBytes), static_cast<long long>(whole.bytes - walked.bytes),
                whole.bytes ? 100.0 * double(whole.bytes - walked.bytes) / double(whole.bytes) : 0.0);
    double endLoad[3] = {0, 0, 0};
    getloadavg(endLoad, 3);
    std::printf("screen's path: %lld folders (%lld of them waited for a load of their own, %lld listed on disk), "
                "root %lld bytes, %lld folders whose total is not the sum of their children's, %lld whose rows or "
                "their order differ from those of every folder listed on disk\n",
                static_cast<long long>(screen.folders), static_cast<long long>(screenLoads),
                static_cast<long long>(screen.listedOnDisk), static_cast<long long>(screen.rootBytes),
                static_cast<long long>(screen.inconsistent), static_cast<long long>(screen.rowsDiffering));
    std::printf("load average at the end %.2f %.2f %.2f\n", endLoad[0], endLoad[1], endLoad[2]);
    std::printf("answers agree: %s\n", agreed ? "yes" : "NO");
    return agreed ? 0 : 2;
}
