// First scan and unchanged re-scan against the tools people compare them with.
//
// Generates a home-shaped tree (nested documents, photos, music and code
// folders, hidden settings and caches, `node_modules` and `.git` folders that
// the walk skips, mixed sparse sizes, 2,000 documents with real text), or takes
// a folder, and then in alternating rounds times, each in a child process of
// its own under GNU time (`/usr/bin/time -f %M`), which reads every tool's
// peak memory the same way:
//   - the application's scan path: the index opened from disk, the name index
//     kept up to date by its triggers as for a new library, the walk written
//     through the store (first scan into a fresh index, then an unchanged
//     re-scan of the same index);
//   - `find <tree> -printf "%y %s %T@ %p\n"` over the whole tree (what a user
//     runs), and with a plain prune of the folders the scan leaves unentered
//     (hidden entries and the skipped folder names, tested on folders);
//   - plocate's `updatedb` of the same tree (when installed), as an ordinary
//     user into a database of its own (`-o`, `-l 0`), a fresh one every round
//     (given its last database, updatedb reuses the listings of unchanged
//     folders, which a first scan cannot);
//   - find's listing of exactly the entries the scan keeps (every skip rule as
//     a test on every entry), for the count check only: its many name tests
//     make it slower than either find above, so it is no reference for time.
// After every scan the index is compared with the disk: the same file paths
// with the same sizes as a plain walk under the scan's skip rules, and the
// same number of files and bytes as find's listing of the walked set.
//
//   bench_scan_compare --tree /work/bench-home/tree [--rounds R] [--keep]
//   bench_scan_compare [--files N] [--rounds R]   (a generated tree)
//
// The child mode (`--scan-child TREE DATA first|again [FRAGMENT]`) is the
// program itself; with a fragment it also times a name search for it at the
// end's report and once every index is built.
#include "Model/Scanning/FileScanner.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/SystemMemory.h"

#include "MachineLine.h"
#include "WalkedSet.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <string_view>
#include <fcntl.h>
#include <map>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// ---- the child: one scan through the application's path ----------------

// One name search as Find makes it (limit 1001, newest first), in milliseconds.
double timedNameSearch(SQLiteStore& store, const QString& fragment, qint64* found)
{
    QElapsedTimer t;
    t.start();
    const std::vector<ScannedFile> rows =
        store.searchFTS({fragment}, std::nullopt, std::nullopt, 1001, QStringLiteral("file.modified DESC, file.rowid DESC"));
    *found = qint64(rows.size());
    return t.nsecsElapsed() / 1e6;
}

int scanChild(const QString& tree, const QString& data, bool first, const QString& searchAtReport)
{
    QElapsedTimer total;
    total.start();
    SQLiteStore store(data);
    if (first) {
        // A new library: the name index's triggers exist before the first scan.
        store.installFTSTriggers();
        store.markFTSBuilt();
    }
    FileScanner scanner;
    QElapsedTimer walk;
    walk.start();
    qint64 files = 0;
    double doneSecs = -1;
    // With a fragment: a name search at the report, where the user meets the
    // rows first, and again once every index is built.
    double searchAtDoneMs = -1, searchAtIdleMs = -1;
    qint64 foundAtDone = 0, foundAtIdle = 0;
    // The end is reported on this thread, as the application's screens get
    // it: from then on the rows are committed and found by name. The indexes
    // that only speed reads up are built after it; waitForIdle waits for them.
    scanner.scan({tree}, 80000, &store, first ? 1 : 2, nullptr,
                 [&](const ScanSnapshot& s) {
                     if (s.done) {
                         files = s.files;
                         doneSecs = walk.nsecsElapsed() / 1e9;
                     }
                 },
                 nullptr);
    while (doneSecs < 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!searchAtReport.isEmpty())
        searchAtDoneMs = timedNameSearch(store, searchAtReport, &foundAtDone);
    scanner.waitForIdle();
    const double idleSecs = walk.nsecsElapsed() / 1e9;
    QCoreApplication::processEvents();
    if (!searchAtReport.isEmpty())
        searchAtIdleMs = timedNameSearch(store, searchAtReport, &foundAtIdle);
    // Until reported done (from the store's opening), until every index is
    // built (from the store's opening), the process's own time to there, files.
    const double opened = total.nsecsElapsed() / 1e9 - idleSecs;
    std::printf("%.4f %.4f %.4f %lld\n", opened + doneSecs, opened + idleSecs, total.nsecsElapsed() / 1e9,
                static_cast<long long>(files));
    if (!searchAtReport.isEmpty())
        std::printf("name search for \"%s\": at the report %.1f ms (%lld rows), every index built %.1f ms (%lld rows)\n",
                    qPrintable(searchAtReport), searchAtDoneMs, static_cast<long long>(foundAtDone), searchAtIdleMs,
                    static_cast<long long>(foundAtIdle));
    return 0;
}

// ---- running a child and reading its time and peak memory ----------------

// ---- the tree --------------------------------------------------------------

const char* const kWords[] = {"invoice", "report",  "holiday", "budget",  "draft",    "meeting", "notes",
                              "contract", "summary", "family", "project", "design",   "letter",  "receipt",
                              "travel",  "paris",   "berlin",  "tax",     "resume",   "slides",  "review",
                              "minutes", "plan",    "offer",   "school",  "garden",   "kitchen", "wedding",
                              "lease",   "payslip", "quote",   "agenda",  "proposal", "thesis",  "recipe"};
const char* const kArtists[] = {"Nina Simone", "Radiohead", "Miles Davis", "Björk",    "Daft Punk", "Nick Drake",
                                "Portishead",  "Sade",      "Air",         "Khruangbin", "Massive Attack"};
const char* const kPackages[] = {"react", "lodash", "webpack", "babel-core", "typescript", "eslint", "jest",
                                 "express", "chalk", "debug",  "semver",     "rxjs",       "axios", "moment"};
const char* const kSrcDirs[] = {"src", "lib", "test", "docs", "scripts", "include", "assets", "tools"};
const char* const kHidden[] = {".config", ".cache", ".local/share", ".mozilla/firefox", ".thunderbird", ".var/app"};

class TreeMaker {
public:
    TreeMaker(QByteArray root, std::uint32_t seed) : m_root(std::move(root)), m_rng(seed) {}

    qint64 files() const { return m_files; }
    qint64 folders() const { return m_folders; }

    void make(qint64 total)
    {
        // Shares of the files: code (mostly skipped dependency and history
        // folders), photos, hidden settings and caches, documents, music,
        // downloads, desktop and videos.
        const qint64 code = total * 30 / 100, photos = total * 20 / 100, hidden = total * 20 / 100;
        const qint64 docs = total * 12 / 100, music = total * 8 / 100, downloads = total * 6 / 100;
        const qint64 rest = total - code - photos - hidden - docs - music - downloads;
        makeCode(code);
        makePhotos(photos);
        makeHidden(hidden);
        makeDocuments(docs);
        makeMusic(music);
        makeFlat("Downloads", downloads, 1);
        makeFlat("Desktop", rest / 2, 2);
        makeFlat("Videos", rest - rest / 2, 2);
    }

private:
    int pick(int n) { return int(m_rng() % std::uint32_t(n)); }
    const char* word() { return kWords[pick(int(std::size(kWords)))]; }

    std::string dir(const std::string& rel)
    {
        const std::string full = std::string(m_root.constData()) + "/" + rel;
        // Every missing parent is made, so folders are counted as they appear.
        size_t from = m_root.size() + 1;
        while (from <= full.size()) {
            size_t slash = full.find('/', from);
            if (slash == std::string::npos)
                slash = full.size();
            const std::string part = full.substr(0, slash);
            if (::mkdir(part.c_str(), 0755) == 0)
                ++m_folders;
            from = slash + 1;
        }
        return full;
    }

    // A file of `size` bytes: holes for most (the walk reads only attributes),
    // real text for the documents.
    void file(const std::string& folder, const std::string& name, qint64 size, bool text = false)
    {
        const std::string path = folder + "/" + name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        if (text) {
            std::string body;
            while (qint64(body.size()) < size)
                body += std::string(word()) + (pick(9) ? " " : ".\n");
            (void)!::write(fd, body.data(), body.size());
        } else if (size > 0) {
            (void)!::ftruncate(fd, size);
        }
        ::close(fd);
        ++m_files;
    }

    // Mixed sizes: mostly kilobytes, some megabytes, a few large.
    qint64 size()
    {
        const int r = pick(1000);
        if (r < 600)
            return 200 + pick(60000);
        if (r < 950)
            return 60000 + qint64(pick(4000)) * 1000;
        if (r < 995)
            return 4000000 + qint64(pick(100)) * 1000000;
        return 200000000 + qint64(pick(1000)) * 1000000;
    }

    // Leaves of 3 to 25 files until `count` files are placed.
    template <typename Folder, typename Name>
    void leaves(qint64 count, Folder folder, Name name)
    {
        while (count > 0) {
            const std::string d = dir(folder());
            const int n = int(std::min<qint64>(count, 3 + pick(23)));
            for (int i = 0; i < n; ++i)
                name(d, i);
            count -= n;
        }
    }

    void makeCode(qint64 count)
    {
        const qint64 perRepo = std::max<qint64>(400, count / 24);
        for (int repo = 0; count > 0; ++repo) {
            const qint64 here = std::min(count, perRepo);
            const std::string base = "Code/" + std::string(word()) + "-" + std::to_string(repo);
            const qint64 deps = here * 65 / 100, git = here * 15 / 100, src = here - deps - git;
            leaves(deps,
                   [&] {
                       return base + "/node_modules/" + kPackages[pick(int(std::size(kPackages)))] + "/"
                              + (pick(2) ? "lib/" : "dist/") + kSrcDirs[pick(int(std::size(kSrcDirs)))];
                   },
                   [&](const std::string& d, int i) { file(d, "index" + std::to_string(i) + ".js", 300 + pick(9000)); });
            leaves(git,
                   [&] {
                       char hex[3];
                       std::snprintf(hex, sizeof hex, "%02x", pick(256));
                       return base + "/.git/objects/" + hex;
                   },
                   [&](const std::string& d, int i) { file(d, std::to_string(m_rng()) + std::to_string(i), 100 + pick(4000)); });
            leaves(src,
                   [&] { return base + "/" + kSrcDirs[pick(int(std::size(kSrcDirs)))] + "/" + word(); },
                   [&](const std::string& d, int i) {
                       static const char* const ext[] = {"cpp", "h", "py", "ts", "md", "json"};
                       file(d, std::string(word()) + "_" + std::to_string(i) + "." + ext[pick(6)], 200 + pick(30000));
                   });
            count -= here;
        }
    }

    void makePhotos(qint64 count)
    {
        leaves(count,
               [&] {
                   return "Pictures/" + std::to_string(2012 + pick(13)) + "/" + std::to_string(1 + pick(12)) + " "
                          + word();
               },
               [&](const std::string& d, int) {
                   const int kind = pick(10);
                   file(d, (kind < 7 ? "IMG_" : kind < 9 ? "DSC" : "PXL_") + std::to_string(1000 + pick(9000))
                                + (kind < 9 ? ".jpg" : ".heic"),
                        800000 + qint64(pick(6000)) * 1000);
               });
    }

    void makeHidden(qint64 count)
    {
        leaves(count,
               [&] {
                   return std::string(kHidden[pick(int(std::size(kHidden)))]) + "/" + word() + "/"
                          + std::to_string(pick(40));
               },
               [&](const std::string& d, int i) { file(d, std::string(word()) + std::to_string(i) + ".dat", size()); });
    }

    void makeDocuments(qint64 count)
    {
        qint64 texts = 2000;
        leaves(count,
               [&] {
                   const int kind = pick(4);
                   if (kind == 0)
                       return "Documents/Taxes/" + std::to_string(2015 + pick(10));
                   if (kind == 1)
                       return "Documents/Work/" + std::string(word()) + "/" + word();
                   if (kind == 2)
                       return "Documents/Personal/" + std::string(word());
                   return "Documents/Projects/" + std::string(word()) + " " + std::to_string(pick(30));
               },
               [&](const std::string& d, int i) {
                   static const char* const ext[] = {"pdf", "docx", "xlsx", "odt", "pptx"};
                   if (texts > 0 && pick(3) == 0) {
                       --texts;
                       file(d, std::string(word()) + " " + word() + " " + std::to_string(i) + (pick(2) ? ".txt" : ".md"),
                            500 + pick(20000), true);
                   } else {
                       file(d, std::string(word()) + " " + word() + " " + std::to_string(i) + "." + ext[pick(5)], size());
                   }
                   // A few hidden and junk entries beside the documents.
                   if (pick(40) == 0)
                       file(d, ".~lock." + std::to_string(i) + "#", 90);
                   if (pick(80) == 0)
                       file(d, "Thumbs.db", 20000);
               });
    }

    void makeMusic(qint64 count)
    {
        leaves(count,
               [&] {
                   return "Music/" + std::string(kArtists[pick(int(std::size(kArtists)))]) + "/" + word() + " "
                          + std::to_string(1990 + pick(35));
               },
               [&](const std::string& d, int i) {
                   char num[8];
                   std::snprintf(num, sizeof num, "%02d", i + 1);
                   file(d, std::string(num) + " " + word() + (pick(4) ? ".mp3" : ".flac"), 3000000 + pick(9000000));
               });
    }

    void makeFlat(const std::string& top, qint64 count, int depth)
    {
        leaves(count,
               [&] {
                   std::string d = top;
                   for (int i = 1; i < depth; ++i)
                       d += "/" + std::string(word());
                   return d;
               },
               [&](const std::string& d, int) {
                   static const char* const ext[] = {"zip", "pdf", "dmg", "iso", "mp4", "png", "deb", "tar.gz"};
                   file(d, std::string(word()) + "-" + std::to_string(m_rng() % 100000) + "." + ext[pick(8)], size());
               });
    }

    QByteArray m_root;
    std::mt19937 m_rng;
    qint64 m_files = 0;
    qint64 m_folders = 0;
};

// ---- ground truth: the files the scan keeps, by a plain walk ---------------

using FileSizes = std::map<std::string, qint64>;

void walkTruth(const std::string& folder, FileSizes& out)
{
    DIR* d = ::opendir(folder.c_str());
    if (!d)
        return;
    while (const dirent* de = ::readdir(d)) {
        const std::string name = de->d_name;
        if (name.empty() || name[0] == '.')
            continue;
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        const QString qname = QString::fromStdString(name);
        if (S_ISDIR(st.st_mode)) {
            if (!FileScanner::junkDirNames.contains(qname))
                walkTruth(path, out);
        } else if (S_ISREG(st.st_mode) && !FileScanner::junkFileNames.contains(qname)) {
            out[path] = st.st_size;
        }
    }
    ::closedir(d);
}

// Compares the index's file rows with the truth; empty text when equal.
QString compareIndex(const QString& dbPath, const FileSizes& truth)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return QStringLiteral("index could not be opened");
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT path, size FROM file WHERE is_dir = 0", -1, &st, nullptr);
    qint64 rows = 0, missing = 0, wrongSize = 0;
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        const std::string path = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const auto it = truth.find(path);
        if (it == truth.end())
            ++missing;
        else if (it->second != sqlite3_column_int64(st, 1))
            ++wrongSize;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    if (rows == qint64(truth.size()) && missing == 0 && wrongSize == 0)
        return {};
    return QStringLiteral("index has %1 files, disk %2; %3 not on disk, %4 with another size")
        .arg(rows)
        .arg(truth.size())
        .arg(missing)
        .arg(wrongSize);
}

// Files (rows other than folders) and their bytes in the index.
struct IndexCount {
    qint64 files = 0, bytes = 0;
};

IndexCount indexCount(const QString& dbPath)
{
    IndexCount c;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT COUNT(*), COALESCE(SUM(size),0) FROM file WHERE is_dir = 0", -1, &st, nullptr);
        if (st && sqlite3_step(st) == SQLITE_ROW) {
            c.files = sqlite3_column_int64(st, 0);
            c.bytes = sqlite3_column_int64(st, 1);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return c;
}

// ---- figures -----------------------------------------------------------------

struct Spread {
    double median = 0, low = 0, high = 0;
};

Spread spread(std::vector<double> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return {n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2, v.front(), v.back()};
}

std::string which(const char* tool)
{
    const QString found = QStandardPaths::findExecutable(QString::fromLatin1(tool));
    if (found.isEmpty()) {
        // updatedb lives in /usr/sbin, outside some users' PATH.
        const QString sbin = QStandardPaths::findExecutable(QString::fromLatin1(tool), {"/usr/sbin", "/sbin"});
        return sbin.toStdString();
    }
    return found.toStdString();
}

void removeTree(const QString& path)
{
    QDir(path).removeRecursively();
}

} // namespace

int main(int argc, char** argv)
{
    // The heap as the application sets it at start, so that the scan child's
    // peak is the one the application's scan reaches.
    SystemMemory::keepFreedHeap();
    SystemMemory::shareThreadHeaps();
    QCoreApplication app(argc, argv);
    if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "--scan-child") == 0)
        return scanChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                         std::strcmp(argv[4], "first") == 0, argc == 6 ? QString::fromLocal8Bit(argv[5]) : QString());

    qint64 total = 202000;
    int rounds = 5;
    QString given;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--files" && i + 1 < argc)
            total = std::atoll(argv[++i]);
        else if (a == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--tree" && i + 1 < argc)
            given = QDir(QString::fromLocal8Bit(argv[++i])).absolutePath();
        else if (a == "--keep")
            keep = true;
    }

    // Away from /tmp: the system's updatedb configuration prunes it.
    QTemporaryDir work(QStringLiteral("/var/tmp/korvane-scan-compare-XXXXXX"));
    work.setAutoRemove(!keep);
    QString tree = given;
    if (tree.isEmpty()) {
        tree = work.path() + "/home";
        QDir().mkpath(tree);
        QElapsedTimer made;
        made.start();
        TreeMaker maker(QFile::encodeName(tree), 20261217);
        maker.make(total);
        std::printf("tree: %lld files in %lld folders generated in %.1f s under %s\n",
                    static_cast<long long>(maker.files()), static_cast<long long>(maker.folders()),
                    made.nsecsElapsed() / 1e9, qPrintable(tree));
    } else {
        std::printf("tree: %s\n", qPrintable(tree));
    }
    ::sync();

    FileSizes truth;
    walkTruth(tree.toStdString(), truth);
    std::printf("files the scan keeps (plain walk under its skip rules): %zu\n", truth.size());

    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    const std::string find = which("find");
    const std::string updatedb = which("updatedb");
    if (updatedb.empty())
        std::printf("updatedb: not installed (plocate) — its column is left out\n");

    const std::string treeS = tree.toStdString();
    const std::vector<std::string> findWhole = {find, treeS, "-printf", "%y %s %T@ %p\\n"};
    const std::vector<std::string> findWalked = findWalkedSet(find, treeS);
    const std::vector<std::string> findPrune = findPlainPrune(find, treeS);
    const std::string plocateDb = (work.path() + "/plocate.db").toStdString();
    // One warm-up pass so that every round meets the same cached metadata.
    runChild(findWhole);

    std::vector<double> findS, findPruneS, findWalkedS, updS, firstS, againS, firstDoneS, againDoneS;
    std::vector<double> rFirst, rAgain, rFirstDone, rAgainDone, rFirstPrune, rAgainPrune, rFirstUpd, rAgainUpd,
        rFirstDoneUpd;
    std::vector<double> peakFind, peakFindPrune, peakUpd, peakFirst, peakAgain;
    bool allEqual = true;
    FindCount lastWalked, lastWhole;
    IndexCount lastIndex;
    for (int round = 0; round < rounds; ++round) {
        const QString data = work.path() + "/data";
        removeTree(data);
        QDir().mkpath(data);
        Run f, fp, fw, u, first, again;
        FindCount whole, walked;
        const auto anchors = [&] {
            f = runChild(findWhole, [&](std::string_view l) { whole.line(l); });
            fp = runChild(findPrune);
            fw = runChild(findWalked, [&](std::string_view l) { walked.line(l); });
            // A first scan is compared with a first updatedb: no earlier database to reuse.
            std::remove(plocateDb.c_str());
            if (!updatedb.empty())
                u = runChild({updatedb, "-U", treeS, "-o", plocateDb, "-l", "0",
                              "--prunefs", "", "--prunepaths", "", "--prunenames", ".git .bzr .hg .svn"});
        };
        IndexCount afterFirst, afterAgain;
        const auto scans = [&] {
            const QString db = data + "/Korvane/korvane.sqlite";
            first = runChild({self, "--scan-child", treeS, data.toStdString(), "first"});
            const QString a = compareIndex(db, truth);
            afterFirst = indexCount(db);
            again = runChild({self, "--scan-child", treeS, data.toStdString(), "again"});
            const QString b = compareIndex(db, truth);
            afterAgain = indexCount(db);
            for (const QString& diff : {a, b})
                if (!diff.isEmpty()) {
                    allEqual = false;
                    std::printf("  round %d: %s\n", round + 1, qPrintable(diff));
                }
        };
        // Alternate who goes first, so neither side always meets a warmer cache.
        if (round % 2) {
            anchors();
            scans();
        } else {
            scans();
            anchors();
        }
        if (!f.ok || !fp.ok || !fw.ok || !first.ok || !again.ok || (!updatedb.empty() && !u.ok)) {
            std::printf("round %d: a run failed (find %d, find with prune %d, find walked set %d, updatedb %d, scan %d, "
                        "re-scan %d)\n",
                        round + 1, f.ok, fp.ok, fw.ok, u.ok, first.ok, again.ok);
            return 1;
        }
        // The index against find's listing of the walked set: the same files, the same bytes.
        for (const IndexCount& ic : {afterFirst, afterAgain})
            if (ic.files != walked.files || ic.bytes != walked.bytes) {
                allEqual = false;
                std::printf("  round %d: index %lld files, %lld bytes; find over the walked set %lld files, %lld bytes\n",
                            round + 1, static_cast<long long>(ic.files), static_cast<long long>(ic.bytes),
                            static_cast<long long>(walked.files), static_cast<long long>(walked.bytes));
            }
        lastWalked = walked;
        lastWhole = whole;
        lastIndex = afterAgain;
        // The child's report: until the end was reported and until every index
        // was built, both from the store's opening, and its own time to there.
        // The time to the report as the user meets it is the process's time
        // less what came after the report (the index build and the exit).
        const auto untilDone = [](const Run& r) {
            double done = 0, built = 0, own = 0;
            std::sscanf(r.out.c_str(), "%lf %lf %lf", &done, &built, &own);
            return r.wallSecs - (own - done);
        };
        const double scan1 = untilDone(first), scan2 = untilDone(again);
        findS.push_back(f.wallSecs);
        findPruneS.push_back(fp.wallSecs);
        findWalkedS.push_back(fw.wallSecs);
        firstS.push_back(first.wallSecs);
        againS.push_back(again.wallSecs);
        firstDoneS.push_back(scan1);
        againDoneS.push_back(scan2);
        rFirst.push_back(first.wallSecs / f.wallSecs);
        rAgain.push_back(again.wallSecs / f.wallSecs);
        rFirstDone.push_back(scan1 / f.wallSecs);
        rAgainDone.push_back(scan2 / f.wallSecs);
        rFirstPrune.push_back(first.wallSecs / fp.wallSecs);
        rAgainPrune.push_back(again.wallSecs / fp.wallSecs);
        peakFind.push_back(f.peakKb / 1024.0);
        peakFindPrune.push_back(fp.peakKb / 1024.0);
        peakFirst.push_back(first.peakKb / 1024.0);
        peakAgain.push_back(again.peakKb / 1024.0);
        if (!updatedb.empty()) {
            updS.push_back(u.wallSecs);
            rFirstUpd.push_back(first.wallSecs / u.wallSecs);
            rFirstDoneUpd.push_back(scan1 / u.wallSecs);
            rAgainUpd.push_back(again.wallSecs / u.wallSecs);
            peakUpd.push_back(u.peakKb / 1024.0);
        }
        std::printf("round %d: find %.2f s, find with prune %.2f s, (count listing %.2f s), updatedb %.2f s, first scan "
                    "%.2f s (reported done %.2f), re-scan %.2f s (reported done %.2f)\n",
                    round + 1, f.wallSecs, fp.wallSecs, fw.wallSecs, u.wallSecs, first.wallSecs, scan1, again.wallSecs,
                    scan2);
    }

    const auto line = [](const char* label, const std::vector<double>& v, const char* unit) {
        const Spread s = spread(v);
        std::printf("%-52s %8.2f %s  (%.2f–%.2f)\n", label, s.median, unit, s.low, s.high);
    };
    std::printf("\n");
    printMachine();
    std::printf("whole tree: %lld files, %lld bytes; walked set (the scan's skip rules): %lld files, %lld bytes; "
                "index: %lld files, %lld bytes\n",
                static_cast<long long>(lastWhole.files), static_cast<long long>(lastWhole.bytes),
                static_cast<long long>(lastWalked.files), static_cast<long long>(lastWalked.bytes),
                static_cast<long long>(lastIndex.files), static_cast<long long>(lastIndex.bytes));
    std::printf("medians of %d paired rounds, each tool a child under GNU time (lowest–highest):\n", rounds);
    line("find -printf, whole tree", findS, "s");
    line("find -printf, plain prune of unentered folders", findPruneS, "s");
    line("find listing of the kept set (count check only)", findWalkedS, "s");
    if (!updS.empty())
        line("updatedb (plocate), whole tree", updS, "s");
    // The goals are on the first scan's whole process, every index built, as
    // find's and updatedb's are on theirs: only then does the application
    // answer as it will (a name search by the name index, each order by its
    // own), and only then can the background pass write. At the report the
    // rows are committed and the screens say the scan is done, but a name
    // search still reads the table (at a million files some 0.5 s against
    // 12 ms after: `--scan-child TREE DATA first FRAGMENT` shows both).
    line("first scan, to the end's report (rows committed)", firstDoneS, "s");
    line("first scan, process (every index built: the wait)", firstS, "s");
    line("unchanged re-scan, to the end's report", againDoneS, "s");
    line("unchanged re-scan, process", againS, "s");
    line("first scan process / find whole (goal <= 1.5)", rFirst, "x");
    line("first scan reported / find whole", rFirstDone, "x");
    line("first scan process / find with prune", rFirstPrune, "x");
    if (!rFirstUpd.empty()) {
        line("first scan process / updatedb (goal <= 1.3)", rFirstUpd, "x");
        line("first scan reported / updatedb", rFirstDoneUpd, "x");
    }
    line("re-scan reported / find whole", rAgainDone, "x");
    line("re-scan process / find whole (goal <= 1.0)", rAgain, "x");
    line("re-scan process / find with prune", rAgainPrune, "x");
    if (!rAgainUpd.empty())
        line("re-scan process / updatedb (fresh database)", rAgainUpd, "x");
    line("peak memory, find whole tree", peakFind, "MB");
    line("peak memory, find with prune", peakFindPrune, "MB");
    if (!peakUpd.empty())
        line("peak memory, updatedb", peakUpd, "MB");
    line("peak memory, first scan", peakFirst, "MB");
    line("peak memory, re-scan", peakAgain, "MB");
    if (!peakUpd.empty())
        std::printf("%-48s %8.2f x\n", "peak memory, first scan / updatedb",
                    spread(peakFirst).median / spread(peakUpd).median);
    std::printf("index equal to the disk after every scan (paths and sizes of a plain walk; files and bytes of find "
                "over the walked set): %s\n",
                allEqual ? "yes" : "NO");
    return allEqual ? 0 : 2;
}
