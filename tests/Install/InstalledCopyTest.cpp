// The installed copy, as a user gets it: the build is installed into a
// temporary prefix (cmake --install), and every program is run from there in
// a sandbox (bubblewrap) that hides the build and the source tree behind
// empty folders, from another working folder, with a home of its own and no
// LD_LIBRARY_PATH. What it needs must come from the prefix or the system.
#include "Model/Shell/KorvaneIntents.h"
#include "tests/mcp-server/McpFixture.h"
#include "tests/support/TempHome.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The path is cleaned because it is compared as text and passed on as a mount point:
// "/src/app/build/bin/.." becomes "/src/app/build", so the startsWith() checks against it work.
const QString kBuildDir = QDir::cleanPath(QStringLiteral(KORVANE_BIN_DIR "/.."));
const QString kSourceDir = QDir::cleanPath(QStringLiteral(KORVANE_SOURCE_DIR));

// What run() brings back. The code is -1 when bwrap did not start or did not exit normally, a
// value no exit code can take, so comparing it with 0 covers those cases too.
struct Ran {
    int code = -1;
    QString out;
    QString err;
};

// The install is made once and shared by the tests through the static members, while m_work is new
// for each test. Tests should therefore only read the prefix and keep what they write in m_work or
// in a temporary home.
class InstalledCopy : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(s_dir->isValid());
        s_prefix = s_dir->filePath(QStringLiteral("prefix"));
        QProcess install;
        // Errors and progress messages land in one log in the order they came, which is what the
        // failure messages print.
        install.setProcessChannelMode(QProcess::MergedChannels);
        // As into /usr/local: a prefix the desktop reads entries from, where
        // the install registers the korvane: handler itself.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_DIRS", s_prefix + "/share:/usr/share");
        // CMake puts DESTDIR in front of the prefix, so a value inherited from a packaging shell
        // would send the files to another place and leave s_prefix empty.
        env.remove("DESTDIR");
        install.setProcessEnvironment(env);
        install.start(QStringLiteral(KORVANE_CMAKE_COMMAND),
                      {QStringLiteral("--install"), kBuildDir, QStringLiteral("--prefix"), s_prefix});
        ASSERT_TRUE(install.waitForFinished(300000));
        // Read before the exit code is checked, so that a failed install shows its output. It is
        // kept for the tests as well, where a missing MIME cache is explained by the same log.
        s_installLog = QString::fromUtf8(install.readAll());
        ASSERT_EQ(install.exitCode(), 0) << s_installLog.toStdString();
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    void SetUp() override
    {
        // The prefix is still empty if no temporary folder could be made. An install that failed
        // later leaves it set, so this check does not stand for a complete tree.
        ASSERT_FALSE(s_prefix.isEmpty());
        // The sandbox mounts empty folders over both trees, and a prefix inside one of them would
        // vanish with it. The added slash keeps a sibling such as "/src/app2" from counting as
        // being inside "/src/app".
        ASSERT_FALSE(s_prefix.startsWith(kSourceDir + '/') || s_prefix.startsWith(kBuildDir + '/'));
        m_work = std::make_unique<QTemporaryDir>();
        QDir().mkpath(home());
        QDir().mkpath(m_work->filePath("elsewhere"));
        QDir().mkpath(m_work->filePath("runtime"));
        // The XDG rules ask for a runtime folder that its owner alone can enter (mode 0700), and
        // programs may complain about or refuse one with wider permissions.
        QFile::setPermissions(m_work->filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    static QString prefix(const QString& relative = QString())
    {
        return relative.isEmpty() ? s_prefix : s_prefix + '/' + relative;
    }
    QString home() const { return m_work->filePath("home"); }

    // The environment of a user's session: nothing of the build's.
    QProcessEnvironment userEnvironment() const
    {
        // Starts empty rather than as a copy of the test's own environment, so a variable reaches
        // the programs only if it is named here. A new need of the application has to be added to
        // this list.
        QProcessEnvironment env;
        env.insert("PATH", "/usr/bin:/bin");
        env.insert("HOME", home());
        env.insert("XDG_DATA_HOME", home() + "/.local/share");
        env.insert("XDG_CONFIG_HOME", home() + "/.config");
        env.insert("XDG_CACHE_HOME", home() + "/.cache");
        // The prefix is not one the desktop reads entries from: the app
        // registers itself for its links in the user's folder.
        env.insert("XDG_DATA_DIRS", "/usr/share");
        env.insert("XDG_RUNTIME_DIR", m_work->filePath("runtime"));
        env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
        env.insert("LANG", "C.UTF-8");
        const QProcessEnvironment mine = QProcessEnvironment::systemEnvironment();
        // Copied only when it is set: an empty address is not the same as a missing one to D-Bus
        // clients.
        if (mine.contains("DBUS_SESSION_BUS_ADDRESS"))
            env.insert("DBUS_SESSION_BUS_ADDRESS", mine.value("DBUS_SESSION_BUS_ADDRESS"));
        return env;
    }

    // bubblewrap's arguments that hide the source and the build tree and
    // start `command` in another working folder.
    QStringList sandboxed(const QStringList& command) const
    {
        // bwrap applies its mounts in the order given, so the whole file system comes first and
        // the empty folders go over it. The rest stays the real one: files written to the test's
        // home can be read from outside, and the X sockets in /tmp are reachable.
        QStringList args{"--dev-bind", "/", "/", "--die-with-parent", "--tmpfs", kSourceDir};
        // A build folder below the source tree, such as "/src/app/build" in "/src/app", is already
        // covered by the first empty folder. One that lies elsewhere needs its own.
        if (!kBuildDir.startsWith(kSourceDir + '/'))
            args << "--tmpfs" << kBuildDir;
        // The "--" ends bwrap's own options, so that a flag like --version goes to the program
        // that is started.
        args << "--chdir" << m_work->filePath("elsewhere") << "--";
        return args + command;
    }

    Ran run(const QStringList& command, const QByteArray& input = {},
            const QProcessEnvironment& env = QProcessEnvironment()) const
    {
        QProcess p;
        // An empty environment is the default argument and means the plain user session. A caller
        // that wants changes starts from userEnvironment() and passes the whole result, since
        // nothing is merged here.
        p.setProcessEnvironment(env.isEmpty() ? userEnvironment() : env);
        p.start(QStringLiteral("bwrap"), sandboxed(command));
        if (!p.waitForStarted(30000))
            return {-1, {}, QStringLiteral("bwrap did not start: ") + p.errorString()};
        if (!input.isEmpty())
            p.write(input);
        // The channel closes once the buffered input has been written, and the program then reads
        // end of file. A server that answers requests from its standard input would otherwise go
        // on waiting for the next one.
        p.closeWriteChannel();
        p.waitForFinished(120000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    static inline std::unique_ptr<QTemporaryDir> s_dir;
    static inline QString s_prefix;
    static inline QString s_installLog;
    std::unique_ptr<QTemporaryDir> m_work;
};

// Every ELF file the install holds.
QStringList elfFiles(const QString& root)
{
    QStringList out;
    // Links are left out so that a library reached through several version names is listed once,
    // as the real file.
    QDirIterator it(root, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        // Files are known by their first four bytes, because programs have no suffix to go by. The
        // literal is in two parts since "E" is a hex digit and would be read as part of the \x
        // escape. A file shorter than four bytes simply compares unequal.
        if (f.open(QIODevice::ReadOnly) && f.read(4) == QByteArray("\x7f" "ELF", 4))
            out << f.fileName();
    }
    // The iterator promises no order; sorting keeps the failure output the same from run to run.
    out.sort();
    return out;
}

// Waits (at most a minute, against a hang) for what a running program does
// after its window is up.
template <typename Pred>
void waitFor(Pred done)
{
    // The condition is tested before the first sleep, so one that already holds costs no time.
    // Running out of time is not reported, which is why callers check the same condition again
    // afterwards.
    for (QDeadlineTimer deadline(60000); !done() && !deadline.hasExpired();)
        QThread::msleep(100);
}

void writePdf(const QString& path, const QString& text)
{
    QPdfWriter pdf(path);
    // At 72 dots per inch one unit is one point, so the 72 below is an inch from the left of the
    // printable area.
    pdf.setResolution(72);
    // Declared after the writer and so destroyed before it: the painter ends first, and the
    // document is complete when the function returns.
    QPainter p(&pdf);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
    p.drawText(QPointF(72, 100), text);
}

} // namespace

// One install per test program run: the checks of the tree share it.
TEST_F(InstalledCopy, TheTreeIsCompleteSelfContainedAndValid)
{
    {
        SCOPED_TRACE("the pieces and their places");
        struct Piece {
            const char* path;
            bool executable; // a program (libraries may carry the bit too)
        } pieces[] = {
            {"bin/Korvane", true},
            {"libexec/korvane/korvane-mcp", true},
            {"libexec/korvane/korvane-duckdb", true},
            {"lib/korvane/libkorvane_extraction.so", false},
            {"lib/korvane/libkorvane_web.so", false},
            {"lib/korvane/korvane-extract", true},
            {"lib/korvane/libduckdb.so", false},
            {"lib/korvane/libmtmd.so", false},
            {"lib/korvane/libllama.v0.4.0.so", false},
            {"lib/korvane/libggml.v0.4.0.so", false},
            {"lib/korvane/libggml-base.so", false},
            {"lib/korvane/libggml-cpu-x64.so", false},
            {"share/korvane/korvane.desktop", false},
            {"share/korvane/cities.tsv", false},
            {"share/korvane/icons/korvane.svg", false},
            {"share/korvane/web/d3.min.js", false},
            {"share/applications/korvane.desktop", false},
            {"share/metainfo/app.vesperinkorvane.Korvane.metainfo.xml", false},
            {"share/icons/hicolor/scalable/apps/korvane.svg", false},
            {"share/doc/korvane/copyright", false},
            {"share/doc/korvane/changelog.gz", false},
        };
        for (const Piece& p : pieces) {
            const QFileInfo f(prefix(p.path));
            // isFile() follows links, so a library installed as a link to its versioned file
            // passes, and a link that leads nowhere does not.
            EXPECT_TRUE(f.isFile()) << p.path;
            if (p.executable)
                EXPECT_TRUE(f.isExecutable()) << p.path;
        }
        EXPECT_TRUE(QString::fromUtf8(readAll(prefix("share/applications/mimeinfo.cache")))
                        .contains("x-scheme-handler/korvane=korvane.desktop;"))
            << s_installLog.toStdString();
        // Nothing of the build's layout comes along.
        EXPECT_FALSE(QFileInfo::exists(prefix("bin/korvane-mcp")));
        EXPECT_FALSE(QFileInfo::exists(prefix("bin/Korvane_Korvane.bundle")));
    }
    {
        SCOPED_TRACE("run paths and libraries");
        const QStringList elves = elfFiles(prefix());
        // Without a lower bound, a walk that found nothing would let the loop below pass without
        // checking a single file.
        ASSERT_GE(elves.size(), 8);
        // Takes the path from lines like "libx.so.1 => /usr/lib/libx.so.1 (0x7f...)". Lines
        // without an arrow, such as the one for the loader, name no resolved path and are passed
        // over.
        const QRegularExpression resolved(QStringLiteral("=>\\s+(\\S+)\\s+\\(0x"));
        for (const QString& file : elves) {
            SCOPED_TRACE(file.toStdString());
            // Run paths only relative to the file itself.
            QProcess readelf;
            readelf.start("readelf", {"-d", file});
            ASSERT_TRUE(readelf.waitForFinished(30000));
            const QString dynamic = QString::fromUtf8(readelf.readAllStandardOutput());
            // Matches both spellings, "(RUNPATH) Library runpath: [...]" and "(RPATH) Library
            // rpath: [...]", and captures the list between the brackets. A file without either has
            // no entries to check.
            const QRegularExpression runpath(QStringLiteral("\\((?:RUNPATH|RPATH)\\)\\s+Library r(?:un)?path: \\[([^\\]]*)\\]"));
            for (auto m = runpath.globalMatch(dynamic); m.hasNext();)
                for (const QString& entry : m.next().captured(1).split(':', Qt::SkipEmptyParts))
                    EXPECT_TRUE(entry.startsWith("$ORIGIN")) << entry.toStdString();
            // Looks through the whole dynamic section, so a needed library recorded by its full
            // build path is caught as well as a run path.
            EXPECT_FALSE(dynamic.contains(kSourceDir)) << dynamic.toStdString();
            EXPECT_FALSE(dynamic.contains(kBuildDir)) << dynamic.toStdString();

            // Run in the sandbox, unlike readelf, because ldd really resolves the libraries: one
            // that is found only in the build tree shows up here as "not found".
            const Ran ldd = run({"ldd", file});
            EXPECT_EQ(ldd.code, 0) << ldd.err.toStdString();
            EXPECT_FALSE(ldd.out.contains("not found")) << ldd.out.toStdString();
            for (auto m = resolved.globalMatch(ldd.out); m.hasNext();) {
                const QString lib = m.next().captured(1);
                // Paths found through $ORIGIN keep their detours, such as
                // "libexec/korvane/../../lib/korvane/libx.so". Cleaning folds them first, so a
                // path that climbs out of the prefix does not pass for one inside it.
                const bool inPrefix = QDir::cleanPath(lib).startsWith(prefix() + '/');
                const bool system = lib.startsWith("/lib/") || lib.startsWith("/usr/lib/") || lib.startsWith("/lib64/");
                EXPECT_TRUE(inPrefix || system) << lib.toStdString();
            }
        }
    }
    {
        SCOPED_TRACE("the validators");
        const QString entry = prefix("share/applications/korvane.desktop");
        const Ran desktop = run({"desktop-file-validate", entry});
        EXPECT_EQ(desktop.code, 0) << desktop.out.toStdString() << desktop.err.toStdString();
        // The validator can exit with 0 and still print warnings or hints, so silence is asked for
        // too.
        EXPECT_EQ(desktop.out.trimmed(), "");
        const Ran appstream =
            run({"appstreamcli", "validate", "--no-net", "--no-color", prefix("share/metainfo/app.vesperinkorvane.Korvane.metainfo.xml")});
        EXPECT_EQ(appstream.code, 0) << appstream.out.toStdString() << appstream.err.toStdString();
        // With the multiline option "^" matches at the start of every line, not just of the whole
        // output.
        EXPECT_FALSE(QRegularExpression("^E:", QRegularExpression::MultilineOption).match(appstream.out).hasMatch())
            << appstream.out.toStdString();

        // The entry is compared line by line, so "Icon=korvane-dev" would not pass for
        // "Icon=korvane".
        const QString text = QString::fromUtf8(readAll(entry));
        for (const char* line : {"StartupWMClass=Korvane", "MimeType=x-scheme-handler/korvane;", "Icon=korvane",
                                 "Exec=Korvane %u"})
            EXPECT_TRUE(text.split('\n').contains(line)) << line;
        const QString metainfo = QString::fromUtf8(readAll(prefix("share/metainfo/app.vesperinkorvane.Korvane.metainfo.xml")));
        for (const char* part : {"<launchable type=\"desktop-id\">korvane.desktop</launchable>", "<screenshot ",
                                 "<release version=", "<content_rating type=\"oars-1.1\"", "<project_license>"})
            EXPECT_TRUE(metainfo.contains(part)) << part;
    }
    {
        SCOPED_TRACE("the icon sizes");
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
            const QString path = prefix(QStringLiteral("share/icons/hicolor/%1x%1/apps/korvane.png").arg(size));
            const QImage image(path);
            // An image that is missing or cannot be read has the size 0 by 0 and fails here; its
            // pixels are then left alone. For size 16 the pixel looked at below is (3, 8), for 256
            // it is (33, 128).
            EXPECT_EQ(image.size(), QSize(size, size)) << path.toStdString();
            // Drawn, not blank: the tile's colour in the middle of its left edge.
            if (!image.isNull())
                EXPECT_GT(qAlpha(image.pixel(size / 8 + 1, size / 2)), 200) << size;
        }
    }
}

TEST_F(InstalledCopy, TheHelpersRunFromThePrefix)
{
    {
        SCOPED_TRACE("korvane-mcp: initialize, then a PDF through the extraction module");
        TempHome data; // the index lives in this home
        IndexFixture index(data);
        const QString pdf = data.root() + "/docs/Lease.pdf";
        QDir().mkpath(data.root() + "/docs");
        writePdf(pdf, QStringLiteral("The rent rises in May"));
        index.file(pdf);
        index.nominate(pdf);

        QProcessEnvironment env = userEnvironment();
        // Replaces the test's usual home with the one the index was made in; HOME and the XDG
        // folders have to move together for the server to find it.
        env.insert("HOME", data.home());
        env.insert("XDG_DATA_HOME", data.dataHome());
        env.insert("XDG_CONFIG_HOME", data.configHome());
        env.insert("XDG_CACHE_HOME", data.cacheHome());
        // One JSON message per line, hence the compact form of the last one. The second message is
        // a notification without an id and gets no answer, so three lines in give two lines out.
        const QByteArray input =
            R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})"
            "\n"
            R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
            "\n"
            + QJsonDocument(QJsonObject{{"jsonrpc", "2.0"},
                                        {"id", 2},
                                        {"method", "tools/call"},
                                        {"params", QJsonObject{{"name", "read_file_content"},
                                                               {"arguments", QJsonObject{{"path", pdf}}}}}})
                  .toJson(QJsonDocument::Compact)
            + "\n";
        const Ran mcp = run({prefix("libexec/korvane/korvane-mcp")}, input, env);
        EXPECT_EQ(mcp.code, 0) << mcp.err.toStdString();
        const QStringList lines = mcp.out.split('\n', Qt::SkipEmptyParts);
        // Fatal on a mismatch, because both lines are indexed below.
        ASSERT_EQ(lines.size(), 2) << mcp.out.toStdString() << mcp.err.toStdString();
        const QJsonObject init = QJsonDocument::fromJson(lines[0].toUtf8()).object();
        EXPECT_EQ(init["id"].toInt(), 1);
        EXPECT_FALSE(init["result"].toObject()["serverInfo"].toObject()["name"].toString().isEmpty()) << lines[0].toStdString();
        EXPECT_TRUE(lines[1].contains("The rent rises in May")) << lines[1].toStdString();
        EXPECT_FALSE(mcp.err.contains("unavailable")) << mcp.err.toStdString();
    }
    {
        SCOPED_TRACE("korvane-duckdb over libduckdb.so");
        const QString csv = m_work->filePath("rows.csv");
        ASSERT_TRUE(writeFile(csv, "city,people\nLyon,522\nNantes,320\n"));
        // The sum is 522 + 320 = 842, a number that is not in the file, so it can only come from a
        // query that ran.
        const Ran duck = run({prefix("libexec/korvane/korvane-duckdb"), csv, "SELECT sum(people) AS total FROM t"});
        EXPECT_EQ(duck.code, 0) << duck.err.toStdString();
        EXPECT_TRUE(duck.out.contains("842")) << duck.out.toStdString() << duck.err.toStdString();
    }
}

// The installed application on the test display: started from a prefix the
// desktop does not read (it registers itself in the user's folder), then from
// one it reads (its own entry serves, and it takes the links back from the
// user's entry). Each time gio open reaches the running window.
TEST_F(InstalledCopy, TheApplicationShowsItsWindowAndGioOpensItsLinks)
{
    // A display of its own: the shared test display has tests that watch
    // for windows mapped there, and this one maps the application's.
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it)";
    QProcess server;
    QByteArray display;
    // Tries the displays :300 to :399 and passes over each number that has a socket or a lock
    // file. The loop ends with the first server that comes up.
    for (int n = 300; n < 400 && display.isEmpty(); ++n) {
        if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) || QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            continue;
        server.start(xvfb, {QStringLiteral(":%1").arg(n), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                            QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1600x1000x24")});
        server.waitForStarted(10000);
        // The socket's appearance is the sign that the server is there. A server that exits early,
        // for instance because the number was taken in the meantime, ends the wait at once.
        for (QDeadlineTimer up(10000); !up.hasExpired() && server.state() == QProcess::Running; QThread::msleep(50))
            if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) {
                display = ":" + QByteArray::number(n);
                break;
            }
        if (display.isEmpty()) {
            // The same QProcess is started again for the next number, which it refuses while the
            // old server is still running.
            server.kill();
            server.waitForFinished(5000);
        }
    }
    ASSERT_FALSE(display.isEmpty()) << "no private X display could be started";
    const auto stopServer = qScopeGuard([&] {
        // Asked to end before it is killed, so that the server can remove its socket and lock
        // file; those left behind would make later runs skip the number.
        server.terminate();
        if (!server.waitForFinished(5000)) {
            server.kill();
            server.waitForFinished(5000);
        }
    });
    QProcessEnvironment env = userEnvironment();
    env.insert("DISPLAY", QString::fromLatin1(display));
    env.insert("QT_QPA_PLATFORM", "xcb");

    const Ran version = run({prefix("bin/Korvane"), "--version"}, {}, env);
    EXPECT_EQ(version.code, 0) << version.err.toStdString();
    EXPECT_TRUE(version.out.startsWith("Korvane ")) << version.out.toStdString();

    const QString applications = home() + "/.local/share/applications";
    const QString settings = home() + "/.config/Korvane/settings.json";
    // Starts the app, waits for its window, hands it `link` through gio and
    // waits for the search to be remembered; returns its log.
    const auto session = [&](const QProcessEnvironment& env, const QString& query, const auto& whileRunning) {
        QProcess app;
        app.setProcessEnvironment(env);
        app.start("bwrap", sandboxed({prefix("bin/Korvane")}));
        // The checks in this lambda are EXPECT because the fatal ASSERT forms work only in
        // functions that return nothing, and this one returns the log.
        EXPECT_TRUE(app.waitForStarted(30000));
        const auto quit = [&app] {
            // Makes a second call harmless: quit() is called before the log is read, and again by
            // the guard, which is there for the early return.
            if (app.state() == QProcess::NotRunning)
                return;
            app.terminate();
            if (!app.waitForFinished(20000)) {
                app.kill();
                app.waitForFinished(10000);
            }
        };
        const auto guard = qScopeGuard(quit);

        // Its window, by the class the desktop entry names.
        QString windows;
        for (QDeadlineTimer deadline(120000); windows.isEmpty() && !deadline.hasExpired();) {
            QProcess search;
            search.setProcessEnvironment(env);
            search.start("xdotool", {"search", "--onlyvisible", "--class", "^Korvane$"});
            search.waitForFinished(30000);
            windows = QString::fromUtf8(search.readAllStandardOutput()).trimmed();
            // An application that has already ended will show no window, so the two minutes are
            // not waited out.
            if (windows.isEmpty() && app.state() == QProcess::NotRunning)
                break;
            if (windows.isEmpty())
                QThread::msleep(250);
        }
        EXPECT_FALSE(windows.isEmpty()) << QString::fromUtf8(app.readAllStandardError()).toStdString();
        if (windows.isEmpty())
            return QString();
        // It carries Korvane's icon (Qt sets none of its own).
        QProcess xprop;
        xprop.setProcessEnvironment(env);
        // xdotool prints one window id per line; the first is enough. If the property is missing,
        // xprop prints a "not found" line, which the check of the beginning below turns down.
        xprop.start("xprop", {"-id", windows.split('\n').first(), "_NET_WM_ICON"});
        xprop.waitForFinished(30000);
        const QString icon = QString::fromUtf8(xprop.readAllStandardOutput());
        EXPECT_TRUE(icon.startsWith("_NET_WM_ICON(CARDINAL) =")) << icon.left(200).toStdString();

        // Comes before gio open, because the callbacks wait until the desktop entries are in their
        // final state, and those decide which program gio starts.
        whileRunning();

        // gio hands the link to a second start, which passes it to the
        // running window; the search it runs is remembered in the settings.
        const Ran gio =
            run({"gio", "open", "korvane://search?q=" + QString::fromLatin1(QUrl::toPercentEncoding(query))}, {}, env);
        EXPECT_EQ(gio.code, 0) << gio.err.toStdString();
        QDeadlineTimer deadline(60000);
        while (!readAll(settings).contains(query.toUtf8()) && !deadline.hasExpired())
            QThread::msleep(200);
        EXPECT_TRUE(readAll(settings).contains(query.toUtf8())) << query.toStdString() << "\n"
                                                                << readAll(settings).toStdString();
        // The program has ended before its log is read, so messages from its shutdown are in it as
        // well.
        quit();
        const QString log = QString::fromUtf8(app.readAllStandardError());
        for (const char* fault :
             {"missing resource", "resource folder not found", "source tree", "PDF text is unavailable", "could not"})
            EXPECT_FALSE(log.contains(fault)) << fault << "\n" << log.toStdString();
        return log;
    };

    {
        SCOPED_TRACE("a prefix the desktop does not read");
        // The two sessions share one home and so one settings file. Each needs a query of its own,
        // or the second would find the first one's search and pass without its link having
        // arrived.
        session(env, "installed copy lease", [&] {
            // Its own entry in the user's folder, for this copy, in the MIME
            // cache (written once the window is up).
            waitFor([&] { return KorvaneIntents::cacheNamesHandler(applications); });
            // The full path is expected here because the prefix's bin folder is not on this
            // session's PATH. The line breaks on both sides make it a match of the whole line.
            const QString entry = QString::fromUtf8(readAll(applications + "/korvane.desktop"));
            EXPECT_TRUE(entry.contains("\nExec=" + prefix("bin/Korvane") + " %u\n")) << entry.toStdString();
            EXPECT_TRUE(KorvaneIntents::cacheNamesHandler(applications));
        });
    }
    {
        SCOPED_TRACE("a prefix the desktop reads");
        QProcessEnvironment served = env;
        // As an install into /usr/local: its share folder read, its bin on PATH.
        served.insert("XDG_DATA_DIRS", prefix("share") + ":/usr/share");
        // The installed entry says "Exec=Korvane %u" without a folder, so gio finds the program
        // only through PATH.
        served.insert("PATH", prefix("bin") + ":/usr/bin:/bin");
        // Builds on the session before it: the entry that one left in the user's folder is what
        // has to disappear here, so the order of the two blocks matters.
        const QString log = session(served, "served by the installed entry", [&] {
            waitFor([&] { return !KorvaneIntents::cacheNamesHandler(applications); });
            EXPECT_FALSE(QFile::exists(applications + "/korvane.desktop"));
            EXPECT_FALSE(KorvaneIntents::cacheNamesHandler(applications));
        });
        EXPECT_TRUE(log.contains("another copy's entry")) << log.toStdString();
    }
}
