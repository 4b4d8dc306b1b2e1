// The Slack section of the Sources screen and the Slack channel picker inside
// the main window, over a Slack state whose published values are set as its
// operations would set them: no workspace, one, two (one syncing with its
// progress, one whose sync failed), a sign-in waiting for the browser, and
// the picker of a workspace with conversations of every kind, with and
// without a download folder, loading, empty, and with each date precision.
// Light and dark, wide and narrow; set KORVANE_SHOTS_DIR to keep the
// screenshots.
#include "tests/Shell/ShellWindowFixture.h"

#include "Model/Slack/SlackAccounts.h"
#include "Model/Slack/SlackMapEdits.h"
#include "Model/Slack/SlackState.h"
#include "tests/support/PinnedLocale.h"
#include "tests/Slack/SlackSamples.h"

#include <QAccessible>
#include <QTest>

namespace {

using SlackSamples::channel;
using SlackSamples::connection;

// The start-up readers answering with the test's workspaces, so a reload of
// the Slack state finds what the test published.
struct ShownSlack : SlackAccounts {
    SlackState::Connections connections;
    SlackState::Workspaces workspaces;
    QVariantMap loadConnections() override { return SlackMapEdits::variantValues(connections); }
    QVariantMap loadWorkspaces(const QVariantMap&, const Settings&) override
    {
        return SlackMapEdits::variantValues(workspaces);
    }
};

// Every visible text under `from`, in tree order.
QStringList visibleTextsUnder(QQuickItem* from)
{
    QStringList out;
    if (!from || !from->isVisible())
        return out;
    if (from->inherits("QQuickText") && !from->property("text").toString().isEmpty())
        out << from->property("text").toString();
    for (QQuickItem* c : from->childItems())
        out << visibleTextsUnder(c);
    return out;
}

} // namespace

class SlackSectionScreenTest : public ShellWindowTest {
protected:
    void SetUp() override
    {
        ShellWindowTest::SetUp();
        adjustServices = [this](AppServices& s) { s.slack = accounts; };
    }

    SlackState& slack() { return *state->slack(); }

    QQuickWindow* openSources(const QString& scheme)
    {
        QQuickWindow* w = openOnScreen("locations", scheme);
        if (!w)
            return nullptr;
        settle(200);
        return w;
    }

    // Publishes the workspaces (and their connections) as connected.
    void connect(const QList<SlackWorkspaceSettings>& list)
    {
        accounts->connections.clear();
        accounts->workspaces.clear();
        for (const SlackWorkspaceSettings& w : list) {
            accounts->connections.insert(w.teamID, connection(w.teamID, w.teamName));
            accounts->workspaces.insert(w.teamID, w);
        }
        slack().setConnections(accounts->connections);
        slack().setWorkspaces(accounts->workspaces);
        settle(100);
    }

    static SlackWorkspaceSettings workspace(const QString& teamID, const QString& name, int selected)
    {
        SlackWorkspaceSettings w;
        w.teamID = teamID;
        w.teamName = name;
        for (int i = 0; i < selected; ++i)
            w.selectedChannelIDs.insert(QStringLiteral("C%1").arg(i + 1));
        w.dateStart = QDateTime(QDate(2025, 3, 10), QTime(9, 30), Qt::LocalTime);
        w.dateEnd = QDateTime(QDate(2026, 3, 10), QTime(9, 30), Qt::LocalTime);
        return w;
    }

    void editWorkspace(const QString& teamID, const std::function<void(SlackWorkspaceSettings&)>& change)
    {
        SlackState::Workspaces all = slack().workspaces();
        change(all[teamID]);
        accounts->workspaces = all;
        slack().setWorkspaces(all);
        settle(100);
    }

    QStringList sectionTexts() { return visibleTextsUnder(item("slackSection")); }
    QStringList pickerTexts() { return visibleTextsUnder(item("slackChannelPicker")); }
    bool disabled(const QString& name)
    {
        QQuickItem* it = shown(name);
        return it && it->property("disabled").toBool();
    }
    QString insideText(const QString& within, const QString& name)
    {
        QQuickItem* it = findItem(item(within), name);
        return it ? it->property("text").toString() : QStringLiteral("<missing>");
    }
    void click(const QString& name)
    {
        QQuickItem* it = shown(name);
        ASSERT_TRUE(it) << name.toStdString();
        QTest::mouseClick(window(), Qt::LeftButton, {}, it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint());
        settle(200);
    }
    // Scrolls the Sources page so that the Slack section is in view.
    void scrollToSection()
    {
        QQuickItem* page = item("sourcesScreen");
        QQuickItem* section = item("slackSection");
        ASSERT_TRUE(page && section);
        QQuickItem* content = page->property("contentItem").value<QQuickItem*>();
        const double y = section->mapToItem(content, QPointF(0, 0)).y();
        const double most = std::max(0.0, page->property("contentHeight").toDouble() - page->height());
        page->setProperty("contentY", std::clamp(y - 140, 0.0, most));
        settle(100);
    }

    std::shared_ptr<ShownSlack> accounts = std::make_shared<ShownSlack>();
    PinnedLocale english;
};

TEST_F(SlackSectionScreenTest, WithoutAWorkspaceTheSectionOffersToConnectSlack)
{
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openSources(scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        ASSERT_TRUE(shown("slackSection"));
        const QStringList texts = sectionTexts();
        EXPECT_TRUE(texts.contains("PLUGINS")) << texts.join(" | ").toStdString();
        EXPECT_TRUE(texts.contains("Connect Slack"));
        EXPECT_TRUE(texts.contains("Slack File Sync"));
        EXPECT_TRUE(texts.contains("NOT CONNECTED"));
        EXPECT_TRUE(texts.contains("Bring files from Slack workspaces into Korvane's local index."));
        EXPECT_FALSE(texts.join(" ").contains("connected ")); // no count
        EXPECT_FALSE(shown("slackSyncAll"));
        EXPECT_FALSE(shown("slackWaiting"));
        EXPECT_TRUE(shown("slackEmptyCard"));

        // The section stands right after the tiles, before the devices and the sources.
        QQuickItem* section = item("slackSection");
        const QList<QQuickItem*> column = section->parentItem()->childItems();
        const qsizetype at = column.indexOf(section);
        ASSERT_GT(at, 0);
        EXPECT_EQ(column.indexOf(item("devicesSection")), at + 1);
        EXPECT_GT(column[at - 1]->childItems().size(), 2); // the row of tiles
        EXPECT_GT(section->height(), 40);
        shots(w, "slack-none-" + scheme);

        // While a sign-in waits for the browser only the cancel is offered.
        slack().setConnecting(true);
        settle(100);
        EXPECT_TRUE(shown("slackWaiting"));
        EXPECT_FALSE(shown("slackConnect"));
        EXPECT_EQ(shown("slackWaiting")->property("title").toString(), "Waiting for browser…");
        // A screen reader says what it is for, as its tooltip does.
        QAccessibleInterface* waiting = QAccessible::queryAccessibleInterface(shown("slackWaiting"));
        ASSERT_TRUE(waiting);
        EXPECT_EQ(waiting->text(QAccessible::Description),
                  "Approve Korvane in the Slack tab that just opened — or click to cancel");
        shot(w, "slack-waiting-" + scheme);
        slack().setConnecting(false);
        settle(100);
        EXPECT_TRUE(shown("slackConnect"));
        engine.reset();
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(SlackSectionScreenTest, OneConnectedWorkspaceShowsItsRow)
{
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openSources(scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        connect({workspace("T1", "Acme Corp", 3)});
        const QStringList texts = sectionTexts();
        EXPECT_TRUE(texts.contains("1 connected")) << texts.join(" | ").toStdString();
        EXPECT_TRUE(texts.contains("Add workspace"));
        EXPECT_TRUE(texts.contains("3 conversations · not synced yet"));
        EXPECT_TRUE(texts.contains("Acme Corp"));
        EXPECT_TRUE(texts.contains("OFF"));
        EXPECT_FALSE(shown("slackSyncAll"));
        EXPECT_FALSE(shown("slackEmptyCard"));
        EXPECT_FALSE(shown("slackError"));
        EXPECT_FALSE(disabled("slackSyncNow"));
        EXPECT_FALSE(disabled("slackSettings"));
        scrollToSection();
        shots(w, "slack-one-" + scheme);

        // The row's menu offers to disconnect the workspace.
        click("slackMore");
        ASSERT_TRUE(shown("slackDisconnect"));
        EXPECT_EQ(shown("slackDisconnect")->property("text").toString(), "Disconnect Acme Corp");
        shot(w, "slack-one-menu-" + scheme + "-wide");
        QTest::keyClick(w, Qt::Key_Escape);
        settle(300);

        // No conversation chosen: "Sync now" is off; loading: "Settings" is off.
        editWorkspace("T1", [](SlackWorkspaceSettings& s) { s.selectedChannelIDs.clear(); });
        EXPECT_TRUE(sectionTexts().contains("0 conversations · not synced yet"));
        EXPECT_TRUE(disabled("slackSyncNow"));
        slack().setLoadingTeams({"T1"});
        settle(50);
        EXPECT_TRUE(disabled("slackSettings"));
        slack().setLoadingTeams({});
        settle(50);

        // "Settings" opens the picker of the workspace.
        click("slackSettings");
        EXPECT_EQ(slack().pickerTeamID(), "T1");
        EXPECT_TRUE(shown("slackChannelPicker"));
        click("slackPickerClose");
        EXPECT_EQ(slack().pickerTeamID(), "");
        settle(300);
        EXPECT_FALSE(shown("slackChannelPicker"));
        engine.reset();
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(SlackSectionScreenTest, TwoWorkspacesOneSyncingOneFailed)
{
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openSources(scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        SlackWorkspaceSettings acme = workspace("T1", "Acme Corp", 3);
        acme.autoSyncFrequency = SlackAutoSyncFrequency::daily;
        SlackWorkspaceSettings beta = workspace("T2", "Beta Labs", 1);
        beta.autoSyncFrequency = SlackAutoSyncFrequency::hourly;
        beta.lastSync = now.addSecs(-5 * 60);
        beta.nextSyncAt = now.addSecs(55 * 60);
        beta.lastAutoSyncError = QStringLiteral("an older scheduled failure");
        connect({acme, beta});
        EXPECT_TRUE(shown("slackSyncAll"));
        EXPECT_FALSE(disabled("slackSyncAll"));

        slack().setSyncingTeams({"T1"});
        slack().setSyncProgressByTeam(
            {{"T1", SlackSyncProgress{3, 12, "Downloading quarterly-report-final-v2.pdf (3 of 12)", 5 * 1048576 + 209715,
                                      24 * 1048576}}});
        slack().setSyncErrorsByTeam({{"T2", "Your Slack session expired. Reconnect Slack to continue syncing."}});
        settle(150);

        const QStringList texts = sectionTexts();
        EXPECT_TRUE(texts.contains("2 connected")) << texts.join(" | ").toStdString();
        EXPECT_TRUE(texts.contains("SYNCING"));
        EXPECT_TRUE(texts.contains("Syncing…"));
        EXPECT_TRUE(texts.contains("5.2 MB downloaded · 24.0 MB selected"));
        EXPECT_TRUE(texts.contains("Downloading quarterly-report-final-v2.pdf (3 of 12)"));
        EXPECT_TRUE(texts.contains("1 conversation · synced 5 min. ago · next in 55 min."));
        EXPECT_TRUE(texts.contains("HOURLY"));
        EXPECT_FALSE(texts.contains("an older scheduled failure"));
        // "Sync all" waits while any workspace syncs.
        EXPECT_TRUE(disabled("slackSyncAll"));

        QQuickItem* acmeRow = item("slackRow:T1");
        ASSERT_TRUE(acmeRow);
        QQuickItem* bar = findItem(acmeRow, "slackProgressBar");
        QQuickItem* fill = findItem(acmeRow, "slackProgressFill");
        ASSERT_TRUE(bar && fill);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_NEAR(fill->width(), bar->width() * 0.25, 0.5);
        EXPECT_EQ(heardBar("Syncing files from Acme Corp"), "0.25 from 0 to 1");
        EXPECT_EQ(heardBar("Syncing files from Beta Labs"), "<not heard>") << "a workspace that does not sync";
        EXPECT_FALSE(findItem(item("slackRow:T2"), "slackProgressBar")->isVisible());
        EXPECT_EQ(findItem(acmeRow, "slackSyncNow")->property("title").toString(), "Syncing…");
        EXPECT_TRUE(findItem(acmeRow, "slackSettings")->property("disabled").toBool());
        EXPECT_TRUE(findItem(item("slackRow:T2"), "slackError")->isVisible());
        EXPECT_TRUE(heard(QAccessible::AlertMessage,
                          "Beta Labs: Your Slack session expired. Reconnect Slack to continue syncing."))
            << "a screen reader is not told that the sync failed, nor where";
        scrollToSection();
        shots(w, "slack-two-" + scheme);

        // The run over all of them.
        slack().setSyncingTeams({});
        slack().setSyncAllRunning(true);
        settle(100);
        EXPECT_EQ(shown("slackSyncAll")->property("title").toString(), "Syncing all…");
        EXPECT_TRUE(disabled("slackSyncAll"));
        slack().setSyncAllRunning(false);
        slack().setSyncErrorsByTeam({});
        settle(100);
        // Without the run's error the stored one shows.
        EXPECT_TRUE(sectionTexts().contains("an older scheduled failure"));
        engine.reset();
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(SlackSectionScreenTest, ThePickerShowsTheWorkspacesConversationsAndSettings)
{
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openSources(scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        SlackWorkspaceSettings acme = workspace("T1", "Acme Corp", 2);
        acme.autoSyncFrequency = SlackAutoSyncFrequency::daily;
        acme.lastAutoSyncAt = now.addSecs(-3 * 3600);
        acme.nextSyncAt = now.addSecs(21 * 3600);
        connect({acme});
        slack().setChannelsByTeam({{"T1",
                                    {channel("C1", "general", SlackConversationKind::publicChannel),
                                     channel("C2", "design-reviews", SlackConversationKind::privateChannel),
                                     channel("D1", "Ada Lovelace", SlackConversationKind::directMessage),
                                     channel("G1", "ada, grace, linus", SlackConversationKind::groupDirectMessage),
                                     channel("C3", "launch-2024", SlackConversationKind::publicChannel, true),
                                     channel("C4", "random", SlackConversationKind::publicChannel),
                                     channel("C5", "engineering", SlackConversationKind::publicChannel)}}});
        slack().setPickerTeamID("T1");
        settle(300);
        ASSERT_TRUE(shown("slackChannelPicker"));

        // No folder yet: said in the signal colour, and "Save & sync" is off.
        QStringList texts = pickerTexts();
        EXPECT_TRUE(texts.contains("Slack · Acme Corp")) << texts.join(" | ").toStdString();
        EXPECT_TRUE(texts.contains("Choose conversations and where their shared files should be downloaded on this computer."));
        EXPECT_TRUE(texts.contains("Choose a folder before syncing"));
        EXPECT_TRUE(texts.contains("Choose…"));
        EXPECT_TRUE(texts.contains("2 of 7 selected"));
        EXPECT_TRUE(texts.contains("Last ran 3 hours ago · next in 21 hours"));
        EXPECT_TRUE(texts.contains("Daily"));
        EXPECT_TRUE(texts.contains("ARCHIVED"));
        EXPECT_TRUE(texts.contains("GROUP DM"));
        EXPECT_TRUE(texts.contains("PRIVATE"));
        EXPECT_TRUE(disabled("slackSaveAndSync"));
        EXPECT_FALSE(shown("slackClearSearch"));
        EXPECT_FALSE(shown("yearRow"));
        shots(w, "slack-picker-nofolder-" + scheme);

        // A folder chosen: "Change…", and "Save & sync" follows the selection.
        editWorkspace("T1", [&](SlackWorkspaceSettings& s) {
            s.downloadDestinationPath = home.home() + "/Downloads/Slack";
            s.datePrecision = SlackDatePrecision::year;
        });
        texts = pickerTexts();
        EXPECT_TRUE(texts.contains("~/Downloads/Slack")) << texts.join(" | ").toStdString();
        EXPECT_TRUE(texts.contains("Change…"));
        EXPECT_FALSE(disabled("slackSaveAndSync"));
        EXPECT_TRUE(shown("yearRow"));
        EXPECT_EQ(insideText("fromYear", "menuPickerText"), "2025");
        EXPECT_EQ(insideText("throughYear", "menuPickerText"), "2026");
        shots(w, "slack-picker-year-" + scheme);
        // The year menu lists the years, newest first.
        QQuickItem* fromYear = findItem(item("fromYear"), "yearMenu");
        ASSERT_TRUE(fromYear);
        QTest::mouseClick(w, Qt::LeftButton, {}, fromYear->mapToScene(QPointF(20, fromYear->height() / 2)).toPoint());
        settle(300);
        EXPECT_TRUE(shown("menuEntry:2027"));
        EXPECT_TRUE(shown("menuEntry:2025"));
        shot(w, "slack-picker-yearmenu-" + scheme + "-wide");
        QTest::keyClick(w, Qt::Key_Escape);
        settle(300);
        ASSERT_TRUE(shown("slackChannelPicker"));

        editWorkspace("T1", [&](SlackWorkspaceSettings& s) { s.datePrecision = SlackDatePrecision::month; });
        EXPECT_FALSE(shown("yearRow"));
        EXPECT_TRUE(shown("monthRow"));
        EXPECT_EQ(insideText("fromMonth", "menuPickerText"), "March");
        shot(w, "slack-picker-month-" + scheme + "-wide");

        editWorkspace("T1", [&](SlackWorkspaceSettings& s) {
            s.datePrecision = SlackDatePrecision::day;
            s.dateStart = QDateTime(QDate(1999, 12, 24), QTime(8, 0), Qt::LocalTime);
        });
        EXPECT_TRUE(shown("dayRow"));
        EXPECT_EQ(insideText("fromDay", "menuPickerText"), "24");
        // A day field shows its year even outside the usual years.
        EXPECT_EQ(findItem(item("fromDay"), "dayYearMenu")->property("currentText").toString(), "1999");
        shot(w, "slack-picker-day-" + scheme + "-wide");

        editWorkspace("T1", [&](SlackWorkspaceSettings& s) { s.selectedChannelIDs.clear(); });
        EXPECT_TRUE(disabled("slackSaveAndSync"));
        editWorkspace("T1", [&](SlackWorkspaceSettings& s) { s.selectedChannelIDs = {"D1", "C3"}; });

        // A search by kind word: the counts turn to matches.
        QQuickItem* search = shown("slackSearch");
        ASSERT_TRUE(search);
        search->setProperty("text", "dm");
        QMetaObject::invokeMethod(search, "textEdited");
        settle(150);
        EXPECT_EQ(slack().pickerChannels()->search(), "dm");
        EXPECT_TRUE(pickerTexts().contains("2 matches · 2 selected")) << pickerTexts().join(" | ").toStdString();
        EXPECT_TRUE(shown("slackClearSearch"));
        EXPECT_EQ(countShown("slackChannel:"), 2);
        shot(w, "slack-picker-search-" + scheme + "-wide");
        click("slackClearSearch");
        EXPECT_EQ(slack().pickerChannels()->search(), "");
        EXPECT_EQ(countShown("slackChannel:"), 7);

        // The error of the last run stands in the footer.
        slack().setSyncErrorsByTeam({{"T1", "Slack: missing_scope — reconnect to grant access to direct messages."}});
        settle(100);
        EXPECT_TRUE(shown("slackPickerError"));
        EXPECT_TRUE(heard(QAccessible::AlertMessage,
                          "Slack: missing_scope — reconnect to grant access to direct messages."))
            << "a screen reader is not told";

        // Loading hides the list behind the spinner, even with an older list.
        slack().setLoadingTeams({"T1"});
        settle(100);
        EXPECT_TRUE(shown("slackLoading"));
        EXPECT_FALSE(shown("slackChannelList"));
        shot(w, "slack-picker-loading-" + scheme + "-narrow");

        // Nothing accessible: the message and "Try again".
        slack().setLoadingTeams({});
        slack().setChannelsByTeam({});
        settle(100);
        EXPECT_TRUE(shown("slackNoChannels"));
        EXPECT_TRUE(pickerTexts().contains("No accessible channels were found."));
        shot(w, "slack-picker-empty-" + scheme + "-wide");

        // Escape dismisses the sheet and closes the picker in the state.
        QTest::keyClick(w, Qt::Key_Escape);
        settle(300);
        EXPECT_EQ(slack().pickerTeamID(), "");
        EXPECT_FALSE(shown("slackChannelPicker"));

        // It opens again the next time a workspace's settings are asked for,
        // with an empty search.
        slack().pickerChannels()->setSearch("dm");
        slack().setPickerTeamID("T1");
        settle(300);
        EXPECT_TRUE(shown("slackChannelPicker"));
        EXPECT_EQ(slack().pickerChannels()->search(), "");
        slack().closeSlackPicker();
        settle(300);
        EXPECT_FALSE(shown("slackChannelPicker"));
        engine.reset();
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(SlackSectionScreenTest, APickerWithoutSettingsShowsTheDefaults)
{
    QQuickWindow* w = openSources("light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    slack().setPickerTeamID("T-new");
    settle(300);
    const QStringList texts = pickerTexts();
    EXPECT_TRUE(texts.contains("Slack · Workspace")) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains("Choose a folder before syncing"));
    EXPECT_TRUE(texts.contains("Choose…"));
    EXPECT_TRUE(texts.contains("Off"));
    EXPECT_TRUE(texts.contains("Run automatically even when Korvane is closed."));
    EXPECT_TRUE(texts.contains("No accessible channels were found."));
    EXPECT_TRUE(disabled("slackSaveAndSync"));
    EXPECT_FALSE(shown("yearRow"));
    click("slackCancel");
    EXPECT_EQ(slack().pickerTeamID(), "");
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// The picker from the keys alone. The date precision is one stop, the chosen
// choice, which a screen reader hears checked; the arrows choose another. A
// date menu opens on its current value. The conversations are one stop too,
// however many there are: the arrows walk every row, each scrolled into
// view, and Space ticks the row with the keys.
TEST_F(SlackSectionScreenTest, ThePickerFromTheKeys)
{
    QQuickWindow* w = openSources("light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    SlackWorkspaceSettings acme = workspace("T1", "Acme Corp", 0);
    acme.downloadDestinationPath = home.home() + "/Slack";
    acme.datePrecision = SlackDatePrecision::month;
    acme.dateStart = QDateTime(QDate(2025, 3, 24), QTime(9, 30), Qt::LocalTime);
    connect({acme});
    QList<SlackChannel> many;
    for (int i = 0; i < 30; ++i)
        many << channel(QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("team-%1").arg(i, 2, 10, QLatin1Char('0')),
                        SlackConversationKind::publicChannel);
    slack().setChannelsByTeam({{"T1", many}});
    slack().setPickerTeamID("T1");
    settle(400);
    ASSERT_TRUE(shown("slackChannelPicker"));
    ASSERT_EQ(keysOn(), "slackSearch");

    const auto accessible = [&]() { return QAccessible::queryAccessibleInterface(window()->activeFocusItem()); };
    const auto precision = [&]() { return slack().workspaces().value("T1").datePrecision; };

    // The chosen precision, checked; Tab leaves the group from it.
    ASSERT_TRUE(tabToName("Month", 20, Qt::ShiftModifier)) << keysName().toStdString();
    EXPECT_EQ(accessible()->role(), QAccessible::RadioButton);
    EXPECT_TRUE(accessible()->state().checked);
    EXPECT_TRUE(keysRinged());
    pressKey(Qt::Key_Tab);
    EXPECT_NE(keysName(), "Day");
    pressKey(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(keysName(), "Month");
    pressKey(Qt::Key_Right);
    EXPECT_EQ(precision(), SlackDatePrecision::day);
    EXPECT_EQ(keysName(), "Day");
    EXPECT_TRUE(accessible()->state().checked);
    pressKey(Qt::Key_Left);
    pressKey(Qt::Key_Left);
    EXPECT_EQ(precision(), SlackDatePrecision::year);
    pressKey(Qt::Key_Right);
    EXPECT_EQ(precision(), SlackDatePrecision::month);
    pressKey(Qt::Key_Right);
    ASSERT_EQ(precision(), SlackDatePrecision::day);

    // The first day's menu opens on the 24th, ticked, where Down goes on to the 25th.
    ASSERT_TRUE(tabToName("From day, 24", 4)) << keysName().toStdString();
    pressKey(Qt::Key_Space);
    settle(200);
    EXPECT_EQ(keysName(), "24");
    ASSERT_TRUE(accessible());
    EXPECT_TRUE(accessible()->state().checked);
    QQuickItem* entry = window()->activeFocusItem();
    QQuickItem* menuList = entry ? entry->parentItem() : nullptr;
    while (menuList && !menuList->inherits("QQuickListView"))
        menuList = menuList->parentItem();
    ASSERT_TRUE(menuList);
    const QRectF inMenu = entry->mapRectToItem(menuList, entry->boundingRect());
    EXPECT_GE(inMenu.top(), 0);
    EXPECT_LE(inMenu.bottom(), menuList->height());
    pressKey(Qt::Key_Down);
    EXPECT_EQ(keysName(), "25");
    pressKey(Qt::Key_Escape);
    settle(200);
    EXPECT_EQ(keysName(), "From day, 24");

    // The conversations: one stop, from the search's "All" to "Cancel".
    ASSERT_TRUE(tabToName("All", 20)) << keysName().toStdString();
    pressKey(Qt::Key_Tab);
    EXPECT_EQ(keysName(), "team-00");
    EXPECT_EQ(accessible()->role(), QAccessible::CheckBox);
    pressKey(Qt::Key_Tab);
    EXPECT_EQ(keysOn(), "slackCancel");
    pressKey(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(keysName(), "team-00");
    QQuickItem* list = item("slackChannelList");
    ASSERT_TRUE(list);
    for (int i = 1; i < 30; ++i) {
        pressKey(Qt::Key_Down);
        const QString expected = QStringLiteral("team-%1").arg(i, 2, 10, QLatin1Char('0'));
        ASSERT_EQ(keysName(), expected) << keysOn().toStdString();
        QQuickItem* row = window()->activeFocusItem();
        const QRectF inList = row->mapRectToItem(list, row->boundingRect());
        EXPECT_GE(inList.top(), -0.5) << expected.toStdString();
        EXPECT_LE(inList.bottom(), list->height() + 0.5) << expected.toStdString();
    }
    EXPECT_TRUE(keysRinged());
    pressKey(Qt::Key_Down);
    EXPECT_EQ(keysName(), "team-29");
    pressKey(Qt::Key_Space);
    EXPECT_TRUE(slack().workspaces().value("T1").selectedChannelIDs.contains("C29"));
    EXPECT_TRUE(accessible()->state().checked);
    pressKey(Qt::Key_Home);
    EXPECT_EQ(keysName(), "team-00");
    pressKey(Qt::Key_End);
    EXPECT_EQ(keysName(), "team-29");
    // Leaving and coming back lands on the row the keys left.
    pressKey(Qt::Key_Tab);
    EXPECT_EQ(keysOn(), "slackCancel");
    pressKey(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(keysName(), "team-29");
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// From the keys: each row's buttons name their workspace to a screen reader,
// and a workspace disconnected from its row's menu leaves the keys in the
// section, ringed: on the Settings of the workspace left, then, with none
// left, on "Connect Slack"; not dropped, where Tab would start again at the
// top bar.
TEST_F(SlackSectionScreenTest, DisconnectingFromTheKeysLeavesThemInTheSection)
{
    QQuickWindow* w = openSources("light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    connect({workspace("T1", "Acme Corp", 1), workspace("T2", "Beta Labs", 2)});
    QStringList stops;
    for (int i = 0; i < 40 && keysName() != "More for Beta Labs"; ++i) {
        pressKey(Qt::Key_Tab);
        stops << keysName();
    }
    for (const char* stop : {"Settings for Acme Corp", "Sync Acme Corp now", "More for Acme Corp", "Settings for Beta Labs",
                             "Sync Beta Labs now", "More for Beta Labs"})
        EXPECT_TRUE(stops.contains(stop)) << stop << " not in: " << stops.join(" | ").toStdString();

    for (const auto& [team, then] : {std::pair{QStringLiteral("Beta Labs"), QStringLiteral("Settings for Acme Corp")},
                                     std::pair{QStringLiteral("Acme Corp"), QStringLiteral("Connect Slack")}}) {
        SCOPED_TRACE(team.toStdString());
        ASSERT_TRUE(tabToName("More for " + team)) << keysName().toStdString();
        pressKey(Qt::Key_Return);
        settle(200);
        ASSERT_EQ(keysName(), "Disconnect " + team);
        pressKey(Qt::Key_Return);
        settle(300);
        EXPECT_FALSE(slack().workspaces().contains(team == "Acme Corp" ? "T1" : "T2"));
        EXPECT_EQ(keysName(), then);
        EXPECT_TRUE(keysRinged());
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(SlackSectionScreenTest, SigningInFromTheKeysKeepsThemOnTheSignInButton)
{
    QQuickWindow* w = openSources("light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    // "Connect Slack" gives way to "Waiting for browser…" as the sign-in
    // starts (the state sets the flag as connectSlack does), and comes back
    // as it ends or is cancelled; the keys follow, ringed, with or without a
    // workspace connected already.
    for (const QString& button : {QStringLiteral("Connect Slack"), QStringLiteral("Add workspace")}) {
        SCOPED_TRACE(button.toStdString());
        if (button == "Add workspace")
            connect({workspace("T1", "Acme Corp", 1)});
        ASSERT_TRUE(tabToName(button)) << keysName().toStdString();
        slack().setConnecting(true);
        settle(200);
        EXPECT_EQ(keysName(), QString::fromUtf8("Waiting for browser…")) << "the keys are on no control";
        EXPECT_TRUE(keysRinged());
        slack().setConnecting(false);
        settle(200);
        EXPECT_EQ(keysName(), button);
        EXPECT_TRUE(keysRinged());
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}
