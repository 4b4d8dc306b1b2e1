// The settings screen's rows of choices from the keys: each row is one stop,
// the chosen pill, where the arrows choose another and take the keys with it.
#include "Model/GlobalHotKey/HotKeyState.h"
#include "Model/Models/SettingsKeys.h"
#include "tests/Shell/RadioGroupByKeys.h"

namespace {

class SettingsChoicesByKeysTest : public RadioGroupTest {};

} // namespace

TEST_F(SettingsChoicesByKeysTest, EachRowOfChoicesIsOneStopThatTheArrowsChooseIn)
{
    QQuickWindow* w = openOnScreen("settings", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    // The desktop grants every shortcut, Super+Space too.
    state->hotkeys()->registerHotkey = [](GlobalHotKey::Choice) { return true; };
    state->hotkeys()->hotkeysAvailable = [] { return true; };
    state->hotkeys()->superSpaceTaken = [] { return false; };
    state->hotkeys()->setHotkey(GlobalHotKey::Choice::optionSpace);
    settle(100);

    // What the settings file holds, as its pill says it.
    const auto saved = [&](const QString& key, const QMap<QString, QString>& labels) {
        return [this, key, labels] { return labels.value(Settings().text(key).value_or("<none>"), "<none>"); };
    };
    const struct {
        QString row;
        QString chosen;
        QStringList group;
        std::function<QString()> stateSays;
        std::vector<RadioMove> moves;
    } rows[] = {
        {"appearance", "appearance_light", {"System", "Light", "Dark"},
         saved(SettingsKeys::appearance, {{"system", "System"}, {"light", "Light"}, {"dark", "Dark"}}),
         {{Qt::Key_Right, "Dark"}, {Qt::Key_Right, "System"}, {Qt::Key_Left, "Dark"}, {Qt::Key_Up, "Light"},
          {Qt::Key_Down, "Dark"}, {Qt::Key_Home, "System"}, {Qt::Key_End, "Dark"}, {Qt::Key_Up, "Light"}}},
        {"shortcut", "hotkey_optionSpace", {"Off", "Ctrl+Alt+Space", "Super+Space"},
         saved(SettingsKeys::globalHotkey,
               {{"off", "Off"}, {"optionSpace", "Ctrl+Alt+Space"}, {"commandSpace", "Super+Space"}}),
         {{Qt::Key_Right, "Super+Space"}, {Qt::Key_Down, "Off"}, {Qt::Key_Left, "Super+Space"},
          {Qt::Key_Home, "Off"}, {Qt::Key_Up, "Super+Space"}, {Qt::Key_End, "Super+Space"},
          {Qt::Key_Left, "Ctrl+Alt+Space"}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row.toStdString());
        walkGroup(row.chosen, QAccessible::RadioButton, row.group, row.moves, row.stateSays);
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}
