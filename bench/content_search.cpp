// Content search on the home-like tree's document corpus against Recoll.
//
// The corpus (2,000 documents: text, Markdown, HTML and PDF) is indexed once
// with Korvane's own path (the walk written through the store, then
// enrichment with the device's readers, which fills the content word index)
// and once with `recollindex` (a configuration folder of its own whose only
// top folder is the corpus). Then, in paired rounds, the same words, a few
// rare, middling and common ones chosen from the corpus, are asked of
// Korvane's content search in process (SQLiteStore::searchContent, and Find's
// whole search) and of `recollq -b` (a process per query, no stem
// expansion). Each tool's files are compared with the files whose text holds
// the word, and with each other.
//
//   bench_content_search [--corpus DIR] [--rounds R]
//
// The corpus is $BENCH_HOME/tree/Documents/corpus by default (made by
// shared/bench/gen_home_tree.py); it is only read.
#include "MachineLine.h"
#include "RecollCorpus.h"

#include "Model/Search/SearchPipeline.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/SystemMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

double percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SystemMemory::keepFreedHeap(); // as the application does
    SystemMemory::shareThreadHeaps();
    QString corpusArg;
    int rounds = 5;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--corpus") && i + 1 < argc)
            corpusArg = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: bench_content_search [--corpus DIR] [--rounds R]\n");
            return 2;
        }
    }
    QString corpus;
    QStringList files;
    if (!RecollCorpus::openCorpus(corpusArg, corpus, files))
        return 1;
    printMachine();
    std::printf("corpus: %s, %lld files\n", qPrintable(corpus), qint64(files.size()));

    QTemporaryDir tmp;
    const RecollCorpus::Vocabulary vocabulary = RecollCorpus::readVocabulary(files);
    const std::vector<RecollCorpus::Word> words = RecollCorpus::pickWords(vocabulary, files.size());

    const QString data = tmp.path() + QStringLiteral("/korvane");
    const RecollCorpus::KorvaneRun indexed =
        RecollCorpus::indexWithKorvane(corpus, data, 6, EnrichRun::Services::device());
    std::printf("Korvane index: %lld files walked, %lld enriched in %.2f s\n", indexed.files, indexed.enriched,
                indexed.scanSeconds + indexed.enrichSeconds);
    RecollCorpus::Recoll recoll(corpus, tmp.path() + QStringLiteral("/recoll"));
    std::optional<double> recollSecs;
    if (recoll.available())
        recollSecs = recoll.index();
    if (recollSecs)
        std::printf("Recoll index: %.2f s\n", *recollSecs);
    else
        std::printf("Recoll: %s; its columns stay empty\n",
                    recoll.available() ? "recollindex failed" : "not installed (apt-get install recoll)");

    SQLiteStore store(data);
    const QString order = SearchPipeline::orderSQL(SortField::modified, false);
    struct Times {
        std::vector<double> korvane, find, recoll;
    };
    std::vector<Times> times(words.size());
    std::vector<QSet<QString>> ours(words.size()), theirs(words.size());
    for (size_t i = 0; i < words.size(); ++i) // pages read once
        RecollCorpus::korvaneHits(store, words[i].word);
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < words.size(); ++i) {
            const QString& w = words[i].word;
            const auto inProcess = [&] {
                QElapsedTimer t;
                t.start();
                ours[i] = RecollCorpus::korvaneHits(store, w);
                times[i].korvane.push_back(double(t.nsecsElapsed()) / 1e6);
                SearchPipeline::Query query;
                query.text = w;
                query.ftsReady = true;
                query.order = order;
                t.restart();
                SearchPipeline::runSearch(store, query);
                times[i].find.push_back(double(t.nsecsElapsed()) / 1e6);
            };
            const auto recollq = [&] {
                if (!recollSecs)
                    return;
                double ms = 0;
                theirs[i] = recoll.hits(w, &ms);
                times[i].recoll.push_back(ms);
            };
            if ((round + int(i)) % 2) {
                inProcess();
                recollq();
            } else {
                recollq();
                inProcess();
            }
        }
    }

    std::printf("\nload average at the end: %.2f; %d rounds per word, p50 of each\n", RecollCorpus::loadAverage(),
                rounds);
    std::printf("%-14s %-9s %6s %8s %8s %12s %12s %12s %7s  %s\n", "word", "kind", "text", "Korvane", "Recoll",
                "content ms", "Find ms", "recollq ms", "ratio", "answers");
    bool allAgree = true;
    std::vector<double> ratios;
    QStringList differences;
    for (size_t i = 0; i < words.size(); ++i) {
        const RecollCorpus::Word& w = words[i];
        const double k = percentile(times[i].korvane, 0.5);
        const double f = percentile(times[i].find, 0.5);
        const double r = percentile(times[i].recoll, 0.5);
        const bool agree = ours[i] == w.expected && (!recollSecs || theirs[i] == w.expected);
        allAgree = allAgree && agree;
        if (r > 0)
            ratios.push_back(k / r);
        std::printf("%-14s %-9s %6lld %8lld %8s %12.2f %12.2f %12s %7s  %s\n", qPrintable(w.word), qPrintable(w.kind),
                    qint64(w.expected.size()), qint64(ours[i].size()),
                    recollSecs ? qPrintable(QString::number(theirs[i].size())) : "-", k, f,
                    r > 0 ? qPrintable(QString::number(r, 'f', 2)) : "-",
                    r > 0 ? qPrintable(QString::number(k / r, 'f', 3)) : "-", agree ? "same files" : "DIFFER");
        if (ours[i] != w.expected)
            differences << QStringLiteral("Korvane \"%1\": %2")
                               .arg(w.word, RecollCorpus::difference(w.word, ours[i], w.expected, vocabulary));
        if (recollSecs && theirs[i] != w.expected)
            differences << QStringLiteral("Recoll \"%1\": %2")
                               .arg(w.word, RecollCorpus::difference(w.word, theirs[i], w.expected, vocabulary));
    }
    for (const QString& d : differences)
        std::printf("%s\n", qPrintable(d));
    std::printf("\n| work | Korvane | recollq | ratio | answers |\n|---|---|---|---|---|\n");
    if (!ratios.empty()) {
        const auto [lo, hi] = std::minmax_element(ratios.begin(), ratios.end());
        std::vector<double> k, r;
        for (const Times& t : times) {
            k.push_back(percentile(t.korvane, 0.5));
            r.push_back(percentile(t.recoll, 0.5));
        }
        std::printf("| content query, %zu words of the corpus (in process against a recollq process) | %.2f-%.2f ms "
                    "| %.1f-%.1f ms | %.2f-%.2fx | %s |\n",
                    words.size(), *std::min_element(k.begin(), k.end()), *std::max_element(k.begin(), k.end()),
                    *std::min_element(r.begin(), r.end()), *std::max_element(r.begin(), r.end()), *lo, *hi,
                    allAgree ? "same files for every word" : "DIFFER (above)");
    }
    return allAgree ? 0 : 1;
}
