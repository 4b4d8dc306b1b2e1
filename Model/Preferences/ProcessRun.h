// Runs one child program to its end on the calling thread, which it blocks:
// standard input is the null device, standard output and standard error are
// two pipes whose lines reach one callback in the order they arrive. The child
// leads a process group of its own; at the time limit the whole group is asked
// to stop (SIGTERM) and, after a grace period, killed (SIGKILL), and once the
// child has ended whatever is left of its group is killed too, so nothing it
// started outlives the run. Resource limits are set in the child before it
// starts the program, and it dies with the thread that started it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace ProcessRun {

// One resource limit (RLIMIT_*), soft and hard alike.
struct Limit {
    int resource = 0;
    unsigned long long value = 0;
};

struct Spec {
    QString program;
    QStringList arguments;
    // "NAME=value" entries, the child's whole environment; nothing means the
    // child inherits this process's environment.
    std::optional<QStringList> environment;
    // The child's working folder; empty means this process's.
    QString workingFolder;
    // Seconds until the group is asked to stop; not positive means at once.
    double timeoutSeconds = 60;
    // Between the request to stop and the kill.
    int graceMs = 3000;
    std::vector<Limit> limits;
    // When set, the child gets one more pipe as file descriptor 3; what it
    // writes there reaches this callback (on the calling thread), not the
    // line callback.
    std::function<void(const QByteArray& chunk)> onStatus;
    // Descriptors (each 10 or above) the child keeps open under their own
    // numbers, for it to read files this process opened and judged; every
    // other descriptor is closed in it as usual.
    std::vector<int> passedFds;
    // Runs once the child has ended, before the rest of its group is killed
    // and it is reaped.
    std::function<void()> afterExit;
};

struct Outcome {
    // The exit status; for a child ended by a signal, the signal's number.
    // Nothing when the program could not be started (then `launchError`).
    std::optional<int> status;
    QString launchError;
    bool timedOut = false;
};

// The line passed to the callback when the time limit is reached: the limit in
// whole seconds.
QString timeoutLine(double seconds);

// Runs `spec`. Every non-empty line of either stream goes to `onLine` as text
// (invalid UTF-8 replaced, a line feed ending each; a line longer than
// `longestLine` bytes is handed on in pieces), always on the calling thread.
Outcome run(const Spec& spec, const std::function<void(const QString& line)>& onLine);

inline constexpr int longestLine = 64 * 1024;

} // namespace ProcessRun
