// Korvane's temporaries and what a killed run leaves of them: a real child
// process killed with SIGKILL in the middle of writing a zip leaves its
// hidden zip, and the next sweep removes it, while temporaries of live runs,
// items whose record does not prove them Korvane's, and a process id reused
// by another process are told apart.
#include "Platform/FileIdentity.h"
#include "Platform/Leftovers.h"
#include "Platform/Media/ZipWriter.h"
#include "tests/support/TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* childVariable = "KORVANE_LEFTOVERS_ZIP_FOLDER";

bool entryExists(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

QStringList records() { return QDir(Leftovers::recordFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot); }

// A record as another run would have written it.
void writeRecord(const QString& name, const Leftovers::Owner& owner, const QString& path, const QByteArray& id = {})
{
    QDir().mkpath(Leftovers::recordFolder());
    QByteArray text = "owner=" + QByteArray::number(owner.pid) + ' ' + QByteArray::number(owner.startTime) + ' '
        + owner.bootId + "\npath=" + QFile::encodeName(path).toPercentEncoding("/") + '\n';
    if (!id.isEmpty())
        text += id + '\n';
    writeFile(Leftovers::recordFolder() + '/' + name, text);
}

// The identity lines a run writes once its temporary exists; `bornShift`
// moves the birth time (an earlier item that had the same inode number).
QByteArray idOf(const QString& path, qint64 bornShift = 0)
{
    const auto id = FileIdentity::of(path);
    if (!id)
        return {};
    QByteArray lines = "id=" + QByteArray::number(id->dev) + ' ' + QByteArray::number(id->ino);
    if (id->birthNs != 0)
        lines += "\nborn=" + QByteArray::number(id->birthNs + bornShift);
    return lines;
}

} // namespace

// Runs only as the child the test below starts: zips a large (sparse) file.
TEST(LeftoversChild, ZipsALargeFile)
{
    const QString folder = QString::fromLocal8Bit(qgetenv(childVariable));
    if (folder.isEmpty())
        GTEST_SKIP() << "started by Leftovers.AZipKilledMidWayIsSweptAtTheNextStart only";
    const QString big = folder + "/big.bin";
    const int fd = ::open(QFile::encodeName(big).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t(8) << 30), 0);
    ::close(fd);
    ZipWriter::write({big}, folder + "/out/big.zip");
}

TEST(Leftovers, AZipKilledMidWayIsSweptAtTheNextStart)
{
    TempHome home;
    const QString folder = home.root() + "/work";
    ASSERT_TRUE(QDir().mkpath(folder + "/out"));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(childVariable), folder);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=LeftoversChild.*")});
    ASSERT_TRUE(child.waitForStarted());

    // Wait until the hidden zip is being written, then kill the child.
    QString leftover;
    for (int i = 0; i < 20000 && child.state() == QProcess::Running && leftover.isEmpty(); ++i) {
        const QStringList temps = QDir(folder + "/out").entryList({".korvane-zip-*"}, QDir::Files | QDir::Hidden);
        if (!temps.isEmpty() && QFileInfo(folder + "/out/" + temps.first()).size() > 0)
            leftover = folder + "/out/" + temps.first();
        else
            QThread::msleep(1);
    }
    ASSERT_FALSE(leftover.isEmpty()) << "no zip was being written";
    ASSERT_EQ(child.state(), QProcess::Running) << "the child finished before it could be stopped";
    const qint64 childPid = child.processId();
    ::kill(pid_t(childPid), SIGKILL);
    ASSERT_TRUE(child.waitForFinished());
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    ASSERT_TRUE(entryExists(leftover)) << "the kill left the hidden zip behind";
    EXPECT_FALSE(entryExists(folder + "/out/big.zip"));
    ASSERT_EQ(records().size(), 1) << "the child's record of it";
    EXPECT_TRUE(readAll(Leftovers::recordFolder() + '/' + records().first())
                    .startsWith("owner=" + QByteArray::number(childPid) + ' '));

    // A temporary of this run, which is still going.
    const Leftovers::ScratchFolder mine(folder + "/.korvane-archive-XXXXXX");
    ASSERT_TRUE(mine.isValid());
    ASSERT_TRUE(writeFile(mine.filePath("part.zip"), "in progress"));
    // Hidden files that look like Korvane's but that no record names.
    ASSERT_TRUE(writeFile(folder + "/.korvane-zip-unrecorded", "not provably ours"));

    const Leftovers::SweepReport report = Leftovers::sweep();
    EXPECT_EQ(report.removed, QStringList{leftover});
    EXPECT_FALSE(entryExists(leftover));
    EXPECT_TRUE(entryExists(mine.filePath("part.zip")));
    EXPECT_TRUE(entryExists(folder + "/.korvane-zip-unrecorded"));
    EXPECT_TRUE(entryExists(folder + "/big.bin"));
    EXPECT_EQ(records().size(), 1) << "only the live run's record is left";

    // A second sweep finds nothing more to do.
    EXPECT_TRUE(Leftovers::sweep().removed.isEmpty());
}

// Records of runs that are gone, each naming something; only what the
// record proves Korvane's own goes.
TEST(Leftovers, OnlyWhatARecordProvesKorvanesOwnIsRemoved)
{
    TempHome home;
    const QString w = home.root() + "/work";
    ASSERT_TRUE(QDir().mkpath(w));
    const Leftovers::Owner me = Leftovers::self();
    ASSERT_GT(me.startTime, 0u);
    // This process id with another start time: a process that has ended, its
    // id given to this one since.
    const Leftovers::Owner reusedPid{me.pid, me.startTime + 1, me.bootId};
    const Leftovers::Owner earlierBoot{me.pid, me.startTime, "another-boot"};

    struct Case {
        const char* name;
        QString path;
        Leftovers::Owner owner;
        bool withId;
        bool wrongId;
        bool removed;
    };
    const QList<Case> cases{
        {"a reused process id does not keep a stale zip", w + "/.korvane-zip-a1", reusedPid, true, false, true},
        {"a run of an earlier boot", w + "/korvane-pkg-a2", earlierBoot, true, false, true},
        {"killed before it noted the inode", w + "/.korvane-zip-a3", reusedPid, false, false, true},
        {"a live run's temporary", w + "/.korvane-zip-a4", me, true, false, false},
        {"a name that is not Korvane's", w + "/precious.txt", reusedPid, true, false, false},
        {"another file now at that path", w + "/.korvane-zip-a6", reusedPid, true, true, false},
    };
    for (const Case& c : cases)
        ASSERT_TRUE(writeFile(c.path, "data"));
    ASSERT_TRUE(writeFile(w + "/other", "x"));
    for (int i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        writeRecord(QString::number(i), c.owner, c.path, c.withId ? idOf(c.wrongId ? w + "/other" : c.path) : QByteArray());
    }
    // A record of a temporary that is already gone, and one that is not a record.
    writeRecord("gone", reusedPid, w + "/.korvane-zip-gone");
    ASSERT_TRUE(writeFile(Leftovers::recordFolder() + "/garbled", "owner=nonsense"));

    const Leftovers::SweepReport report = Leftovers::sweep();
    for (int i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(!entryExists(c.path), c.removed);
        EXPECT_EQ(report.removed.contains(c.path), c.removed);
        // A live run keeps its record; a dead one's record goes either way.
        EXPECT_EQ(entryExists(Leftovers::recordFolder() + '/' + QString::number(i)), c.owner == me);
    }
    EXPECT_FALSE(entryExists(Leftovers::recordFolder() + "/gone"));
    EXPECT_TRUE(entryExists(Leftovers::recordFolder() + "/garbled")) << "left until it is old";
    EXPECT_TRUE(Leftovers::alive(me));
    EXPECT_FALSE(Leftovers::alive(reusedPid));
    EXPECT_FALSE(Leftovers::alive(earlierBoot));
}

TEST(Leftovers, ANewItemThatReusesTheInodeAtTheSameNameIsNotTakenForTheTemporary)
{
    TempHome home;
    const QString w = home.root() + "/work";
    const Leftovers::Owner me = Leftovers::self();
    const Leftovers::Owner dead{me.pid, me.startTime + 1, me.bootId};
    // The run's temporary went away and the user made a folder of that name
    // that got the same inode number: only the birth time tells them apart.
    const QString reused = w + "/.korvane-copy-Ab12Cd34Ef56";
    ASSERT_TRUE(writeFile(reused + "/mine.txt", "the user's"));
    ASSERT_NE(FileIdentity::of(reused)->birthNs, 0) << "the test's file system keeps birth times";
    writeRecord("reused", dead, reused, idOf(reused, -1000000000));
    // A record of the older kind (device and inode only) proves nothing either.
    const QString unproven = w + "/.korvane-copy-Zz98Yy76Xx54";
    ASSERT_TRUE(writeFile(unproven + "/mine.txt", "the user's"));
    writeRecord("unproven", dead, unproven, idOf(unproven).split('\n').first());
    // The same temporary still there is removed.
    const QString stale = w + "/.korvane-copy-Qq11Ww22Ee33";
    ASSERT_TRUE(writeFile(stale + "/part", "x"));
    writeRecord("stale", dead, stale, idOf(stale));

    const Leftovers::SweepReport report = Leftovers::sweep();
    EXPECT_TRUE(entryExists(reused + "/mine.txt"));
    EXPECT_TRUE(entryExists(unproven + "/mine.txt"));
    EXPECT_FALSE(entryExists(stale));
    EXPECT_EQ(report.removed, QStringList{stale});
    EXPECT_TRUE(report.kept.contains(reused));
    EXPECT_TRUE(report.kept.contains(unproven));

    // What a run writes itself carries the proof.
    {
        Leftovers::ScratchFolder folder(w + "/.korvane-work-XXXXXX");
        ASSERT_TRUE(folder.isValid());
        ASSERT_EQ(records().size(), 1);
        const QByteArray text = readAll(Leftovers::recordFolder() + '/' + records().first());
        EXPECT_TRUE(text.contains("\nborn=" + QByteArray::number(FileIdentity::of(folder.path())->birthNs) + '\n'))
            << text.toStdString();
    }
}

TEST(Leftovers, ARecordOfATemporaryOnADriveThatIsNotMountedWaitsForTheDrive)
{
    TempHome home;
    const Leftovers::Owner me = Leftovers::self();
    const Leftovers::Owner dead{me.pid, me.startTime + 1, me.bootId};
    const QString drive = home.root() + "/media/Backup";
    const QString temporary = drive + "/Photos/.korvane-copy-Mn45Bv67Cx89";
    ASSERT_TRUE(writeFile(temporary, "half a copy"));
    const QByteArray id = idOf(temporary);
    // Unplugged: the drive's folders are gone with it.
    ASSERT_TRUE(QDir(drive).removeRecursively());
    writeRecord("on-drive", dead, temporary, id);
    // A mount point left behind as an empty folder on the disk below.
    const QString mountPoint = home.root() + "/media/Other";
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    writeRecord("on-other", dead, mountPoint + "/.korvane-zip-Lk09Jh87Gf65", "id=4242 17\nborn=1");

    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        const Leftovers::SweepReport report = Leftovers::sweep();
        EXPECT_EQ(report.waiting, QStringList({temporary, mountPoint + "/.korvane-zip-Lk09Jh87Gf65"}));
        EXPECT_TRUE(entryExists(Leftovers::recordFolder() + "/on-drive"));
        EXPECT_TRUE(entryExists(Leftovers::recordFolder() + "/on-other"));
    }

    // The folder is back (here on the same file system, with an item at the
    // temporary's name that is not the one recorded): the record is settled,
    // the item kept. The other drive is still not mounted: its record waits.
    ASSERT_TRUE(writeFile(temporary, "half a copy"));
    const Leftovers::SweepReport back = Leftovers::sweep();
    EXPECT_EQ(back.waiting, QStringList{mountPoint + "/.korvane-zip-Lk09Jh87Gf65"});
    EXPECT_EQ(back.kept, QStringList{temporary});
    EXPECT_TRUE(entryExists(temporary));
    EXPECT_FALSE(entryExists(Leftovers::recordFolder() + "/on-drive"));
}

// A folder removed on the way out, or kept on purpose, leaves no record; a
// folder holding links is removed without following them.
TEST(Leftovers, ScratchFoldersAndFilesKeepTheirRecordOnlyWhileTheyExist)
{
    TempHome home;
    const QString w = home.root() + "/work";
    ASSERT_TRUE(QDir().mkpath(w));
    ASSERT_TRUE(writeFile(w + "/outside.txt", "outside"));
    QString path;
    {
        Leftovers::ScratchFolder folder(w + "/.korvane-unzip-XXXXXX");
        ASSERT_TRUE(folder.isValid());
        path = folder.path();
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith(".korvane-unzip-"));
        EXPECT_FALSE(path.endsWith("XXXXXX"));
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_EQ(records().size(), 1);
        ASSERT_TRUE(QFile::link(w, folder.filePath("link-to-work")));
    }
    EXPECT_FALSE(entryExists(path));
    EXPECT_EQ(readAll(w + "/outside.txt"), "outside") << "the link was not followed";
    EXPECT_TRUE(records().isEmpty());

    {
        Leftovers::ScratchFolder kept(w + "/.korvane-unglacier-XXXXXX");
        path = kept.path();
        kept.setAutoRemove(false); // it holds what could not be moved out
    }
    EXPECT_TRUE(entryExists(path));
    EXPECT_TRUE(records().isEmpty()) << "no sweep may take what was kept on purpose";

    {
        const Leftovers::ScratchFile file(w + "/.korvane-import-XXXXXX.part");
        ASSERT_TRUE(file.isValid());
        EXPECT_TRUE(file.path().endsWith(".part"));
        EXPECT_EQ(records().size(), 1);
        ::close(file.fd());
        QFile::remove(file.path());
    }
    EXPECT_TRUE(records().isEmpty());

    const Leftovers::ScratchFile none(home.root() + "/no-such-folder/.korvane-zip-XXXXXX");
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(none.error(), ENOENT);
}
