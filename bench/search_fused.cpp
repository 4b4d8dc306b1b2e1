// Search benchmark: a synthetic index of 1,000,000 rows (every tenth with an
// analysis row, 100,000 with a stored 512-float vector) and the fused search
// of Find (name + enriched content + folders + meaning) for 1-, 2- and 3-word
// queries, and the palette's ranking (limit 80).
//
//   bench_search_fused [rows] [vectors] [folder [runs]]     (defaults 1000000 100000, 30 runs)
//
// The query is embedded with the application's sentence embedding when its
// word data is installed, else a fixed random vector stands in (the vector
// scan costs the same). The database lives in a temporary folder, or in
// `folder`, where an index built by an earlier run with the same sizes is used
// again. After the totals, the stages of the 2-word search are timed apart.
#include "Model/Enrichment/NLP.h"
#include "bench/SyntheticIndex.h"
#include "Model/Search/SearchPipeline.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/SystemMemory.h"
#include "Platform/KeptVectors.h"
#include "Platform/SentenceEmbedding.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using SyntheticIndex::kTermCount;
using SyntheticIndex::kTerms;
using SyntheticIndex::report;
using SyntheticIndex::unitVector;

// File rows through the scan writer (name index kept by triggers), then the
// analysis and vector rows on a connection of their own: set-up, not timed.
void build(SQLiteStore& store, qint64 rows, qint64 vectors)
{
    std::mt19937 rng(11);
    SyntheticIndex::writeFiles(store, rows, rng);

    sqlite3* c = nullptr;
    sqlite3_open(store.dbPath().toUtf8().constData(), &c);
    sqlite3_busy_timeout(c, 10000);
    sqlite3_exec(c, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* a = nullptr;
    sqlite3_stmt* v = nullptr;
    sqlite3_prepare_v2(c, "INSERT OR REPLACE INTO analysis(path,summary,entities,method,analyzed_at) "
                          "SELECT path, ?2, ?3, 'Text', 0 FROM file WHERE rowid = ?1", -1, &a, nullptr);
    sqlite3_prepare_v2(c, "INSERT OR REPLACE INTO embedding(path,dim,vec) SELECT path, ?2, ?3 FROM file WHERE rowid = ?1",
                       -1, &v, nullptr);
    const qint64 step = vectors > 0 ? std::max<qint64>(1, rows / vectors) : rows + 1;
    for (qint64 id = 1; id <= rows; ++id) {
        if (id % 10 == 0) {
            const QByteArray summary = QStringLiteral("notes on the %1 for %2")
                                           .arg(QLatin1String(kTerms[rng() % kTermCount]),
                                                QLatin1String(kTerms[rng() % kTermCount]))
                                           .toUtf8();
            const QByteArray entities = QByteArray(kTerms[rng() % kTermCount]);
            sqlite3_reset(a);
            sqlite3_bind_int64(a, 1, id);
            sqlite3_bind_text(a, 2, summary.constData(), int(summary.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(a, 3, entities.constData(), int(entities.size()), SQLITE_TRANSIENT);
            sqlite3_step(a);
        }
        if (id % step == 0) {
            const QByteArray blob = SentenceEmbedding::toBlob(unitVector(rng));
            sqlite3_reset(v);
            sqlite3_bind_int64(v, 1, id);
            sqlite3_bind_int(v, 2, SentenceEmbedding::kDimension);
            sqlite3_bind_blob(v, 3, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
            sqlite3_step(v);
        }
    }
    sqlite3_finalize(a);
    sqlite3_finalize(v);
    sqlite3_exec(c, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(c);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SystemMemory::keepFreedHeap(); // as the application does
    SystemMemory::shareThreadHeaps();
    const qint64 rows = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    const qint64 vectors = argc > 2 ? QByteArray(argv[2]).toLongLong() : 100000;
    if (rows <= 0 || vectors < 0) {
        std::fprintf(stderr, "usage: bench_search_fused [rows] [vectors]\n");
        return 2;
    }
    std::printf("machine: %d cores, %s; SQLite %s\nrows: %lld, vectors: %lld\n", QThread::idealThreadCount(),
                qPrintable(QSysInfo::prettyProductName()), sqlite3_libversion(), rows, vectors);
    QTemporaryDir dir;
    const QString folder = argc > 3 ? QString::fromLocal8Bit(argv[3]) : dir.path();
    // Written once the index is complete, naming its sizes.
    const QString ready = folder + QStringLiteral("/bench-search-%1-%2").arg(rows).arg(vectors);
    const bool reuse = QFileInfo::exists(ready);
    if (!reuse)
        QFile::remove(folder + QStringLiteral("/Korvane/korvane.sqlite"));
    SQLiteStore store(folder);
    QElapsedTimer setup;
    setup.start();
    if (reuse) {
        std::printf("set-up: index of an earlier run in %s\n", qPrintable(folder));
    } else {
        build(store, rows, vectors);
        QFile(ready).open(QIODevice::WriteOnly);
        std::printf("set-up: %.1f s\n", double(setup.nsecsElapsed()) / 1e9);
    }
    {
        // As the application does once the name index is ready and after each scan.
        QElapsedTimer t;
        t.start();
        store.refreshKeptNames();
        std::printf("names kept in memory: read in %.2f s\n", double(t.nsecsElapsed()) / 1e9);
    }
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) > 0)
        std::printf("load average: %.2f %.2f %.2f\n", load[0], load[1], load[2]);

    std::mt19937 rng(5);
    const std::vector<float> fallback = unitVector(rng);
    const bool realEmbedding = NLP::embed(QStringLiteral("holiday")).has_value();
    std::printf("query embedding: %s\n", realEmbedding ? "sentence embedding" : "fixed random vector");
    const SearchPipeline::Embedder embed = [&](const QString& text) -> std::optional<std::vector<float>> {
        if (auto v = NLP::embed(text))
            return v;
        return fallback;
    };
    const QString order = SearchPipeline::orderSQL(SortField::modified, false);

    const int kRuns = argc > 4 ? std::max(1, QByteArray(argv[4]).toInt()) : 30;
    for (int words = 1; words <= 3; ++words) {
        std::vector<double> ms;
        for (int i = 0; i < kRuns; ++i) {
            QStringList terms;
            for (int w = 0; w < words; ++w)
                terms << QLatin1String(kTerms[rng() % kTermCount]);
            SearchPipeline::Combined c;
            c.terms = terms;
            c.order = order;
            c.ftsReady = true;
            c.embedText = terms.join(QLatin1Char(' '));
            QElapsedTimer t;
            t.start();
            const auto fused = SearchPipeline::combinedSearch(store, c, embed);
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
            (void)fused;
        }
        report(qPrintable(QStringLiteral("fused search, %1 word(s)").arg(words)), ms);
    }
    std::vector<double> palette;
    for (int i = 0; i < kRuns; ++i) {
        const QString text = QLatin1String(kTerms[rng() % kTermCount]);
        QElapsedTimer t;
        t.start();
        const auto rowsOut = SearchPipeline::hybridRanked(store, text, SearchPipeline::queryTerms(text), std::nullopt,
                                                          std::nullopt, true, order, 80, embed);
        palette.push_back(double(t.nsecsElapsed()) / 1e6);
        (void)rowsOut;
    }
    report("palette ranking (limit 80)", palette);
    // A key press as the palette drives it: the extension check on the main
    // thread, then the ranking.
    std::vector<double> keyPress;
    for (int i = 0; i < kRuns; ++i) {
        const QString text = QLatin1String(kTerms[rng() % kTermCount]);
        QElapsedTimer t;
        t.start();
        if (!SearchPipeline::extensionQuery(store, text)) {
            const auto rowsOut = SearchPipeline::hybridRanked(store, text, SearchPipeline::queryTerms(text),
                                                              std::nullopt, std::nullopt, true, order, 80, embed);
            (void)rowsOut;
        }
        keyPress.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    report("palette key press", keyPress);

    // Where the time of a 2-word search goes.
    std::vector<double> enriched, dirs, byName, embedding, meaning, meaningAfterWrite, namesAfterWrite,
        enrichedAfterWrite, extCheck, extraRows, fusion;
    // A write by another connection before a query makes the meaning search
    // read every vector again, the content search read its analysis rows again,
    // and the name search answer from the trigram index while its names are
    // read again in the background: the "after a write" lines. The other lines
    // are taken with everything current.
    sqlite3* writer = nullptr;
    sqlite3_open(store.dbPath().toUtf8().constData(), &writer);
    sqlite3_busy_timeout(writer, 10000);
    auto timed = [](std::vector<double>& into, auto&& f) {
        QElapsedTimer t;
        t.start();
        f();
        into.push_back(double(t.nsecsElapsed()) / 1e6);
    };
    for (int i = 0; i < kRuns; ++i) {
        const QStringList terms{QLatin1String(kTerms[rng() % kTermCount]), QLatin1String(kTerms[rng() % kTermCount])};
        store.refreshKeptNames();
        store.searchEnriched(terms, std::nullopt, std::nullopt, 1, order);
        std::vector<ScannedFile> enrichedRows, dirRows;
        QList<ScannedFile> nameRows;
        timed(enriched, [&] { enrichedRows = store.searchEnriched(terms, std::nullopt, std::nullopt, 1001, order); });
        timed(dirs, [&] { dirRows = store.searchDirs(terms, std::nullopt, 1001); });
        timed(byName, [&] {
            nameRows = SearchPipeline::nameHits(store, terms, std::nullopt, std::nullopt, 1001, order, true);
        });
        std::optional<std::vector<float>> vec;
        timed(embedding, [&] { vec = embed(terms.join(QLatin1Char(' '))); });
        std::vector<std::pair<qint64, float>> hits;
        timed(meaning, [&] { hits = store.semanticRank(*vec, 300); });
        timed(extCheck, [&] { SearchPipeline::extensionQuery(store, terms.front()); });
        std::vector<qint64> ids;
        for (size_t h = 0; h < hits.size() && ids.size() < 30; h += 10)
            ids.push_back(hits[h].first);
        std::vector<ScannedFile> extra;
        timed(extraRows, [&] { extra = store.files(ids); });
        const QList<ScannedFile> enrichedList(enrichedRows.begin(), enrichedRows.end());
        const QList<ScannedFile> dirList(dirRows.begin(), dirRows.end());
        const QList<ScannedFile> extraList(extra.begin(), extra.end());
        timed(fusion, [&] { RankFusion::fuseRanked(enrichedList, dirList, nameRows, hits, extraList, terms, 1001); });
        sqlite3_exec(writer, "INSERT OR REPLACE INTO meta(key, value) VALUES('bench-touch', random())", nullptr,
                     nullptr, nullptr);
        timed(meaningAfterWrite, [&] { store.semanticRank(*vec, 300); });
        timed(namesAfterWrite, [&] {
            nameRows = SearchPipeline::nameHits(store, terms, std::nullopt, std::nullopt, 1001, order, true);
        });
        timed(enrichedAfterWrite,
              [&] { enrichedRows = store.searchEnriched(terms, std::nullopt, std::nullopt, 1001, order); });
    }
    sqlite3_close(writer);
    std::printf("stages of a 2-word search:\n");
    report("  enriched content", enriched);
    report("  folders", dirs);
    report("  names", byName);
    report("  query embedding", embedding);
    report("  meaning (300 of all)", meaning);
    report("  meaning, after a write", meaningAfterWrite);
    report("  names, after a write", namesAfterWrite);
    report("  enriched, after a write", enrichedAfterWrite);
    report("  extension check (1 word)", extCheck);
    report("  extra rows (30 ids)", extraRows);
    report("  rank fusion", fusion);

    // Scoring alone, on vectors of the same number and length: one thread
    // against every core.
    KeptVectors kept;
    {
        std::mt19937 vr(3);
        for (qint64 i = 0; i < vectors; ++i) {
            const std::vector<float> v = unitVector(vr);
            kept.append(v.data(), v.size());
        }
    }
    const std::vector<float> q = unitVector(rng);
    std::vector<double> oneThread, allThreads;
    volatile float sink = 0;
    for (int i = 0; i < kRuns && vectors > 0; ++i) {
        timed(oneThread, [&] { sink = sink + kept.cosines(q, 1).back(); });
        timed(allThreads, [&] { sink = sink + kept.cosines(q, 0).back(); });
    }
    if (vectors > 0) {
        report("  scoring, 1 thread", oneThread);
        report("  scoring, every core", allThreads);
    }
    return 0;
}
