// Starting a child on pipes: what it inherits whatever this process set for
// itself (no other descriptor, no blocked signal, the usual signals at their
// defaults), what a caller may ask for on top, and a start that fails.
#include "Platform/ChildSpawn.h"

#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

struct Ended {
    QByteArray out;
    QByteArray err;
    int status = -1;
};

QByteArray readToEnd(int fd)
{
    QByteArray all;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0)
            all.append(buf, n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            return all;
    }
}

// Closes its input, reads both outputs to their end and reaps it.
Ended runToEnd(const ChildSpawn::Child& child)
{
    Ended ended;
    ::close(child.in);
    ended.out = readToEnd(child.out);
    ::close(child.out);
    if (child.err >= 0) {
        ended.err = readToEnd(child.err);
        ::close(child.err);
    }
    ::waitpid(child.pid, &ended.status, 0);
    return ended;
}

ChildSpawn::Options shell(const QByteArray& script)
{
    ChildSpawn::Options options;
    options.argv = {"/bin/sh", "-c", script};
    return options;
}

QStringList openDescriptors()
{
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
}

// The signal set of a /proc/<pid>/status line ("SigBlk:\t0000...").
quint64 statusMask(const QByteArray& status, const QByteArray& field)
{
    for (const QByteArray& line : status.split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().toULongLong(nullptr, 16);
    ADD_FAILURE() << "no " << field.constData() << " in the child's status";
    return ~quint64(0);
}

bool has(quint64 mask, int signal) { return mask & (quint64(1) << (signal - 1)); }

TEST(ChildSpawnTest, TheChildGetsOnlyItsStreamsNoBlockedSignalAndDefaultHandlers)
{
    // What this process has set for itself and must not reach the child: a
    // descriptor without close-on-exec, signals blocked on this thread and
    // signals ignored by the whole process.
    const int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 3);
    sigset_t blocked, oldMask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGPIPE);
    sigaddset(&blocked, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &blocked, &oldMask);
    struct sigaction ignore {}, oldPipe {}, oldHup {}, oldQuit {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &oldPipe);
    ::sigaction(SIGHUP, &ignore, &oldHup);
    ::sigaction(SIGQUIT, &ignore, &oldQuit);

    // The shell's own descriptors; the signal state of a program that leaves
    // it as it found it (a shell clears its mask itself).
    int error = 0;
    const auto fds = ChildSpawn::start(shell("ls /proc/$$/fd"), &error);
    ChildSpawn::Options cat;
    cat.argv = {"/bin/cat", "/proc/self/status"};
    const auto dispositions = ChildSpawn::start(cat);

    ::sigaction(SIGPIPE, &oldPipe, nullptr);
    ::sigaction(SIGHUP, &oldHup, nullptr);
    ::sigaction(SIGQUIT, &oldQuit, nullptr);
    pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    ::close(leaked);
    ASSERT_TRUE(fds) << std::strerror(error);
    ASSERT_TRUE(dispositions);
    EXPECT_EQ(fds->err, -1) << "standard error is inherited unless asked for";

    EXPECT_EQ(runToEnd(*fds).out.trimmed().split('\n'), (QByteArrayList{"0", "1", "2"}));
    const Ended ended = runToEnd(*dispositions);
    ASSERT_EQ(ended.status, 0);
    EXPECT_EQ(statusMask(ended.out, "SigBlk"), 0u);
    const quint64 ignored = statusMask(ended.out, "SigIgn");
    for (int s : {SIGPIPE, SIGHUP, SIGQUIT})
        EXPECT_FALSE(has(ignored, s)) << "signal " << s << " is still ignored";
}

TEST(ChildSpawnTest, ByDefaultTheChildHasThisProcesssEnvironmentFolderAndGroup)
{
    ASSERT_FALSE(qgetenv("HOME").isEmpty());
    const auto child = ChildSpawn::start(shell("echo \"$HOME\"; pwd; read -r stat < /proc/$$/stat; echo \"$stat\""));
    ASSERT_TRUE(child);
    const QByteArrayList lines = runToEnd(*child).out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], qgetenv("HOME"));
    EXPECT_EQ(lines[1], QFile::encodeName(QDir::currentPath()));
    // pid (comm) state ppid pgrp ...
    EXPECT_EQ(lines[2].split(' ').value(4).toInt(), ::getpgrp());
}

TEST(ChildSpawnTest, WhatACallerAsksForReachesTheChild)
{
    QTemporaryDir folder;
    ChildSpawn::Options options = shell("echo \"${ONLY-unset} ${HOME-unset}\"; pwd; echo said >&2; "
                                        "read -r stat < /proc/$$/stat; echo \"$stat\"");
    options.environment = QByteArrayList{"ONLY=given"};
    options.workingFolder = QFile::encodeName(folder.path());
    options.pipeErrors = true;
    options.ownProcessGroup = true;
    const auto child = ChildSpawn::start(options);
    ASSERT_TRUE(child);
    ASSERT_GE(child->err, 0);
    const pid_t pid = child->pid;
    const Ended ended = runToEnd(*child);
    const QByteArrayList lines = ended.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3) << ended.out.constData();
    EXPECT_EQ(lines[0], "given unset") << "only the given environment";
    EXPECT_EQ(lines[1], QFile::encodeName(folder.path()));
    EXPECT_EQ(lines[2].split(' ').value(4).toInt(), pid) << "a process group of its own";
    EXPECT_EQ(ended.err, "said\n");
}

TEST(ChildSpawnTest, AStartThatFailsGivesTheReasonAndLeavesNothingOpen)
{
    QTemporaryDir folder;
    const QString notExecutable = folder.filePath(QStringLiteral("plain"));
    {
        QFile f(notExecutable);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
    }
    struct Case {
        const char* name;
        ChildSpawn::Options options;
        int error;
    };
    ChildSpawn::Options missingFolder = shell("true");
    missingFolder.workingFolder = QFile::encodeName(folder.filePath(QStringLiteral("gone")));
    ChildSpawn::Options plainFile;
    plainFile.argv = {QFile::encodeName(notExecutable)};
    ChildSpawn::Options missingProgram;
    missingProgram.argv = {QFile::encodeName(folder.filePath(QStringLiteral("no-such-program")))};
    const Case cases[] = {
        {"no program", ChildSpawn::Options{}, EINVAL},
        {"missing program", missingProgram, ENOENT},
        {"not executable", plainFile, EACCES},
        {"missing working folder", missingFolder, ENOENT},
    };
    for (const Case& c : cases) {
        const QStringList before = openDescriptors();
        int error = 0;
        const auto child = ChildSpawn::start(c.options, &error);
        EXPECT_FALSE(child) << c.name;
        EXPECT_EQ(error, c.error) << c.name << ": " << std::strerror(error);
        EXPECT_EQ(openDescriptors(), before) << c.name;
    }
}

} // namespace
