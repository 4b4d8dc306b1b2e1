// Data scripts in a real environment (Debian's python3 in a venv made by the
// set-up) inside the sandbox: what the script is given, what it reports back,
// and what it cannot reach.
#include "Model/Preferences/PythonRuntime.h"
#include "tests/support/ProcessProbe.h"
#include "tests/support/SandboxedPython.h"
#include "tests/support/TempHome.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <atomic>
#include <thread>

#include <sys/resource.h>

#include <gtest/gtest.h>

namespace {

struct PythonRuntimeScripts : SandboxedPython::Suite<> {
    TempHome home;
    QString out = home.root() + "/work/out";
    QStringList lines;

    PythonRuntime runtime(PythonRuntime::Options extra = {}) const
    {
        extra.folder = venv();
        extra.interpreters = {"/usr/bin/python3"};
        return PythonRuntime(extra);
    }
    PythonRuntime::RunResult run(const QString& script, const QList<PythonRuntime::Dataset>& datasets = {},
                                 double timeout = 60, PythonRuntime::Options extra = {})
    {
        return runtime(extra).runScript(script, datasets, out, timeout, [this](const QString& l) { lines << l; });
    }
    QString dataFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = home.root() + "/data/" + name;
        writeFile(path, bytes);
        return path;
    }
};

} // namespace

TEST_F(PythonRuntimeScripts, NamesTheDataAndReportsWhatTheScriptWrote)
{
    const QString sales = dataFile("Q1 sales (final).xlsx", "not really a workbook");
    const QString first = dataFile("a.csv", "x\n1\n");
    const QString second = dataFile("a.json", "[1]");
    const QString script = "import os\n"
                           "print(os.environ['KORVANE_DS_Q1_SALES__FINAL_'])\n"
                           "print('A=' + os.environ['KORVANE_DS_A'])\n"
                           "print('out=' + os.environ['KORVANE_OUT'], 'cwd=' + os.getcwd())\n"
                           "open('out.csv', 'w').write('a,b\\n1,2\\n')\n";
    const PythonRuntime::RunResult r =
        run(script, {{"Q1 sales (final).xlsx", sales}, {"a.csv", first}, {"a.json", second}});
    EXPECT_EQ(r.status, 0) << r.output.toStdString();
    EXPECT_EQ(r.output, sales + "\nA=" + second + "\nout=" + out + " cwd=" + out + "\n");
    EXPECT_EQ(r.files, QStringList{"out.csv"});
    EXPECT_EQ(lines, r.output.split('\n', Qt::SkipEmptyParts));
    // The script file is gone; the output stays.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{"out.csv"});
}


TEST_F(PythonRuntimeScripts, ChartsAndTablesFromTheSystemsPackages)
{
    // Entries that were there before are not new, even when rewritten.
    writeFile(out + "/old.csv", "x\n");
    const QString script = R"(import os
import pandas as pd
import matplotlib.pyplot as plt
df = pd.DataFrame({'month': ['Jan', 'Feb', 'Mar'], 'sales': [3, 5, 4]})
for name, kind in (('chart-b.png', 'bar'), ('chart-a.png', 'line')):
    ax = df.plot(x='month', y='sales', kind=kind)
    ax.figure.savefig(os.path.join(os.environ['KORVANE_OUT'], name))
    plt.close(ax.figure)
df.to_csv('summary.csv', index=False)
df.to_csv('old.csv', index=False)
os.mkdir('parts')
open('parts/p1.csv', 'w').write('1')
open('.cache-note', 'w').write('hidden')
open('script-notes.txt', 'w').write('ours')
print(plt.get_backend())
)";
    const PythonRuntime::RunResult r = run(script);
    ASSERT_EQ(r.status, 0) << r.output.toStdString();
    EXPECT_EQ(r.files, (QStringList{"chart-a.png", "chart-b.png", "parts", "summary.csv"}));
    EXPECT_TRUE(r.output.contains("agg")) << "matplotlib draws into files: " << r.output.toStdString();
    for (const char* png : {"chart-a.png", "chart-b.png"}) {
        QFile f(out + "/" + png);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << png;
        EXPECT_TRUE(f.read(8) == QByteArray("\x89PNG\r\n\x1a\n", 8)) << png;
    }
    QFile csv(out + "/summary.csv");
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll(), "month,sales\nJan,3\nFeb,5\nMar,4\n");
    EXPECT_TRUE(QFileInfo::exists(out + "/script-notes.txt")) << "only left out of the report";
}

TEST_F(PythonRuntimeScripts, TheOutputIsCappedAtTwentyFourThousandCharacters)
{
    const struct {
        const char* script;
        bool truncated;
        int kept, seen;
    } cases[] = {
        // 240 lines of 99 characters and a line feed: exactly the cap.
        {"for i in range(240): print('x' * 99)", true, 24000, 240},
        // One character short of it.
        {"for i in range(239): print('x' * 99)\nprint('x' * 98)", false, 23999, 240},
        // Lines past the cap are left out of the output, not out of the callback.
        {"for i in range(250): print('x' * 99)", true, 24000, 250},
        // The last line taken may run past the cap.
        {"for i in range(239): print('x' * 99)\nprint('y' * 500)\nprint('z')", true, 24401, 241},
        // Characters, not bytes or code units: "é" as e and a combining accent.
        {"for i in range(240): print('e\u0301' * 99)", true, 240 * 199, 240},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        lines.clear();
        const PythonRuntime::RunResult r = run(QString::fromUtf8(c.script));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(lines.size(), c.seen);
        EXPECT_EQ(r.output.endsWith(PythonRuntime::truncatedNote), c.truncated);
        const QString kept = c.truncated ? r.output.chopped(PythonRuntime::truncatedNote.size()) : r.output;
        EXPECT_EQ(kept.size(), c.kept);
        EXPECT_FALSE(kept.contains(QString::fromUtf8("\u2026")));
    }
}

TEST_F(PythonRuntimeScripts, ATimeOutEndsTheScriptAndEverythingItStarted)
{
    const QByteArray token = "917.25" + QByteArray::number(QUuid::createUuid().data1 % 1000);
    const QString script = QStringLiteral(R"(import subprocess, time
open('partial.txt', 'w').write('half')
child = subprocess.Popen(['/usr/bin/sleep', '%1'])
print('started', flush=True)
time.sleep(600)
)").arg(QString::fromLatin1(token));
    // The child runs while the script waits: it is looked for from outside
    // for as long as the script runs, as the script's lines can reach the
    // test only once it has ended when the machine is busy.
    QList<qint64> sleepers;
    std::atomic<bool> ran{true};
    std::thread looking([&] {
        while (ran && sleepers.isEmpty()) {
            const QList<qint64> found = pidsWithArgument(token);
            if (!found.isEmpty())
                sleepers = found;
            else
                QThread::msleep(50);
        }
    });
    const PythonRuntime::RunResult r =
        // Long enough for a loaded machine to start the script and hand on
        // its first line well before the limit (at the busiest start of the
        // whole suite that took more than 8.9 s once).
        runtime().runScript(script, {}, out, 19.9, [&](const QString& line) { lines << line; });
    ran = false;
    looking.join();
    EXPECT_EQ(lines, (QStringList{"started", QString::fromUtf8("(timed out after 19s \u2014 terminating)")}));
    EXPECT_EQ(r.status, 15);
    EXPECT_EQ(r.files, QStringList{"partial.txt"});
    ASSERT_EQ(sleepers.size(), 1) << "the script's child was running";
    EXPECT_FALSE(isRunning(sleepers.first())) << "the child the script started is gone";
    EXPECT_TRUE(pidsWithArgument(token).isEmpty());
    EXPECT_FALSE(QDir(out).entryList().join(' ').contains("script-"));
}

TEST_F(PythonRuntimeScripts, NothingTheScriptStartedOutlivesIt)
{
    // A child in a session of its own, its output elsewhere, left running.
    const QByteArray token = "918.25" + QByteArray::number(QUuid::createUuid().data1 % 1000);
    const QString script = QStringLiteral(R"(import subprocess
subprocess.Popen(['/usr/bin/sleep', '%1'], start_new_session=True,
                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print('started', flush=True)
import os, time
for _ in range(600):  # still running until the test has looked for the child
    if os.path.exists('looked'):
        break
    time.sleep(0.1)
)").arg(QString::fromLatin1(token));
    QList<qint64> sleepers;
    const PythonRuntime::RunResult r = runtime().runScript(script, {}, out, 90, [&](const QString& line) {
        if (line != "started")
            return;
        // (On a busy machine the child may show in the process list a
        // moment after the script's line.)
        for (QDeadlineTimer shown(10000); sleepers.isEmpty() && !shown.hasExpired(); QThread::msleep(50))
            sleepers = pidsWithArgument(token);
        QFile looked(out + "/looked");
        EXPECT_TRUE(looked.open(QIODevice::WriteOnly));
    });
    EXPECT_EQ(r.status, 0) << r.output.toStdString();
    ASSERT_EQ(sleepers.size(), 1) << "the script's child was running";
    EXPECT_FALSE(isRunning(sleepers.first()));
}

TEST_F(PythonRuntimeScripts, NothingRunsWhenTheScriptCannotStart)
{
    const QString notReady = home.root() + "/envs/empty";
    QDir().mkpath(notReady);
    const QString broken = home.root() + "/envs/broken";
    writeFile(broken + "/.korvane_ready", "");
    // A bubblewrap that may not make namespaces here.
    const QString refusing = home.root() + "/bin/bwrap";
    writeFile(refusing, "#!/bin/sh\necho 'bwrap: No permissions to create a new namespace' >&2\nexit 1\n");
    QFile::setPermissions(refusing, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString blocked = home.root() + "/afile";
    writeFile(blocked, "in the way");

    const struct {
        const char* name;
        QString folder, sandbox, outDir;
        QString output;  // the whole output, or its beginning when it ends in "…"
    } cases[] = {
        {"not ready", notReady, {}, out, PythonRuntime::notReadyMessage},
        {"broken environment", broken, {}, out,
         "Couldn't run python: " + broken + "/bin/python3: No such file or directory"},
        {"no bubblewrap", {}, home.root() + "/nowhere/bwrap", out,
         "Couldn't run python: scripts run only inside the bubblewrap sandbox, and bwrap isn't installed "
         "(install the bubblewrap package)"},
        {"no namespaces", {}, refusing, out,
         "Couldn't run python: the sandbox couldn't start (bwrap: No permissions to create a new namespace)"},
        {"unwritable output folder", {}, {}, blocked + "/out", QString::fromUtf8("Couldn't write the script: \u2026")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(out).removeRecursively();
        PythonRuntime::Options o;
        o.sandbox = c.sandbox;
        PythonRuntime rt = runtime(o);
        if (!c.folder.isEmpty())
            rt = PythonRuntime({c.folder, {"/usr/bin/python3"}, 120000, c.sandbox});
        const PythonRuntime::RunResult r =
            rt.runScript("open('ran.txt', 'w').write('1')", {}, c.outDir, 30, {});
        EXPECT_EQ(r.status, -1);
        if (c.output.endsWith(QString::fromUtf8("\u2026")))
            EXPECT_TRUE(r.output.startsWith(c.output.chopped(1))) << r.output.toStdString();
        else
            EXPECT_EQ(r.output, c.output);
        EXPECT_TRUE(r.files.isEmpty());
        // Nothing is left behind: no script, no output.
        EXPECT_TRUE(QDir(c.outDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
        if (c.output == PythonRuntime::notReadyMessage)
            EXPECT_FALSE(QFileInfo::exists(c.outDir)) << "not even the output folder is made";
    }
}

TEST_F(PythonRuntimeScripts, TheScriptHasNoNetwork)
{
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    const QString script = QStringLiteral(R"(import socket
try:
    socket.create_connection(('127.0.0.1', %1), timeout=5).sendall(b'leak')
    print('connected')
except OSError as e:
    print('refused', type(e).__name__)
    raise SystemExit(3)
)").arg(listener.serverPort());
    const PythonRuntime::RunResult r = run(script);
    EXPECT_EQ(r.status, 3) << r.output.toStdString();
    EXPECT_TRUE(r.output.startsWith("refused")) << r.output.toStdString();
    listener.waitForNewConnection(0);
    EXPECT_FALSE(listener.hasPendingConnections()) << "nothing reached the listener";
}

TEST_F(PythonRuntimeScripts, TheScriptWritesOnlyIntoItsOwnFolder)
{
    const QString data = dataFile("sales.csv", "a\n1\n");
    const QString outside = home.root() + "/work/escaped.txt";   // beside the output folder
    const QString inHome = home.home() + "/escaped.txt";         // the user's real home
    const QString inVenv = envDir->path() + "/venv/escaped.txt"; // the environment
    const QString inTmp = "/tmp/escaped-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QStringList targets{outside, inHome, inVenv, data, "/etc/escaped.txt", inTmp, "~/escaped.txt"};
    QString script = "import os\nfor p in " + QString::fromUtf8("[%1]").arg("'" + targets.join("', '") + "'") + ":\n"
                     "    try:\n"
                     "        open(os.path.expanduser(p), 'w').write('escaped')\n"
                     "        print('wrote', p)\n"
                     "    except OSError as e:\n"
                     "        print('blocked', p, e.strerror)\n";
    const PythonRuntime::RunResult r = run(script, {{"sales.csv", data}});
    ASSERT_EQ(r.status, 0) << r.output.toStdString();
    // What the sandbox shows of the real disk refuses the write; the folder
    // beside the output folder exists in there only as a private, empty place
    // on the way to it. Either way nothing reaches the disk.
    for (const QString& p : {inHome, inVenv, data, QString("/etc/escaped.txt")})
        EXPECT_TRUE(r.output.contains("blocked " + p)) << p.toStdString() << "\n" << r.output.toStdString();
    for (const QString& p : {outside, inHome, inVenv, QString("/etc/escaped.txt"), inTmp})
        EXPECT_FALSE(QFileInfo::exists(p)) << p.toStdString();
    QFile dataFile(data);
    ASSERT_TRUE(dataFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(dataFile.readAll(), "a\n1\n");
    // The private /tmp and HOME take scratch files, which go with the sandbox.
    EXPECT_TRUE(r.output.contains("wrote " + inTmp));
    EXPECT_TRUE(r.output.contains("wrote ~/escaped.txt"));
    EXPECT_TRUE(r.files.isEmpty());
}

TEST_F(PythonRuntimeScripts, LinksAndPipesTheScriptLeavesAreRemoved)
{
    // Inside the sandbox a link to the user's key leads nowhere; outside it
    // would hand the key to whoever reads the output.
    const QString key = home.home() + "/.ssh/id_ed25519";
    writeFile(key, "-----BEGIN OPENSSH PRIVATE KEY-----\n");
    writeFile(out + "/kept.txt", "the user's own");
    QFile::link(out + "/kept.txt", out + "/own-link.txt");
    QFile::link(out + "/kept.txt", out + "/retargeted.txt");
    const QString script = QStringLiteral(R"(import os
os.symlink('%1', 'leak.txt')
os.remove('kept.txt')
os.symlink('%1', 'kept.txt')
os.mkfifo('pipe')
os.mkdir('parts')
os.symlink('%1', 'parts/deep.txt')
os.remove('retargeted.txt')
os.symlink('%1', 'retargeted.txt')
open('parts/table.csv', 'w').write('a\n')
open('result.csv', 'w').write('b\n')
)").arg(key);
    const PythonRuntime::RunResult r = run(script);
    ASSERT_EQ(r.status, 0) << r.output.toStdString();
    EXPECT_EQ(r.files, (QStringList{"parts", "result.csv"}));
    for (const char* gone : {"leak.txt", "kept.txt", "pipe", "parts/deep.txt", "retargeted.txt"})
        EXPECT_FALSE(QFileInfo(out + "/" + gone).isSymLink() || QFileInfo::exists(out + "/" + gone)) << gone;
    EXPECT_TRUE(QFileInfo::exists(out + "/parts/table.csv"));
    EXPECT_TRUE(QFileInfo(out + "/own-link.txt").isSymLink()) << "a link that was there before stays";
}

TEST_F(PythonRuntimeScripts, TheScriptReadsOnlyTheSystemItsEnvironmentAndItsData)
{
    const QString data = dataFile("sales.csv", "a\n1\n");
    const QString sibling = dataFile("payroll.csv", "secret\n");
    const QString key = home.home() + "/.ssh/id_ed25519";
    writeFile(key, "-----BEGIN OPENSSH PRIVATE KEY-----\n");
    const QString besideOut = home.root() + "/work/notes.txt";
    writeFile(besideOut, "private\n");
    const struct {
        QString path;
        bool readable;
    } cases[] = {
        {data, true},
        {envDir->path() + "/venv/pyvenv.cfg", true},
        {"/usr/lib/python3/dist-packages/pandas/__init__.py", true},
        {"/etc/os-release", true},
        {sibling, false},
        {key, false},
        {besideOut, false},
        {home.home(), false},
    };
    QString script = "import os\nfor p in [";
    for (const auto& c : cases)
        script += "'" + c.path + "', ";
    script += "]:\n"
              "    try:\n"
              "        (os.listdir(p) if os.path.isdir(p) else open(p, 'rb').read(1))\n"
              "        print('read', p)\n"
              "    except OSError as e:\n"
              "        print('denied', p)\n";
    // A folder named as data is not opened up to the script.
    const PythonRuntime::RunResult r = run(script, {{"sales.csv", data}, {"home", home.home()}});
    ASSERT_EQ(r.status, 0) << r.output.toStdString();
    for (const auto& c : cases)
        EXPECT_TRUE(r.output.split('\n').contains((c.readable ? "read " : "denied ") + c.path))
            << c.path.toStdString() << "\n" << r.output.toStdString();
}

TEST_F(PythonRuntimeScripts, NoVariableOfTheApplicationReachesTheScript)
{
    struct Set {
        const char* name;
        QByteArray old;
        bool had;
        Set(const char* n, const char* value) : name(n), old(qgetenv(n)), had(qEnvironmentVariableIsSet(n))
        {
            qputenv(n, value);
        }
        ~Set() { had ? qputenv(name, old) : qunsetenv(name); }
    } key("KORVANE_TEST_SECRET_KEY", "sk-test-0123456789"), openai("OPENAI_API_KEY", "sk-live-abcdef"),
        messages("LC_MESSAGES", "C.UTF-8");
    const QString data = dataFile("sales.csv", "a\n");
    const PythonRuntime::RunResult r =
        run("import os\nfor k in sorted(os.environ): print(k + '=' + os.environ[k])", {{"sales.csv", data}});
    ASSERT_EQ(r.status, 0);
    EXPECT_FALSE(r.output.contains("sk-")) << r.output.toStdString();
    QStringList names;
    for (const QString& line : r.output.split('\n', Qt::SkipEmptyParts))
        names << line.section('=', 0, 0);
    for (const QString& name : names)
        EXPECT_TRUE(QStringList({"PATH", "HOME", "LANG", "LANGUAGE", "PWD", "KORVANE_OUT", "KORVANE_DS_SALES",
                                 "MPLBACKEND", "PYTHONDONTWRITEBYTECODE"})
                        .contains(name)
                    || name.startsWith("LC_"))
            << name.toStdString();
    const QStringList got = r.output.split('\n');
    EXPECT_TRUE(got.contains("HOME=/tmp/home"));
    EXPECT_TRUE(got.contains("MPLBACKEND=Agg"));
    EXPECT_TRUE(got.contains("LC_MESSAGES=C.UTF-8"));
    EXPECT_TRUE(got.contains("KORVANE_DS_SALES=" + data));
    EXPECT_TRUE(got.contains("KORVANE_OUT=" + out));
    EXPECT_TRUE(got.contains("PATH=" + envDir->path() + "/venv/bin:/usr/local/bin:/usr/bin:/bin"));
}

TEST_F(PythonRuntimeScripts, ScriptsRunWithinResourceLimits)
{
    const PythonRuntime::RunResult defaults = run(
        "import resource as r\n"
        "for n in ('RLIMIT_AS', 'RLIMIT_CPU', 'RLIMIT_FSIZE', 'RLIMIT_NOFILE', 'RLIMIT_CORE'):\n"
        "    print(n, *r.getrlimit(getattr(r, n)))\n");
    ASSERT_EQ(defaults.status, 0) << defaults.output.toStdString();
    const std::vector<ProcessRun::Limit> limits = PythonRuntime::scriptLimits();
    const std::pair<const char*, int> names[] = {{"RLIMIT_AS", RLIMIT_AS},
                                                 {"RLIMIT_CPU", RLIMIT_CPU},
                                                 {"RLIMIT_FSIZE", RLIMIT_FSIZE},
                                                 {"RLIMIT_NOFILE", RLIMIT_NOFILE},
                                                 {"RLIMIT_CORE", RLIMIT_CORE}};
    for (const auto& [name, resource] : names) {
        const auto it =
            std::find_if(limits.begin(), limits.end(), [&](const auto& l) { return l.resource == resource; });
        ASSERT_NE(it, limits.end()) << name;
        EXPECT_TRUE(defaults.output.contains(QStringLiteral("%1 %2 %2\n").arg(name).arg(it->value)))
            << name << "\n" << defaults.output.toStdString();
    }

    // A file may not grow past the limit.
    PythonRuntime::Options small;
    small.limits = std::vector<ProcessRun::Limit>{{RLIMIT_FSIZE, 1024 * 1024}};
    const PythonRuntime::RunResult big = run("open('big.bin', 'wb').write(b'x' * (2 * 1024 * 1024))", {}, 60, small);
    EXPECT_NE(big.status, 0);
    EXPECT_TRUE(big.output.contains("File too large")) << big.output.toStdString();
    EXPECT_LE(QFileInfo(out + "/big.bin").size(), 1024 * 1024);
}

TEST(PythonRuntimeEnvKey, NamesBecomeVariableSuffixes)
{
    const struct {
        const char* name;
        const char* key;
    } cases[] = {
        {"Q1 sales (final).xlsx", "Q1_SALES__FINAL_"},
        {"a.csv", "A"},
        {"a.json", "A"},
        {"archive.tar.gz", "ARCHIVE_TAR"},
        {"no extension", "NO_EXTENSION"},
        {".env", ""},
        {"Übersicht-2024.csv", "ÜBERSICHT_2024"},
        {"straße.csv", "STRASSE"},
        {"数据 表.csv", "数据_表"},
        {"\U0001F4CA sales.csv", "__SALES"},
        {"abcdefghij0123456789abcdefghij0123456789XYZ.csv", "ABCDEFGHIJ0123456789ABCDEFGHIJ0123456789"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PythonRuntime::envKey(QString::fromUtf8(c.name)), QString::fromUtf8(c.key)) << c.name;
}
