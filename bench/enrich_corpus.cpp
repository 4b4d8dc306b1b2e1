// Enrichment throughput: generates a corpus of files (default 2,000: plain
// text, PDF, Office documents and JPEGs with EXIF, a quarter each), indexes it
// into a fresh store, and enriches each kind with `workers` workers (default
// 8) through the real readers, recording files per second. For comparison it
// runs `pdftotext` over the same PDFs with 8 processes at a time.
//
//   bench_enrich_corpus [files] [workers] [kinds]   # kinds: e.g. text,pdf
#include "Model/Enrichment/EnrichRun.h"
#include "Model/Models/TypeGroups.h"
#include "Model/Store/SQLiteStore.h"

// The test suite's fixture generators make the corpus (PDF, Office, EXIF JPEG).
#include "tests/support/MediaFixtures.cpp"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

constexpr int kWorkers = 8; // pdftotext's processes, and the default workers

// The machine as the figures need it: processors and how busy they were.
QString machine()
{
    QFile load(QStringLiteral("/proc/loadavg"));
    const QByteArray avg = load.open(QIODevice::ReadOnly) ? load.readAll().split(' ').value(0) : QByteArray("?");
    return QStringLiteral("%1 %2, %3 cores, load average %4")
        .arg(QSysInfo::kernelType(), QSysInfo::currentCpuArchitecture())
        .arg(QThread::idealThreadCount())
        .arg(QString::fromLatin1(avg));
}

QString paragraph(int i)
{
    return QStringLiteral("Minutes of meeting %1 in Lisbon. Grace Hopper and the Acme Widget team reviewed the "
                          "budget, the roadmap for the Porto office and the next release. Action items follow "
                          "for every team member, with dates and owners agreed by all.")
        .arg(i);
}

ScannedFile entryFor(const QString& path)
{
    const QFileInfo info(path);
    ScannedFile f;
    f.path = path;
    f.name = info.fileName();
    f.ext = info.suffix();
    f.group = TypeGroups::group(f.ext);
    f.size = info.size();
    f.modified = double(info.lastModified().toSecsSinceEpoch());
    return f;
}

double pdftotextSeconds(const QStringList& pdfs)
{
    std::atomic<int> next{0};
    QElapsedTimer t;
    t.start();
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&] {
            for (int i = next++; i < pdfs.size(); i = next++) {
                QProcess p;
                p.setStandardOutputFile(QProcess::nullDevice());
                p.start(QStringLiteral("/usr/bin/pdftotext"), {QStringLiteral("--"), pdfs[i], QStringLiteral("-")});
                p.waitForFinished(-1);
            }
        });
    for (auto& w : workers)
        w.join();
    return t.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int total = argc > 1 ? std::max(4, atoi(argv[1])) : 2000;
    const int workers = argc > 2 ? std::max(1, atoi(argv[2])) : kWorkers;
    const QStringList kinds = argc > 3 ? QString::fromLocal8Bit(argv[3]).split(QLatin1Char(','))
                                       : QStringList{"text", "office", "pdf", "jpeg"};
    const int per = total / 4;
    QTemporaryDir tmp;
    const QString root = tmp.path() + "/corpus";
    QDir().mkpath(root);

    // One template file per kind, varied by a number in its text.
    QMap<QString, QStringList> byKind;
    for (int i = 0; i < per; ++i) {
        const QString p = paragraph(i);
        // Only the kinds asked for are made (the JPEGs and PDFs take most of the set-up).
        const auto put = [&](const QString& kind, const QString& name, const auto& bytes) {
            if (!kinds.contains(kind))
                return;
            const QString path = root + "/" + name;
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(bytes());
            byKind[kind] << path;
        };
        put("text", QStringLiteral("note%1.txt").arg(i), [&] { return (p + "\n" + p).toUtf8(); });
        put("pdf", QStringLiteral("report%1.pdf").arg(i), [&] { return MediaFixtures::pdf({p, p}); });
        if (i % 3 == 0)
            put("office", QStringLiteral("doc%1.docx").arg(i), [&] { return MediaFixtures::docx({p, p}); });
        else if (i % 3 == 1)
            put("office", QStringLiteral("deck%1.pptx").arg(i), [&] { return MediaFixtures::pptx({p}, {p}); });
        else
            put("office", QStringLiteral("sheet%1.xlsx").arg(i),
                [&] { return MediaFixtures::xlsx(p.split(' '), {"Summary"}); });
        MediaFixtures::Exif exif;
        exif.make = "Canon";
        exif.model = "EOS R6";
        exif.iso = 200;
        exif.exposureSeconds = 0.004;
        exif.latitude = 38.7 + i * 0.001;
        exif.longitude = -9.1;
        put("jpeg", QStringLiteral("photo%1.jpg").arg(i), [&] {
            return MediaFixtures::jpegWithExif(MediaFixtures::blank(1024, 768, QColor(40 + i % 100, 120, 200)), exif);
        });
    }

    SQLiteStore store(tmp.path() + "/data");
    store.beginScan({root}, 1);
    for (const QStringList& paths : byKind)
        for (const QString& p : paths)
            store.write(entryFor(p));
    store.finishScan(false);

    std::printf("machine: %s\n", qPrintable(machine()));
    std::printf("files: %d (%d per kind), workers: %d\n", per * 4, per, workers);
    const EnrichRun::Services services = EnrichRun::Services::device();
    // The first enrichment loads the city table and WordNet; keep that out of the figures.
    {
        const QString warm = tmp.path() + "/warm-up.txt";
        QFile f(warm);
        f.open(QIODevice::WriteOnly);
        f.write(paragraph(-1).toUtf8());
        f.close();
        EnrichRun::computeAndPersist(entryFor(warm), store, false, services);
    }
    double pdfSecs = 0;
    for (const QString& kind : kinds) {
        QList<ScannedFile> files;
        for (const QString& p : byKind.value(kind))
            files << *store.fileRow(p);
        QElapsedTimer t;
        t.start();
        const auto outcomes = EnrichRun::enrichConcurrently(files, store, false, workers, services);
        const double secs = t.nsecsElapsed() / 1e9;
        if (kind == QLatin1String("pdf"))
            pdfSecs = secs;
        std::printf("enrich %-7s %5lld files  %6.2f s  %7.1f files/s\n", qPrintable(kind), qint64(outcomes.size()),
                    secs, outcomes.size() / secs);
    }
    if (!kinds.contains(QLatin1String("pdf")))
        return 0;
    const double tool = pdftotextSeconds(byKind.value("pdf"));
    std::printf("pdftotext      %5lld files  %6.2f s  %7.1f files/s\n", qint64(byKind.value("pdf").size()), tool,
                byKind.value("pdf").size() / tool);
    std::printf("PDF enrichment / pdftotext: %.2fx\n", pdfSecs / tool);
    return 0;
}
