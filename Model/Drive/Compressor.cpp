#include "Model/Drive/Compressor.h"

#include "Model/Drive/GlacierFolders.h"
#include "Platform/SafeMove.h"
#include "Platform/Leftovers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>


namespace Compressor {

namespace {

const QString kParquetRaw = QStringLiteral("Parquet · ZSTD");

// duckdb reads '*', '?' and '[' in a path as a pattern of several files.
bool globFree(const QString& path)
{
    return !path.contains(QLatin1Char('*')) && !path.contains(QLatin1Char('?')) && !path.contains(QLatin1Char('['));
}

QString sqlQuoted(const QString& path)
{
    QString p = path;
    return QLatin1Char('\'') + p.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// Runs the codec's tool from `source` into `target`.
bool writeCopy(const QString& source, const QString& target, Codec codec, const Toolbox& tools)
{
    const QFileInfo info(source);
    switch (codec) {
    case Codec::zip: {
        const QString zip = binary({QStringLiteral("zip")}, tools);
        // Run in the file's folder so that the archive holds the bare name;
        // "--" keeps a name starting with "-" from reading as an option.
        return !zip.isEmpty()
            && run(zip, {QStringLiteral("-q"), QStringLiteral("-X"), target, QStringLiteral("--"), info.fileName()},
                   tools.timeoutMs, info.absolutePath());
    }
    case Codec::zstd: {
        const QString zstd = binary({QStringLiteral("zstd")}, tools);
        return !zstd.isEmpty()
            && run(zstd,
                   {QStringLiteral("-q"), QStringLiteral("-f"), QStringLiteral("-12"), QStringLiteral("--long=27"),
                    QStringLiteral("-o"), target, source},
                   tools.timeoutMs);
    }
    case Codec::parquet: {
        const QString duckdb = binary({QStringLiteral("duckdb")}, tools);
        if (duckdb.isEmpty() || !applies(codec, info.suffix()) || !globFree(source) || !globFree(target))
            return false;
        const QString sql = QStringLiteral("COPY (SELECT * FROM read_csv_auto(") + sqlQuoted(source)
            + QStringLiteral(", SAMPLE_SIZE=1048576)) TO ") + sqlQuoted(target)
            + QStringLiteral(" (FORMAT PARQUET, COMPRESSION ZSTD);");
        return run(duckdb, {QStringLiteral("-c"), sql}, tools.timeoutMs);
    }
    }
    return false;
}

} // namespace

QString rawValue(Codec codec)
{
    switch (codec) {
    case Codec::zip:
        return QStringLiteral("Zip");
    case Codec::zstd:
        return QStringLiteral("Zstd");
    case Codec::parquet:
        return kParquetRaw;
    }
    return {};
}

std::optional<Codec> codecFromRaw(const QString& raw)
{
    for (Codec c : {Codec::zip, Codec::zstd, Codec::parquet})
        if (rawValue(c) == raw)
            return c;
    return std::nullopt;
}

Toolbox Toolbox::system()
{
    Toolbox t;
    if (QCoreApplication::instance()) {
        const QString app = QCoreApplication::applicationDirPath();
        t.folders << app + QStringLiteral("/bin") << app;
    }
    for (const QString& folder : qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(folder) && !t.folders.contains(folder))
            t.folders << folder;
    for (const QString& folder : {QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/bin"), QStringLiteral("/bin")})
        if (!t.folders.contains(folder))
            t.folders << folder;
    return t;
}

QString binary(const QStringList& names, const Toolbox& tools)
{
    for (const QString& folder : tools.folders)
        for (const QString& name : names) {
            const QFileInfo f(folder + QLatin1Char('/') + name);
            if (f.isFile() && f.isExecutable())
                return f.absoluteFilePath();
        }
    return {};
}

Codec bestTabular(const Toolbox& tools)
{
    if (!binary({QStringLiteral("duckdb")}, tools).isEmpty())
        return Codec::parquet;
    if (!binary({QStringLiteral("zstd")}, tools).isEmpty())
        return Codec::zstd;
    return Codec::zip;
}

Codec bestLossless(const Toolbox& tools)
{
    return binary({QStringLiteral("zstd")}, tools).isEmpty() ? Codec::zip : Codec::zstd;
}

bool applies(Codec codec, const QString& ext)
{
    if (codec != Codec::parquet)
        return true;
    const QString e = ext.toLower();
    return e == QLatin1String("csv") || e == QLatin1String("tsv") || e == QLatin1String("txt");
}

QString outputName(const QString& sourceName, Codec codec)
{
    switch (codec) {
    case Codec::zip:
        return sourceName + QStringLiteral(".zip");
    case Codec::zstd:
        return sourceName + QStringLiteral(".zst");
    case Codec::parquet: {
        const qsizetype dot = sourceName.lastIndexOf(QLatin1Char('.'));
        return (dot > 0 ? sourceName.left(dot) : sourceName) + QStringLiteral(".parquet");
    }
    }
    return sourceName;
}

std::optional<QString> compress(const QString& source, Codec codec, const Toolbox& tools,
                                const std::function<void(const QString& path)>& writing)
{
    const QFileInfo info(source);
    if (!info.isFile())
        return std::nullopt;
    const QString folder = info.absolutePath();
    // The work folder sits beside the file, so the finished copy is renamed
    // into place on the same file system. It goes, with anything partial in
    // it, on every way out.
    Leftovers::ScratchFolder work(folder + QStringLiteral("/.korvane-compress-XXXXXX"));
    if (!work.isValid())
        return std::nullopt;
    const QString name = outputName(info.fileName(), codec);
    const QString part = work.filePath(name);
    if (writing)
        writing(part);
    if (!writeCopy(info.absoluteFilePath(), part, codec, tools) || !QFileInfo(part).isFile())
        return std::nullopt;
    // A name already taken is never replaced: the next free one is used.
    return GlacierFolders::moveToFreeName(part, folder, name);
}

bool decompress(const QString& copy, Codec codec, const QString& destination, const Toolbox& tools)
{
    const QFileInfo target(destination);
    if (!QFileInfo(copy).isFile() || target.exists() || target.isSymLink())
        return false;
    QDir().mkpath(target.absolutePath());
    Leftovers::ScratchFolder work(target.absolutePath() + QStringLiteral("/.korvane-restore-XXXXXX"));
    if (!work.isValid())
        return false;
    const QString part = work.filePath(QStringLiteral("part"));
    bool ok = false;
    switch (codec) {
    case Codec::zstd: {
        const QString zstd = binary({QStringLiteral("zstd")}, tools);
        ok = !zstd.isEmpty()
            && run(zstd,
                   {QStringLiteral("-d"), QStringLiteral("-q"), QStringLiteral("--long=27"), QStringLiteral("-o"), part,
                    QStringLiteral("--"), copy},
                   tools.timeoutMs);
        break;
    }
    case Codec::zip: {
        // The one regular file the zip holds, unpacked into the work folder.
        const QString unzip = binary({QStringLiteral("unzip")}, tools);
        const QString out = work.filePath(QStringLiteral("out"));
        if (unzip.isEmpty() || !QDir().mkpath(out)
            || !run(unzip, {QStringLiteral("-qq"), QStringLiteral("-n"), copy, QStringLiteral("-d"), out},
                    tools.timeoutMs))
            break;
        const QFileInfoList files = QDir(out).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QFileInfo& f : files)
            if (!f.isSymLink() && f.isFile()) {
                ok = QFile::rename(f.filePath(), part);
                break;
            }
        break;
    }
    case Codec::parquet: {
        const QString duckdb = binary({QStringLiteral("duckdb")}, tools);
        ok = !duckdb.isEmpty() && globFree(copy) && globFree(part)
            && run(duckdb,
                   {QStringLiteral("-c"), QStringLiteral("COPY (SELECT * FROM read_parquet(") + sqlQuoted(copy)
                        + QStringLiteral(")) TO ") + sqlQuoted(part) + QStringLiteral(" (FORMAT CSV, HEADER);")},
                   tools.timeoutMs);
        break;
    }
    }
    return ok && QFileInfo(part).isFile() && SafeMove::move(part, target.absoluteFilePath());
}

bool verify(const QString& copy, Codec codec, const Toolbox& tools)
{
    const QFileInfo info(copy);
    if (!info.isFile() || info.size() <= 0)
        return false;
    switch (codec) {
    case Codec::zip: {
        const QString unzip = binary({QStringLiteral("unzip")}, tools);
        return !unzip.isEmpty() && run(unzip, {QStringLiteral("-tqq"), copy}, tools.timeoutMs);
    }
    case Codec::zstd: {
        const QString zstd = binary({QStringLiteral("zstd")}, tools);
        return !zstd.isEmpty()
            && run(zstd, {QStringLiteral("-t"), QStringLiteral("--long=27"), QStringLiteral("-q"), copy},
                   tools.timeoutMs);
    }
    case Codec::parquet: {
        const QString duckdb = binary({QStringLiteral("duckdb")}, tools);
        return !duckdb.isEmpty() && globFree(copy)
            && run(duckdb,
                   {QStringLiteral("-c"),
                    QStringLiteral("SELECT count(*) FROM read_parquet(") + sqlQuoted(copy) + QStringLiteral(");")},
                   tools.timeoutMs);
    }
    }
    return false;
}

bool waitOrStop(QProcess& process, int timeoutMs, const std::atomic_bool* stop)
{
    if (!stop)
        return process.waitForFinished(timeoutMs);
    QElapsedTimer clock;
    clock.start();
    while (!process.waitForFinished(200)) {
        if (process.state() == QProcess::NotRunning)
            return true;
        if (stop->load() || clock.elapsed() >= timeoutMs)
            return false;
    }
    return true;
}

bool run(const QString& program, const QStringList& args, int timeoutMs, const QString& workingFolder,
         const std::atomic_bool* stop)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    if (!workingFolder.isEmpty())
        p.setWorkingDirectory(workingFolder);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start();
    if (!p.waitForStarted())
        return false;
    if (!waitOrStop(p, timeoutMs, stop)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && !(stop && stop->load());
}

} // namespace Compressor
