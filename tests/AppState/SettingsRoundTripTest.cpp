// Every setting the settings screen writes survives a restart through the
// settings file; absent or unknown values read as their defaults, and an
// unreadable file is kept aside while the defaults are used.
#include "Model/Models/SettingsKeys.h"
#include "Model/Models/Vesperin.h"
#include "tests/AppState/AppStateFixture.h"
#include "tests/Preferences/MemorySecrets.h"

#include <QFile>

namespace {

// The defaults the three tests share. Low-memory mode is left out because its default depends on
// the machine's memory, which each test sets for itself.
void expectDefaults(AppState& st)
{
    EXPECT_EQ(rawValue(st.shell()->appearance()), QString("light"));
    EXPECT_TRUE(st.enrichment()->aiFeaturesEnabled());
    EXPECT_FALSE(st.enrichment()->cloudDownloadEnabled());
    EXPECT_EQ(GlobalHotKey::rawValue(st.hotkeys()->hotkeyChoice()), QString("optionSpace"));
    EXPECT_TRUE(st.enrichment()->vlmEnabled());
    EXPECT_FALSE(st.enrichment()->vlmAutoDescribe());
    EXPECT_EQ(st.preferences()->cloudAI()->baseURL(), CloudAIState::defaultBaseURL);
    EXPECT_EQ(st.preferences()->cloudAI()->model(), QString());
}

} // namespace

TEST_F(AppStateTest, ScreenSettingsSurviveARestart)
{
    // 32 GiB in bytes; the ull suffix keeps the shift in 64 bits, where an int would overflow. It
    // is set before start() so that the application sees this size.
    memory = 32ull << 30;
    AppState& first = start();
    expectDefaults(first);
    EXPECT_FALSE(first.enrichment()->lowMemoryMode()) << "32 GiB is not low memory";

    first.shell()->setAppearance(QString("dark"));
    EXPECT_EQ(Vesperin::instance()->appearance(), QString("dark")) << "applied at once";
    first.enrichment()->setAIFeatures(false);
    // Goes against what 32 GiB gives by default, so a true after the restart can come only from
    // the saved setting.
    first.enrichment()->setLowMemoryMode(true);
    first.enrichment()->setCloudDownload(true);
    first.hotkeys()->setHotkey(QString("off"));
    first.shell()->setLaunchAtLogin(false);
    first.enrichment()->setVLM(false);
    // Ends the first run before the file is read, so the checks below see what that run left
    // behind.
    stop();

    // The file holds typed values under the keys' own names.
    Settings file;
    EXPECT_EQ(file.text(SettingsKeys::appearance), QString("dark"));
    EXPECT_EQ(file.flag(SettingsKeys::aiFeatures), false);
    EXPECT_EQ(file.flag(SettingsKeys::lowMem), true);
    EXPECT_EQ(file.flag(SettingsKeys::cloudDownload), true);
    EXPECT_EQ(file.text(SettingsKeys::globalHotkey), QString("off"));
    // Stored the other way round: launch at login set to false is saved as true under this key.
    EXPECT_EQ(file.flag(SettingsKeys::loginDisabledByUser), true);
    EXPECT_EQ(file.flag(SettingsKeys::vlm), false);

    // The values checked here all differ from those in expectDefaults(), so a setting lost on the
    // way would show up as its default.
    AppState& second = start();
    EXPECT_EQ(rawValue(second.shell()->appearance()), QString("dark"));
    EXPECT_FALSE(second.enrichment()->aiFeaturesEnabled());
    EXPECT_TRUE(second.enrichment()->lowMemoryMode());
    EXPECT_TRUE(second.enrichment()->cloudDownloadEnabled());
    EXPECT_EQ(GlobalHotKey::rawValue(second.hotkeys()->hotkeyChoice()), QString("off"));
    EXPECT_FALSE(second.enrichment()->vlmEnabled());
    second.shell()->setAppearance(QString("system"));
    EXPECT_EQ(Vesperin::instance()->appearance(), QString("system"));
    stop();
    // Vesperin's instance outlives the application state, so "system" would carry over into tests
    // that run later in the same process.
    Vesperin::instance()->setAppearance("light");
}

TEST_F(AppStateTest, UnknownOrMistypedSettingsReadAsDefaults)
{
    // 4 GiB lies below the 9 GiB limit, so low-memory mode is expected on although the file says
    // nothing about it.
    memory = 4ull << 30;
    Settings file;
    file.setText(SettingsKeys::appearance, "purple");
    file.setText(SettingsKeys::globalHotkey, "hyperSpace");
    file.setText(SettingsKeys::aiFeatures, "yes"); // a text where a flag belongs
    // A number where a flag belongs: 1 must not count as true, and since the default is false a
    // conversion would show.
    file.setReal(SettingsKeys::cloudDownload, 1);
    // Must read as the empty default and not as the text "42".
    file.setValue(SettingsKeys::cloudLLMModel, 42);
    AppState& st = start();
    expectDefaults(st);
    EXPECT_TRUE(st.enrichment()->lowMemoryMode()) << "below 9 GiB low-memory mode is the default";
    stop();
}

TEST_F(AppStateTest, AnUnreadableSettingsFileIsKeptAsideAndDefaultsUsed)
{
    memory = 32ull << 30;
    const QString path = Settings().filePath();
    // Broken off after a complete "dark" entry. If the readable part were used, the appearance
    // would be dark and expectDefaults() would fail, as it expects light.
    ASSERT_TRUE(writeFile(path, "{\"korvane.appearance\": \"dark\", oops"));
    AppState& st = start();
    expectDefaults(st);
    // Changing a setting makes the application write a new file at the old path, which must not
    // touch the copy kept aside.
    st.shell()->setAppearance(QString("dark"));
    stop();
    QFile aside(path + ".corrupt");
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    // The copy must hold the broken text byte for byte, so that the user can still recover
    // settings from it.
    EXPECT_EQ(aside.readAll(), QByteArray("{\"korvane.appearance\": \"dark\", oops"));
    EXPECT_EQ(Settings(path).text(SettingsKeys::appearance), QString("dark"));
    Vesperin::instance()->setAppearance("light");
}
