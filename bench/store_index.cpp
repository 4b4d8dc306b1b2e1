// Index store benchmark: builds a synthetic index through the scan writer and
// times the first scan, an unchanged re-scan, a 3-letter name search (trigram
// index), a 2-word enriched-content search and opening the index again.
//
//   bench_store_index [rows] [--name-index-later] [--words50] [--scan-only]     (rows default 1000000)
//
// Names are drawn from a vocabulary of about 3,000 English nouns (taken from
// WordNet's noun index). With --words50 they come from 50 words only: a
// 3-letter fragment then matches tens of thousands of names, the worst case
// for an ordered name search.
//
// By default the name-index triggers are installed before the first scan, as
// for a new library. With --name-index-later the first scan runs without them
// and the name index is then built in one pass (buildFTS), as for a library
// indexed before the name index existed. --scan-only stops after the two scans.
//
// The database lives in a temporary folder and is removed at the end.
#include "Model/Store/SQLiteStore.h"
#include "Platform/SystemMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

const char* const kWords50[] = {
    "invoice", "report",  "holiday", "budget",  "scan",    "photo",   "draft",   "final",   "meeting", "notes",
    "contract", "summary", "beach",  "family",  "project", "design",  "sketch",  "letter",  "receipt", "backup",
    "archive", "export",  "music",   "video",   "lecture", "thesis",  "chapter", "recipe",  "garden",  "travel",
    "paris",   "berlin",  "tokyo",   "madrid",  "school",  "tax",     "salary",  "resume",  "poster",  "slides",
    "review",  "plan",    "weekly",  "monthly", "annual",  "client",  "vendor",  "order",   "quote",   "memo"};
const char* const kExts[] = {"pdf", "jpg", "png", "docx", "txt", "mp3", "mov", "xlsx", "md", "heic"};
const char* const kGroups[] = {"Documents", "Images", "Images", "Documents", "Documents",
                               "Audio",     "Video",  "Documents", "Documents", "Images"};

// Every twelfth noun of 4 to 9 lower-case letters in WordNet's index: about
// 3,000 words in a fixed order. Empty when WordNet is not installed.
QStringList wordNetNouns()
{
    QStringList out;
    QFile f(QStringLiteral("/usr/share/wordnet/index.noun"));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    int seen = 0;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine();
        if (line.startsWith(' '))
            continue; // licence header
        const QByteArray lemma = line.left(line.indexOf(' '));
        if (lemma.size() < 4 || lemma.size() > 9)
            continue;
        if (!std::all_of(lemma.begin(), lemma.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
            continue;
        if (seen++ % 12 == 0)
            out << QString::fromLatin1(lemma);
    }
    return out;
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() >= 3 ? QString::fromLatin1(parts[0] + ' ' + parts[1] + ' ' + parts[2]) : QStringLiteral("unknown");
}

// Bytes of this process's heap in use, in MB.
double heapInUseMb()
{
    return double(mallinfo2().uordblks) / 1e6;
}

struct Timing {
    double p50 = 0, p95 = 0;
};

Timing percentiles(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))]; };
    return {at(0.50), at(0.95)};
}

QString cpuModel()
{
    QFile f("/proc/cpuinfo");
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("model name"))
                return QString::fromUtf8(line.mid(line.indexOf(':') + 1).trimmed());
    return QStringLiteral("unknown");
}

std::vector<ScannedFile> makeEntries(qint64 rows, const QStringList& words)
{
    const int wordCount = int(words.size());
    std::mt19937 rng(42);
    std::vector<ScannedFile> out;
    out.reserve(size_t(rows));
    for (qint64 i = 0; i < rows; ++i) {
        const int e = int(rng() % 10);
        ScannedFile f;
        f.name = QStringLiteral("%1-%2-%3.%4")
                     .arg(words[int(rng() % wordCount)], words[int(rng() % wordCount)])
                     .arg(i)
                     .arg(QLatin1String(kExts[e]));
        f.path = QStringLiteral("/bench/vol%1/folder%2/%3").arg(i / 100000).arg((i / 1000) % 100).arg(f.name);
        f.ext = QLatin1String(kExts[e]);
        f.group = QLatin1String(kGroups[e]);
        f.size = qint64(rng() % 50000000);
        f.modified = 1500000000.0 + double(rng() % 200000000);
        f.accessed = f.modified;
        out.push_back(std::move(f));
    }
    return out;
}

// Times one scan of `entries`: rows per second of the write calls; `totalSec`
// gets the time with the finish (deletions, checkpoint, planner statistics and,
// after a first scan, the three indexes built again).
double scanRowsPerSecond(SQLiteStore& store, const std::vector<ScannedFile>& entries, qint64 scanId, double* totalSec)
{
    QElapsedTimer t;
    t.start();
    store.beginScan({QStringLiteral("/bench")}, scanId);
    for (const ScannedFile& f : entries)
        store.write(f);
    const double writeSec = double(t.nsecsElapsed()) / 1e9;
    store.finishScan(false);
    *totalSec = double(t.nsecsElapsed()) / 1e9;
    return double(entries.size()) / writeSec;
}

// Every tenth file gets an analysis row (summary and entities from the word list),
// written in one transaction on a connection of its own: set-up, not measured.
qint64 addAnalyses(const QString& dbPath, const std::vector<ScannedFile>& entries, const QStringList& words)
{
    const int wordCount = int(words.size());
    sqlite3* c = nullptr;
    sqlite3_open(dbPath.toUtf8().constData(), &c);
    sqlite3_busy_timeout(c, 10000);
    sqlite3_exec(c, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(c, "INSERT OR REPLACE INTO analysis(path,summary,entities,method,analyzed_at) VALUES(?,?,?,'Text',0)",
                       -1, &s, nullptr);
    std::mt19937 rng(7);
    qint64 n = 0;
    for (size_t i = 0; i < entries.size(); i += 10, ++n) {
        const QByteArray path = entries[i].path.toUtf8();
        const QByteArray summary = QStringLiteral("A %1 about the %2 for the %3 team")
                                       .arg(words[int(rng() % wordCount)], words[int(rng() % wordCount)],
                                            words[int(rng() % wordCount)])
                                       .toUtf8();
        const QByteArray entities =
            (words[int(rng() % wordCount)] + QLatin1Char('\n') + words[int(rng() % wordCount)]).toUtf8();
        sqlite3_reset(s);
        sqlite3_bind_text(s, 1, path.constData(), int(path.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, summary.constData(), int(summary.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 3, entities.constData(), int(entities.size()), SQLITE_TRANSIENT);
        sqlite3_step(s);
    }
    sqlite3_finalize(s);
    sqlite3_exec(c, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(c);
    return n;
}

template <class F>
Timing timeQueries(int count, F&& query, qint64* hits)
{
    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer t;
        t.start();
        *hits += query(i);
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return percentiles(ms);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SystemMemory::keepFreedHeap(); // as the application does
    SystemMemory::shareThreadHeaps();
    qint64 rows = 1000000;
    bool nameIndexLater = false;
    bool words50 = false;
    bool scanOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--name-index-later")
            nameIndexLater = true;
        else if (QByteArray(argv[i]) == "--words50")
            words50 = true;
        else if (QByteArray(argv[i]) == "--scan-only")
            scanOnly = true;
        else
            rows = QByteArray(argv[i]).toLongLong();
    }
    if (rows <= 0) {
        std::fprintf(stderr, "usage: bench_store_index [rows] [--name-index-later] [--words50] [--scan-only]\n");
        return 2;
    }
    QTemporaryDir dir;
    std::printf("machine: %d cores, %s, %s; SQLite %s\n", QThread::idealThreadCount(), qPrintable(cpuModel()),
                qPrintable(QSysInfo::prettyProductName()), sqlite3_libversion());
    QStringList words = words50 ? QStringList() : wordNetNouns();
    if (words.isEmpty()) {
        if (!words50)
            std::printf("WordNet's noun index not found: using the 50-word vocabulary\n");
        for (const char* w : kWords50)
            words << QLatin1String(w);
    }
    std::printf("rows: %lld; vocabulary: %lld words\n", rows, qint64(words.size()));
    std::printf("load average at start: %s\n", qPrintable(loadAverage()));

    const std::vector<ScannedFile> entries = makeEntries(rows, words);
    SQLiteStore store(dir.path());
    // A new index: the name-index triggers are in place before the first scan,
    // so the first scan pays for keeping file_fts current.
    if (!nameIndexLater) {
        store.installFTSTriggers();
        store.markFTSBuilt();
    }

    double total = 0;
    const auto printScan = [&](const char* what, double rowsPerSec) {
        const double writes = double(rows) / rowsPerSec;
        std::printf("%s: %10.0f rows/s (writes); finish %.1f s; %.1f s in all, %.0f rows/s with finish\n", what,
                    rowsPerSec, total - writes, total, double(rows) / total);
    };
    const double first = scanRowsPerSecond(store, entries, 1, &total);
    printScan(nameIndexLater ? "first scan (no name index)" : "first scan (name index kept up to date)", first);
    if (nameIndexLater) {
        QElapsedTimer t;
        t.start();
        store.buildFTS();
        std::printf("name index build: %.1f s (%.0f rows/s)\n", double(t.nsecsElapsed()) / 1e9,
                    double(rows) / (double(t.nsecsElapsed()) / 1e9));
    }
    const double again = scanRowsPerSecond(store, entries, 2, &total);
    printScan("unchanged re-scan", again);
    if (scanOnly) {
        std::printf("load average at end: %s\n", qPrintable(loadAverage()));
        return 0;
    }

    const qint64 analysed = addAnalyses(store.dbPath(), entries, words);
    std::printf("analysis rows: %lld; database %.0f MB\n", analysed, double(store.sizeBytes()) / 1e6);

    {
        // As the application does after a scan: the names kept for name search read again.
        // What they hold on the heap; the mapped database pages the read
        // touches are not counted.
        const double heapBefore = heapInUseMb();
        QElapsedTimer t;
        t.start();
        store.refreshKeptNames();
        std::printf("names kept in memory: read in %.2f s, %.1f MB more heap in use\n",
                    double(t.nsecsElapsed()) / 1e9, heapInUseMb() - heapBefore);
    }
    // Find's default order: newest first, ties by row id.
    const QString order = QStringLiteral("file.modified DESC, file.rowid DESC");
    std::mt19937 rng(3);
    qint64 hits = 0;
    QStringList fragments;
    for (int i = 0; i < 200; ++i) {
        const QString w = words[int(rng() % words.size())];
        fragments << w.mid(int(rng() % uint(w.size() - 2)), 3);
    }
    // Each answer's row ids, to be compared with the plain plan's below.
    std::vector<std::vector<qint64>> answers(200), plainAnswers(200);
    const auto ids = [](const std::vector<ScannedFile>& files) {
        std::vector<qint64> out;
        for (const ScannedFile& f : files)
            out.push_back(f.id);
        return out;
    };
    const Timing name = timeQueries(
        200,
        [&](int i) {
            const std::vector<ScannedFile> found = store.searchFTS({fragments[i]}, std::nullopt, std::nullopt, 1001, order);
            answers[size_t(i)] = ids(found);
            return qint64(found.size());
        },
        &hits);
    std::printf("name search (3-letter fragment, limit 1001):          p50 %.2f ms, p95 %.2f ms (%lld hits)\n",
                name.p50, name.p95, hits);

    // For comparison, the same fragments through the plain plan (every match
    // fetched and sorted) on a connection of the bench's own, with the same
    // cache as the store's read connection.
    sqlite3* plain = nullptr;
    sqlite3_open_v2(store.dbPath().toUtf8().constData(), &plain, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_exec(plain, "PRAGMA cache_size=-131072;", nullptr, nullptr, nullptr);
    const QByteArray plainSql = (QStringLiteral("SELECT %1 FROM file JOIN file_fts ON file_fts.rowid = file.rowid "
                                                "WHERE file_fts MATCH ?1 ORDER BY %2 LIMIT 1001")
                                     .arg(QLatin1String(SQLiteStore::selectCols), order))
                                    .toUtf8();
    hits = 0;
    const Timing plainName = timeQueries(
        200,
        [&](int i) {
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(plain, plainSql.constData(), -1, &s, nullptr);
            const QByteArray phrase = (QLatin1Char('"') + fragments[i] + QLatin1Char('"')).toUtf8();
            sqlite3_bind_text(s, 1, phrase.constData(), int(phrase.size()), SQLITE_TRANSIENT);
            std::vector<ScannedFile> found;
            while (sqlite3_step(s) == SQLITE_ROW)
                found.push_back(SQLiteStore::buildFile(s));
            sqlite3_finalize(s);
            plainAnswers[size_t(i)] = ids(found);
            return qint64(found.size());
        },
        &hits);
    sqlite3_close_v2(plain);
    std::printf("  the same, plain plan:                              p50 %.2f ms, p95 %.2f ms (%lld hits)\n",
                plainName.p50, plainName.p95, hits);
    qint64 equal = 0;
    for (size_t i = 0; i < answers.size(); ++i)
        equal += answers[i] == plainAnswers[i];
    std::printf("  answers equal to the plain plan's, row by row:    %lld of 200\n", equal);

    hits = 0;
    const Timing enriched = timeQueries(
        50,
        [&](int) {
            const QStringList terms{words[int(rng() % words.size())], words[int(rng() % words.size())]};
            return qint64(store.searchEnriched(terms, std::nullopt, std::nullopt, 1001, order).size());
        },
        &hits);
    std::printf("searchEnriched (2 words, limit 1001):              p50 %.2f ms, p95 %.2f ms (%lld hits)\n",
                enriched.p50, enriched.p95, hits);

    // What every start pays before the first screen: opening the index again
    // (here beside the open one, as a second launch would).
    std::vector<double> opens;
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer t;
        t.start();
        {
            SQLiteStore again(dir.path());
        }
        opens.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(opens.begin(), opens.end());
    std::printf("open the existing index:                          p50 %.1f ms, min %.1f ms (%zu opens)\n",
                opens[opens.size() / 2], opens.front(), opens.size());
    std::printf("load average at end: %s\n", qPrintable(loadAverage()));
    return 0;
}
