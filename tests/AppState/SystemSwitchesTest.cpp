// System integration switches: appearance, the global shortcut with the
// Super+Space hand-off, launch at login (a real autostart entry), the AI
// switch and the folder-access probe.
#include "AppStateFixture.h"

#include "Model/Models/Vesperin.h"
#include "Model/LoginItem/AutostartLoginItem.h"

#include <QFileInfo>

TEST_F(AppStateTest, AppearanceIsSavedAndApplied)
{
    AppState& st = start();
    st.shell()->setAppearance(QStringLiteral("dark"));
    EXPECT_EQ(st.shell()->appearance(), AppStateTypes::Appearance::dark);
    EXPECT_EQ(settings().text(SettingsKeys::appearance), QString("dark"));
    EXPECT_EQ(Vesperin::instance()->appearance(), "dark");
    st.shell()->setAppearance(QStringLiteral("system"));
    EXPECT_EQ(Vesperin::instance()->appearance(), "system");
    st.shell()->setAppearance(QStringLiteral("sepia")); // not a case: ignored
    EXPECT_EQ(st.shell()->appearance(), AppStateTypes::Appearance::system);
}

TEST_F(AppStateTest, SuperSpaceHeldByTheDesktopFallsBackToCtrlAltSpaceUntilItIsFree)
{
    AppState& st = start();
    QList<GlobalHotKey::Choice> registered;
    bool desktopHoldsIt = true;
    st.hotkeys()->registerHotkey = [&](GlobalHotKey::Choice c) {
        registered << c;
        return true;
    };
    st.hotkeys()->superSpaceTaken = [&] { return desktopHoldsIt; };
    st.shell()->setToastMsg(std::nullopt);

    st.hotkeys()->setHotkey(GlobalHotKey::Choice::commandSpace);
    EXPECT_TRUE(st.hotkeys()->hotkeyConflict());
    EXPECT_EQ(registered, QList<GlobalHotKey::Choice>{GlobalHotKey::Choice::optionSpace});
    EXPECT_FALSE(st.shell()->toastMsg().has_value()); // the settings screen explains the conflict
    EXPECT_EQ(settings().text(SettingsKeys::globalHotkey), QString("commandSpace"));

    timers->advance(2000);
    EXPECT_TRUE(st.hotkeys()->hotkeyConflict());
    desktopHoldsIt = false;
    timers->advance(2000);
    EXPECT_FALSE(st.hotkeys()->hotkeyConflict());
    EXPECT_EQ(registered.last(), GlobalHotKey::Choice::commandSpace);
    EXPECT_EQ(st.shell()->toastMsg(), QString("Super+Space now opens Korvane"));
    const qsizetype calls = registered.size();
    timers->advance(10000); // the poll ended
    EXPECT_EQ(registered.size(), calls);
}

TEST_F(AppStateTest, ChoosingAnotherShortcutDuringAConflictEndsThePoll)
{
    AppState& st = start();
    int checks = 0;
    st.hotkeys()->registerHotkey = [](GlobalHotKey::Choice) { return true; };
    st.hotkeys()->superSpaceTaken = [&] {
        ++checks;
        return true;
    };
    st.hotkeys()->setHotkey(GlobalHotKey::Choice::commandSpace);
    ASSERT_TRUE(st.hotkeys()->hotkeyConflict());
    st.hotkeys()->setHotkey(GlobalHotKey::Choice::optionSpace);
    EXPECT_FALSE(st.hotkeys()->hotkeyConflict());
    EXPECT_EQ(st.shell()->toastMsg(), QString("Ctrl+Alt+Space opens Korvane from anywhere"));
    const int before = checks;
    timers->advance(6000);
    EXPECT_EQ(checks, before);
    st.hotkeys()->setHotkey(QStringLiteral("off"));
    EXPECT_EQ(st.shell()->toastMsg(), QString("Global shortcut turned off"));
}

TEST_F(AppStateTest, TheAutostartEntryFollowsLaunchAtLogin)
{
    auto autostart = std::make_shared<AutostartLoginItem>(home.configHome() + "/autostart", "/usr/bin/Korvane");
    AppServices sv = services();
    sv.loginItem = autostart;
    state = std::make_unique<AppState>(sv);
    AppState& st = *state;
    const QString entry = home.configHome() + "/autostart/korvane.desktop";

    st.shell()->setLaunchAtLogin(false);
    EXPECT_FALSE(QFileInfo::exists(entry));
    EXPECT_FALSE(st.shell()->launchAtLogin());
    EXPECT_EQ(settings().flag(SettingsKeys::loginDisabledByUser), true);
    st.shell()->setLaunchAtLogin(true);
    EXPECT_TRUE(QFileInfo::exists(entry));
    EXPECT_TRUE(st.shell()->launchAtLogin());
    EXPECT_EQ(settings().flag(SettingsKeys::loginDisabledByUser), false);
}

TEST_F(AppStateTest, AiSwitchAndFolderAccessProbe)
{
    AppState& st = start();
    st.enrichment()->setAIFeatures(false);
    EXPECT_FALSE(st.enrichment()->aiFeaturesEnabled());
    EXPECT_EQ(settings().flag(SettingsKeys::aiFeatures), false);
    EXPECT_EQ(st.shell()->toastMsg(), QString("On-device model features off"));
    st.enrichment()->setAIFeatures(true);
    EXPECT_EQ(st.shell()->toastMsg(), QString("On-device model features on"));

    EnrichmentState::setCloudDownloadAllowed(true);
    EXPECT_TRUE(EnrichmentState::cloudDownloadAllowed());
    EnrichmentState::setCloudDownloadAllowed(false);
    EXPECT_FALSE(EnrichmentState::cloudDownloadAllowed());
}

// What the bar and Home read of the on-device model: whether it can run here
// at all, and its state, asked afresh on every call.
TEST_F(AppStateTest, TheOnDeviceModelsStateFollowsTheSwitchAndTheModel)
{
    AppState& st = start();
    EXPECT_TRUE(st.aiCapable());
    struct Case {
        bool featuresOn;
        bool modelReady;
        const char* state;
    } cases[] = {{true, true, "available"}, {true, false, "modelNotReady"}, {false, true, "turnedOff"},
                 {false, false, "turnedOff"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        st.enrichment()->setAIFeatures(c.featuresOn);
        llm->isAvailable = c.modelReady;
        EXPECT_EQ(st.llmAvailability(), c.state);
    }
    stop();

    adjustServices = [](AppServices& s) { s.onDeviceCapable = false; };
    AppState& off = start();
    llm->isAvailable = true;
    EXPECT_FALSE(off.aiCapable());
    EXPECT_EQ(off.llmAvailability(), "deviceNotEligible") << "whatever is installed";
}
