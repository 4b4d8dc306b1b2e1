// Moves and copies that never replace an existing item: on file systems
// without RENAME_NOREPLACE (the rename answers EINVAL), across file systems,
// and when a cross-device copy fails part way.
#include "Platform/SafeMove.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_renameError = 0;    // what the replaced rename answers
int g_writesBeforeFull = -1; // writes that succeed before the disk is "full"; -1: never full
int g_linkError = 0;         // what the replaced link answers; 0: the real link

int renameFails(const char*, const char*)
{
    errno = g_renameError;
    return -1;
}

int linkOrFail(const char* from, const char* to)
{
    if (g_linkError == 0)
        return ::linkat(AT_FDCWD, from, AT_FDCWD, to, 0);
    errno = g_linkError;
    return -1;
}

ssize_t writeUntilFull(int fd, const void* data, size_t size)
{
    if (g_writesBeforeFull == 0) {
        errno = ENOSPC;
        return -1;
    }
    if (g_writesBeforeFull > 0)
        --g_writesBeforeFull;
    return ::write(fd, data, size);
}

// Acts as a file system whose rename answers `renameError` (and whose link
// answers `linkError`, unless 0) while alive.
class FakeFileSystem {
public:
    explicit FakeFileSystem(int renameError, int writesBeforeFull = -1, int linkError = 0)
        : m_saved(SafeMove::systemCalls())
    {
        g_renameError = renameError;
        g_writesBeforeFull = writesBeforeFull;
        g_linkError = linkError;
        SafeMove::setSystemCalls({renameFails, writeUntilFull, linkOrFail});
    }
    ~FakeFileSystem() { SafeMove::setSystemCalls(m_saved); }

private:
    SafeMove::SystemCalls m_saved;
};

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A folder with a file, a nested file and a link, at `dir`.
void makeTree(const QString& dir)
{
    ASSERT_TRUE(writeFile(dir + "/one.txt", "one"));
    ASSERT_TRUE(writeFile(dir + "/sub/two.txt", QByteArray(200000, 'x')));
    ASSERT_TRUE(QFile::link("one.txt", dir + "/link"));
}

void expectTree(const QString& dir)
{
    EXPECT_EQ(readFile(dir + "/one.txt"), "one");
    EXPECT_EQ(readFile(dir + "/sub/two.txt"), QByteArray(200000, 'x'));
    EXPECT_EQ(QFileInfo(dir + "/link").symLinkTarget(), QFileInfo(dir + "/one.txt").absoluteFilePath());
}

} // namespace

// Some network file systems: renameat2 with RENAME_NOREPLACE answers EINVAL.
// The move still happens (link and unlink, or a folder of our own), and an
// item at the target is never replaced.
TEST(SafeMove, MovesWhereTheFileSystemHasNoNoReplaceRename)
{
    for (int renameError : {EINVAL, ENOSYS}) {
        SCOPED_TRACE(renameError);
        QTemporaryDir dir;
        const QString d = dir.path();
        const FakeFileSystem fs(renameError);

        ASSERT_TRUE(writeFile(d + "/a.txt", "moving"));
        int error = 0;
        EXPECT_TRUE(SafeMove::move(d + "/a.txt", d + "/b.txt", &error)) << error;
        EXPECT_EQ(readFile(d + "/b.txt"), "moving");
        EXPECT_FALSE(QFileInfo::exists(d + "/a.txt"));

        ASSERT_TRUE(QFile::link("b.txt", d + "/ln"));
        EXPECT_TRUE(SafeMove::move(d + "/ln", d + "/ln2"));
        EXPECT_TRUE(QFileInfo(d + "/ln2").isSymLink());
        EXPECT_FALSE(QFileInfo(d + "/ln").isSymLink());

        makeTree(d + "/tree");
        EXPECT_TRUE(SafeMove::move(d + "/tree", d + "/moved"));
        expectTree(d + "/moved");
        EXPECT_FALSE(QFileInfo::exists(d + "/tree"));

        // Taken targets: a file, a folder, an empty folder, a dangling link.
        ASSERT_TRUE(writeFile(d + "/c.txt", "mine"));
        ASSERT_TRUE(writeFile(d + "/taken.txt", "theirs"));
        ASSERT_TRUE(QDir().mkpath(d + "/emptyDir"));
        ASSERT_TRUE(QFile::link("nowhere", d + "/dangling"));
        makeTree(d + "/tree2");
        const QList<std::pair<QString, QString>> taken = {{"c.txt", "taken.txt"},
                                                           {"c.txt", "dangling"},
                                                           {"tree2", "moved"},
                                                           {"tree2", "emptyDir"},
                                                           {"tree2", "dangling"}};
        for (const auto& [from, to] : taken) {
            SCOPED_TRACE((from + " → " + to).toStdString());
            error = 0;
            EXPECT_FALSE(SafeMove::move(d + "/" + from, d + "/" + to, &error));
            EXPECT_EQ(error, EEXIST);
        }
        EXPECT_EQ(readFile(d + "/c.txt"), "mine");
        EXPECT_EQ(readFile(d + "/taken.txt"), "theirs");
        expectTree(d + "/moved");
        expectTree(d + "/tree2");
        EXPECT_TRUE(QDir(d + "/emptyDir").isEmpty());
        EXPECT_EQ(QFileInfo(d + "/dangling").symLinkTarget(), QFileInfo(d + "/nowhere").absoluteFilePath());
    }
}

// An rclone mount: no RENAME_NOREPLACE (EINVAL) and no hard links (EIO).
// A file still moves, copies land under the first free name ("a 2.txt"), and
// nothing taken is replaced nor any temporary copy left behind.
TEST(SafeMove, MovesAndCopiesIntoAFileSystemWithoutHardLinks)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    const FakeFileSystem fs(EINVAL, -1, EIO);

    ASSERT_TRUE(writeFile(d + "/a.txt", "moving"));
    int error = 0;
    EXPECT_TRUE(SafeMove::move(d + "/a.txt", d + "/b.txt", &error)) << SafeMove::describe(error).toStdString();
    EXPECT_EQ(readFile(d + "/b.txt"), "moving");
    EXPECT_FALSE(QFileInfo::exists(d + "/a.txt"));

    ASSERT_TRUE(writeFile(d + "/c.txt", "mine"));
    EXPECT_FALSE(SafeMove::move(d + "/c.txt", d + "/b.txt", &error));
    EXPECT_EQ(error, EEXIST);
    EXPECT_EQ(readFile(d + "/b.txt"), "moving");
    EXPECT_EQ(readFile(d + "/c.txt"), "mine");

    const QString src = d + "/src", drive = d + "/drive";
    ASSERT_TRUE(writeFile(src + "/a.txt", "first"));
    ASSERT_TRUE(writeFile(src + "/notes", "no extension"));
    makeTree(src + "/tree");
    ASSERT_TRUE(writeFile(drive + "/a.txt", "theirs"));
    const SafeMove::CopyOutcome out =
        SafeMove::copyIntoFolder({src + "/a.txt", src + "/notes", src + "/tree"}, drive);
    EXPECT_EQ(out.copied, 3);
    EXPECT_EQ(out.failed, 0);
    EXPECT_EQ(readFile(drive + "/a.txt"), "theirs");
    EXPECT_EQ(readFile(drive + "/a 2.txt"), "first");
    EXPECT_EQ(readFile(drive + "/notes"), "no extension");
    expectTree(drive + "/tree");
    expectTree(src + "/tree");
    EXPECT_EQ(QDir(drive).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"a 2.txt", "a.txt", "notes", "tree"}));

    // A link that fails for another reason still fails the move.
    const FakeFileSystem busy(EINVAL, -1, EACCES);
    ASSERT_TRUE(writeFile(d + "/e.txt", "stays"));
    EXPECT_FALSE(SafeMove::move(d + "/e.txt", d + "/f.txt", &error));
    EXPECT_EQ(error, EACCES);
    EXPECT_EQ(readFile(d + "/e.txt"), "stays");
    EXPECT_FALSE(QFileInfo::exists(d + "/f.txt"));
}

// Across file systems the item is copied and the source removed; a copy that
// fails part way (the target disk fills up) leaves no partial target and the
// source as it was.
TEST(SafeMove, CrossDeviceMoveCopiesAndAFailedCopyLeavesNoPartialTarget)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    makeTree(d + "/tree");
    {
        const FakeFileSystem fs(EXDEV);
        EXPECT_TRUE(SafeMove::move(d + "/tree", d + "/copied"));
    }
    expectTree(d + "/copied");
    EXPECT_FALSE(QFileInfo::exists(d + "/tree"));

    for (int writes : {0, 1, 3}) {
        SCOPED_TRACE(writes);
        int error = 0;
        {
            const FakeFileSystem fs(EXDEV, writes);
            EXPECT_FALSE(SafeMove::move(d + "/copied", d + "/full", &error));
        }
        EXPECT_EQ(error, ENOSPC);
        EXPECT_FALSE(QFileInfo::exists(d + "/full"));
        EXPECT_FALSE(QFileInfo(d + "/full").isSymLink());
        expectTree(d + "/copied");

        const FakeFileSystem fs(EXDEV, writes);
        EXPECT_FALSE(SafeMove::move(d + "/copied/sub/two.txt", d + "/two.txt", &error));
        EXPECT_FALSE(QFileInfo::exists(d + "/two.txt"));
        EXPECT_EQ(readFile(d + "/copied/sub/two.txt"), QByteArray(200000, 'x'));
    }

    // A cross-device move onto a taken name keeps what is there.
    ASSERT_TRUE(writeFile(d + "/taken/one.txt", "theirs"));
    const FakeFileSystem fs(EXDEV);
    int error = 0;
    EXPECT_FALSE(SafeMove::move(d + "/copied", d + "/taken", &error));
    EXPECT_EQ(error, EEXIST);
    EXPECT_EQ(readFile(d + "/taken/one.txt"), "theirs");
    expectTree(d + "/copied");
}

TEST(SafeMove, CopyNeverReplacesAndKeepsTheSourceWhole)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    makeTree(d + "/tree");
    EXPECT_TRUE(SafeMove::copy(d + "/tree", d + "/dup"));
    expectTree(d + "/dup");
    expectTree(d + "/tree");

    ASSERT_TRUE(writeFile(d + "/theirs.txt", "theirs"));
    int error = 0;
    EXPECT_FALSE(SafeMove::copy(d + "/tree/one.txt", d + "/theirs.txt", &error));
    EXPECT_EQ(error, EEXIST);
    EXPECT_EQ(readFile(d + "/theirs.txt"), "theirs");
    EXPECT_FALSE(SafeMove::copy(d + "/missing", d + "/x", &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(QFileInfo::exists(d + "/x"));
}
