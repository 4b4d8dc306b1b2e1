#include "Model/GlobalHotKey/GlobalHotKey.h"

#include "Model/AppState/RawValues.h"
#include "Model/AppState/SettingsKeys.h"
#include "Platform/Settings.h"

namespace {
constexpr RawValues<GlobalHotKey::Choice, 3> kChoices{{{
    {GlobalHotKey::Choice::off, "off"},
    {GlobalHotKey::Choice::optionSpace, "optionSpace"},
    {GlobalHotKey::Choice::commandSpace, "commandSpace"},
}}};
} // namespace

QString GlobalHotKey::rawValue(Choice c) { return kChoices.raw(c); }

std::optional<GlobalHotKey::Choice> GlobalHotKey::choiceFromRaw(const QString& raw) { return kChoices.from(raw); }

GlobalHotKey::Choice GlobalHotKey::savedChoice(const Settings& settings)
{
    const auto raw = settings.text(SettingsKeys::globalHotkey);
    if (raw == QLatin1String("off"))
        return Choice::off;
    if (raw == QLatin1String("commandSpace"))
        return Choice::commandSpace;
    return Choice::optionSpace;
}

GlobalHotKey::Choice GlobalHotKey::savedChoice() { return savedChoice(Settings()); }

void GlobalHotKey::save(Choice choice, Settings& settings)
{
    settings.setText(SettingsKeys::globalHotkey, rawValue(choice));
}
