// The directory walk: skip and package rules, row fields, folder rows,
// reporting, cancellation and incomplete walks.
#include "Model/Scanning/FileScanner.h"
#include "Model/Store/ScanWriter.h"
#include "tests/support/TempHome.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace {

// Records what the walk writes, in call order.
class RecordingWriter : public ScanWriter {
public:
    // The overrides take the lock because these calls come from the scan's own thread, while a
    // report callback on the main thread may read calls at the same moment. Thread ids go into a
    // set, so a second calling thread would show as a size above one.
    void beginScan(const QStringList& roots, qint64 scanId) override
    {
        std::lock_guard<std::mutex> l(m);
        calls << "begin";
        threads.insert(std::this_thread::get_id());
        beganRoots = roots;
        // The parameter hides the field of the same name, hence this->.
        this->scanId = scanId;
    }
    void write(const ScannedFile& f) override
    {
        {
            std::lock_guard<std::mutex> l(m);
            calls << "write";
            threads.insert(std::this_thread::get_id());
            // Writing the same path twice leaves one entry in rows but two in order and two
            // "write" calls, so a test for duplicates has to look at those and not at rows.
            rows[f.path] = f;
            order << f.path;
        }
        // Called after the lock is released, so a hook may sleep or cancel the scan without
        // holding up a reader of calls. The entry is already appended, so the hook gets 1 at the
        // first write and 10 at the tenth.
        if (onWrite)
            onWrite(int(order.size()));
    }
    // The folder rows may come in several batches: each adds one "dirs" to calls, and the rows
    // gather by path in dirRows.
    void writeDirIndex(const QList<DirRow>& batch) override
    {
        std::lock_guard<std::mutex> l(m);
        calls << "dirs";
        threads.insert(std::this_thread::get_id());
        for (const DirRow& d : batch)
            dirRows[d.path] = d;
    }
    void markIncomplete() override
    {
        std::lock_guard<std::mutex> l(m);
        calls << "incomplete";
        threads.insert(std::this_thread::get_id());
    }
    // The two endings are separate strings. QStringList::contains compares whole entries, so
    // looking for "finish" does not match "finish:cancelled".
    void finishScan(bool cancelled) override
    {
        std::lock_guard<std::mutex> l(m);
        calls << (cancelled ? "finish:cancelled" : "finish");
        threads.insert(std::this_thread::get_id());
    }
    // Not added to calls or to threads: tests that expect calls to end in "finish" keep holding
    // although the release comes later. What it followed is kept in released, with an empty string
    // if nothing came before.
    qint64 releaseCaches() override
    {
        std::lock_guard<std::mutex> l(m);
        released << (calls.isEmpty() ? QString() : calls.last()); // what it followed
        releaseThread = std::this_thread::get_id();
        return 0;
    }

    // Public so that a callback in a test can lock it before reading calls during a scan.
    std::mutex m;
    QStringList calls;
    QStringList beganRoots;
    qint64 scanId = 0;
    std::map<QString, ScannedFile> rows;
    QStringList order;
    std::map<QString, DirRow> dirRows;
    std::function<void(int)> onWrite;
    std::set<std::thread::id> threads; // every thread that made a call
    QStringList released;               // per releaseCaches: the call before it
    std::thread::id releaseThread;
};

// What the three report callbacks of one scan delivered, in order of arrival. The bool beside a
// root tells its end from its start; the one beside a file list marks the last list.
struct Reports {
    QList<std::pair<QString, bool>> roots;
    QList<ScanSnapshot> snapshots;
    QList<std::pair<QList<ScannedFile>, bool>> fileLists;
};

// Runs one scan to its end and returns its reports. The callbacks hold a reference to the local r,
// so the reports have to be delivered before this function returns.
Reports runScan(FileScanner& scanner, const QStringList& roots, RecordingWriter* writer, int maxCollect = 80000,
                qint64 scanId = 42)
{
    Reports r;
    scanner.scan(
        roots, maxCollect, writer, scanId, [&](const QString& root, bool done) { r.roots << std::make_pair(root, done); },
        [&](const ScanSnapshot& s) { r.snapshots << s; },
        [&](const QList<ScannedFile>& f, bool last) { r.fileLists << std::make_pair(f, last); });
    scanner.waitForIdle();
    // The end of the scan's work is not yet the delivery of its reports: they reach the main
    // thread through the event loop, which has no other chance to run in a test body.
    QCoreApplication::processEvents();
    return r;
}

// Tests pass paths whose folders do not exist yet and rely on writeFile to create them.
// ASSERT_TRUE needs a function returning void, and a failure leaves just this helper, not the
// calling test.
void touch(const QString& path, const QByteArray& bytes = "x")
{
    ASSERT_TRUE(writeFile(path, bytes)) << path.toStdString();
}

} // namespace

TEST(FileScanner, SkipAndPackageRules)
{
    QTemporaryDir tmp;
    const QString root = tmp.path() + "/Docs";
    touch(root + "/node_modules/lib/index.js");      // junk folder: not recorded, not entered
    touch(root + "/sub/node_modules");               // a file of that name is recorded
    touch(root + "/Archive.noindex/inner.txt");      // skipped with its contents
    touch(root + "/a.noindex");                      // a file: recorded
    touch(root + "/Thumbs.db");
    touch(root + "/desktop.ini");
    touch(root + QStringLiteral("/Icon") + QChar(13));
    touch(root + "/.hidden/secret.txt");             // hidden: left out
    touch(root + "/.profile");
    touch(root + "/System/inside.txt");              // folder recorded, contents not (path holds /System/)
    touch(root + "/Budget.numbers");                 // single-file package, no group
    touch(root + "/Photos.app/Contents/x");          // package folder: one row, not entered
    touch(root + "/Report.PDF", "12345");

    RecordingWriter w;
    FileScanner scanner;
    const Reports r = runScan(scanner, {root}, &w);

    // Asks with count() because [] on a std::map would add an empty row for a path that was not
    // written, and a later check would then find it.
    const auto has = [&](const QString& rel) { return w.rows.count(root + rel) > 0; };
    struct Case {
        const char* rel;
        bool recorded;
    };
    const Case cases[] = {
        {"/node_modules", false}, {"/node_modules/lib/index.js", false}, {"/sub/node_modules", true},
        {"/Archive.noindex", false}, {"/Archive.noindex/inner.txt", false}, {"/a.noindex", true},
        {"/Thumbs.db", false}, {"/desktop.ini", false}, {"/.hidden", false}, {"/.profile", false},
        {"/System", true}, {"/System/inside.txt", false}, {"/Budget.numbers", true}, {"/Photos.app", true},
        {"/Photos.app/Contents", false}, {"/Report.PDF", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(has(c.rel), c.recorded) << c.rel;
    // Checked apart from the table: the name is "Icon" followed by a carriage return, built here
    // the same way as when the file was made.
    EXPECT_FALSE(has(QStringLiteral("/Icon") + QChar(13)));

    const ScannedFile numbers = w.rows[root + "/Budget.numbers"];
    EXPECT_TRUE(numbers.isPackage);
    EXPECT_FALSE(numbers.isDir);
    EXPECT_FALSE(numbers.group.has_value());
    const ScannedFile app = w.rows[root + "/Photos.app"];
    EXPECT_TRUE(app.isPackage);
    EXPECT_FALSE(app.isDir);

    // The System folder is recorded with no children counted.
    ASSERT_TRUE(w.dirRows.count(root + "/System"));
    EXPECT_EQ(w.dirRows[root + "/System"].childCount, 0);

    const ScanSnapshot& last = r.snapshots.last();
    EXPECT_TRUE(last.done);
    EXPECT_FALSE(last.cancelled);
    // Budget.numbers and Photos.app. Packages are counted apart from both files and folders,
    // whether they are a single file or a folder on disk.
    EXPECT_EQ(last.packages, 2);
    EXPECT_EQ(last.files, 3); // sub/node_modules, a.noindex, Report.PDF
    // The root has a row of its own but is not part of the folder count.
    EXPECT_EQ(last.folders, 2); // sub, System
    // Type counts are keyed by group, and the upper-case extension of Report.PDF still finds its
    // group.
    EXPECT_EQ(last.typeCounts.value("PDF"), 1);
    // The same two packages: the three plain files do not enter the recent list.
    EXPECT_EQ(last.recent.size(), 2);
}

TEST(FileScanner, RowFieldsByKind)
{
    QTemporaryDir tmp;
    const QString root = tmp.path() + "/R";
    touch(root + "/Folder/photo.JPG", QByteArray(2048, 'a'));
    touch(root + "/Makefile", "all:");
    const QByteArray f = QFile::encodeName(root + "/Folder/photo.JPG");
    // Two different times, so a row that swapped accessed and modified would fail below. Whole
    // seconds of this size are exact in a double, which lets the checks compare with == and no
    // tolerance.
    struct timespec times[2] = {{1600000000, 0}, {1500000000, 0}}; // atime, mtime
    ASSERT_EQ(utimensat(AT_FDCWD, f.constData(), times, 0), 0);
    ::symlink("/etc/hostname", QFile::encodeName(root + "/link.txt").constData());

    RecordingWriter w;
    FileScanner scanner;
    runScan(scanner, {root}, &w);

    const ScannedFile rootRow = w.rows[root];
    EXPECT_TRUE(rootRow.isDir);
    EXPECT_EQ(rootRow.name, "R");
    EXPECT_EQ(rootRow.ext, "");
    // The root's row leaves size and access time at 0 and fills in the modification time, as the
    // next checks show.
    EXPECT_EQ(rootRow.size, 0);
    EXPECT_EQ(rootRow.accessed, 0);
    EXPECT_GT(rootRow.modified, 0);

    const ScannedFile folder = w.rows[root + "/Folder"];
    EXPECT_TRUE(folder.isDir);
    EXPECT_FALSE(folder.group.has_value());
    EXPECT_EQ(folder.accessed, 0);

    const ScannedFile photo = w.rows[root + "/Folder/photo.JPG"];
    EXPECT_EQ(photo.name, "photo.JPG");
    // The extension is stored in lower case and without its dot, while the name above keeps the
    // case it has on disk.
    EXPECT_EQ(photo.ext, "jpg");
    EXPECT_EQ(photo.group.value_or(""), "Images");
    EXPECT_EQ(photo.size, 2048);
    EXPECT_EQ(photo.modified, 1500000000.0);
    EXPECT_EQ(photo.accessed, 1600000000.0);
    EXPECT_FALSE(photo.isDir);

    const ScannedFile make = w.rows[root + "/Makefile"];
    // A name without a dot gives an empty extension, and with it no group.
    EXPECT_EQ(make.ext, "");
    EXPECT_FALSE(make.group.has_value());

    // A symbolic link is recorded with the link's own attributes, never followed.
    ASSERT_TRUE(w.rows.count(root + "/link.txt"));
    EXPECT_FALSE(w.rows[root + "/link.txt"].isDir);

    // Order of calls: begin, writes, folder rows, finish.
    EXPECT_EQ(w.calls.first(), "begin");
    EXPECT_EQ(w.calls.last(), "finish");
    // The tree is small enough for its folder rows to go out in one batch. They come after the
    // last write because a folder's row sums up its entries, such as how many there are.
    EXPECT_EQ(w.calls[w.calls.size() - 2], "dirs");
    EXPECT_EQ(w.scanId, 42);
}

// A link is a row of its own with the link's attributes and no type: it is
// never followed into another tree, and nothing downstream treats its target's
// content as the link's (no extension, no group, never a package).
TEST(FileScanner, LinksAreRowsOfTheirOwnWithoutType)
{
    QTemporaryDir tmp;
    const QString root = tmp.path() + "/R";
    const QString elsewhere = tmp.path() + "/Elsewhere";
    touch(root + "/photo.jpg", QByteArray(4096, 'p'));
    touch(elsewhere + "/secret.pdf", "s");
    // Four ways a link could be mistaken for its target: an image name pointing to an image, a
    // package name pointing to a folder, a plain name pointing to a folder, and a target that does
    // not exist.
    const struct {
        const char* name;
        QString target;
    } links[] = {{"copy.jpg", root + "/photo.jpg"}, {"Tool.app", elsewhere}, {"away", elsewhere},
                 {"dangling.txt", tmp.path() + "/nothing"}};
    for (const auto& l : links)
        ASSERT_EQ(::symlink(QFile::encodeName(l.target).constData(),
                            QFile::encodeName(root + "/" + l.name).constData()),
                  0);

    RecordingWriter w;
    FileScanner scanner;
    const Reports r = runScan(scanner, {root}, &w);

    for (const auto& l : links) {
        SCOPED_TRACE(l.name);
        const QString path = root + "/" + l.name;
        ASSERT_TRUE(w.rows.count(path));
        const ScannedFile& row = w.rows[path];
        // lstat describes the link itself, whose size is the length of the target path it stores.
        // Had the walk followed copy.jpg, the row would show the photo's 4096 bytes instead.
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(row.size, qint64(st.st_size)) << "the link's own size";
        EXPECT_EQ(row.ext, "");
        EXPECT_FALSE(row.group.has_value());
        EXPECT_FALSE(row.isDir);
        EXPECT_FALSE(row.isPackage);
    }
    // Both links lead to the folder holding secret.pdf. Entering either would write a row below
    // the link's own path, which is what this looks for.
    for (const auto& [path, row] : w.rows)
        EXPECT_FALSE(path.startsWith(root + "/away/") || path.startsWith(root + "/Tool.app/")) << path.toStdString();
    EXPECT_EQ(w.rows[root + "/photo.jpg"].group.value_or(""), "Images");
    ASSERT_FALSE(r.snapshots.isEmpty());
    EXPECT_EQ(r.snapshots.last().files, 5) << "the photo and the four links";
    EXPECT_EQ(r.snapshots.last().packages, 0);
}

TEST(FileScanner, FolderRowsCapContentAtTwoHundredEightyCharacters)
{
    QTemporaryDir tmp;
    const QString root = tmp.path() + "/C";
    // Equal lengths make the result independent of the order in which the file system lists the
    // three names.
    const QString a(100, 'a'), b(100, 'b'), c(100, 'c');
    touch(root + "/" + a);
    touch(root + "/" + b);
    touch(root + "/" + c);
    RecordingWriter w;
    FileScanner scanner;
    runScan(scanner, {root}, &w);
    const DirRow row = w.dirRows[root];
    // The cap shortens the content and not the count: the name that found no room is still one of
    // the three children.
    EXPECT_EQ(row.childCount, 3);
    // Two names and one separator: 100 + 1 + 100 = 201. A third would bring it to 201 + 1 + 100 =
    // 302, over 280, so it is left out whole and not cut to fit.
    EXPECT_EQ(row.content.size(), 201);
    EXPECT_EQ(row.name, "C");
}

// A folder row vouches for the folder's listing (the walk's start) only where
// the walk read the folder itself and kept every entry that is not hidden:
// hidden entries do not count, a skipped name or a skipped folder does.
TEST(FileScanner, FolderRowsSayWhichFoldersTheWalkListedWhole)
{
    QTemporaryDir tmp;
    const QString root = tmp.path() + "/W";
    touch(root + "/clean/a.txt");
    touch(root + "/clean/.hidden");
    touch(root + "/clean/empty/.keep");
    touch(root + "/junkfile/b.txt");
    touch(root + "/junkfile/Thumbs.db");
    touch(root + "/junkdir/c.txt");
    touch(root + "/junkdir/node_modules/d.js");
    touch(root + "/pkg.app/Contents/e.txt");
    // The walk's start is not known exactly, so it is bracketed: whole seconds taken before and
    // after the scan have to enclose the stamp in the folder rows.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    RecordingWriter w;
    FileScanner scanner;
    runScan(scanner, {root}, &w);
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    // A folder is judged by its direct entries. The root counts as whole although junkfile and
    // junkdir below it do not, and although pkg.app is not entered, since it has a row for each of
    // its four entries. The folder named empty holds just a hidden file and still counts as whole.
    const struct {
        const char* folder;
        bool whole;
    } cases[] = {
        {"", true},          {"/clean", true},     {"/clean/empty", true},
        {"/junkfile", false}, {"/junkdir", false},
    };
    for (const auto& c : cases) {
        const QString path = root + QString::fromLatin1(c.folder);
        // find() keeps a missing row apart from one whose stamp is 0; [] would create the row and
        // hide that it was missing.
        const auto row = w.dirRows.find(path);
        ASSERT_NE(row, w.dirRows.end()) << path.toStdString();
        if (c.whole) {
            EXPECT_GE(row->second.listedWholeAt, before) << path.toStdString();
            EXPECT_LE(row->second.listedWholeAt, after) << path.toStdString();
        } else {
            // Zero is the mark of a folder that the walk did not list whole.
            EXPECT_EQ(row->second.listedWholeAt, 0) << path.toStdString();
        }
    }
    EXPECT_EQ(w.dirRows.count(root + "/junkdir/node_modules"), 0u) << "a skipped folder has no row";
    EXPECT_EQ(w.dirRows.count(root + "/pkg.app"), 0u) << "a package is a file row";
}

TEST(FileScanner, RecentKeepsSixNewestPackagesAndGatherStopsAtMaxCollect)
{
    QTemporaryDir tmp;
    const QString root = tmp.path() + "/P";
    for (int i = 0; i < 7; ++i)
        touch(root + QStringLiteral("/p%1.key").arg(i));
    for (int i = 0; i < 5; ++i)
        touch(root + QStringLiteral("/f%1.txt").arg(i));
    RecordingWriter w;
    FileScanner scanner;
    const Reports r = runScan(scanner, {root}, &w, /*maxCollect*/ 4);
    const ScanSnapshot& last = r.snapshots.last();
    EXPECT_EQ(last.packages, 7);
    // Seven packages compete for six places, and the five text files are not listed in their
    // stead.
    EXPECT_EQ(last.recent.size(), 6);
    for (const Discovery& d : last.recent) {
        EXPECT_EQ(d.tag, "package");
        EXPECT_EQ(d.time.size(), 5); // "mm:ss"
    }
    // Everything is written and counted, but only four make the gathered list.
    EXPECT_EQ(w.rows.size(), 13u);
    ASSERT_TRUE(r.fileLists.last().second);
    EXPECT_EQ(r.fileLists.last().first.size(), 4);
}

TEST(FileScanner, EmptyRootListStillBeginsAndFinishes)
{
    RecordingWriter w;
    FileScanner scanner;
    const Reports r = runScan(scanner, {}, &w);
    // With no folder walked there are no folder rows to hand over, so "dirs" is missing between
    // the two.
    EXPECT_EQ(w.calls, QStringList({"begin", "finish"}));
    // One snapshot and one file list still arrive, both marked as the last, so a listener waiting
    // for the end hears it even when there was nothing to scan.
    ASSERT_EQ(r.snapshots.size(), 1);
    EXPECT_TRUE(r.snapshots[0].done);
    EXPECT_EQ(r.snapshots[0].files, 0);
    ASSERT_EQ(r.fileLists.size(), 1);
    EXPECT_TRUE(r.fileLists[0].second);
    EXPECT_TRUE(r.fileLists[0].first.isEmpty());
}

TEST(FileScanner, UnreadableOrVanishedRootMarksTheWalkIncomplete)
{
    QTemporaryDir tmp;
    // Nothing is created at this path, so the walk fails on opening the root itself.
    const QString gone = tmp.path() + "/vanished";
    RecordingWriter w;
    FileScanner scanner;
    const Reports r = runScan(scanner, {gone}, &w);
    EXPECT_TRUE(w.calls.contains("incomplete"));
    // Incomplete is not the same as cancelled: the scan runs to its ordinary end and the root is
    // reported finished, with the mark as the sign that entries may be missing.
    EXPECT_EQ(w.calls.last(), "finish");
    EXPECT_TRUE(w.rows.count(gone)); // the root row is still written
    ASSERT_EQ(r.roots.size(), 2);
    EXPECT_EQ(r.roots[0], std::make_pair(gone, false));
    EXPECT_EQ(r.roots[1], std::make_pair(gone, true));
}

TEST(FileScanner, CancelStopsWritingAndReportsCancelled)
{
    QTemporaryDir tmp;
    const QString root = tmp.path() + "/Big";
    // Spreads 200 files over 20 folders, ten in each; i = 37 gives d17/f.txt37. That is far more
    // than the ten writes after which the scan is cancelled.
    for (int i = 0; i < 200; ++i)
        touch(root + QStringLiteral("/d%1/f.txt").arg(i % 20) + QString::number(i));
    RecordingWriter w;
    FileScanner scanner;
    std::atomic<bool> cancelled{false};
    // The hook runs inside write(), on the scan's own thread. cancel() therefore must not wait for
    // the scan to end, or it would wait for itself.
    w.onWrite = [&](int n) {
        if (n == 10 && !cancelled.exchange(true))
            scanner.cancel();
    };
    const Reports r = runScan(scanner, {root}, &w);
    // Exactly ten: the write during which the cancel came is the last one, with no entry slipping
    // through after it.
    EXPECT_EQ(w.order.size(), 10);
    // A walk cut short has not seen whole folders, so it hands over no folder rows and their child
    // counts.
    EXPECT_FALSE(w.calls.contains("dirs"));
    EXPECT_EQ(w.calls.last(), "finish:cancelled");
    ASSERT_FALSE(r.snapshots.isEmpty());
    EXPECT_TRUE(r.snapshots.last().done);
    EXPECT_TRUE(r.snapshots.last().cancelled);
    EXPECT_TRUE(r.fileLists.last().second);
    // No "root finished" report for the interrupted root.
    for (const auto& [p, done] : r.roots)
        EXPECT_FALSE(done);
}

TEST(FileScanner, SecondRequestSupersedesTheFirst)
{
    QTemporaryDir tmp;
    touch(tmp.path() + "/A/a.txt");
    touch(tmp.path() + "/B/b.txt");
    // The scanner is handed pointers to both writers. They are declared before it, so they are
    // destroyed after it.
    RecordingWriter w1, w2;
    FileScanner scanner;
    int finals2 = 0;
    scanner.scan({tmp.path() + "/A"}, 10, &w1, 1, nullptr, nullptr, nullptr);
    // Adds 1 for a snapshot marked done and 0 for others, so a final count of 1 means the second
    // scan reported its end exactly once. The other callbacks may be null.
    scanner.scan({tmp.path() + "/B"}, 10, &w2, 2, nullptr, [&](const ScanSnapshot& s) { finals2 += s.done; },
                 nullptr);
    scanner.waitForIdle();
    QCoreApplication::processEvents();
    // The first walk either never started or stopped as cancelled; the second ran in full.
    EXPECT_TRUE(w1.calls.isEmpty() || w1.calls.last() == "finish:cancelled");
    EXPECT_EQ(w2.calls.last(), "finish");
    EXPECT_TRUE(w2.rows.count(tmp.path() + "/B/b.txt"));
    EXPECT_EQ(finals2, 1);
}

TEST(FileScanner, RootsAreNormalisedBeforeTheWalk)
{
    struct Case {
        QStringList in;
        QStringList out;
    };
    // In order: a trailing slash makes no second root; a root inside another is dropped, whichever
    // comes first; /a/bc is not inside /a/b, so a bare prefix comparison would be wrong; case
    // matters; empty entries go and ".." is resolved before duplicates are removed.
    const Case cases[] = {
        {{"/a/b", "/a/b/"}, {"/a/b"}},
        {{"/a/b/c", "/a/b"}, {"/a/b"}},
        {{"/a/b", "/a/bc"}, {"/a/b", "/a/bc"}},
        {{"/A/b", "/a/b"}, {"/A/b", "/a/b"}},
        {{"/x", "", "/x/../x"}, {"/x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileScanner::normalizeRoots(c.in), c.out) << c.in.join(',').toStdString();
}

TEST(FileScanner, UserLibraryRule)
{
    struct Case {
        const char* path;
        bool inside;
    };
    // The path has to start with Users, one name and Library, compared as whole components:
    // /UsersX and a Users folder further down do not match. Mobile Documents and CloudStorage
    // below Library are the exceptions. Doubled slashes or a missing first slash make no
    // difference.
    const Case cases[] = {
        {"/Users/ann/Library", true},
        {"/Users/ann/Library/Caches/x", true},
        {"/Users/ann/Library/Mobile Documents/x", false},
        {"/Users/ann/Library/CloudStorage/x", false},
        {"/Volumes/Disk/Users/ann/Library/x", false},
        {"/Users/ann", false},
        {"//Users//ann/Library/x", true},
        {"Users/ann/Library", true},
        {"/UsersX/ann/Library/x", false},
        {"/Users", false},
        {"/home/Users/ann/Library", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileScanner::isUserLibrary(c.path), c.inside) << c.path;
}

namespace {

// Creates `count` small files named f<i>.<ext> in `folder`.
void makeFiles(const QString& folder, int count, const char* ext)
{
    // QFile does not create missing folders, so the path has to exist before the loop.
    ASSERT_TRUE(QDir().mkpath(folder));
    for (int i = 0; i < count; ++i) {
        // Opening for writing is enough to create the file. Nothing is written, and the file
        // closes when f goes out of scope, so the files are empty.
        QFile f(QStringLiteral("%1/f%2.%3").arg(folder).arg(i).arg(QLatin1String(ext)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << f.fileName().toStdString();
    }
}

// Cuts at the last slash: the parent of ".../T/d0/f1.txt" is ".../T/d0".
QString parentPath(const QString& path) { return path.left(path.lastIndexOf(QLatin1Char('/'))); }

} // namespace

// The walk enumerates on a thread of its own and hands its entries over in
// batches; the writer still sees one thread, the walk's order and every entry once.
TEST(FileScanner, HandedOverWalkKeepsOrderThreadAndTotals)
{
    QTemporaryDir tmp;
    const QString root = tmp.path() + "/T";
    // The paths the walk should write, the root included. Each of the 12 folders adds 162: itself,
    // inner, 150 text files and 10 images, which makes 12 * 162 + 1 = 1945. The node_modules
    // folders are left out.
    QSet<QString> expected{root};
    for (int d = 0; d < 12; ++d) {
        const QString dir = root + QStringLiteral("/d%1").arg(d);
        makeFiles(dir, 150, "txt");
        makeFiles(dir + "/inner", 10, "jpg");
        makeFiles(dir + "/node_modules", 3, "js"); // skipped with its contents
        expected << dir << dir + "/inner";
        for (int i = 0; i < 150; ++i)
            expected << dir + QStringLiteral("/f%1.txt").arg(i);
        for (int i = 0; i < 10; ++i)
            expected << dir + QStringLiteral("/inner/f%1.jpg").arg(i);
    }

    RecordingWriter w;
    FileScanner scanner;
    const Reports r = runScan(scanner, {root}, &w);

    ASSERT_EQ(w.threads.size(), 1u);
    EXPECT_NE(*w.threads.begin(), std::this_thread::get_id());
    ASSERT_GE(w.calls.size(), 3);
    EXPECT_EQ(w.calls.first(), "begin");
    EXPECT_EQ(w.calls[w.calls.size() - 2], "dirs");
    EXPECT_EQ(w.calls.last(), "finish");
    // Counts calls, since the set comparison below cannot see duplicates. The two together show
    // that each path was written once.
    EXPECT_EQ(w.calls.count("write"), expected.size());

    // Every entry once, each folder before what it holds.
    EXPECT_EQ(QSet<QString>(w.order.begin(), w.order.end()), expected);
    QHash<QString, qsizetype> position;
    for (qsizetype i = 0; i < w.order.size(); ++i)
        position.insert(w.order[i], i);
    // A parent that was not written would get -1 and pass this comparison; it is the match with
    // expected above that rules such a gap out.
    for (const QString& p : w.order)
        if (p != root)
            EXPECT_LT(position.value(parentPath(p), -1), position.value(p)) << p.toStdString();

    struct FolderCase {
        QString path;
        qint64 children;
    };
    // The root holds the 12 folders. d0 has its 150 files and inner, 151 in all, with the skipped
    // node_modules not counted.
    const FolderCase folders[] = {{root, 12}, {root + "/d0", 151}, {root + "/d11/inner", 10}};
    for (const FolderCase& c : folders) {
        ASSERT_TRUE(w.dirRows.count(c.path)) << c.path.toStdString();
        EXPECT_EQ(w.dirRows[c.path].childCount, c.children) << c.path.toStdString();
    }
    // The root, the 12 folders and their 12 inner folders.
    EXPECT_EQ(w.dirRows.size(), 25u);

    const ScanSnapshot& last = r.snapshots.last();
    EXPECT_TRUE(last.done);
    EXPECT_FALSE(last.cancelled);
    EXPECT_EQ(last.files, 12 * 160);
    EXPECT_EQ(last.folders, 24);
    EXPECT_EQ(last.typeCounts.value("Images"), 120);
    // A progress snapshot must not show fewer files than the one before it.
    for (qsizetype i = 1; i < r.snapshots.size(); ++i)
        EXPECT_LE(r.snapshots[i - 1].files, r.snapshots[i].files);

    // The gathered list is the written files, in the same order.
    QStringList writtenFiles;
    // Files in writing order. This equals the gathered list as long as the limit is not reached:
    // 1920 files here against the 80000 that runScan passes by default.
    for (const QString& p : w.order)
        if (!w.rows[p].isDir)
            writtenFiles << p;
    QStringList gathered;
    for (const ScannedFile& f : r.fileLists.last().first)
        gathered << f.path;
    EXPECT_EQ(gathered, writtenFiles);
    EXPECT_EQ(r.roots, (QList<std::pair<QString, bool>>{{root, false}, {root, true}}));
}

// A cancel while the walk is far ahead of a slow writer: the entries already
// handed over are dropped, nothing more is written, counts match the writes.
TEST(FileScanner, CancelWhileTheWalkRunsAheadOfTheWriter)
{
    QTemporaryDir tmp;
    const QString root = tmp.path() + "/Big";
    for (int d = 0; d < 20; ++d) // more entries than the hand-off holds
        makeFiles(root + QStringLiteral("/d%1").arg(d), 500, "txt");

    RecordingWriter w;
    FileScanner scanner;
    // Sleeping inside the fifth write stalls the writing thread while the enumerating thread goes
    // on and fills the hand-off. The cancel then meets many entries that were handed over but not
    // yet written.
    w.onWrite = [&](int n) {
        if (n == 5) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            scanner.cancel();
        }
    };
    const Reports r = runScan(scanner, {root}, &w);

    EXPECT_EQ(w.order.size(), 5);
    EXPECT_FALSE(w.calls.contains("dirs"));
    EXPECT_EQ(w.calls.last(), "finish:cancelled");
    EXPECT_EQ(w.threads.size(), 1u);
    const ScanSnapshot& last = r.snapshots.last();
    EXPECT_TRUE(last.done);
    EXPECT_TRUE(last.cancelled);
    EXPECT_EQ(last.files + last.folders, 4); // five writes, one of them the root
    EXPECT_TRUE(r.fileLists.last().second);
    // The gathered list is cut at the same point as the writes, so it holds the files counted and
    // none of the entries that were dropped.
    EXPECT_EQ(r.fileLists.last().first.size(), last.files);
    // Just the report that the root was started; an interrupted root gets no finished one.
    ASSERT_EQ(r.roots.size(), 1);
    EXPECT_FALSE(r.roots[0].second);
}

TEST(FileScanner, ARootIsReportedFinishedOnlyAfterTheWriterFinished)
{
    // Whoever hears that a root is done reads its rows back (counts, lists):
    // they have to be committed by then, which the writer's finish does.
    TempHome home;
    touch(home.root() + "/a/one.txt");
    touch(home.root() + "/b/two.txt");
    RecordingWriter writer;
    FileScanner scanner;
    QStringList callsWhenDone;
    scanner.scan(
        {home.root() + "/a", home.root() + "/b"}, 0, &writer, 7,
        [&](const QString&, bool done) {
            if (!done)
                return;
            // calls is filled on the scan's thread, so reading it from a callback needs the
            // writer's lock.
            std::lock_guard<std::mutex> l(writer.m);
            callsWhenDone << writer.calls.last();
        },
        nullptr, nullptr);
    scanner.waitForIdle();
    QCoreApplication::processEvents();
    // One entry for each root. The scan has a single finish for both, so the first root's report
    // also waits until the second has been walked and committed.
    EXPECT_EQ(callsWhenDone, (QStringList{"finish", "finish"}));
}

TEST(FileScanner, TheEndIsReportedBetweenTheWritersTwoFinishes)
{
    // The rows are committed at finishRows; the end goes out then, and the
    // indexes that only speed reads up are built after it (finishIndexes).
    struct TwoHalves : RecordingWriter {
        // Taking over both halves of the ending means finishScan is not reached, which the last
        // check of this test confirms by the absence of "finish".
        void finishRows(bool cancelled) override
        {
            std::lock_guard<std::mutex> l(m);
            calls << (cancelled ? "rows:cancelled" : "rows");
        }
        void finishIndexes() override
        {
            // Waits for the end's report to reach the main thread.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            // Holds the scan's thread here until the main thread has heard the end. The time limit
            // turns a report that comes too late into a failed comparison instead of a hang.
            while (!doneHeard && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::lock_guard<std::mutex> l(m);
            calls << (doneHeard ? "indexes after the end" : "indexes before the end");
            // Set after the call is recorded, so once the main thread sees it, both entries are in
            // calls.
            indexed = true;
        }
        // Atomic because the flags cross threads without the lock: the main thread sets doneHeard
        // and reads indexed, the scan's thread does the reverse.
        std::atomic<bool> doneHeard{false};
        std::atomic<bool> indexed{false};
    };
    TempHome home;
    touch(home.root() + "/a/one.txt");
    TwoHalves writer;
    FileScanner scanner;
    scanner.scan(
        {home.root() + "/a"}, 0, &writer, 7, nullptr,
        [&](const ScanSnapshot& s) {
            if (s.done)
                writer.doneHeard = true;
        },
        nullptr);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // runScan would not do here: the report has to be delivered while finishIndexes is still
    // waiting, so the main thread runs events during the scan. Its limit of 10 seconds outlasts
    // the writer's 5, so the writer records its result first.
    while (!writer.indexed && std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    scanner.waitForIdle();
    // Guards the mid() below, which counts back from the end: begin and the two halves are the
    // least a scan records.
    ASSERT_GE(writer.calls.size(), 3);
    EXPECT_EQ(writer.calls.mid(writer.calls.size() - 2), (QStringList{"rows", "indexes after the end"}));
    EXPECT_FALSE(writer.calls.contains("finish"));
}

TEST(FileScanner, TheWriterLetsGoOfItsCachesOnceEveryScanIsOver)
{
    QTemporaryDir tmp;
    const QString root = tmp.path() + "/Docs";
    for (int i = 0; i < 40; ++i)
        touch(root + QStringLiteral("/d%1/f%2.txt").arg(i % 4).arg(i));
    // The field last is the call that the release must directly follow in that case.
    struct Case {
        const char* name;
        bool cancel;
        const char* last;
    };
    for (const Case& c : {Case{"complete", false, "finish"}, Case{"cancelled", true, "finish:cancelled"}}) {
        SCOPED_TRACE(c.name);
        RecordingWriter w;
        FileScanner scanner;
        // Without a cancel the hook stays empty, and the writer then skips it.
        if (c.cancel)
            w.onWrite = [&](int n) {
                if (n == 5)
                    scanner.cancel();
            };
        runScan(scanner, {root}, &w);
        // Once, after the scan's last write, off the main thread.
        EXPECT_EQ(w.released, QStringList{c.last});
        EXPECT_NE(w.releaseThread, std::this_thread::get_id());
    }
}
