// Starting an outside program that hands over to, or becomes, a window of its
// own (the desktop's opener, the mail tool) and telling once how the start
// went. Such a program fails within moments; one still running after the
// watch has become what it opened, or waits on it, and is let go.
//
// The program runs in the background of a small shell that ends with its
// exit status. The shell is our child, never the program: when the watch is
// over the shell alone is stopped and the program goes on as nobody's child,
// also after Korvane quits; it is never killed from here. The program and
// its arguments are the shell's own arguments, never part of its script, so
// a path is passed as it is, whatever characters it holds. Input and output
// are the null device: the program must not write into a pipe that closes
// once the watch is over.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

namespace WatchedLaunch {

struct Outcome {
    enum class Kind {
        // The program ended within the watch, with `exitCode`.
        exited,
        // The program could not be run (the shell could not execute it).
        failedToStart,
        // Still running when the watch was over.
        stillRunning,
    };
    Kind kind = Kind::exited;
    // The program's exit status; one ended by a signal has the shell's
    // 128 + the signal's number.
    int exitCode = 0;

    // Ended with success, or still running after the watch.
    bool succeeded() const { return kind == Kind::stillRunning || (kind == Kind::exited && exitCode == 0); }
};

// Starts `program` (a path, or a name looked up along PATH) with
// `arguments` and watches it for `waitMs`. False, and nothing told, when the
// program is not there or the shell did not start. Otherwise `told` runs once
// on this thread, whichever of the exit or the end of the watch comes first,
// unless `context` (when given) is gone by then.
bool start(const QString& program, const QStringList& arguments, int waitMs, QObject* context,
           std::function<void(const Outcome&)> told);

} // namespace WatchedLaunch
