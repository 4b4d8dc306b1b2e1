// What the assistant's reading tools may open, on a real tree and index: an
// indexed file in a chosen source, and nothing else — not an unindexed file,
// not a file outside the sources, not a link out of a source or into a
// sensitive place, however the path is written.
#include "Model/Engines/ToolAccess.h"
#include "Model/Store/SQLiteStore.h"
#include "tests/Engines/IndexedFile.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class ToolAccessTest : public ::testing::Test {
protected:
    TempHome home;
    SQLiteStore store;
    QStringList roots;

    QString docs() const { return home.home() + "/Documents"; }

    void index(const QString& path) { indexFile(store, path); }
};

bool hardLink(const QString& target, const QString& link)
{
    return ::link(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

TEST_F(ToolAccessTest, OnlyIndexedFilesInAChosenSourceAndNoSensitivePlace)
{
    const QString d = docs();
    ASSERT_TRUE(writeFile(d + "/a.txt", "alpha"));
    ASSERT_TRUE(writeFile(d + "/loose.txt", "not indexed"));
    ASSERT_TRUE(writeFile(home.home() + "/Other/b.txt", "beta"));
    ASSERT_TRUE(writeFile(home.home() + "/.ssh/id_ed25519", "secret"));
    ASSERT_TRUE(QFile::link(home.home() + "/.ssh/id_ed25519", d + "/key.txt"));
    ASSERT_TRUE(QFile::link(home.home() + "/Other/b.txt", d + "/b-link.txt"));
    ASSERT_TRUE(QFile::link(d + "/a.txt", d + "/a-link.txt"));
    ASSERT_TRUE(QFile::link(d, home.home() + "/DocsLink"));
    for (const QString& p : {d + "/a.txt", home.home() + "/Other/b.txt", d + "/key.txt", d + "/b-link.txt",
                             d + "/a-link.txt", home.home() + "/.ssh/id_ed25519"})
        index(p);
    roots = {d, home.home() + "/DocsLink", home.home() + "/.ssh"};
    ToolAccess access(store, [this] { return roots; });

    struct Case {
        QString path;
        bool allowed;
        const char* why;
    };
    const Case cases[] = {
        {d + "/a.txt", true, "indexed, in a source"},
        {d + "/./sub/../a.txt", true, "written the long way"},
        {d + "/a-link.txt", true, "a link inside the source to a file inside it"},
        {home.home() + "/DocsLink/a.txt", true, "through a source that is itself a link"},
        {d + "/loose.txt", false, "not indexed"},
        {home.home() + "/Other/b.txt", false, "indexed but in no chosen source"},
        {d + "/b-link.txt", false, "a link out of the source"},
        {d + "/key.txt", false, "a link into a sensitive place"},
        {home.home() + "/.ssh/id_ed25519", false, "a sensitive place, even as a source"},
        {d + "/missing.txt", false, "missing"},
        {"Documents/a.txt", false, "relative"},
        {QString(), false, "empty"},
    };
    for (const Case& c : cases) {
        const auto granted = access.readable(c.path);
        EXPECT_EQ(granted.has_value(), c.allowed) << c.why;
        if (granted)
            EXPECT_EQ(granted->realPath, QFileInfo(d + "/a.txt").canonicalFilePath()) << c.why;
    }

    // The sources are asked at each check: a source the user removes stops
    // being readable at once.
    roots.clear();
    EXPECT_FALSE(access.readable(d + "/a.txt").has_value());
    EXPECT_EQ(ToolAccess::refusal("/x/y.txt"),
              "/x/y.txt is not accessible: only indexed files in your chosen sources can be read.");
}

// The file itself, not only its names: a second name (a hard link) of the
// private key inside a source is the key; a second name of any other file is
// refused with its own reason, as every source is a folder.
TEST_F(ToolAccessTest, HardLinksAreJudgedAsTheFileTheyAre)
{
    const QString d = docs();
    ASSERT_TRUE(writeFile(d + "/a.txt", "alpha"));
    ASSERT_TRUE(writeFile(home.home() + "/.ssh/id_ed25519", "secret"));
    ASSERT_TRUE(writeFile(home.home() + "/Other/b.txt", "beta"));
    ASSERT_TRUE(hardLink(home.home() + "/.ssh/id_ed25519", d + "/key.txt"));
    ASSERT_TRUE(hardLink(home.home() + "/Other/b.txt", d + "/b.txt"));
    for (const QString& p : {d + "/a.txt", d + "/key.txt", d + "/b.txt"})
        index(p);
    roots = {d};
    ToolAccess access(store, [this] { return roots; });

    struct Case {
        QString path;
        bool allowed;
        QString refusal;
    };
    const Case cases[] = {
        {d + "/a.txt", true, {}},
        {d + "/key.txt", false, ToolAccess::refusal(d + "/key.txt")},
        {d + "/b.txt", false,
         d + "/b.txt is not accessible: the file has other names (hard links), so it is not read from a shared folder."},
    };
    for (const Case& c : cases) {
        QString why;
        EXPECT_EQ(access.readable(c.path, &why).has_value(), c.allowed) << c.path.toStdString();
        if (!c.allowed)
            EXPECT_EQ(why, c.refusal);
    }
    EXPECT_EQ(ToolAccess::hardLinkRefusal("/x/y.txt"),
              "/x/y.txt is not accessible: the file has other names (hard links), so it is not read from a shared "
              "folder.");
}

// The text of a granted file is read through the descriptor it is judged on:
// whatever its name leads to by then is not read.
TEST_F(ToolAccessTest, AGrantedFileIsReadThroughTheDescriptorItWasJudgedOn)
{
    const QString d = docs();
    ASSERT_TRUE(writeFile(d + "/a.txt", "alpha"));
    ASSERT_TRUE(writeFile(home.home() + "/.ssh/id_ed25519", "secret"));
    index(d + "/a.txt");
    roots = {d};
    ToolAccess access(store, [this] { return roots; });
    const auto granted = access.readable(d + "/a.txt");
    ASSERT_TRUE(granted.has_value());
    QStringList opened;
    // Opened without waiting, so a FIFO handed over shows as a read, not a hang.
    const ToolAccess::Extractor plain = [&](const QString& path, const QString&) -> std::optional<QString> {
        opened << path;
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return std::nullopt;
        QByteArray bytes(4096, '\0');
        const ssize_t n = ::read(fd, bytes.data(), size_t(bytes.size()));
        ::close(fd);
        return QString::fromUtf8(bytes.left(n < 0 ? 0 : qsizetype(n)));
    };
    EXPECT_EQ(ToolAccess::readGranted(granted->realPath, "txt", plain), "alpha");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].startsWith("/proc/self/fd/")) << opened[0].toStdString();

    // The granted name now a second name of the key, then a link to it, then a FIFO.
    const QString swapped = d + "/.swap";
    ASSERT_TRUE(hardLink(home.home() + "/.ssh/id_ed25519", swapped));
    ASSERT_EQ(::rename(QFile::encodeName(swapped).constData(), QFile::encodeName(granted->realPath).constData()), 0);
    EXPECT_EQ(ToolAccess::readGranted(granted->realPath, "txt", plain), std::nullopt);
    ASSERT_TRUE(QFile::remove(granted->realPath));
    ASSERT_TRUE(QFile::link(home.home() + "/.ssh/id_ed25519", granted->realPath));
    EXPECT_EQ(ToolAccess::readGranted(granted->realPath, "txt", plain), std::nullopt);
    ASSERT_TRUE(QFile::remove(granted->realPath));
    ASSERT_EQ(::mkfifo(QFile::encodeName(granted->realPath).constData(), 0600), 0);
    EXPECT_EQ(ToolAccess::readGranted(granted->realPath, "txt", plain), std::nullopt);
    EXPECT_EQ(opened.size(), 1);
}

} // namespace
