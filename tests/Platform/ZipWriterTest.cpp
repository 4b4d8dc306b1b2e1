// Zips written in process: items under their own names (folders whole, links
// as links), with a password the traditional encryption Debian's unzip
// opens, never over an existing file, and nothing left behind when the write
// fails.
#include "Platform/Media/ZipWriter.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/SystemUnzip.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace

TEST(ZipWriter, ItemsGoInUnderTheirOwnNamesFoldersWholeAndLinksAsLinks)
{
    TempHome home;
    const QString src = home.root() + "/src";
    ASSERT_TRUE(writeFile(src + "/report.pdf", "pdf bytes"));
    ASSERT_TRUE(writeFile(src + "/Photos/a.jpg", "jpg"));
    ASSERT_TRUE(writeFile(src + "/Photos/.hidden", "h"));
    ASSERT_TRUE(writeFile(src + "/Photos/trip/b.jpg", "b"));
    ASSERT_TRUE(writeFile(src + "/other/report.pdf", "second report"));
    ASSERT_EQ(::symlink("/etc/passwd", QFile::encodeName(src + "/Photos/link").constData()), 0);

    const auto made = ZipWriter::write({src + "/report.pdf", src + "/Photos", src + "/other/report.pdf"},
                                       home.root() + "/out/bundle.zip");
    ASSERT_FALSE(made.has_value()) << "the destination's folder does not exist";

    ASSERT_TRUE(QDir().mkpath(home.root() + "/out"));
    const auto written = ZipWriter::write({src + "/report.pdf", src + "/Photos", src + "/other/report.pdf"},
                                          home.root() + "/out/bundle.zip");
    ASSERT_EQ(written, home.root() + "/out/bundle.zip");
    const auto zip = MediaFixtures::unzip(*written);
    ASSERT_TRUE(zip.has_value());
    EXPECT_FALSE(zip->encrypted);
    const QMap<QString, QByteArray> expected{{"report.pdf", "pdf bytes"},
                                             {"Photos/", ""},
                                             {"Photos/.hidden", "h"},
                                             {"Photos/a.jpg", "jpg"},
                                             {"Photos/link", "/etc/passwd"},
                                             {"Photos/trip/", ""},
                                             {"Photos/trip/b.jpg", "b"},
                                             {"report 2.pdf", "second report"}};
    EXPECT_EQ(zip->entries, expected);
    EXPECT_EQ(namesIn(home.root() + "/out"), QStringList{"bundle.zip"});
}

// What the receiver's unzip makes of it: every entry asks for the password,
// and the password opens all of it.
TEST(ZipWriter, APasswordEncryptsEveryEntryAsDebiansUnzipOpensIt)
{
    ASSERT_FALSE(SystemUnzip::program().isEmpty());
    TempHome home;
    ASSERT_TRUE(writeFile(home.root() + "/secret.txt", "the plan"));
    ASSERT_TRUE(writeFile(home.root() + "/Notes/deep/todo.md", "- milk"));
    const auto made = ZipWriter::write({home.root() + "/secret.txt", home.root() + "/Notes"},
                                       home.root() + "/locked.zip", "open sesame");
    ASSERT_TRUE(made.has_value());
    const QMap<QString, QByteArray> expected{
        {"secret.txt", "the plan"}, {"Notes/", ""}, {"Notes/deep/", ""}, {"Notes/deep/todo.md", "- milk"}};
    EXPECT_EQ(SystemUnzip::unpacked(*made, "open sesame"), expected) << qPrintable(SystemUnzip::lastOutput());
    EXPECT_EQ(SystemUnzip::unpacked(*made, "wrong"), std::nullopt);
    EXPECT_EQ(SystemUnzip::unpacked(*made), std::nullopt);
    const QMap<QString, bool> encrypted = SystemUnzip::encryptedEntries(*made);
    EXPECT_EQ(encrypted.value("secret.txt"), true);
    EXPECT_EQ(encrypted.value("Notes/deep/todo.md"), true);
}

// x.zip compressed beside itself, a.txt beside an unrelated a.zip, a zip
// saved inside the folder being zipped: nothing is replaced or swallowed.
TEST(ZipWriter, NeverReplacesAFileAndNeverZipsItself)
{
    TempHome home;
    const QString dir = home.root() + "/d";
    ASSERT_TRUE(writeFile(dir + "/x.zip", "the original zip"));
    ASSERT_TRUE(writeFile(dir + "/a.txt", "text"));
    ASSERT_TRUE(writeFile(dir + "/a.zip", "unrelated"));

    EXPECT_EQ(ZipWriter::write({dir + "/x.zip"}, dir + "/x.zip"), dir + "/x 2.zip");
    EXPECT_EQ(ZipWriter::write({dir + "/a.txt"}, dir + "/a.zip"), dir + "/a 2.zip");
    EXPECT_EQ(ZipWriter::write({dir + "/a.txt"}, dir + "/a.zip"), dir + "/a 3.zip");
    QFile original(dir + "/x.zip"), unrelated(dir + "/a.zip");
    ASSERT_TRUE(original.open(QIODevice::ReadOnly) && unrelated.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), "the original zip");
    EXPECT_EQ(unrelated.readAll(), "unrelated");
    const auto inner = MediaFixtures::unzip(dir + "/x 2.zip");
    ASSERT_TRUE(inner.has_value());
    EXPECT_EQ(inner->entries.value("x.zip"), QByteArray("the original zip"));

    const auto self = ZipWriter::write({dir}, dir + "/all.zip");
    ASSERT_EQ(self, dir + "/all.zip");
    const auto all = MediaFixtures::unzip(*self);
    ASSERT_TRUE(all.has_value());
    for (const QString& name : all->entries.keys())
        EXPECT_FALSE(name.contains(".korvane-zip") || name.endsWith("all.zip")) << name.toStdString();
    EXPECT_TRUE(all->entries.contains("d/a 2.zip"));
}

TEST(ZipWriter, AFailedWriteLeavesNothingBehind)
{
    TempHome home;
    const QString out = home.root() + "/out";
    ASSERT_TRUE(writeFile(home.root() + "/a.txt", "a"));
    ASSERT_TRUE(writeFile(home.root() + "/locked/b.txt", "b"));
    ASSERT_TRUE(QDir().mkpath(out));
    QString error;

    // An item that is gone.
    EXPECT_FALSE(ZipWriter::write({home.root() + "/a.txt", home.root() + "/gone.txt"}, out + "/p.zip", {}, &error));
    EXPECT_TRUE(error.contains("gone.txt")) << error.toStdString();
    // Nothing to zip.
    EXPECT_FALSE(ZipWriter::write({}, out + "/p.zip"));
    EXPECT_TRUE(namesIn(out).isEmpty()) << namesIn(out).join(", ").toStdString();

    // A folder that is not there.
    EXPECT_FALSE(ZipWriter::write({home.root() + "/a.txt"}, home.root() + "/gone/p.zip", {}, &error));
    EXPECT_FALSE(error.isEmpty());

    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads and writes everywhere";
    // A file that cannot be read, part way through a folder.
    ASSERT_TRUE(QFile::setPermissions(home.root() + "/locked/b.txt", QFileDevice::WriteOwner));
    EXPECT_FALSE(ZipWriter::write({home.root() + "/a.txt", home.root() + "/locked"}, out + "/p.zip"));
    EXPECT_TRUE(namesIn(out).isEmpty()) << namesIn(out).join(", ").toStdString();
    // A folder that cannot be written.
    ASSERT_TRUE(QFile::setPermissions(out, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    EXPECT_FALSE(ZipWriter::write({home.root() + "/a.txt"}, out + "/p.zip", {}, &error));
    QFile::setPermissions(out, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(namesIn(out).isEmpty());
}
