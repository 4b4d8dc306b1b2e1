// Background work that ends after the state object: a drive's file count,
// queued behind a busy pool, runs once the state object is gone. It reaches
// the index through what the state object shared with its features, never
// through the state object's freed memory. The run happens in a child
// process with glibc's MALLOC_PERTURB_, which fills freed memory, so a read
// of the gone object crashes the child instead of passing by luck.
#include "Model/Drive/DriveState.h"
#include "tests/AppState/AppStateFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSemaphore>
#include <QThreadPool>

namespace {
constexpr char outlivingChildVariable[] = "KORVANE_TEST_OUTLIVING_TASK_CHILD";
} // namespace

using OutlivingTaskChild = AppStateTest;

// Runs only as the child the test below starts.
TEST_F(OutlivingTaskChild, ADriveCountQueuedBehindABusyPoolRunsAfterTheStateIsGone)
{
    if (qEnvironmentVariableIsEmpty(outlivingChildVariable))
        GTEST_SKIP() << "started by OutlivingTask only";
    AppState& st = start();
    ASSERT_TRUE(waitUntil([&] { return st.facts()->ftsReady(); }));
    DriveInfo drive;
    drive.name = "Backup";
    drive.path = home.root() + "/Backup";
    ASSERT_TRUE(QDir().mkpath(drive.path));
    st.drives()->publishDrives({drive});

    // Every pool thread held, so the count the choice starts waits in the queue.
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    QSemaphore running, release;
    for (int i = 0; i < threads; ++i)
        pool->start([&] {
            running.release();
            release.acquire();
        });
    running.acquire(threads);
    st.drives()->selectOptimizeDrive(drive.path);
    state.reset();
    release.release(threads);
    EXPECT_TRUE(pool->waitForDone(30000));
}

TEST(OutlivingTask, ATaskThatEndsAfterTheStateObjectReadsNoneOfItsFreedMemory)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(outlivingChildVariable), QStringLiteral("1"));
    env.insert(QStringLiteral("MALLOC_PERTURB_"), QStringLiteral("165"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=OutlivingTaskChild.*")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString out = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}
