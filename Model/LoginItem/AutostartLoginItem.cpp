#include "Model/LoginItem/AutostartLoginItem.h"

#include "Platform/Log.h"
#include "Platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {
QString defaultFolder()
{
    // The folder that holds Korvane's own settings folder is the config home.
    return QFileInfo(Paths::configFolder()).path() + QStringLiteral("/autostart");
}
} // namespace

AutostartLoginItem::AutostartLoginItem(QString autostartFolder, QString executable)
    : m_folder(autostartFolder.isEmpty() ? defaultFolder() : std::move(autostartFolder))
    , m_executable(executable.isEmpty() ? QCoreApplication::applicationFilePath() : std::move(executable))
{
}

QString AutostartLoginItem::entryPath() const
{
    return m_folder + QStringLiteral("/korvane.desktop");
}

QString AutostartLoginItem::execLine(const QString& program)
{
    // A path of none of the characters an Exec line reserves is written as it
    // is. That is also the only form xdg-open reads when no desktop runs: it
    // takes the first blank-separated word of the line as the program, quotes
    // and all.
    static const QString reserved = QStringLiteral(" \t\n\r\"'\\><~|&;$*?#()`");
    const bool plain = std::none_of(program.begin(), program.end(), [](QChar c) { return reserved.contains(c); });
    QString arg;
    if (plain) {
        arg = program;
    } else {
        // A quoted argument escapes '"', '`', '$' and '\' with a backslash.
        arg = QStringLiteral("\"");
        for (const QChar c : program) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                arg += QLatin1Char('\\');
            arg += c;
        }
        arg += QLatin1Char('"');
    }
    // Then the string value's own escapes: a backslash and the control
    // characters, which would otherwise end the line.
    QString value;
    for (const QChar c : arg) {
        switch (c.unicode()) {
        case '\\': value += QLatin1String("\\\\"); break;
        case '\n': value += QLatin1String("\\n"); break;
        case '\t': value += QLatin1String("\\t"); break;
        case '\r': value += QLatin1String("\\r"); break;
        // "%" would start a field code.
        case '%': value += QLatin1String("%%"); break;
        default: value += c;
        }
    }
    return value;
}

bool AutostartLoginItem::isEnabled() const
{
    QFile f(entryPath());
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QString text = QString::fromUtf8(f.readAll());
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line == QLatin1String("Hidden=true") || line == QLatin1String("X-GNOME-Autostart-enabled=false"))
            return false;
    }
    return true;
}

bool AutostartLoginItem::set(bool on)
{
    if (on == isEnabled())
        return true;
    if (on) {
        QDir().mkpath(m_folder);
        QSaveFile out(entryPath());
        const QByteArray entry = QStringLiteral("[Desktop Entry]\n"
                                                "Type=Application\n"
                                                "Name=Korvane\n"
                                                "Comment=Private local index of your files\n"
                                                "Exec=%1\n"
                                                "Icon=korvane\n"
                                                "Terminal=false\n"
                                                "X-GNOME-Autostart-enabled=true\n")
                                     .arg(execLine(m_executable))
                                     .toUtf8();
        if (!out.open(QIODevice::WriteOnly) || out.write(entry) != entry.size() || !out.commit()) {
            Log::write(QStringLiteral("LoginItem: ") + out.errorString());
            return false;
        }
        return true;
    }
    QFile f(entryPath());
    if (!f.remove()) {
        Log::write(QStringLiteral("LoginItem: ") + f.errorString());
        return false;
    }
    return true;
}
