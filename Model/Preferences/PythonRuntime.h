// The private Python environment the studio's analysis scripts run in: a venv
// under the data folder that sees Debian's own pandas, matplotlib and
// openpyxl (--system-site-packages). Nothing is ever installed into it from a
// package index: setting it up creates the venv without pip, checks that the
// system's packages import, and only then leaves the ready marker. Scripts run
// inside a sandbox (PythonSandbox) that sees the system, the environment and
// the named data files, and writes only into its output folder.
#pragma once

#include "Model/Preferences/ProcessRun.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class PythonRuntime {
public:
    struct Options {
        // The environment folder; empty means <data folder>/venv.
        QString folder;
        // Where python3 is looked for, in order; empty means the fixed system folders.
        QStringList interpreters;
        // The longest one step may run.
        int stepTimeoutMs = 180000;
        // The bubblewrap program scripts run under; empty means the system's.
        QString sandbox = {};
        // The resource limits of a script run; nothing means scriptLimits().
        std::optional<std::vector<ProcessRun::Limit>> limits = {};
    };

    // One data file named to a script.
    struct Dataset {
        QString name;
        QString path;
        // When set, the file open for reading (the read gate's descriptor):
        // the script sees that open file at `path`, never what the name
        // leads to. Not taken over; it stays open for the run.
        int fd = -1;
    };
    struct RunResult {
        // The script's exit status (a signal's number when one ended it); -1
        // when no script ran.
        int status = -1;
        QString output;
        // The entries the run added to the output folder, sorted.
        QStringList files;
    };

    PythonRuntime() : PythonRuntime(Options{}) {}
    explicit PythonRuntime(Options options);

    QString folder() const { return m_folder; }
    QString markerPath() const { return m_folder + QStringLiteral("/.korvane_ready"); }
    // The ready marker exists.
    bool isReady() const;
    // The first usable python3 of the fixed places; nothing when none is there.
    std::optional<QString> python3() const;

    // Builds the environment; reports each line through `onLog` (on the
    // calling thread, which it blocks). Nothing on success, else the message
    // to show.
    std::optional<QString> bootstrap(const std::function<void(const QString&)>& onLog) const;
    // Deletes the environment folder; a missing folder is no failure.
    void reset() const;

    static inline const QString readyLine = QStringLiteral("Python environment ready.");

    // Runs `script` in the environment, inside the sandbox, with the output
    // folder as its working folder; each dataset's path is in the variable
    // KORVANE_DS_<envKey(name)>, the folder's in KORVANE_OUT. Blocks the
    // calling thread (never the main one) until the script ends or
    // `timeoutSeconds` have passed; `onLine` gets every line on that thread.
    RunResult runScript(const QString& script, const QList<Dataset>& datasets, const QString& outDir,
                        double timeoutSeconds, const std::function<void(const QString&)>& onLine = {}) const;
    // The variable suffix of a dataset: its name without the last extension,
    // upper case, every character that is neither a letter nor a number made
    // "_", at most 40 characters.
    static QString envKey(const QString& name);
    // Generous bounds on one script: memory, processor time, file size, open
    // files, no core files.
    static std::vector<ProcessRun::Limit> scriptLimits();

    // The output kept of a run: lines are taken while it holds fewer than this
    // many characters.
    static constexpr int outputCap = 24000;
    static inline const QString notReadyMessage =
        QStringLiteral("The Python environment isn't set up (Settings → Data engine).");
    static inline const QString truncatedNote = QStringLiteral("\n… (output truncated)");

private:
    // Runs one step; its exit status, or nothing when it did not start or
    // did not end normally (then `*why` says so).
    std::optional<int> runStep(const QString& program, const QStringList& args,
                               const std::function<void(const QString&)>& onLog, QString* why) const;

    QString m_folder;
    QStringList m_interpreters;
    int m_stepTimeoutMs;
    QString m_sandbox;
    std::vector<ProcessRun::Limit> m_limits;
};
