// Content search benchmark: a corpus of text documents on disk, their
// passages in the index and the word index filled from them, and a
// two-word content query timed through the store's word index, through the
// search Find runs, and through `recollq` over a Recoll index of the same
// files in the same run.
//
//   bench_content_search [docs] [folder [runs]]     (defaults 100000 docs, 30 runs)
//
// Documents are 120 to 360 words drawn from a vocabulary of 20,000 words
// (Zipf-like: a few common words, a long tail). A given folder keeps the
// corpus, the index and the Recoll index for a later run with the same size.
// Without recollq (apt-get install recoll) its line is skipped with a message.
#include "Model/Enrichment/EnrichText.h"
#include "Model/Search/SearchPipeline.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/SystemMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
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

constexpr int kVocabulary = 20000;

// Pronounceable made-up words, distinct for distinct numbers.
QString word(int n)
{
    static const char* const syllables[] = {"ka", "lo", "mi", "ren", "tas", "vel", "dor", "fi", "gan", "hu",
                                            "jor", "ne", "pal", "qui", "sor", "tum", "ul", "ber", "cax", "wen"};
    QString w;
    int k = n + 20; // at least two syllables
    while (k > 0) {
        w += QLatin1String(syllables[k % 20]);
        k /= 20;
    }
    return w;
}

// Word ranks drawn with probability about 1 / rank.
class Zipf {
public:
    explicit Zipf(int n) : cumulative(size_t(n))
    {
        double sum = 0;
        for (int i = 0; i < n; ++i)
            cumulative[size_t(i)] = (sum += 1.0 / double(i + 1));
        for (double& c : cumulative)
            c /= sum;
    }
    int operator()(std::mt19937& rng) const
    {
        const double u = std::uniform_real_distribution<double>(0, 1)(rng);
        return int(std::lower_bound(cumulative.begin(), cumulative.end(), u) - cumulative.begin());
    }

private:
    std::vector<double> cumulative;
};

QString pathOf(const QString& corpus, qint64 i)
{
    return QStringLiteral("%1/d%2/doc%3.txt").arg(corpus).arg(i / 1000, 3, 10, QLatin1Char('0')).arg(i, 6, 10,
                                                                                                     QLatin1Char('0'));
}

// The corpus on disk, its file rows through the scan writer, then each
// document's passages through the enrichment writer (one transaction per
// file, as the app writes them; the vectors are a stand-in, not searched here).
void build(SQLiteStore& store, const QString& corpus, qint64 docs)
{
    std::mt19937 rng(17);
    const Zipf zipf(kVocabulary);
    store.installFTSTriggers();
    store.markFTSBuilt();
    store.beginScan({corpus}, 1);
    for (qint64 i = 0; i < docs; ++i) {
        const int n = 120 + int(rng() % 241);
        QStringList words;
        for (int w = 0; w < n; ++w)
            words << word(zipf(rng));
        QString text = words.join(QLatin1Char(' '));
        const QString path = pathOf(corpus, i);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
        ScannedFile row;
        row.path = path;
        row.name = QFileInfo(path).fileName();
        row.ext = QStringLiteral("txt");
        row.group = QStringLiteral("Documents");
        row.size = f.size();
        row.modified = 1500000000.0 + double(i);
        store.write(row);
    }
    store.finishScan(false);
    // The passages in one transaction on a connection of their own, then the
    // store's fill of text rows for passages without them (as a database from
    // before the word index gets them): one enrichment transaction per file
    // would take most of the set-up.
    sqlite3* c = nullptr;
    sqlite3_open(store.dbPath().toUtf8().constData(), &c);
    sqlite3_busy_timeout(c, 10000);
    sqlite3_exec(c, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(c, "INSERT INTO chunk(path,ord,start,text,dim,vec) VALUES(?1,?2,?3,?4,1,x'0000803f')", -1,
                       &ins, nullptr);
    for (qint64 i = 0; i < docs; ++i) {
        QFile f(pathOf(corpus, i));
        f.open(QIODevice::ReadOnly);
        const QString text = QString::fromUtf8(f.readAll());
        const QByteArray path = pathOf(corpus, i).toUtf8();
        for (const EnrichText::Passage& p : EnrichText::makeChunks(text)) {
            const QByteArray t = p.text.toUtf8();
            sqlite3_reset(ins);
            sqlite3_bind_text(ins, 1, path.constData(), int(path.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(ins, 2, p.ord);
            sqlite3_bind_int(ins, 3, p.start);
            sqlite3_bind_text(ins, 4, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            sqlite3_step(ins);
        }
    }
    sqlite3_finalize(ins);
    sqlite3_exec(c, "DELETE FROM meta WHERE key='content_text_filled'; COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(c);
    store.fillContentText();
}

void report(const char* label, std::vector<double> ms, const QString& note = QString())
{
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))]; };
    std::printf("%-44s p50 %8.1f ms   p95 %8.1f ms   (%zu runs)%s\n", label, at(0.5), at(0.95), ms.size(),
                note.isEmpty() ? "" : qPrintable(QStringLiteral("  ") + note));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SystemMemory::keepFreedHeap(); // as the application does
    const qint64 docs = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100000;
    if (docs <= 0) {
        std::fprintf(stderr, "usage: bench_content_search [docs] [folder [runs]]\n");
        return 2;
    }
    const int runs = argc > 3 ? std::max(1, QByteArray(argv[3]).toInt()) : 30;
    std::printf("machine: %d cores, %s; SQLite %s\ndocuments: %lld\n", QThread::idealThreadCount(),
                qPrintable(QSysInfo::prettyProductName()), sqlite3_libversion(), docs);
    QTemporaryDir dir;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.path();
    const QString corpus = folder + QStringLiteral("/corpus");
    const QString ready = folder + QStringLiteral("/bench-content-%1").arg(docs);
    const bool reuse = QFileInfo::exists(ready);
    if (!reuse) {
        QDir(corpus).removeRecursively();
        QFile::remove(folder + QStringLiteral("/Korvane/korvane.sqlite"));
    }
    SQLiteStore store(folder);
    if (reuse) {
        std::printf("set-up: corpus and index of an earlier run in %s\n", qPrintable(folder));
    } else {
        QElapsedTimer setup;
        setup.start();
        build(store, corpus, docs);
        std::printf("set-up: corpus written and enriched in %.1f s\n", double(setup.nsecsElapsed()) / 1e9);
    }

    // Recoll over the same files: its index is built once per corpus.
    const QString recollq = QStandardPaths::findExecutable(QStringLiteral("recollq"));
    const QString recollindex = QStandardPaths::findExecutable(QStringLiteral("recollindex"));
    const QString recollConf = folder + QStringLiteral("/recoll");
    bool recoll = !recollq.isEmpty() && !recollindex.isEmpty();
    if (!recoll) {
        std::printf("recollq not found: its line is skipped (install it with: apt-get install recoll)\n");
    } else if (!reuse || !QFileInfo::exists(recollConf + QStringLiteral("/xapiandb"))) {
        QDir(recollConf).removeRecursively();
        QDir().mkpath(recollConf);
        QFile conf(recollConf + QStringLiteral("/recoll.conf"));
        conf.open(QIODevice::WriteOnly);
        conf.write(QStringLiteral("topdirs = %1\nloglevel = 1\n").arg(corpus).toUtf8());
        conf.close();
        QElapsedTimer t;
        t.start();
        QProcess index;
        index.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        index.start(recollindex, {QStringLiteral("-c"), recollConf, QStringLiteral("-z")});
        recoll = index.waitForFinished(-1) && index.exitCode() == 0;
        std::printf("recollindex: %s in %.1f s\n", recoll ? "indexed" : "failed", double(t.nsecsElapsed()) / 1e9);
    }
    QFile(ready).open(QIODevice::WriteOnly);
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) > 0)
        std::printf("load average: %.2f %.2f %.2f\n", load[0], load[1], load[2]);

    const QString order = SearchPipeline::orderSQL(SortField::modified, false);
    auto timed = [](std::vector<double>& into, auto&& f) {
        QElapsedTimer t;
        t.start();
        f();
        into.push_back(double(t.nsecsElapsed()) / 1e6);
    };
    // The same queries through the word index, Find's search and recollq.
    auto measure = [&](const char* title, int firstRank, int ranks) {
        std::mt19937 rng(5);
        std::vector<QStringList> queries;
        for (int i = 0; i < runs; ++i)
            queries.push_back({word(firstRank + int(rng() % ranks)), word(firstRank + int(rng() % ranks))});
        std::vector<double> words, find, recollTimes;
        qint64 ourHits = 0, recollHits = 0;
        store.searchContent(queries.front(), {}, std::nullopt, std::nullopt, 1001, order); // pages read once
        for (const QStringList& q : queries) {
            std::vector<ScannedFile> rows;
            timed(words, [&] { rows = store.searchContent(q, {}, std::nullopt, std::nullopt, 1001, order); });
            ourHits += qint64(rows.size());
            SearchPipeline::Query query;
            query.text = q.join(QLatin1Char(' '));
            query.ftsReady = true;
            query.order = order;
            timed(find, [&] { SearchPipeline::runSearch(store, query); });
            if (recoll) {
                QProcess p;
                timed(recollTimes, [&] {
                    p.start(recollq, {QStringLiteral("-c"), recollConf, QStringLiteral("-b"), QStringLiteral("-n"),
                                      QStringLiteral("1001"), q.join(QLatin1Char(' '))});
                    p.waitForFinished(-1);
                });
                for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
                    if (line.startsWith("file://"))
                        ++recollHits;
            }
        }
        auto perQuery = [&](qint64 hits) {
            return QStringLiteral("%1 hits a query").arg(double(hits) / double(queries.size()), 0, 'f', 1);
        };
        std::printf("two-word content query, %s, limit 1001:\n", title);
        report("  word index (SQLiteStore::searchContent)", words, perQuery(ourHits));
        report("  Find's search (every stage, fused)", find);
        if (recoll)
            report("  recollq (a process per query)", recollTimes, perQuery(recollHits));
    };
    // Words of middling frequency (ranks 50 to 549) and common ones (ranks 2 to 21).
    measure("middling words", 50, 500);
    measure("common words", 2, 20);
    return 0;
}
