// The code-generating form of the studio's analysis: the cloud model sees a
// catalog of the document's data files and writes one Python script that
// computes the document's numbers, tables and figures; the script runs in the
// private environment (in its sandbox) with the data paths in its variables,
// and what it prints and writes becomes the findings the writer gets. A
// script that fails goes back to the model with the reason, the tail of its
// output and the script, up to three attempts in all; each attempt is a fresh
// two-message conversation. Every step reports a short activity line.
//
// Nothing outlives a run, and a run never fails loudly: every failure ends in
// a result that is not `ok` (the caller then analyses another way), and the
// activity lines tell the user why.
#pragma once

#include "Model/Engines/CloudLLM.h"
#include "Model/Models/ScannedFile.h"
#include "Model/Preferences/PythonRuntime.h"
#include "Model/Studio/StudioScriptCatalog.h"
#include "Model/Studio/StudioScriptPrompts.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace StudioScriptEngine {

inline constexpr int maxAttempts = 3;

struct Request {
    // The turn's request text.
    QString request;
    // The document's sources; only the tabular ones reach the script.
    QList<ScannedFile> sources;
    // The project's media folder; the paths in `Result::figures` are relative
    // to the project folder (its parent).
    QString outDir;
    CloudLLM::Config config;
    QStringList brandColors;
    // The approach the user was shown, one step per entry.
    QStringList plan;
};

struct Result {
    // The findings for the writer; empty unless `ok`.
    QString summary;
    // "media/<name>" of each figure the script wrote, in the runtime's order;
    // empty unless `ok`.
    QStringList figures;
    // A script ended with status 0 and wrote at least one non-empty file.
    bool ok = false;
    // The attempt reached: 0 when there was no tabular source, else 1 to 3.
    int attempts = 0;
};

using RunScript = std::function<PythonRuntime::RunResult(
    const QString& script, const QList<PythonRuntime::Dataset>& datasets, const QString& outDir,
    double timeoutSeconds, const std::function<void(const QString&)>& onLine)>;

struct Options {
    // Runs one script; empty means the private environment (PythonRuntime).
    RunScript runScript;
    // Reaching duckdb for the catalog.
    CatalogOptions catalog;
    double scriptTimeoutSeconds = 240;
    // The packages the instruction names; nothing means the ones the
    // environment can import, asked of it at the start of the run.
    std::optional<QStringList> packages;
    // Set it to stop the run; it ends with a failed result and no line.
    CloudLLM::Cancel cancel;
};

// Runs the engine on the calling thread, which it blocks (never the UI
// thread): the model's requests and the script runs are waited for there.
// `onActivity` is called on this thread and on the runtime's.
Result run(const Request& request, const std::function<void(const QString&)>& onActivity,
           const Options& options = {});

// The same on the thread pool, for the UI thread: each activity line and then
// the result are delivered on `context`'s thread, in order (nothing once
// `context` is gone).
void start(QObject* context, const Request& request, const Options& options,
           std::function<void(const QString&)> onActivity, std::function<void(const Result&)> done);

// The instruction's package list: which of knownPackages() import in the
// environment that `runScript` runs in, asked with a short script; all of
// them when the question cannot be asked.
QStringList availablePackages(const RunScript& runScript, const QString& outDir);

} // namespace StudioScriptEngine
