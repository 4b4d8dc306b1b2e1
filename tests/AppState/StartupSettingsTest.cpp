// The settings the state object starts from: defaults, clamps, values of the
// wrong type, and the memory sizes that decide three defaults.
#include "Model/AppState/StartupSettings.h"

#include "AppStateFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Writes the given values under their keys, reads the settings back with the given memory size,
// then removes the same keys, so several calls can share one home without seeing each other's
// values. The default of 16 GiB keeps low-memory mode off, since its limit lies at 9 GiB. An empty
// object stores nothing and so reads the defaults.
StartupSettings readWith(const QJsonObject& stored, quint64 memory = 16 * GiB)
{
    Settings s;
    for (auto it = stored.begin(); it != stored.end(); ++it)
        s.setValue(it.key(), it.value());
    // The result has to be taken before the clean-up loop, which erases the very keys this call
    // reads.
    const StartupSettings r = StartupSettings::read(s, memory);
    for (auto it = stored.begin(); it != stored.end(); ++it)
        s.remove(it.key());
    return r;
}

} // namespace

TEST(StartupSettings, AFreshInstallationReadsEveryDefault)
{
    TempHome home;
    const StartupSettings r = readWith({});
    EXPECT_EQ(r.screen, AppScreen::onboard);
    EXPECT_EQ(r.findLayout, BrowseLayout::list);
    EXPECT_EQ(r.browseIconScale, 1.0);
    EXPECT_EQ(r.browseColumnWidth, 250);
    EXPECT_EQ(r.browsePreviewWidth, 360);
    EXPECT_TRUE(r.showBrowsePreview);
    EXPECT_FALSE(r.compressToGlacier);
    EXPECT_TRUE(r.keepGlacierOnSourceDrive);
    // The two chat engines have different defaults, so a case that falls back must be checked
    // against the default of its own key.
    EXPECT_EQ(r.insightsEngine, AppStateTypes::ChatEngine::onDevice);
    EXPECT_EQ(r.studioEngine, AppStateTypes::ChatEngine::cloud);
    EXPECT_FALSE(r.studioBrandID.has_value());
    EXPECT_EQ(r.appearance, AppStateTypes::Appearance::light);
    EXPECT_EQ(r.hotkeyChoice, GlobalHotKey::Choice::optionSpace);
    // lowMemoryMode is left out of this list because its default depends on the memory argument;
    // LowMemoryModeDefaultsFromPhysicalMemory covers it.
    EXPECT_TRUE(r.aiFeaturesEnabled);
    EXPECT_TRUE(r.vlmEnabled);
    EXPECT_FALSE(r.vlmAutoDescribe);
    EXPECT_FALSE(r.cloudDownloadEnabled);
    EXPECT_TRUE(r.requireIdle);
    EXPECT_TRUE(r.recentSearches.isEmpty());
}

// The ranges are 0.7 to 1.6 for the icon scale, 190 to 420 for the column and 280 to 520 for the
// preview. A scale of 0 gives the default 1.0 and not the lower bound 0.7, while a preview width
// of -5 is clamped to 280. A value of the wrong type, such as the text "1.2" or true for a width,
// gives the default.
TEST(StartupSettings, BrowseSizesAreClampedAndZeroMeansUnset)
{
    TempHome home;
    struct Case {
        const char* key;
        QJsonValue stored;
        double expected;
    };
    const Case cases[] = {
        {"korvane.browseIconScale", 0.0, 1.0},   {"korvane.browseIconScale", 0.5, 0.7},
        {"korvane.browseIconScale", 2.0, 1.6},   {"korvane.browseIconScale", 3.0, 1.6},
        {"korvane.browseIconScale", 1.2, 1.2},   {"korvane.browseIconScale", "1.2", 1.0},
        {"korvane.browseColumnWidth", 100.0, 190}, {"korvane.browseColumnWidth", 500.0, 420},
        {"korvane.browseColumnWidth", 300.0, 300}, {"korvane.browseColumnWidth", true, 250},
        {"korvane.browsePreviewWidth", 600.0, 520}, {"korvane.browsePreviewWidth", -5.0, 280},
    };
    for (const Case& c : cases) {
        // The value is wrapped in an array because a QJsonDocument holds an array or an object at
        // its top level, not a bare number or text.
        SCOPED_TRACE(std::string(c.key) + " = " + QJsonDocument(QJsonArray{c.stored}).toJson().toStdString());
        const StartupSettings r = readWith({{c.key, c.stored}});
        const QString key = c.key;
        // The ending of the key picks the field to compare, and any other ending falls through to
        // the preview width. A case for a fourth setting therefore needs its own branch here.
        const double got = key.endsWith("IconScale")     ? r.browseIconScale
                           : key.endsWith("ColumnWidth") ? r.browseColumnWidth
                                                         : r.browsePreviewWidth;
        EXPECT_DOUBLE_EQ(got, c.expected);
    }
}

TEST(StartupSettings, ChoicesFallBackOnUnknownOrWrongTypedValues)
{
    TempHome home;
    using CE = AppStateTypes::ChatEngine;
    using AP = AppStateTypes::Appearance;
    // Each case looks at a different field of a different type, so it carries its own check as a
    // function instead of an expected value.
    struct Case {
        QJsonObject stored;
        std::function<bool(const StartupSettings&)> holds;
        const char* what;
    };
    // Names are matched exactly: "Dark" falls back to light. Flags accept JSON booleans and are
    // not converted: 0 leaves keepGlacierOnSourceDrive on, and the text "true" leaves
    // vlmAutoDescribe off. A list of recent searches is taken whole or not at all, so one number
    // among the texts empties it and "tax" is lost too.
    const Case cases[] = {
        {{{"korvane.onboarded", true}}, [](auto& r) { return r.screen == AppScreen::home; }, "onboarded"},
        {{{"korvane.onboarded", "yes"}}, [](auto& r) { return r.screen == AppScreen::onboard; }, "onboarded text"},
        {{{"korvane.findLayout", "grid"}}, [](auto& r) { return r.findLayout == BrowseLayout::grid; }, "grid"},
        {{{"korvane.findLayout", "tiles"}}, [](auto& r) { return r.findLayout == BrowseLayout::list; }, "tiles"},
        {{{"korvane.appearance", "dark"}}, [](auto& r) { return r.appearance == AP::dark; }, "dark"},
        {{{"korvane.appearance", "system"}}, [](auto& r) { return r.appearance == AP::system; }, "system"},
        {{{"korvane.appearance", "Dark"}}, [](auto& r) { return r.appearance == AP::light; }, "Dark"},
        {{{"korvane.insightsEngine", "codex"}}, [](auto& r) { return r.insightsEngine == CE::codex; }, "insights"},
        {{{"korvane.studioEngine", "codex"}}, [](auto& r) { return r.studioEngine == CE::codex; }, "studio"},
        {{{"korvane.studioEngine", "gpt"}}, [](auto& r) { return r.studioEngine == CE::cloud; }, "studio unknown"},
        {{{"korvane.studio.brand", "acme"}}, [](auto& r) { return r.studioBrandID == QString("acme"); }, "brand"},
        {{{"korvane.showBrowsePreview", "no"}}, [](auto& r) { return r.showBrowsePreview; }, "preview text"},
        {{{"korvane.showBrowsePreview", false}}, [](auto& r) { return !r.showBrowsePreview; }, "preview off"},
        {{{"korvane.keepGlacierOnSourceDrive", 0}}, [](auto& r) { return r.keepGlacierOnSourceDrive; }, "keep 0"},
        {{{"korvane.aiFeatures", false}}, [](auto& r) { return !r.aiFeaturesEnabled; }, "ai off"},
        {{{"korvane.vlmAuto", "true"}}, [](auto& r) { return !r.vlmAutoDescribe; }, "vlmAuto text"},
        {{{"korvane.requireIdle", false}}, [](auto& r) { return !r.requireIdle; }, "idle off"},
        {{{"korvane.globalHotkey", "off"}}, [](auto& r) { return r.hotkeyChoice == GlobalHotKey::Choice::off; }, "off"},
        {{{"korvane.globalHotkey", "commandSpace"}},
         [](auto& r) { return r.hotkeyChoice == GlobalHotKey::Choice::commandSpace; }, "cmd"},
        {{{"korvane.globalHotkey", "shiftSpace"}},
         [](auto& r) { return r.hotkeyChoice == GlobalHotKey::Choice::optionSpace; }, "unknown key"},
        {{{"korvane.recentSearches", QJsonArray{"tax", "q3"}}},
         [](auto& r) { return r.recentSearches == QStringList{"tax", "q3"}; }, "recent"},
        {{{"korvane.recentSearches", QJsonArray{"tax", 3}}}, [](auto& r) { return r.recentSearches.isEmpty(); },
         "recent with a number"},
    };
    for (const Case& c : cases) {
        // A failed check reports no more than false, so the label is what tells which case it was.
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.holds(readWith(c.stored)));
    }
}

TEST(StartupSettings, LowMemoryModeDefaultsFromPhysicalMemory)
{
    TempHome home;
    struct Case {
        quint64 memory;
        // No value here means that the key is not stored, which differs from a stored false: at 8
        // GiB the first gives true and the second false.
        std::optional<bool> stored;
        bool expected;
    };
    // The limit is exact: 9 GiB is off and one byte less is on. A stored choice wins in both
    // directions, off at 8 GiB and on at 64 GiB.
    const Case cases[] = {
        {9 * GiB, std::nullopt, false}, {9 * GiB - 1, std::nullopt, true}, {8 * GiB, std::nullopt, true},
        {8 * GiB, false, false},        {64 * GiB, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memory);
        QJsonObject stored;
        if (c.stored)
            stored.insert("korvane.lowMem", *c.stored);
        EXPECT_EQ(readWith(stored, c.memory).lowMemoryMode, c.expected);
    }
}

// The AI-summary option and the summary depth are settled on the state object.
TEST_F(AppStateTest, MemorySizesDecideTheSummaryOptionAndDepth)
{
    struct Case {
        quint64 memory;
        bool modelAvailable;
        std::optional<bool> lowMem;
        std::optional<bool> aiSummary;
        bool on;
        bool deep;
    };
    // Without a stored choice the option is on from 16 GiB, unless low-memory mode is set, and a
    // stored choice overrides the memory default. A missing model turns it off even against a
    // stored true. Depth follows memory alone: 32 GiB is deep and one byte less is brief, so the
    // 64 GiB cases stay deep even when the option is off.
    const Case cases[] = {
        {16 * GiB, true, std::nullopt, std::nullopt, true, false},
        {16 * GiB - 1, true, std::nullopt, std::nullopt, false, false},
        {12 * GiB, true, std::nullopt, std::nullopt, false, false},
        {64 * GiB, true, true, std::nullopt, false, true},
        {32 * GiB, true, std::nullopt, std::nullopt, true, true},
        {32 * GiB - 1, true, std::nullopt, std::nullopt, true, false},
        {24 * GiB, true, std::nullopt, std::nullopt, true, false},
        {64 * GiB, true, std::nullopt, false, false, true},
        {8 * GiB, true, std::nullopt, true, true, false},
        {64 * GiB, false, std::nullopt, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.memory << " bytes, model " << c.modelAvailable);
        // The cases share one settings store, so both keys are cleared first; otherwise the stored
        // true of one case would decide the next.
        Settings s = settings();
        s.remove("korvane.lowMem");
        s.remove("korvane.aiSummary");
        if (c.lowMem)
            s.setBool("korvane.lowMem", *c.lowMem);
        if (c.aiSummary)
            s.setBool("korvane.aiSummary", *c.aiSummary);
        memory = c.memory;
        llm->isAvailable = c.modelAvailable;
        AppState& st = start();
        const ExtractOption& o = st.enrichment()->extractOptions().first();
        EXPECT_EQ(o.on, c.on);
        EXPECT_EQ(EnrichmentState::enrichSummaryDepth.load(),
                  c.deep ? OnDeviceLLM::SummaryDepth::deep : OnDeviceLLM::SummaryDepth::brief);
        // The missing model is tested before the depth, because the last case is deep and yet
        // shows the plain title with the unavailable note.
        if (!c.modelAvailable) {
            EXPECT_EQ(o.title, "AI summary · on-device model");
            EXPECT_EQ(o.meta, "unavailable · needs on-device model");
        } else if (c.deep) {
            EXPECT_EQ(o.title, "AI summary · deep — reads the whole document");
            EXPECT_EQ(o.meta, "llama.cpp · deep document reading");
        } else {
            EXPECT_EQ(o.title, "AI summary · on-device model");
            EXPECT_EQ(o.meta, "llama.cpp · on-device");
        }
        stop();
    }
}
