// Looking at this machine's processes from outside: which ones have a given
// argument, and whether one is still running (a zombie left for a parent that
// never reaps it does not count).
#pragma once

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

inline QList<qint64> pidsWithArgument(const QByteArray& argument)
{
    QList<qint64> pids;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (f.open(QIODevice::ReadOnly) && f.readAll().split('\0').contains(argument))
            pids << pid;
    }
    return pids;
}

inline bool isRunning(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = f.readAll();
    const qsizetype close = stat.lastIndexOf(')');
    return close > 0 && stat.size() > close + 2 && stat.at(close + 2) != 'Z' && stat.at(close + 2) != 'X';
}
