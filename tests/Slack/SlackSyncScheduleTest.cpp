#include "Model/Slack/SlackSyncSchedule.h"
#include "tests/support/PinnedTimeZone.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using F = SlackAutoSyncFrequency;

QString iso(const std::optional<QDateTime>& t)
{
    return t ? t->toString(Qt::ISODateWithMs) : QStringLiteral("none");
}

const QByteArray kTimer = "[Unit]\n"
                          "Description=Start Korvane's scheduled Slack sync every 15 minutes\n"
                          "\n"
                          "[Timer]\n"
                          "OnActiveSec=900\n"
                          "OnUnitActiveSec=900\n"
                          "\n"
                          "[Install]\n"
                          "WantedBy=timers.target\n";

QByteArray serviceFor(const QString& execStartWord)
{
    return "[Unit]\n"
           "Description=Korvane scheduled Slack sync\n"
           "\n"
           "[Service]\n"
           "Type=oneshot\n"
           "ExecStart=" + execStartWord.toUtf8() + " --scheduled-slack-sync\n";
}

QString quoted(const QString& s) { return QStringLiteral("\"") + s + QStringLiteral("\""); }

std::string shown(const QList<QStringList>& calls)
{
    std::string out;
    for (const QStringList& c : calls)
        out += "[" + c.join(QLatin1Char(' ')).toStdString() + "] ";
    return out;
}

// An installed copy (<prefix>/bin/Korvane beside <prefix>/share/korvane), a
// build tree's copy (bin/Korvane with no share/korvane), the unit folder (not
// created yet) and the systemctl calls made.
struct SlackScheduleLauncherTest : ::testing::Test {
    QTemporaryDir dir;
    QString prefix, installed, buildTree, units;
    QList<QStringList> calls;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString root = QFileInfo(dir.path()).canonicalFilePath();
        prefix = root + QStringLiteral("/opt/korvane");
        installed = prefix + QStringLiteral("/bin/Korvane");
        buildTree = root + QStringLiteral("/src/build/bin/Korvane");
        units = root + QStringLiteral("/config/systemd/user");
        ASSERT_TRUE(QDir().mkpath(prefix + QStringLiteral("/share/korvane")));
        ASSERT_TRUE(writeFile(installed, "elf"));
        ASSERT_TRUE(writeFile(buildTree, "elf"));
    }

    SlackScheduleLauncher launcher(const QString& executable)
    {
        return SlackScheduleLauncher({executable, units, [this](const QStringList& a) { calls << a; }});
    }
    QString service() const { return units + QStringLiteral("/korvane-slack-autosync.service"); }
    QString timer() const { return units + QStringLiteral("/korvane-slack-autosync.timer"); }
};

const QStringList kReload{"--user", "daemon-reload"};
const QStringList kEnable{"--user", "enable", "--now", "korvane-slack-autosync.timer"};
const QStringList kDisable{"--user", "disable", "--now", "korvane-slack-autosync.timer"};

} // namespace

TEST(SlackAutoSyncNextDate, AddsCalendarUnitsInTheGivenZone)
{
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    const auto at = [&](int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi), berlin); };
    struct Case {
        const char* what;
        F frequency;
        QDateTime after, want;
        qint64 seconds; // elapsed, to show a clock change is honoured
    };
    const Case cases[] = {
        {"hourly", F::hourly, at(2026, 5, 4, 10, 15), at(2026, 5, 4, 11, 15), 3600},
        {"hourly over the spring gap", F::hourly, at(2026, 3, 29, 1, 30), at(2026, 3, 29, 3, 30), 3600},
        {"daily", F::daily, at(2026, 5, 4, 10, 15), at(2026, 5, 5, 10, 15), 86400},
        {"daily into the new year", F::daily, at(2026, 12, 31, 23, 45), at(2027, 1, 1, 23, 45), 86400},
        {"daily over the spring change", F::daily, at(2026, 3, 28, 12, 0), at(2026, 3, 29, 12, 0), 23 * 3600},
        {"daily over the autumn change", F::daily, at(2026, 10, 24, 12, 0), at(2026, 10, 25, 12, 0), 25 * 3600},
        {"weekly over the spring change", F::weekly, at(2026, 3, 25, 8, 0), at(2026, 4, 1, 8, 0), 7 * 86400 - 3600},
        {"monthly", F::monthly, at(2026, 4, 15, 9, 0), at(2026, 5, 15, 9, 0), 30 * 86400},
        {"monthly from 31 January", F::monthly, at(2026, 1, 31, 18, 20), at(2026, 2, 28, 18, 20), 28 * 86400},
        {"monthly from 31 January, leap year", F::monthly, at(2028, 1, 31, 18, 20), at(2028, 2, 29, 18, 20),
         29 * 86400},
        {"monthly from 31 March", F::monthly, at(2026, 3, 31, 7, 0), at(2026, 4, 30, 7, 0), 30 * 86400},
        {"monthly into the new year", F::monthly, at(2026, 12, 31, 7, 0), at(2027, 1, 31, 7, 0), 31 * 86400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto next = slackAutoSyncNextDate(c.frequency, c.after, berlin);
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(*next, c.want) << iso(next).toStdString();
        EXPECT_EQ(next->toTimeZone(berlin).time(), c.want.time());
        EXPECT_EQ(c.after.secsTo(*next), c.seconds);
    }
    // A moment given in another zone is read in the calendar's zone: 23:30
    // UTC on 31 January is already 1 February in Berlin.
    const QDateTime utc(QDate(2026, 1, 31), QTime(23, 30), Qt::UTC);
    EXPECT_EQ(slackAutoSyncNextDate(F::monthly, utc, berlin), at(2026, 3, 1, 0, 30));
}

TEST(SlackAutoSyncNextDate, OffAndUnformableDatesGiveNone)
{
    const QTimeZone berlin("Europe/Berlin");
    const QDateTime t(QDate(2026, 1, 31), QTime(12, 0), berlin);
    EXPECT_EQ(slackAutoSyncNextDate(F::off, t, berlin), std::nullopt);
    EXPECT_EQ(slackAutoSyncNextDate(F::off, t), std::nullopt);
    EXPECT_EQ(slackAutoSyncNextDate(F::daily, QDateTime(), berlin), std::nullopt);
    EXPECT_EQ(slackAutoSyncNextDate(F::daily, QDateTime()), std::nullopt);
    EXPECT_EQ(slackAutoSyncNextDate(F::daily, t, QTimeZone("No/Such_Zone")), std::nullopt);
}

TEST(SlackAutoSyncNextDate, UsesTheLocalCalendarByDefault)
{
    PinnedTimeZone zone("America/New_York");
    const auto local = [](int y, int mo, int d, int h) { return QDateTime(QDate(y, mo, d), QTime(h, 0), Qt::LocalTime); };
    // 10 March 2024 has 23 hours in New York; 3 November 25.
    const auto spring = slackAutoSyncNextDate(F::daily, local(2024, 3, 9, 21));
    const auto autumn = slackAutoSyncNextDate(F::weekly, local(2024, 10, 30, 21));
    const auto month = slackAutoSyncNextDate(F::monthly, local(2024, 1, 31, 21));
    EXPECT_EQ(spring, local(2024, 3, 10, 21));
    EXPECT_EQ(local(2024, 3, 9, 21).secsTo(*spring), 23 * 3600);
    EXPECT_EQ(autumn, local(2024, 11, 6, 21));
    EXPECT_EQ(local(2024, 10, 30, 21).secsTo(*autumn), 7 * 86400 + 3600);
    EXPECT_EQ(month, local(2024, 2, 29, 21));
    // A UTC moment is taken in the local calendar: 02:00 UTC on 1 March is
    // still 29 February (21:00) in New York.
    EXPECT_EQ(slackAutoSyncNextDate(F::monthly, QDateTime(QDate(2024, 3, 1), QTime(2, 0), Qt::UTC)),
              local(2024, 3, 29, 21));
}

TEST_F(SlackScheduleLauncherTest, EnablingWritesBothUnitsAndStartsTheTimer)
{
    launcher(installed).updateRegistration(true);

    EXPECT_EQ(readAll(service()), serviceFor(quoted(installed)));
    EXPECT_EQ(readAll(timer()), kTimer);
    EXPECT_EQ(calls, (QList<QStringList>{kReload, kEnable}));

    // Nothing differs from what would be written now: no write, no call.
    calls.clear();
    const QDateTime written = QFileInfo(service()).lastModified();
    launcher(installed).updateRegistration(true);
    EXPECT_TRUE(calls.isEmpty()) << shown(calls);
    EXPECT_EQ(QFileInfo(service()).lastModified(), written);
}

TEST_F(SlackScheduleLauncherTest, AUnitThatDiffersIsRewrittenAndReRegistered)
{
    launcher(installed).updateRegistration(true);
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"timer edited by hand", [&] { ASSERT_TRUE(writeFile(timer(), "[Timer]\nOnActiveSec=60\n")); }},
        {"timer deleted", [&] { QFile::remove(timer()); }},
        {"service left by a copy installed elsewhere",
         [&] { ASSERT_TRUE(writeFile(service(), serviceFor(QStringLiteral("\"/usr/bin/Korvane\"")))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        calls.clear();
        launcher(installed).updateRegistration(true);
        EXPECT_EQ(readAll(service()), serviceFor(quoted(installed)));
        EXPECT_EQ(readAll(timer()), kTimer);
        EXPECT_EQ(calls, (QList<QStringList>{kReload, kEnable}));
    }
}

TEST_F(SlackScheduleLauncherTest, ExecStartQuotesWhatSystemdWouldReadAsSyntax)
{
    // Spaces split words, % starts a specifier, $ a variable, \ and " escapes.
    const QString odd = dir.path() + QStringLiteral("/my apps/100% \"$HOME\\x\"");
    ASSERT_TRUE(QDir().mkpath(odd + QStringLiteral("/share/korvane")));
    ASSERT_TRUE(writeFile(odd + QStringLiteral("/bin/Korvane"), "elf"));
    const QString real = QFileInfo(odd + QStringLiteral("/bin/Korvane")).canonicalFilePath();

    launcher(odd + QStringLiteral("/bin/Korvane")).updateRegistration(true);

    QString word = real;
    word.replace(QStringLiteral("\\"), QStringLiteral("\\\\"))
        .replace(QStringLiteral("\""), QStringLiteral("\\\""))
        .replace(QStringLiteral("%"), QStringLiteral("%%"))
        .replace(QStringLiteral("$"), QStringLiteral("$$"));
    EXPECT_EQ(readAll(service()), serviceFor(quoted(word)));
    EXPECT_TRUE(readAll(service()).contains("/my apps/100%% \\\"$$HOME\\\\x\\\"/bin/Korvane\""));

    // A line break in the path cannot go into a unit line at all.
    calls.clear();
    QFile::remove(service());
    const QString broken = dir.path() + QStringLiteral("/line\nbreak");
    ASSERT_TRUE(QDir().mkpath(broken + QStringLiteral("/share/korvane")));
    ASSERT_TRUE(writeFile(broken + QStringLiteral("/bin/Korvane"), "elf"));
    launcher(broken + QStringLiteral("/bin/Korvane")).updateRegistration(true);
    EXPECT_FALSE(QFileInfo::exists(service()));
    EXPECT_TRUE(calls.isEmpty()) << shown(calls);
}

TEST_F(SlackScheduleLauncherTest, DisablingStopsTheTimerAndRemovesBothUnits)
{
    launcher(installed).updateRegistration(true);
    calls.clear();

    launcher(installed).updateRegistration(false);
    EXPECT_EQ(calls, (QList<QStringList>{kDisable, kReload}));
    EXPECT_FALSE(QFileInfo::exists(service()));
    EXPECT_FALSE(QFileInfo::exists(timer()));
    EXPECT_TRUE(QFileInfo(units).isDir()); // the folder is the user's, it stays

    // Nothing registered any more: a second call does nothing.
    calls.clear();
    launcher(installed).updateRegistration(false);
    EXPECT_TRUE(calls.isEmpty()) << shown(calls);

    // Half a registration left behind (only the timer) is still taken down.
    ASSERT_TRUE(writeFile(timer(), kTimer));
    launcher(installed).updateRegistration(false);
    EXPECT_EQ(calls, (QList<QStringList>{kDisable, kReload}));
    EXPECT_FALSE(QFileInfo::exists(timer()));
}

TEST_F(SlackScheduleLauncherTest, ABuildThatIsNotInstalledTouchesNothing)
{
    const QString noPrefix = dir.path() + QStringLiteral("/loose/Korvane"); // not in a bin/ folder
    ASSERT_TRUE(writeFile(noPrefix, "elf"));
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/loose/share/korvane")));
    const QString notThere = prefix + QStringLiteral("/bin/Gone");
    for (const QString& exe : {buildTree, noPrefix, notThere, QString()}) {
        SCOPED_TRACE(exe.toStdString());
        EXPECT_FALSE(SlackScheduleLauncher::isInstalledExecutable(exe));
        launcher(exe).updateRegistration(true);
        EXPECT_FALSE(QFileInfo::exists(units));
        EXPECT_TRUE(calls.isEmpty()) << shown(calls);
    }

    // Units an installed copy registered stay when a development build runs
    // with schedules turned off.
    launcher(installed).updateRegistration(true);
    calls.clear();
    launcher(buildTree).updateRegistration(false);
    EXPECT_TRUE(calls.isEmpty()) << shown(calls);
    EXPECT_TRUE(QFileInfo::exists(service()));
    EXPECT_TRUE(QFileInfo::exists(timer()));
}

TEST_F(SlackScheduleLauncherTest, ALinkToTheInstalledProgramCountsAsInstalled)
{
    const QString link = dir.path() + QStringLiteral("/home/.local/bin/korvane");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(link).path()));
    ASSERT_TRUE(QFile::link(installed, link));
    EXPECT_TRUE(SlackScheduleLauncher::isInstalledExecutable(link));
    launcher(link).updateRegistration(true);
    EXPECT_EQ(readAll(service()), serviceFor(quoted(installed))); // the real program, not the link
}

TEST(SlackScheduleLauncherFolder, UnitFolderFollowsXdgConfigHome)
{
    TempHome home;
    EXPECT_EQ(SlackScheduleLauncher::defaultUnitFolder(), home.configHome() + QStringLiteral("/systemd/user"));
    qputenv("XDG_CONFIG_HOME", "relative/config"); // only absolute values count
    EXPECT_EQ(SlackScheduleLauncher::defaultUnitFolder(), home.configHome() + QStringLiteral("/systemd/user"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.root() + QStringLiteral("/cfg/")));
    EXPECT_EQ(SlackScheduleLauncher::defaultUnitFolder(), home.root() + QStringLiteral("/cfg/systemd/user"));
}
