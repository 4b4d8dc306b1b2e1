// Folder listings read ahead of the walk on helper threads: the walk writes
// the same entries, with the same attributes, in the same order as a plain
// depth-first listing of the tree in the file system's own order.
#include "Model/Scanning/FileScanner.h"
#include "Model/Store/ScanWriter.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>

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
