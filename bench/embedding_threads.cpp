// Sentence embeddings on several threads at once, as enrichment's workers
// make them: the same texts embedded by 1 thread and by 6, each on an
// embedder of its own that starts with an empty word cache, then again with
// the cache warm. Reports the speed-up of 6 threads over 1 and checks that
// every thread count gives the same vectors.
//
//   bench_embedding_threads [texts]      # texts default 6000
#include "MachineLine.h"
#include "Platform/SentenceEmbedding.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

namespace {

// Words of WordNet's own index: real words, each known to the embedder.
QStringList vocabulary()
{
    QStringList words;
    QFile f(SentenceEmbedding::defaultWordNetFolder() + QStringLiteral("/index.noun"));
    if (!f.open(QIODevice::ReadOnly))
        return words;
    while (!f.atEnd() && words.size() < 40000) {
        const QByteArray line = f.readLine();
        if (line.startsWith(' '))
            continue; // the licence header
        const QByteArray w = line.left(line.indexOf(' '));
        if (!w.contains('_'))
            words << QString::fromLatin1(w);
    }
    return words;
}

// Embeds every text on `threads` threads; seconds taken.
double embedAll(const SentenceEmbedding& e, const QStringList& texts, unsigned threads,
                std::vector<std::vector<float>>& out)
{
    out.assign(size_t(texts.size()), {});
    std::atomic<qsizetype> next{0};
    QElapsedTimer t;
    t.start();
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < threads; ++i) {
        pool.emplace_back([&] {
            for (qsizetype k; (k = next++) < texts.size();)
                out[size_t(k)] = e.storedVector(texts[k]);
        });
    }
    for (std::thread& th : pool)
        th.join();
    return double(t.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 6000;
    printMachine();
    const QStringList words = vocabulary();
    if (words.isEmpty()) {
        std::printf("WordNet is not installed: nothing to measure\n");
        return 0;
    }
    // Texts of 150 words each, drawn with a skew so that words repeat as in a library.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0, 1);
    QStringList texts;
    for (int i = 0; i < count; ++i) {
        QStringList t;
        for (int k = 0; k < 150; ++k)
            t << words[qsizetype(std::pow(u(rng), 3) * double(words.size() - 1))];
        texts << t.join(QLatin1Char(' '));
    }
    std::printf("%d texts of 150 words from %lld WordNet nouns\n", count, qint64(words.size()));

    std::vector<std::vector<float>> one, six;
    for (const bool warm : {false, true}) {
        SentenceEmbedding single, several;
        if (warm) {
            std::vector<std::vector<float>> scratch;
            embedAll(single, texts, 6, scratch);
            embedAll(several, texts, 6, scratch);
        }
        const double t1 = embedAll(single, texts, 1, one);
        const double t6 = embedAll(several, texts, 6, six);
        if (one != six) {
            std::printf("the vectors differ between 1 and 6 threads\n");
            return 1;
        }
        std::printf("%s word cache: 1 thread %.2f s (%.0f texts/s), 6 threads %.2f s (%.0f texts/s): %.1fx\n",
                    warm ? "warm" : "cold", t1, count / t1, t6, count / t6, t1 / t6);
    }
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("load average at the end: %.2f\n", load[0]);
    return 0;
}
