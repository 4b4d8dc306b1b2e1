// The global shortcut: registering and removing the key grab (through a fake
// grabber that records the desktop calls), the saved choice, the desktop's
// own Super+Space binding, presses reaching the action, the state object's
// fallback to Ctrl+Alt+Space, and a shortcut that cannot be had explained in
// Settings (keys held elsewhere, or a Wayland session).
#include "Model/GlobalHotKey/GlobalHotKey.h"
#include "tests/AppState/AppStateFixture.h"

#include <QCoreApplication>


namespace {

using Choice = GlobalHotKey::Choice;

struct Desktop {
    QStringList calls;        // "grab optionSpace", "release"
    QList<Choice> refuse;     // combinations another client holds
    bool available = true;    // false: the desktop offers no key grabs
    int grabbersMade = 0;
    std::function<void()> press;
};

class FakeGrabber : public GlobalHotKey::Grabber {
public:
    explicit FakeGrabber(Desktop& d) : m_d(d) {}
    bool grab(Choice c) override
    {
        m_d.calls << "grab " + GlobalHotKey::rawValue(c);
        return !m_d.refuse.contains(c);
    }
    void release() override { m_d.calls << "release"; }
    bool available() const override { return m_d.available; }

private:
    Desktop& m_d;
};

// The shared instance's grabs go to `desktop` (presses are not wired).
void useFakeDesktop(Desktop& desktop)
{
    GlobalHotKey::shared().setGrabberFactory([&desktop](std::function<void()>) {
        ++desktop.grabbersMade;
        return std::make_unique<FakeGrabber>(desktop);
    });
}

class GlobalHotKeyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GlobalHotKey::shared().setGrabberFactory([this](std::function<void()> pressed) {
            ++desktop.grabbersMade;
            desktop.press = pressed;
            return std::make_unique<FakeGrabber>(desktop);
        });
    }
    void TearDown() override
    {
        GlobalHotKey::shared().setGrabberFactory(GlobalHotKey::x11Grabbers());
        GlobalHotKey::shared().onPress = nullptr;
    }
    GlobalHotKey& hk = GlobalHotKey::shared();
    Desktop desktop;
};

} // namespace

TEST_F(GlobalHotKeyTest, OffWithNothingRegisteredTouchesNoDesktop)
{
    EXPECT_TRUE(hk.registerChoice(Choice::off));
    EXPECT_EQ(hk.registered(), Choice::off);
    EXPECT_EQ(desktop.grabbersMade, 0);
    EXPECT_TRUE(desktop.calls.isEmpty());
}

TEST_F(GlobalHotKeyTest, SwitchingRemovesTheOldKeyFirstAndARefusalLeavesNone)
{
    ASSERT_TRUE(hk.registerChoice(Choice::optionSpace));
    EXPECT_EQ(hk.registered(), Choice::optionSpace);

    desktop.refuse = {Choice::commandSpace};
    EXPECT_FALSE(hk.registerChoice(Choice::commandSpace));
    EXPECT_EQ(hk.registered(), Choice::off);
    EXPECT_EQ(desktop.calls, (QStringList{"grab optionSpace", "release", "grab commandSpace"}));
    // One grabber for the whole process, however often the key changes.
    EXPECT_EQ(desktop.grabbersMade, 1);

    desktop.refuse.clear();
    ASSERT_TRUE(hk.registerChoice(Choice::commandSpace));
    ASSERT_TRUE(hk.registerChoice(Choice::off));
    EXPECT_EQ(desktop.calls.mid(3), (QStringList{"grab commandSpace", "release"}));
    EXPECT_EQ(desktop.grabbersMade, 1);
}

TEST_F(GlobalHotKeyTest, PressesRunTheActionOfTheirMomentAfterTheEventInOrder)
{
    ASSERT_TRUE(hk.registerChoice(Choice::optionSpace));
    QStringList ran;
    desktop.press(); // no action yet: consumed silently
    hk.onPress = [&] { ran << "first"; };
    desktop.press();
    hk.onPress = [&] { ran << "second"; };
    desktop.press();
    EXPECT_TRUE(ran.isEmpty()); // nothing runs inside the key event
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, (QStringList{"first", "second"}));
}

TEST(GlobalHotKeyChoice, SavedChoiceReadsEverythingElseAsCtrlAltSpace)
{
    TempHome home;
    const std::vector<std::pair<std::optional<QString>, Choice>> cases{
        {std::nullopt, Choice::optionSpace},
        {QString("optionSpace"), Choice::optionSpace},
        {QString("Super+Space"), Choice::optionSpace},
        {QString("off"), Choice::off},
        {QString("commandSpace"), Choice::commandSpace},
    };
    for (const auto& [stored, expected] : cases) {
        Settings s;
        if (stored)
            s.setText(SettingsKeys::globalHotkey, *stored);
        else
            s.remove(SettingsKeys::globalHotkey);
        EXPECT_EQ(GlobalHotKey::savedChoice(Settings()), expected) << stored.value_or("(none)").toStdString();
    }
    Settings s;
    GlobalHotKey::save(Choice::commandSpace, s);
    EXPECT_EQ(Settings().text(SettingsKeys::globalHotkey), QString("commandSpace"));
}

TEST(GlobalHotKeyChoice, DesktopBindingOfSuperSpace)
{
    const std::vector<std::pair<std::optional<QString>, bool>> cases{
        {QString("['<Super>space', 'XF86Keyboard']\n"), true},
        {QString("['<Super><Control>space']"), true},
        {QString("['<Primary><Super>space']"), true},
        {QString("['<Shift><Super>space']"), true},
        {QString("['<Super><Alt>space']"), false},
        {QString("['<Alt>space']"), false},
        {QString("['<Super>s', 'XF86Keyboard']"), false},
        {QString("@as []"), false}, // the switch has no shortcut
        {QString("[]"), false},
        {QString("No such schema “org.gnome.desktop.wm.keybindings”"), true}, // unreadable
        {std::nullopt, true},
    };
    for (const auto& [value, bound] : cases)
        EXPECT_EQ(GlobalHotKey::superSpaceBound(value), bound) << value.value_or("(unreadable)").toStdString();

    auto saved = GlobalHotKey::desktopBindingReader();
    GlobalHotKey::desktopBindingReader() = [] { return std::optional<QString>("['<Super>space']"); };
    EXPECT_TRUE(GlobalHotKey::spotlightOwnsCommandSpace());
    GlobalHotKey::desktopBindingReader() = [] { return std::optional<QString>("@as []"); };
    EXPECT_FALSE(GlobalHotKey::spotlightOwnsCommandSpace());
    GlobalHotKey::desktopBindingReader() = saved;
}

// When Super+Space is refused while the desktop lets it go, the attempt has
// removed Ctrl+Alt+Space: it is registered again, and the next tick retries.
TEST_F(AppStateTest, ARefusedSuperSpaceRetryPutsCtrlAltSpaceBack)
{
    AppState& st = start();
    Desktop desktop;
    useFakeDesktop(desktop);
    bool desktopHoldsIt = true;
    st.hotkeys()->superSpaceTaken = [&] { return desktopHoldsIt; };

    st.hotkeys()->setHotkey(GlobalHotKey::Choice::commandSpace);
    ASSERT_TRUE(st.hotkeys()->hotkeyConflict());
    EXPECT_EQ(GlobalHotKey::shared().registered(), Choice::optionSpace);

    desktopHoldsIt = false;
    desktop.refuse = {Choice::commandSpace}; // another program grabbed it meanwhile
    timers->advance(2000);
    EXPECT_EQ(GlobalHotKey::shared().registered(), Choice::optionSpace);
    EXPECT_TRUE(st.hotkeys()->hotkeyConflict());
    EXPECT_EQ(desktop.calls.mid(1), (QStringList{"release", "grab commandSpace", "grab optionSpace"}));

    desktop.refuse.clear();
    timers->advance(2000);
    EXPECT_EQ(GlobalHotKey::shared().registered(), Choice::commandSpace);
    EXPECT_FALSE(st.hotkeys()->hotkeyConflict());
    GlobalHotKey::shared().setGrabberFactory(GlobalHotKey::x11Grabbers());
}

// A shortcut that does not register says why, where the shortcut is chosen,
// and claims nothing in a toast; a later success clears the line.
TEST_F(AppStateTest, AShortcutThatCannotBeHadIsExplainedInSettings)
{
    AppState& st = start();
    Desktop desktop;
    useFakeDesktop(desktop);

    const struct {
        const char* name;
        bool available;
        QList<Choice> refuse;
        Choice choice;
        const char* problem; // nullptr: none
    } cases[] = {
        {"keys held by another application", true, {Choice::optionSpace}, Choice::optionSpace,
         "Ctrl+Alt+Space is in use by another application, so it does not open Korvane."},
        {"no key grabs on this desktop", false, {Choice::optionSpace, Choice::commandSpace}, Choice::optionSpace,
         "This desktop gives Korvane no global shortcut"},
        {"Super+Space held, and its stand-in too", true, {Choice::optionSpace, Choice::commandSpace},
         Choice::commandSpace, "Ctrl+Alt+Space is in use by another application"},
        {"free again", true, {}, Choice::optionSpace, nullptr},
    };
    st.hotkeys()->superSpaceTaken = [] { return false; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        desktop.available = c.available;
        desktop.refuse = c.refuse;
        st.shell()->setToastMsg(std::nullopt);
        st.hotkeys()->setHotkey(c.choice);
        if (c.problem) {
            EXPECT_TRUE(st.hotkeys()->hotkeyProblem().startsWith(c.problem)) << st.hotkeys()->hotkeyProblem().toStdString();
            EXPECT_NE(st.shell()->toastMsg().value_or(""), "Ctrl+Alt+Space opens Korvane from anywhere");
        } else {
            EXPECT_EQ(st.hotkeys()->hotkeyProblem(), "");
            EXPECT_EQ(st.shell()->toastMsg(), QString("Ctrl+Alt+Space opens Korvane from anywhere"));
        }
    }
    GlobalHotKey::shared().setGrabberFactory(GlobalHotKey::x11Grabbers());
}

// In a Wayland session an X11 grab (through Xwayland) would see the keys only
// while one of Xwayland's windows has the focus: the shortcut is reported
// unavailable instead, even though an X server answers.
TEST(GlobalHotKeyDesktop, InAWaylandSessionTheX11GrabIsNotUsed)
{
    const QByteArray display = qgetenv("KORVANE_TEST_DISPLAY");
    if (display.isEmpty())
        GTEST_SKIP() << "KORVANE_TEST_DISPLAY is not set (start an Xvfb and export it)";
    const QByteArray savedDisplay = qgetenv("DISPLAY");
    const QByteArray savedWayland = qgetenv("WAYLAND_DISPLAY");
    qputenv("DISPLAY", display);
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    GlobalHotKey& hk = GlobalHotKey::shared();
    hk.setGrabberFactory(GlobalHotKey::x11Grabbers());
    EXPECT_FALSE(hk.registerChoice(Choice::optionSpace));
    EXPECT_FALSE(hk.available());
    EXPECT_EQ(hk.registered(), Choice::off);
    hk.reset();
    if (savedDisplay.isEmpty())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", savedDisplay);
    if (savedWayland.isEmpty())
        qunsetenv("WAYLAND_DISPLAY");
    else
        qputenv("WAYLAND_DISPLAY", savedWayland);
}
