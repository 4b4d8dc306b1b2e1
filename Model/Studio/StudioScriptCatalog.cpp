/*
 * Picks the tabular files out of a document's sources, gives each a variable key and writes the
 * text that lists them for the model. schemaBlock() drives the work: it takes the keys from
 * dataFiles(), then asks describeColumns() about one file after another. That runs duckdb as a
 * separate process and reads its CSV output through csvRecords(). A file that cannot be described
 * stays in the list without a columns line, so a failed description does not fail the catalog.
 */
#include "Model/Studio/StudioScriptCatalog.h"

#include "Model/Engines/SqlQueryTool.h"
#include "Model/Models/Format.h"
#include "Model/Preferences/PythonRuntime.h"
#include "Platform/ProcessRunner.h"
#include "Platform/Leftovers.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace StudioScriptEngine {

namespace {

constexpr int kMaxColumns = 80;
constexpr int kMaxOtherNames = 10;
constexpr int kKeyLength = 40;

// The files duckdb describes here; spreadsheets have no reader.
bool describable(const QString& ext)
{
    // Narrower than tabularExts(): xlsx and xls count as data and get a key, but no description is
    // attempted for them.
    static const QStringList kinds = {QStringLiteral("csv"), QStringLiteral("tsv"), QStringLiteral("txt"),
                                      QStringLiteral("parquet"), QStringLiteral("json"), QStringLiteral("ndjson")};
    return kinds.contains(ext);
}

// The records of the command's CSV output: fields separated by commas,
// quoted when they hold a comma, a quote or a line break.
QList<QStringList> csvRecords(const QString& text)
{
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    // Set once the current record holds anything, even a quoted empty field, which leaves both
    // `field` and `record` empty and would otherwise be lost at the end of the text.
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A doubled quote inside a quoted field stands for one quote: "b,""c""" is read as
                // the single field b,"c". The extra step of `i` skips the second quote, which
                // would otherwise end the field.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
            any = true;
        } else if (c == QLatin1Char(',')) {
            record << field;
            field.clear();
            any = true;
        } else if (c == QLatin1Char('\n')) {
            record << field;
            records << record;
            record.clear();
            field.clear();
            // Unquoted carriage returns are dropped below, so CRLF and LF end a record alike.
            any = false;
        } else if (c != QLatin1Char('\r')) {
            field += c;
            any = true;
        }
    }
    // The last record may lack a line break; without this step it would be missing from the
    // result.
    if (any || !field.isEmpty() || !record.isEmpty()) {
        record << field;
        records << record;
    }
    return records;
}

std::optional<QString> duckdbCommand(const CatalogOptions& options)
{
    // A command given in the options is returned as it is, with no check here that it exists; a
    // bad one shows up as a failed run in describeColumns().
    if (options.duckdb)
        return options.duckdb->isEmpty() ? std::nullopt : options.duckdb;
    return SqlQueryTool::locate();
}

} // namespace

const QStringList& tabularExts()
{
    static const QStringList exts = {QStringLiteral("csv"),  QStringLiteral("tsv"),    QStringLiteral("txt"),
                                     QStringLiteral("parquet"), QStringLiteral("json"), QStringLiteral("ndjson"),
                                     QStringLiteral("xlsx"), QStringLiteral("xls")};
    return exts;
}

bool isTabular(const ScannedFile& source)
{
    // Goes by the recorded extension, whereas describeColumns() takes the suffix from the path.
    return tabularExts().contains(source.ext.toLower());
}

QList<DataFile> dataFiles(const QList<ScannedFile>& sources)
{
    QList<DataFile> files;
    QSet<QString> taken;
    for (const ScannedFile& source : sources) {
        if (!isTabular(source))
            continue;
        const QString base = PythonRuntime::envKey(source.name);
        QString key = base;
        // Tries _2, _3 and so on against all keys handed out so far, not only against equal names,
        // since different names can give the same key.
        for (int n = 2; taken.contains(key); ++n) {
            const QString suffix = QStringLiteral("_%1").arg(n);
            // Cut by characters as the runtime counts them, so the key stays
            // what the runtime makes of it.
            const QList<uint> chars = base.toUcs4();
            // Makes room for the suffix within 40 characters: a 40-character base keeps 38 before
            // "_2" and 37 before "_10", while a 10-character base is kept whole.
            const qsizetype keep = qMax<qsizetype>(0, qMin<qsizetype>(chars.size(), kKeyLength - suffix.size()));
            key = QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), keep) + suffix;
        }
        taken.insert(key);
        files << DataFile{source.name, source.path, key};
    }
    return files;
}

std::optional<QStringList> describeColumns(const QString& path, const CatalogOptions& options)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (!describable(ext))
        return std::nullopt;
    const std::optional<QString> command = duckdbCommand(options);
    if (!command)
        return std::nullopt;
    // The command opens the file as the view `t` and lets nothing else be
    // read, loaded or changed; it picks the reader by the extension and
    // quotes the path itself.
    Leftovers::ScratchFolder scratch(QDir::tempPath() + QStringLiteral("/korvane-studio-XXXXXX"));
    if (!scratch.isValid())
        return std::nullopt;
    ProcessRunner::Limits limits;
    limits.timeoutMs = options.timeoutMs;
    // The grace time is never longer than the time limit, so a limit of 500 ms is followed by at
    // most 500 ms of grace.
    limits.graceMs = qMin(limits.graceMs, options.timeoutMs);
    const ProcessRunner::Result ran =
        ProcessRunner::run({*command, path, QStringLiteral("DESCRIBE SELECT * FROM t")}, limits, scratch.path());
    if (ran.timedOut || ran.status != 0)
        return std::nullopt;

    const QList<QStringList> records = csvRecords(ran.out);
    QStringList columns;
    if (records.isEmpty())
        return columns;
    const QStringList header = records.first();
    // The columns are found by their header names, so their position in the output does not
    // matter. Without a name column there is nothing to report; without a type column the names
    // are still listed.
    const qsizetype nameAt = header.indexOf(QStringLiteral("column_name"));
    const qsizetype typeAt = header.indexOf(QStringLiteral("column_type"));
    if (nameAt < 0)
        return std::nullopt;
    // Starts at 1 to pass over the header. The limit counts the columns collected, so records
    // skipped for being too short do not use it up.
    for (qsizetype r = 1; r < records.size() && columns.size() < kMaxColumns; ++r) {
        const QStringList& record = records.at(r);
        if (nameAt >= record.size())
            continue;
        columns << record.at(nameAt) + QLatin1Char(' ') + (typeAt >= 0 ? record.value(typeAt) : QString());
    }
    return columns;
}

QString schemaBlock(const QList<ScannedFile>& sources, const CatalogOptions& options)
{
    QString text = QStringLiteral("AVAILABLE DATA FILES:\n");
    const QList<DataFile> files = dataFiles(sources);
    qsizetype next = 0;
    QStringList others;
    for (const ScannedFile& source : sources) {
        if (!isTabular(source)) {
            others << source.name;
            continue;
        }
        // dataFiles() holds just the tabular sources, in source order, so `next` advances only
        // here. Both loops must keep the same isTabular() test, or files would be listed under
        // another file's key.
        const DataFile& file = files.at(next++);
        text += QStringLiteral("\n- env KORVANE_DS_") + file.key + QLatin1Char('\n');
        text += QStringLiteral("  name: ") + source.name + QStringLiteral(" \u00b7 ") + byteSizeText(source.size)
                + QLatin1Char('\n');
        // The descriptions run one by one, so their time limits add up: three files at the default
        // 20 s can block for about a minute.
        const std::optional<QStringList> columns = describeColumns(source.path, options);
        if (columns && !columns->isEmpty())
            text += QStringLiteral("  columns: ") + columns->join(QStringLiteral(", ")) + QLatin1Char('\n');
    }
    // Only the first ten names are written; with 12 such sources the last two are left out without
    // a note.
    if (!others.isEmpty())
        text += QStringLiteral("\n(Non-tabular sources \u2014 the writing stage reads these itself: ")
                + others.mid(0, kMaxOtherNames).join(QStringLiteral(", ")) + QStringLiteral(")\n");
    return text;
}

} // namespace StudioScriptEngine
