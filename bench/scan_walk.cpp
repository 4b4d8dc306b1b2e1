// Walk-and-index throughput: generates a tree of N files (default 200,000) in
// nested folders, indexes it through FileScanner into a fresh store twice
// (first scan, then an unchanged re-scan), and times `find` over the same tree
// in the same run for comparison.
//
//   bench_scan_walk [files]
#include "Model/Scanning/FileScanner.h"
#include "Model/Store/SQLiteStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

double timeWalk(FileScanner& scanner, ScanWriter* store, const QString& root, qint64 scanId, qint64* files)
{
    QElapsedTimer t;
    t.start();
    scanner.scan({root}, 80000, store, scanId, nullptr,
                 [files](const ScanSnapshot& s) {
                     if (s.done)
                         *files = s.files;
                 },
                 nullptr);
    scanner.waitForIdle();
    const double secs = t.nsecsElapsed() / 1e9;
    QCoreApplication::processEvents();
    return secs;
}

QString loadAverage()
{
    QFile f("/proc/loadavg");
    if (!f.open(QIODevice::ReadOnly))
        return "unknown";
    return QString::fromLatin1(f.readAll()).section(' ', 0, 2);
}

QString cpuModel()
{
    QFile f("/proc/cpuinfo");
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("model name"))
                return QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed();
    return "unknown";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int total = argc > 1 ? atoi(argv[1]) : 200000;
    QTemporaryDir tmp;
    const QString tree = tmp.path() + "/tree";
    qputenv("XDG_DATA_HOME", (tmp.path() + "/data").toLocal8Bit());

    // 20 top folders x 50 subfolders x N/1000 files each.
    int made = 0;
    for (int a = 0; a < 20 && made < total; ++a)
        for (int b = 0; b < 50 && made < total; ++b) {
            const QString dir = QStringLiteral("%1/d%2/s%3").arg(tree).arg(a).arg(b);
            QDir().mkpath(dir);
            const int per = (total + 999) / 1000;
            for (int i = 0; i < per && made < total; ++i, ++made) {
                QFile f(QStringLiteral("%1/file%2.%3").arg(dir).arg(i).arg(i % 3 ? "txt" : "jpg"));
                f.open(QIODevice::WriteOnly);
                f.write("x");
            }
        }

    QElapsedTimer ft;
    ft.start();
    QProcess find;
    find.setStandardOutputFile(QProcess::nullDevice());
    find.start("find", {tree, "-printf", "%s %T@ %p\\n"});
    find.waitForFinished(-1);
    const double findSecs = ft.nsecsElapsed() / 1e9;

    SQLiteStore store(tmp.path() + "/data");
    FileScanner scanner;
    qint64 files0 = 0, files1 = 0, files2 = 0;
    const double walkOnly = timeWalk(scanner, nullptr, tree, 1, &files0);
    const double first = timeWalk(scanner, &store, tree, 2, &files1);
    const double again = timeWalk(scanner, &store, tree, 3, &files2);

    std::printf("machine: %s, %d cores\n", qPrintable(cpuModel()), QThread::idealThreadCount());
    std::printf("files: %d; load average after the runs: %s\n", made, qPrintable(loadAverage()));
    std::printf("find -printf:        %.2f s\n", findSecs);
    std::printf("walk, no writer:     %.2f s  (%.0f files/s, %.2fx find)\n", walkOnly, files0 / walkOnly,
                walkOnly / findSecs);
    std::printf("first scan:          %.2f s  (%.0f files/s, %.2fx find)\n", first, files1 / first, first / findSecs);
    std::printf("unchanged re-scan:   %.2f s  (%.0f files/s, %.2fx find)\n", again, files2 / again, again / findSecs);
    return 0;
}
