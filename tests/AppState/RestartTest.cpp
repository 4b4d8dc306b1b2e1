// Opening a source in browse mode, and restarting: cloud drives are unmounted
// off the main thread first, and a new instance that does not start leaves
// this one open with a message.
#include "tests/AppState/AppStateFixture.h"

#include <QDir>
#include <QMutex>
#include <QProcess>

TEST_F(AppStateTest, OpenSourceInBrowseShowsFindBrowsingTheSource)
{
    AppState& s = start();
    const QString dir = home.root() + "/Projects";
    ASSERT_TRUE(writeFile(dir + "/a.txt", "a"));
    s.openSourceInBrowse(dir);
    EXPECT_EQ(s.screen(), AppScreen::find);
    EXPECT_TRUE(s.find()->findBrowse());
    EXPECT_EQ(s.find()->browsePath().value_or(""), dir);
}

class RestartTest : public AppStateTest {
protected:
    struct ToolCall {
        QString tool;
        QStringList args;
        bool onMainThread;
    };

    AppState& startWithMount()
    {
        AppState& s = start();
        mountFolder = home.home() + "/Korvane Drives/gdrive";
        QDir().mkpath(mountFolder);
        mount = new QProcess(&s);
        mount->start("/bin/sleep", {"30"});
        EXPECT_TRUE(mount->waitForStarted());
        s.mountProcs.insert("gdrive", mount);
        s.setCloudMounted({"gdrive"});
        s.runMountTool = [this](const QString& tool, const QStringList& args, int timeoutMs) {
            EXPECT_EQ(timeoutMs, AppState::unmountToolTimeoutMs);
            QMutexLocker lock(&mutex);
            calls.push_back({tool, args, QThread::currentThread() == qApp->thread()});
        };
        s.quitApp = [this] { ++quits; };
        return s;
    }

    QString mountFolder;
    QPointer<QProcess> mount;
    QMutex mutex;
    std::vector<ToolCall> calls;
    int quits = 0;
};

TEST_F(RestartTest, ANewInstanceThatDoesNotStartLeavesThisOneOpen)
{
    AppState& s = startWithMount();
    s.startNewInstance = [] { return false; };
    s.restartApp();
    ASSERT_TRUE(waitUntil([&] { return s.toastMsg().has_value(); }));
    EXPECT_EQ(*s.toastMsg(), "Couldn't restart — the new Korvane did not start");
    QCoreApplication::processEvents();
    EXPECT_EQ(quits, 0);

    // The drives were unmounted all the same, off the main thread.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].tool, "fusermount3");
    EXPECT_EQ(calls[0].args, (QStringList{"-u", mountFolder}));
    EXPECT_EQ(calls[1].tool, "umount");
    EXPECT_EQ(calls[1].args, QStringList{mountFolder});
    EXPECT_FALSE(calls[0].onMainThread || calls[1].onMainThread);
    EXPECT_FALSE(QFileInfo::exists(mountFolder)) << "the empty mount folder is removed";
    EXPECT_TRUE(s.mountProcs.isEmpty());
    EXPECT_TRUE(s.cloudMounted().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !mount || mount->state() == QProcess::NotRunning; }));
}

TEST_F(RestartTest, ANewInstanceThatStartsEndsThisOne)
{
    AppState& s = startWithMount();
    int starts = 0;
    s.startNewInstance = [&] {
        EXPECT_TRUE(s.cloudMounted().isEmpty()) << "drives are unmounted before the new instance starts";
        ++starts;
        return true;
    };
    s.restartApp();
    ASSERT_TRUE(waitUntil([&] { return quits == 1; }));
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(s.toastMsg().has_value());
}
