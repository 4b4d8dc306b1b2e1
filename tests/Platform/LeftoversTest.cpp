// Korvane's temporaries and what a killed run leaves of them: a real child
// process killed with SIGKILL in the middle of writing a zip leaves its
// hidden zip, and the next sweep removes it, while temporaries of live runs,
// items whose record does not prove them Korvane's, and a process id reused
// by another process are told apart.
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

bool present(const QString& path)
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
        text += "id=" + id + '\n';
    writeFile(Leftovers::recordFolder() + '/' + name, text);
}

QByteArray idOf(const QString& path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return QByteArray::number(quint64(st.st_dev)) + ' ' + QByteArray::number(quint64(st.st_ino));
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
    ASSERT_TRUE(present(leftover)) << "the kill left the hidden zip behind";
    EXPECT_FALSE(present(folder + "/out/big.zip"));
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
    EXPECT_FALSE(present(leftover));
    EXPECT_TRUE(present(mine.filePath("part.zip")));
    EXPECT_TRUE(present(folder + "/.korvane-zip-unrecorded"));
    EXPECT_TRUE(present(folder + "/big.bin"));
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
        EXPECT_EQ(!present(c.path), c.removed);
        EXPECT_EQ(report.removed.contains(c.path), c.removed);
        // A live run keeps its record; a dead one's record goes either way.
        EXPECT_EQ(present(Leftovers::recordFolder() + '/' + QString::number(i)), c.owner == me);
    }
    EXPECT_FALSE(present(Leftovers::recordFolder() + "/gone"));
    EXPECT_TRUE(present(Leftovers::recordFolder() + "/garbled")) << "left until it is old";
    EXPECT_TRUE(Leftovers::alive(me));
    EXPECT_FALSE(Leftovers::alive(reusedPid));
    EXPECT_FALSE(Leftovers::alive(earlierBoot));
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
    EXPECT_FALSE(present(path));
    EXPECT_EQ(readAll(w + "/outside.txt"), "outside") << "the link was not followed";
    EXPECT_TRUE(records().isEmpty());

    {
        Leftovers::ScratchFolder kept(w + "/.korvane-unglacier-XXXXXX");
        path = kept.path();
        kept.setAutoRemove(false); // it holds what could not be moved out
    }
    EXPECT_TRUE(present(path));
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
