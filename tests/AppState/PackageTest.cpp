// Packaging files as one zip: the proposed names, the password rule, the
// prompt's answers and the background write (read back with libarchive),
// and what a failure keeps.
#include "AppStateFixture.h"

#include "tests/Preferences/MemorySecrets.h"
#include "tests/support/MediaFixtures.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

TEST(PackageNames, OneItemGivesItsNameSeveralTheDatedName)
{
    // The day is passed in, so the dated name does not depend on when the test runs; month and day
    // are padded to two digits.
    const QDate day(2025, 3, 5);
    const ScannedFile report = fileEntry("/d/report.pdf"), photos = fileEntry("/d/Photos", 0, true),
                      archive = fileEntry("/d/site.tar.gz"), dotfile = fileEntry("/d/.bashrc");
    // Without a suggestion, a single item's last suffix is replaced: site.tar.gz keeps its ".tar".
    // The leading dot of .bashrc does not start a suffix, so the whole name stays. In a suggestion
    // a slash becomes a dash, since it cannot stand in a file name, and a suggestion of white
    // space alone counts as none.
    struct Case {
        std::optional<QString> suggested;
        QList<ScannedFile> files;
        const char* expected;
    } cases[] = {
        {std::nullopt, {report}, "report.zip"},
        {std::nullopt, {photos}, "Photos.zip"},
        {std::nullopt, {archive}, "site.tar.zip"},
        {std::nullopt, {dotfile}, ".bashrc.zip"},
        {std::nullopt, {report, photos}, "Korvane Package 2025-03-05.zip"},
        {QString("Q3/Q4 review"), {report, photos}, "Q3-Q4 review.zip"},
        {QString("  \n "), {report}, "report.zip"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileActions::proposedZipName(c.suggested, c.files, day), QString(c.expected)) << c.expected;
}

TEST_F(AppStateTest, PackagingNothingSaysSoAndAShortPasswordIsRefused)
{
    AppState& st = start();
    int cleared = 0;
    // An empty selection ends with the toast: no prompt opens, so there is nothing to confirm or
    // cancel.
    st.fileActions()->packageFilesAsZip(QList<ScannedFile>{}, std::nullopt, [&] { ++cleared; });
    EXPECT_EQ(st.shell()->toastMsg(), QString("Select files to package first."));
    EXPECT_FALSE(st.fileActions()->packagePromptOpen());

    ASSERT_TRUE(writeFile(home.root() + "/docs/a.txt", "a"));
    st.fileActions()->packageFilesAsZip({fileEntry(home.root() + "/docs/a.txt")}, std::nullopt, [&] { ++cleared; });
    EXPECT_TRUE(st.fileActions()->packagePromptOpen());
    EXPECT_EQ(st.fileActions()->packageItemCount(), 1);
    EXPECT_EQ(st.fileActions()->packageProposedName(), QString("a.zip"));
    // The proposed folder is the one that holds the selected file.
    EXPECT_EQ(st.fileActions()->packageFolder(), QUrl::fromLocalFile(home.root() + "/docs"));

    // The rule applies to the trimmed text. Three spaces trim to nothing, which means no password
    // and is accepted; " ab " trims to 2 characters and is refused; 4 is the shortest length that
    // passes.
    struct Case {
        const char* password;
        bool refused;
    } cases[] = {{"", false}, {"   ", false}, {"abc", true}, {" ab ", true}, {"abcd", false}};
    for (const Case& c : cases)
        EXPECT_EQ(!st.fileActions()->packagePasswordProblem(c.password).isEmpty(), c.refused) << '"' << c.password << '"';
    // A refusal comes back at once as the returned text; an empty string means the request was
    // accepted.
    EXPECT_EQ(st.fileActions()->confirmPackage("abc", QUrl::fromLocalFile(home.root() + "/p.zip")),
              QString("Password must be at least 4 characters (or blank for none)."));
    EXPECT_TRUE(st.fileActions()->packagePromptOpen()) << "the sheet stays for another try";

    st.fileActions()->cancelPackage();
    EXPECT_FALSE(st.fileActions()->packagePromptOpen());
    // Neither the empty selection, the refused password nor the cancel may run the callback,
    // because the user's selection has to survive all three.
    EXPECT_EQ(cleared, 0);
    EXPECT_TRUE(QDir(home.root()).entryList({"*.zip"}).isEmpty());
}

TEST_F(AppStateTest, APackageIsWrittenShownInFilesAndThenClears)
{
    // A keyring that keeps nothing: the password cannot be listed.
    auto secrets = std::make_shared<MemorySecrets>();
    secrets->refuse = true;
    // The hook is set before start(), so the state object works with this keyring from the
    // beginning.
    adjustServices = [secrets](AppServices& s) { s.secrets = secrets; };
    AppState& st = start();
    QStringList shown;
    // Replacing the reveal action records the paths and keeps the test from opening a file
    // manager.
    st.fileActions()->revealInFiles = [&](const QString& path) { shown << path; };
    const QString docs = home.root() + "/docs";
    ASSERT_TRUE(writeFile(docs + "/a.txt", "alpha"));
    ASSERT_TRUE(writeFile(docs + "/Photos/b.jpg", "beta"));
    const QList<ScannedFile> files{fileEntry(docs + "/a.txt"), fileEntry(docs + "/Photos", 0, true)};
    int cleared = 0;

    // With a password (trimmed); the chosen name gets its ".zip".
    st.fileActions()->packageFilesAsZip(files, std::nullopt, [&] { ++cleared; });
    // Two items give the dated name; the day is the fixture's fixed one, not today's.
    EXPECT_EQ(st.fileActions()->packageProposedName(), QString("Korvane Package 2026-01-05.zip"));
    // The empty answer means only that the request was accepted. The zip is written in the
    // background, so the prompt is already closed while the file may not exist yet.
    EXPECT_EQ(st.fileActions()->confirmPackage("  hunter22 ", QUrl::fromLocalFile(home.root() + "/bundle")), QString());
    EXPECT_FALSE(st.fileActions()->packagePromptOpen());
    // The callback marks success. The toast and the shown path are read next with no further wait,
    // so they must be in place by the time its effect is seen.
    ASSERT_TRUE(waitUntil([&] { return cleared == 1; }));
    // A password that cannot be saved does not fail the package; the toast just mentions it.
    EXPECT_EQ(st.shell()->toastMsg(), QString("Packaged .zip created (couldn't save the password)."));
    EXPECT_EQ(shown, QStringList{home.root() + "/bundle.zip"});
    // Opening with "hunter22" shows that the spaces were trimmed before encrypting, not only for
    // the length check.
    const auto locked = MediaFixtures::unzip(home.root() + "/bundle.zip", "hunter22");
    ASSERT_TRUE(locked.has_value());
    EXPECT_TRUE(locked->encrypted);
    // Entry names are relative to each selected item, not full paths, and a folder gets an entry
    // of its own ending in a slash.
    EXPECT_EQ(locked->entries.keys(), QStringList({"Photos/", "Photos/b.jpg", "a.txt"}));
    EXPECT_EQ(locked->entries.value("Photos/b.jpg"), QByteArray("beta"));

    // Without one, to a name that is taken: the other file stays.
    st.fileActions()->packageFilesAsZip(files, QString("bundle"), [&] { ++cleared; });
    EXPECT_EQ(st.fileActions()->packageProposedName(), QString("bundle.zip"));
    EXPECT_EQ(st.fileActions()->confirmPackage("", QUrl::fromLocalFile(home.root() + "/bundle.zip")), QString());
    ASSERT_TRUE(waitUntil([&] { return cleared == 2; }));
    EXPECT_EQ(st.shell()->toastMsg(), QString("Packaged .zip created."));
    // The taken name is avoided by numbering the new file, and the path shown is the one really
    // written, not the one asked for.
    EXPECT_EQ(shown.last(), home.root() + "/bundle 2.zip");
    const auto open = MediaFixtures::unzip(shown.last());
    ASSERT_TRUE(open.has_value());
    EXPECT_FALSE(open->encrypted);
    // The first archive still opens with its password, so it was not overwritten by the
    // unencrypted one.
    EXPECT_TRUE(MediaFixtures::unzip(home.root() + "/bundle.zip", "hunter22").has_value());
}

TEST_F(AppStateTest, AFailedPackageSaysSoKeepsTheSelectionAndLeavesNoPartialZip)
{
    AppState& st = start();
    int shown = 0, cleared = 0;
    st.fileActions()->revealInFiles = [&](const QString&) { ++shown; };
    ASSERT_TRUE(writeFile(home.root() + "/a.txt", "a"));
    // The toast is emptied first, because the same message left by an earlier call would end the
    // wait at once. The confirmation itself succeeds; the failure is reported later by the
    // background write.
    auto fails = [&](const QList<ScannedFile>& files, const QString& destination) {
        st.shell()->setToastMsg({});
        st.fileActions()->packageFilesAsZip(files, std::nullopt, [&] { ++cleared; });
        EXPECT_EQ(st.fileActions()->confirmPackage("", QUrl::fromLocalFile(destination)), QString());
        EXPECT_TRUE(waitUntil([&] { return st.shell()->toastMsg() == QString("Couldn't create the .zip package."); }))
            << destination.toStdString();
    };

    // A folder that is not there (gone since it was chosen).
    fails({fileEntry(home.root() + "/a.txt")}, home.root() + "/gone/a.zip");
    // An item gone since it was listed: the partial zip is removed.
    fails({fileEntry(home.root() + "/a.txt"), fileEntry(home.root() + "/gone.txt")}, home.root() + "/p.zip");
    // The second pattern starts with a dot, so without the Hidden flag a leftover partial file
    // would go unnoticed.
    EXPECT_TRUE(QDir(home.root()).entryList({"*.zip", ".korvane-zip*"}, QDir::Files | QDir::Hidden).isEmpty());
    // A folder that cannot be written (root writes everywhere).
    if (::geteuid() != 0) {
        const QString out = home.root() + "/readonly";
        ASSERT_TRUE(QDir().mkpath(out));
        // Read and execute without write: the folder can be listed and entered, but no file can be
        // created in it.
        ASSERT_TRUE(QFile::setPermissions(out, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        fails({fileEntry(home.root() + "/a.txt")}, out + "/a.zip");
        // With the write permission back, anything inside can be deleted when the temporary home
        // is cleaned up.
        QFile::setPermissions(out, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        EXPECT_TRUE(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    }
    // After all the failures the selection was never cleared and nothing was revealed.
    EXPECT_EQ(cleared, 0);
    EXPECT_EQ(shown, 0);
}
