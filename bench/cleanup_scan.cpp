// Clean-up throughput on one synthetic tree in one run: N files (default
// 20,000) in nested folders, indexed into a fresh store. Times the folder-size
// tree (children of every folder from the index plus disk measurement of the
// folders; then reopening it from the index) beside `ncdu -o` (scan and
// export, then `ncdu -f ... -o` reading the export back). A comparison tool
// that is not installed is skipped with a note. (Exact duplicates are timed
// beside `jdupes` on the home-like tree by bench_duplicates_compare.)
//
//   bench_cleanup_scan [files]
#include "bench/MachineLine.h"

#include "Model/Cleanup/DiskFacts.h"
#include "Model/Cleanup/FolderTree.h"
#include "Model/Store/SQLiteStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <random>

namespace {

QString tool(const QString& name)
{
    return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin")});
}

// Runs a tool to its end; the seconds it took, or -1 when it failed.
double timeTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit) {
        p.kill();
        return -1;
    }
    const double secs = t.nsecsElapsed() / 1e9;
    return p.exitCode() == 0 ? secs : -1;
}

// Every folder of the tree from the index, with the disk-only ones measured.
qint64 buildTree(SQLiteStore& store, const QString& root, bool measure)
{
    qint64 nodes = 0;
    QStringList queue{root};
    while (!queue.isEmpty()) {
        const QString folder = queue.takeFirst();
        QStringList toMeasure;
        const auto kids = FolderTree::mergeChildren(folder, store.directoryChildren(folder, 2000, 0), toMeasure);
        for (const DirChild& c : kids) {
            ++nodes;
            if (c.isDir)
                queue << c.path;
        }
        if (measure)
            for (const QString& m : toMeasure)
                DiskFacts::folderStatsOnDisk(m);
    }
    return nodes;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 20000;
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/tree");
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> sizeOf(1024, 96 * 1024);

    // The tree: 40 folders of 20 sub-folders; one file in eight copies an earlier one.
    QElapsedTimer t;
    t.start();
    std::vector<std::pair<QString, QByteArray>> made;
    SQLiteStore store(dir.path());
    store.beginScan({root}, 1);
    for (qint64 i = 0; i < count; ++i) {
        const QString folder = root + QStringLiteral("/d%1/s%2").arg(i % 40).arg((i / 40) % 20);
        QDir().mkpath(folder);
        QByteArray bytes;
        if (i % 8 == 7 && !made.empty()) {
            bytes = made[size_t(rng() % made.size())].second;
        } else {
            bytes = QByteArray(sizeOf(rng), char('a' + i % 26));
            bytes.replace(0, 8, QByteArray::number(i).rightJustified(8, '0'));
        }
        const QString path = folder + QStringLiteral("/f%1.bin").arg(i);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return 1;
        f.close();
        if (made.size() < 4000)
            made.emplace_back(path, bytes);
        ScannedFile row;
        row.path = path;
        row.name = QStringLiteral("f%1.bin").arg(i);
        row.ext = QStringLiteral("bin");
        row.size = bytes.size();
        row.modified = 1700000000 + double(i);
        store.write(row);
    }
    store.finishScan(false);
    std::printf("tree: %lld files under %s, made and indexed in %.2f s\n", static_cast<long long>(count),
                qPrintable(root), t.nsecsElapsed() / 1e9);
    printMachine();

    // Folder-size tree.
    t.restart();
    const qint64 nodes = buildTree(store, root, true);
    std::printf("folder tree, build (index + disk measurement): %.3f s (%lld nodes)\n", t.nsecsElapsed() / 1e9,
                static_cast<long long>(nodes));
    t.restart();
    buildTree(store, root, false);
    std::printf("folder tree, reopen from the index: %.3f s\n", t.nsecsElapsed() / 1e9);
    if (const QString ncdu = tool(QStringLiteral("ncdu")); !ncdu.isEmpty()) {
        const QString out = dir.path() + QStringLiteral("/ncdu.json");
        std::printf("ncdu -o (scan and export): %.3f s\n",
                    timeTool(ncdu, {QStringLiteral("-x"), QStringLiteral("-o"), out, root}));
        std::printf("ncdu -f (read the export back): %.3f s\n",
                    timeTool(ncdu, {QStringLiteral("-f"), out, QStringLiteral("-o"), dir.path() + QStringLiteral("/again.json")}));
    } else {
        std::printf("ncdu -o: skipped (ncdu not installed)\n");
    }
    return 0;
}
