// Passage retrieval benchmark: a question over a scope of 100,000 indexed
// files that all have a stored 512-float vector, as retrieve_passages runs it:
// the scope's vectors read from the index, the files ranked by them, the
// 16 best read (their text served from memory, about 1,500 characters each,
// so three windows) and every window embedded and scored.
//
//   bench_passage_retrieval [files] [runs]     (defaults 100000, 30)
//
// Passages are embedded with the application's sentence embedding when its
// word data is installed, else a fixed random vector stands in for every text.
#include "Model/Engines/Retrieval.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/SentenceEmbedding.h"
#include "bench/SyntheticIndex.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using SyntheticIndex::unitVector;

// Local form with the third argument fixed, so the calls at the end of main pass just a label and
// their samples in milliseconds.
void report(const char* label, const std::vector<double>& ms)
{
    SyntheticIndex::report(label, ms, 36);
}

// A vector for every file row, and the rows as the scope; set-up, not timed.
std::vector<ScannedFile> addVectors(SQLiteStore& store, std::mt19937& rng)
{
    std::vector<ScannedFile> files;
    // A connection of its own to the database file the store already has open, so the rows must be
    // written before this runs.
    sqlite3* c = nullptr;
    sqlite3_open(store.dbPath().toUtf8().constData(), &c);
    // Waits up to 10 seconds for a lock held by another connection instead of failing at once with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(c, 10000);
    // One transaction around the whole loop; otherwise each INSERT would commit on its own,
    // 100,000 commits at the default size.
    sqlite3_exec(c, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* rows = nullptr;
    sqlite3_stmt* v = nullptr;
    // The fixed row order ties each vector to its row: the generator is drawn from once per row,
    // so the same seed and rows give the same pairs.
    sqlite3_prepare_v2(c, "SELECT rowid, name, path, ext FROM file ORDER BY rowid", -1, &rows, nullptr);
    sqlite3_prepare_v2(c, "INSERT OR REPLACE INTO embedding(path,dim,vec) VALUES (?1, ?2, ?3)", -1, &v, nullptr);
    while (sqlite3_step(rows) == SQLITE_ROW) {
        ScannedFile f;
        f.id = sqlite3_column_int64(rows, 0);
        f.name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(rows, 1)));
        f.path = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(rows, 2)));
        f.ext = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(rows, 3)));
        const QByteArray path = f.path.toUtf8();
        const QByteArray blob = SentenceEmbedding::toBlob(unitVector(rng));
        // A statement that has been stepped must be reset before it takes new bindings; on the
        // first pass this does nothing.
        sqlite3_reset(v);
        // The length is in UTF-8 bytes, not characters. SQLITE_TRANSIENT makes SQLite copy the
        // data, since path and blob end with this iteration while the statement stays bound.
        sqlite3_bind_text(v, 1, path.constData(), int(path.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(v, 2, SentenceEmbedding::kDimension);
        sqlite3_bind_blob(v, 3, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
        sqlite3_step(v);
        files.push_back(f);
    }
    // Both statements go before the close, because sqlite3_close refuses to close a connection
    // that still has unfinalized statements.
    sqlite3_finalize(rows);
    sqlite3_finalize(v);
    sqlite3_exec(c, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(c);
    return files;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 count = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100000;
    const int runs = argc > 2 ? QByteArray(argv[2]).toInt() : 30;
    // Text that is not a number converts to 0, so it ends here as well.
    if (count <= 0 || runs <= 0) {
        std::fprintf(stderr, "usage: bench_passage_retrieval [files] [runs]\n");
        return 2;
    }
    std::printf("machine: %d cores, %s; files with vectors: %lld\n", QThread::idealThreadCount(),
                qPrintable(QSysInfo::prettyProductName()), count);

    // Declared before the store so that it is destroyed after it: the folder is removed once the
    // store is gone.
    QTemporaryDir dir;
    SQLiteStore store(dir.path());
    std::mt19937 rng(7);
    SyntheticIndex::writeFiles(store, count, rng);
    const std::vector<ScannedFile> files = addVectors(store, rng);
    std::vector<qint64> ids;
    for (const ScannedFile& f : files)
        ids.push_back(f.id);

    const bool real = SentenceEmbedding::shared().isInstalled();
    std::printf("passage embedding: %s\n", real ? "sentence embedding" : "fixed random vector");
    const std::vector<float> fixed = unitVector(rng);
    Retrieval::Readers readers;
    // The lambda refers to `fixed` and returns a copy of it, so `fixed` must outlive the readers.
    readers.embed = real ? Retrieval::defaultEmbedder()
                         : Retrieval::Embedder([&](const QString&) { return std::optional<std::vector<float>>(fixed); });
    // The text depends on the path's length alone. For a path of 40 characters the first sentence
    // uses terms 40 % kTermCount and 0, the next 41 % kTermCount and 7 % kTermCount. Whole
    // sentences are added until 1,500 characters are reached, so the result can run slightly over.
    readers.extract = [](const QString& path, const QString&) -> std::optional<QString> {
        QString text;
        for (int i = 0; text.size() < 1500; ++i)
            text += QStringLiteral("The %1 for the %2 was reviewed in meeting %3. ")
                        .arg(QLatin1String(SyntheticIndex::kTerms[(path.size() + i) % SyntheticIndex::kTermCount]),
                             QLatin1String(SyntheticIndex::kTerms[(i * 7) % SyntheticIndex::kTermCount]))
                        .arg(i);
        return text;
    };

    const QStringList questions = {"budget of the berlin project", "travel receipts from paris",
                                   "what did the contract say about tax", "family holiday photos at the beach"};
    QHash<qint64, std::vector<float>> vectors = store.embeddings(ids); // once cold, not timed
    std::printf("vectors read: %lld\n", qint64(vectors.size()));
    Retrieval::Readers noText = readers;
    noText.extract = nullptr;
    // `rank` takes the full passages call with text, `ranking` the call without it.
    std::vector<double> rank, whole, ranking;
    size_t passages = 0;
    for (int r = 0; r < runs; ++r) {
        // The questions take turns: with 30 runs the first two are asked 8 times and the last two
        // 7 times.
        const QString q = questions[r % questions.size()];
        QElapsedTimer t;
        t.start();
        passages = Retrieval::passages(q, files, vectors, {}, 16, 10, nullptr, readers).size();
        rank.push_back(double(t.nsecsElapsed()) / 1e6);
        // Restarting here keeps storing the previous sample out of the next one.
        t.restart();
        Retrieval::passages(q, files, vectors, {}, 16, 10, nullptr, noText);
        ranking.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        // Replaces the table that the two calls above used, so this sample covers a fresh read,
        // the replacement and the full retrieval. It is measured in one piece, not added up from
        // the other figures.
        vectors = store.embeddings(ids);
        Retrieval::passages(q, files, vectors, {}, 16, 10, nullptr, readers);
        whole.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    // The count is overwritten on every run, so this is the last question's figure, not an
    // average.
    std::printf("passages per question: %zu\n", passages);
    report("Retrieval::passages", rank);
    report("  of which ranking (files, no text)", ranking);
    report("vectors read + Retrieval::passages", whole);
    return 0;
}
