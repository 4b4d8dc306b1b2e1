#include "tests/support/SystemUnzip.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace SystemUnzip {
namespace {

QString g_lastOutput;

struct Run {
    int code = -1;
    QByteArray out;
};

Run unzip(const QStringList& args)
{
    Run run;
    const QString tool = program();
    if (tool.isEmpty()) {
        g_lastOutput = QStringLiteral("no unzip on this system");
        return run;
    }
    QProcess p;
    p.setProgram(tool);
    p.setArguments(args);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start();
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) {
        p.kill();
        p.waitForFinished();
        g_lastOutput = QStringLiteral("unzip did not finish");
        return run;
    }
    run.code = p.exitCode();
    run.out = p.readAll();
    if (run.code != 0)
        g_lastOutput = QString::fromUtf8(run.out);
    return run;
}

} // namespace

QString program()
{
    return QStandardPaths::findExecutable(QStringLiteral("unzip"),
                                          {QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
}

std::optional<QMap<QString, QByteArray>> unpacked(const QString& zip, const QString& password)
{
    QTemporaryDir out;
    if (!out.isValid())
        return std::nullopt;
    QStringList args{QStringLiteral("-qq")};
    if (!password.isEmpty())
        args << QStringLiteral("-P") << password;
    args << zip << QStringLiteral("-d") << out.path();
    if (unzip(args).code != 0)
        return std::nullopt;
    QMap<QString, QByteArray> files;
    QDirIterator it(out.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString rel = QDir(out.path()).relativeFilePath(info.filePath());
        if (info.isSymLink())
            files.insert(rel, QByteArray("@") + QFile::encodeName(QFile::symLinkTarget(info.filePath())));
        else if (info.isDir())
            files.insert(rel + QLatin1Char('/'), QByteArray());
        else {
            QFile f(info.filePath());
            files.insert(rel, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>"));
        }
    }
    return files;
}

QMap<QString, bool> encryptedEntries(const QString& zip)
{
    // zipinfo's short listing, a line per entry: mode, version, system, size,
    // two letters whose first (text or binary) is a capital for an encrypted
    // entry, method, date, time and the name.
    const Run run = unzip({QStringLiteral("-Z"), QStringLiteral("-s"), zip});
    QMap<QString, bool> out;
    if (run.code != 0)
        return out;
    static const QRegularExpression line(
        QStringLiteral(R"(^\S{10}\s+\S+\s+\S+\s+\d+\s+([tbTB])\S\s+\S+\s+\S+\s+\d\d:\d\d (.+)$)"));
    for (const QByteArray& bytes : run.out.split('\n')) {
        const QRegularExpressionMatch m = line.match(QString::fromUtf8(bytes));
        if (m.hasMatch())
            out.insert(m.captured(2), m.captured(1).at(0).isUpper());
    }
    return out;
}

QString lastOutput() { return g_lastOutput; }

} // namespace SystemUnzip
