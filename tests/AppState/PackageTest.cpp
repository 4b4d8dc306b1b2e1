// Packaging files as one zip: the proposed names, the password rule, the
// prompt's answers and the background write (opened by Debian's unzip), and
// what a failure keeps.
#include "AppStateFixture.h"

#include "tests/Preferences/MemorySecrets.h"
#include "tests/support/NoPrograms.h"
#include "tests/support/SystemUnzip.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

// The naming rule is a pure function of suggestion, files and day, so no state object is started.
// Only the last suffix gives way to ".zip": "site.tar.gz" becomes "site.tar.zip", and the leading
// dot of ".bashrc" doesn't count as the start of one.
TEST(PackageNames, OneItemGivesItsNameSeveralTheDatedName)
{
    // Passed in rather than read from the clock, so the dated name can be compared as a fixed
    // text.
    const QDate day(2025, 3, 5);
    const ScannedFile report = fileEntry("/d/report.pdf"), photos = fileEntry("/d/Photos", 0, true),
                      archive = fileEntry("/d/site.tar.gz"), dotfile = fileEntry("/d/.bashrc");
    struct Case {
        // None, or one that is blank once trimmed, falls back to the name derived from the files;
        // a slash in a real one becomes a dash, as it would otherwise split the name into a folder
        // and a file.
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
    // An empty list ends in the toast and opens no prompt, so there is nothing to confirm or
    // cancel afterwards.
    st.fileActions()->packageFilesAsZip(QList<ScannedFile>{}, std::nullopt, [&] { ++cleared; });
    EXPECT_EQ(st.shell()->toastMsg(), QString("Select files to package first."));
    EXPECT_FALSE(st.fileActions()->packagePromptOpen());

    ASSERT_TRUE(writeFile(home.root() + "/docs/a.txt", "a"));
    st.fileActions()->packageFilesAsZip({fileEntry(home.root() + "/docs/a.txt")}, std::nullopt, [&] { ++cleared; });
    EXPECT_TRUE(st.fileActions()->packagePromptOpen());
    EXPECT_EQ(st.fileActions()->packageItemCount(), 1);
    EXPECT_EQ(st.fileActions()->packageProposedName(), QString("a.zip"));
    // The folder proposed is the one the item lies in.
    EXPECT_EQ(st.fileActions()->packageFolder(), QUrl::fromLocalFile(home.root() + "/docs"));

    struct Case {
        const char* password;
        bool refused;
    } cases[] = {{"", false}, {"   ", false}, {"abc", true}, {" ab ", true}, {"abcd", false}};
    // The length is counted after trimming: " ab " is four characters as typed but two once
    // trimmed, so it is refused, while three spaces trim to nothing and mean no password.
    for (const Case& c : cases)
        EXPECT_EQ(!st.fileActions()->packagePasswordProblem(c.password).isEmpty(), c.refused) << '"' << c.password << '"';
    // The answer is the text of the problem; an empty one means the package was accepted.
    EXPECT_EQ(st.fileActions()->confirmPackage("abc", QUrl::fromLocalFile(home.root() + "/p.zip")),
              QString("Password must be at least 4 characters (or blank for none)."));
    EXPECT_TRUE(st.fileActions()->packagePromptOpen()) << "the sheet stays for another try";

    st.fileActions()->cancelPackage();
    EXPECT_FALSE(st.fileActions()->packagePromptOpen());
    // The callback belongs to a finished package: the empty list, the refused password and the
    // cancel all leave it uncalled.
    EXPECT_EQ(cleared, 0);
    EXPECT_TRUE(QDir(home.root()).entryList({"*.zip"}).isEmpty());
}

TEST_F(AppStateTest, APackageIsWrittenShownInFilesAndThenClears)
{
    // A keyring that keeps nothing: the password cannot be listed.
    auto secrets = std::make_shared<MemorySecrets>();
    secrets->refuse = true;
    // Set before start(), so that the state object is built with this keyring.
    adjustServices = [secrets](AppServices& s) { s.secrets = secrets; };
    AppState& st = start();
    QStringList shown;
    // Takes the place of showing the file on the desktop and records the paths, in order.
    st.fileActions()->revealInFiles = [&](const QString& path) { shown << path; };
    const QString docs = home.root() + "/docs";
    ASSERT_TRUE(writeFile(docs + "/a.txt", "alpha"));
    ASSERT_TRUE(writeFile(docs + "/Photos/b.jpg", "beta"));
    const QList<ScannedFile> files{fileEntry(docs + "/a.txt"), fileEntry(docs + "/Photos", 0, true)};
    int cleared = 0;

    // With a password (trimmed); the chosen name gets its ".zip".
    st.fileActions()->packageFilesAsZip(files, std::nullopt, [&] { ++cleared; });
    // Two items and no suggestion give the dated name. The day is a fixed one, so the state object
    // must not take it from the real clock here.
    EXPECT_EQ(st.fileActions()->packageProposedName(), QString("Korvane Package 2026-01-05.zip"));
    EXPECT_EQ(st.fileActions()->confirmPackage("  hunter22 ", QUrl::fromLocalFile(home.root() + "/bundle")), QString());
    EXPECT_FALSE(st.fileActions()->packagePromptOpen());
    // The prompt closes on confirming, but the zip is written in the background; this count tells
    // that it is finished. The toast and the shown path are read right after without another wait,
    // so they must be in place by then.
    ASSERT_TRUE(waitUntil([&] { return cleared == 1; }));
    // A keyring that refuses doesn't fail the package: the zip stays and only the toast differs.
    EXPECT_EQ(st.shell()->toastMsg(), QString("Packaged .zip created (couldn't save the password)."));
    EXPECT_EQ(shown, QStringList{home.root() + "/bundle.zip"});
    // The receiver's own unzip opens it with the password, and with no other.
    ASSERT_FALSE(SystemUnzip::program().isEmpty());
    // Entries are named from the packaged item down, not by their full path, and a folder has an
    // entry of its own ending in a slash.
    const QMap<QString, QByteArray> packed{{"Photos/", ""}, {"Photos/b.jpg", "beta"}, {"a.txt", "alpha"}};
    EXPECT_EQ(SystemUnzip::unpacked(home.root() + "/bundle.zip", "hunter22"), packed)
        << qPrintable(SystemUnzip::lastOutput());
    EXPECT_EQ(SystemUnzip::unpacked(home.root() + "/bundle.zip", "hunter23"), std::nullopt);
    EXPECT_EQ(SystemUnzip::unpacked(home.root() + "/bundle.zip"), std::nullopt);

    // Without one, to a name that is taken: the other file stays.
    st.fileActions()->packageFilesAsZip(files, QString("bundle"), [&] { ++cleared; });
    EXPECT_EQ(st.fileActions()->packageProposedName(), QString("bundle.zip"));
    EXPECT_EQ(st.fileActions()->confirmPackage("", QUrl::fromLocalFile(home.root() + "/bundle.zip")), QString());
    ASSERT_TRUE(waitUntil([&] { return cleared == 2; }));
    // With no password there is nothing to save, so the refusing keyring goes unmentioned.
    EXPECT_EQ(st.shell()->toastMsg(), QString("Packaged .zip created."));
    EXPECT_EQ(shown.last(), home.root() + "/bundle 2.zip");
    EXPECT_EQ(SystemUnzip::unpacked(shown.last()), packed) << qPrintable(SystemUnzip::lastOutput());
    EXPECT_EQ(SystemUnzip::encryptedEntries(shown.last()),
              (QMap<QString, bool>{{"Photos/", false}, {"Photos/b.jpg", false}, {"a.txt", false}}));
    // The first zip still opens with its own password, so the second package didn't write over it.
    EXPECT_EQ(SystemUnzip::unpacked(home.root() + "/bundle.zip", "hunter22"), packed);
}

// The package's zip is written where no program can be started: its password
// is on no child's command line and in no child's environment.
TEST_F(AppStateTest, APackagesPasswordReachesNoProgram)
{
    const QString docs = home.root() + "/docs";
    ASSERT_TRUE(writeFile(docs + "/a.txt", "alpha"));
    std::optional<QString> made;
    ASSERT_EQ(NoPrograms::run([&] {
                  // Called directly, without prompt or state object. The result is stored through
                  // a reference, so it stays empty if the write never ran or failed.
                  made = FileActions::writePackage({fileEntry(docs + "/a.txt")}, home.root() + "/p.zip", "hunter22");
              }),
              NoPrograms::Outcome::ran);
    ASSERT_EQ(made, home.root() + "/p.zip");
    EXPECT_EQ(SystemUnzip::unpacked(*made, "hunter22"), (QMap<QString, QByteArray>{{"a.txt", "alpha"}}))
        << qPrintable(SystemUnzip::lastOutput());
}

TEST_F(AppStateTest, AFailedPackageSaysSoKeepsTheSelectionAndLeavesNoPartialZip)
{
    AppState& st = start();
    int shown = 0, cleared = 0;
    st.fileActions()->revealInFiles = [&](const QString&) { ++shown; };
    ASSERT_TRUE(writeFile(home.root() + "/a.txt", "a"));
    auto fails = [&](const QList<ScannedFile>& files, const QString& destination) {
        // Each failure shows the same text, so the previous toast has to go first or the wait
        // below would end at once on it.
        st.shell()->setToastMsg({});
        st.fileActions()->packageFilesAsZip(files, std::nullopt, [&] { ++cleared; });
        // Confirming checks only the password here: a bad destination is still accepted, and its
        // failure comes later as a toast.
        EXPECT_EQ(st.fileActions()->confirmPackage("", QUrl::fromLocalFile(destination)), QString());
        EXPECT_TRUE(waitUntil([&] { return st.shell()->toastMsg() == QString("Couldn't create the .zip package."); }))
            << destination.toStdString();
    };

    // A folder that is not there (gone since it was chosen).
    fails({fileEntry(home.root() + "/a.txt")}, home.root() + "/gone/a.zip");
    // An item gone since it was listed: the partial zip is removed.
    fails({fileEntry(home.root() + "/a.txt"), fileEntry(home.root() + "/gone.txt")}, home.root() + "/p.zip");
    // The Hidden filter matters: names starting with a dot, like the second pattern, are not
    // listed without it.
    EXPECT_TRUE(QDir(home.root()).entryList({"*.zip", ".korvane-zip*"}, QDir::Files | QDir::Hidden).isEmpty());
    // A folder that cannot be written (root writes everywhere).
    if (::geteuid() != 0) {
        const QString out = home.root() + "/readonly";
        ASSERT_TRUE(QDir().mkpath(out));
        // Read and enter rights stay, so only creating a file in the folder fails.
        ASSERT_TRUE(QFile::setPermissions(out, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        fails({fileEntry(home.root() + "/a.txt")}, out + "/a.zip");
        // Write permission comes back so that anything left in the folder can be deleted later.
        QFile::setPermissions(out, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        EXPECT_TRUE(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    }
    // Counted over all the failing calls above: none may clear the selection or show a file.
    EXPECT_EQ(cleared, 0);
    EXPECT_EQ(shown, 0);
}
