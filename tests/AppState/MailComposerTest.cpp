// Starting a mail message, from the file menu's "Send…" and a collection's
// "Add to email": the mail tool is a real process (a script standing in for
// xdg-email), and when it ends in failure, as it does on a desktop without a
// mail program, the user is told where they asked; when it succeeds, or is
// still running once the watch is over (it has become the mail program),
// nothing is said and the program is left running.
#include "AppStateFixture.h"

#include "tests/support/StandInTool.h"

#include <QDir>
#include <QFile>

#include <csignal>

namespace {

class MailComposerTest : public AppStateTest {
protected:
    QString tools() const { return home.root() + "/tools"; }
    QString record() const { return home.root() + "/args.txt"; }
    QString report() const { return home.root() + "/my report.pdf"; }

    // A stand-in for xdg-email (StandInTool), the share service looking for
    // it in its folder.
    void installTool(int status, const QByteArray& complaint = {}, int seconds = 0)
    {
        ASSERT_NO_FATAL_FAILURE(tool.install(status, seconds, complaint));
        state->fileActions()->shareService.folders = {tools()};
    }
    QStringList toolArgs() const { return tool.args(); }
    qint64 toolPid() const { return tool.pid(); }
    const StandInTool tool{tools(), QStringLiteral("xdg-email"), record()};
    std::optional<QString> toastWithin(int ms)
    {
        waitUntil([&] { return state->shell()->toastMsg().has_value(); }, ms);
        return state->shell()->toastMsg();
    }

    // "Trip" holds the report, selected, on the collections screen.
    void selectTrip()
    {
        const std::optional<ScannedFile> row = state->store().fileRow(report());
        ASSERT_TRUE(row.has_value());
        const std::optional<FileCollection> trip = state->store().createCollection("Trip");
        ASSERT_TRUE(trip.has_value());
        ASSERT_EQ(state->store().addToCollection(trip->id, {*row}), 1);
        state->shell()->goScreen(AppScreen::collections);
        ASSERT_TRUE(waitUntil([&] { return state->fileCollections()->collections().size() == 1; }));
        state->fileCollections()->selectCollection(trip->id);
        ASSERT_TRUE(waitUntil([&] {
            return !state->fileCollections()->loading() && state->fileCollections()->collectionActionFiles().size() == 1;
        }));
    }
};

struct MailCase {
    const char* what;
    int status;
    const char* complaint;
    // The end of the toast; none when nothing is to be said.
    const char* reason;
};

const MailCase kMailCases[] = {
    {"no mail program", 3, "xdg-email: no method available for opening 'mailto:?attach=x'", "no mail program is set up"},
    {"the mail program failed", 4, "xdg-email: mail program exited with an error", "the mail program didn't start"},
    {"a message came up", 0, "", nullptr},
};

} // namespace

TEST_F(MailComposerTest, SendFromTheFileMenuSaysWhenNoMailMessageCameUp)
{
    ASSERT_TRUE(writeFile(report(), "pdf"));
    AppState& st = start();
    for (const MailCase& c : kMailCases) {
        SCOPED_TRACE(c.what);
        st.shell()->dismissToast();
        installTool(c.status, c.complaint);
        st.fileActions()->sendFile(fileEntry(report()));
        EXPECT_EQ(toolArgs(), (QStringList{"--attach", report()}));
        const std::optional<QString> toast = toastWithin(c.reason ? 10000 : 1500);
        if (c.reason)
            EXPECT_EQ(toast.value_or("(none)"), "Couldn't start a mail message for my report.pdf — " + QString(c.reason));
        else
            EXPECT_FALSE(toast.has_value()) << toast->toStdString();
    }
}

TEST_F(MailComposerTest, AddToEmailOfACollectionSaysWhenNoMailMessageCameUp)
{
    ASSERT_TRUE(writeFile(report(), "pdf"));
    addFiles({fileEntry(report(), 3)});
    AppState& st = start();
    selectTrip();
    for (const MailCase& c : kMailCases) {
        SCOPED_TRACE(c.what);
        st.shell()->dismissToast();
        installTool(c.status, c.complaint);
        st.fileCollections()->emailCollection();
        EXPECT_EQ(toolArgs(), (QStringList{"--attach", report()}));
        const std::optional<QString> toast = toastWithin(c.reason ? 10000 : 1500);
        if (c.reason)
            EXPECT_EQ(toast.value_or("(none)"), "Couldn't start a mail message with these files — " + QString(c.reason));
        else
            EXPECT_FALSE(toast.has_value()) << toast->toStdString();
    }
}

TEST_F(MailComposerTest, AMailProgramStillOpenAfterTheWatchIsLeftRunningAndNothingIsSaid)
{
    ASSERT_TRUE(writeFile(report(), "pdf"));
    AppState& st = start();
    installTool(0, "", 30);
    st.fileActions()->shareService.watchMs = 300;
    st.fileActions()->sendFile(fileEntry(report()));
    ASSERT_EQ(toolArgs(), (QStringList{"--attach", report()}));
    const qint64 pid = toolPid();
    ASSERT_GT(pid, 0);
    const std::optional<QString> toast = toastWithin(1500);
    EXPECT_FALSE(toast.has_value()) << toast->toStdString();
    EXPECT_EQ(::kill(pid_t(pid), 0), 0) << "the mail program keeps running";
    ::kill(pid_t(pid), SIGTERM);
}
