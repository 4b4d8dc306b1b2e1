// Shared helpers of the state object: list helpers, extension tiers, the
// helper program's location and the set and path rules, with the locale pinned.
#include "AppStateFixture.h"
#include "tests/support/PinnedLocale.h"
#include "Model/Cleanup/DiskFacts.h"
#include "Platform/InstallLayout.h"

#include <QLocale>
#include <QTimeZone>

namespace {


} // namespace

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
    const QString installed = InstallLayout::mcpServerPathIn(folder);
    EXPECT_TRUE(installed.endsWith("/libexec/korvane/korvane-mcp")) << installed.toStdString();
    ASSERT_TRUE(writeFile(folder + "/korvane-mcp", "#!/bin/sh\n"));
    EXPECT_EQ(InstallLayout::mcpServerPathIn(folder), installed); // not executable
    QFile(folder + "/korvane-mcp").setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(InstallLayout::mcpServerPathIn(folder), folder + "/korvane-mcp");
    const auto [free, total] = DiskFacts::homeVolumeSpace();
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
}
