/*
 * Works out when a scheduled sync is next due, and keeps a pair of systemd user units on disk
 * matching whether any schedule is enabled. Both date functions convert the start time to a zone
 * first and then share one calendar step. The registration side builds the unit texts, compares
 * them with the files in the unit folder and calls systemctl only when something on disk has
 * changed. The launcher remembers nothing between calls except its Setup, so the files themselves
 * are the record of what was registered.
 */
#include "Model/Slack/SlackSyncSchedule.h"

#include "Platform/AtomicFile.h"
#include "Platform/Paths.h"
#include "Platform/ProcessRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Steps in whatever zone t already carries, so callers convert before calling. The hourly step
// counts elapsed seconds, while days and months move the calendar date and keep the clock time. An
// invalid result stands for "no next date", which valid() turns into nullopt.
QDateTime advance(SlackAutoSyncFrequency frequency, const QDateTime& t)
{
    switch (frequency) {
    case SlackAutoSyncFrequency::off: return {};
    case SlackAutoSyncFrequency::hourly: return t.addSecs(3600);
    case SlackAutoSyncFrequency::daily: return t.addDays(1);
    case SlackAutoSyncFrequency::weekly: return t.addDays(7);
    case SlackAutoSyncFrequency::monthly: return t.addMonths(1); // the day is clamped to the month's last
    }
    return {};
}

std::optional<QDateTime> valid(const QDateTime& t)
{
    if (!t.isValid())
        return std::nullopt;
    return t;
}

// One word of an ExecStart line: quoted, with the characters systemd would
// read as an escape, a specifier or a variable doubled up.
QString execWord(const QString& word)
{
    QString out;
    out.reserve(word.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : word) {
        // A quote or backslash gets a backslash in front, while a percent or dollar sign is
        // written twice: the path /opt/a"b%c becomes "/opt/a\"b%%c" with its outer quotes.
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\');
        else if (c == QLatin1Char('%') || c == QLatin1Char('$'))
            out += c;
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

// A path a unit line can carry as it is: no line breaks or other control
// characters.
bool fitsOnUnitLine(const QString& path)
{
    // execWord passes control characters through unchanged, so a newline in the path would end the
    // ExecStart line early. This check has to come before the unit text is built.
    for (const QChar c : path)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

// A file that cannot be opened gives nothing rather than empty bytes. Either way it differs from
// the unit text, so updateRegistration writes it.
std::optional<QByteArray> readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

void runSystemctl(const QStringList& arguments)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    if (program.isEmpty())
        return;
    ProcessRunner::Limits limits;
    limits.timeoutMs = 30 * 1000;
    ProcessRunner::run(QStringList{program} + arguments, limits);
}

} // namespace

std::optional<QDateTime> slackAutoSyncNextDate(SlackAutoSyncFrequency frequency, const QDateTime& after)
{
    if (!after.isValid())
        return std::nullopt;
    return valid(advance(frequency, after.toLocalTime()));
}

std::optional<QDateTime> slackAutoSyncNextDate(SlackAutoSyncFrequency frequency, const QDateTime& after,
                                               const QTimeZone& zone)
{
    if (!after.isValid() || !zone.isValid())
        return std::nullopt;
    return valid(advance(frequency, after.toTimeZone(zone)));
}

// The two names must keep the same stem: the timer text has no Unit= line, and systemd then starts
// the service named like the timer.
const QString SlackScheduleLauncher::serviceName = QStringLiteral("korvane-slack-autosync.service");
const QString SlackScheduleLauncher::timerName = QStringLiteral("korvane-slack-autosync.timer");

SlackScheduleLauncher::SlackScheduleLauncher()
    : SlackScheduleLauncher(Setup{QCoreApplication::applicationFilePath(), defaultUnitFolder(), runSystemctl})
{
}

SlackScheduleLauncher::SlackScheduleLauncher(Setup setup) : m_setup(std::move(setup)) {}

// With Type=oneshot the service counts as starting until the process exits, so a timer that
// elapses during a long sync does not start a second one. There is no [Install] section because
// only the timer is enabled.
QByteArray SlackScheduleLauncher::serviceUnit(const QString& executable)
{
    const QString text = QStringLiteral("[Unit]\n"
                                        "Description=Korvane scheduled Slack sync\n"
                                        "\n"
                                        "[Service]\n"
                                        "Type=oneshot\n"
                                        "ExecStart=%1 --scheduled-slack-sync\n")
                             .arg(execWord(executable));
    return text.toUtf8();
}

// Changing any byte here makes existing timer files differ, so the next updateRegistration with a
// schedule rewrites them and runs systemctl again.
QByteArray SlackScheduleLauncher::timerUnit()
{
    // The first start 900 s after the timer comes up (at login or when
    // enabled), then 900 s after each start.
    return QByteArrayLiteral("[Unit]\n"
                             "Description=Start Korvane's scheduled Slack sync every 15 minutes\n"
                             "\n"
                             "[Timer]\n"
                             "OnActiveSec=900\n"
                             "OnUnitActiveSec=900\n"
                             "\n"
                             "[Install]\n"
                             "WantedBy=timers.target\n");
}

bool SlackScheduleLauncher::isInstalledExecutable(const QString& executable)
{
    if (executable.isEmpty())
        return false;
    const QFileInfo info(executable);
    // The canonical path is empty when the file does not exist or a link dangles, which counts as
    // not installed.
    const QString real = info.canonicalFilePath();
    if (real.isEmpty() || !QFileInfo(real).isFile())
        return false;
    // For /usr/bin/korvane the folder is /usr/bin, and /usr/share/korvane must then be a
    // directory.
    const QDir bin = QFileInfo(real).dir();
    if (bin.dirName() != QLatin1String("bin"))
        return false;
    return QFileInfo(QDir::cleanPath(bin.absolutePath() + QStringLiteral("/../share/korvane"))).isDir();
}

QString SlackScheduleLauncher::defaultUnitFolder()
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString base = !config.isEmpty() && QDir::isAbsolutePath(config)
                             ? QDir::cleanPath(config)
                             : QDir::cleanPath(Paths::homeFolder() + QStringLiteral("/.config"));
    return base + QStringLiteral("/systemd/user");
}

void SlackScheduleLauncher::updateRegistration(bool hasEnabledSchedules) const
{
    if (!isInstalledExecutable(m_setup.executable))
        return;
    // The unit gets the resolved path, the same one the installed check looked at, not the link
    // the program may have been started through.
    const QString executable = QFileInfo(m_setup.executable).canonicalFilePath();
    if (!fitsOnUnitLine(executable))
        return;
    const QDir folder(m_setup.unitFolder);
    const QString servicePath = folder.filePath(serviceName);
    const QString timerPath = folder.filePath(timerName);
    // An empty systemctl function is skipped, so the files are still written or removed without
    // any process being started.
    const auto systemctl = [this](QStringList arguments) {
        if (m_setup.systemctl)
            m_setup.systemctl(QStringList{QStringLiteral("--user")} + arguments);
    };

    if (!hasEnabledSchedules) {
        if (!QFileInfo::exists(servicePath) && !QFileInfo::exists(timerPath))
            return;
        // Disabling comes before the removal because systemctl reads the timer's [Install] section
        // to find the links to delete. The reload comes last, so the manager drops units whose
        // files are gone.
        systemctl({QStringLiteral("disable"), QStringLiteral("--now"), timerName});
        QFile::remove(timerPath);
        QFile::remove(servicePath);
        systemctl({QStringLiteral("daemon-reload")});
        return;
    }

    QDir().mkpath(m_setup.unitFolder);
    bool changed = false;
    const std::pair<QString, QByteArray> units[] = {{servicePath, serviceUnit(executable)},
                                                    {timerPath, timerUnit()}};
    // If the service is written but the timer fails, the next call finds the service equal and the
    // timer different, so changed is still set and the timer gets enabled.
    for (const auto& [path, bytes] : units) {
        if (readFile(path) == bytes)
            continue;
        // A unit that could not be written leaves the timer as it is; the
        // next call finds the difference again and retries.
        if (AtomicFile::write(path, bytes))
            return;
        changed = true;
    }
    if (!changed)
        return;
    // The manager has to read the new files before it is asked to enable and start the timer from
    // them.
    systemctl({QStringLiteral("daemon-reload")});
    systemctl({QStringLiteral("enable"), QStringLiteral("--now"), timerName});
}
