// The studio tools that compute from the document's data: run_python, the
// row loader of the map tool and the map restyle, and the rule for which data
// files the tools may open.
#include "Model/Studio/StudioTools.h"

#include "Model/Engines/SqlQueryTool.h"
#include "Model/Engines/ToolAccess.h"
#include "Platform/FolderScope.h"
#include "Platform/SensitivePaths.h"
#include "Platform/Leftovers.h"
#include "Platform/ReadGate.h"
#include "Platform/ServedFile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

const QStringList kImageArtifactExts {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                      QStringLiteral("svg")};

// The kinds korvane-duckdb reads rows from. GeoJSON and spreadsheets count as
// tabular for the sources listing but have no row reader here.
const QStringList kRowKinds {QStringLiteral("csv"),     QStringLiteral("tsv"),  QStringLiteral("txt"),
                             QStringLiteral("parquet"), QStringLiteral("json"), QStringLiteral("ndjson")};

QString lowerExt(const ScannedFile& f)
{
    return (f.ext.isEmpty() ? QFileInfo(f.name).suffix() : f.ext).toLower();
}

} // namespace

std::optional<QString> StudioTools::openableData(const QString& path, const Context& ctx) const
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return std::nullopt;
    const QString given = QDir::cleanPath(path);
    const QString real = QFileInfo(given).canonicalFilePath();
    if (real.isEmpty() || !QFileInfo(real).isFile())
        return std::nullopt;
    if (SensitivePaths::isSensitive(given) || SensitivePaths::isSensitiveText(real))
        return std::nullopt;
    // The file itself as well as its names (ServedFile): a source the user
    // chose by itself may have other names, unless it is a second name of a
    // file in a sensitive place; a file in the media folder may not.
    for (const ScannedFile& source : ctx.sources)
        if (!source.path.isEmpty() && QFileInfo(source.path).canonicalFilePath() == real)
            return ServedFile::judgePath(real, false) == ServedFile::Verdict::allowed ? std::optional(real)
                                                                                       : std::nullopt;
    // What the tools wrote themselves: only below the media folder, both as
    // given and after links are resolved.
    if (ctx.mediaDir) {
        const QString media = QDir::cleanPath(*ctx.mediaDir);
        const QString realMedia = QFileInfo(media).canonicalFilePath();
        if (!realMedia.isEmpty() && FolderScope::contains(media, given) && FolderScope::contains(realMedia, real))
            return ServedFile::judgePath(real, true) == ServedFile::Verdict::allowed ? std::optional(real)
                                                                                      : std::nullopt;
    }
    if (const std::optional<ToolAccess::Granted> granted = m_access->readable(given))
        return granted->realPath;
    return std::nullopt;
}

ToolAnswer StudioTools::runPython(const QString& script)
{
    if (script.trimmed().isEmpty())
        return {QStringLiteral("run_python needs a script."), QStringLiteral("Empty python script")};
    const Context ctx = context();
    if (!ctx.mediaDir)
        return {QStringLiteral("No project folder to write outputs into."), QStringLiteral("Python without a project")};

    // The sandbox shows the script only these files, each as the read gate
    // opened it: a source the user chose by itself, never one in a sensitive
    // place or a second name (hard link) of a file there, and never what a
    // name swapped since leads to.
    QList<PythonRuntime::Dataset> datasets;
    std::vector<ReadGate::Opened> opened;
    for (const ScannedFile& source : ctx.sources) {
        if (!tabularExts().contains(lowerExt(source)) || source.path.isEmpty())
            continue;
        ReadGate::Opened file =
            ReadGate::open(source.path, {true, true, source.path}, ReadGate::Want::content);
        if (!file.allowed())
            continue;
        datasets.append({source.name, source.path, file.descriptor()});
        opened.push_back(std::move(file));
    }

    const PythonRuntime runtime = m_services.python ? m_services.python() : PythonRuntime();
    const PythonRuntime::RunResult ran =
        runtime.runScript(script, datasets, *ctx.mediaDir, m_services.pythonTimeoutSeconds);

    QString result = ran.status == 0 ? QStringLiteral("OK (exit 0)") : QStringLiteral("FAILED (exit %1)").arg(ran.status);
    if (!ran.output.isEmpty())
        result += QStringLiteral("\n--- output ---\n") + ran.output;
    if (!ran.files.isEmpty()) {
        QStringList lines;
        for (const QString& f : ran.files)
            lines << QStringLiteral("media/") + f;
        result += QStringLiteral("\nFILES WRITTEN to ") + *ctx.mediaDir + QStringLiteral(":\n")
                  + lines.join(QLatin1Char('\n'));
    }
    for (const QString& f : ran.files)
        if (kImageArtifactExts.contains(QFileInfo(f).suffix().toLower()))
            registerArtifact(QStringLiteral("media/") + f);

    QString activity;
    if (ran.status != 0)
        activity = QStringLiteral("Python script failed (exit %1)").arg(ran.status);
    else if (ran.files.isEmpty())
        activity = QStringLiteral("Ran Python — ok");
    else
        activity = QStringLiteral("Ran Python — %1 file%2 written")
                       .arg(ran.files.size())
                       .arg(ran.files.size() == 1 ? QString() : QStringLiteral("s"));
    return {result, activity};
}

// The rows come from korvane-duckdb's row mode, which reads the one file it
// is given under the same lock-down as sql_query and builds the statement
// itself: nothing of the caller's text reaches DuckDB. Cell centres of an H3
// column are not added: they would need DuckDB's community H3 extension,
// which is fetched from the network and which the lock-down refuses to
// install or load. The map page draws the cells from their ids with h3-js.
std::optional<QList<QJsonObject>> StudioTools::loadRows(const QString& path, const QString& h3Field,
                                                        const ProcessRunner::Limits& limits)
{
    Q_UNUSED(h3Field);
    const std::optional<QString> command = SqlQueryTool::locate();
    if (!command)
        return std::nullopt;
    if (!kRowKinds.contains(QFileInfo(path).suffix().toLower()) || !QDir::isAbsolutePath(path))
        return std::nullopt;
    // The map restyle hands over the path of a recipe file, which anyone
    // may have edited.
    if (SensitivePaths::isSensitive(path))
        return std::nullopt;
    // A private, empty working folder: nothing DuckDB might look for there.
    Leftovers::ScratchFolder scratch(QDir::tempPath() + QStringLiteral("/korvane-studio-XXXXXX"));
    if (!scratch.isValid())
        return std::nullopt;
    // The command reads the file the gate opened, never what the name leads
    // to by the time it starts. Which files may be opened at all was judged
    // by the caller (openableData: a source chosen by itself may have other
    // names), so the file counts as one shared by itself here.
    const QString clean = QDir::cleanPath(path);
    const ReadGate::Opened file = ReadGate::open(clean, {true, true, clean}, ReadGate::Want::content);
    if (!file.allowed())
        return std::nullopt;
    const ProcessRunner::Result ran = ProcessRunner::run(
        {*command, QStringLiteral("--rows"), file.procPath(), QString::number(kMaxRows)}, limits, scratch.path(),
        file.descriptor());
    if (ran.status != 0 || ran.timedOut)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(ran.out.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QList<QJsonObject> rows;
    const QJsonArray array = doc.array();
    rows.reserve(array.size());
    for (const QJsonValue& v : array) {
        if (!v.isObject())
            return std::nullopt;
        rows.append(v.toObject());
    }
    return rows;
}
