/*
 * Has the cloud model write a Python script over the document's data files, runs it and turns its
 * output into findings. run() builds the dataset list, catalog and system message once, then
 * loops: take the script from the reply, run it, and either return a summary or send the failure
 * back for a rewrite. The folder listing taken before each run lets a failed attempt be told apart
 * from what was already there. Cancellation is checked between the slow steps and ends the run
 * without a further line. start() wraps run() in a thread pool task and posts its lines and result
 * to the caller's object.
 */
#include "Model/Studio/StudioScriptEngine.h"

#include "Platform/PlainText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QThreadPool>

namespace StudioScriptEngine {

namespace {

// The shortest script accepted, in graphemes: 40 or fewer count as no script.
constexpr qsizetype kMinScript = 41;
constexpr int kMaxInlined = 4;
// Two limits guard the inlined tables: bytes when the file is read (1 << 20 is 1,048,576), then
// graphemes once it is decoded. A table of exactly 4000 graphemes is already too long.
constexpr qsizetype kMaxInlineChars = 4000;
constexpr qint64 kMaxInlineBytes = 1 << 20;
constexpr double kProbeSeconds = 60;

// An output with any other suffix is counted and summarised as a table, whatever it holds.
const QString kFigureExts[] = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                               QStringLiteral("svg")};

bool isFigure(const QString& name)
{
    const QString ext = QFileInfo(name).suffix().toLower();
    return std::find(std::begin(kFigureExts), std::end(kFigureExts), ext) != std::end(kFigureExts);
}

QString plural(qsizetype n, const QString& word)
{
    return QString::number(n) + QLatin1Char(' ') + word + (n == 1 ? QString() : QStringLiteral("s"));
}

bool cancelled(const Options& options)
{
    // Options without a cancel flag can never be cancelled.
    return options.cancel && options.cancel->load();
}

QSet<QString> folderNames(const QString& folder)
{
    // Hidden and system entries are listed too, so that files a script creates under such names
    // also show up in the before and after comparison.
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return QSet<QString>(names.begin(), names.end());
}

// A plain file (not a link, not a folder) with something in it.
bool nonEmptyFile(const QString& path)
{
    const QFileInfo info(path);
    // The link test is needed because isFile() and size() follow a link and would report on its
    // target.
    return !info.isSymLink() && info.isFile() && info.size() > 0;
}

// Removes the empty plain files among `names`; a folder or anything else
// stays as it is.
void removeEmptyFiles(const QString& folder, const QStringList& names)
{
    for (const QString& name : names) {
        const QFileInfo info(folder + QLatin1Char('/') + name);
        if (!info.isSymLink() && info.isFile() && info.size() == 0)
            QFile::remove(info.filePath());
    }
}

// The line a script prints with "STEP:" in front, as the user reads it.
std::optional<QString> stepLine(const QString& line)
{
    // Cuts spaces and tabs only and returns a view into the given text, so `line` must outlive the
    // result; the text is copied once, at the end.
    auto trimmed = [](QStringView text) {
        qsizetype start = 0;
        qsizetype end = text.size();
        auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
        while (start < end && blank(text.at(start)))
            ++start;
        while (end > start && blank(text.at(end - 1)))
            --end;
        return text.mid(start, end - start);
    };
    const QStringView text = trimmed(line);
    if (!text.startsWith(QLatin1String("STEP:")))
        return std::nullopt;
    // The 5 is the length of "STEP:". The line "  STEP: loading data " becomes "Pipeline: loading
    // data".
    return QStringLiteral("Pipeline: ") + trimmed(text.mid(5)).toString();
}

// The findings text of a successful run.
QString summaryText(const QString& output, const QString& outDir, const QStringList& figures,
                    const QStringList& tables)
{
    QString text = QStringLiteral("COMPUTED FINDINGS (from the analysis pipeline's output):\n") + output
                   + QLatin1Char('\n');
    if (!figures.isEmpty()) {
        QStringList lines;
        for (const QString& name : figures)
            lines << QStringLiteral("- media/") + name;
        text += QStringLiteral("\nFIGURES rendered by the pipeline \u2014 place them in the document:\n")
                + lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    // The first four tables are taken before the suffix is tested, so a parquet file among them
    // uses up a place and adds no text. Tables after the fourth are not mentioned in the summary.
    for (const QString& name : tables.mid(0, kMaxInlined)) {
        if (QFileInfo(name).suffix().toLower() != QLatin1String("csv"))
            continue;
        // A table too large to inline is never read whole.
        const std::optional<QByteArray> bytes =
            PlainText::readWhole(outDir + QLatin1Char('/') + name, kMaxInlineBytes);
        const std::optional<QString> csv = bytes ? PlainText::decodeUtf8(*bytes) : std::nullopt;
        // The text goes in whole or not at all: a table that was not read, did not decode or is
        // too long gets a single line with its name.
        if (csv && PlainText::graphemeCount(*csv) < kMaxInlineChars)
            text += QStringLiteral("\nTABLE media/") + name + QStringLiteral(":\n") + *csv + QLatin1Char('\n');
        else
            text += QStringLiteral("\nTABLE media/") + name
                    + QStringLiteral(" (large \u2014 key numbers are in the findings above)\n");
    }
    return text;
}

RunScript defaultRunner()
{
    return [](const QString& script, const QList<PythonRuntime::Dataset>& datasets, const QString& outDir,
              double timeoutSeconds, const std::function<void(const QString&)>& onLine) {
        return PythonRuntime().runScript(script, datasets, outDir, timeoutSeconds, onLine);
    };
}

} // namespace

QStringList availablePackages(const RunScript& runScript, const QString& outDir)
{
    const QStringList& known = knownPackages();
    // Builds a Python list from the fixed names, which hold no quotes and so need no escaping; the
    // comma after the last one is valid Python. find_spec() looks a package up without importing
    // it.
    QString script = QStringLiteral("import importlib.util\nfor name in [");
    for (const QString& name : known)
        script += QLatin1Char('\'') + name + QStringLiteral("', ");
    script += QStringLiteral("]:\n    if importlib.util.find_spec(name) is not None:\n        print('HAVE ' + name)\n");
    const PythonRuntime::RunResult probe = runScript(script, {}, outDir, kProbeSeconds, {});
    if (probe.status != 0)
        return known;
    QStringList found;
    const QStringList lines = probe.output.split(QLatin1Char('\n'));
    // Whole lines are compared, so other output of the probe does not disturb the answer. Looping
    // over `known` keeps its order; a probe that succeeds but finds none gives an empty list.
    for (const QString& name : known)
        if (lines.contains(QStringLiteral("HAVE ") + name))
            found << name;
    return found;
}

Result run(const Request& request, const std::function<void(const QString&)>& onActivity, const Options& options)
{
    const auto report = [&](const QString& line) {
        if (onActivity)
            onActivity(line);
    };
    const RunScript runScript = options.runScript ? options.runScript : defaultRunner();

    // Two data files with one name would share one variable; the second
    // gets a key of its own, passed to the runtime as the name it keys.
    const QList<DataFile> files = dataFiles(request.sources);
    // Without data there is nothing to compute: no line is reported, no model is asked and
    // `attempts` stays 0.
    if (files.isEmpty())
        return {};
    QList<PythonRuntime::Dataset> datasets;
    // The runtime is handed a name and makes the key itself. Where that gives the catalog's key
    // the real name is passed; where the key got a suffix, the key takes the name's place. The
    // variable the script reads thus matches the one the catalog shows.
    for (const DataFile& file : files)
        datasets << PythonRuntime::Dataset{PythonRuntime::envKey(file.name) == file.key ? file.name : file.key,
                                           file.path};

    report(QStringLiteral("Reading the data schemas\u2026"));
    const QString schema = schemaBlock(request.sources, options.catalog);
    // The probe runs a script of its own in the output folder, and only when the caller gave no
    // package list.
    const QString system =
        systemMessage(options.packages ? *options.packages : availablePackages(runScript, request.outDir));
    const QString first = codegenMessage(request.request, schema, request.plan, request.brandColors);

    int attempt = 1;
    // Takes `attempt` by reference, so the result carries the number reached at the moment of
    // failure, not the 1 it starts with.
    const auto failed = [&] {
        Result r;
        r.attempts = attempt;
        return r;
    };
    if (cancelled(options))
        return failed();

    report(QStringLiteral("Writing the analysis script\u2026"));
    CloudLLM::Outcome<QString> reply = CloudLLM::complete(
        request.config, {{QStringLiteral("system"), system, {}}, {QStringLiteral("user"), first, {}}}, options.cancel);

    // Each pass handles one reply. A missing reply or an unusable script ends the run at once;
    // only a script that ran and failed leads to another request.
    for (;;) {
        if (!reply.ok()) {
            // A cancelled request may also come back without a reply; that must not be reported as
            // a fault of the model.
            if (!cancelled(options))
                report(QStringLiteral("The model didn't return a script \u2014 falling back"));
            return failed();
        }
        const QString script = extractPython(*reply.value);
        if (PlainText::graphemeCount(script) < kMinScript) {
            report(QStringLiteral("No usable script in the reply \u2014 falling back"));
            return failed();
        }
        if (cancelled(options))
            return failed();

        report(QStringLiteral("Running the analysis pipeline\u2026"));
        // Taken again for each attempt, so files left by an earlier attempt count as already
        // there.
        const QSet<QString> before = folderNames(request.outDir);
        const PythonRuntime::RunResult ran =
            runScript(script, datasets, request.outDir, options.scriptTimeoutSeconds, [&](const QString& line) {
                if (const std::optional<QString> step = stepLine(line))
                    report(*step);
            });
        if (cancelled(options))
            return failed();

        QStringList written;
        // Only files with content count as output: a script that exits with 0 but leaves just an
        // empty CSV goes to the failure path.
        for (const QString& name : ran.files)
            if (nonEmptyFile(request.outDir + QLatin1Char('/') + name))
                written << name;

        if (ran.status == 0 && !written.isEmpty()) {
            // Empty files of a good run are no outputs either: nothing points
            // the writer at them.
            removeEmptyFiles(request.outDir, ran.files);
            QStringList figures;
            QStringList tables;
            // Both lists keep the runtime's order, which the summary and `figures` then follow.
            for (const QString& name : written)
                (isFigure(name) ? figures : tables) << name;
            report(QStringLiteral("Pipeline finished \u2014 ") + plural(tables.size(), QStringLiteral("table"))
                   + QStringLiteral(", ") + plural(figures.size(), QStringLiteral("figure")));
            Result r;
            r.ok = true;
            r.attempts = attempt;
            // Must come after the sorting above, since the summary lists figures by their media
            // path but reads the tables from the output folder.
            r.summary = summaryText(ran.output, request.outDir, figures, tables);
            for (const QString& name : figures)
                r.figures << QStringLiteral("media/") + name;
            return r;
        }

        // The empty files of a failed attempt go; the others stay.
        const QSet<QString> after = folderNames(request.outDir);
        // Only names that are new since `before` may be removed, so an empty file that was in the
        // folder before this attempt survives it.
        QStringList added;
        for (const QString& name : after)
            if (!before.contains(name))
                added << name;
        removeEmptyFiles(request.outDir, added);

        // `reason` is the full sentence for the model, `shortReason` the few words for the
        // activity line.
        const QString reason =
            ran.status != 0
                ? QStringLiteral("The script exited with code %1.").arg(ran.status)
                : QStringLiteral("The script exited cleanly but wrote no non-empty output files into KORVANE_OUT.");
        const QString shortReason =
            ran.status != 0 ? QStringLiteral("exit %1").arg(ran.status) : QStringLiteral("no output files");
        report(QStringLiteral("Pipeline failed (attempt %1 of %2) \u2014 ").arg(attempt).arg(maxAttempts)
               + shortReason);
        // Tested before the counter goes up: a failure of attempt 3 returns with `attempts` 3 and
        // makes no fourth request.
        if (attempt == maxAttempts || cancelled(options))
            return failed();
        // The new conversation holds no earlier messages, so this text has to carry the request,
        // the catalog and the failed script itself.
        const QString retry = retryMessage(request.request, schema, reason, ran.output, script);

        ++attempt;
        report(QStringLiteral("Rewriting the script (attempt %1 of %2)\u2026").arg(attempt).arg(maxAttempts));
        reply = CloudLLM::complete(request.config,
                                   {{QStringLiteral("system"), system, {}}, {QStringLiteral("user"), retry, {}}},
                                   options.cancel);
    }
}

void start(QObject* context, const Request& request, const Options& options,
           std::function<void(const QString&)> onActivity, std::function<void(const Result&)> done)
{
    QPointer<QObject> target(context);
    // The task holds its own copies of the request and options, so the caller's objects may go as
    // soon as start() returns.
    QThreadPool::globalInstance()->start([target, request, options, onActivity = std::move(onActivity),
                                          done = std::move(done)] {
        // Queued calls to one object run in the order they were made.
        const Result result = run(
            request,
            [&](const QString& line) {
                if (QObject* context = target.data(); context && onActivity)
                    QMetaObject::invokeMethod(
                        context, [target, onActivity, line] { if (target) onActivity(line); },
                        Qt::QueuedConnection);
            },
            options);
        if (QObject* context = target.data(); context && done)
            QMetaObject::invokeMethod(
                context, [target, done, result] { if (target) done(result); }, Qt::QueuedConnection);
    });
}

} // namespace StudioScriptEngine
