// The drive Glacier run over a real-size folder: a copy of the home-like
// tree's Documents (47,347 files, 393 MB), indexed by the store, put into
// cold storage by DriveGlacierRun::run with the real Trash and the real
// index marks, beside `tar -cf - | zstd -12 --long=27 -T0` (the level and
// window Korvane's archives use) of another copy, in paired rounds that
// alternate which one goes first. Each round copies the folder afresh and
// deletes its copies after.
//
// Answers checked every round: every archive unpacks (zstd | tar) to files
// whose names, sizes and SHA-1 equal the originals'; every original file is
// either in an archive or named as left out; the bytes the record reports
// per archive are the sizes of its files; the index holds one mark per
// archived file; nothing but the archive folder and what was left out stays
// on the copy; tar's archive lists every file.
//
// The process keeps freed heap as the application does at its start.
//
//   bench_glacier_run [rounds] [source folder] [work folder]
//   (defaults: 3 rounds, $BENCH_HOME/tree/Documents with BENCH_HOME defaulting
//    to $TMPDIR/bench-home, a temporary folder in $TMPDIR)
#include "Model/Drive/DriveGlacierRun.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/Desktop/Trash.h"
#include "Platform/SystemMemory.h"
#include "bench/MachineLine.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtConcurrent>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Sized {
    qint64 size = 0;
    QByteArray sha1;
    bool operator==(const Sized&) const = default;
};

// Every regular file below `root`, hidden ones too: relative path → size and SHA-1.
QHash<QString, Sized> listing(const QString& root)
{
    QStringList paths;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    const QList<QPair<QString, Sized>> rows = QtConcurrent::blockingMapped(paths, [&root](const QString& path) {
        QFile f(path);
        Sized s;
        s.size = QFileInfo(path).size();
        if (f.open(QIODevice::ReadOnly)) {
            QCryptographicHash h(QCryptographicHash::Sha1);
            h.addData(&f);
            s.sha1 = h.result();
        }
        return qMakePair(path.mid(root.size() + 1), s);
    });
    QHash<QString, Sized> out;
    for (const auto& r : rows)
        out.insert(r.first, r.second);
    return out;
}

bool sh(const QString& command) { return QProcess::execute(QStringLiteral("/bin/sh"), {"-c", command}) == 0; }

QString quoted(QString s) { return QLatin1Char('\'') + s.replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\''); }

// The copy's files into a fresh index, as a first scan leaves them.
void indexCopy(SQLiteStore& store, const QString& root)
{
    store.beginScan({root}, 1);
    QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        ScannedFile f;
        f.path = fi.absoluteFilePath();
        f.name = fi.fileName();
        f.ext = fi.suffix().toLower();
        f.size = fi.isDir() ? 0 : fi.size();
        f.modified = double(fi.lastModified().toSecsSinceEpoch());
        f.isDir = fi.isDir();
        store.write(f);
    }
    store.finishScan(false);
}

qint64 markedRows(const QString& dbPath)
{
    sqlite3* db = nullptr;
    qint64 n = -1;
    if (sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM file WHERE glacier_path IS NOT NULL", -1, &st, nullptr)
                == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
    return n;
}

struct Round {
    double korvane = 0;
    double tar = 0;
    int units = 0;
    int done = 0;
    int failed = 0;
    qint64 files = 0;
    qint64 leftOutFiles = 0;
    qint64 origBytes = 0;
    qint64 compBytes = 0;
    qint64 tarBytes = 0;
    QStringList problems;
};

// A fresh copy of `source` in `work` ("drive") with its index and Trash ("data").
void prepareCopy(const QString& source, const QString& work)
{
    const QString drive = work + QStringLiteral("/drive");
    const QString data = work + QStringLiteral("/data");
    QDir().mkpath(data);
    sh(QStringLiteral("cp -a %1 %2").arg(quoted(source), quoted(drive)));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    QDir().mkpath(Trash::homeFolder() + QStringLiteral("/files"));
    QDir().mkpath(Trash::homeFolder() + QStringLiteral("/info"));
    {
        SQLiteStore store(data);
        indexCopy(store, drive);
    }
    sh(QStringLiteral("sync"));
}

// The run the Glacier screen starts, over a copy prepareCopy made; seconds in `secs`.
DriveGlacierRun::Result glacier(SQLiteStore& store, const QString& drive, int& planned, double& secs)
{
    DriveGlacierRun::Hooks hooks;
    SQLiteStore* db = &store;
    hooks.markArchivedAll = [db](const DriveGlacierRun::Hooks::ArchiveMarks& archives) { db->markArchived(archives); };
    hooks.planned = [&planned](const GlacierUnit&) { ++planned; };
    QElapsedTimer t;
    t.start();
    DriveGlacierRun::Result result = DriveGlacierRun::run(drive, Compressor::Toolbox::system(), hooks);
    secs = t.nsecsElapsed() / 1e9;
    return result;
}

// One Korvane run over a fresh copy in `work`; its answers are checked against `original`.
void korvaneRound(const QString& source, const QString& work, const QHash<QString, Sized>& original, Round& r)
{
    prepareCopy(source, work);
    const QString drive = work + QStringLiteral("/drive");
    auto store = std::make_unique<SQLiteStore>(work + QStringLiteral("/data"));
    int planned = 0;
    const DriveGlacierRun::Result result = glacier(*store, drive, planned, r.korvane);
    const QString dbPath = store->dbPath();
    store.reset();

    r.units = planned;
    r.done = result.done;
    r.failed = result.failed;
    r.leftOutFiles = result.leftOutFiles();
    if (!result.error.isEmpty())
        r.problems << QStringLiteral("run error: ") + result.error;

    // Every archive back out, beside the originals' listing.
    const QString back = work + QStringLiteral("/restored");
    QSet<QString> archived;
    for (const DriveManifest::Archive& a : result.manifest.archives) {
        r.origBytes += a.origBytes;
        r.compBytes += a.compBytes;
        qint64 sum = 0;
        QString parent;
        for (const DriveManifest::Entry& e : a.entries) {
            archived.insert(e.origRel);
            sum += original.value(e.origRel).size;
            parent = e.origRel.chopped(e.entryPath.size());
        }
        if (sum != a.origBytes)
            r.problems << QStringLiteral("%1: %2 bytes reported, its files hold %3").arg(a.label).arg(a.origBytes).arg(sum);
        const QString into = back + QLatin1Char('/') + parent;
        QDir().mkpath(into);
        if (!sh(QStringLiteral("zstd -dc --long=27 -q %1 | tar -xf - -C %2")
                    .arg(quoted(drive + QLatin1Char('/') + a.archiveRel), quoted(into))))
            r.problems << QStringLiteral("%1 does not unpack").arg(a.archiveRel);
    }
    r.files = archived.size();
    const QHash<QString, Sized> restored = listing(back);
    for (auto it = restored.begin(); it != restored.end(); ++it)
        if (!original.contains(it.key()) || original.value(it.key()) != it.value())
            r.problems << QStringLiteral("restored %1 differs from its original").arg(it.key());
    for (const QString& rel : archived)
        if (!restored.contains(rel))
            r.problems << QStringLiteral("%1 is recorded but not in its archive").arg(rel);
    if (r.files + r.leftOutFiles != original.size())
        r.problems << QStringLiteral("%1 archived + %2 left out of %3 files").arg(r.files).arg(r.leftOutFiles).arg(original.size());
    const qint64 marks = markedRows(dbPath);
    if (marks != r.files)
        r.problems << QStringLiteral("%1 index marks for %2 archived files").arg(marks).arg(r.files);
    // What stays on the copy: the archives and what was left out.
    QDirIterator rest(drive, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    qint64 stayed = 0;
    while (rest.hasNext()) {
        const QString rel = rest.next().mid(drive.size() + 1);
        if (archived.contains(rel))
            r.problems << QStringLiteral("%1 was archived but is still in place").arg(rel);
        else if (original.contains(rel))
            ++stayed;
    }
    if (stayed != r.leftOutFiles)
        r.problems << QStringLiteral("%1 originals stayed, %2 named as left out").arg(stayed).arg(r.leftOutFiles);
    QDir(work).removeRecursively();
}

void tarRound(const QString& source, const QString& work, qint64 files, Round& r)
{
    const QString plain = work + QStringLiteral("/plain");
    QDir().mkpath(plain);
    sh(QStringLiteral("cp -a %1 %2").arg(quoted(source), quoted(plain + QStringLiteral("/Documents"))));
    sh(QStringLiteral("sync"));
    const QString out = work + QStringLiteral("/all.tar.zst");
    QElapsedTimer t;
    t.start();
    sh(QStringLiteral("tar -cf - -C %1 Documents | zstd -q -12 --long=27 -T0 -o %2").arg(quoted(plain), quoted(out)));
    r.tar = t.nsecsElapsed() / 1e9;
    r.tarBytes = QFileInfo(out).size();
    QProcess list;
    list.start(QStringLiteral("/bin/sh"), {"-c", QStringLiteral("zstd -dc --long=27 -q %1 | tar -tvf - | grep -c '^-'").arg(quoted(out))});
    list.waitForFinished(-1);
    const qint64 listed = list.readAllStandardOutput().trimmed().toLongLong();
    if (listed != files)
        r.problems << QStringLiteral("tar's archive lists %1 of %2 files").arg(listed).arg(files);
    QDir(work).removeRecursively();
}

} // namespace

int main(int argc, char** argv)
{
    // The heap as the application sets it at its start; KORVANE_BENCH_GLIBC_HEAP=1
    // leaves glibc's defaults, to see what the setting costs.
    const bool appHeap = qEnvironmentVariableIntValue("KORVANE_BENCH_GLIBC_HEAP") == 0;
    if (appHeap) {
        SystemMemory::keepFreedHeap();
        SystemMemory::shareThreadHeaps();
    }
    QCoreApplication app(argc, argv);
    // One step in a process of its own, for a whole-process timing
    // (`/usr/bin/time -v bench_glacier_run --run W` beside `tar | zstd`):
    //   --prepare SOURCE W   a copy of SOURCE in W with its index and Trash
    //   --run W              the Glacier run over that copy, nothing else
    if (argc == 4 && std::strcmp(argv[1], "--prepare") == 0) {
        prepareCopy(QDir::cleanPath(QString::fromLocal8Bit(argv[2])), QString::fromLocal8Bit(argv[3]));
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--run") == 0) {
        const QString w = QString::fromLocal8Bit(argv[2]);
        qputenv("XDG_DATA_HOME", QFile::encodeName(w + QStringLiteral("/data")));
        SQLiteStore store(w + QStringLiteral("/data"));
        int planned = 0;
        double secs = 0;
        const DriveGlacierRun::Result result = glacier(store, w + QStringLiteral("/drive"), planned, secs);
        std::printf("Glacier run %.2f s in process (%d units: %d done, %d failed; %lld left out)%s%s\n", secs, planned,
                    result.done, result.failed, qlonglong(result.leftOutFiles()), result.error.isEmpty() ? "" : ", error: ",
                    qPrintable(result.error));
        return result.failed == 0 && result.error.isEmpty() ? 0 : 1;
    }
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const QString tmp = qEnvironmentVariable("TMPDIR", QStringLiteral("/tmp"));
    const QString home = qEnvironmentVariable("BENCH_HOME", tmp + QStringLiteral("/bench-home"));
    const QString source = QDir::cleanPath(argc > 2 ? QString::fromLocal8Bit(argv[2]) : home + QStringLiteral("/tree/Documents"));
    const QString workRoot = argc > 3 ? QString::fromLocal8Bit(argv[3]) : tmp;
    if (!QFileInfo(source).isDir()) {
        std::fprintf(stderr, "no folder %s (make the tree with gen_home_tree.py)\n", qPrintable(source));
        return 2;
    }
    QDir().mkpath(workRoot);
    QTemporaryDir work(workRoot + QStringLiteral("/glacier-bench-XXXXXX"));
    printMachine();
    std::printf("heap: %s\n", appHeap ? "as the application sets it (SystemMemory::keepFreedHeap)" : "glibc's defaults");
    const QHash<QString, Sized> original = listing(source);
    qint64 bytes = 0;
    for (const Sized& s : original)
        bytes += s.size;
    std::printf("source: %s, %lld files, %.1f MB\n", qPrintable(source), qlonglong(original.size()), bytes / 1e6);

    std::vector<Round> all;
    bool agreed = true;
    for (int i = 0; i < rounds; ++i) {
        Round r;
        const QString k = work.path() + QStringLiteral("/k%1").arg(i);
        const QString t = work.path() + QStringLiteral("/t%1").arg(i);
        if (i % 2 == 0) {
            korvaneRound(source, k, original, r);
            tarRound(source, t, original.size(), r);
        } else {
            tarRound(source, t, original.size(), r);
            korvaneRound(source, k, original, r);
        }
        std::printf("round %d: Korvane %.2f s (%d units: %d done, %d failed; %lld files archived, %lld left out; "
                    "%.1f MB → %.1f MB), tar | zstd %.2f s (→ %.1f MB), %.2f×, answers %s\n",
                    i + 1, r.korvane, r.units, r.done, r.failed, qlonglong(r.files), qlonglong(r.leftOutFiles),
                    r.origBytes / 1e6, r.compBytes / 1e6, r.tar, r.tarBytes / 1e6, r.korvane / r.tar,
                    r.problems.isEmpty() ? "agree" : "DIFFER");
        for (qsizetype p = 0; p < std::min<qsizetype>(r.problems.size(), 10); ++p)
            std::printf("  %s\n", qPrintable(r.problems[p]));
        agreed = agreed && r.problems.isEmpty();
        all.push_back(r);
        std::fflush(stdout);
    }
    std::vector<double> ks, ts, ratios;
    for (const Round& r : all) {
        ks.push_back(r.korvane);
        ts.push_back(r.tar);
        ratios.push_back(r.korvane / r.tar);
    }
    std::sort(ks.begin(), ks.end());
    std::sort(ts.begin(), ts.end());
    std::sort(ratios.begin(), ratios.end());
    const size_t mid = all.size() / 2;
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("\n| work | Korvane | tar -cf - | zstd -12 --long=27 -T0 | ratio | goal | answers |\n|---|---|---|---|---|---|\n");
    std::printf("| Glacier of Documents (%lld files, %.0f MB), %d units | %.2f s | %.2f s | %.2f× | ≤ 2× | %s |\n",
                qlonglong(original.size()), bytes / 1e6, all.front().units, ks[mid], ts[mid], ratios[mid],
                agreed ? "agree" : "DIFFER");
    std::printf("medians of %d paired rounds (order alternating); load average at the end %.2f %.2f %.2f\n", rounds,
                load[0], load[1], load[2]);
    return agreed ? 0 : 1;
}
