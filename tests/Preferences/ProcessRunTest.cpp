// Child programs run to their end: both output streams as lines, statuses of
// exits and signals, launch failures, the time limit over the whole process
// group, the environment and resource limits.
#include "Model/Preferences/ProcessRun.h"
#include "tests/support/ProcessProbe.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <sys/resource.h>

#include <gtest/gtest.h>

namespace {

struct Ran {
    ProcessRun::Outcome outcome;
    QStringList lines;
};

Ran runShell(const QString& command, double timeout = 30, int graceMs = 3000,
             std::optional<QStringList> env = std::nullopt, std::vector<ProcessRun::Limit> limits = {},
             const std::function<void(const QString&)>& also = {})
{
    Ran ran;
    ProcessRun::Spec spec;
    spec.program = "/bin/sh";
    spec.arguments = {"-c", command};
    spec.timeoutSeconds = timeout;
    spec.graceMs = graceMs;
    spec.environment = std::move(env);
    spec.limits = std::move(limits);
    ran.outcome = ProcessRun::run(spec, [&](const QString& line) {
        ran.lines << line;
        if (also)
            also(line);
    });
    return ran;
}

} // namespace

TEST(ProcessRun, LinesOfBothStreamsReachOneCallback)
{
    // A line written in two pieces arrives whole; empty lines are left out;
    // bytes that are not UTF-8 are replaced, not the line dropped; the last
    // line needs no line feed.
    const Ran ran = runShell("printf 'first hal'; sleep 0.2; printf 'f\\n\\n'; echo 'to stderr' >&2; "
                             "sleep 0.2; printf 'caf\\351\\n'; printf 'no line feed'");
    ASSERT_EQ(ran.outcome.status, 0);
    EXPECT_EQ(ran.lines, (QStringList{"first half", "to stderr", QString::fromUtf8("caf\uFFFD"), "no line feed"}));
    EXPECT_FALSE(ran.outcome.timedOut);

    // A very long line without a line feed is handed on in pieces.
    const Ran longLine = runShell("head -c 200000 /dev/zero | tr '\\0' x");
    ASSERT_EQ(longLine.outcome.status, 0);
    ASSERT_EQ(longLine.lines.size(), 4);
    EXPECT_EQ(longLine.lines.first().size(), ProcessRun::longestLine);
    EXPECT_EQ(longLine.lines.join("").size(), 200000);
}

TEST(ProcessRun, ExitsAndSignalsGiveTheirNumbers)
{
    const struct {
        const char* command;
        int status;
    } cases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"kill -TERM $$", 15},
        {"kill -KILL $$", 9},
    };
    for (const auto& c : cases) {
        const Ran ran = runShell(c.command);
        EXPECT_EQ(ran.outcome.status, c.status) << c.command;
    }
}

TEST(ProcessRun, ALaunchFailureSaysWhy)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath("plain.txt");
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a program\n");
    f.close();
    const struct {
        QString program, folder, error;
    } cases[] = {
        {"/nowhere/program", {}, "No such file or directory"},
        {plain, {}, "Permission denied"},
        {"/bin/true", "/nowhere/folder", "No such file or directory"},
    };
    for (const auto& c : cases) {
        ProcessRun::Spec spec;
        spec.program = c.program;
        spec.workingFolder = c.folder;
        const ProcessRun::Outcome o = ProcessRun::run(spec, {});
        EXPECT_FALSE(o.status.has_value()) << c.program.toStdString();
        EXPECT_EQ(o.launchError, c.error) << c.program.toStdString();
    }
}

TEST(ProcessRun, TheTimeLimitEndsTheWholeGroup)
{
    // The shell reports its background sleep's pid once the sleep runs as
    // itself, so the test need not find it while the group may already be gone.
    QList<qint64> sleepers;
    const auto noteSleeper = [&sleepers](const QString& line) {
        if (line.startsWith("started "))
            sleepers << line.mid(8).toLongLong();
    };
    const auto startSleep = [](const QString& token) {
        return "sleep " + token + " > /dev/null 2>&1 & while ! grep -qs " + token + " /proc/$!/cmdline; do :; done; "
               "echo started $!";
    };
    const QString token = QString("833.%1").arg(QUuid::createUuid().data1 % 100000);
    const Ran ran = runShell(startSleep(token) + "; wait", 0.5, 3000, {}, {}, noteSleeper);
    EXPECT_TRUE(ran.outcome.timedOut);
    EXPECT_EQ(ran.outcome.status, 15);
    ASSERT_EQ(sleepers.size(), 1);
    EXPECT_EQ(ran.lines, (QStringList{QString("started %1").arg(sleepers.first()),
                                      QString::fromUtf8("(timed out after 0s \u2014 terminating)")}));
    EXPECT_FALSE(isRunning(sleepers.first())) << "the shell's child is still running";

    // A program that ignores the request to stop is killed after the grace.
    const Ran stubborn = runShell("trap '' TERM; echo started; while :; do sleep 1; done", 0.2, 200);
    EXPECT_TRUE(stubborn.outcome.timedOut);
    EXPECT_EQ(stubborn.outcome.status, 9);

    // Something the program left running in its group goes when it ends.
    const QString leftToken = QString("844.%1").arg(QUuid::createUuid().data1 % 100000);
    sleepers.clear();
    const Ran left = runShell(startSleep(leftToken), 30, 3000, {}, {}, noteSleeper);
    EXPECT_EQ(left.outcome.status, 0);
    EXPECT_FALSE(left.outcome.timedOut);
    ASSERT_EQ(sleepers.size(), 1);
    EXPECT_FALSE(isRunning(sleepers.first())) << "the left-behind child is still running";
}

TEST(ProcessRun, TheTimeOutLineShowsWholeSeconds)
{
    const std::pair<double, const char*> cases[] = {{120, "120"}, {2.9, "2"}, {0.5, "0"}, {240, "240"}};
    for (const auto& [seconds, shown] : cases)
        EXPECT_EQ(ProcessRun::timeoutLine(seconds),
                  QString::fromUtf8("(timed out after %1s \u2014 terminating)").arg(shown));
}

TEST(ProcessRun, TheGivenEnvironmentAndLimitsAreAllTheChildHas)
{
    ProcessRun::Spec spec;
    spec.program = "/usr/bin/env";
    spec.environment = QStringList{"ONLY=1", "PATH=/usr/bin:/bin"};
    QStringList envLines;
    const ProcessRun::Outcome env = ProcessRun::run(spec, [&](const QString& l) { envLines << l; });
    ASSERT_EQ(env.status, 0);
    EXPECT_EQ(envLines, (QStringList{"ONLY=1", "PATH=/usr/bin:/bin"}));

    qputenv("KORVANE_TEST_INHERITED", "yes");
    const Ran inherited = runShell("echo $KORVANE_TEST_INHERITED");
    qunsetenv("KORVANE_TEST_INHERITED");
    EXPECT_EQ(inherited.lines, QStringList{"yes"}) << "no environment given: the child inherits ours";

    const Ran limited =
        runShell("ulimit -n; ulimit -c", 30, 3000, std::nullopt, {{RLIMIT_NOFILE, 77}, {RLIMIT_CORE, 0}});
    ASSERT_EQ(limited.outcome.status, 0);
    EXPECT_EQ(limited.lines, (QStringList{"77", "0"}));
    // More than our own hard limit is not asked for (that would fail the launch).
    rlimit files;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    const Ran capped = runShell("ulimit -Hn", 30, 3000, std::nullopt, {{RLIMIT_NOFILE, 1ull << 40}});
    ASSERT_EQ(capped.outcome.status, 0) << capped.outcome.launchError.toStdString();
    EXPECT_EQ(capped.lines, QStringList{QString::number(files.rlim_max)});

    // Only the three standard streams reach the child.
    const Ran fds = runShell("ls /proc/$$/fd");
    EXPECT_EQ(fds.lines, (QStringList{"0", "1", "2"}));
}
