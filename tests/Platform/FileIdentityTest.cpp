// What tells a file from the one that was there before: the change time
// moves when its bytes are rewritten even though the size and the restored
// modification time stay, and a new file at the same name differs also when
// it got the freed inode number back.
#include "Platform/FileIdentity.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes `bytes` over `file` until its change time has moved past `before`'s
// (the kernel's file clock ticks every few milliseconds).
void rewriteUntilChangeTimeMoves(const QString& file, const QByteArray& bytes, const FileIdentity::Identity& before)
{
    const QByteArray path = QFile::encodeName(file);
    for (;;) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0), bytes.size());
        ::close(fd);
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = before.mtimeNs / 1000000000;
        times[0].tv_nsec = times[1].tv_nsec = before.mtimeNs % 1000000000;
        ::utimensat(AT_FDCWD, path.constData(), times, 0);
        if (FileIdentity::of(file)->ctimeNs != before.ctimeNs)
            return;
    }
}

TEST(FileIdentityTest, NewBytesAtTheSameSizeWithTheOldModificationTimeStillDiffer)
{
    QTemporaryDir tmp;
    const QString file = tmp.path() + "/report.txt";
    ASSERT_TRUE(writeFile(file, "first version"));
    const auto before = FileIdentity::of(file);
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(FileIdentity::of(file), before); // looked at again: the same
    EXPECT_EQ(before->size, 13);
    EXPECT_TRUE(S_ISREG(before->mode));

    rewriteUntilChangeTimeMoves(file, "other version", *before);
    const auto after = FileIdentity::of(file);
    EXPECT_EQ(after->size, before->size);
    EXPECT_EQ(after->mtimeNs, before->mtimeNs);
    EXPECT_EQ(after->ino, before->ino);
    EXPECT_NE(after, before);

    int error = 0;
    EXPECT_FALSE(FileIdentity::of(tmp.path() + "/missing", &error).has_value());
    EXPECT_EQ(error, ENOENT);
}

TEST(FileIdentityTest, ANewFileAtTheSameNameDiffersEvenWithTheSameInodeNumber)
{
    QTemporaryDir tmp;
    const QString file = tmp.path() + "/scratch";
    ASSERT_TRUE(writeFile(file, "x"));
    const auto before = FileIdentity::of(file);
    // Replaced until the file system hands the same inode number out again
    // (most do at once); the identity must tell them apart all the same.
    std::optional<FileIdentity::Identity> after;
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(writeFile(file, "x"));
        after = FileIdentity::of(file);
        if (after->ino == before->ino && after->ctimeNs != before->ctimeNs)
            break;
    }
    EXPECT_NE(after, before);
    if (after->ino == before->ino && before->birthNs != 0)
        EXPECT_NE(after->birthNs, before->birthNs);
}

TEST(FileIdentityTest, ATreeChangesWithAnyEntryBelowItAndALinkIsNotFollowed)
{
    QTemporaryDir tmp;
    const QString top = tmp.path() + "/Photos";
    ASSERT_TRUE(writeFile(top + "/2019/a.jpg", "a"));
    ASSERT_TRUE(writeFile(tmp.path() + "/outside.txt", "o"));
    ASSERT_EQ(::symlink("../outside.txt", QFile::encodeName(top + "/link").constData()), 0);
    const FileIdentity::Tree tree = FileIdentity::treeOf(top);
    EXPECT_TRUE(tree.complete);
    EXPECT_EQ(tree.entries.keys(), QList<QByteArray>({"", "2019", "2019/a.jpg", "link"}));
    EXPECT_TRUE(S_ISLNK(tree.entries.value("link").mode));
    EXPECT_FALSE(FileIdentity::firstChange(tree, top).has_value());

    // What a link points to is not the folder's.
    rewriteUntilChangeTimeMoves(tmp.path() + "/outside.txt", "p", *FileIdentity::of(tmp.path() + "/outside.txt"));
    EXPECT_FALSE(FileIdentity::firstChange(tree, top).has_value());

    struct Case {
        const char* what;
        std::function<void()> change;
        QString named;
    };
    const QList<Case> cases = {
        {"a file rewritten", [&] { rewriteUntilChangeTimeMoves(top + "/2019/a.jpg", "b", *FileIdentity::of(top + "/2019/a.jpg")); },
         top + "/2019/a.jpg"},
        {"a file added", [&] { writeFile(top + "/2019/new.jpg", "n"); }, top + "/2019"},
        {"a file removed", [&] { QFile::remove(top + "/2019/a.jpg"); }, top + "/2019"},
        {"the folder gone", [&] { QDir(top).removeRecursively(); }, top},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(top).removeRecursively();
        ASSERT_TRUE(writeFile(top + "/2019/a.jpg", "a"));
        const FileIdentity::Tree fresh = FileIdentity::treeOf(top);
        c.change();
        const auto changed = FileIdentity::firstChange(fresh, top);
        ASSERT_TRUE(changed.has_value());
        EXPECT_EQ(*changed, c.named);
    }
}

} // namespace
