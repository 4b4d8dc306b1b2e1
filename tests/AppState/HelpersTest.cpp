// The helper program's location and the set and path rules of other
// features, with the locale pinned.
#include "AppStateFixture.h"
#include "tests/support/PinnedLocale.h"
#include "Model/Cleanup/DiskFacts.h"
#include "Platform/InstallLayout.h"

#include <QLocale>
#include <QTimeZone>

// Checks small rules that need little set-up: which path the helper program is taken from, that
// the home volume's free space stays within its total, and how folder sets and cloud mount paths
// follow from what the state object holds.
TEST(StateHelpers, HelperProgramFallsBackToTheInstalledPath)
{
    TempHome home;
    const QString folder = home.root() + "/bin";
    const QString installed = InstallLayout::mcpServerPathIn(folder);
    EXPECT_TRUE(installed.endsWith("/libexec/korvane/korvane-mcp")) << installed.toStdString();
    ASSERT_TRUE(writeFile(folder + "/korvane-mcp", "#!/bin/sh\n"));
    EXPECT_EQ(InstallLayout::mcpServerPathIn(folder), installed); // not executable
    // The file's place and content stay the same, so the changed answer comes from the execute
    // permission.
    QFile(folder + "/korvane-mcp").setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(InstallLayout::mcpServerPathIn(folder), folder + "/korvane-mcp");
    const auto [free, total] = DiskFacts::homeVolumeSpace();
    EXPECT_GT(total, 0);
    EXPECT_LE(free, total);
}

TEST_F(AppStateTest, SetAndPathRulesOfOtherFeatures)
{
    AppState& st = start();
    // /a/bc shares its first characters with /a/b but is a sibling, so a plain text prefix match
    // would wrongly collapse it too.
    st.cleanup()->setDirExpanded({"/a", "/a/b", "/a/b/c", "/a/bc"});
    st.cleanup()->collapseDirSubtree("/a/b");
    EXPECT_EQ(st.cleanup()->dirExpanded(), (QSet<QString>{"/a", "/a/bc"}));

    EXPECT_TRUE(st.cloud()->cloudMountPaths().isEmpty());
    st.cloud()->setCloudMounted({"Work Drive"});
    EXPECT_EQ(st.cloud()->cloudMountPaths(), QStringList{home.home() + "/Korvane Drives/Work Drive"});
}
