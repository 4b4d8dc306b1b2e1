// When a workspace's scheduled sync is due next, and the systemd user timer
// that starts Korvane headless (`--scheduled-slack-sync`) every 15 minutes
// while at least one workspace has a schedule, also when the application is
// not running.
#pragma once

#include "Model/Slack/SlackAutoSyncFrequency.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <optional>

// The next due moment after `after`: one hour later, or one calendar day,
// week or month later at the same wall-clock time in the user's local time
// (a day across a clock change lasts 23 or 25 hours; 31 January plus a month
// is the last day of February). Nothing for `off` or a date that cannot be
// formed.
std::optional<QDateTime> slackAutoSyncNextDate(SlackAutoSyncFrequency frequency, const QDateTime& after);
// The same with the calendar of `zone`.
std::optional<QDateTime> slackAutoSyncNextDate(SlackAutoSyncFrequency frequency, const QDateTime& after,
                                               const QTimeZone& zone);

// Keeps the two user units in step with the workspaces' schedules:
// "korvane-slack-autosync.service" runs the installed executable with
// `--scheduled-slack-sync`, "korvane-slack-autosync.timer" starts it every
// 900 s. Every step fails quietly; the next call repeats what is missing,
// since it compares against the files on disk.
class SlackScheduleLauncher {
public:
    // Runs `systemctl` with the given arguments and waits for it; its result
    // is not looked at.
    using Systemctl = std::function<void(const QStringList& arguments)>;

    struct Setup {
        // The program the service starts. Only an installed build registers
        // anything (see `isInstalledExecutable`).
        QString executable;
        // The user unit folder the files go to.
        QString unitFolder;
        Systemctl systemctl;
    };

    // The running program, `defaultUnitFolder()` and the real systemctl.
    SlackScheduleLauncher();
    explicit SlackScheduleLauncher(Setup setup);

    // `hasEnabledSchedules`: some stored workspace has a frequency other than
    // `off`. Enabled: writes whichever unit file differs from what this
    // launcher would write now (creating the folder), and only then runs
    // `daemon-reload` and `enable --now` of the timer; unchanged files change
    // nothing. Disabled: when either file exists, `disable --now` of the
    // timer, both files removed and `daemon-reload`. For a build that is not
    // installed, or an executable path a unit file cannot hold, nothing at all.
    void updateRegistration(bool hasEnabledSchedules) const;

    // The exact unit texts written for `executable`.
    static QByteArray serviceUnit(const QString& executable);
    static QByteArray timerUnit();

    // Installed: the executable sits in `<prefix>/bin/` and the same prefix
    // holds the packaged files in `share/korvane` (the layout an install
    // produces; a build tree's bin/ has no share/korvane beside it). Symbolic
    // links are resolved first.
    static bool isInstalledExecutable(const QString& executable);

    // $XDG_CONFIG_HOME/systemd/user (absolute values only), else
    // ~/.config/systemd/user.
    static QString defaultUnitFolder();

    static const QString serviceName; // "korvane-slack-autosync.service"
    static const QString timerName;   // "korvane-slack-autosync.timer"

private:
    Setup m_setup;
};
