// Folder listings read ahead of the walk on helper threads: the walk writes
// the same entries, with the same attributes, in the same order as a plain
// depth-first listing of the tree in the file system's own order.
#include "Model/Scanning/FileScanner.h"
#include "Model/Scanning/FolderPrefetch.h"
#include "Model/Store/ScanWriter.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <set>
#include <mutex>
#include <thread>

namespace {

// Keeps what the walk writes, in order.
class OrderWriter : public ScanWriter {
public:
    void beginScan(const QStringList&, qint64) override {}
    void write(const ScannedFile& f) override
    {
        std::lock_guard<std::mutex> l(m);
        order << f.path;
        sizes[f.path] = f.size;
        folders[f.path] = f.isDir;
    }
    void writeDirIndex(const QList<DirRow>& batch) override
    {
        std::lock_guard<std::mutex> l(m);
        for (const DirRow& d : batch)
            children[d.path] = d.childCount;
    }
    void markIncomplete() override { incomplete = true; }
    void keepUnseenUnder(const QString& folder) override { kept << folder; }
    // Folders and links the rules leave unentered are no failure of the walk.
    void keepUnenteredUnder(const QString& folder) override { unentered << folder; }
    void finishScan(bool) override {}

    std::mutex m;
    QStringList order;
    std::map<QString, qint64> sizes;
    std::map<QString, bool> folders;
    std::map<QString, qint64> children;
    QStringList kept;
    QStringList unentered;
    bool incomplete = false;
};

// The tree as a plain depth-first walk sees it: each entry in the order its
// folder lists it (hidden ones left out), a folder's entries right after it;
// links are entries of their own and not followed.
void listInWalkOrder(const QString& folder, QStringList& out)
{
    DIR* d = ::opendir(QFile::encodeName(folder).constData());
    ASSERT_NE(d, nullptr) << folder.toStdString();
    std::vector<QString> names;
    while (const dirent* de = ::readdir(d))
        if (de->d_name[0] != '.')
            names.push_back(QFile::decodeName(de->d_name));
    ::closedir(d);
    for (const QString& name : names) {
        const QString path = folder + '/' + name;
        out << path;
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
        if (S_ISDIR(st.st_mode))
            listInWalkOrder(path, out);
    }
}

void fillFolder(const QString& folder, int files, int bytes)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    for (int i = 0; i < files; ++i)
        ASSERT_TRUE(writeFile(QStringLiteral("%1/n%2.dat").arg(folder).arg(i), QByteArray(bytes + i % 7, 'k')));
}

} // namespace

TEST(FolderReadAhead, WalkMatchesAPlainDepthFirstListing)
{
    QTemporaryDir tmp;
    const QString root = tmp.path() + "/Home";
    // Wide and deep enough that helpers read many folders before the walk
    // reaches them, among them a folder of more entries than one read takes,
    // and a link to a folder, which stays a row of its own.
    for (int a = 0; a < 5; ++a)
        for (int b = 0; b < 9; ++b) {
            const QString mid = root + QStringLiteral("/a%1/b%2").arg(a).arg(b);
            fillFolder(mid, 3, 10 + b);
            for (int c = 0; c < 4; ++c)
                fillFolder(mid + QStringLiteral("/c%1").arg(c), 2, 20 + c);
        }
    fillFolder(root + "/a3/b6/c2/big", 2600, 5);
    fillFolder(root + "/a4/b8/c3/deep/er/still", 4, 1);
    ASSERT_EQ(::symlink(QFile::encodeName(root + "/a1").constData(),
                        QFile::encodeName(root + "/a2/b4/to-a1").constData()),
              0);

    QStringList expected{root};
    listInWalkOrder(root, expected);

    // Helpers reading every folder they were asked for, and racing the walk.
    for (const bool readAheadOnly : {true, false}) {
        OrderWriter w;
        FileScanner scanner;
        scanner.setReadAheadOnly(readAheadOnly);
        scanner.scan({root}, 0, &w, 7, nullptr, nullptr, nullptr);
        scanner.waitForIdle();

        ASSERT_EQ(w.order, expected) << "read ahead only " << readAheadOnly;
        EXPECT_FALSE(w.incomplete);
        EXPECT_TRUE(w.kept.isEmpty());
        EXPECT_EQ(w.sizes[root + "/a3/b6/c2/big/n2599.dat"], 5 + 2599 % 7);
        EXPECT_EQ(w.sizes[root + "/a0/b8/c3/n1.dat"], 24);
        EXPECT_EQ(w.sizes[root + "/a4/b8/c3/deep/er/still/n3.dat"], 1 + 3);
        EXPECT_FALSE(w.folders[root + "/a2/b4/to-a1"]);
        EXPECT_EQ(w.children[root + "/a3/b6/c2/big"], 2600);
        EXPECT_EQ(w.children[root + "/a1/b5"], 3 + 4);
    }
}

// Each folder asked for is read by a helper, whether the helpers are all
// asleep when it is asked for (one at a time, the walk taking each before the
// next) or more are asked for at once than there are helpers. take() here
// waits for a helper's read, so a folder no helper was woken for never comes.
TEST(FolderReadAhead, EveryFolderAskedForIsReadWhetherHelpersSleptOrNot)
{
    QTemporaryDir tmp;
    const QString root = tmp.path() + "/Home";
    constexpr int kFolders = 24;
    for (int i = 0; i < kFolders; ++i)
        fillFolder(root + QStringLiteral("/d%1").arg(i), 1 + i % 3, 4);
    const QByteArray rootPath = QFile::encodeName(root);
    struct stat rootStat {};
    ASSERT_EQ(::stat(rootPath.constData(), &rootStat), 0);

    FolderPrefetch::Listing top = FolderPrefetch::read(rootPath);
    ASSERT_TRUE(top.opened);
    ASSERT_EQ(top.chunk.size(), size_t(kFolders));
    // The folders of the root listing whose names are in `wanted`.
    std::mutex wantedLock;
    std::set<QByteArray> wanted;
    FolderPrefetch prefetch([&](const QByteArray& folder, dev_t, const std::vector<RawEntry>& chunk,
                                const QByteArray& names, std::vector<qsizetype>& chosen) {
        if (folder != rootPath + '/')
            return;
        std::lock_guard<std::mutex> l(wantedLock);
        for (size_t i = 0; i < chunk.size(); ++i)
            if (wanted.count(QByteArray(names.constData() + chunk[i].nameOffset, chunk[i].nameLength)))
                chosen.push_back(qsizetype(i));
    });
    prefetch.setWaitForHelpers(true);
    const auto nameAt = [&](size_t i) {
        return QByteArray(top.names.constData() + top.chunk[i].nameOffset, top.chunk[i].nameLength);
    };
    const auto takeAndCheck = [&](size_t i) {
        std::optional<FolderPrefetch::Listing> listing = prefetch.take(rootPath + '/' + nameAt(i));
        ASSERT_TRUE(listing.has_value()) << nameAt(i).constData();
        EXPECT_TRUE(listing->opened);
        const int n = nameAt(i).mid(1).toInt();
        EXPECT_EQ(listing->chunk.size(), size_t(1 + n % 3)) << nameAt(i).constData();
        FolderPrefetch::close(*listing);
    };
    const auto ask = [&](size_t from, size_t to) {
        {
            std::lock_guard<std::mutex> l(wantedLock);
            wanted.clear();
            for (size_t i = from; i < to; ++i)
                wanted.insert(nameAt(i));
        }
        prefetch.ask({0}, 0, rootPath + '/', rootStat.st_dev, top.chunk, top.names);
    };

    // One at a time, the helpers given time to fall asleep between them.
    for (size_t i = 0; i < 8; ++i) {
        ask(i, i + 1);
        takeAndCheck(i);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Many at once, then one at a time again.
    ask(8, 20);
    for (size_t i = 8; i < 20; ++i)
        takeAndCheck(i);
    for (size_t i = 20; i < size_t(kFolders); ++i) {
        ask(i, i + 1);
        takeAndCheck(i);
    }
    FolderPrefetch::close(top);
}
