// Shared helpers of the state object: number, byte and date texts, provider
// names, list helpers, extension tiers, the helper program's location and
// the set and path rules, with the locale pinned.
#include "AppStateFixture.h"
#include "tests/support/PinnedLocale.h"

#include <QLocale>
#include <QTimeZone>

namespace {


} // namespace

TEST(StateHelpers, NumberByteAndDateTexts)
{
    PinnedLocale pinned;
    struct Grouped {
        qint64 n;
        const char* text;
    };
    for (const Grouped& c : {Grouped{1234567, "1,234,567"}, Grouped{0, "0"}, Grouped{-1000, "-1,000"}})
        EXPECT_EQ(AppState::grouped(c.n), QString(c.text));

    struct Bytes {
        qint64 n;
        const char* text;
    };
    for (const Bytes& c : {Bytes{0, "—"}, Bytes{-5, "—"}, Bytes{1, "1 byte"}, Bytes{999, "999 bytes"}, Bytes{1500, "1.5 kB"},
                           Bytes{2500000, "2.5 MB"}})
        EXPECT_EQ(AppState::sizeText(c.n), QString::fromUtf8(c.text)) << c.n;

    EXPECT_EQ(AppState::dateText(0), QString::fromUtf8("—"));
    EXPECT_EQ(AppState::dateText(-10), QString::fromUtf8("—"));
    const QDateTime local(QDate(2024, 3, 9), QTime(14, 5));
    EXPECT_EQ(AppState::dateText(double(local.toSecsSinceEpoch())), QString::fromUtf8("03-09 · 14:05"));
}

TEST(StateHelpers, ProviderNamesAndOrderedUnique)
{
    struct Case {
        const char* key;
        const char* name;
    };
    for (const Case& c : {Case{"chatgpt", "ChatGPT"}, Case{"openai", "ChatGPT"}, Case{"claude", "Claude"},
                          Case{"anthropic", "Claude"}, Case{"gemini", "Gemini"}, Case{"google", "Gemini"},
                          Case{"grok", "Grok"}, Case{"xai", "Grok"}, Case{"ChatGPT", "Chatgpt"},
                          Case{"le chat", "Le Chat"}})
        EXPECT_EQ(AppState::providerName(c.key), QString(c.name)) << c.key;

    EXPECT_EQ(AppState::orderedUnique({"Travel", "travel", "", "Beach"}), (QStringList{"Travel", "Beach"}));
}

TEST(StateHelpers, CostTiersAndEnrichableExtensions)
{
    EXPECT_EQ(AppState::costTiers({"PDF", "jpg", "numbers", "ODS", "jpg"}),
              (QList<QStringList>{{"pdf"}, {"jpg", "numbers", "jpg"}, {"ods"}}));
    EXPECT_EQ(AppState::costTiers({"xlsx"}), (QList<QStringList>{{"xlsx"}}));
    EXPECT_TRUE(AppState::costTiers({}).isEmpty());
    const QStringList exts = AppState::enrichableExts();
    EXPECT_EQ(exts.size(), 60);
    EXPECT_EQ(QSet<QString>(exts.cbegin(), exts.cend()).size(), 60);
}

TEST(StateHelpers, HelperProgramFallsBackToTheInstalledPath)
{
    TempHome home;
    const QString folder = home.root() + "/bin";
    const QString installed = AppState::mcpServerPathIn(folder);
    EXPECT_TRUE(installed.endsWith("/libexec/korvane/korvane-mcp")) << installed.toStdString();
    ASSERT_TRUE(writeFile(folder + "/korvane-mcp", "#!/bin/sh\n"));
    EXPECT_EQ(AppState::mcpServerPathIn(folder), installed); // not executable
    QFile(folder + "/korvane-mcp").setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(AppState::mcpServerPathIn(folder), folder + "/korvane-mcp");
    const auto [free, total] = AppState::volumeSpace();
    EXPECT_GT(total, 0);
    EXPECT_LE(free, total);
}

TEST_F(AppStateTest, SetAndPathRulesOfOtherFeatures)
{
    AppState& st = start();
    st.cleanup()->setDirExpanded({"/a", "/a/b", "/a/b/c", "/a/bc"});
    st.cleanup()->collapseDirSubtree("/a/b");
    EXPECT_EQ(st.cleanup()->dirExpanded(), (AppState::TextSet{"/a", "/a/bc"}));

    EXPECT_TRUE(st.cloud()->cloudMountPaths().isEmpty());
    st.cloud()->setCloudMounted({"Work Drive"});
    EXPECT_EQ(st.cloud()->cloudMountPaths(), QStringList{home.home() + "/Korvane Drives/Work Drive"});

    ScannedFile first = fileEntry("/p/x"), second = fileEntry("/p/x");
    first.id = 1;
    second.id = 2;
    EXPECT_EQ(AppState::filesByPath({first, second}).value("/p/x").id, 1);
}
