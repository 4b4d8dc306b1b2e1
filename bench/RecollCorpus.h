// The document corpus of the home-like tree, indexed by Korvane and by Recoll
// in the same run, for the benches that compare the two: where the corpus is,
// indexing it with the application's own path (the walk written through the
// store, then enrichment on the app's workers), a Recoll index of it in a
// configuration folder of its own, the words to ask both for, and the hit
// sets of each compared with the files whose text holds the word.
#pragma once

#include "Model/Enrichment/EnrichQueue.h"
#include "Model/Enrichment/EnrichRun.h"
#include "Model/Enrichment/EnrichText.h"
#include "Model/Scanning/FileScanner.h"
#include "Model/Store/SQLiteStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <vector>

namespace RecollCorpus {

// The corpus folder: `given`, else $BENCH_HOME/tree/Documents/corpus, else
// the generator's default place under $TMPDIR (or /tmp).
inline QString corpusFolder(const QString& given)
{
    if (!given.isEmpty())
        return QDir(given).absolutePath();
    QString home = qEnvironmentVariable("BENCH_HOME");
    if (home.isEmpty())
        home = qEnvironmentVariable("TMPDIR", QStringLiteral("/tmp")) + QStringLiteral("/bench-home");
    return home + QStringLiteral("/tree/Documents/corpus");
}

// Every regular file below `folder`, sorted.
inline QStringList filesUnder(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    out.sort();
    return out;
}

// Why the corpus cannot be compared, or nothing: the generator writes its
// PDFs as PostScript first and converts them with ps2pdf; PostScript left over
// means that step did not run (Korvane reads no PostScript).
inline QString corpusProblem(const QStringList& files)
{
    const auto ps = std::count_if(files.begin(), files.end(),
                                  [](const QString& f) { return f.endsWith(QLatin1String(".ps")); });
    if (ps == 0)
        return {};
    return QStringLiteral("%1 PostScript files not converted to PDF: convert them (ps2pdf NAME.ps NAME.pdf, then "
                          "remove NAME.ps) in a copy of the corpus and give it with --corpus")
        .arg(ps);
}

// The corpus folder (`given`, else the home tree's) and its files, or false
// after saying on standard error why it cannot be used.
inline bool openCorpus(const QString& given, QString& corpus, QStringList& files)
{
    corpus = corpusFolder(given);
    files = filesUnder(corpus);
    if (files.isEmpty()) {
        std::fprintf(stderr, "no corpus at %s: run shared/bench/gen_home_tree.py, or give --corpus\n",
                     qPrintable(corpus));
        return false;
    }
    if (const QString problem = corpusProblem(files); !problem.isEmpty()) {
        std::fprintf(stderr, "corpus %s: %s\n", qPrintable(corpus), qPrintable(problem));
        return false;
    }
    return true;
}

inline double loadAverage()
{
    double load[3] = {0, 0, 0};
    return getloadavg(load, 3) > 0 ? load[0] : -1;
}

// ---- Korvane ----------------------------------------------------------------

struct KorvaneRun {
    double scanSeconds = 0;
    double enrichSeconds = 0;
    qint64 files = 0;    // file rows the walk wrote
    qint64 enriched = 0; // outcomes of enrichment
};

// A fresh library in `data`: the corpus walked into it as a first scan does,
// then every file enriched as the app's queue does it (cursor batches of the
// queue's size for each worker, each on `width` workers, with the device's
// readers).
// The corpus walked into `store` (a fresh library) as a first scan does; the
// rows the walk wrote go to `run.files` and its time to `run.scanSeconds`.
inline void walkIntoLibrary(const QString& corpus, SQLiteStore& store, KorvaneRun& run)
{
    store.installFTSTriggers();
    store.markFTSBuilt();
    QElapsedTimer t;
    t.start();
    {
        FileScanner scanner;
        scanner.scan({corpus}, 100000, &store, 1, nullptr,
                     [&run](const ScanSnapshot& s) {
                         if (s.done)
                             run.files = s.files;
                     },
                     nullptr);
        scanner.waitForIdle();
        QCoreApplication::processEvents();
    }
    run.scanSeconds = double(t.nsecsElapsed()) / 1e9;
}

inline KorvaneRun indexWithKorvane(const QString& corpus, const QString& data, int width,
                                   const EnrichRun::Services& services)
{
    KorvaneRun run;
    QDir(data).removeRecursively();
    QDir().mkpath(data);
    SQLiteStore store(data);
    walkIntoLibrary(corpus, store, run);
    QElapsedTimer t;
    t.start();
    // As the queue's cursor job runs: batch after batch on the same workers,
    // the next fetched while the last files of the one before are saved.
    std::optional<qint64> afterMod;
    std::optional<qint64> afterRow;
    EnrichRun::enrichBatches(
        [&]() -> std::optional<QList<ScannedFile>> {
            const auto batch = store.enrichBatchChecked(afterMod, afterRow, {}, std::nullopt, std::nullopt,
                                                        EnrichText::enrichableExts(),
                                                        EnrichRun::batchFiles(EnrichQueue::kCursorBatch, width));
            if (!batch)
                return std::nullopt;
            if (!batch->empty()) {
                afterMod = qint64(batch->back().modified);
                afterRow = batch->back().id;
            }
            return QList<ScannedFile>(batch->begin(), batch->end());
        },
        store, false, width, services, [&](QList<EnrichRun::EnrichOutcome> outcomes) { run.enriched += outcomes.size(); });
    run.enrichSeconds = double(t.nsecsElapsed()) / 1e9;
    return run;
}

// Paths of the files whose content matches `word` in Korvane's content search.
inline QSet<QString> korvaneHits(SQLiteStore& store, const QString& word)
{
    QSet<QString> out;
    for (const ScannedFile& f : store.searchContent({word}, {}, std::nullopt, std::nullopt, 100000,
                                                    QStringLiteral("file.path")))
        out.insert(f.path);
    return out;
}

// ---- Recoll -----------------------------------------------------------------

class Recoll {
public:
    // A configuration folder `conf` whose only top folder is `corpus`.
    Recoll(const QString& corpus, const QString& conf) : m_conf(conf)
    {
        m_index = QStandardPaths::findExecutable(QStringLiteral("recollindex"));
        m_query = QStandardPaths::findExecutable(QStringLiteral("recollq"));
        QDir(conf).removeRecursively();
        QDir().mkpath(conf);
        QFile f(conf + QStringLiteral("/recoll.conf"));
        if (f.open(QIODevice::WriteOnly))
            f.write(QStringLiteral("topdirs = %1\nloglevel = 1\n").arg(corpus).toUtf8());
    }
    bool available() const { return !m_index.isEmpty() && !m_query.isEmpty(); }

    // A new index of the corpus (recollindex -z); its seconds, or none when it failed.
    std::optional<double> index() const
    {
        QDir(m_conf + QStringLiteral("/xapiandb")).removeRecursively();
        QProcess p;
        p.setProcessEnvironment(environment());
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer t;
        t.start();
        p.start(m_index, {QStringLiteral("-c"), m_conf, QStringLiteral("-z")});
        if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return std::nullopt;
        return double(t.nsecsElapsed()) / 1e9;
    }

    // The files `recollq -b` lists for `word`, without stem expansion (Korvane
    // matches words as written), and the milliseconds the query process took.
    QSet<QString> hits(const QString& word, double* ms = nullptr) const
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        QElapsedTimer t;
        t.start();
        p.start(m_query, {QStringLiteral("-c"), m_conf, QStringLiteral("-s"), QString(), QStringLiteral("-b"),
                          QStringLiteral("-n"), QStringLiteral("0"), word});
        p.waitForFinished(-1);
        if (ms)
            *ms = double(t.nsecsElapsed()) / 1e6;
        QSet<QString> out;
        for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
            if (line.startsWith("file://"))
                out.insert(QUrl::fromEncoded(line.trimmed()).toLocalFile());
        return out;
    }

private:
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("RECOLL_CONFDIR"), m_conf);
        return env;
    }
    QString m_conf;
    QString m_index;
    QString m_query;
};

// ---- The words asked for ------------------------------------------------------

// What each file of the corpus says, as a reader sees it: the words of its
// text (markup of HTML left out, PDF text read by `pdftotext`), lower-cased,
// and the words of its name.
struct Vocabulary {
    std::map<QString, QSet<QString>> filesOf; // word -> files whose text holds it
    QSet<QString> nameWords;                  // words of any file name
    QSet<QString> markupWords;                // words inside HTML tags
};

inline QStringList wordsOf(const QString& text)
{
    static const QRegularExpression word(QStringLiteral("[\\p{L}\\p{N}]+"));
    QStringList out;
    for (auto it = word.globalMatch(text); it.hasNext();)
        out << it.next().captured(0).toLower();
    return out;
}

inline Vocabulary readVocabulary(const QStringList& files)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    Vocabulary v;
    for (const QString& path : files) {
        const QFileInfo info(path);
        for (const QString& w : wordsOf(info.fileName()))
            v.nameWords.insert(w);
        QString text;
        const QString ext = info.suffix().toLower();
        if (ext == QLatin1String("pdf")) {
            QProcess p;
            p.start(QStringLiteral("pdftotext"), {QStringLiteral("-q"), path, QStringLiteral("-")});
            p.waitForFinished(-1);
            text = QString::fromUtf8(p.readAllStandardOutput());
        } else {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                text = QString::fromUtf8(f.readAll());
            if (ext == QLatin1String("html") || ext == QLatin1String("htm")) {
                for (auto it = tag.globalMatch(text); it.hasNext();)
                    for (const QString& w : wordsOf(it.next().captured(0)))
                        v.markupWords.insert(w);
                text.replace(tag, QStringLiteral(" "));
            }
        }
        for (const QString& w : wordsOf(text))
            v.filesOf[w].insert(path);
    }
    return v;
}

struct Word {
    QString word;
    QString kind; // "rare", "middling", "common", "marker"
    QSet<QString> expected;
};

// A few rare, middling and common words of the corpus, and its marker words.
// Left out: words of file names (Recoll finds a file by its name too), words
// of HTML markup (Korvane keeps an HTML file's text as written), and words that
// start a longer word of the corpus (Korvane's content search also matches a
// word as the start of a longer one): for the rest both must find exactly the
// files whose text holds the word.
inline std::vector<Word> pickWords(const Vocabulary& v, qsizetype documents)
{
    std::vector<std::pair<QString, qsizetype>> usable;
    for (auto it = v.filesOf.begin(); it != v.filesOf.end(); ++it) {
        const QString& w = it->first;
        if (w.size() < 4 || v.nameWords.contains(w) || v.markupWords.contains(w))
            continue;
        if (std::any_of(w.begin(), w.end(), [](QChar c) { return c.isDigit(); }))
            continue;
        auto next = std::next(it); // the words after w that start with it follow it directly
        if (next != v.filesOf.end() && next->first.startsWith(w))
            continue;
        usable.push_back({w, it->second.size()});
    }
    // Spread choice: every k-th of the words in a band of document counts.
    const auto band = [&](qsizetype lo, qsizetype hi, int n, const char* kind, std::vector<Word>& out) {
        std::vector<QString> in;
        for (const auto& [w, df] : usable)
            if (df >= lo && df <= hi)
                in.push_back(w);
        if (in.empty())
            return;
        const size_t step = std::max<size_t>(1, in.size() / size_t(n));
        for (size_t i = step / 2; i < in.size() && out.size() < size_t(n) + 100; i += step) {
            out.push_back({in[i], QLatin1String(kind), v.filesOf.at(in[i])});
            if (std::count_if(out.begin(), out.end(), [&](const Word& x) { return x.kind == QLatin1String(kind); })
                >= n)
                break;
        }
    };
    std::vector<Word> out;
    band(1, 3, 4, "rare", out);
    band(documents / 50, documents / 10, 2, "middling", out);
    // Common: the words in most documents.
    std::vector<std::pair<QString, qsizetype>> byCount = usable;
    std::stable_sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (size_t i = 0; i < byCount.size() && i < 3; ++i)
        out.push_back({byCount[i].first, QStringLiteral("common"), v.filesOf.at(byCount[i].first)});
    for (const char* marker : {"zeppelin", "quetzal"})
        if (v.filesOf.count(QLatin1String(marker)))
            out.push_back({QLatin1String(marker), QStringLiteral("marker"), v.filesOf.at(QLatin1String(marker))});
    return out;
}

// "same" when the two sets agree, else how they differ, with up to three
// files of each side, and for each the reason when one is known.
inline QString difference(const QString& word, const QSet<QString>& got, const QSet<QString>& want,
                          const Vocabulary& v)
{
    if (got == want)
        return QStringLiteral("same");
    const auto sample = [&](QSet<QString> s, const char* label) {
        QStringList names(s.begin(), s.end());
        names.sort();
        QStringList shown;
        for (const QString& n : names.mid(0, 3)) {
            QString why;
            if (wordsOf(QFileInfo(n).fileName()).contains(word))
                why = QStringLiteral(" (in its name)");
            else if (QFileInfo(n).suffix().toLower().startsWith(QLatin1String("htm")) && v.markupWords.contains(word))
                why = QStringLiteral(" (in its markup)");
            shown << QFileInfo(n).fileName() + why;
        }
        return QStringLiteral("%1 %2: %3").arg(s.size()).arg(QLatin1String(label), shown.join(QStringLiteral("; ")));
    };
    QStringList parts;
    const QSet<QString> extra = QSet<QString>(got).subtract(want);
    const QSet<QString> missing = QSet<QString>(want).subtract(got);
    if (!extra.isEmpty())
        parts << sample(extra, "more");
    if (!missing.isEmpty())
        parts << sample(missing, "missing");
    return parts.join(QStringLiteral(", "));
}

} // namespace RecollCorpus
