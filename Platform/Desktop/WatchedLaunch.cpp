#include "Platform/Desktop/WatchedLaunch.h"

#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

namespace {

// The shell runs its first argument as the program with the rest as its
// arguments, in the background, and ends with the program's status.
const QString kShell = QStringLiteral("/bin/sh");
const QString kRunInBackground = QStringLiteral("\"$0\" \"$@\" & wait $!");

// The shell's statuses for a program it found but could not execute, and for
// one it could not find.
constexpr int kCannotExecute = 126;
constexpr int kNotFound = 127;
// A signal's number is added to this in the status of what it ended.
constexpr int kSignalBase = 128;

// Told once, whichever of the exit or the end of the watch comes first.
struct Watch {
    QPointer<QObject> context;
    bool hasContext = false;
    std::function<void(const WatchedLaunch::Outcome&)> told;
    bool over = false;

    void tell(const WatchedLaunch::Outcome& outcome)
    {
        if (over)
            return;
        over = true;
        if (hasContext && !context)
            return;
        if (told)
            told(outcome);
    }
};

} // namespace

namespace WatchedLaunch {

bool start(const QString& program, const QStringList& arguments, int waitMs, QObject* context,
           std::function<void(const Outcome&)> told)
{
    const QString path = program.isEmpty() ? QString() : QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return false;
    auto watch = std::make_shared<Watch>(Watch{context, context != nullptr, std::move(told)});
    // No parent: the watch ends by itself, whatever happens to `context`,
    // and nothing here stops the program when Korvane quits.
    auto* shell = new QProcess;
    shell->setStandardInputFile(QProcess::nullDevice());
    shell->setStandardOutputFile(QProcess::nullDevice());
    shell->setStandardErrorFile(QProcess::nullDevice());
    shell->setProgram(kShell);
    shell->setArguments(QStringList{QStringLiteral("-c"), kRunInBackground, path} + arguments);
    QObject::connect(shell, &QProcess::finished, shell, [shell, watch](int code, QProcess::ExitStatus status) {
        shell->deleteLater();
        if (status != QProcess::NormalExit)
            code += kSignalBase;
        if (status == QProcess::NormalExit && (code == kCannotExecute || code == kNotFound))
            watch->tell({Outcome::Kind::failedToStart, code});
        else
            watch->tell({Outcome::Kind::exited, code});
    });
    shell->start();
    if (!shell->waitForStarted()) {
        delete shell;
        return false;
    }
    QTimer::singleShot(waitMs, shell, [shell, watch] {
        if (shell->state() == QProcess::NotRunning)
            return;
        watch->tell({Outcome::Kind::stillRunning, 0});
        // The shell only: the program it started goes on by itself.
        shell->kill();
    });
    return true;
}

} // namespace WatchedLaunch
