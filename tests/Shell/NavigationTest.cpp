// The top bar's tables: destinations, availability sentences, tooltips, and
// the screen, overlay and sheet catalogue of the root view.
#include "Model/Engines/AskEngine.h"
#include "Model/Shell/Navigation.h"

#include <QLocale>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

using Navigation::Availability;

// Holds the tables of the top bar and the root view to fixed expectations, row by row, so that a
// changed title, order, flag or view name shows up here. The functions under test are called
// directly with plain values, and no window is opened. View names link the tables to the files:
// screens, overlays and sheets name a view, and viewUrl() turns that name into a resource address
// or, when there is no such view, an empty string. In the same way the engine picked by AskEngine
// is passed on to askHint().
TEST(Navigation, DestinationsTable)
{
    // The first argument says whether on-device AI is available, the second whether an external
    // drive is mounted.
    const std::vector<Navigation::NavDest> d = Navigation::destinations(true, false);
    const std::vector<std::tuple<const char*, const char*, const char*, int>> expected{
        {"Sources", "externaldrive", "locations", 1},
        {"Find", "magnifyingglass", "find", 1},
        {"File Collections", "folder.fill", "collections", 1},
        {"Prep for AI", "sparkles", "enrich", 1},
        {"AI access", "point.3.connected.trianglepath.dotted", "access", 1},
        {"AI Insights", "brain.head.profile", "insights", 1},
        {"Studio", "paintbrush.pointed", "studio", 1},
        {"Free Disk Space", "trash", "cleanup", 2},
        {"Glacier Archive", "snowflake", "glacier", 2},
        {"Encrypt", "lock.shield", "encrypt", 2},
        {"Cloud Drives", "cloud", "cloud", 2},
        {"Package & transfer", "shippingbox", "package", 2},
    };
    // Stops on a length mismatch, because the loop reads both lists by the same index.
    ASSERT_EQ(d.size(), expected.size());
    for (size_t i = 0; i < d.size(); ++i) {
        const auto& [title, icon, screen, group] = expected[i];
        EXPECT_EQ(d[i].title, QString::fromUtf8(title));
        EXPECT_EQ(d[i].icon, QLatin1String(icon));
        EXPECT_EQ(d[i].screen, QLatin1String(screen));
        EXPECT_EQ(d[i].group, group);
        EXPECT_FALSE(d[i].locked) << title;
    }

    // A mounted drive adds the optimiser in a group of its own.
    const auto withDrive = Navigation::destinations(true, true);
    ASSERT_EQ(withDrive.size(), 13u);
    // The drive entry comes after the twelve others, so back() is the row to check.
    EXPECT_EQ(withDrive.back().title, "SSD/HDD Optimize");
    EXPECT_EQ(withDrive.back().screen, "optimize");
    EXPECT_EQ(withDrive.back().group, 3);

    // Without on-device AI only "Prep for AI" is locked.
    const auto noAI = Navigation::destinations(false, false);
    // A locked destination stays in the list. The comparison works both ways: a lock on another
    // row fails just as a missing lock on enrich does.
    for (const auto& e : noAI)
        EXPECT_EQ(e.locked, e.screen == "enrich") << e.title.toStdString();
}

TEST(Navigation, AvailabilitySentences)
{
    EXPECT_EQ(Navigation::availabilityMessage(Availability::available), "On-device · private");
    EXPECT_EQ(Navigation::availabilityMessage(Availability::modelNotReady),
              "The on-device model is still downloading — check back soon.");
    EXPECT_EQ(Navigation::availabilityMessage(Availability::other),
              "On-device AI isn’t available in this region/language yet.");
    // No sentence names the other platform's facilities.
    for (int i = 0; i <= int(Availability::other); ++i) {
        const QString m = Navigation::availabilityMessage(Availability(i));
        EXPECT_FALSE(m.contains("Apple")) << m.toStdString();
        EXPECT_FALSE(m.contains("Mac")) << m.toStdString();
    }
}

TEST(Navigation, AskHintNamesTheEngineThatAnswers)
{
    struct Case {
        bool onDevice, cloud;
        const char* agent;
        const char* engine;
        const char* hintEnd;
    } cases[] = {
        {true, true, "codex", "onDevice", "answered on-device"},
        {false, true, "codex", "cloud", "answered by your cloud model"},
        {false, false, "claudeCode", "claudeCode", "answered by Claude Code"},
        {false, false, "cursor", "cursor", "answered by Cursor"},
        {true, false, "", "onDevice", "answered on-device"},
        // Nothing can answer: the hint says what is missing and promises no answer.
        {false, false, "", "", "nothing can answer yet: it needs the on-device model (Settings), a cloud model or an "
                               "assistant app"},
    };
    for (const Case& c : cases) {
        // The choice falls through in order: on-device, then cloud, then the named assistant app.
        // With {false, true, "codex"} the cloud wins over codex; with nothing to choose from, the
        // engine is an empty string.
        const QString engine = AskEngine::choose(c.onDevice, c.cloud, QString::fromLatin1(c.agent));
        EXPECT_EQ(engine, QLatin1String(c.engine));
        const QString hint = Navigation::askHint(engine);
        EXPECT_TRUE(hint.startsWith(QStringLiteral("Ask questions across your whole library — ")));
        EXPECT_TRUE(hint.endsWith(QString::fromUtf8(c.hintEnd))) << hint.toStdString();
        // The word "answered" may appear exactly when an engine was found. The empty case says
        // "nothing can answer yet", which contains "answer" but not "answered".
        EXPECT_EQ(hint.contains(QStringLiteral("answered")), !engine.isEmpty()) << hint.toStdString();
    }
}

TEST(Navigation, RefreshTooltip)
{
    // A running refresh takes precedence over the time of the last one.
    EXPECT_EQ(Navigation::refreshHelp(true, QDateTime::currentDateTime()), "Refreshing the index…");
    // An invalid QDateTime stands for no refresh so far, and the tooltip then leaves the time out.
    EXPECT_EQ(Navigation::refreshHelp(false, QDateTime()), "Refresh the index now (auto daily)");
    const QDateTime at(QDate(2026, 3, 4), QTime(9, 41));
    // The expected time is formatted with the same default locale, so the test holds with 12-hour
    // and 24-hour clocks alike. The date is not shown.
    EXPECT_EQ(Navigation::refreshHelp(false, at),
              "Refresh the index now (auto daily) · last " + QLocale().toString(at.time(), QLocale::ShortFormat));
}

TEST(Navigation, EveryScreenHasAViewAndOnlyFirstRunHidesTheBar)
{
    const QStringList order{"onboard", "ready",  "home",     "find",    "collections", "enrich", "access",
                            "insights", "studio", "locations", "library", "cleanup",     "glacier", "package",
                            "optimize", "encrypt", "cloud",   "settings", "guide",       "duplicates"};
    const auto& s = Navigation::screens();
    ASSERT_EQ(int(s.size()), order.size());
    for (int i = 0; i < order.size(); ++i) {
        EXPECT_EQ(s[size_t(i)].screen, order[i]);
        EXPECT_FALSE(s[size_t(i)].view.isEmpty());
        // Rows 0 and 1, onboard and ready, are the two without the bar; a screen inserted ahead of
        // them would shift this test by index.
        EXPECT_EQ(s[size_t(i)].showsTopBar, i >= 2) << order[i].toStdString();
    }
    EXPECT_EQ(Navigation::screen("find")->view, "FindScreen");
    EXPECT_EQ(Navigation::screen("locations")->view, "SourcesScreen");
    // screen() returns a pointer that is null for an unknown name, so a caller unsure of the name
    // must check it before use.
    EXPECT_EQ(Navigation::screen("nowhere"), nullptr);
    // A view that is not built yet has no URL; the root then shows a titled page.
    EXPECT_EQ(Navigation::viewUrl("NoSuchScreen"), "");
}

// Each feature's views are a module of their own; a view is found by its name
// alone, in whichever module holds it.
TEST(Navigation, ViewsAreFoundInWhicheverModuleHoldsThem)
{
    // The folder is no part of the view's name: "TrayPanel" alone has to lead to the Palette
    // folder. Moving a view to another module changes its row here, while the name that callers
    // use stays the same.
    const std::vector<std::pair<const char*, const char*>> cases{
        {"RedesignRoot", "App/RedesignRoot.qml"},
        {"SourcesScreen", "Sources/SourcesScreen.qml"},
        {"FindScreen", "Find/FindScreen.qml"},
        {"OnboardScreen", "Onboarding/OnboardScreen.qml"},
        {"TrayPanel", "Palette/TrayPanel.qml"},
        {"SettingsScreen", "Settings/SettingsScreen.qml"},
        {"LinkShareSheet", "Sharing/LinkShareSheet.qml"},
        {"Symbol", "Theme/Symbol.qml"},
    };
    for (const auto& [view, file] : cases)
        EXPECT_EQ(Navigation::viewUrl(view), QString("qrc:/Korvane/") + file) << view;
    EXPECT_EQ(Navigation::viewUrl("NoSuchScreen"), "");
    // An empty name is treated like an unknown one and gives no URL.
    EXPECT_EQ(Navigation::viewUrl(""), "");
}

// Every screen, overlay and sheet the window can show is a view this build
// ships: the root's stand-ins for a view that is not built never show.
TEST(Navigation, EveryScreenOverlayAndSheetIsBuilt)
{
    for (const auto& e : Navigation::screens())
        EXPECT_FALSE(Navigation::viewUrl(e.view).isEmpty()) << e.view.toStdString();
    // Both tables share one row type, so a single braced list can walk them. The checks do not
    // stop at the first failure, so one run names each view without a URL.
    for (const auto& list : {Navigation::overlays(), Navigation::sheets()})
        for (const auto& o : list)
            EXPECT_FALSE(Navigation::viewUrl(o.view).isEmpty()) << o.view.toStdString();
    // Looked up by its own name, since the loops above see only what the tables list.
    EXPECT_FALSE(Navigation::viewUrl("LaunchSplash").isEmpty());
}

TEST(Navigation, OverlaysStackInTableOrderAndSheetsFollow)
{
    QStringList views;
    for (const auto& o : Navigation::overlays())
        views << o.view;
    EXPECT_EQ(views, QStringList({"CompressSheet", "CompressProgress", "ArchiveSheet", "ArchiveProgress",
                                  "EnrichConfigSheet", "DeviceImportProgress", "DeviceImportPill", "IndexPopup",
                                  "ChatView", "SpotlightPalette", "EnrichFeedDrawer", "WalkthroughOverlay",
                                  "VLMDownloadPill", "VLMInstallScreen"}));
    // Row 10 is EnrichFeedDrawer. The numbered checks here depend on the order above, so an
    // overlay inserted earlier shifts them too.
    EXPECT_EQ(Navigation::overlays()[10].transition, "trailing");
    // The compression's sheet and card follow the flags of AppState.compression.
    EXPECT_EQ(Navigation::overlays()[0].flag, "compression.compressSheetOpen");
    EXPECT_EQ(Navigation::overlays()[1].flag, "compression.compressing");
    EXPECT_EQ(Navigation::overlays()[2].flag, "compression.archiveSheetOpen");
    EXPECT_EQ(Navigation::overlays()[3].flag, "compression.archiving");
    QStringList flags;
    for (const auto& o : Navigation::sheets())
        flags << o.flag;
    // Sheets are compared by flag, each a dotted path of an object and its property; renaming
    // either side means changing the table with it.
    EXPECT_EQ(flags, QStringList({"bundles.packageOpen", "bridge.chatGPTGuideOpen", "drives.archiveBrowseOpen", "vault.unlockVaultPath"}));
}

} // namespace
