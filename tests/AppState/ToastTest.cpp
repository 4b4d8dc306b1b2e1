// Toasts clear themselves 2.3 seconds after they were set, never taking a
// newer message with them; the link-import line does the same after 6 seconds.
#include "AppStateFixture.h"

#include "Platform/Desktop/FileOpener.h"

TEST_F(AppStateTest, AToastClearsAfter2300msUnlessANewerOneReplacedIt)
{
    AppState& st = start();
    st.shell()->flashToast("A");
    EXPECT_EQ(st.shell()->toastMsg(), QString("A"));
    timers->advance(1000);
    st.shell()->flashToast("B");
    EXPECT_EQ(st.shell()->toastMsg(), QString("B"));
    timers->advance(1300); // A's time is up
    EXPECT_EQ(st.shell()->toastMsg(), QString("B"));
    timers->advance(999);
    EXPECT_EQ(st.shell()->toastMsg(), QString("B"));
    timers->advance(1); // B's time is up
    EXPECT_FALSE(st.shell()->toastMsg().has_value());
}

TEST_F(AppStateTest, TheSameToastTwiceEndsWithTheFirstTimer)
{
    AppState& st = start();
    st.shell()->flashToast("A");
    timers->advance(1000);
    st.shell()->flashToast("A");
    timers->advance(1299);
    EXPECT_EQ(st.shell()->toastMsg(), QString("A"));
    timers->advance(1);
    EXPECT_FALSE(st.shell()->toastMsg().has_value());
    st.shell()->flashToast("C");
    timers->advance(1000); // the second A's timer finds another message
    EXPECT_EQ(st.shell()->toastMsg(), QString("C"));
}

TEST_F(AppStateTest, AnEmptyToastIsShownAndClearedLikeAnyOther)
{
    AppState& st = start();
    int changes = 0;
    QObject::connect(st.shell(), &ShellState::toastMsgChanged, [&] { ++changes; });
    st.shell()->flashToast("");
    EXPECT_EQ(st.shell()->toastMsg(), QString(""));
    timers->advance(2300);
    EXPECT_FALSE(st.shell()->toastMsg().has_value());
    EXPECT_EQ(changes, 2);
}

TEST_F(AppStateTest, EachLinkImportLineStaysItsFullSixSeconds)
{
    AppState& st = start();
    st.shell()->setFinderToast(QString("Shared 2 files"));
    AppStateTestPeer::clearToastSoon(st);
    timers->advance(4000);
    st.shell()->setFinderToast(QString("Shared 5 files"));
    AppStateTestPeer::clearToastSoon(st);
    timers->advance(2000); // the first line's time is up
    EXPECT_EQ(st.shell()->finderToast(), QString("Shared 5 files"));
    timers->advance(4000);
    EXPECT_FALSE(st.shell()->finderToast().has_value());
}

// A reveal after a restore that worked, with no file manager to show the
// item: the toast keeps saying what was done, then where the item is.
TEST_F(AppStateTest, NoFileManagerFollowsTheToastOfWhatWasDone)
{
    AppState& st = start();
    const QString file = home.home() + "/Documents/record-012.txt";
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString nowhere = home.root() + "/no-programs";
    QDir().mkpath(nowhere);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", nowhere.toUtf8());
    const QString note = QString::fromUtf8("“record-012.txt” is in ") + home.home()
                         + QString::fromUtf8("/Documents — no file manager opened to show it.");
    struct Case {
        const char* what;
        QString before;
        QString after;
    };
    const QList<Case> cases = {
        {"after a restore", QString::fromUtf8("Restored “record-012.txt”"),
         QString::fromUtf8("Restored “record-012.txt” · ") + note},
        {"with nothing shown", QString(), note},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        st.shell()->setToastMsg(std::nullopt);
        if (!c.before.isEmpty())
            st.shell()->flashToast(c.before);
        FileOpener::reveal(file);
        EXPECT_TRUE(waitUntil([&] { return st.shell()->toastMsg().value_or(QString()) != c.before; }, 10000));
        EXPECT_EQ(st.shell()->toastMsg().value_or(QString()), c.after);
    }
    qputenv("PATH", oldPath);
}
