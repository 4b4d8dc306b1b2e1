// Password zips on real files: the names they get, what Debian's zip and
// unzip make of them, replacing, and unpacking that never writes outside the
// chosen folder nor over anything already there.
#include "Model/Vault/ZipLock.h"

#include "tests/support/NoPrograms.h"
#include "tests/support/SystemUnzip.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

using namespace VidaverEraru;

namespace {

// code keeps -1 when no normal exit was seen, so a result of 0 means that the tool ran to its end
// and reported success.
struct DebianToolRun {
    int code = -1;
    QString out;
};

// One of Debian's tools (the tests may hand it a password; the code under
// test starts no process at all). Standard input is empty, so a tool that
// wants a password it was not given cannot get one.
DebianToolRun tool(const QString& program, const QStringList& args, const QString& workDir = {})
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.setStandardInputFile(QProcess::nullDevice());
    // Error text joins normal output in one stream, so a failed check can print the whole story
    // from out.
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start();
    // waitForFinished is false both for a program that could not start and for one still running
    // after 60 seconds. Either way, as after a crash, the caller gets the default result: code -1
    // and no text. Leaving the function destroys the QProcess, which ends a tool that is still
    // running.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return {};
    return {p.exitCode(), QString::fromUtf8(p.readAll())};
}

// The entry names of a zip as unzip lists them (no password needed).
QStringList zipNames(const QString& zip)
{
    const DebianToolRun r = tool("unzip", {"-Z1", zip});
    // Names come in the order of the archive's directory, so callers that expect several of them
    // sort first. A failed listing gives a marker name instead of an empty list, so that an
    // unreadable zip cannot pass for one without entries.
    return r.code == 0 ? r.out.split('\n', Qt::SkipEmptyParts) : QStringList{"<unlistable>"};
}

// Every path below `root`, relative, sorted; folders end in "/", links in "@".
QStringList tree(const QString& root)
{
    QStringList out;
    // Hidden brings in dot files, where leftovers of a write might sit, and System brings in links
    // whose target is missing. Without FollowSymlinks the walk lists a link to a folder but does
    // not go into it.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        QString rel = QDir(root).relativeFilePath(info.filePath());
        // The link test has to come before isDir, which follows links: a link to a folder would
        // otherwise be listed as "Photos/out/" instead of "Photos/out@".
        if (info.isSymLink())
            rel += '@';
        else if (info.isDir())
            rel += '/';
        out << rel;
    }
    // Plain code-point order, which the expected lists must follow: a space sorts before a dot and
    // a dot before a slash, so "Photos/a 2.jpg" precedes "Photos/a.jpg" and "Photos.zip" precedes
    // "Photos/".
    out.sort();
    return out;
}

// A zip written byte by byte (stored, unencrypted), so that members can carry
// any name and any Unix file type, as a hostile archive would.
class RawZip {
public:
    // Appends one member twice over: local header and data to m_body, and the matching directory
    // record to m_central. Names are neither checked nor compared with earlier ones, so a parent
    // step or a repeated name goes in as given. The default mode is a regular file with
    // permissions 0644.
    void add(const QByteArray& name, const QByteArray& data, quint32 mode = 0100644)
    {
        // A correct checksum matters to the tests: a refused archive must be refused for its
        // member's name or type, not as damaged data.
        const quint32 crc = crc32(data);
        // Taken before anything is appended, this is where the member's local header starts. The
        // body opens the file, so it is also the offset in the file: after "Docs/" (30 header
        // bytes, 5 name bytes, no data) the next member starts at 35.
        const quint32 offset = quint32(m_body.size());
        // Both kinds of header share their middle fields in the same order, so one lambda writes
        // them. The directory record adds the maker before them, and the comment length, disk
        // number, attributes and offset after them.
        auto header = [&](QByteArray& out, bool central) {
            put32(out, central ? 0x02014b50 : 0x04034b50);
            // Host number 3 in the high byte tells readers that the attributes written below hold
            // a Unix mode. Without it the link and device types would lose their meaning.
            if (central)
                put16(out, (3 << 8) | 20); // made by Unix
            put16(out, 20);
            put16(out, 0); // flags
            put16(out, 0); // stored
            put16(out, 0);
            // The date packs day 1 with month 1 shifted left by 5, and year 0 stands for 1980. A
            // plain zero would give day 0 of month 0.
            put16(out, 0x21); // 1980-01-01
            put32(out, crc);
            // Packed size, then unpacked size: equal because stored data is not compressed.
            put32(out, quint32(data.size()));
            put32(out, quint32(data.size()));
            put16(out, quint16(name.size()));
            put16(out, 0);
            if (central) {
                put16(out, 0);
                put16(out, 0);
                put16(out, 0);
                // The Unix mode sits in the upper 16 bits of the external attributes. A link's
                // 0120777 is 0xA1FF, written as 0xA1FF0000.
                put32(out, mode << 16);
                put32(out, offset);
            }
            out += name;
        };
        // The order counts: the local header must stand directly before its data, while directory
        // records gather separately until save puts them behind the whole body.
        header(m_body, false);
        m_body += data;
        header(m_central, true);
        ++m_count;
    }

    // Joins body, directory and end record in a copy, so the object itself stays as it was. With
    // "Docs/" and "Docs/ok.txt" holding "harmless", the body is 35 + 49 = 84 bytes, the directory
    // 51 + 57 = 108 and the end record 22, 214 in all. Gives false if the file cannot be opened or
    // is written short.
    bool save(const QString& path) const
    {
        QByteArray all = m_body + m_central;
        put32(all, 0x06054b50);
        put16(all, 0);
        put16(all, 0);
        put16(all, m_count);
        put16(all, m_count);
        put32(all, quint32(m_central.size()));
        // The directory follows the body at once, so the body's length is the directory's offset.
        put32(all, quint32(m_body.size()));
        put16(all, 0);
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(all) == all.size();
    }

private:
    static void put16(QByteArray& out, quint16 v)
    {
        // Zip numbers are little-endian, low byte first; put32 builds on this by writing its low
        // half first. 0x04034b50 thus becomes the bytes 50 4b 03 04.
        out += char(v & 0xff);
        out += char(v >> 8);
    }
    static void put32(QByteArray& out, quint32 v)
    {
        put16(out, quint16(v & 0xffff));
        put16(out, quint16(v >> 16));
    }
    // The CRC-32 that zip uses, worked out bit by bit without a table. Empty data gives 0, since
    // the starting value of all ones is inverted at the end; that is what folder members carry.
    static quint32 crc32(const QByteArray& data)
    {
        quint32 crc = 0xffffffff;
        for (const char c : data) {
            // The cast keeps a byte of 0x80 or more from being sign-extended, which would disturb
            // the upper 24 bits of the sum.
            crc ^= quint8(c);
            // When the lowest bit is 1, 0 - 1 wraps to all ones and lets the polynomial through;
            // when it is 0, the mask is 0 and the step is a plain shift.
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xedb88320 & (0 - (crc & 1)));
        }
        return ~crc;
    }

    QByteArray m_body;
    QByteArray m_central;
    quint16 m_count = 0;
};

// googletest makes a new fixture object for every test, so each one starts with an empty folder of
// its own, which QTemporaryDir deletes along with the object.
class ZipLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        // A skip raised in SetUp keeps the test body from running, so a computer lacking either
        // tool reports these tests as skipped instead of failed.
        if (QStandardPaths::findExecutable("unzip").isEmpty() || QStandardPaths::findExecutable("zip").isEmpty())
            GTEST_SKIP() << "Debian's zip and unzip are needed to check what other tools make of our zips";
    }

    QTemporaryDir dir;
    QString root;
};

} // namespace

// The item's last extension gives way to .zip and a number follows the base when the name is
// taken. Folders keep their dots (my.data), and the leading dot of .bashrc does not start an
// extension.
TEST_F(ZipLockTest, UniqueNamesCountUpFromTwoOnTheItemsBase)
{
    // Two names are taken here, so report.pdf has to go past "report.zip" and "report 2.zip" to
    // reach "report 3.zip".
    ASSERT_TRUE(writeFile(root + "/docs/report.pdf", "r"));
    ASSERT_TRUE(writeFile(root + "/docs/report.zip", "taken"));
    ASSERT_TRUE(writeFile(root + "/docs/report 2.zip", "taken"));
    ASSERT_TRUE(QDir().mkpath(root + "/docs/my.data"));
    ASSERT_TRUE(writeFile(root + "/docs/README", "r"));
    ASSERT_TRUE(writeFile(root + "/docs/.bashrc", "b"));
    // Just the last extension goes, leaving backup.tar. Its zip name is held by the dangling link
    // made below, so the answer is "backup.tar 2.zip"; a check that follows links would take that
    // name for free.
    ASSERT_TRUE(writeFile(root + "/docs/backup.tar.gz", "t"));
    ASSERT_TRUE(writeFile(root + "/docs/photo.jpg", "p"));
    // This name is taken in out and not in docs, so the same photo gets "photo.zip" beside itself
    // and "photo 2.zip" in out: the search looks at the folder the zip will go to.
    ASSERT_TRUE(writeFile(root + "/out/photo.zip", "taken"));
    // A dangling link takes its name as much as a file does.
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(root + "/docs/backup.tar.zip").constData()), 0);

    struct Case {
        const char* item;
        const char* folder; // empty: beside the item
        const char* expected;
    } cases[] = {
        {"docs/report.pdf", "", "docs/report 3.zip"},
        {"docs/my.data", "", "docs/my.data.zip"},
        {"docs/README", "", "docs/README.zip"},
        {"docs/.bashrc", "", "docs/.bashrc.zip"},
        {"docs/backup.tar.gz", "", "docs/backup.tar 2.zip"},
        {"docs/photo.jpg", "", "docs/photo.zip"},
        {"docs/photo.jpg", "out", "out/photo 2.zip"},
    };
    for (const Case& c : cases) {
        const QString item = root + "/" + c.item;
        // An empty string in the table selects the call without a folder, which has to settle on
        // the item's own folder.
        const QString got = *c.folder ? uniqueZipURL(item, root + "/" + c.folder) : uniqueZipURL(item);
        EXPECT_EQ(got, root + "/" + c.expected) << c.item;
    }
    EXPECT_EQ(tree(root + "/out"), QStringList{"photo.zip"}) << "choosing a name creates nothing";
}

TEST_F(ZipLockTest, LockedFileAndFolderOpenWithUnzipGivenThePasswordOnly)
{
    ASSERT_TRUE(writeFile(root + "/src/report.pdf", "quarterly numbers"));
    ASSERT_TRUE(writeFile(root + "/src/Photos/a.jpg", "jpeg bytes"));
    ASSERT_TRUE(writeFile(root + "/src/Photos/trip/b.txt", "notes"));
    ASSERT_TRUE(QDir().mkpath(root + "/src/Photos/empty"));
    // A relative link within the folder; its text must survive packing unchanged for the last
    // checks to find it pointing into the unpacked copy.
    ASSERT_EQ(::symlink("a.jpg", QFile::encodeName(root + "/src/Photos/latest").constData()), 0);
    // A link leading out of the folder is stored as a link, not as what it points to.
    ASSERT_TRUE(writeFile(root + "/outside/secret.txt", "not in the zip"));
    ASSERT_EQ(::symlink(QFile::encodeName(root + "/outside").constData(),
                        QFile::encodeName(root + "/src/Photos/out").constData()),
              0);

    const QString fileZip = root + "/src/report.zip", folderZip = root + "/src/Photos.zip";
    // The ä is two bytes in UTF-8, so this password also shows that zipLock and unzip turn it into
    // the same key bytes.
    ASSERT_TRUE(zipLock(root + "/src", "report.pdf", "pässword 1", fileZip));
    ASSERT_TRUE(zipLock(root + "/src", "Photos", "pässword 1", folderZip));
    // Entry names are relative to the base folder handed to zipLock, so there is no "src/" in
    // front.
    EXPECT_EQ(zipNames(fileZip), QStringList{"report.pdf"});
    QStringList names = zipNames(folderZip);
    names.sort();
    EXPECT_EQ(names, QStringList({"Photos/", "Photos/a.jpg", "Photos/empty/", "Photos/latest", "Photos/out",
                                  "Photos/trip/", "Photos/trip/b.txt"}));
    EXPECT_EQ(tree(root + "/src"), QStringList({"Photos.zip", "Photos/", "Photos/a.jpg", "Photos/empty/",
                                                "Photos/latest@", "Photos/out@", "Photos/trip/",
                                                "Photos/trip/b.txt", "report.pdf", "report.zip"}))
        << "no temporary file stays behind";

    for (const QString& zip : {fileZip, folderZip}) {
        // -t reads and checks every entry without writing files, so the two refusals leave nothing
        // in the way of the real unpacking below.
        const DebianToolRun noPassword = tool("unzip", {"-t", zip});
        EXPECT_NE(noPassword.code, 0) << noPassword.out.toStdString();
        const DebianToolRun wrong = tool("unzip", {"-t", "-P", "guess", zip});
        EXPECT_NE(wrong.code, 0) << wrong.out.toStdString();
        const DebianToolRun right = tool("unzip", {"-q", "-P", "pässword 1", zip, "-d", root + "/opened"});
        EXPECT_EQ(right.code, 0) << right.out.toStdString();
    }
    EXPECT_EQ(readAll(root + "/opened/report.pdf"), "quarterly numbers");
    EXPECT_EQ(readAll(root + "/opened/Photos/trip/b.txt"), "notes");
    EXPECT_TRUE(QFileInfo(root + "/opened/Photos/empty").isDir());
    // symLinkTarget gives an absolute path worked out from where the link lies. The stored text
    // "a.jpg" therefore leads to the unpacked a.jpg, not back to the one in src.
    EXPECT_EQ(QFileInfo(root + "/opened/Photos/latest").symLinkTarget(), root + "/opened/Photos/a.jpg");
    EXPECT_TRUE(QFileInfo(root + "/opened/Photos/out").isSymLink());
}

TEST_F(ZipLockTest, LockingNeverReplacesAndAFailedLockLeavesNothing)
{
    ASSERT_TRUE(writeFile(root + "/src/a.txt", "a"));
    ASSERT_TRUE(writeFile(root + "/src/a.zip", "someone else's"));
    // Each row has one thing wrong and the rest in order, so that a refusal can be put down to
    // that one cause; "a 2.zip", for instance, is a free name and fails for its empty password
    // alone.
    struct Case {
        const char* what;
        const char* name;
        const char* password;
        const char* to;
    } cases[] = {
        {"the archive path is taken", "a.txt", "pass", "src/a.zip"},
        {"the item is missing", "gone.txt", "pass", "src/gone.zip"},
        {"no password", "a.txt", "", "src/a 2.zip"},
        {"the folder is missing", "a.txt", "pass", "nowhere/a.zip"},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(zipLock(root + "/src", c.name, c.password, root + "/" + c.to)) << c.what;
    // The whole folder is compared, hidden files included, so a half-written zip or a work file
    // would show up here.
    EXPECT_EQ(tree(root + "/src"), QStringList({"a.txt", "a.zip"}));
    EXPECT_EQ(readAll(root + "/src/a.zip"), "someone else's");
}

TEST_F(ZipLockTest, WrongPasswordOpensNothingAndLeavesNothing)
{
    ASSERT_TRUE(writeFile(root + "/src/Docs/a.txt", "alpha"));
    ASSERT_TRUE(writeFile(root + "/src/Docs/b.txt", "beta"));
    const QString zip = root + "/Docs.zip";
    ASSERT_TRUE(zipLock(root + "/src", "Docs", "right one", zip));
    // The destination exists and holds a file of its own: cleaning up after a failure must take
    // away what the unpack made and leave both of these.
    ASSERT_TRUE(writeFile(root + "/dest/kept.txt", "mine"));

    for (const char* password : {"wrong one", ""})
        EXPECT_FALSE(unzipLock(zip, password, root + "/dest")) << password;
    EXPECT_EQ(tree(root + "/dest"), QStringList{"kept.txt"});
    // This destination does not exist yet, the opposite case to dest: here the folder itself
    // belongs to the failed unpack and must go with it.
    EXPECT_FALSE(unzipLock(zip, "wrong one", root + "/fresh"));
    EXPECT_FALSE(QFileInfo::exists(root + "/fresh")) << "a folder made for the unpack goes again";
    EXPECT_FALSE(unzipLock(root + "/missing.zip", "right one", root + "/dest"));

    // The same destination is used after the failures, so anything they had left would turn up as
    // an extra name in the list below.
    ASSERT_TRUE(unzipLock(zip, "right one", root + "/dest"));
    EXPECT_EQ(tree(root + "/dest"), QStringList({"Docs/", "Docs/a.txt", "Docs/b.txt", "kept.txt"}));
    EXPECT_EQ(readAll(root + "/dest/Docs/b.txt"), "beta");
}

TEST_F(ZipLockTest, ZipMadeByDebiansZipOpens)
{
    ASSERT_TRUE(writeFile(root + "/src/Notes/todo.txt", "buy milk"));
    ASSERT_TRUE(writeFile(root + "/src/Notes/deep/plan.md", "# plan"));
    // Running in src makes the entries start with "Notes/". No shell is involved, so the
    // apostrophe in the password reaches zip as it is.
    const DebianToolRun made = tool("zip", {"-r", "-q", "-P", "zip's own", root + "/notes.zip", "Notes"}, root + "/src");
    ASSERT_EQ(made.code, 0) << made.out.toStdString();

    // dest has not been made before this call; unzipLock creates it.
    ASSERT_TRUE(unzipLock(root + "/notes.zip", "zip's own", root + "/dest"));
    EXPECT_EQ(tree(root + "/dest"), QStringList({"Notes/", "Notes/deep/", "Notes/deep/plan.md", "Notes/todo.txt"}));
    EXPECT_EQ(readAll(root + "/dest/Notes/deep/plan.md"), "# plan");
}

TEST_F(ZipLockTest, ZipItemsWritesOneEntryPerPathLaterItemsWinning)
{
    // Both Docs folders hold a.txt, and "sub" is a folder in the first but a file in the second,
    // so the merge has to settle a clash of contents and a clash of kinds.
    ASSERT_TRUE(writeFile(root + "/one/Docs/a.txt", "first a"));
    ASSERT_TRUE(writeFile(root + "/one/Docs/only-first.txt", "1"));
    ASSERT_TRUE(writeFile(root + "/one/Docs/sub/x.txt", "first folder"));
    ASSERT_TRUE(writeFile(root + "/two/Docs/a.txt", "second a"));
    ASSERT_TRUE(writeFile(root + "/two/Docs/sub", "now a file"));
    ASSERT_TRUE(writeFile(root + "/two/report.pdf", "r"));
    const QString zip = root + "/package.zip";

    ASSERT_TRUE(zipItems({{root + "/one", "Docs"}, {root + "/two", "Docs"}, {root + "/two", "report.pdf"}},
                         std::nullopt, zip));
    QStringList names = zipNames(zip);
    names.sort();
    // The second a.txt replaces the first and only-first.txt survives. Once "Docs/sub" is a file,
    // "Docs/sub/x.txt" can no longer exist beneath it and is gone too.
    EXPECT_EQ(names, QStringList({"Docs/", "Docs/a.txt", "Docs/only-first.txt", "Docs/sub", "report.pdf"}));
    // Unencrypted: unzip opens it without any password.
    const DebianToolRun opened = tool("unzip", {"-q", zip, "-d", root + "/opened"});
    ASSERT_EQ(opened.code, 0) << opened.out.toStdString();
    EXPECT_EQ(readAll(root + "/opened/Docs/a.txt"), "second a");
    EXPECT_EQ(readAll(root + "/opened/Docs/sub"), "now a file");

    // Written again with an empty password (still none) over the old one: a
    // new archive, not the old one with more in it.
    ASSERT_TRUE(zipItems({{root + "/two", "report.pdf"}}, QString(), zip));
    EXPECT_EQ(zipNames(zip), QStringList{"report.pdf"});
    EXPECT_EQ(tool("unzip", {"-tq", zip}).code, 0);

    // With a password every entry asks for it.
    ASSERT_TRUE(zipItems({{root + "/one", "Docs"}}, QString("s3cret"), zip));
    EXPECT_NE(tool("unzip", {"-t", zip}).code, 0);
    EXPECT_EQ(tool("unzip", {"-tq", "-P", "s3cret", zip}).code, 0);

    // Failures keep the archive that was there.
    const QByteArray before = readAll(zip);
    // An empty list of items is a failure, not a request for an empty archive.
    EXPECT_FALSE(zipItems({}, QString("s3cret"), zip));
    // The first item is good and the second is missing: one bad item fails the whole call, and no
    // archive with just the good part may take the old one's place.
    EXPECT_FALSE(zipItems({{root + "/one", "Docs"}, {root + "/two", "gone"}}, std::nullopt, zip));
    EXPECT_EQ(readAll(zip), before);
    // tree lists hidden files as well, so a leftover work file would be found anywhere below root,
    // whichever folder it was written in.
    EXPECT_EQ(tree(root).filter(".korvane-zip"), QStringList());
}

TEST_F(ZipLockTest, ZipOfAFolderHoldingItsOwnArchiveLeavesTheArchiveOut)
{
    ASSERT_TRUE(writeFile(root + "/Work/a.txt", "a"));
    const QString zip = root + "/Work/Work.zip";
    ASSERT_TRUE(zipItems({{root, "Work"}}, std::nullopt, zip));
    // The first call met no archive in the folder; this one finds Work.zip among the files to pack
    // and must pass over it, or each rewrite would wrap the previous archive.
    ASSERT_TRUE(zipItems({{root, "Work"}}, std::nullopt, zip)) << "written again over itself";
    QStringList names = zipNames(zip);
    names.sort();
    EXPECT_EQ(names, QStringList({"Work/", "Work/a.txt"}));
}

TEST_F(ZipLockTest, HostileMembersAreRefusedAndNothingIsWritten)
{
    struct Case {
        const char* what;
        QByteArray name;
        QByteArray data;
        quint32 mode;
    } cases[] = {
        {"a parent step", "../evil.txt", "x", 0100644},
        {"a parent step deeper down", "Docs/../../evil.txt", "x", 0100644},
        {"an absolute name", QFile::encodeName(root + "/abs-evil.txt"), "x", 0100644},
        {"a link leading out", "Docs/link", QFile::encodeName(root), 0120777},
        {"a relative link", "Docs/near", "ok.txt", 0120777},
        {"a device", "Docs/tty", "", 0020644},
        {"a name given twice", "Docs/ok.txt", "second", 0100644},
    };
    ASSERT_TRUE(writeFile(root + "/dest/kept.txt", "mine"));
    for (const Case& c : cases) {
        RawZip raw;
        // Harmless members come first on purpose: an unpacker that wrote as it read would already
        // have put Docs/ok.txt in place before meeting the bad one. The third member then carries
        // the case, and for the repeated name it clashes with the second.
        raw.add("Docs/", "", 040755);
        raw.add("Docs/ok.txt", "harmless");
        raw.add(c.name, c.data, c.mode);
        const QString zip = root + "/hostile.zip";
        ASSERT_TRUE(raw.save(zip));
        EXPECT_FALSE(unzipLock(zip, "", root + "/dest")) << c.what;
        // Refusal covers the whole archive: not even the harmless Docs/ok.txt may appear. The
        // relative link is refused as well, although its target lies inside the folder.
        EXPECT_EQ(tree(root + "/dest"), QStringList{"kept.txt"}) << c.what;
        QFile::remove(zip);
    }
    // Seen from dest, both "../evil.txt" and "Docs/../../evil.txt" come out at this path, outside
    // the folder that the loop compares.
    EXPECT_FALSE(QFileInfo::exists(root + "/evil.txt"));
    EXPECT_FALSE(QFileInfo::exists(root + "/abs-evil.txt"));

    // The same archive without the hostile member opens.
    RawZip plain;
    // The same two members pass on their own, which shows that the loop's refusals come from the
    // third member and not from the way RawZip writes.
    plain.add("Docs/", "", 040755);
    plain.add("Docs/ok.txt", "harmless");
    ASSERT_TRUE(plain.save(root + "/plain.zip"));
    ASSERT_TRUE(unzipLock(root + "/plain.zip", "", root + "/dest"));
    EXPECT_EQ(tree(root + "/dest"), QStringList({"Docs/", "Docs/ok.txt", "kept.txt"}));
}

TEST_F(ZipLockTest, UnpackingBesideSameNamedItemsKeepsBoth)
{
    ASSERT_TRUE(writeFile(root + "/src/report.pdf", "from the zip"));
    ASSERT_TRUE(writeFile(root + "/src/Photos/a.jpg", "zip a"));
    ASSERT_TRUE(writeFile(root + "/src/Photos/b.jpg", "zip b"));
    const QString zip = root + "/both.zip";
    ASSERT_TRUE(zipItems({{root + "/src", "report.pdf"}, {root + "/src", "Photos"}}, QString("pw12"), zip));
    // One clash at the top and one inside a folder of the same name; b.jpg has no rival in dest.
    ASSERT_TRUE(writeFile(root + "/dest/report.pdf", "newer original"));
    ASSERT_TRUE(writeFile(root + "/dest/Photos/a.jpg", "edited a"));

    ASSERT_TRUE(unzipLock(zip, "pw12", root + "/dest"));
    // Folders are merged, not numbered: there is no "Photos 2". Inside, a clashing file takes the
    // number and b.jpg keeps its name.
    EXPECT_EQ(tree(root + "/dest"), QStringList({"Photos/", "Photos/a 2.jpg", "Photos/a.jpg", "Photos/b.jpg",
                                                 "report 2.pdf", "report.pdf"}))
        << "and no work folder stays behind";
    struct Case {
        const char* file;
        const char* bytes;
    } cases[] = {{"report.pdf", "newer original"}, {"report 2.pdf", "from the zip"},
                 {"Photos/a.jpg", "edited a"},      {"Photos/a 2.jpg", "zip a"},
                 {"Photos/b.jpg", "zip b"}};
    // The names alone would not tell which copy was renamed; the bytes show that the file already
    // there keeps its name and the one from the zip gets the number.
    for (const Case& c : cases)
        EXPECT_EQ(readAll(root + "/dest/" + c.file), c.bytes) << c.file;
}

// Each writer of a password zip, run where no program can be started (so the
// password is on no child's command line and in no child's environment),
// gives a zip that the receiver's own unzip opens with the password and with
// no other, holding exactly the items' bytes; without a password zipItems
// writes no entry encrypted.
TEST_F(ZipLockTest, EveryWriterMakesZipsDebiansUnzipOpensWithThePasswordOnly)
{
    ASSERT_TRUE(writeFile(root + "/src/report.pdf", "quarterly numbers"));
    ASSERT_TRUE(writeFile(root + "/src/Photos/a.jpg", "jpeg bytes"));
    ASSERT_TRUE(writeFile(root + "/src/Photos/trip/b.txt", "notes"));
    ASSERT_TRUE(writeFile(root + "/other/plan.md", "# plan"));
    // Expected contents map entry names to bytes. Folder entries end in "/" and hold nothing, and
    // the map's sorted keys make the order inside the zip irrelevant.
    const QMap<QString, QByteArray> report{{"report.pdf", "quarterly numbers"}};
    const QMap<QString, QByteArray> photos{
        {"Photos/", ""}, {"Photos/a.jpg", "jpeg bytes"}, {"Photos/trip/", ""}, {"Photos/trip/b.txt", "notes"}};
    QMap<QString, QByteArray> both = photos;
    // plan.md comes from another base folder and so stands at the top of the archive, beside
    // "Photos/".
    both.insert("plan.md", "# plan");

    struct Case {
        const char* what;
        // The call is kept as a function so that the loop can start it inside NoPrograms::run
        // instead of while the table is being built.
        std::function<bool(const QString& to)> write;
        QString password;
        QMap<QString, QByteArray> expected;
    } cases[] = {
        {"zipLock of a file",
         [&](const QString& to) { return zipLock(root + "/src", "report.pdf", "pässword 1", to); }, "pässword 1",
         report},
        {"zipLock of a folder", [&](const QString& to) { return zipLock(root + "/src", "Photos", "s3cret!", to); },
         "s3cret!", photos},
        {"zipItems with a password",
         [&](const QString& to) {
             return zipItems({{root + "/src", "Photos"}, {root + "/other", "plan.md"}}, QString("pw 12"), to);
         },
         "pw 12", both},
        {"zipItems without one",
         [&](const QString& to) {
             return zipItems({{root + "/src", "Photos"}, {root + "/other", "plan.md"}}, std::nullopt, to);
         },
         "", both},
        {"zipItems with an empty one",
         [&](const QString& to) { return zipItems({{root + "/src", "report.pdf"}}, QString(), to); }, "", report},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString zip = root + QStringLiteral("/out-%1.zip").arg(++n);
        bool written = false;
        // Two separate answers: the outcome says that the writer was run under the ban on
        // programs, and written, set through the reference, says whether it succeeded.
        ASSERT_EQ(NoPrograms::run([&] { written = c.write(zip); }), NoPrograms::Outcome::ran);
        ASSERT_TRUE(written) << c.what;

        EXPECT_EQ(SystemUnzip::unpacked(zip, c.password), c.expected)
            << c.what << ": " << qPrintable(SystemUnzip::lastOutput());
        const QMap<QString, bool> encrypted = SystemUnzip::encryptedEntries(zip);
        EXPECT_EQ(QStringList(encrypted.keys()), QStringList(c.expected.keys())) << c.what;
        // Folder entries are left out, having no bytes to encrypt. Every file entry must match the
        // case: encrypted if there is a password, plain if it is empty.
        for (auto it = encrypted.cbegin(); it != encrypted.cend(); ++it)
            if (!it.key().endsWith('/'))
                EXPECT_EQ(it.value(), !c.password.isEmpty()) << c.what << ": " << qPrintable(it.key());
        // Refusals make sense just for encrypted zips. One extra letter and no password at all
        // must both give nothing, not a partial result.
        if (!c.password.isEmpty()) {
            EXPECT_EQ(SystemUnzip::unpacked(zip, c.password + "x"), std::nullopt) << c.what;
            EXPECT_EQ(SystemUnzip::unpacked(zip), std::nullopt) << c.what;
        }
    }
}

// Packages and the chat's password zips were once written with AES-256
// entries, and their passwords sit in the protected list: those zips still
// unlock with their password (and with no other).
TEST_F(ZipLockTest, AesZipsWrittenBeforeStillUnlock)
{
    const QString zip = root + "/Korvane Package 2026-12-01.zip";
    {
        // The archive is built with libarchive directly, because the writers tested above make
        // zips that unzip can open, which this kind is not.
        struct archive* a = archive_write_new();
        archive_write_set_format_zip(a);
        // The option belongs to the zip format chosen just before, and it has to be set before the
        // first entry is written.
        ASSERT_EQ(archive_write_set_options(a, "zip:encryption=aes256"), ARCHIVE_OK);
        ASSERT_EQ(archive_write_set_passphrase(a, "old secret"), ARCHIVE_OK);
        ASSERT_EQ(archive_write_open_filename(a, QFile::encodeName(zip).constData()), ARCHIVE_OK);
        const QList<QPair<QByteArray, QByteArray>> members{{"Docs/", ""}, {"Docs/a.txt", "alpha"}, {"b.txt", "beta"}};
        for (const auto& [name, data] : members) {
            archive_entry* e = archive_entry_new();
            archive_entry_set_pathname(e, name.constData());
            archive_entry_set_filetype(e, name.endsWith('/') ? AE_IFDIR : AE_IFREG);
            archive_entry_set_perm(e, name.endsWith('/') ? 0755 : 0644);
            // The size goes into the entry ahead of its header; libarchive accepts no more data
            // for an entry than was announced.
            archive_entry_set_size(e, data.size());
            // EXPECT lets the loop go on after a failure, so the entry is still freed and the
            // archive closed; ASSERT would leave the test at once.
            EXPECT_EQ(archive_write_header(a, e), ARCHIVE_OK);
            if (!data.isEmpty())
                EXPECT_EQ(archive_write_data(a, data.constData(), size_t(data.size())), data.size());
            archive_entry_free(e);
        }
        // Closing writes the zip's directory at the end of the file, so the zip is complete only
        // now and must not be read earlier.
        EXPECT_EQ(archive_write_close(a), ARCHIVE_OK);
        archive_write_free(a);
    }
    // Debian's unzip cannot open them (why password zips are no longer written so).
    EXPECT_EQ(SystemUnzip::unpacked(zip, "old secret"), std::nullopt);

    // The wrong password comes first and into the same destination, so the exact list below also
    // proves that this attempt left nothing.
    EXPECT_FALSE(unzipLock(zip, "new secret", root + "/dest"));
    ASSERT_TRUE(unzipLock(zip, "old secret", root + "/dest"));
    EXPECT_EQ(tree(root + "/dest"), QStringList({"Docs/", "Docs/a.txt", "b.txt"}));
    EXPECT_EQ(readAll(root + "/dest/Docs/a.txt"), "alpha");
    EXPECT_EQ(readAll(root + "/dest/b.txt"), "beta");
}
