#include "Platform/ProcessRunner.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStringDecoder>

namespace ProcessRunner {

namespace {

QString strictUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

} // namespace

Result run(const QStringList& command, const Limits& limits, const QString& workingFolder)
{
    Result result;
    if (command.isEmpty()) {
        result.err = QStringLiteral("Couldn't launch: no program given");
        return result;
    }
    QProcess process;
    process.setProgram(command.first());
    process.setArguments(command.mid(1));
    process.setStandardInputFile(QProcess::nullDevice());
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);

    const QDeadlineTimer deadline(limits.timeoutMs);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(-1)) {
        result.err = QStringLiteral("Couldn't launch: ") + process.errorString();
        return result;
    }
    // waitForFinished reads both pipes as data arrives, so neither fills up.
    if (!process.waitForFinished(int(qMax<qint64>(deadline.remainingTime(), 0)))
        && process.state() != QProcess::NotRunning) {
        result.timedOut = true;
        process.terminate();
        if (!process.waitForFinished(limits.graceMs) && process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(-1);
        }
    }
    result.status = process.exitCode();
    result.out = strictUtf8(process.readAllStandardOutput());
    result.err = strictUtf8(process.readAllStandardError());
    return result;
}

} // namespace ProcessRunner
