#include "Model/Engines/SqlQueryTool.h"

#include "Model/Engines/ToolAccess.h"
#include "Model/Engines/ToolArgs.h"
#include "Platform/InstallLayout.h"
#include "Platform/PlainText.h"
#include "Platform/Leftovers.h"

#include <QDir>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

namespace SqlQueryTool {

namespace {

const QString kCommand = QStringLiteral("korvane-duckdb");
constexpr qsizetype kMaxOutput = 12000;
constexpr qsizetype kMaxError = 800;

QMutex hooksLock;
std::optional<QStringList> testFolders;
std::optional<ProcessRunner::Limits> testLimits;

// The file kinds the command reads; it picks the reader by the same
// extensions. Spreadsheets (xlsx) are not among them: this DuckDB has no
// Excel reader.
bool tabular(const QString& ext)
{
    static const QStringList kinds = {
        QStringLiteral("csv"), QStringLiteral("tsv"), QStringLiteral("txt"), QStringLiteral("parquet"),
        QStringLiteral("json"), QStringLiteral("ndjson"), QStringLiteral("geojson")};
    return kinds.contains(ext);
}

// Words that change data or settings. Matched anywhere, string literals
// included; the command's lock-down is what really keeps the query read-only.
const QRegularExpression& forbiddenSQL()
{
    static const QRegularExpression re(
        QStringLiteral("\\b(insert|update|delete|create|drop|alter|attach|detach|copy|export|import|install|load|"
                       "pragma|set|call|vacuum)\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

QStringList searchFolders()
{
    {
        QMutexLocker lock(&hooksLock);
        if (testFolders)
            return *testFolders;
    }
    // Never PATH or the working folder: a command planted there would run
    // with the model's SQL.
    QStringList folders;
    if (QCoreApplication::instance()) {
        const QString app = QCoreApplication::applicationDirPath();
        folders << app + QStringLiteral("/bin") << app << InstallLayout::helperFolder(app);
    }
    folders << QStringLiteral("/usr/local/bin") << QStringLiteral("/usr/bin") << QStringLiteral("/bin");
    return folders;
}

ProcessRunner::Limits limits()
{
    QMutexLocker lock(&hooksLock);
    return testLimits.value_or(ProcessRunner::Limits{});
}

qsizetype nonEmptyLines(const QString& text)
{
    qsizetype count = 0;
    for (const QStringView line : QStringView(text).split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            ++count;
    return count;
}

} // namespace

std::optional<QString> locate()
{
    for (const QString& folder : searchFolders()) {
        const QFileInfo candidate(folder + QLatin1Char('/') + kCommand);
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.absoluteFilePath();
    }
    return std::nullopt;
}

ToolAnswer run(const QJsonObject& args, const ToolAccess& access)
{
    const QString path = ToolArgs::text(args, QStringLiteral("path")).value_or(QString());
    const QString sql = ToolArgs::text(args, QStringLiteral("sql")).value_or(QString());
    const QFileInfo info(path);
    const QString name = info.fileName();

    const std::optional<QString> command = locate();
    if (!command)
        return {QStringLiteral("DuckDB isn't available in this build."), QStringLiteral("SQL unavailable")};
    if (path.isEmpty() || !info.exists())
        return {QStringLiteral("File not found: ") + path, QStringLiteral("sql_query: %1 not found").arg(name)};

    const QString ext = info.suffix().toLower();
    if (!tabular(ext))
        return {QStringLiteral("sql_query supports csv/tsv/parquet/json — %1 is .%2. Use read_chunk for other types.")
                    .arg(name, ext),
                QStringLiteral("SQL on unsupported type .") + ext};

    const QString query = sql.trimmed();
    const QString lowered = query.toLower();
    if (!lowered.startsWith(QStringLiteral("select")) && !lowered.startsWith(QStringLiteral("with")))
        return {QStringLiteral("Only a single SELECT (or WITH…SELECT) statement is allowed."),
                QStringLiteral("Rejected non-SELECT SQL")};
    if (forbiddenSQL().match(query).hasMatch() || query.contains(QLatin1Char(';')))
        return {QStringLiteral("Only read-only single-statement SELECT queries are allowed."),
                QStringLiteral("Rejected unsafe SQL")};

    QString why;
    // The command reads the descriptor the gate opened, never the name: a
    // name swapped for a link after the checks reaches nothing.
    const std::optional<ToolAccess::OpenedGrant> granted = access.openReadable(path, &why);
    if (!granted)
        return {why, QStringLiteral("SQL on %1 refused").arg(name)};
    // The file must still be a kind the command reads: it chooses its reader
    // by the real file's extension.
    const QString realExt = QFileInfo(granted->file.realPath()).suffix().toLower();
    if (!tabular(realExt))
        return {QStringLiteral("sql_query supports csv/tsv/parquet/json — %1 is .%2. Use read_chunk for other types.")
                    .arg(name, realExt),
                QStringLiteral("SQL on unsupported type .") + realExt};

    // A private, empty working folder: nothing DuckDB might look for there.
    Leftovers::ScratchFolder scratch(QDir::tempPath() + QStringLiteral("/korvane-sql-XXXXXX"));
    if (!scratch.isValid())
        return {QStringLiteral("SQL error: Couldn't launch: no private working folder"),
                QStringLiteral("SQL on %1 failed").arg(name)};
    const ProcessRunner::Limits limit = limits();
    const ProcessRunner::Result ran =
        ProcessRunner::run({*command, granted->file.procPath(), query}, limit, scratch.path(),
                           granted->file.descriptor());

    if (ran.status != 0 || ran.timedOut) {
        QString message = ran.err;
        if (ran.timedOut)
            message = QStringLiteral("The query was stopped after %1 seconds.").arg(limit.timeoutMs / 1000.0);
        else if (message.isEmpty())
            message = QStringLiteral("DuckDB failed (exit %1).").arg(ran.status);
        return {QStringLiteral("SQL error: ") + PlainText::leftGraphemes(message, kMaxError),
                QStringLiteral("SQL on %1 failed").arg(name)};
    }

    QString output = ran.out.trimmed();
    if (output.isEmpty())
        output = QStringLiteral("(no rows)");
    if (PlainText::graphemeCount(output) > kMaxOutput)
        output = PlainText::leftGraphemes(output, kMaxOutput) + QStringLiteral("\n… (truncated)");
    const qsizetype rows = qMax<qsizetype>(nonEmptyLines(output) - 1, 0);
    return {QStringLiteral("RESULT (CSV, max 200 rows):\n") + output,
            QStringLiteral("Ran SQL on %1 — %2 row%3").arg(name).arg(rows).arg(rows == 1 ? QString() : QStringLiteral("s"))};
}

void setSearchFoldersForTests(std::optional<QStringList> folders)
{
    QMutexLocker lock(&hooksLock);
    testFolders = std::move(folders);
}

void setLimitsForTests(std::optional<ProcessRunner::Limits> limits)
{
    QMutexLocker lock(&hooksLock);
    testLimits = limits;
}

} // namespace SqlQueryTool
