// The Slack views' texts and lists: the workspace rows of the Slack section
// (summary, progress, error lines), the channel picker's search, counts and
// auto-sync line, the relative dates they use, and the date filter's
// arithmetic. The lists are read through a Slack state whose published
// values are set as the operations would set them.
#include "Model/Slack/SlackDateFilter.h"
#include "Model/Slack/SlackRelativeDate.h"
#include "Model/Slack/SlackViewModels.h"
#include "tests/Slack/SlackStateFixture.h"
#include "tests/support/PinnedLocale.h"
#include "tests/support/PinnedTimeZone.h"
#include "tests/Slack/SlackSamples.h"

namespace {

using SlackSamples::channel;
using SlackSamples::connection;

QDateTime localTime(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s), Qt::LocalTime);
}

SlackWorkspaceSettings workspace(const QString& teamID, const QString& name, int selected = 0)
{
    SlackWorkspaceSettings w;
    w.teamID = teamID;
    w.teamName = name;
    for (int i = 0; i < selected; ++i)
        w.selectedChannelIDs.insert(QStringLiteral("C%1").arg(i));
    return w;
}

QVariant cell(QAbstractListModel& model, int row, int role) { return model.data(model.index(row), role); }

} // namespace

// ---- Relative dates ----

TEST(SlackRelativeDate, LargestWholeUnitBeforeOrAfterNow)
{
    PinnedTimeZone zone("Europe/Berlin");
    using S = SlackRelativeDate::Style;
    const QDateTime now = localTime(2026, 3, 10, 9, 30);
    struct Case {
        QDateTime date;
        QString abbreviated, full;
    };
    const Case cases[] = {
        {now, "now", "now"},
        {now.addMSecs(-400), "now", "now"},
        {now.addSecs(-1), "1 sec. ago", "1 second ago"},
        {now.addSecs(-59), "59 sec. ago", "59 seconds ago"},
        {now.addSecs(-5 * 60 - 30), "5 min. ago", "5 minutes ago"},
        {now.addSecs(60), "in 1 min.", "in 1 minute"},
        {now.addSecs(2 * 3600 + 59 * 60), "in 2 hr.", "in 2 hours"},
        {now.addSecs(-3600), "1 hr. ago", "1 hour ago"},
        {now.addDays(-1), "1 day ago", "1 day ago"},
        {now.addDays(3), "in 3 days", "in 3 days"},
        {now.addDays(-13), "1 wk. ago", "1 week ago"},
        {now.addDays(21), "in 3 wk.", "in 3 weeks"},
        // Months and years are calendar ones: 10 Feb → 10 Mar is one month.
        {localTime(2026, 2, 10, 9, 30), "1 mo. ago", "1 month ago"},
        {localTime(2026, 2, 10, 9, 31), "3 wk. ago", "3 weeks ago"},
        {localTime(2025, 3, 10, 9, 30), "1 yr. ago", "1 year ago"},
        {localTime(2029, 1, 1), "in 2 yr.", "in 2 years"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SlackRelativeDate::format(c.date, now, S::abbreviated), c.abbreviated) << c.date.toString().toStdString();
        EXPECT_EQ(SlackRelativeDate::format(c.date, now, S::full), c.full) << c.date.toString().toStdString();
    }
    EXPECT_EQ(SlackRelativeDate::format(QDateTime(), now, S::full), QString());
}

TEST(SlackRelativeDate, ADayAcrossAClockChangeIsStillADay)
{
    PinnedTimeZone zone("Europe/Berlin");
    // 29 March 2026 has 23 hours in Berlin.
    const QDateTime now = localTime(2026, 3, 30, 12);
    EXPECT_EQ(SlackRelativeDate::format(localTime(2026, 3, 29, 12), now, SlackRelativeDate::Style::full), "1 day ago");
    EXPECT_EQ(SlackRelativeDate::format(localTime(2026, 3, 29, 12, 1), now, SlackRelativeDate::Style::full),
              "23 hours ago");
}

// ---- Date filter arithmetic ----

TEST(SlackDateFilter, YearsRunFromNextYearDownTo2000)
{
    const QList<int> years = SlackDateFilter::years(localTime(2026, 7, 1));
    ASSERT_EQ(years.size(), 28);
    EXPECT_EQ(years.first(), 2027);
    EXPECT_EQ(years[1], 2026);
    EXPECT_EQ(years.last(), 2000);

    // A stored year outside the list shows no choice.
    const QDateTime now = localTime(2026, 7, 1);
    EXPECT_EQ(SlackDateFilter::yearIndex(localTime(2027, 12, 31), now), 0);
    EXPECT_EQ(SlackDateFilter::yearIndex(localTime(2000, 1, 1), now), 27);
    EXPECT_EQ(SlackDateFilter::yearIndex(localTime(1999, 12, 31, 23), now), -1);
    EXPECT_EQ(SlackDateFilter::yearIndex(localTime(2028, 1, 1), now), -1);
    EXPECT_EQ(SlackDateFilter::yearIndex(QDateTime(), now), -1);
}

TEST(SlackDateFilter, MenuChoicesRebuildTheDateAtMidnight)
{
    PinnedTimeZone zone("Europe/Berlin");
    using F = std::function<std::optional<QDateTime>()>;
    struct Case {
        const char* what;
        F choice;
        std::optional<QDateTime> want;
    };
    const QDateTime may15 = localTime(2024, 5, 15, 14, 30);
    const QDateTime mar31 = localTime(2023, 3, 31, 18);
    const Case cases[] = {
        {"year menu keeps month and day", [&] { return SlackDateFilter::withYear(may15, 2023); }, localTime(2023, 5, 15)},
        {"29 February in a common year cannot be formed",
         [&] { return SlackDateFilter::withYear(localTime(2024, 2, 29, 8), 2023); }, std::nullopt},
        {"29 February in a leap year", [&] { return SlackDateFilter::withYear(localTime(2024, 2, 29, 8), 2020); },
         localTime(2020, 2, 29)},
        {"month menu: day 1 of the month", [&] { return SlackDateFilter::withMonth(mar31, 2); }, localTime(2023, 2, 1)},
        {"month menu: month 13 cannot be formed", [&] { return SlackDateFilter::withMonth(mar31, 13); }, std::nullopt},
        {"year menu of the month picker: day 1", [&] { return SlackDateFilter::withMonthYear(mar31, 2021); },
         localTime(2021, 3, 1)},
        {"day field keeps the time of day", [&] { return SlackDateFilter::withDay(may15, 2022, 8, 9); },
         localTime(2022, 8, 9, 14, 30)},
        {"day field: 31 into February is its last day", [&] { return SlackDateFilter::withDay(mar31, 2024, 2, 31); },
         localTime(2024, 2, 29, 18)},
        {"no date, no choice", [&] { return SlackDateFilter::withYear(QDateTime(), 2020); }, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.choice(), c.want) << c.what;

    // The QML forms answer undefined for "nothing".
    SlackDateFilter filter;
    EXPECT_FALSE(filter.monthChoice(mar31, 0).isValid());
    EXPECT_EQ(filter.monthChoice(mar31, 2).toDateTime(), localTime(2023, 2, 1));
    EXPECT_EQ(SlackDateFilter::daysInMonth(2024, 2), 29);
}

TEST(SlackDateFilter, MonthNamesComeFromTheLocale)
{
    PinnedLocale english;
    const QStringList names = SlackDateFilter::monthNames();
    ASSERT_EQ(names.size(), 12);
    EXPECT_EQ(names.first(), "January");
    EXPECT_EQ(names.last(), "December");
    EXPECT_EQ(SlackDateFilter::monthNames(true)[1], "Feb");
}

// ---- Workspace rows ----

TEST(SlackWorkspaceRowTexts, SummaryLine)
{
    const QDateTime now = localTime(2026, 3, 10, 9, 30);
    struct Case {
        int selected;
        std::optional<QDateTime> lastSync;
        SlackAutoSyncFrequency frequency;
        std::optional<QDateTime> next;
        QString want;
    };
    using Fr = SlackAutoSyncFrequency;
    const Case cases[] = {
        {3, std::nullopt, Fr::off, std::nullopt, "3 conversations · not synced yet"},
        {1, std::nullopt, Fr::off, std::nullopt, "1 conversation · not synced yet"},
        {0, std::nullopt, Fr::off, std::nullopt, "0 conversations · not synced yet"},
        {2, now.addSecs(-5 * 60), Fr::hourly, now.addSecs(2 * 3600), "2 conversations · synced 5 min. ago · next in 2 hr."},
        // Off, or without a next date: no next part.
        {2, now.addDays(-2), Fr::off, now.addSecs(3600), "2 conversations · synced 2 days ago"},
        {2, now.addDays(-2), Fr::daily, std::nullopt, "2 conversations · synced 2 days ago"},
        {4, std::nullopt, Fr::weekly, now.addDays(7), "4 conversations · not synced yet · next in 1 wk."},
    };
    for (const Case& c : cases) {
        SlackWorkspaceSettings w = workspace("T1", "Acme", c.selected);
        w.lastSync = c.lastSync;
        w.autoSyncFrequency = c.frequency;
        w.nextSyncAt = c.next;
        EXPECT_EQ(SlackWorkspaceRows::summaryLine(w, now), c.want);
    }
}

TEST(SlackWorkspaceRowTexts, ByteLineAndBar)
{
    struct Case {
        SlackSyncProgress progress;
        QString bytes;
        double fraction;
    };
    const Case cases[] = {
        {{1, 4, "a", 1572864, 3145728}, "1.5 MB downloaded · 3.0 MB selected", 0.25},
        {{0, 0, "listing", 0, 0}, "0.0 MB downloaded · 0.0 MB selected", 0.0},       // no files yet: empty bar
        {{7, 5, "b", -20, -1048576}, "0.0 MB downloaded · 0.0 MB selected", 1.0},     // negatives, more done than total
        {{-3, 10, "c", 104857, 10485760}, "0.1 MB downloaded · 10.0 MB selected", 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SlackWorkspaceRows::byteLine(c.progress), c.bytes);
        EXPECT_DOUBLE_EQ(SlackWorkspaceRows::fraction(c.progress), c.fraction);
    }
}

TEST_F(SlackStateTest, WorkspaceRowsFollowThePublishedState)
{
    SlackState& st = make();
    SlackWorkspaceRows& rows = *st.workspaceRows();
    EXPECT_EQ(rows.count(), 0);

    SlackWorkspaceSettings acme = workspace("T1", "Acme", 3);
    acme.autoSyncFrequency = SlackAutoSyncFrequency::daily;
    acme.lastAutoSyncError = QStringLiteral("Slack: the scheduled sync failed");
    SlackWorkspaceSettings beta = workspace("T2", "beta", 1);
    beta.lastAutoSyncError = QStringLiteral("stored error");
    SlackWorkspaceSettings gamma = workspace("T3", "Gamma", 0);
    st.setConnections({{"T1", connection("T1", "Acme")}, {"T2", connection("T2", "beta")}, {"T3", connection("T3", "Gamma")}});
    st.setWorkspaces({{"T1", acme}, {"T2", beta}, {"T3", gamma}});
    ASSERT_EQ(rows.count(), 3);

    using R = SlackWorkspaceRows;
    // In name order; nothing runs: the frequency pill and the summary line.
    EXPECT_EQ(cell(rows, 0, R::TeamNameRole), "Acme");
    EXPECT_EQ(cell(rows, 0, R::PillTextRole), "Daily");
    EXPECT_EQ(cell(rows, 0, R::SummaryLineRole), "3 conversations · not synced yet");
    EXPECT_EQ(cell(rows, 0, R::ErrorTextRole), "Slack: the scheduled sync failed");
    EXPECT_EQ(cell(rows, 2, R::PillTextRole), "Off");
    EXPECT_EQ(cell(rows, 2, R::SelectedCountRole), 0);
    EXPECT_EQ(cell(rows, 2, R::ErrorTextRole), "");

    // Acme syncs with a report, beta syncs without one yet, and beta's run
    // failed before: the run's error hides the stored one.
    st.setSyncingTeams({"T1", "T2"});
    st.setSyncProgressByTeam({{"T1", SlackSyncProgress{2, 8, "Downloading report.pdf", 2097152, 8388608}}});
    st.setSyncErrorsByTeam({{"T2", "Slack: request failed 500"}, {"T3", "  "}});
    EXPECT_EQ(cell(rows, 0, R::PillTextRole), "Syncing");
    EXPECT_TRUE(cell(rows, 0, R::HasProgressRole).toBool());
    EXPECT_EQ(cell(rows, 0, R::ProgressMessageRole), "Downloading report.pdf");
    EXPECT_EQ(cell(rows, 0, R::ByteLineRole), "2.0 MB downloaded · 8.0 MB selected");
    EXPECT_DOUBLE_EQ(cell(rows, 0, R::FractionRole).toDouble(), 0.25);
    EXPECT_EQ(cell(rows, 1, R::PillTextRole), "Syncing");
    EXPECT_FALSE(cell(rows, 1, R::HasProgressRole).toBool());
    EXPECT_EQ(cell(rows, 1, R::SummaryLineRole), "1 conversation · not synced yet");
    EXPECT_EQ(cell(rows, 1, R::ErrorTextRole), "Slack: request failed 500");
    EXPECT_EQ(cell(rows, 2, R::ErrorTextRole), ""); // a blank error is none

    // A report left over after the run ended shows nothing.
    st.setSyncingTeams({});
    EXPECT_FALSE(cell(rows, 0, R::HasProgressRole).toBool());
    EXPECT_EQ(cell(rows, 0, R::PillTextRole), "Daily");

    st.setLoadingTeams({"T3"});
    EXPECT_TRUE(cell(rows, 2, R::LoadingRole).toBool());
}

// ---- Channel picker ----

class SlackPickerRowsTest : public SlackStateTest {
protected:
    SlackState& open(QList<SlackChannel> channels, QSet<QString> selected = {})
    {
        SlackState& st = make();
        SlackWorkspaceSettings w = workspace("T1", "Acme");
        w.selectedChannelIDs = selected;
        st.setConnections({{"T1", connection("T1", "Acme")}});
        st.setWorkspaces({{"T1", w}});
        st.setChannelsByTeam({{"T1", channels}});
        st.setPickerTeamID("T1");
        return st;
    }
    QStringList listedNames(SlackChannelRows& rows)
    {
        QStringList out;
        for (int i = 0; i < rows.rowCount(); ++i)
            out << cell(rows, i, SlackChannelRows::NameRole).toString();
        return out;
    }

    const QList<SlackChannel> all{
        channel("C1", "general", SlackConversationKind::publicChannel),
        channel("C2", "design-team", SlackConversationKind::privateChannel),
        channel("D1", "Ada Lovelace", SlackConversationKind::directMessage),
        channel("G1", "ada, bob, eve", SlackConversationKind::groupDirectMessage),
        channel("C3", "old-launch", SlackConversationKind::publicChannel, true),
    };
};

TEST_F(SlackPickerRowsTest, SearchMatchesNamesKindWordsAndArchived)
{
    SlackState& st = open(all);
    SlackChannelRows& rows = *st.pickerChannels();
    struct Case {
        QString search;
        QStringList want;
    };
    const Case cases[] = {
        {"", {"general", "design-team", "Ada Lovelace", "ada, bob, eve", "old-launch"}},
        {"dm", {"Ada Lovelace", "ada, bob, eve"}},
        {"channel", {"general", "design-team", "old-launch"}},
        {"private", {"design-team"}},
        {"arch", {"old-launch"}},
        {"ADA", {"Ada Lovelace", "ada, bob, eve"}},
        {"  gen  ", {"general"}},
        // Only spaces: nothing is filtered out.
        {"   ", {"general", "design-team", "Ada Lovelace", "ada, bob, eve", "old-launch"}},
        {"zebra", {}},
    };
    for (const Case& c : cases) {
        rows.setSearch(c.search);
        EXPECT_EQ(listedNames(rows), c.want) << c.search.toStdString();
        EXPECT_EQ(rows.listedIDs().size(), c.want.size());
        // No match is an empty list, not an empty workspace.
        EXPECT_FALSE(rows.listEmpty());
    }
}

TEST_F(SlackPickerRowsTest, RowsCarryKindSymbolBadgeAndSelection)
{
    SlackState& st = open(all, {"C2", "G1"});
    SlackChannelRows& rows = *st.pickerChannels();
    using R = SlackChannelRows;
    const QStringList symbols{"number", "lock.fill", "person.crop.circle.fill", "person.2.fill", "number"};
    const QStringList badges{"", "PRIVATE", "DM", "GROUP DM", ""};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(cell(rows, i, R::KindSymbolRole), symbols[i]);
        EXPECT_EQ(cell(rows, i, R::BadgeRole), badges[i]);
    }
    EXPECT_TRUE(cell(rows, 4, R::ArchivedRole).toBool());
    EXPECT_FALSE(cell(rows, 0, R::ArchivedRole).toBool());
    EXPECT_TRUE(cell(rows, 1, R::SelectedRole).toBool());
    EXPECT_FALSE(cell(rows, 0, R::SelectedRole).toBool());

    // A selection change redraws the row in place.
    int resets = 0, changes = 0;
    QObject::connect(&rows, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(&rows, &QAbstractItemModel::dataChanged, [&] { ++changes; });
    SlackState::Workspaces ws = st.workspaces();
    ws["T1"].selectedChannelIDs.insert("C1");
    st.setWorkspaces(ws);
    EXPECT_TRUE(cell(rows, 0, R::SelectedRole).toBool());
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(changes, 1);
}

TEST_F(SlackPickerRowsTest, CountsTextAndTheListedIdsForAllAndNone)
{
    SlackState& st = open(all, {"C1", "D1"});
    SlackChannelRows& rows = *st.pickerChannels();
    EXPECT_EQ(rows.countsText(), "2 of 5 selected");
    EXPECT_FALSE(rows.searching());

    rows.setSearch("dm");
    EXPECT_EQ(rows.countsText(), "2 matches · 2 selected");
    // "All" and "None" act on what is listed.
    EXPECT_EQ(rows.listedIDs(), (QStringList{"D1", "G1"}));

    rows.setSearch("   ");
    EXPECT_TRUE(rows.searching());
    EXPECT_EQ(rows.countsText(), "5 matches · 2 selected");

    rows.setSearch("nothing like it");
    EXPECT_EQ(rows.countsText(), "0 matches · 2 selected");
    EXPECT_TRUE(rows.listedIDs().isEmpty());
    EXPECT_FALSE(rows.listEmpty());
}

TEST_F(SlackPickerRowsTest, AnEmptyWorkspaceListIsEmptyWhateverTheSearch)
{
    SlackState& st = open({});
    SlackChannelRows& rows = *st.pickerChannels();
    EXPECT_TRUE(rows.listEmpty());
    EXPECT_EQ(rows.countsText(), "0 of 0 selected");
    rows.setSearch("x");
    EXPECT_TRUE(rows.listEmpty());

    // Loading and the last error belong to the picker's workspace only.
    st.setLoadingTeams({"T9"});
    st.setSyncErrorsByTeam({{"T9", "other"}});
    EXPECT_FALSE(rows.loading());
    EXPECT_EQ(rows.syncError(), "");
    st.setLoadingTeams({"T1"});
    st.setSyncErrorsByTeam({{"T1", "Slack: missing_scope"}});
    EXPECT_TRUE(rows.loading());
    EXPECT_EQ(rows.syncError(), "Slack: missing_scope");
}

TEST_F(SlackPickerRowsTest, AutoSyncCaption)
{
    const QDateTime at = localTime(2026, 3, 10, 9, 30);
    struct Case {
        bool settings;
        SlackAutoSyncFrequency frequency;
        std::optional<QDateTime> last, next;
        QString want;
    };
    using Fr = SlackAutoSyncFrequency;
    const Case cases[] = {
        {false, Fr::hourly, std::nullopt, std::nullopt, "Run automatically even when Korvane is closed."},
        {true, Fr::off, at.addSecs(-60), at.addSecs(60), "Run automatically even when Korvane is closed."},
        {true, Fr::daily, std::nullopt, std::nullopt, "Schedule will start after saving."},
        {true, Fr::daily, at.addSecs(-3 * 3600), std::nullopt, "Last ran 3 hours ago"},
        {true, Fr::weekly, std::nullopt, at.addDays(2), "next in 2 days"},
        {true, Fr::hourly, at.addSecs(-5 * 60), at.addSecs(55 * 60), "Last ran 5 minutes ago · next in 55 minutes"},
    };
    for (const Case& c : cases) {
        SlackWorkspaceSettings w = workspace("T1", "Acme");
        w.autoSyncFrequency = c.frequency;
        w.lastAutoSyncAt = c.last;
        w.nextSyncAt = c.next;
        EXPECT_EQ(SlackChannelRows::autoSyncCaptionFor(c.settings ? &w : nullptr, at), c.want);
    }

    // Through the state, at the state's clock.
    now = at;
    SlackState& st = open(all);
    SlackState::Workspaces ws = st.workspaces();
    ws["T1"].autoSyncFrequency = Fr::hourly;
    ws["T1"].nextSyncAt = at.addSecs(3600);
    st.setWorkspaces(ws);
    EXPECT_EQ(st.pickerChannels()->autoSyncCaption(), "next in 1 hour");
    st.setPickerTeamID("T-unknown");
    EXPECT_EQ(st.pickerChannels()->autoSyncCaption(), "Run automatically even when Korvane is closed.");
    EXPECT_EQ(st.pickerChannels()->countsText(), "0 of 0 selected");
}
