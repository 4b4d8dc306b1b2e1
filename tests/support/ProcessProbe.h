// Looking at this machine's processes from outside: which ones have a given
// argument, whether one is still running (a zombie left for a parent that
// never reaps it does not count), and its parent.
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

// What /proc/<pid>/stat says after the process's name: "state ppid ...".
// (The name, in brackets, may hold spaces and brackets itself.) Empty when
// the process is gone.
inline QList<QByteArray> statAfterName(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray stat = f.readAll();
    const qsizetype close = stat.lastIndexOf(')');
    if (close <= 0 || stat.size() <= close + 2)
        return {};
    return stat.mid(close + 2).split(' ');
}

inline bool isRunning(qint64 pid)
{
    const QList<QByteArray> fields = statAfterName(pid);
    return !fields.isEmpty() && !fields[0].startsWith('Z') && !fields[0].startsWith('X');
}

// The parent of process `pid`, 0 when it is gone.
inline qint64 parentOf(qint64 pid)
{
    const QList<QByteArray> fields = statAfterName(pid);
    return fields.size() > 1 ? fields[1].toLongLong() : 0;
}
