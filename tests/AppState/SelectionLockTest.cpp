// Find's per-item lock and a package's password, on real files in a temporary
// home with a real index and protected-items list, the keyring in memory:
// the prompts, the names the zips get, what unzip makes of them, and what the
// list holds afterwards.
#include "AppStateFixture.h"

#include "Model/Vault/ProtectedRegistry.h"
#include "Model/Vault/VaultState.h"
#include "tests/Preferences/MemorySecrets.h"
#include "tests/support/SystemUnzip.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Debian's unzip tests the archive with the password (the test may hand it
// over; the application never starts a process with one).
int unzipTest(const QString& zip, const QString& password)
{
    // The exit code is the whole answer: 0 means unzip could read the archive through to its end.
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    // Here -t checks the entries without writing them to disk, and -qq keeps the output quiet.
    QStringList args{"-tqq"};
    // An empty password leaves -P out altogether, which is how the tests ask whether a zip opens
    // without one.
    if (!password.isEmpty())
        args << "-P" << password;
    p.start("unzip", args << zip);
    // A run that fails to start or takes longer than a minute gives -1, so a check for 0 cannot
    // mistake it for success.
    return p.waitForFinished(60000) ? p.exitCode() : -1;
}

// savedList() reads the key under this name and the declined-check test plants one there, so it
// has to match the name the application saves under.
const QString registryAccount = QStringLiteral("com.dravenholt.korvane.vault|com.dravenholt.korvane.registry.key");

} // namespace

// Runs the application against a keyring the test can also reach, so a test can plant a key, read
// the one the application made, or make the keyring refuse. The saved list is read from its file
// rather than from the running state, which shows what was really written.
class SelectionLockTest : public AppStateTest {
protected:
    void SetUp() override
    {
        // GTEST_SKIP leaves SetUp at once and keeps the test body from running, so a machine
        // without unzip reports a skip and not a failure.
        if (QStandardPaths::findExecutable("unzip").isEmpty())
            GTEST_SKIP() << "Debian's unzip is needed to open the zips";
        // This only stores the hook, so it must be set before a test starts the state. The
        // application then shares this same keyring object.
        adjustServices = [this](AppServices& s) { s.secrets = secrets; };
    }

    // The list as saved, opened with the key the keyring holds.
    QList<ProtectedItem> savedList()
    {
        const QByteArray key = QByteArray::fromBase64(secrets->items.value(registryAccount).toLatin1());
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns a list. A missing account decodes to an empty key and fails here.
        EXPECT_EQ(key.size(), 32);
        return ProtectedRegistry::load(key).items;
    }

    // Answers the password alert and then the folder panel.
    void lockInto(AppState& st, const QString& password, const QString& folder)
    {
        // Both prompts come up within the calls themselves, so no waiting is needed between them.
        // The work goes on after the last answer, and callers wait for selectionBusy() to empty.
        st.fileActions()->promptSelectionPassword();
        ASSERT_TRUE(st.prompts()->pending());
        st.prompts()->answer(0, password);
        ASSERT_TRUE(st.prompts()->pending());
        ASSERT_EQ(st.prompts()->kind(), QString("open"));
        st.prompts()->answer(0, {}, -1, {QUrl::fromLocalFile(folder)});
    }

    // GoogleTest builds a new fixture for each test, so the keyring starts empty every time.
    std::shared_ptr<MemorySecrets> secrets = std::make_shared<MemorySecrets>();
};

TEST_F(SelectionLockTest, EachTickedItemGetsItsOwnZipInTheChosenFolderAndItsPasswordIsListed)
{
    const QString docs = home.root() + "/docs", out = home.root() + "/out";
    ASSERT_TRUE(writeFile(docs + "/photo.jpg", "jpeg"));
    ASSERT_TRUE(writeFile(docs + "/Notes/a.txt", "alpha"));
    // Takes the name photo.jpg would get, so its zip has to become "photo 2.zip" and leave this
    // file in place.
    ASSERT_TRUE(writeFile(out + "/photo.zip", "someone else's"));
    AppState& st = startWithTicked({docs + "/photo.jpg", docs + "/Notes"});

    st.fileActions()->promptSelectionPassword();
    ASSERT_TRUE(st.prompts()->pending());
    EXPECT_EQ(st.prompts()->kind(), QString("text"));
    EXPECT_TRUE(st.prompts()->secret());
    EXPECT_EQ(st.prompts()->title(), QString("Password-protect"));
    EXPECT_EQ(st.prompts()->message(),
              QString("Make a password-protected .zip of each of 2 selected items. You'll choose where to save them."));
    EXPECT_EQ(st.prompts()->buttons(), QStringList({"Continue", "Cancel"}));
    // The spaces at both ends are part of the password; the checks below fail if they are trimmed
    // on the way to the zip or the list.
    st.prompts()->answer(0, " pass word ");
    ASSERT_TRUE(st.prompts()->pending());
    EXPECT_EQ(st.prompts()->kind(), QString("open"));
    EXPECT_EQ(st.prompts()->pick(), QString("folders"));
    EXPECT_TRUE(st.prompts()->createFolders());
    EXPECT_EQ(st.prompts()->title(), QString("Choose where to save the password-protected .zips."));
    EXPECT_EQ(st.prompts()->buttons().value(0), QString("Save here"));
    st.prompts()->answer(0, {}, -1, {QUrl::fromLocalFile(out)});
    // Read before the event loop runs again, while the work is still marked as under way.
    EXPECT_EQ(st.fileActions()->selectionBusy(), QString("Locking 2…"));

    ASSERT_TRUE(waitUntil([&] { return st.fileActions()->selectionBusy().isEmpty(); }));
    EXPECT_EQ(st.shell()->toastMsg(),
              QString("Saved 2 password-protected .zips — saved .zip passwords are stored in Korvane Encrypt."));
    EXPECT_TRUE(st.find()->selectedResultIDs().isEmpty());
    EXPECT_EQ(entriesOf(out), QStringList({"Notes.zip", "photo 2.zip", "photo.zip"}));
    EXPECT_EQ(entriesOf(docs), QStringList({"Notes", "photo.jpg"})) << "the items stay where they are";
    for (const QString& zip : {out + "/photo 2.zip", out + "/Notes.zip"}) {
        EXPECT_EQ(unzipTest(zip, " pass word "), 0) << zip.toStdString() << ": the password as typed opens it";
        EXPECT_NE(unzipTest(zip, {}), 0) << zip.toStdString();
        EXPECT_EQ(SystemUnzip::unpacked(zip, "pass word"), std::nullopt)
            << zip.toStdString() << ": trimmed, it does not";
    }
    EXPECT_EQ(SystemUnzip::unpacked(out + "/photo 2.zip", " pass word "),
              (QMap<QString, QByteArray>{{"photo.jpg", "jpeg"}}))
        << qPrintable(SystemUnzip::lastOutput());
    // A ticked folder goes in under its own name, with an entry for the folder itself that has no
    // contents.
    EXPECT_EQ(SystemUnzip::unpacked(out + "/Notes.zip", " pass word "),
              (QMap<QString, QByteArray>{{"Notes/", ""}, {"Notes/a.txt", "alpha"}}));

    const QList<ProtectedItem> list = savedList();
    ASSERT_EQ(list.size(), 2);
    QStringList lockPaths;
    for (const ProtectedItem& item : list) {
        lockPaths << item.lockPath;
        EXPECT_EQ(item.password, QString(" pass word "));
        EXPECT_EQ(item.date, now);
        const bool folder = item.name == "Notes";
        EXPECT_EQ(item.isDir, folder);
        EXPECT_EQ(item.originalPath, docs + "/" + (folder ? "Notes" : "photo.jpg"));
    }
    // The saved order is not part of this check, so the paths are sorted. Capital letters sort
    // first, which puts "Notes.zip" before "photo 2.zip".
    lockPaths.sort();
    EXPECT_EQ(lockPaths, QStringList({out + "/Notes.zip", out + "/photo 2.zip"}));
    EXPECT_TRUE(st.vault()->registryUnlocked()) << "the Encrypt screen shows the new entries without asking";
}

TEST_F(SelectionLockTest, AShortPasswordOrACancelStopsBeforeAnyPanel)
{
    const QString docs = home.root() + "/docs", out = home.root() + "/out";
    ASSERT_TRUE(writeFile(docs + "/a.txt", "a"));
    ASSERT_TRUE(QDir().mkpath(out));
    AppState& st = startWithTicked({docs + "/a.txt"});
    // "abc" has 3 characters, one under the minimum. The last case has a good password but presses
    // button 1, Cancel, and must stay silent.
    struct Case {
        int button;
        const char* password;
        const char* toast; // empty: none
    } cases[] = {
        {0, "abc", "Password must be at least 4 characters."},
        {0, "", "Password must be at least 4 characters."},
        {1, "long enough", ""},
    };
    for (const Case& c : cases) {
        // Clears the last case's toast; otherwise the second case would pass on the first one's
        // message and the cancel would seem to have shown one.
        st.shell()->flashToast(QString());
        st.fileActions()->promptSelectionPassword();
        ASSERT_TRUE(st.prompts()->pending());
        st.prompts()->answer(c.button, c.password);
        EXPECT_FALSE(st.prompts()->pending()) << c.password << ": no folder panel";
        EXPECT_EQ(st.shell()->toastMsg().value_or(QString()), QString(c.toast)) << c.password;
    }
    EXPECT_EQ(st.find()->selectedResultIDs().size(), 1);
    EXPECT_TRUE(entriesOf(out).isEmpty());
    EXPECT_TRUE(secrets->items.isEmpty()) << "the list was not even asked for its key";
}

TEST_F(SelectionLockTest, ADeclinedOwnerCheckWritesNoZip)
{
    const QString docs = home.root() + "/docs", out = home.root() + "/out";
    ASSERT_TRUE(writeFile(docs + "/a.txt", "a"));
    ASSERT_TRUE(QDir().mkpath(out));
    // The list has its key already, so reading it takes the owner check.
    secrets->items.insert(registryAccount, QString::fromLatin1(QByteArray(32, 'k').toBase64()));
    AppState& st = startWithTicked({docs + "/a.txt"});

    lockInto(st, "long enough", out);
    // The check asks for the login password in the window; the user cancels.
    ASSERT_TRUE(waitUntil([&] { return st.prompts()->pending(); }));
    EXPECT_TRUE(st.prompts()->secret());
    // The owner check comes before any zip is written, so cancelling here must leave the folder
    // empty.
    st.prompts()->dismiss();

    ASSERT_TRUE(waitUntil([&] { return st.fileActions()->selectionBusy().isEmpty(); }));
    EXPECT_EQ(st.shell()->toastMsg(),
              QString("No .zip made — saving the password needs your fingerprint or login password, and your "
                      "login keyring."));
    EXPECT_TRUE(entriesOf(out).isEmpty());
    EXPECT_EQ(st.find()->selectedResultIDs().size(), 1) << "the ticks stay for another try";
    EXPECT_FALSE(st.vault()->registryUnlocked());
}

TEST_F(SelectionLockTest, ZipsWhosePasswordCouldNotBeSavedAreNotClaimedListed)
{
    const QString docs = home.root() + "/docs", out = home.root() + "/out";
    ASSERT_TRUE(writeFile(docs + "/a.txt", "a"));
    ASSERT_TRUE(QDir().mkpath(out));
    // The list's file leads into a folder that is not there: it cannot be written.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(ProtectedRegistry::fileURL()).absolutePath()));
    // The dangling link has to be in place before the application first saves the list.
    ASSERT_TRUE(QFile::link(home.root() + "/nowhere/protected.registry", ProtectedRegistry::fileURL()));
    AppState& st = startWithTicked({docs + "/a.txt"});

    lockInto(st, "long enough", out);
    ASSERT_TRUE(waitUntil([&] { return st.fileActions()->selectionBusy().isEmpty(); }));
    EXPECT_EQ(st.shell()->toastMsg(), QString("Made 1 password-protected .zip, but the password couldn't be saved to your list "
                                     "in Korvane Encrypt."));
    // Unlike a declined check, a failed save comes after the zip is made, and the zip is kept.
    EXPECT_EQ(entriesOf(out), QStringList{"a.zip"});
    EXPECT_EQ(unzipTest(out + "/a.zip", "long enough"), 0);
}

TEST_F(SelectionLockTest, APackagesPasswordIsListedUnderThePackage)
{
    AppState& st = start();
    // Replaces the step that would show the finished package in a file manager.
    st.fileActions()->revealInFiles = [](const QString&) {};
    const QString docs = home.root() + "/docs";
    ASSERT_TRUE(writeFile(docs + "/a.txt", "alpha"));
    int cleared = 0;
    // The callback runs once the package is done, so the counter doubles as the signal to wait
    // for.
    st.fileActions()->packageFilesAsZip({fileEntry(docs + "/a.txt")}, QString("bundle"), [&] { ++cleared; });
    // An empty string means the request was accepted; the result comes later, in the toast.
    EXPECT_EQ(st.fileActions()->confirmPackage(" hunter22 ", QUrl::fromLocalFile(home.root() + "/bundle.zip")), QString());
    ASSERT_TRUE(waitUntil([&] { return cleared == 1; }));
    EXPECT_EQ(st.shell()->toastMsg(), QString("Packaged .zip created — password saved in Encrypt."));

    const QList<ProtectedItem> list = savedList();
    ASSERT_EQ(list.size(), 1);
    // A package has no single original, so both paths name the zip. Its password is trimmed, "
    // hunter22 " to "hunter22", where the per-item lock keeps the spaces.
    const ProtectedItem expected{"bundle.zip", home.root() + "/bundle.zip", home.root() + "/bundle.zip", false, now,
                                 "hunter22"};
    EXPECT_EQ(list.first(), expected);
    // The listed password opens the package in the receiver's own unzip.
    EXPECT_EQ(SystemUnzip::unpacked(list.first().lockPath, list.first().password),
              (QMap<QString, QByteArray>{{"a.txt", "alpha"}}))
        << qPrintable(SystemUnzip::lastOutput());
    // One character short of the real password, so a match would mean the password is not checked.
    EXPECT_EQ(SystemUnzip::unpacked(list.first().lockPath, "hunter2"), std::nullopt);

    // With the keyring refusing the list's key, the package is made and said
    // to be without its saved password.
    st.vault()->lockRegistry();
    secrets->items.clear();
    // The list was locked and its key removed first, so saving needs the keyring again and meets
    // the refusal.
    secrets->refuse = true;
    st.fileActions()->packageFilesAsZip({fileEntry(docs + "/a.txt")}, QString("second"), [&] { ++cleared; });
    EXPECT_EQ(st.fileActions()->confirmPackage("hunter22", QUrl::fromLocalFile(home.root() + "/second.zip")), QString());
    // The counter carries on from the first package, hence 2.
    ASSERT_TRUE(waitUntil([&] { return cleared == 2; }));
    EXPECT_EQ(st.shell()->toastMsg(), QString("Packaged .zip created (couldn't save the password)."));
    EXPECT_TRUE(QFileInfo::exists(home.root() + "/second.zip"));
}
