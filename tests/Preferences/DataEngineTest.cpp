// The private Python environment's states with a stand-in interpreter (a
// script that makes a venv folder and answers the import check), and the
// Mapbox token in the keyring.
#include "Model/Preferences/DataEngineState.h"
#include "Model/Preferences/PythonRuntime.h"
#include "Platform/Settings.h"
#include "tests/Preferences/MemorySecrets.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct DataEngine : ::testing::Test {
    TempHome home;
    Settings settings;
    QStringList toasts;
    std::shared_ptr<MemorySecrets> secrets = std::make_shared<MemorySecrets>();
    QString bin = home.root() + "/fakebin";
    QString calls = home.root() + "/calls.txt";
    QString venv = home.korvaneData() + "/venv";

    // A python3 that records its arguments; `venvExit` is the exit status of
    // making the environment, `importExit` that of the environment's python.
    QString fakePython(int venvExit, int importExit, int chatter = 2)
    {
        QDir().mkpath(bin);
        const QString inner = QStringLiteral("#!/bin/sh\necho \"venv-python $*\" >> '%1'\n"
                                             "echo 'pandas 1.5.3 · matplotlib 3.6.3 · openpyxl 3.0.10'\nexit %2\n")
                                  .arg(calls)
                                  .arg(importExit);
        const QString script =
            QStringLiteral("#!/bin/sh\necho \"python3 $*\" >> '%1'\n"
                           "for last; do :; done\n"
                           "i=0; while [ $i -lt %4 ]; do echo \"making line $i\"; i=$((i+1)); done\n"
                           "if [ %2 -eq 0 ]; then mkdir -p \"$last/bin\" && cat > \"$last/bin/python3\" <<'INNER'\n%3INNER\n"
                           "chmod +x \"$last/bin/python3\"; fi\nexit %2\n")
                .arg(calls)
                .arg(venvExit)
                .arg(inner)
                .arg(chatter);
        const QString path = bin + "/python3";
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(script.toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    std::unique_ptr<DataEngineState> make(QStringList interpreters)
    {
        FeatureContext context;
        context.settings = &settings;
        context.toast = [this](const QString& m) { toasts << m; };
        DataEngineState::Services s;
        s.secrets = secrets;
        s.python.interpreters = std::move(interpreters);
        auto st = std::make_unique<DataEngineState>(context, s);
        st->reload();
        return st;
    }
    bool setUpEnds(DataEngineState& st)
    {
        return QTest::qWaitFor([&] { return !st.installing(); }, 30000);
    }
    QString callLog()
    {
        QFile f(calls);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
};

} // namespace

TEST_F(DataEngine, SetsUpTheEnvironmentFromThisComputersPackages)
{
    auto st = make({home.root() + "/nowhere/python3", fakePython(0, 0)});
    EXPECT_TRUE(st->hasPython());
    EXPECT_FALSE(st->ready());

    st->setUp();
    EXPECT_TRUE(st->installing());
    ASSERT_TRUE(setUpEnds(*st));
    EXPECT_TRUE(st->setupError().isEmpty()) << st->setupError().toStdString();
    EXPECT_TRUE(st->ready());
    EXPECT_TRUE(QFileInfo::exists(venv + "/.korvane_ready"));
    EXPECT_EQ(st->log().first(), QString::fromUtf8("Creating the Python environment\u2026"));
    EXPECT_TRUE(st->log().contains("making line 1"));
    EXPECT_EQ(st->log().last(), "Python environment ready.");
    // The venv sees the system's packages and gets no pip; nothing is installed.
    const QString ran = callLog();
    EXPECT_TRUE(ran.contains("python3 -m venv --system-site-packages --without-pip " + venv)) << ran.toStdString();
    EXPECT_TRUE(ran.contains("venv-python -c import pandas, matplotlib, openpyxl"));
    EXPECT_FALSE(ran.contains("-m pip") || ran.contains("ensurepip") || ran.contains("install"));

    // Reinstall on a ready environment only says so.
    st->setUp();
    ASSERT_TRUE(setUpEnds(*st));
    EXPECT_EQ(st->log(), QStringList{"Python environment ready."});
    EXPECT_TRUE(st->ready());

    st->remove();
    EXPECT_FALSE(st->ready());
    EXPECT_TRUE(st->log().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(venv));
}

TEST_F(DataEngine, EveryFailedStepIsReported)
{
    const struct {
        int venvExit, importExit;
        const char* error;
    } cases[] = {
        {1, 0, "Creating the Python environment failed (exit 1) \u2014 see the log above."},
        {0, 1, "Checking pandas, matplotlib and openpyxl failed (exit 1) \u2014 see the log above. Install "
               "python3-pandas, python3-matplotlib and python3-openpyxl, then try again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        auto st = make({fakePython(c.venvExit, c.importExit)});
        st->setUp();
        ASSERT_TRUE(setUpEnds(*st));
        EXPECT_EQ(st->setupError(), QString::fromUtf8(c.error));
        EXPECT_FALSE(st->ready());
        EXPECT_FALSE(QFileInfo::exists(venv + "/.korvane_ready"));
        EXPECT_FALSE(st->log().isEmpty()) << "the failed run's log stays";
        // A new attempt clears the error and the log first.
        fakePython(0, 0);
        st->setUp();
        EXPECT_TRUE(st->setupError().isEmpty());
        EXPECT_TRUE(st->log().isEmpty());
        ASSERT_TRUE(setUpEnds(*st));
        EXPECT_TRUE(st->ready());
        st->remove();
    }
}

TEST_F(DataEngine, NoInterpreterAndALongLog)
{
    auto none = make({home.root() + "/nowhere/python3"});
    EXPECT_FALSE(none->hasPython());
    none->setUp();
    ASSERT_TRUE(setUpEnds(*none));
    EXPECT_TRUE(none->setupError().startsWith("No python3 found"));

    auto st = make({fakePython(0, 0, 100)});
    st->setUp();
    ASSERT_TRUE(setUpEnds(*st));
    ASSERT_GT(st->log().size(), 100);
    EXPECT_EQ(st->logTail().size(), DataEngineState::shownLines);
    EXPECT_EQ(st->logTail().last(), st->log().last());
}

TEST_F(DataEngine, TheMapboxTokenLivesInTheKeyring)
{
    auto st = make({});
    EXPECT_FALSE(st->tokenSaved());
    ASSERT_TRUE(st->saveToken("  pk.abc \n"));
    EXPECT_EQ(secrets->items.value(DataEngineState::tokenService + "|" + DataEngineState::tokenAccount), "pk.abc");
    EXPECT_TRUE(st->tokenSaved());
    EXPECT_EQ(toasts.last(), QString::fromUtf8("Mapbox token saved \u2014 maps use Mapbox basemaps"));
    EXPECT_TRUE(settings.all().isEmpty()) << "never in the settings file";

    ASSERT_TRUE(st->saveToken("   "));
    EXPECT_FALSE(st->tokenSaved());
    EXPECT_TRUE(secrets->items.isEmpty());
    EXPECT_EQ(toasts.last(), QString::fromUtf8("Mapbox token removed \u2014 using free Carto basemaps"));

    secrets->refuse = true;
    EXPECT_FALSE(st->saveToken("pk.new"));
    EXPECT_EQ(toasts.last(), "Couldn't store the token in the keyring");
    EXPECT_FALSE(st->tokenSaved());
}

TEST_F(DataEngine, TheRealInterpreterMakesAWorkingEnvironment)
{
    const QString python = "/usr/bin/python3";
    QProcess probe;
    probe.start(python, {"-c", "import venv, pandas, matplotlib, openpyxl"});
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        GTEST_SKIP() << "Debian's python3 with pandas, matplotlib and openpyxl is not installed (scripts/setup.sh)";

    PythonRuntime runtime({venv, {python}, 120000});
    QStringList log;
    const std::optional<QString> failure = runtime.bootstrap([&](const QString& line) { log << line; });
    ASSERT_FALSE(failure.has_value()) << failure->toStdString() << "\n" << log.join('\n').toStdString();
    EXPECT_TRUE(runtime.isReady());
    EXPECT_TRUE(log.contains("Python environment ready."));
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString& l) { return l.startsWith("pandas "); }))
        << log.join('\n').toStdString();
    // The environment has no pip of its own, and sees the system's packages.
    EXPECT_FALSE(QFileInfo::exists(venv + "/bin/pip"));
    QFile cfg(venv + "/pyvenv.cfg");
    ASSERT_TRUE(cfg.open(QIODevice::ReadOnly));
    EXPECT_TRUE(cfg.readAll().contains("include-system-site-packages = true"));
}
