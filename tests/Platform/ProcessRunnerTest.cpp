// Running an outside program to its end: both outputs in full however much is
// written to each, the launch failure, undecodable output, and the watchdog.
#include "Platform/ProcessRunner.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

ProcessRunner::Result sh(const QString& script, ProcessRunner::Limits limits = {})
{
    return ProcessRunner::run({"/bin/sh", "-c", script}, limits);
}

TEST(ProcessRunnerTest, CollectsBothOutputsAndTheStatus)
{
    // Far more than a pipe holds, on both pipes at once.
    const auto big = sh("head -c 3000000 /dev/zero | tr '\\0' a & head -c 3000000 /dev/zero | tr '\\0' b >&2; wait; exit 4");
    EXPECT_EQ(big.status, 4);
    EXPECT_EQ(big.out, QString(3000000, 'a'));
    EXPECT_EQ(big.err, QString(3000000, 'b'));
    EXPECT_FALSE(big.timedOut);

    const auto text = sh("printf 'caf\\303\\251'; printf 'bad \\377' >&2");
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out, QString::fromUtf8("café"));
    EXPECT_EQ(text.err, QString()) << "output that is not UTF-8 reads as empty";

    // Standard input is the null device: a reader sees its end at once.
    EXPECT_EQ(sh("cat; echo done").out, "done\n");
}

TEST(ProcessRunnerTest, RunsInTheGivenFolder)
{
    QTemporaryDir folder;
    const auto result = ProcessRunner::run({"/bin/pwd"}, {}, folder.path());
    EXPECT_EQ(result.out.trimmed(), folder.path());
}

TEST(ProcessRunnerTest, ReportsAProgramThatCannotStart)
{
    QTemporaryDir folder;
    for (const QString& program : {folder.path() + "/missing", folder.path()}) {
        const auto result = ProcessRunner::run({program, "x"}, {});
        EXPECT_EQ(result.status, -1);
        EXPECT_TRUE(result.out.isEmpty());
        EXPECT_TRUE(result.err.startsWith("Couldn't launch: ")) << result.err.toStdString();
    }
    EXPECT_EQ(ProcessRunner::run({}, {}).status, -1);
}

TEST(ProcessRunnerTest, StopsAProgramAtTheTimeLimit)
{
    const ProcessRunner::Limits quick{100, 100};
    // Long enough for the first line to be written on a busy machine; what
    // came before the stop is kept.
    const auto polite = sh("echo started; exec sleep 30", ProcessRunner::Limits{1500, 100});
    EXPECT_TRUE(polite.timedOut);
    EXPECT_EQ(polite.status, 15);
    EXPECT_EQ(polite.out, "started\n");

    const auto stubborn = sh("trap '' TERM; exec sleep 30", quick);
    EXPECT_TRUE(stubborn.timedOut);
    EXPECT_EQ(stubborn.status, 9);
}

} // namespace
