// The first meaning-search vector after the embedder has handed back its
// memory (the background pass's end), against the same vector with the word
// vectors and dictionary pages still held: the sentence embedder is warmed on
// 3,000 WordNet glosses, as a pass warms it on a library's texts, then each
// round times one query's vector warm, hands the memory back, and times it
// again. Prints the medians and the process's resident memory before and
// after the hand-back.
#include "Platform/SentenceEmbedding.h"
#include "Platform/SystemMemory.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

double millisecondsOf(const SentenceEmbedding& e, const QString& text)
{
    const auto t0 = std::chrono::steady_clock::now();
    const std::vector<float> v = e.vector(text);
    const auto t1 = std::chrono::steady_clock::now();
    if (v.empty())
        std::printf("no vector for %s\n", qPrintable(text));
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main()
{
    SystemMemory::keepFreedHeap(); // as the application does
    SystemMemory::shareThreadHeaps();
    const SentenceEmbedding e;
    QFile nouns(SentenceEmbedding::defaultWordNetFolder() + "/data.noun");
    if (!nouns.open(QIODevice::ReadOnly)) {
        std::printf("WordNet is not installed\n");
        return 1;
    }
    int texts = 0;
    while (!nouns.atEnd() && texts < 3000) {
        const QByteArray line = nouns.readLine();
        const qsizetype bar = line.indexOf('|');
        if (line.startsWith(' ') || bar < 0)
            continue;
        e.storedVector(QString::fromUtf8(line.mid(bar + 1)));
        ++texts;
    }
    const QStringList queries{"invoices from the plumber last winter", "photos of the harbour at night",
                              "tax return for the flat", "notes from the budget meeting",
                              "recipes with tomatoes and basil"};
    std::vector<double> warm, released;
    const qint64 before = SystemMemory::residentBytes();
    const size_t words = e.keptWords();
    qint64 after = 0;
    for (int round = 0; round < 5; ++round)
        for (const QString& q : queries) {
            e.vector(q);
            warm.push_back(millisecondsOf(e, q));
            e.releaseMemory();
            SystemMemory::returnFreedHeap();
            after = SystemMemory::residentBytes();
            released.push_back(millisecondsOf(e, q));
        }
    std::printf("texts embedded: %d, words kept: %zu\n", texts, words);
    std::printf("query vector, words and pages held: p50 %.3f ms, max %.3f ms (%zu)\n", median(warm),
                *std::max_element(warm.begin(), warm.end()), warm.size());
    std::printf("query vector, first after the hand-back: p50 %.3f ms, max %.3f ms (%zu)\n", median(released),
                *std::max_element(released.begin(), released.end()), released.size());
    std::printf("resident: %.1f MB held, %.1f MB after the hand-back\n", before / 1048576.0, after / 1048576.0);
    return 0;
}
