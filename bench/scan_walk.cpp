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
#include <unistd.h>
#include <utility>

namespace {

// Passes every call on to the store and notes how long the store took with it.
class TimingWriter : public ScanWriter {
public:
    explicit TimingWriter(ScanWriter* inner) : m_inner(inner) {}
    void beginScan(const QStringList& roots, qint64 scanId) override
    {
        *this = TimingWriter(m_inner);
        m_inner->beginScan(roots, scanId);
    }
    void write(const ScannedFile& file) override { m_writeNs += timed([&] { m_inner->write(file); }); }
    void writeDirIndex(const QList<DirRow>& rows) override
    {
        m_dirNs += timed([&] { m_inner->writeDirIndex(rows); });
    }
    void markIncomplete() override { m_inner->markIncomplete(); }
    void finishScan(bool cancelled) override { m_finishNs += timed([&] { m_inner->finishScan(cancelled); }); }

    double writeSecs() const { return m_writeNs / 1e9; }
    double dirSecs() const { return m_dirNs / 1e9; }
    double finishSecs() const { return m_finishNs / 1e9; }

private:
    template <typename F> static qint64 timed(F&& f)
    {
        QElapsedTimer t;
        t.start();
        f();
        return t.nsecsElapsed();
    }
    ScanWriter* m_inner;
    qint64 m_writeNs = 0, m_dirNs = 0, m_finishNs = 0;
};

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

    // Let the new tree reach the disk first, so that its write-back does not
    // fall into the timed walks.
    ::sync();

    QElapsedTimer ft;
    ft.start();
    QProcess find;
    find.setStandardOutputFile(QProcess::nullDevice());
    find.start("find", {tree, "-printf", "%s %T@ %p\\n"});
    find.waitForFinished(-1);
    const double findSecs = ft.nsecsElapsed() / 1e9;

    SQLiteStore store(tmp.path() + "/data");
    FileScanner scanner;
    TimingWriter timing(&store);
    qint64 files0 = 0, files1 = 0, files2 = 0;
    const double walkOnly = timeWalk(scanner, nullptr, tree, 1, &files0);
    const double first = timeWalk(scanner, &timing, tree, 2, &files1);
    const TimingWriter firstParts = timing;
    const double again = timeWalk(scanner, &timing, tree, 3, &files2);
    const TimingWriter againParts = timing;

    std::printf("machine: %s, %d cores\n", qPrintable(cpuModel()), QThread::idealThreadCount());
    std::printf("files: %d; load average after the runs: %s\n", made, qPrintable(loadAverage()));
    std::printf("find -printf:        %.2f s\n", findSecs);
    std::printf("walk, no writer:     %.2f s  (%.0f files/s, %.2fx find)\n", walkOnly, files0 / walkOnly,
                walkOnly / findSecs);
    std::printf("first scan:          %.2f s  (%.0f files/s, %.2fx find)\n", first, files1 / first, first / findSecs);
    std::printf("unchanged re-scan:   %.2f s  (%.0f files/s, %.2fx find)\n", again, files2 / again, again / findSecs);
    // Time spent inside the store's calls; the walk runs beside the writes.
    for (const auto& [label, t] : {std::pair{"first scan", &firstParts}, std::pair{"re-scan", &againParts}})
        std::printf("  %-10s in the store: write %.2f s, folder rows %.2f s, finish %.2f s\n", label,
                    t->writeSecs(), t->dirSecs(), t->finishSecs());
    return 0;
}
