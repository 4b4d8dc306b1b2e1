// korvane-mcp over a synthetic index of 100,000 files, each nominated, analysed
// and embedded (the worst case for the meaning search): time from start to the
// initialize reply beside `sqlite3 <index> 'SELECT 1'` in paired rounds (the
// least a program answering from that index can cost), the first and second
// semantic_search of freshly started servers, and the median round trip of
// search_files and semantic_search. Targets: start ≤ 1.3× sqlite3, first
// semantic_search ≤ 150 ms, 20 ms, 150 ms; and the first semantic_search
// after the app's store wrote one vector (≤ 150 ms).
//
//   bench_mcp_server [files [home]]   (default 100000 files, a temporary home;
//                                      a given home keeps the index for profiling)
#include "bench/MachineLine.h"
#include "bench/McpChild.h"
#include "bench/Percentile.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/QuantisedVector.h"
#include "Platform/SentenceEmbedding.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Every word is plain lower-case ASCII, which lets the queries built from this table go into JSON
// unescaped and lets file names compare byte for byte. "garden" stands in it twice, so it is drawn
// about twice as often as the others.
const char* const kWords[] = {
    "invoice", "budget",   "garden",   "holiday", "contract", "meeting", "report",  "tax",     "recipe",
    "travel",  "photo",    "insurance", "lease",  "salary",   "project", "design",  "school",  "doctor",
    "car",     "repair",   "beach",    "mountain", "wedding", "birthday", "music",  "guitar",  "lesson",
    "bank",    "statement", "payment", "receipt", "quarterly", "annual", "plan",    "draft",   "letter",
    "kitchen", "renovation", "flight", "hotel",   "passport", "visa",    "garden",  "tomato",  "harvest",
    "dog",     "vet",      "bill",     "electric", "water",   "phone",   "internet", "course", "exam",
};
constexpr int kWordCount = int(sizeof kWords / sizeof *kWords);

// Builds pseudo-random text that depends on nothing but the seed and the word count. main relies
// on this twice: it rebuilds a file's name from its number when it replaces a vector, and it
// repeats the same meaning queries in separate phases.
QString sentence(unsigned seed, int words)
{
    QStringList out;
    for (int i = 0; i < words; ++i) {
        // The unsigned arithmetic wraps at 32 bits by design, and the word is picked from the high
        // bits because the low bits of such a generator repeat after short cycles. Seed 0 becomes
        // 12345, whose high half is 0, giving "invoice"; the next step gives 54236, and 54236 % 54
        // = 20 gives "beach".
        seed = seed * 1103515245u + 12345u;
        out << QString::fromLatin1(kWords[(seed >> 16) % kWordCount]);
    }
    return out.join(QLatin1Char(' '));
}

// Fills the index the app created with `count` nominated, analysed, embedded files.
void fillIndex(const QString& dbPath, int count)
{
    sqlite3* db = nullptr;
    // Opened without SQLITE_OPEN_CREATE, so the database file and its tables have to exist
    // already; main gets them by constructing an SQLiteStore first.
    sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // One transaction holds all the rows. Without it each insert would be committed on its own,
    // and building 100,000 files with several rows each would take far longer.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* file = nullptr;
    sqlite3_stmt* share = nullptr;
    sqlite3_stmt* analysis = nullptr;
    sqlite3_stmt* embedding = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO file(path,name,ext,grp,size,modified) VALUES(?,?,?,?,?,?)", -1, &file,
                       nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO mcp_exposure(path,allow_content,created_at) VALUES(?,1,0)", -1, &share,
                       nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO analysis(path,summary,entities,method,analyzed_at) VALUES(?,?,?,'text',0)",
                       -1, &analysis, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO embedding(path,dim,vec) VALUES(?,?,?)", -1, &embedding, nullptr);
    // The vectors' small copies, as the app writes them beside the floats;
    // KORVANE_BENCH_OLD_LAYOUT=1 leaves them out, as an index written before them.
    const bool smallCopies = qgetenv("KORVANE_BENCH_OLD_LAYOUT") != "1";
    // Prepared in both layouts but stepped only when the small copies are wanted, so an index in
    // the old layout simply has no rows added here.
    sqlite3_stmt* small = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO embedding_q8(path,q) VALUES(?,?)", -1, &small, nullptr);
    const SentenceEmbedding& model = SentenceEmbedding::shared();
    for (int i = 0; i < count; ++i) {
        // The number at the end keeps names unique although the two words repeat between files,
        // and it is what the rare-name searches look for. File 0 becomes "invoice-beach-0.txt".
        // main repeats this expression when it replaces a vector, so the two have to change
        // together.
        const QString name = sentence(unsigned(i) * 7919u, 2).replace(' ', '-') + QStringLiteral("-%1.txt").arg(i);
        // A thousand files share a folder: file 12345 goes to folder12. The common "/home/bench/"
        // prefix is also what main looks for to tell whether a reply lists any file.
        const QByteArray path =
            QStringLiteral("/home/bench/Library/folder%1/%2").arg(i / 1000).arg(name).toUtf8();
        const QByteArray nameUtf8 = name.toUtf8();
        // A different multiplier and offset from the name's seed, so the summary's twelve words do
        // not simply continue the two words of the name.
        const QString text = sentence(unsigned(i) * 104729u + 7u, 12);
        const QByteArray summary = text.toUtf8();
        const std::vector<float> vector = model.storedVector(text);
        const QByteArray blob = SentenceEmbedding::toBlob(vector);
        // SQLITE_STATIC makes SQLite keep the pointer without copying, so each buffer has to
        // outlive the step that reads it. These are locals of the loop body, and every statement
        // is bound anew before it is stepped in the next round.
        sqlite3_bind_text(file, 1, path.constData(), int(path.size()), SQLITE_STATIC);
        sqlite3_bind_text(file, 2, nameUtf8.constData(), int(nameUtf8.size()), SQLITE_STATIC);
        sqlite3_bind_text(file, 3, "txt", 3, SQLITE_STATIC);
        sqlite3_bind_text(file, 4, "documents", 9, SQLITE_STATIC);
        sqlite3_bind_int64(file, 5, 1000 + i);
        // Times rise by one minute per file, so the highest numbers are the newest: file 10 is 600
        // seconds newer than file 0.
        sqlite3_bind_int64(file, 6, 1600000000 + i * 60);
        sqlite3_step(file);
        sqlite3_reset(file);
        sqlite3_bind_text(share, 1, path.constData(), int(path.size()), SQLITE_STATIC);
        sqlite3_step(share);
        sqlite3_reset(share);
        sqlite3_bind_text(analysis, 1, path.constData(), int(path.size()), SQLITE_STATIC);
        sqlite3_bind_text(analysis, 2, summary.constData(), int(summary.size()), SQLITE_STATIC);
        sqlite3_bind_text(analysis, 3, "Alice\nParis", -1, SQLITE_STATIC);
        sqlite3_step(analysis);
        sqlite3_reset(analysis);
        sqlite3_bind_text(embedding, 1, path.constData(), int(path.size()), SQLITE_STATIC);
        sqlite3_bind_int(embedding, 2, SentenceEmbedding::kDimension);
        sqlite3_bind_blob(embedding, 3, blob.constData(), int(blob.size()), SQLITE_STATIC);
        sqlite3_step(embedding);
        sqlite3_reset(embedding);
        if (smallCopies) {
            // Encoded from the same floats as the blob above, so both stored forms describe one
            // vector.
            const QByteArray q = QuantisedVector::encode(vector);
            sqlite3_bind_text(small, 1, path.constData(), int(path.size()), SQLITE_STATIC);
            sqlite3_bind_blob(small, 2, q.constData(), int(q.size()), SQLITE_STATIC);
            sqlite3_step(small);
            sqlite3_reset(small);
        }
    }
    // Finalising a null statement does nothing, so one that failed to prepare needs no special
    // case. All of them have to go before the close, since sqlite3_close_v2 keeps a connection
    // alive while statements remain.
    for (sqlite3_stmt* st : {file, share, analysis, embedding, small})
        sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // What the application does once its first scan has finished: the name
    // index is built and marked as such.
    sqlite3_exec(db, "INSERT INTO file_fts(file_fts) VALUES('rebuild');"
                     "INSERT OR REPLACE INTO meta(key,value) VALUES('fts_built','1');",
                 nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
}

// Pastes args in as a finished JSON object and escapes nothing. That holds for the callers here,
// whose queries contain only lower-case letters, digits, spaces, dashes and dots.
std::string toolCall(int id, const char* name, const std::string& args)
{
    return "{\"jsonrpc\":\"2.0\",\"id\":" + std::to_string(id) + ",\"method\":\"tools/call\",\"params\":{\"name\":\""
        + name + "\",\"arguments\":" + args + "}}";
}

// Runs sqlite3 on the index with one statement and returns what it printed.
std::string runSqlite(const std::string& db, const char* sql)
{
    int out[2];
    // Close-on-exec keeps the child from inheriting the two pipe ends themselves. The copy that
    // dup2 makes as its standard output does not carry the flag and survives the exec.
    if (pipe2(out, O_CLOEXEC) != 0)
        std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    char* argv[] = {const_cast<char*>("sqlite3"), const_cast<char*>(db.c_str()), const_cast<char*>(sql), nullptr};
    pid_t pid = 0;
    // Found through PATH, so a sqlite3 command has to be installed.
    if (posix_spawnp(&pid, "sqlite3", &actions, nullptr, argv, environ) != 0)
        std::abort();
    // The parent's own write end is closed next, before any reading: while it stayed open, the
    // read loop would never see end of file and would hang after the child had exited.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char buf[4096];
    ssize_t n = 0;
    while ((n = ::read(out[0], buf, sizeof buf)) > 0)
        text.append(buf, size_t(n));
    ::close(out[0]);
    // The child is reaped only after its output has been drained, so it cannot block on a full
    // pipe while being waited for. Its exit status is not passed on; the caller notices a failure
    // by the text not being what it expects.
    int status = 0;
    waitpid(pid, &status, 0);
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    // atoi yields 0 for text that is not a number, and the lower bound turns that into 1. The
    // count is used as a divisor further down, so it must not be 0.
    const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    // The server is taken from the folder of the running benchmark, whatever the current directory
    // is, so both programs have to be built into the same place.
    const std::string exe =
        QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath().toStdString() + "/korvane-mcp";
    QTemporaryDir tempHome;
    const QString home = argc > 2 ? QDir(QString::fromLocal8Bit(argv[2])).absolutePath() : tempHome.path();
    QDir().mkpath(home);
    // Set before the store is made or a server started, so a data folder looked up through these
    // variables lies in the benchmark's home and not in the user's.
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + "/.local/share").toLocal8Bit());
    printMachine();

    const auto built = Clock::now();
    QString dbPath;
    {
        // A home given on the command line may hold the index of an earlier run. It is removed and
        // built again each time, so the inserts meet empty tables and the row numbers start at 1.
        QFile::remove(home + "/.local/share/Korvane/korvane.sqlite");
        SQLiteStore store(home + "/.local/share");
        dbPath = store.dbPath();
    }
    // Runs after the block above has destroyed the store, so the bulk load does not compete with
    // the store's own connection.
    fillIndex(dbPath, files);
    std::printf("index: %d files, each nominated, analysed and embedded%s (%.1f s to build, %.0f MB)\n", files,
                qgetenv("KORVANE_BENCH_OLD_LAYOUT") == "1" ? ", without the small copies" : "",
                ms(Clock::now() - built) / 1000, double(QFileInfo(dbPath).size()) / 1e6);

    const std::string initialize =
        R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})";
    // Paired, alternating which goes first: the helper up to its initialize
    // reply, and sqlite3 up to its answer to one statement on the same index.
    std::vector<double> starts, sqliteStarts, startRatios;
    const std::string dbFile = QFile::encodeName(dbPath).toStdString();
    for (int run = 0; run < 60; ++run) {
        double mine = 0;
        double theirs = 0;
        const auto helper = [&] {
            const auto t0 = Clock::now();
            // Created after the clock has started, so launching the process counts. The child is
            // destroyed at the end of the lambda, after the time has been stored, so its shutdown
            // does not.
            Child child(exe);
            if (child.request(initialize).find("\"protocolVersion\":\"2025-06-18\"") == std::string::npos)
                std::abort();
            mine = ms(Clock::now() - t0);
        };
        const auto sqlite = [&] {
            const auto t0 = Clock::now();
            // The command prints the value and a newline; anything else, including nothing at all
            // when it could not run, ends the benchmark. The time covers the process up to its
            // exit, since runSqlite waits for it.
            if (runSqlite(dbFile, "SELECT 1") != "1\n")
                std::abort();
            theirs = ms(Clock::now() - t0);
        };
        if (run % 2 == 0) {
            helper();
            sqlite();
        } else {
            sqlite();
            helper();
        }
        // Rounds 0 to 3 are dropped, which leaves 56 pairs.
        if (run >= 4) { // warm-up
            starts.push_back(mine);
            sqliteStarts.push_back(theirs);
            startRatios.push_back(mine / theirs);
        }
    }

    // A freshly started server asked for a meaning search right after its
    // initialize reply, then once more: both answers must be the same.
    std::vector<double> freshFirst, freshSecond;
    for (int run = 0; run < 8; ++run) {
        Child child(exe);
        child.request(initialize);
        // One string serves both calls, id included, because the replies are compared whole and a
        // different id would make them differ. No run is dropped as warm-up here: the cold first
        // call is the thing measured.
        const std::string call = toolCall(2, "semantic_search", "{\"query\":\"garden tomato harvest\"}");
        auto t0 = Clock::now();
        const std::string first = child.request(call);
        freshFirst.push_back(ms(Clock::now() - t0));
        t0 = Clock::now();
        const std::string second = child.request(call);
        freshSecond.push_back(ms(Clock::now() - t0));
        if (first.find("similarity") == std::string::npos || first != second)
            std::abort();
    }

    // This one server answers all the remaining searches, so what it keeps in memory carries over
    // from phase to phase and the order of the phases matters.
    Child mcp(exe);
    mcp.request(initialize);
    std::vector<double> searches;
    for (int i = 0; i < 60; ++i) {
        // 7 shares no factor with the 54 words, so the first 54 rounds use each entry once. Longer
        // words are cut, "renovation" to "renov", while "tax" stays whole.
        const std::string query = std::string(kWords[(i * 7) % kWordCount]).substr(0, 5);
        const auto t0 = Clock::now();
        mcp.request(toolCall(100 + i, "search_files", "{\"query\":\"" + query + "\"}"));
        if (i >= 5) // warm-up
            searches.push_back(ms(Clock::now() - t0));
    }
    // A rare name (one file's number) and an absent one, each checked: the
    // rare one finds exactly its file, the absent one nothing.
    std::vector<double> rare, absent;
    for (int i = 0; i < 45; ++i) {
        const int n = (i * 7919) % files;
        // The dash and the extension fence the number in: "-2947.txt" does not occur in a name
        // ending in "-12947.txt", so just one file matches.
        const std::string fragment = "-" + std::to_string(n) + ".txt";
        auto t0 = Clock::now();
        std::string reply = mcp.request(toolCall(400 + i, "search_files", "{\"query\":\"" + fragment + "\"}"));
        const double rareMs = ms(Clock::now() - t0);
        if (reply.find(fragment) == std::string::npos)
            std::abort();
        // No word in the table contains "qzx", and the rest of a name is digits, dashes and "txt",
        // so this can match nothing.
        const std::string missing = "qzx" + std::to_string(i);
        t0 = Clock::now();
        reply = mcp.request(toolCall(500 + i, "search_files", "{\"query\":\"" + missing + "\"}"));
        const double absentMs = ms(Clock::now() - t0);
        if (reply.find("/home/bench/") != std::string::npos)
            std::abort();
        if (i >= 5) {
            rare.push_back(rareMs);
            absent.push_back(absentMs);
        }
    }
    // The first call after a change reads the vectors; later ones find them kept.
    std::vector<double> firstCalls;
    // Sends the same fifteen queries on each call, so the runs before and after the nominations
    // shrink are comparable. It returns the times from the third query on; the first goes to
    // firstCalls instead, and the second is counted nowhere.
    auto meaningSearch = [&](int idBase) {
        std::vector<double> times;
        for (int i = 0; i < 15; ++i) {
            const std::string query = sentence(unsigned(i) * 31u + 3u, 4).toStdString();
            const auto t0 = Clock::now();
            const std::string reply =
                mcp.request(toolCall(idBase + i, "semantic_search", "{\"query\":\"" + query + "\"}"));
            if (reply.find("similarity") == std::string::npos)
                std::abort();
            if (i == 0)
                firstCalls.push_back(ms(Clock::now() - t0));
            if (i >= 2)
                times.push_back(ms(Clock::now() - t0));
        }
        return times;
    };
    const std::vector<double> meanings = meaningSearch(200);
    // The answers of the meaning searches, to compare across versions
    // (KORVANE_BENCH_ANSWERS=<file>): the ranked paths and scores of each query.
    if (const QByteArray answers = qgetenv("KORVANE_BENCH_ANSWERS"); !answers.isEmpty()) {
        QFile out(QString::fromLocal8Bit(answers));
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            for (int i = 0; i < 15; ++i) {
                // The seeds of meaningSearch again, with fixed ids, so files from two runs can be
                // compared directly. This happens before any vector is replaced, so the answers
                // belong to the index as it was built.
                const std::string query = sentence(unsigned(i) * 31u + 3u, 4).toStdString();
                out.write(QByteArray::fromStdString(query + "\n"
                                                     + mcp.request(toolCall(600 + i, "semantic_search",
                                                                            "{\"query\":\"" + query + "\"}"))
                                                     + "\n"));
            }
    }
    // Another connection, the app's store as enrichment writes, replaces one
    // file's vector between two calls: the next call finds its kept vectors
    // out of date.
    std::vector<double> afterWrite;
    {
        SQLiteStore writer(home + "/.local/share");
        const SentenceEmbedding& model = SentenceEmbedding::shared();
        for (int i = 0; i < 9; ++i) {
            // With 100,000 files this picks nine different ones: 11, 7930, 15849 and so on.
            const int n = (i * 7919 + 11) % files;
            // Has to equal the path fillIndex stored, character for character, or the vector would
            // be saved under a path that belongs to no file.
            const QString path = QStringLiteral("/home/bench/Library/folder%1/%2")
                                     .arg(n / 1000)
                                     .arg(sentence(unsigned(n) * 7919u, 2).replace(' ', '-')
                                          + QStringLiteral("-%1.txt").arg(n));
            // The write finishes before the clock starts, so only the server's catching up and its
            // search are timed.
            writer.saveEmbedding(path, model.storedVector(sentence(unsigned(i) * 977u + 5u, 12)));
            const std::string query = sentence(unsigned(i) * 53u + 1u, 4).toStdString();
            const auto t0 = Clock::now();
            const std::string reply =
                mcp.request(toolCall(700 + i, "semantic_search", "{\"query\":\"" + query + "\"}"));
            if (reply.find("similarity") == std::string::npos)
                std::abort();
            if (i >= 1)
                afterWrite.push_back(ms(Clock::now() - t0));
        }
    }
    // The usual case: a tenth of the library nominated.
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // Keeps row numbers 10, 20, 30 and so on. They were handed out from 1 without gaps, so exactly
    // files / 10 nominations remain, the figure printed below. It comes after the write phase,
    // whose results are reported for all files nominated.
    sqlite3_exec(db, "DELETE FROM mcp_exposure WHERE rowid % 10 <> 0", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
    const std::vector<double> tenth = meaningSearch(300);

    std::printf("start to initialize reply: p50 %.2f ms, min %.2f ms; sqlite3 'SELECT 1' p50 %.2f ms, min %.2f ms; "
                "ratio p50 %.2f× (target 1.3×, %zu paired runs)\n",
                percentile(starts, 0.5), percentile(starts, 0), percentile(sqliteStarts, 0.5),
                percentile(sqliteStarts, 0), percentile(startRatios, 0.5), starts.size());
    std::printf("semantic_search of a fresh server: first p50 %.1f ms, max %.1f ms (target 150 ms); second p50 %.1f "
                "ms; answers the same (%zu servers, %d files nominated)\n",
                percentile(freshFirst, 0.5), percentile(freshFirst, 1), percentile(freshSecond, 0.5),
                freshFirst.size(), files);
    std::printf("search_files:              p50 %.1f ms, p90 %.1f ms (target 20 ms, %zu calls)\n",
                percentile(searches, 0.5), percentile(searches, 0.9), searches.size());
    std::printf("search_files, rare name:   p50 %.1f ms, p95 %.1f ms (target 5 ms, %zu calls)\n",
                percentile(rare, 0.5), percentile(rare, 0.95), rare.size());
    std::printf("search_files, absent name: p50 %.1f ms, p95 %.1f ms (target 5 ms, %zu calls)\n",
                percentile(absent, 0.5), percentile(absent, 0.95), absent.size());
    std::printf("semantic_search:           p50 %.1f ms, p90 %.1f ms (target 150 ms, %zu calls, all %d files "
                "nominated)\n",
                percentile(meanings, 0.5), percentile(meanings, 0.9), meanings.size(), files);
    std::printf("semantic_search:           p50 %.1f ms, p90 %.1f ms (%zu calls, %d files nominated)\n",
                percentile(tenth, 0.5), percentile(tenth, 0.9), tenth.size(), files / 10);
    // meaningSearch ran twice and added one entry each time, so index 0 belongs to the full set
    // and index 1 to the tenth.
    std::printf("semantic_search, first call after a change: %.1f ms (%d nominated), %.1f ms (%d nominated)\n",
                firstCalls[0], files, firstCalls[1], files / 10);
    std::printf("semantic_search, first call after another connection wrote one vector: p50 %.1f ms, max %.1f ms "
                "(target 150 ms, %zu writes, %d nominated)\n",
                percentile(afterWrite, 0.5), percentile(afterWrite, 1), afterWrite.size(), files);
    // Starts at zero, so if getloadavg fails the line still prints defined values.
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("load average at the end: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    // The targets are only printed, so missing one does not change the exit code. A wrong answer
    // has already ended the program through std::abort.
    return 0;
}
