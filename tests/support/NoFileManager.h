// The computer without a file manager, for its lifetime: the only program on
// PATH is a desktop opener that finds nothing to open a folder with (it ends
// with status 3, as xdg-open does then), kept in `folder`. (The tests' session
// bus has no FileManager1.) PATH comes back afterwards.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

class NoFileManager {
public:
    explicit NoFileManager(const QString& folder) : m_path(qgetenv("PATH"))
    {
        QDir().mkpath(folder);
        QFile opener(folder + QStringLiteral("/xdg-open"));
        if (opener.open(QIODevice::WriteOnly))
            opener.write("#!/bin/sh\nexit 3\n");
        opener.close();
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", folder.toUtf8());
    }
    ~NoFileManager() { qputenv("PATH", m_path); }
    NoFileManager(const NoFileManager&) = delete;
    NoFileManager& operator=(const NoFileManager&) = delete;

private:
    QByteArray m_path;
};
