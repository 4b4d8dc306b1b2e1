// Shared helpers of the state object: list helpers, the helper program's
// location and the set and path rules, with the locale pinned.
#include "AppStateFixture.h"
#include "tests/support/PinnedLocale.h"

#include <QLocale>
#include <QTimeZone>

namespace {


} // namespace

TEST(StateHelpers, OrderedUnique)
{
    EXPECT_EQ(AppState::orderedUnique({"Travel", "travel", "", "Beach"}), (QStringList{"Travel", "Beach"}));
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
