// Text extraction and indexing of the home-like tree's document corpus
// (2,000 documents: text, Markdown, HTML and PDF) against `recollindex`, and
// enrichment with one worker against the app's six.
//
// In paired rounds, in alternating order, each into a fresh index and each a
// fresh process timed from its start to its end, as a user waits for it:
//   - Korvane: this program started again as a child (`--index-child`) with
//     the heap setting the app starts with; it walks the corpus into a new
//     library as a first scan does, then enriches every document as the app's
//     queue does it (cursor batches, the device's readers: text, PDF through
//     the korvane-extract workers, entities, vectors, passages and the content
//     word index), with 6 workers and with 1. Loading WordNet, the city table
//     and the PDF module is part of its time, as it is part of the app's
//     first pass;
//   - `recollindex -z` with a configuration folder of its own whose only top
//     folder is the corpus.
// After each Korvane run its content search is asked for a few rare, middling
// and common words of the corpus, and after each Recoll run `recollq -b`: both
// must list exactly the files whose text holds the word.
//
// Each Korvane run also reports its enrichment writer's processor seconds per
// 1,000 documents, which a loaded machine hardly moves (six workers need six
// free cores; the rates do not say whether they had them). After the rounds one
// more run of each width goes under /usr/bin/time, its figures beside the
// bench's own timing of that process. The workers default to the app's width
// on this machine (EnrichRun::parallelWidth).
//
//   bench_enrich_corpus [--corpus DIR] [--rounds R] [--workers N]
//   bench_enrich_corpus [--corpus DIR] --only N [--data DIR]   # one Korvane run on N workers (for a profiler)
//   bench_enrich_corpus --index-child CORPUS DATA N            # what each round starts (for /usr/bin/time)
//   bench_enrich_corpus [--corpus DIR] --pass [--against BIN] [--rounds R]
//   bench_enrich_corpus --pass-child CORPUS DATA               # what each --pass round starts
//
// `--pass` times the app's own idle-time background pass instead: in each
// round a fresh process walks the corpus into a new library and runs the
// enrichment state's background pass over it (the user away, no model, the
// app's width and batches) until the pass says it is done. With `--against`
// another build of this program runs the same child in the same rounds, in
// alternating order (before and after a change; BIN must sit beside the
// korvane-extract helper, in build/bin, to read PDF text). Each child runs under
// /usr/bin/time; both timings are printed.
//
// The corpus is $BENCH_HOME/tree/Documents/corpus by default (made by
// shared/bench/gen_home_tree.py); it is only read.
#include "MachineLine.h"
#include "Percentile.h"
#include "RecollCorpus.h"

#include "Model/Enrichment/EnrichRun.h"
#include "Model/Enrichment/EnrichmentState.h"
#include "Model/Store/EnrichmentWriteTotals.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/IdleProbe.h"
#include "Platform/Settings.h"
#include "Platform/SystemMemory.h"
#include "Platform/TimerSource.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// Words whose hits differ from the files whose text holds them, with how.
QStringList wrongWords(const std::vector<RecollCorpus::Word>& words, const RecollCorpus::Vocabulary& vocabulary,
                       const std::function<QSet<QString>(const QString&)>& hits)
{
    QStringList out;
    for (const RecollCorpus::Word& w : words) {
        const QString d = RecollCorpus::difference(w.word, hits(w.word), w.expected, vocabulary);
        if (d != QLatin1String("same"))
            out << QStringLiteral("\"%1\": %2").arg(w.word, d);
    }
    return out;
}

// One Korvane run in a process of its own: the whole process timed from its
// start to its end, and the phases and counts the child printed.
struct ChildRun {
    bool ok = false;
    double seconds = 0; // the whole process
    RecollCorpus::KorvaneRun run;
    // The enrichment writer's transactions, saves, processor and wall seconds.
    long long transactions = 0;
    long long saves = 0;
    double writerCpu = 0;
    double writerWall = 0;
    // Under /usr/bin/time: its wall, user and system seconds and peak resident kB.
    double timeWall = 0;
    double timeUser = 0;
    double timeSystem = 0;
    long long timeMaxKB = 0;
};

ChildRun runIndexChild(const QString& corpus, const QString& data, int width, const QString& timeTool = {})
{
    ChildRun out;
    QProcess p;
    // Under GNU time its line goes to the error channel: read it there.
    p.setProcessChannelMode(timeTool.isEmpty() ? QProcess::ForwardedErrorChannel : QProcess::SeparateChannels);
    QStringList args{QStringLiteral("--index-child"), corpus, data, QString::number(width)};
    QString program = QCoreApplication::applicationFilePath();
    if (!timeTool.isEmpty()) {
        args.prepend(program);
        args.prepend(QStringLiteral("TIME %e %U %S %M"));
        args.prepend(QStringLiteral("-f"));
        program = timeTool;
    }
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return out;
    out.seconds = double(t.nsecsElapsed()) / 1e9;
    long long files = 0, enriched = 0;
    out.ok = std::sscanf(p.readAllStandardOutput().constData(),
                         "scan %lf enrich %lf files %lld enriched %lld writer %lld %lld %lf %lf", &out.run.scanSeconds,
                         &out.run.enrichSeconds, &files, &enriched, &out.transactions, &out.saves, &out.writerCpu,
                         &out.writerWall)
        == 8;
    out.run.files = files;
    out.run.enriched = enriched;
    if (!timeTool.isEmpty()) {
        const QByteArray err = p.readAllStandardError();
        const qsizetype at = err.lastIndexOf("TIME ");
        out.ok = out.ok && at >= 0
              && std::sscanf(err.constData() + at, "TIME %lf %lf %lf %lld", &out.timeWall, &out.timeUser,
                             &out.timeSystem, &out.timeMaxKB)
                     == 4;
    }
    return out;
}

// The user away for an hour: the idle rule lets the pass run throughout.
class AwayProbe : public IdleProbe {
public:
    std::optional<double> idleSeconds() const override { return 3600.0; }
};

// One background pass as the app runs it, over a fresh library of the corpus.
int passChild(const QString& corpus, const QString& data)
{
    QDir(data).removeRecursively();
    QDir().mkpath(data);
    auto store = std::make_shared<SQLiteStore>(data);
    RecollCorpus::KorvaneRun walk;
    RecollCorpus::walkIntoLibrary(corpus, *store, walk);
    Settings settings(data + QStringLiteral("/settings.json"));
    TimerSource timers;
    FeatureContext context;
    context.openStore = [store] { return store.get(); };
    context.shareStore = [store] { return store; };
    context.settings = &settings;
    context.timers = &timers;
    EnrichmentState::Services services;
    services.idleProbe = std::make_shared<AwayProbe>();
    services.scanning = [] { return false; };
    EnrichmentState enrich(context, services);
    QElapsedTimer t;
    t.start();
    QEventLoop loop;
    QObject::connect(&enrich, &EnrichmentState::bgRunningChanged, &loop, [&] {
        if (!enrich.bgRunning())
            loop.quit();
    });
    enrich.startBackgroundEnrich();
    if (enrich.bgRunning())
        loop.exec();
    const double pass = double(t.nsecsElapsed()) / 1e9;
    // The pass's last hop (its caches handed back) ends before the process does.
    QThreadPool::globalInstance()->waitForDone();
    const qint64 analysed = store->enrichedTotal();
    std::printf("scan %.6f pass %.6f files %lld enriched %lld remaining %lld\n", walk.scanSeconds, pass,
                static_cast<long long>(walk.files), static_cast<long long>(analysed),
                static_cast<long long>(enrich.bgRemaining()));
    return 0;
}

struct PassRun {
    bool ok = false;
    double seconds = 0; // the whole process, as this program timed it
    double scan = 0;
    double pass = 0;
    long long files = 0;
    long long enriched = 0;
    long long remaining = 0;
    double timeWall = 0; // under /usr/bin/time
    long long timeMaxKB = 0;
};

PassRun runPassChild(const QString& program, const QString& corpus, const QString& data)
{
    PassRun out;
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    const QStringList args{QStringLiteral("-f"), QStringLiteral("TIME %e %M"), program, QStringLiteral("--pass-child"),
                           corpus, data};
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("/usr/bin/time"), args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return out;
    out.seconds = double(t.nsecsElapsed()) / 1e9;
    const QByteArray err = p.readAllStandardError();
    // A build away from its extraction helper reads no PDF text: no comparison.
    if (err.contains("PDF text is unavailable")) {
        std::fprintf(stderr, "%s reads no PDF text here (it needs korvane-extract beside it)\n", qPrintable(program));
        return out;
    }
    const qsizetype at = err.lastIndexOf("TIME ");
    out.ok = std::sscanf(p.readAllStandardOutput().constData(), "scan %lf pass %lf files %lld enriched %lld remaining %lld",
                         &out.scan, &out.pass, &out.files, &out.enriched, &out.remaining)
                 == 5
          && at >= 0 && std::sscanf(err.constData() + at, "TIME %lf %lld", &out.timeWall, &out.timeMaxKB) == 2;
    return out;
}

// Paired rounds of the background pass: this build, and `other` when given.
int passRounds(const QString& corpus, qint64 corpusFiles, const QString& other, int rounds)
{
    QTemporaryDir tmp;
    const QString self = QCoreApplication::applicationFilePath();
    std::printf("load average at the start: %.2f\n", RecollCorpus::loadAverage());
    std::printf("%-6s %-10s %10s %10s %10s %12s %10s %9s %9s\n", "round", "build", "scan s", "pass s", "process s",
                "/usr/bin/time", "peak MB", "analysed", "left");
    std::vector<double> mine, theirs, ratios;
    bool all = true;
    const auto one = [&](int round, const QString& program, const char* name, std::vector<double>& into) {
        const PassRun r = runPassChild(program, corpus, tmp.path() + QStringLiteral("/pass"));
        if (!r.ok) {
            std::printf("%-6d %-10s the process failed\n", round, name);
            all = false;
            return;
        }
        into.push_back(r.pass);
        std::printf("%-6d %-10s %10.3f %10.3f %10.3f %12.2f %10.1f %9lld %9lld\n", round, name, r.scan, r.pass,
                    r.seconds, r.timeWall, double(r.timeMaxKB) / 1024, r.enriched, r.remaining);
        if (r.files != corpusFiles || r.enriched != corpusFiles || r.remaining != 0)
            all = false;
    };
    for (int round = 1; round <= rounds; ++round) {
        if (other.isEmpty() || round % 2) {
            one(round, self, "this", mine);
            if (!other.isEmpty())
                one(round, other, "other", theirs);
        } else {
            one(round, other, "other", theirs);
            one(round, self, "this", mine);
        }
        if (!other.isEmpty() && mine.size() == size_t(round) && theirs.size() == size_t(round))
            ratios.push_back(mine.back() / theirs.back());
    }
    std::printf("load average at the end: %.2f; %d rounds\n", RecollCorpus::loadAverage(), rounds);
    std::printf("background pass to done, this build: %.3f s (median)", median(mine));
    if (!other.isEmpty())
        std::printf("; the other build: %.3f s; this / other %.2fx (median of the rounds' ratios)", median(theirs),
                    median(ratios));
    std::printf("\n%s\n", all ? "every file analysed, none left" : "NOT every file analysed");
    return all ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && !std::strcmp(argv[1], "--pass-child")) {
        SystemMemory::keepFreedHeap();
        SystemMemory::shareThreadHeaps();
        QCoreApplication app(argc, argv);
        return passChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    if (argc == 5 && !std::strcmp(argv[1], "--index-child")) {
        // As the app sets it at start, before anything is allocated.
        SystemMemory::keepFreedHeap();
        SystemMemory::shareThreadHeaps();
        QCoreApplication app(argc, argv);
        const RecollCorpus::KorvaneRun r =
            RecollCorpus::indexWithKorvane(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                                           std::max(1, std::atoi(argv[4])), EnrichRun::Services::device());
        const EnrichmentWriteTotals::Totals w = EnrichmentWriteTotals::read();
        std::printf("scan %.6f enrich %.6f files %lld enriched %lld writer %lld %lld %.6f %.6f\n", r.scanSeconds,
                    r.enrichSeconds, static_cast<long long>(r.files), static_cast<long long>(r.enriched),
                    static_cast<long long>(w.transactions), static_cast<long long>(w.saves), double(w.cpuNanos) / 1e9,
                    double(w.wallNanos) / 1e9);
        return 0;
    }
    SystemMemory::keepFreedHeap();
    SystemMemory::shareThreadHeaps();
    QCoreApplication app(argc, argv);
    QString corpusArg;
    int rounds = 3;
    // As many workers as the app runs on this machine (outside low-memory mode, no model).
    int workers = EnrichRun::parallelWidth(false, false);
    int only = 0; // --only W: one Korvane run with W workers, nothing else (for a profiler)
    QString keep; // --data DIR: where that run's library goes (kept)
    bool pass = false; // --pass: the app's background pass instead
    QString against;   // --against BIN: another build's pass in the same rounds
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--corpus") && i + 1 < argc)
            corpusArg = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--workers") && i + 1 < argc)
            workers = std::max(2, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--only") && i + 1 < argc)
            only = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--data") && i + 1 < argc)
            keep = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--pass"))
            pass = true;
        else if (!std::strcmp(argv[i], "--against") && i + 1 < argc)
            against = QString::fromLocal8Bit(argv[++i]);
        else {
            std::fprintf(stderr, "usage: bench_enrich_corpus [--corpus DIR] [--rounds R] [--workers N] | --pass [--against BIN]\n");
            return 2;
        }
    }
    QString corpus;
    QStringList files;
    if (!RecollCorpus::openCorpus(corpusArg, corpus, files))
        return 1;
    printMachine();
    std::printf("corpus: %s, %lld files\n", qPrintable(corpus), qint64(files.size()));
    if (pass)
        return passRounds(corpus, files.size(), against, rounds);

    QTemporaryDir tmp;
    if (only > 0) {
        const RecollCorpus::KorvaneRun r =
            RecollCorpus::indexWithKorvane(corpus, keep.isEmpty() ? tmp.path() + QStringLiteral("/only") : keep, only,
                                           EnrichRun::Services::device());
        const EnrichmentWriteTotals::Totals w = EnrichmentWriteTotals::read();
        std::printf("Korvane, %d workers: scan %.3f s, enrich %.3f s, %.1f docs/s; writer %lld transactions, "
                    "%lld saves, %.3f CPU-s, %.3f s\n",
                    only, r.scanSeconds, r.enrichSeconds, double(files.size()) / (r.scanSeconds + r.enrichSeconds),
                    static_cast<long long>(w.transactions), static_cast<long long>(w.saves), double(w.cpuNanos) / 1e9,
                    double(w.wallNanos) / 1e9);
        return 0;
    }
    const RecollCorpus::Vocabulary vocabulary = RecollCorpus::readVocabulary(files);
    const std::vector<RecollCorpus::Word> words = RecollCorpus::pickWords(vocabulary, files.size());
    QStringList asked;
    for (const RecollCorpus::Word& w : words)
        asked << QStringLiteral("%1 (%2, %3 files)").arg(w.word, w.kind).arg(w.expected.size());
    std::printf("words asked: %s\n", qPrintable(asked.join(QStringLiteral(", "))));

    RecollCorpus::Recoll recoll(corpus, tmp.path() + QStringLiteral("/recoll"));
    if (!recoll.available())
        std::printf("recollindex or recollq not found: Recoll's column stays empty (apt-get install recoll)\n");

    std::vector<double> wide, one, rec;
    QStringList korvaneWrong, recollWrong;
    bool korvaneAll = true;
    std::printf("load average at the start: %.2f\n", RecollCorpus::loadAverage());
    // The writer's processor seconds per 1,000 documents, for each width: unlike
    // the rates, it hardly moves with the machine's load.
    std::vector<double> writerWide, writerOne;
    std::printf("%-6s %-28s %10s %10s %10s %8s %8s %12s\n", "round", "run (a process each)", "scan s", "enrich s",
                "process s", "docs/s", "writes", "writer cpu s");
    const auto korvane = [&](int round, int width, std::vector<double>& into) {
        const QString data = tmp.path() + QStringLiteral("/k%1").arg(width);
        QDir(data).removeRecursively();
        const ChildRun c = runIndexChild(corpus, data, width);
        if (!c.ok) {
            std::printf("%-6d Korvane, %d workers: the process failed\n", round, width);
            korvaneAll = false;
            return;
        }
        const RecollCorpus::KorvaneRun& r = c.run;
        into.push_back(double(files.size()) / c.seconds);
        (width == 1 ? writerOne : writerWide).push_back(c.writerCpu * 1000.0 / double(std::max<qint64>(1, r.enriched)));
        std::printf("%-6d Korvane, %d worker%-13s %10.3f %10.3f %10.3f %8.1f %8lld %12.3f\n", round, width,
                    width == 1 ? "" : "s", r.scanSeconds, r.enrichSeconds, c.seconds, into.back(), c.transactions,
                    c.writerCpu);
        if (r.files != files.size() || r.enriched != files.size())
            korvaneAll = false;
        SQLiteStore store(data);
        korvaneWrong << wrongWords(words, vocabulary,
                                   [&](const QString& w) { return RecollCorpus::korvaneHits(store, w); });
    };
    const auto recollRun = [&](int round) {
        if (!recoll.available())
            return;
        const auto secs = recoll.index();
        if (!secs) {
            std::printf("%-6d recollindex failed\n", round);
            return;
        }
        rec.push_back(double(files.size()) / *secs);
        std::printf("%-6d %-28s %10s %10s %10.3f %8.1f\n", round, "recollindex -z", "", "", *secs, rec.back());
        recollWrong << wrongWords(words, vocabulary, [&](const QString& w) { return recoll.hits(w); });
    };
    for (int round = 1; round <= rounds; ++round) {
        if (round % 2) {
            korvane(round, workers, wide);
            recollRun(round);
            korvane(round, 1, one);
        } else {
            korvane(round, 1, one);
            recollRun(round);
            korvane(round, workers, wide);
        }
    }
    korvaneWrong.removeDuplicates();
    recollWrong.removeDuplicates();

    // Ratios of the runs of one round (they ran side by side), then their median.
    const double k = median(wide);
    const double r = median(rec);
    const double k1 = median(one);
    std::vector<double> versusRecoll, versusOne;
    for (size_t i = 0; i < wide.size(); ++i) {
        if (i < rec.size())
            versusRecoll.push_back(wide[i] / rec[i]);
        if (i < one.size())
            versusOne.push_back(wide[i] / one[i]);
    }
    std::printf("\nload average at the end: %.2f; %d rounds; docs/s are medians, ratios the median of each "
                "round's own ratio\n",
                RecollCorpus::loadAverage(), rounds);
    std::printf("| work | Korvane | recollindex | ratio | answers |\n|---|---|---|---|---|\n");
    const QString agree = QStringLiteral("%1; %2 words, Korvane %3, Recoll %4")
                              .arg(korvaneAll ? "every file indexed" : "NOT every file indexed")
                              .arg(words.size())
                              .arg(korvaneWrong.isEmpty() ? "agrees with the text" : "DIFFERS")
                              .arg(!recoll.available()      ? "not run"
                                       : recollWrong.isEmpty() ? "agrees with the text"
                                                               : "DIFFERS");
    if (r > 0)
        std::printf("| text extraction and indexing, %lld documents | %.0f docs/s | %.0f docs/s | %.2fx | %s |\n",
                    qint64(files.size()), k, r, median(versusRecoll), qPrintable(agree));
    else
        std::printf("| text extraction and indexing, %lld documents | %.0f docs/s | - | - | %s |\n",
                    qint64(files.size()), k, qPrintable(agree));
    std::printf("| enrichment, %d workers against 1 | %.0f / %.0f docs/s | - | %.2fx | (same runs) |\n", workers, k, k1,
                median(versusOne));
    std::printf("enrichment writer: %.3f CPU-s per 1,000 documents with %d workers, %.3f with 1 (medians)\n",
                median(writerWide), workers, median(writerOne));

    // One more pair, each as the user would start it, under GNU time: its
    // wall time beside this program's own timing of the same process.
    const QString timeTool = QStringLiteral("/usr/bin/time");
    if (QFileInfo(timeTool).isExecutable()) {
        std::printf("whole process under /usr/bin/time (load %.2f):\n", RecollCorpus::loadAverage());
        for (const int width : {workers, 1}) {
            const QString data = tmp.path() + QStringLiteral("/t%1").arg(width);
            QDir(data).removeRecursively();
            const ChildRun c = runIndexChild(corpus, data, width, timeTool);
            if (!c.ok) {
                std::printf("  %d workers: the process failed\n", width);
                continue;
            }
            std::printf("  %d worker%s: /usr/bin/time %.2f s wall (%.2f user + %.2f system, %.1f MB peak), "
                        "the bench's timing of it %.3f s; its own phases (walk + enrichment) %.3f s\n",
                        width, width == 1 ? "" : "s", c.timeWall, c.timeUser, c.timeSystem, double(c.timeMaxKB) / 1024,
                        c.seconds, c.run.scanSeconds + c.run.enrichSeconds);
        }
    }
    for (const QString& w : korvaneWrong)
        std::printf("Korvane %s\n", qPrintable(w));
    for (const QString& w : recollWrong)
        std::printf("Recoll %s\n", qPrintable(w));
    return korvaneAll && korvaneWrong.isEmpty() && recollWrong.isEmpty() ? 0 : 1;
}
