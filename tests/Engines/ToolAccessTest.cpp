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

namespace {

class ToolAccessTest : public ::testing::Test {
protected:
    TempHome home;
    SQLiteStore store;
    QStringList roots;

    QString docs() const { return home.home() + "/Documents"; }

    void index(const QString& path) { indexFile(store, path); }
};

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

} // namespace
