// Toasts clear themselves 2.3 seconds after they were set, never taking a
// newer message with them; the link-import line does the same after 6 seconds.
// A failure stays until it is dismissed, and the features' failures reach the
// window as failures.
#include "AppStateFixture.h"

#include "Model/Access/BridgeState.h"
#include "Model/Access/IncomingLinks.h"
#include "Model/Cloud/CloudState.h"
#include "Model/Drive/DriveState.h"
#include "Model/FileActions/FileActions.h"
#include "Model/Studio/StudioState.h"
#include "Model/Vault/VaultState.h"
#include "Platform/Desktop/FileOpener.h"
#include "tests/Preferences/MemorySecrets.h"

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

// A failure stays until it is dismissed: the timer of an earlier note of the
// same words does not take it, nor does any later time. A newer toast takes
// its place, and a note that replaced it goes on its own 2.3 seconds.
TEST_F(AppStateTest, AFailureStaysUntilDismissedOrReplaced)
{
    AppState& st = start();
    ShellState& shell = *st.shell();
    shell.flashToast("Couldn't move a.txt");
    EXPECT_FALSE(shell.toastFailure());
    timers->advance(1000);
    shell.flashFailure("Couldn't move a.txt");
    EXPECT_TRUE(shell.toastFailure());
    timers->advance(1300); // the note's time is up
    EXPECT_EQ(shell.toastMsg(), QString("Couldn't move a.txt"));
    timers->advance(10 * 60 * 1000);
    EXPECT_EQ(shell.toastMsg(), QString("Couldn't move a.txt"));
    EXPECT_TRUE(shell.toastFailure());

    shell.dismissToast();
    EXPECT_FALSE(shell.toastMsg().has_value());
    EXPECT_FALSE(shell.toastFailure());

    shell.flashFailure("Couldn't restore “a.txt”.");
    shell.flashToast("Restored “b.txt”");
    EXPECT_EQ(shell.toastMsg(), QString::fromUtf8("Restored “b.txt”"));
    EXPECT_FALSE(shell.toastFailure()) << "the note in the failure's place is drawn as a note";
    timers->advance(2300);
    EXPECT_FALSE(shell.toastMsg().has_value());
}

namespace {

// One thing a person does in a feature, and the toast it ends with.
struct ToastCase {
    const char* what;
    std::function<void(AppState&)> act;
    QString toast;
    bool failure;
};

} // namespace

// What went wrong in the features reaches the window as a failure, in the
// features' own words, and what went right as a note: each through the
// feature's own operation, on real files in the temporary home.
TEST_F(AppStateTest, FailuresInTheFeaturesShowAsFailuresAndSuccessesAsNotes)
{
    auto secrets = std::make_shared<MemorySecrets>();
    adjustServices = [secrets](AppServices& s) { s.secrets = secrets; };
    const QString root = home.root();
    ASSERT_TRUE(writeFile(root + "/from/a.txt", "mine"));
    ASSERT_TRUE(writeFile(root + "/to/a.txt", "theirs"));
    ASSERT_TRUE(writeFile(root + "/docs/notes.txt", "to keep safe"));
    ASSERT_TRUE(writeFile(root + "/docs/report.txt", "report"));
    AppState& st = start();
    st.fileActions()->revealInFiles = [](const QString&) {};
    const QString vaults = Paths::dataFolder() + "/Vaults";

    const QList<ToastCase> cases = {
        {"Files: a move the destination refuses (its name is taken there)",
         [&](AppState& s) { s.fileActions()->moveTo(fileEntry(root + "/from/a.txt"), QUrl::fromLocalFile(root + "/to")); },
         "Couldn't move a.txt", true},
        {"Files: opening a file that was moved away since the scan",
         [&](AppState& s) { s.fileActions()->open(fileEntry(root + "/docs/moved away.pdf")); },
         QString::fromUtf8("Couldn't open “moved away.pdf”: it is no longer in ") + root
             + QString::fromUtf8("/docs — moved or deleted since the last scan."),
         true},
        {"Files: compressing a file that is gone",
         [&](AppState& s) { s.fileActions()->compress(fileEntry(root + "/from/missing.txt")); },
         "Couldn't compress missing.txt", true},
        {"Files: compressing a file", [&](AppState& s) { s.fileActions()->compress(fileEntry(root + "/docs/report.txt")); },
         "Compressed into report.zip", false},
        {"Encrypt: building a vault",
         [&](AppState& s) {
             s.vault()->addEncPaths({root + "/docs/notes.txt"});
             ASSERT_TRUE(waitUntil([&] { return s.vault()->encCount() == 1; }));
             s.vault()->setEncMethod("passwords");
             s.vault()->setEncPasswords({"alpha", "bravo", "charlie"});
             s.vault()->buildVault();
         },
         QString::fromUtf8("Encrypted “notes” — unlock with your three passwords. Saved to your vaults. The originals "
                           "are still where they were."),
         false},
        // (The vault the row above built.)
        {"Encrypt: that vault with a wrong password",
         [&](AppState& s) {
             s.vault()->openVault(vaults + "/notes.korvanevault");
             s.vault()->setUnlockPasswords({"alpha", "bravo", "delta"});
             s.vault()->confirmUnlock();
         },
         QString::fromUtf8("Wrong password(s) — couldn't unlock “notes”."), true},
        {"Studio: an HTML export into a folder that is not there",
         [&](AppState& s) {
             s.studio()->pushVersion("<!doctype html><html><body>Hello</body></html>", "Built (v1).");
             s.studio()->exportHTMLTo(root + "/no/such/folder/Document.html");
         },
         QString::fromUtf8("Couldn't save “Document.html”"), true},
        {"Cloud Drives: a drive whose name cannot be mounted", [&](AppState& s) { s.cloud()->mountRemote("my drive"); },
         QString::fromUtf8("“my drive” can't be mounted — its name may only use letters, numbers, - or _."), true},
        {"Glacier: putting back an archive no drive's record knows",
         [&](AppState& s) { s.drives()->unGlacierInPlace(root + "/old.korvane.tar"); },
         QString::fromUtf8("“old.korvane.tar” isn't in this drive's recovery record, so Korvane doesn't know where its "
                           "files were — restore it into a folder instead."),
         true},
        {"Links: a korvane link too long to open",
         [&](AppState& s) { s.links()->handleIncomingLink("korvane://search?text=" + QString(9000, 'x')); },
         "Link not opened: it is longer than 8,192 characters", true},
        {"AI access: turning it on", [&](AppState& s) { s.bridge()->setMCPEnabled(true); },
         QString::fromUtf8("AI access on — assistants can read what you share"), false},
    };
    for (const ToastCase& c : cases) {
        SCOPED_TRACE(c.what);
        st.shell()->dismissToast();
        c.act(st);
        EXPECT_TRUE(waitUntil([&] { return st.shell()->toastMsg().has_value(); }, 60000));
        EXPECT_EQ(st.shell()->toastMsg().value_or(QString()), c.toast);
        EXPECT_EQ(st.shell()->toastFailure(), c.failure);
    }
}
