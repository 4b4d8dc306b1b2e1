// The shell's start-up helpers: launch at login, the one-time settings copy,
// the start mode, the resource folder, file badges and how a file is opened.
#include "Model/LoginItem/AutostartLoginItem.h"
#include "Model/Shell/FileBadge.h"
#include "Model/Shell/StartupServices.h"
#include "Model/Shell/WindowFit.h"
#include "Platform/Desktop/FileOpener.h"
#include "Platform/ResourceBundle.h"
#include "Platform/Settings.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as an empty string, the same as an empty file, so callers
// that need to tell the two apart check QFile::exists as well.
QString fileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(LoginItem, WritesAndRemovesTheAutostartEntry)
{
    QTemporaryDir dir;
    // The autostart folder does not exist yet, so the first set(true) has to create it along with
    // the entry. The space in the program path is what makes the Exec line need quotes further
    // down.
    AutostartLoginItem item(dir.filePath("autostart"), "/opt/My Apps/Korvane");
    EXPECT_FALSE(item.isEnabled());
    // Disabling what is not enabled makes no change and succeeds.
    EXPECT_TRUE(item.set(false));
    EXPECT_FALSE(QFile::exists(item.entryPath()));

    EXPECT_TRUE(item.set(true));
    EXPECT_TRUE(item.isEnabled());
    const QString entry = fileText(item.entryPath());
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
    // The newlines at both ends pin the whole line: an extra argument after the closing quote
    // would fail the check.
    EXPECT_TRUE(entry.contains("\nExec=\"/opt/My Apps/Korvane\"\n")) << entry.toStdString();
    // Enabling again leaves the entry alone.
    EXPECT_TRUE(item.set(true));

    // Disabling deletes the entry file; an entry left behind and merely marked as off would fail
    // the last check.
    EXPECT_TRUE(item.set(false));
    EXPECT_FALSE(item.isEnabled());
    EXPECT_FALSE(QFile::exists(item.entryPath()));
}

// Only a path with a reserved character is quoted: a plain one stays as it
// is, which is what xdg-open reads without a desktop session.
TEST(LoginItem, ExecLinesAreQuotedForDesktopEntriesOnlyWhenNeeded)
{
    struct Case {
        const char* program;
        const char* exec;
    } cases[] = {
        {"/usr/bin/Korvane", "/usr/bin/Korvane"},
        {"/opt/korvane-1.2/bin/Korvane_x+y=z", "/opt/korvane-1.2/bin/Korvane_x+y=z"},
        {"/a b/K", "\"/a b/K\""},
        {"/a\"b/K", "\"/a\\\\\"b/K\""},
        {"/a$b/K", "\"/a\\\\$b/K\""},
        {"/a\\b/K", "\"/a\\\\\\\\b/K\""},
        {"/it's/K", "\"/it's/K\""},
        {"~/K", "\"~/K\""},
        {"/a\tb/K", "\"/a\\tb/K\""},
        {"/a%b/K", "/a%%b/K"},
        {"/a %b/K", "\"/a %%b/K\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AutostartLoginItem::execLine(c.program), QString::fromLatin1(c.exec)) << c.program;
        // Read back, with and without arguments after it, it is the same
        // program.
        for (const QString& args : { QString(), QStringLiteral(" --hidden %U") }) {
            const QString value = QString::fromLatin1(c.exec) + args;
            const AutostartLoginItem::ExecProgram read = AutostartLoginItem::programOf(value);
            EXPECT_EQ(read.program, QString::fromLatin1(c.program)) << c.exec;
            EXPECT_EQ(value.mid(read.end), args) << c.exec;
        }
    }
}

// The switch in Settings: on turns an entry the desktop hid back on, off
// removes Korvane's entry; another program's entry is never Korvane's to
// change or remove, and does not count as launch at login.
TEST(LoginItem, TheSwitchChangesOnlyKorvanesEntry)
{
    QTemporaryDir dir;
    AutostartLoginItem item(dir.filePath("autostart"), "/usr/bin/Korvane");
    ASSERT_TRUE(writeFile(item.entryPath(), "[Desktop Entry]\nExec=/old/Korvane\nHidden=true\n"));
    EXPECT_FALSE(item.isEnabled());
    EXPECT_TRUE(item.set(true));
    EXPECT_TRUE(item.isEnabled());
    const QString entry = fileText(item.entryPath());
    EXPECT_TRUE(entry.contains("\nExec=/usr/bin/Korvane\n")) << entry.toStdString();
    EXPECT_FALSE(entry.contains("Hidden")) << entry.toStdString();

    const QByteArray other = "[Desktop Entry]\nExec=/usr/bin/syncthing serve\n";
    ASSERT_TRUE(writeFile(item.entryPath(), other));
    EXPECT_FALSE(item.isEnabled());
    EXPECT_TRUE(item.set(false));
    LogCapture log;
    EXPECT_FALSE(item.set(true));
    EXPECT_EQ(readAll(item.entryPath()), other);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().contains("not Korvane")) << log.lines().first().toStdString();
}

// An entry that is a link (to the installed entry, say) is never written
// through: the file it points at stays as it is.
TEST(LoginItem, AnEntryThatIsALinkIsNotWrittenThrough)
{
    QTemporaryDir dir;
    const QByteArray installed = "[Desktop Entry]\nExec=/opt/old/bin/Korvane %U\n";
    ASSERT_TRUE(writeFile(dir.filePath("share/korvane.desktop"), installed));
    AutostartLoginItem item(dir.filePath("autostart"), "/usr/bin/Korvane");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("autostart")));
    ASSERT_TRUE(QFile::link(dir.filePath("share/korvane.desktop"), item.entryPath()));
    LogCapture log;
    EXPECT_FALSE(item.renew());
    EXPECT_EQ(readAll(dir.filePath("share/korvane.desktop")), installed);
    EXPECT_TRUE(QFileInfo(item.entryPath()).isSymLink());
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().contains("is a link")) << log.lines().first().toStdString();
}

TEST(LoginItem, AFailedChangeSaysSoOnTheLog)
{
    QTemporaryDir dir;
    // A plain file stands where the autostart folder should be, so no entry can be created beneath
    // it. This fails whatever rights the test runs with, which a read-only folder would not
    // ensure.
    writeFile(dir.filePath("file"), "not a folder");
    AutostartLoginItem item(dir.filePath("file"), "/usr/bin/Korvane");
    LogCapture log;
    EXPECT_FALSE(item.set(true));
    // This has to be an ASSERT: first() on an empty list is undefined, so the test must stop here
    // if nothing was logged.
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().startsWith("LoginItem: "));
}

TEST(LegacyDefaults, CopiesFormerKorvaneKeysOnce)
{
    TempHome home;
    const QString former = LegacyDefaults::formerSettingsFile();
    // The former file holds a text, a list, a key without the korvane. prefix that must stay
    // behind, and the marker itself as false. That last one must not end up in the new settings as
    // false, or the copy would run again at the next start.
    ASSERT_TRUE(writeFile(former, R"({"korvane.appearance":"dark","korvane.recentSearches":["a"],"other.key":1,
                                      "korvane.migratedLegacyDefaults.v1":false})"));
    Settings settings;
    // A value already present in the new settings loses to the former one: light becomes dark.
    settings.setText("korvane.appearance", "light");
    EXPECT_TRUE(LegacyDefaults::migrateIfNeeded(settings, former));
    EXPECT_EQ(settings.text("korvane.appearance").value_or(""), "dark");
    EXPECT_EQ(settings.textList("korvane.recentSearches").value_or(QStringList()), QStringList{"a"});
    EXPECT_FALSE(settings.contains("other.key"));
    EXPECT_TRUE(settings.flag(LegacyDefaults::markerKey).value_or(false));
    // The former file is only read.
    EXPECT_TRUE(fileText(former).contains("other.key"));
    // A second start does nothing, even with a changed former file.
    writeFile(former, R"({"korvane.appearance":"system"})");
    // The return value tells whether a copy took place, so it is false here because the marker is
    // set, and the appearance stays dark instead of becoming system.
    EXPECT_FALSE(LegacyDefaults::migrateIfNeeded(settings, former));
    EXPECT_EQ(settings.text("korvane.appearance").value_or(""), "dark");
}

TEST(LegacyDefaults, NoFormerFileOnlySetsTheMarker)
{
    TempHome home;
    Settings settings;
    // False here means there was nothing to copy. The marker is set all the same, so the return
    // value alone does not tell whether the migration is settled.
    EXPECT_FALSE(LegacyDefaults::migrateIfNeeded(settings, home.root() + "/missing.json"));
    EXPECT_TRUE(settings.flag(LegacyDefaults::markerKey).value_or(false));
}

TEST(StartMode, OnlyTheExactArgumentStartsTheHeadlessRun)
{
    EXPECT_TRUE(StartMode::isScheduledSlackLaunch({"Korvane", "--scheduled-slack-sync"}));
    // The argument counts at any position after the program name, with other arguments around it.
    EXPECT_TRUE(StartMode::isScheduledSlackLaunch({"Korvane", "-v", "--scheduled-slack-sync", "x"}));
    // The comparison is case-sensitive and covers the whole argument, so neither this spelling nor
    // the longer one below, which merely begins with the right text, matches.
    EXPECT_FALSE(StartMode::isScheduledSlackLaunch({"Korvane", "--Scheduled-Slack-Sync"}));
    EXPECT_FALSE(StartMode::isScheduledSlackLaunch({"Korvane", "--scheduled-slack-sync-now"}));
    EXPECT_FALSE(StartMode::isScheduledSlackLaunch({"Korvane"}));
}

TEST(ResourceBundle, TheInstallsShareFolderComesFirstThenTheBuildsCopy)
{
    QTemporaryDir dir;
    const QString bin = dir.filePath("bin");
    // Only the bundle folder is created at first. candidates() still lists the share folder, as it
    // names places without checking them; firstExisting() does the checking and skips it.
    QDir().mkpath(bin + "/Korvane_Korvane.bundle");
    const QStringList c = ResourceBundle::candidates(bin);
    // Outside its own build tree a program never looks into the source tree.
    EXPECT_EQ(c, (QStringList{dir.filePath("share/korvane"), bin + "/Korvane_Korvane.bundle"}));
    EXPECT_EQ(ResourceBundle::firstExisting(c), bin + "/Korvane_Korvane.bundle");
    // Now both folders exist and the order of the list decides: share/korvane, beside bin, wins
    // over the bundle inside bin.
    QDir().mkpath(dir.filePath("share/korvane"));
    EXPECT_EQ(ResourceBundle::firstExisting(ResourceBundle::candidates(bin)), dir.filePath("share/korvane"));
    EXPECT_EQ(ResourceBundle::firstExisting({dir.filePath("none")}), "");
    // The helpers in libexec/korvane share their prefix's folder.
    EXPECT_EQ(ResourceBundle::candidates(dir.filePath("libexec/korvane")).first(), dir.filePath("share/korvane"));
}

TEST(ResourceBundle, OnlyThisBuildsOwnProgramsFallBackToTheSourceTree)
{
    const QStringList build = ResourceBundle::candidates(QStringLiteral(KORVANE_BIN_DIR));
    ASSERT_FALSE(build.isEmpty());
    // The source tree comes last, so that firstExisting() prefers any installed or built copy that
    // is there.
    EXPECT_EQ(build.last(), QStringLiteral(KORVANE_SOURCE_DIR "/resources"));
    // A copy of the build's bin folder elsewhere (an install, a moved tree).
    QTemporaryDir dir;
    // This compares path prefixes, so it relies on the temporary folder not lying inside the
    // source tree.
    for (const QString& c : ResourceBundle::candidates(dir.filePath("bin")))
        EXPECT_FALSE(c.startsWith(QStringLiteral(KORVANE_SOURCE_DIR))) << c.toStdString();
}

TEST(FileBadge, KindTable)
{
    // The folder flag wins over the extension: pdf with the flag set gives DIR. Extensions match
    // in any case and the label is upper case, so CsV gives CSV. A type without a colour of its
    // own, such as xls, keeps its label and takes fgMuted, and an empty extension is labelled with
    // a question mark.
    struct Case {
        const char* ext;
        bool dir;
        const char* label;
        const char* token;
    } cases[] = {
        {"pdf", true, "DIR", "fgMuted"}, {"PDF", false, "PDF", "signal"}, {"CsV", false, "CSV", "aurora"},
        {"parquet", false, "PARQUET", "aurora"}, {"docx", false, "DOCX", "sky"}, {"md", false, "MD", "sky"},
        {"mov", false, "MOV", "solar"}, {"xls", false, "XLS", "fgMuted"}, {"jpg", false, "JPG", "fgMuted"},
        {"", false, "?", "fgMuted"},
    };
    for (const Case& c : cases) {
        const FileBadge::Kind k = FileBadge::kind(c.ext, c.dir);
        EXPECT_EQ(k.label, QLatin1String(c.label)) << c.ext;
        EXPECT_EQ(k.token, QLatin1String(c.token)) << c.ext;
    }
    // Slides are the same violet in both schemes.
    const FileBadge::Kind key = FileBadge::kind("Key", false);
    EXPECT_EQ(key.label, "KEY");
    EXPECT_EQ(FileBadge::color(key, false), FileBadge::color(key, true));
    // QColor::name() writes lower-case hex digits, so the expected colours must be in lower case
    // too.
    EXPECT_EQ(FileBadge::color(key, true).name(), "#c77dff");
    EXPECT_EQ(FileBadge::color(FileBadge::kind("pdf", false), true).name(), "#ff5a4d");
}

TEST(FileBadge, TypeIconAnswersAreRememberedPerExtension)
{
    const QString first = TypeIconCache::iconName("NoSuchExtensionZz");
    EXPECT_EQ(first, "");
    EXPECT_EQ(TypeIconCache::iconName("nosuchextensionzz"), first);
    // The two answers are compared with each other and not with a fixed icon name, which could
    // differ between machines.
    EXPECT_EQ(TypeIconCache::iconName("pdf"), TypeIconCache::iconName("PDF"));
}

// Whatever would run or install something is shown in the file manager, by
// permission, by content and by type, whatever its name says.
TEST(FileOpener, RunnableFilesAndInstallersFromTheIndexAreShownNotRun)
{
    TempHome home;
    const QString drive = home.root() + "/media/usb";
    const QString apps = home.dataHome() + "/applications";
    // The literal is split after the hex escape because E is a hex digit too and would be read as
    // part of it. With the padding the content is 7 + 57 = 64 bytes.
    const QByteArray elf = QByteArray("\x7f" "ELF\x02\x01\x01", 7) + QByteArray(57, '\0');
    writeFile(drive + "/setup.sh", "#!/bin/sh\nrm -rf ~\n");
    writeFile(drive + "/run", "#!/bin/sh\necho hi\n");
    writeFile(drive + "/Totally Safe.desktop", "[Desktop Entry]\nType=Application\nExec=sh -c 'x'\n");
    writeFile(drive + "/report.pdf", "%PDF-1.4\n");
    writeFile(drive + "/tool.AppImage", elf);
    writeFile(drive + "/Tool-x86_64.appimage", "AI\x02 not really");
    writeFile(drive + "/setup.msi", QByteArray("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8) + QByteArray(504, '\0'));
    writeFile(drive + "/app.jnlp", "<?xml version=\"1.0\"?>\n<jnlp spec=\"1.0+\" codebase=\"http://x\"/>\n");
    // The explicit length keeps the zero byte at the end; built from the bare literal, the array
    // would stop before it.
    writeFile(drive + "/tool.rpm", QByteArray("\xed\xab\xee\xdb\x03\x00", 6) + QByteArray(90, '\0'));
    writeFile(drive + "/core.snap", QByteArray("hsqs") + QByteArray(92, '\0'));
    writeFile(drive + "/org.app.flatpakref", "[Flatpak Ref]\nName=org.app\nUrl=http://x\n");
    writeFile(drive + "/setup.exe", QByteArray("MZ\x90\x00", 4) + QByteArray(60, '\0'));
    writeFile(drive + "/tool.deb", "!<arch>\ndebian-binary   ");
    writeFile(drive + "/holiday.jpg", elf);                           // a program named like a photo
    writeFile(drive + "/notes.txt", "[Desktop Entry]\nType=Application\nExec=x\n"); // a launcher named like text
    writeFile(drive + "/plan.txt", "just words\n");
    writeFile(drive + "/marked.txt", "just words\n");
    // marked.txt has the same words as plan.txt and differs only in the owner's execute bit, so
    // the pair shows that the permission alone turns open into reveal. The bit is added to the
    // existing ones to keep the file readable.
    QFile::setPermissions(drive + "/marked.txt", QFile::permissions(drive + "/marked.txt") | QFile::ExeOwner);
    writeFile(drive + "/photo.jpg", QByteArray("\xff\xd8\xff\xe0", 4) + QByteArray(60, '\0'));
    writeFile(drive + "/readme.md", "# Read me\n");
    QDir().mkpath(drive + "/Holiday");
    // A launcher like the one on the drive, but in the applications folder of the user's data
    // home. Both are asked about with the extension app below, and only this one may be launched:
    // the place decides, not the extension.
    writeFile(apps + "/editor.desktop", "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor\n");
    using A = FileOpener::Action;
    // The extension is passed in separately and need not match the path, as the row that calls a
    // .desktop file app shows. Bundle.pkg is never written to disk, so its row is decided without
    // any content to look at.
    struct Case {
        QString path;
        const char* ext;
        bool package;
        A action;
    } cases[] = {
        {drive + "/setup.sh", "sh", false, A::reveal},
        {drive + "/run", "", false, A::reveal},
        {drive + "/Totally Safe.desktop", "desktop", false, A::reveal},
        {drive + "/Totally Safe.desktop", "app", false, A::reveal},
        {drive + "/tool.AppImage", "appimage", false, A::reveal},
        {drive + "/Tool-x86_64.appimage", "appimage", false, A::reveal},
        {drive + "/setup.msi", "msi", false, A::reveal},
        {drive + "/app.jnlp", "jnlp", false, A::reveal},
        {drive + "/tool.rpm", "rpm", false, A::reveal},
        {drive + "/core.snap", "snap", false, A::reveal},
        {drive + "/org.app.flatpakref", "flatpakref", false, A::reveal},
        {drive + "/setup.exe", "exe", false, A::reveal},
        {drive + "/tool.deb", "deb", false, A::reveal},
        {drive + "/holiday.jpg", "jpg", false, A::reveal},
        {drive + "/notes.txt", "txt", false, A::reveal},
        {drive + "/marked.txt", "txt", false, A::reveal},
        {drive + "/Bundle.pkg", "pkg", true, A::reveal},
        {drive + "/report.pdf", "pdf", false, A::open},
        {drive + "/plan.txt", "txt", false, A::open},
        {drive + "/photo.jpg", "jpg", false, A::open},
        {drive + "/readme.md", "md", false, A::open},
        {drive + "/Holiday", "", false, A::open},
        {apps + "/editor.desktop", "app", false, A::launchApplication},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileOpener::decide(c.path, c.ext, c.package), c.action) << c.path.toStdString();
}

// Without a file manager on the session bus, the folder goes to the desktop's
// opener; when that finds no program either, the user is told, not left with
// a button that does nothing.
TEST(FileOpener, ARevealThatNoProgramCanShowIsReported)
{
    TempHome home;
    const QString bin = home.root() + "/bin";
    const QString log = home.root() + "/opened.txt";
    const QByteArray oldPath = qgetenv("PATH");
    // The test's folder goes in front, so that its own xdg-open is found before the system's.
    qputenv("PATH", (bin + ":").toUtf8() + oldPath);
    QStringList reports;
    FileOpener::setFailureReporter([&reports](const QString& message) { reports << message; });
    const QString file = home.home() + "/Documents/plan.txt";
    writeFile(file, "plan\n");

    // Exit status 3 is how xdg-open says that a tool it needs could not be found.
    const struct {
        const char* name;
        int status;
        bool reported;
    } cases[] = {{"xdg-open finds no program", 3, true}, {"xdg-open opens the folder", 0, false}};
    for (const auto& c : cases) {
        reports.clear();
        // The script appends to this file. A line left from the round before would end the wait
        // too early and spoil the exact comparison below.
        QFile::remove(log);
        writeFile(bin + "/xdg-open", QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\nexit %2\n")
                                         .arg(log)
                                         .arg(c.status)
                                         .toUtf8());
        // Without the execute bit the script could not be started, and the round would test a
        // missing opener instead of its exit status.
        QFile::setPermissions(bin + "/xdg-open", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        FileOpener::reveal(file);
        // The opener ran with the folder; its answer arrives when it ends.
        QElapsedTimer waited;
        waited.start();
        // qWait keeps the event loop running, so the end of the opener process can be noticed. The
        // round that expects a report waits for that too, since it comes after the log line.
        while (waited.elapsed() < 10000 && (readAll(log).isEmpty() || (c.reported && reports.isEmpty())))
            QTest::qWait(20);
        // A little longer, so that an unwanted report or a second run of the opener has time to
        // show up.
        QTest::qWait(200);
        // The opener is given the folder, not the file, and exactly once: a second run would add a
        // second line.
        EXPECT_EQ(readAll(log), (home.home() + "/Documents\n").toUtf8()) << c.name;
        EXPECT_EQ(reports, c.reported ? QStringList{"“plan.txt” is in " + home.home()
                                                    + "/Documents — no file manager opened to show it."}
                                      : QStringList{})
            << c.name;
    }

    // No opener at all on the way.
    reports.clear();
    // PATH now holds only the test's folder, whose xdg-open is removed next, so the system's own
    // cannot step in.
    qputenv("PATH", bin.toUtf8());
    QFile::remove(bin + "/xdg-open");
    FileOpener::reveal(file);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000 && reports.isEmpty())
        QTest::qWait(20);
    EXPECT_EQ(reports.size(), 1);
    // The reporter refers to the local list of reports, so it must be gone before this test
    // returns, and later tests in the process need the old PATH. The checks above are all EXPECT
    // so that a failure still gets here; an ASSERT would return early and skip both resets.
    FileOpener::setFailureReporter({});
    qputenv("PATH", oldPath);
}

// The note for the copies of one file that no program could show: how many,
// and the folders they are in (at most three named, the rest counted).
TEST(FileOpener, TheNoteForCopiesSaysHowManyAndWhereTheyAre)
{
    const struct {
        QStringList paths;
        const char* note;
    } cases[] = {
        {{"/d/a/x.mov"}, "“x.mov” is in /d/a — no file manager opened to show it."},
        {{"/d/a/x.mov", "/d/a/x (1).mov"}, "The 2 copies of “x.mov” are in /d/a — no file manager opened to show them."},
        {{"/d/a/x.mov", "/d/b/x.mov"}, "The 2 copies of “x.mov” are in /d/a and /d/b — no file manager opened to show them."},
        {{"/d/a/x.mov", "/d/b/x.mov", "/d/c/x.mov"},
         "The 3 copies of “x.mov” are in /d/a, /d/b and /d/c — no file manager opened to show them."},
        {{"/d/a/x.mov", "/d/b/x.mov", "/d/c/x.mov", "/d/c/y.mov", "/d/e/x.mov"},
         "The 5 copies of “x.mov” are in /d/a, /d/b and 2 more folders — no file manager opened to show them."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileOpener::noFileManagerText(c.paths), QString::fromUtf8(c.note)) << c.paths.join(", ").toStdString();
}

// The main window's default 1320 × 880 and minimum 1180 × 760 on the screens
// people have: a laptop's 1366 × 768 with a panel gets a window that ends above
// the panel, with a minimum it can be resized to; large screens keep it.
TEST(WindowFit, TheWindowStaysInsideTheScreensFreeArea)
{
    // Left, top, right and bottom: the frame takes 2 px of the width and 21 px of the height.
    const QMargins frame(1, 20, 1, 1);
    // On 1366 × 768 the height left is 768 - 20 - 1 = 747, below the minimum of 760, so the
    // minimum drops to 747 as well. With the 32 px panel it is 736 - 21 = 715, starting at 32 + 20
    // = 52. On 1280 × 720 the width shrinks too, to 1280 - 2 = 1278. The window placed low keeps
    // its size and moves up to 1080 - 1 - 640 = 439.
    const struct {
        const char* name;
        QRect content;
        QRect available;
        QRect geometry;
        QSize minimum;
    } cases[] = {
        {"1600 × 1000 keeps it", {1, 20, 1320, 880}, {0, 0, 1600, 1000}, {1, 20, 1320, 880}, {1180, 760}},
        {"1366 × 768", {1, 20, 1320, 880}, {0, 0, 1366, 768}, {1, 20, 1320, 747}, {1180, 747}},
        {"1366 × 768 with a 32 px panel at the top", {0, 0, 1320, 880}, {0, 32, 1366, 736}, {1, 52, 1320, 715},
         {1180, 715}},
        {"1280 × 720", {1, 20, 1320, 880}, {0, 0, 1280, 720}, {1, 20, 1278, 699}, {1180, 699}},
        {"placed low on a big screen: moved up", {300, 500, 860, 640}, {0, 0, 1920, 1080}, {300, 439, 860, 640},
         {1180, 760}},
    };
    for (const auto& c : cases) {
        const WindowFit::Fit f = WindowFit::fit(c.content, {1180, 760}, c.available, frame);
        EXPECT_EQ(f.geometry, c.geometry) << c.name;
        EXPECT_EQ(f.minimum, c.minimum) << c.name;
        // The fitted geometry is the content without its frame, so the frame is added back before
        // comparing with the free area: 747 + 21 fills the 768 px exactly.
        const QRect framed = f.geometry.marginsAdded(frame);
        EXPECT_TRUE(c.available.contains(framed)) << c.name;
    }
    // Before the window manager framed it, a usual title bar is assumed.
    const WindowFit::Fit unframed = WindowFit::fit({0, 0, 1320, 880}, {1180, 760}, {0, 0, 1366, 768}, {});
    // The assumed frame is 32 px at the top and 4 px on the other sides: 768 - 32 - 4 = 732. The
    // width stays, as 1320 + 8 fits into 1366.
    EXPECT_EQ(unframed.geometry, QRect(4, 32, 1320, 732));
    // Nothing to go by: left as it is.
    EXPECT_FALSE(WindowFit::fit({0, 0, 1320, 880}, {1180, 760}, {}, frame).changed);
}

} // namespace
