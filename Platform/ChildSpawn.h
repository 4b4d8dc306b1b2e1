// Starting a child process with its standard input and output on pipes, the
// one way this application starts the programs it talks to (PipedChild, the
// bridge's korvane-mcp, the agent tools). The child gets none of this
// process's other descriptors (sockets, databases), no signal blocked (the
// calling thread may hold SIGPIPE back) and the signals a program expects at
// their defaults, whatever this process set for itself. How the pipes are
// then written and read is each caller's own.
#pragma once

#include <QByteArray>
#include <QByteArrayList>

#include <optional>
#include <sys/types.h>

namespace ChildSpawn {

struct Options {
    QByteArrayList argv;                       // the program's full path first, already encoded
    std::optional<QByteArrayList> environment; // "NAME=value" entries; none: this process's
    QByteArray workingFolder;                  // empty: this process's
    bool pipeErrors = false;                   // standard error on a pipe too; else inherited
    // A process group of its own, so that a signal to -pid also reaches
    // whatever it started.
    bool ownProcessGroup = false;
};

// This side's ends of the pipes: close-on-exec and blocking. `err` is -1
// unless standard error was asked for.
struct Child {
    pid_t pid = -1;
    int in = -1;
    int out = -1;
    int err = -1;
};

// The started child; nothing when a pipe could not be made or the program
// not started, with the system's error number in `error`.
std::optional<Child> start(const Options& options, int* error = nullptr);

} // namespace ChildSpawn
