#include "Platform/ProcessRunner.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStringDecoder>

#include <fcntl.h>

namespace ProcessRunner {

namespace {

QString strictUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

} // namespace

Result run(const QStringList& command, const Limits& limits, const QString& workingFolder, int passedFd)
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
    // Only in the child, between fork and exec: the descriptor stays open
    // across the exec there, and stays close-on-exec here for every other child.
    if (passedFd >= 0)
        process.setChildProcessModifier([passedFd] { ::fcntl(passedFd, F_SETFD, 0); });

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
