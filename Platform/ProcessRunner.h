// Runs an outside program to its end and hands back what it printed, for the
// callers that block their own (background) thread on a tool. The program
// never waits on us: standard input is the null device, and both output pipes
// are drained together, so a program that writes a lot to one of them cannot
// stall. A program still running at the time limit is asked to stop and, if it
// ignores that, killed after a grace period, so a call always returns.
#pragma once

#include <QString>
#include <QStringList>

namespace ProcessRunner {

struct Limits {
    int timeoutMs = 60 * 1000;
    // Between the polite request to stop (SIGTERM) and the kill (SIGKILL).
    int graceMs = 3 * 1000;
};

struct Result {
    // The exit status; for a program ended by a signal, the signal's number;
    // -1 when it could not be started.
    int status = -1;
    // Both decoded as UTF-8; an output that is not valid UTF-8 is empty.
    QString out;
    QString err;
    // The time limit ended it.
    bool timedOut = false;
};

// `command` is the program's full path followed by its arguments (no shell).
// A program that cannot be started gives status -1 and "Couldn't launch: "
// with the reason as its standard error. `workingFolder`, when given, is the
// program's current folder.
// `passedFd`, when not -1, is a descriptor the program inherits under the
// same number (so "/proc/self/fd/N" names the same open file in it); every
// other descriptor of this process stays closed to it as usual.
Result run(const QStringList& command, const Limits& limits, const QString& workingFolder = QString(),
           int passedFd = -1);

} // namespace ProcessRunner
