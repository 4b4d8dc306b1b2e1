// The sandbox a data script runs in (bubblewrap): a fresh root that holds the
// system's own folders read-only (/usr, /etc and the /bin, /sbin, /lib links),
// a private /dev, /proc and /tmp, the Python environment and each data file
// read-only at their own paths, and the output folder as the only writable
// place of the real disk. Nothing else of the disk is there — not the user's
// home folder, not the files beside a data file. The script has no network
// (its own empty network namespace), no capabilities, its own process and
// session ids, and dies with the sandbox. Its environment is built from
// nothing: no variable of the application (API keys and the like) reaches it.
#pragma once

#include <QString>
#include <QList>
#include <QPair>
#include <QStringList>

#include <optional>

namespace PythonSandbox {

// HOME inside the sandbox: an empty folder in its private /tmp.
inline const QString home = QStringLiteral("/tmp/home");
// The size of the private /tmp.
inline constexpr unsigned long long tmpBytes = 1024ull * 1024 * 1024;

// The bubblewrap program: `preferred` when given (and executable), else the
// system's; nothing when there is none.
std::optional<QString> find(const QString& preferred);

struct Run {
    QString venv;                  // the environment folder
    QString outDir;                // writable, and the working folder
    QStringList readOnly;          // the data files, bound read-only (folders are not)
    // Data files handed over open: each descriptor (as the sandbox program
    // has it) is bound read-only at its path, so what the script reads is
    // the file that was judged, whatever its name leads to by now.
    QList<QPair<int, QString>> readOnlyFds;
    QString script;                // the script file (inside outDir)
    int statusFd = 3;              // where bubblewrap reports its state
};

// bubblewrap's arguments for running `run.script` with the environment's
// interpreter.
QStringList arguments(const Run& run);

// The script's whole environment: PATH, the locale (LANG, LANGUAGE, LC_* as
// the application has them), HOME, MPLBACKEND, PYTHONDONTWRITEBYTECODE, then
// `extra` ("NAME=value", later entries replacing earlier ones of one name).
QStringList environment(const QString& venv, const QStringList& extra);

// From bubblewrap's status reports: the host's id of the sandbox's first
// process (0 when not reported yet), and whether the script ran to its end.
qint64 childPid(const QByteArray& status);
bool scriptEnded(const QByteArray& status);

} // namespace PythonSandbox
