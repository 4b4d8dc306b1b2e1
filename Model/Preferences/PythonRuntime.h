// The private Python environment the studio's analysis scripts run in: a venv
// under the data folder that sees Debian's own pandas, matplotlib and
// openpyxl (--system-site-packages). Nothing is ever installed into it from a
// package index: setting it up creates the venv without pip, checks that the
// system's packages import, and only then leaves the ready marker.
#pragma once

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

private:
    // Runs one step; its exit status, or nothing when it did not start or
    // did not end normally (then `*why` says so).
    std::optional<int> runStep(const QString& program, const QStringList& args,
                               const std::function<void(const QString&)>& onLog, QString* why) const;

    QString m_folder;
    QStringList m_interpreters;
    int m_stepTimeoutMs;
};
