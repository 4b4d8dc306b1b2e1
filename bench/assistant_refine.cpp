// Refining a large working set on the main thread: a set of 5,000 photos
// (every one with photo metadata) is kept, excluded and sorted by follow-up
// requests, each run from the same set. Photo bounds read the metadata of
// every candidate from the store, which is the costly part. Report only.
//
//   bench_assistant_refine [files] [runs]   (default 5000 files, 15 runs)
#include "Model/Assistant/Refinement.h"
#include "Model/Store/SQLiteStore.h"

#include "bench/SyntheticIndex.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr qint64 kNow = 1742032800; // 2025-03-15 10:00 UTC
constexpr qint64 kDay = 86400;

void writePhotos(SQLiteStore& store, int count, std::mt19937& rng)
{
    store.beginScan({QStringLiteral("/bench")}, 1);
    for (int i = 0; i < count; ++i) {
        ScannedFile f;
        f.name = QStringLiteral("%1 %2 %3.jpg")
                     .arg(QLatin1String(SyntheticIndex::kTerms[rng() % SyntheticIndex::kTermCount]),
                          QLatin1String(SyntheticIndex::kTerms[rng() % SyntheticIndex::kTermCount]))
                     .arg(i);
        f.path = QStringLiteral("/bench/photos/s%1/%2").arg(i / 500).arg(f.name);
        f.ext = QStringLiteral("jpg");
        f.group = QStringLiteral("Images");
        f.size = qint64(rng() % 10000000);
        f.modified = double(kNow - qint64(rng() % (400 * kDay)));
        store.write(f);
    }
    store.finishScan(false);
    for (const ScannedFile& f : store.assistantSearch(AssistantSearchFilters{}, count)) {
        ImageMeta m;
        m.make = QStringLiteral("Canon");
        // One in eight has no capture time.
        if (rng() % 8 != 0)
            m.takenAt = double(kNow - qint64(rng() % (60 * kDay)));
        m.place = rng() % 2 ? QStringLiteral("Lisbon, Portugal") : QStringLiteral("Porto, Portugal");
        store.saveImageMeta(f.path, m);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 5000;
    const int runs = argc > 2 ? QByteArray(argv[2]).toInt() : 15;
    if (count <= 0 || runs <= 0) {
        std::fprintf(stderr, "usage: bench_assistant_refine [files] [runs]\n");
        return 2;
    }
    qputenv("TZ", "UTC");
    double load[3] = {};
    getloadavg(load, 3);
    std::printf("machine: %d cores, %s; load average %.2f %.2f %.2f\n", QThread::idealThreadCount(),
                qPrintable(QSysInfo::prettyProductName()), load[0], load[1], load[2]);

    QTemporaryDir dir;
    SQLiteStore store(dir.path());
    std::mt19937 rng(7);
    QElapsedTimer t;
    t.start();
    writePhotos(store, count, rng);
    std::printf("index: %d photos with metadata, written in %.0f ms\n", count, double(t.elapsed()));

    AssistantResultSet set;
    for (const ScannedFile& f : store.assistantSearch(AssistantSearchFilters{}, count)) {
        set.files << f;
        set.selectedIDs.insert(f.id);
    }
    set.totalMatches = int(set.files.size());
    std::printf("working set: %lld files\n", qlonglong(set.files.size()));

    AssistantWorld world;
    world.store = &store;
    world.now = QDateTime::fromSecsSinceEpoch(kNow);
    world.setToolScope = [](const QList<ScannedFile>&) {};

    const char* const requests[] = {
        "only photos from last week",    // a capture bound: photo metadata of every file
        "exclude photos from yesterday", // both capture bounds
        "only pdfs",                     // the row's fields only
        "without last week",
        "only beach",                    // a word in the names
        "sort by size",
        "sort by name",
        "sort newest",
    };
    for (const char* request : requests) {
        std::vector<double> ms;
        qsizetype left = 0;
        for (int i = 0; i < runs; ++i) {
            AssistantChat chat;
            chat.resultSet = set;
            t.restart();
            refineAssistantResults(chat, world, QString::fromUtf8(request));
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
            left = chat.resultSet->visibleFiles().size();
        }
        SyntheticIndex::report(request, ms, 32);
        std::printf("%-32s %lld files remain\n", "", qlonglong(left));
    }

    // The store reads alone: one per file, as against one batched read.
    QStringList paths;
    for (const ScannedFile& f : std::as_const(set.files))
        paths << f.path;
    std::vector<double> single, batched;
    for (int i = 0; i < runs; ++i) {
        t.restart();
        int found = 0;
        for (const QString& path : std::as_const(paths))
            found += store.imageMeta(path).has_value();
        single.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        const qsizetype batch = store.imageMetas(paths).size();
        batched.push_back(double(t.nsecsElapsed()) / 1e6);
        if (found != count || batch != count)
            std::printf("photos with metadata: %d single, %lld batched, of %d\n", found, qlonglong(batch), count);
    }
    SyntheticIndex::report("metadata, one read per file", single, 32);
    SyntheticIndex::report("metadata, one batched read", batched, 32);
    return 0;
}
