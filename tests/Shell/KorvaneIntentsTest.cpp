// The system shortcuts' links: the text is percent-encoded so that it arrives
// whole at the running instance's router, the --ask/--search options, and
// the desktop entry that carries the actions and the korvane: scheme.
#include "Model/Shell/KorvaneIntents.h"
#include "tests/AppState/AppStateFixture.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

TEST(KorvaneIntents, LinksEncodeEverythingButUnreservedCharacters)
{
    const std::vector<std::pair<QString, QString>> cases{
        {"invoice", "korvane://search?q=invoice"},
        {"tax 2024 receipts", "korvane://search?q=tax%202024%20receipts"},
        {"R&D budget = 3?", "korvane://search?q=R%26D%20budget%20%3D%203%3F"},
        {"a+b #1 /x", "korvane://search?q=a%2Bb%20%231%20%2Fx"},
        {"Über café", "korvane://search?q=%C3%9Cber%20caf%C3%A9"},
        {"-._~", "korvane://search?q=-._~"},
        {"", "korvane://search?q="},
    };
    for (const auto& [text, link] : cases)
        EXPECT_EQ(KorvaneIntents::route("search", text), link) << text.toStdString();
    EXPECT_EQ(KorvaneIntents::route("ask", "what is due?"), "korvane://ask?q=what%20is%20due%3F");
}

// The receiving side reads back exactly the text that was sent.
TEST_F(AppStateTest, ARoutedQueryArrivesWhole)
{
    AppState& st = start();
    for (const QString& text : {QString("R&D budget = 3?"), QString("a+b #1"), QString("Über café 50%")}) {
        st.links()->handleIncomingLink(KorvaneIntents::route("search", text));
        EXPECT_EQ(st.find()->searchText(), text);
        EXPECT_EQ(st.shell()->screen(), AppScreen::find);
    }
    // No text: the in-window palette opens instead.
    st.links()->handleIncomingLink(KorvaneIntents::route("search", QString()));
    EXPECT_TRUE(st.palette()->paletteOpen());
}

TEST(KorvaneIntents, AskAndSearchOptionsBecomeLinks)
{
    const std::vector<std::pair<QStringList, QStringList>> cases{
        {{"Korvane", "--search", "R&D plan"}, {"korvane://search?q=R%26D%20plan"}},
        {{"Korvane", "--ask=why?"}, {"korvane://ask?q=why%3F"}},
        {{"Korvane", "--ask"}, {"korvane://ask?q="}},
        {{"Korvane", "--search", "--ask", "x"}, {"korvane://search?q=", "korvane://ask?q=x"}},
        {{"Korvane", "korvane://search?q=x", "--scheduled-slack-sync"}, {}},
    };
    for (const auto& [args, links] : cases)
        EXPECT_EQ(KorvaneIntents::linksFromOptions(args), links) << args.join(' ').toStdString();
}

TEST(KorvaneIntents, TheDesktopEntryRunsThisExecutableAndKeepsItsActions)
{
    TempHome home;
    QFile templ(QStringLiteral(KORVANE_SOURCE_DIR "/resources/korvane.desktop"));
    ASSERT_TRUE(templ.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(templ.readAll());
    const QString folder = KorvaneIntents::applicationsFolder();
    EXPECT_EQ(folder, home.dataHome() + "/applications");

    ASSERT_TRUE(KorvaneIntents::installDesktopEntry(text, folder, "/opt/my apps/Korvane"));
    QFile entry(folder + "/korvane.desktop");
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(entry.readAll());
    entry.close();
    EXPECT_TRUE(written.contains("\nExec=\"/opt/my apps/Korvane\" %u\n"));
    EXPECT_TRUE(written.contains("MimeType=x-scheme-handler/korvane;"));
    EXPECT_TRUE(written.contains("[Desktop Action Ask]\nName=Ask Korvane\n"));
    EXPECT_TRUE(written.contains("Exec=\"/opt/my apps/Korvane\" korvane://ask\n"));
    EXPECT_TRUE(written.contains("[Desktop Action Search]\nName=Search Korvane\n"));
    EXPECT_TRUE(written.contains("Exec=\"/opt/my apps/Korvane\" korvane://search\n"));
    EXPECT_FALSE(written.contains("Exec=Korvane"));

    // An identical entry is left as it is; a moved executable rewrites it.
    const QDateTime before = QFileInfo(entry).lastModified();
    QThread::msleep(20);
    ASSERT_TRUE(KorvaneIntents::installDesktopEntry(text, folder, "/opt/my apps/Korvane"));
    EXPECT_EQ(QFileInfo(entry.fileName()).lastModified(), before);
    ASSERT_TRUE(KorvaneIntents::installDesktopEntry(text, folder, "/usr/bin/Korvane"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(entry.readAll()).contains("\nExec=/usr/bin/Korvane %u\n"));
}

// The entry as written is read by the programs that open links: xdg-open on
// a machine with no desktop session (its generic mode) and GLib's reader of
// desktop entries (gio launch), which follows the desktop entry rules. Each
// runs a stand-in for the executable, which keeps the arguments it got.
TEST(KorvaneIntents, LinkOpenersRunTheWrittenEntryWithTheLink)
{
    TempHome home;
    QFile templ(QStringLiteral(KORVANE_SOURCE_DIR "/resources/korvane.desktop"));
    ASSERT_TRUE(templ.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(templ.readAll());
    const QString folder = KorvaneIntents::applicationsFolder();
    const QString systemData = home.root() + "/system-data";
    QDir().mkpath(systemData);

    const auto run = [&](const QString& program, const QStringList& args) {
        // No desktop session: no desktop variables, no session bus; a display
        // name is set, as xdg-open hands links to handlers only with one.
        QProcessEnvironment env;
        env.insert("PATH", "/usr/bin:/bin");
        env.insert("HOME", home.home());
        env.insert("XDG_DATA_HOME", home.dataHome());
        env.insert("XDG_CONFIG_HOME", home.configHome());
        env.insert("XDG_DATA_DIRS", systemData);
        env.insert("DISPLAY", ":0");
        // Should the entry not be used, xdg-open falls back to a browser.
        env.insert("BROWSER", "false");
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(30000));
        return std::pair{p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
    };

    struct Case {
        QString folder;
        bool genericXdgOpen; // a path xdg-open's generic mode can name
    } cases[] = {
        {"bin", true},
        {"my apps", false},
        {"it's $HOME \"here\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        const QString executable = home.root() + "/" + c.folder + "/Korvane";
        const QString received = executable + ".args";
        ASSERT_TRUE(writeFile(executable, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.part\" && mv \"$0.part\" \"$0.args\"\n"));
        QFile::setPermissions(executable, QFile::permissions(executable) | QFileDevice::ExeOwner);
        ASSERT_TRUE(KorvaneIntents::installDesktopEntry(text, folder, executable));

        if (c.genericXdgOpen) {
            const auto [code, err] = run("xdg-open", {"korvane://search?q=x"});
            EXPECT_EQ(code, 0) << err.toStdString();
            EXPECT_EQ(readAll(received), "korvane://search?q=x\n");
            QFile::remove(received);
        }
        const auto [code, err] = run("gio", {"launch", folder + "/korvane.desktop", "korvane://search?q=tax%20bills"});
        EXPECT_EQ(code, 0) << err.toStdString();
        // gio starts the program and returns; its line arrives shortly after.
        QDeadlineTimer deadline(10000);
        while (!QFile::exists(received) && !deadline.hasExpired())
            QThread::msleep(20);
        EXPECT_EQ(readAll(received), "korvane://search?q=tax%20bills\n");
    }
}

// `gio open` (GLib's default handler of a scheme) finds the handler only in
// the applications folder's MIME cache; the written entry alone is not
// enough. Registering writes the cache with the desktop's own tool, and a
// second registration leaves a cache that names the entry alone.
TEST(KorvaneIntents, GioOpenReachesTheEntryOnceItsHandlerIsRegistered)
{
    TempHome home;
    QFile templ(QStringLiteral(KORVANE_SOURCE_DIR "/resources/korvane.desktop"));
    ASSERT_TRUE(templ.open(QIODevice::ReadOnly));
    const QString folder = KorvaneIntents::applicationsFolder();
    const QString executable = home.root() + "/bin/Korvane";
    const QString received = executable + ".args";
    ASSERT_TRUE(writeFile(executable, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.part\" && mv \"$0.part\" \"$0.args\"\n"));
    QFile::setPermissions(executable, QFile::permissions(executable) | QFileDevice::ExeOwner);
    ASSERT_TRUE(KorvaneIntents::installDesktopEntry(QString::fromUtf8(templ.readAll()), folder, executable));

    const QString systemData = home.root() + "/system-data";
    QDir().mkpath(systemData);
    const auto gioOpen = [&](const QString& link) {
        QProcessEnvironment env;
        env.insert("PATH", "/usr/bin:/bin");
        env.insert("HOME", home.home());
        env.insert("XDG_DATA_HOME", home.dataHome());
        env.insert("XDG_CONFIG_HOME", home.configHome());
        env.insert("XDG_DATA_DIRS", systemData);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start("gio", {"open", link});
        EXPECT_TRUE(p.waitForFinished(30000));
        return std::pair{p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
    };

    EXPECT_FALSE(KorvaneIntents::cacheNamesHandler(folder));
    const auto [before, why] = gioOpen("korvane://search?q=unregistered");
    EXPECT_NE(before, 0) << "gio opened the link without a MIME cache";
    EXPECT_FALSE(QFile::exists(received));

    ASSERT_TRUE(KorvaneIntents::registerSchemeHandler(folder));
    EXPECT_TRUE(KorvaneIntents::cacheNamesHandler(folder));
    EXPECT_TRUE(KorvaneIntents::registerSchemeHandler(folder));
    const auto [code, err] = gioOpen("korvane://search?q=tax%20bills");
    EXPECT_EQ(code, 0) << err.toStdString();
    // gio starts the program and returns; its line arrives shortly after.
    QDeadlineTimer deadline(10000);
    while (!QFile::exists(received) && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_EQ(readAll(received), "korvane://search?q=tax%20bills\n");
}

// A copy writes its own entry unless it is an install whose entry the
// desktop already reads and can run: its prefix's share folder is one of the
// data folders, the entry is there, and PATH's first Korvane is its own.
TEST(KorvaneIntents, OnlyAnInstallTheDesktopReadsAndRunsIsServedByItsOwnEntry)
{
    TempHome home;
    const QString prefix = home.root() + "/usr";
    const QString other = home.root() + "/other";
    ASSERT_TRUE(writeFile(prefix + "/share/applications/korvane.desktop", "[Desktop Entry]\n"));
    for (const QString& program : {prefix + "/bin/Korvane", other + "/bin/Korvane", home.root() + "/build/bin/Korvane"}) {
        ASSERT_TRUE(writeFile(program, "#!/bin/sh\n"));
        QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    }
    const QString bin = prefix + "/bin";
    struct Case {
        const char* what;
        QString exeDir;
        QStringList dataFolders;
        QStringList path;
        bool served;
    } cases[] = {
        {"installed, read and run by the desktop", bin, {"/nowhere", prefix + "/share/"}, {"/nowhere", bin}, true},
        {"a helper of that install", prefix + "/libexec/korvane", {prefix + "/share"}, {bin}, true},
        {"installed where the desktop does not look", bin, {"/usr/share"}, {bin}, false},
        {"its Korvane is not on PATH", bin, {prefix + "/share"}, {"/usr/bin"}, false},
        {"another Korvane comes first on PATH", bin, {prefix + "/share"}, {other + "/bin", bin}, false},
        {"relative folders are ignored", bin, {"share"}, {"bin"}, false},
        {"the build tree", home.root() + "/build/bin", {prefix + "/share"}, {home.root() + "/build/bin"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KorvaneIntents::installedEntryServes(c.exeDir, c.dataFolders, c.path), c.served) << c.what;
    QFile::remove(prefix + "/share/applications/korvane.desktop");
    EXPECT_FALSE(KorvaneIntents::installedEntryServes(bin, {prefix + "/share"}, {bin})) << "no entry";
}

// An install served by its own entry takes the links back from the user's
// entry another copy (a build tree) wrote: the entry goes, and the user's
// MIME cache no longer names it. Nothing there is not an error.
TEST(KorvaneIntents, AServedInstallRemovesAnotherCopysUserEntry)
{
    TempHome home;
    QFile templ(QStringLiteral(KORVANE_SOURCE_DIR "/resources/korvane.desktop"));
    ASSERT_TRUE(templ.open(QIODevice::ReadOnly));
    const QString folder = KorvaneIntents::applicationsFolder();
    EXPECT_TRUE(KorvaneIntents::removeUserEntry(folder)); // nothing to remove
    ASSERT_TRUE(KorvaneIntents::installDesktopEntry(QString::fromUtf8(templ.readAll()), folder, "/home/me/build/bin/Korvane"));
    ASSERT_TRUE(writeFile(folder + "/other.desktop", "[Desktop Entry]\nType=Application\nName=Other\nExec=other %u\n"
                                                     "MimeType=x-scheme-handler/other;\n"));
    ASSERT_TRUE(KorvaneIntents::registerSchemeHandler(folder));

    EXPECT_TRUE(KorvaneIntents::removeUserEntry(folder));
    EXPECT_FALSE(QFile::exists(folder + "/korvane.desktop"));
    EXPECT_FALSE(KorvaneIntents::cacheNamesHandler(folder));
    // The folder's other entries stay registered.
    EXPECT_TRUE(QFile::exists(folder + "/other.desktop"));
    EXPECT_TRUE(readAll(folder + "/mimeinfo.cache").contains("x-scheme-handler/other=other.desktop;"));
}
