// A script standing in for a desktop tool (xdg-open, xdg-email) in a folder
// of its own: run, it writes its process id and then its arguments, a line
// each, to a record, says `complaint` on its error output and ends with
// `status`; or, given `seconds`, stays that long first (as a viewer or mail
// program the tool runs in the foreground stays open).
#pragma once

#include "tests/support/TempHome.h"
#include "tests/support/WaitUntil.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

struct StandInTool {
    QString folder;
    QString name;
    QString record;

    QString path() const { return folder + QLatin1Char('/') + name; }

    void install(int status, int seconds = 0, const QByteArray& complaint = {}) const
    {
        QFile::remove(record);
        QByteArray script = "#!/bin/sh\nprintf '%s\\n' \"$$\" \"$@\" > '" + record.toUtf8() + "'\n";
        if (!complaint.isEmpty())
            script += "echo '" + complaint + "' >&2\n";
        if (seconds > 0)
            script += "exec sleep " + QByteArray::number(seconds) + "\n";
        script += "exit " + QByteArray::number(status) + "\n";
        ASSERT_TRUE(writeFile(path(), script));
        ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    // Its arguments once it ran (none when it did not run within the wait).
    QStringList args() const
    {
        if (!waitUntil([&] { return QFile(record).size() > 0; }))
            return {};
        QStringList lines = QString::fromUtf8(readAll(record)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (!lines.isEmpty())
            lines.removeFirst();
        return lines;
    }
    qint64 pid() const { return QString::fromUtf8(readAll(record)).section(QLatin1Char('\n'), 0, 0).toLongLong(); }
};
