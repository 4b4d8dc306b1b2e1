#include "Model/LoginItem/AutostartLoginItem.h"

#include "Platform/Log.h"
#include "Platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace {
QString defaultFolder()
{
    // The folder that holds Korvane's own settings folder is the config home.
    return QFileInfo(Paths::configFolder()).path() + QStringLiteral("/autostart");
}

const QString execKey = QStringLiteral("Exec");
} // namespace

struct AutostartLoginItem::Entry {
    enum class State { none, unreadable, foreign, disabled, enabled };
    State state = State::none;
    QStringList lines;
    // What the Exec line starts; empty without one.
    QString program;
};

AutostartLoginItem::AutostartLoginItem(QString autostartFolder, QString executable, AtomicFile::Options writes)
    : m_folder(autostartFolder.isEmpty() ? defaultFolder() : std::move(autostartFolder))
    , m_executable(executable.isEmpty() ? QCoreApplication::applicationFilePath() : std::move(executable))
    , m_writes(std::move(writes))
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

AutostartLoginItem::ExecProgram AutostartLoginItem::programOf(const QString& value)
{
    // The reverse of execLine: the string escapes (\\ \s \n \t \r) and "%%"
    // first, then inside quotes a backslash escaping the next character.
    ExecProgram out;
    const bool quoted = value.startsWith(QLatin1Char('"'));
    qsizetype i = quoted ? 1 : 0;
    bool escaped = false;
    while (i < value.size()) {
        QChar c = value.at(i++);
        if (c == QLatin1Char('\\') && i < value.size()) {
            const QChar e = value.at(i++);
            c = e == QLatin1Char('s')   ? QChar(' ')
                : e == QLatin1Char('n') ? QChar('\n')
                : e == QLatin1Char('t') ? QChar('\t')
                : e == QLatin1Char('r') ? QChar('\r')
                                        : e;
            if (quoted && !escaped && c == QLatin1Char('\\')) {
                escaped = true;
                continue;
            }
        } else if (c == QLatin1Char('%') && i < value.size() && value.at(i) == QLatin1Char('%')) {
            ++i;
        } else if (!escaped && (quoted ? c == QLatin1Char('"') : c == QLatin1Char(' '))) {
            if (!quoted)
                --i;
            break;
        }
        escaped = false;
        out.program += c;
    }
    out.end = i;
    return out;
}

AutostartLoginItem::Entry AutostartLoginItem::read() const
{
    Entry entry;
    const QFileInfo info(entryPath());
    if (!info.exists() && !info.isSymLink())
        return entry;
    QFile f(entryPath());
    if (!f.open(QIODevice::ReadOnly)) {
        entry.state = Entry::State::unreadable;
        return entry;
    }
    entry.lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    bool inMain = false;
    bool hasExec = false;
    bool disabled = false;
    for (const QString& raw : entry.lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMain = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!inMain || eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if ((key == QLatin1String("Hidden") && value == QLatin1String("true"))
            || (key == QLatin1String("X-GNOME-Autostart-enabled") && value == QLatin1String("false")))
            disabled = true;
        if (key == execKey) {
            hasExec = true;
            entry.program = programOf(value).program;
        }
    }
    // Any copy of Korvane is ours to point at this one; another program's
    // entry is not.
    const bool korvanes = QFileInfo(entry.program).fileName() == QFileInfo(m_executable).fileName();
    if (hasExec && !korvanes)
        entry.state = Entry::State::foreign;
    else if (disabled)
        entry.state = Entry::State::disabled;
    else if (hasExec)
        entry.state = Entry::State::enabled;
    // Else it starts nothing: as good as none.
    return entry;
}

bool AutostartLoginItem::startsThisProgram(const QString& program) const
{
    if (program == m_executable)
        return true;
    // A link to this program, or its name on PATH, starts this program too.
    const QString found = program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
    const QString mine = QFileInfo(m_executable).canonicalFilePath();
    return !found.isEmpty() && !mine.isEmpty() && QFileInfo(found).canonicalFilePath() == mine;
}

bool AutostartLoginItem::isEnabled() const
{
    return read().state == Entry::State::enabled;
}

bool AutostartLoginItem::failed(const QString& why)
{
    m_failure = why;
    Log::write(QStringLiteral("LoginItem: ") + why);
    return false;
}

bool AutostartLoginItem::renew()
{
    m_failure.clear();
    Entry entry = read();
    switch (entry.state) {
    case Entry::State::none: return writeFresh();
    case Entry::State::disabled: return true;
    case Entry::State::unreadable:
        return failed(QStringLiteral("%1 could not be read; it is left as it is").arg(entryPath()));
    case Entry::State::foreign:
        return failed(QStringLiteral("%1 starts %2, not Korvane; it is left as it is").arg(entryPath(), entry.program));
    case Entry::State::enabled: break;
    }
    if (startsThisProgram(entry.program))
        return true;
    // Only the program changes: the arguments and whatever else the entry
    // says stay as they are.
    bool inMain = false;
    for (QString& line : entry.lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('[')))
            inMain = trimmed == QLatin1String("[Desktop Entry]");
        const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
        if (!inMain || eq < 0 || trimmed.left(eq).trimmed() != execKey)
            continue;
        const QString value = trimmed.mid(eq + 1).trimmed();
        line = execKey + QLatin1Char('=') + execLine(m_executable) + value.mid(programOf(value).end);
    }
    return write(entry.lines.join(QLatin1Char('\n')).toUtf8(), QStringLiteral("it still starts %1").arg(entry.program));
}

bool AutostartLoginItem::writeFresh()
{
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
    return write(entry, QStringLiteral("launch at login stays off"));
}

bool AutostartLoginItem::write(const QByteArray& bytes, const QString& what)
{
    const QString path = entryPath();
    if (const QFileInfo info(path); info.isSymLink()) {
        // Written through, the link's target (often the installed entry)
        // would change.
        return failed(QStringLiteral("%1 is a link to %2; it is left as it is, and %3")
                          .arg(path, info.symLinkTarget(), what));
    }
    QDir().mkpath(m_folder);
    if (const auto why = AtomicFile::write(path, bytes, m_writes)) {
        return failed(QStringLiteral("%1 could not be written (%2); %3").arg(path, *why, what));
    }
    return true;
}

bool AutostartLoginItem::set(bool on)
{
    m_failure.clear();
    const Entry entry = read();
    if (!on) {
        // A disabled entry, or another program's, is not ours to remove.
        if (entry.state != Entry::State::enabled)
            return true;
        QFile f(entryPath());
        if (!f.remove()) {
            return failed(f.errorString());
        }
        return true;
    }
    if (entry.state == Entry::State::none || entry.state == Entry::State::disabled)
        return writeFresh();
    return renew();
}
