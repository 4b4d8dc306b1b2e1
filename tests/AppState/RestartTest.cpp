// Opening a source in browse mode, and restarting: cloud drives are unmounted
// off the main thread first, and a new instance that does not start leaves
// this one open with a message.
#include "tests/AppState/AppStateFixture.h"

#include <QDir>
#include <QProcess>

TEST_F(AppStateTest, OpenSourceInBrowseShowsFindBrowsingTheSource)
{
    AppState& s = start();
    const QString dir = home.root() + "/Projects";
    ASSERT_TRUE(writeFile(dir + "/a.txt", "a"));
    s.find()->openSourceInBrowse(dir);
    EXPECT_EQ(s.shell()->screen(), AppScreen::find);
    EXPECT_TRUE(s.find()->findBrowse());
    EXPECT_EQ(s.find()->browsePath().value_or(""), dir);
}

class RestartTest : public AppStateTest {
protected:
    // A drive this run "mounted": a running child and its (not really
    // mounted) folder.
    AppState& startWithMount()
    {
        AppState& s = start();
        mountFolder = home.home() + "/Korvane Drives/gdrive";
        QDir().mkpath(mountFolder);
        mount = new QProcess(s.cloud());
        mount->start("/bin/sleep", {"30"});
        EXPECT_TRUE(mount->waitForStarted());
        s.cloud()->adoptMount("gdrive", mount);
        s.cloud()->setCloudMounted({"gdrive"});
        EXPECT_EQ(s.cloud()->cloudMounted(), QStringList{"gdrive"});
        s.shell()->quitApp = [this] { ++quits; };
        return s;
    }

    QString mountFolder;
    QPointer<QProcess> mount;
    int quits = 0;
};

TEST_F(RestartTest, ANewInstanceThatDoesNotStartLeavesThisOneOpen)
{
    AppState& s = startWithMount();
    s.shell()->startNewInstance = [] { return false; };
    s.shell()->restartApp();
    ASSERT_TRUE(waitUntil([&] { return s.shell()->toastMsg().has_value(); }));
    EXPECT_EQ(*s.shell()->toastMsg(), "Couldn't restart — the new Korvane did not start");
    QCoreApplication::processEvents();
    EXPECT_EQ(quits, 0);

    // The drives were let go all the same: the child stopped, the empty
    // mount folder removed, nothing taken as mounted.
    EXPECT_FALSE(QFileInfo::exists(mountFolder)) << "the empty mount folder is removed";
    EXPECT_TRUE(s.cloud()->cloudMounted().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !mount || mount->state() == QProcess::NotRunning; }));
}

TEST_F(RestartTest, ANewInstanceThatStartsEndsThisOne)
{
    AppState& s = startWithMount();
    int starts = 0;
    s.shell()->startNewInstance = [&] {
        EXPECT_TRUE(s.cloud()->cloudMounted().isEmpty()) << "drives are unmounted before the new instance starts";
        ++starts;
        return true;
    };
    s.shell()->restartApp();
    ASSERT_TRUE(waitUntil([&] { return quits == 1; }));
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(s.shell()->toastMsg().has_value());
}
