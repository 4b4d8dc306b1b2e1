// Opening a file from a row ("Open", Return on a result) hands it to the
// desktop's opener, a real process here: a script standing in for xdg-open.
// When the opener finds no program for the file, or the one it found fails,
// the user is told where they asked; when it opens the file, or stays
// running as the viewer, nothing is said, the viewer is left running and no
// child of Korvane is left behind.
#include "AppStateFixture.h"

#include "Platform/Desktop/FileOpener.h"
#include "tests/support/ProcessProbe.h"
#include "tests/support/StandInTool.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <unistd.h>

namespace {

// Children of this test process running `program` (the shell that watches
// it, the script itself).
QList<qint64> ourChildrenRunning(const QString& program)
{
    QList<qint64> found;
    for (const qint64 pid : pidsWithArgument(program.toUtf8()))
        if (parentOf(pid) == ::getpid())
            found << pid;
    return found;
}

class OpenWithNoProgramTest : public AppStateTest {
protected:
    void SetUp() override
    {
        m_path = qgetenv("PATH");
        QDir().mkpath(tools());
        qputenv("PATH", (tools() + ":").toUtf8() + m_path);
    }
    void TearDown() override
    {
        FileOpener::setOpenerWatchMs(10'000);
        qputenv("PATH", m_path);
        AppStateTest::TearDown();
    }

    QString tools() const { return home.root() + "/tools"; }
    QString record() const { return home.root() + "/opened.txt"; }
    // A document of a type nothing here knows, its name full of what a shell
    // would read.
    QString file() const { return home.home() + "/Documents/field notes; $(touch pwned) 'v2'.xyz"; }

    // A stand-in for xdg-open (StandInTool), first on the PATH.
    void installOpener(int status, int seconds = 0) { ASSERT_NO_FATAL_FAILURE(opener.install(status, seconds)); }
    QStringList openerArgs() const { return opener.args(); }
    qint64 openerPid() const { return opener.pid(); }
    const StandInTool opener{tools(), QStringLiteral("xdg-open"), record()};
    std::optional<QString> toastWithin(int ms)
    {
        waitUntil([&] { return state->shell()->toastMsg().has_value(); }, ms);
        return state->shell()->toastMsg();
    }

private:
    QByteArray m_path;
};

} // namespace

TEST_F(OpenWithNoProgramTest, OpeningAFileNoProgramOpensSaysSoWhereItWasAsked)
{
    ASSERT_TRUE(writeFile(file(), "\x01\x02\x03 no known format"));
    AppState& st = start();
    FileOpener::setOpenerWatchMs(500);
    const QString noProgram = QString::fromUtf8("Couldn't open “field notes; $(touch pwned) 'v2'.xyz” — no program is "
                                                "set up to open it.");
    struct Case {
        const char* what;
        int status;
        // How long the opener stays running; 0: it ends at once.
        int seconds;
        // The toast; empty when nothing is to be said.
        QString toast;
    };
    const Case cases[] = {
        {"the opener finds no program (3)", 3, 0, noProgram},
        {"the program it found failed (4)", 4, 0, noProgram},
        {"the file opened", 0, 0, QString()},
        {"the opener stays open as the viewer", 0, 30, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        st.shell()->dismissToast();
        QFile::remove(record());
        installOpener(c.status, c.seconds);
        st.fileActions()->open(fileEntry(file()));
        EXPECT_EQ(openerArgs(), QStringList{file()}) << "the path goes as one argument, as it is";
        const qint64 viewer = openerPid();
        EXPECT_GT(viewer, 0) << "the opener ran";
        const std::optional<QString> toast = toastWithin(c.toast.isEmpty() ? 2000 : 10000);
        if (!c.toast.isEmpty()) {
            EXPECT_EQ(toast.value_or("(none)"), c.toast);
            EXPECT_TRUE(st.shell()->toastFailure());
        } else {
            EXPECT_FALSE(toast.has_value()) << toast->toStdString();
        }
        EXPECT_TRUE(waitUntil([&] { return ourChildrenRunning(opener.path()).isEmpty(); }, 5000))
            << "no child of ours is left running";
        if (c.seconds > 0 && viewer > 0) {
            EXPECT_EQ(::kill(pid_t(viewer), 0), 0) << "the viewer keeps running";
            EXPECT_NE(parentOf(viewer), ::getpid()) << "it is no child of ours";
            ::kill(pid_t(viewer), SIGTERM);
        }
    }
    EXPECT_FALSE(QFile::exists(home.home() + "/Documents/pwned"));
    EXPECT_FALSE(QFile::exists(QDir::currentPath() + "/pwned"));
}

// Without the desktop's opener at all, the file does not open either.
TEST_F(OpenWithNoProgramTest, OpeningAFileWithNoOpenerInstalledSaysSo)
{
    ASSERT_TRUE(writeFile(file(), "\x01\x02\x03 no known format"));
    const QString nowhere = home.root() + "/no-programs";
    QDir().mkpath(nowhere);
    qputenv("PATH", nowhere.toUtf8());
    AppState& st = start();
    st.fileActions()->open(fileEntry(file()));
    EXPECT_EQ(toastWithin(10000).value_or("(none)"),
              QString::fromUtf8("Couldn't open “field notes; $(touch pwned) 'v2'.xyz” — no program is set up to open it."));
}
