// The system-wide shortcut that toggles the quick-search panel. This header
// holds the saved choice the state object starts from; the key registration
// itself arrives with the quick-access feature.
#pragma once

#include <QString>

#include <optional>

class Settings;

class GlobalHotKey {
public:
    // The shortcut choice; raw values are what "korvane.globalHotkey" stores.
    enum class Choice { off, optionSpace, commandSpace };

    static QString rawValue(Choice c);
    static std::optional<Choice> choiceFromRaw(const QString& raw);

    // "off" gives off, "commandSpace" gives commandSpace, anything else
    // (including no setting at all) gives optionSpace.
    static Choice savedChoice(const Settings& settings);
    static Choice savedChoice();
    static void save(Choice choice, Settings& settings);
};
