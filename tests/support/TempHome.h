// A temporary home for one test: HOME and the XDG folders point into a fresh
// temporary folder for the test's lifetime and are restored afterwards.
#pragma once

#include "tests/support/QtPrinters.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <map>

class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString root() const { return m_dir.path(); }
    QString home() const { return m_dir.path() + QStringLiteral("/home"); }
    QString dataHome() const { return home() + QStringLiteral("/.local/share"); }
    QString configHome() const { return home() + QStringLiteral("/.config"); }
    QString cacheHome() const { return home() + QStringLiteral("/.cache"); }
    QString korvaneData() const { return dataHome() + QStringLiteral("/Korvane"); }

private:
    QTemporaryDir m_dir;
    std::map<QByteArray, std::pair<bool, QByteArray>> m_saved;
};

// Writes a file (creating its folders); returns false on failure.
bool writeFile(const QString& path, const QByteArray& bytes);

// The bytes of a file; empty when it cannot be read.
QByteArray readAll(const QString& path);
