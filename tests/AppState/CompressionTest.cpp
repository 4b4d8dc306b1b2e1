// What AppState hands the compression: the Find selection as it is shown,
// the emptying of that selection, and the external drives.
#include "tests/AppState/AppStateFixture.h"

#include <QFileInfo>

namespace {

TEST_F(AppStateTest, CompressingFromFindTakesTheShownSelectedFilesAndEmptiesTheSelection)
{
    const QString folder = home.home() + "/Documents";
    QByteArray bytes;
    for (int i = 0; i < 2000; ++i)
        bytes += "a,b,c,d\n";
    ASSERT_TRUE(writeFile(folder + "/a.csv", bytes));
    AppState& st = start();
    st.find()->setDisplayResults(
        {withId(fileEntry(folder + "/a.csv", bytes.size()), 1), withId(fileEntry(folder, 0, true), 2),
         withId(fileEntry(folder + "/b.csv"), 3)});
    // A folder and a row that is no longer shown are not counted.
    st.find()->setSearchSelected({1, 2, 99});
    st.find()->browseAnchorIndex = 0;

    CompressState& c = *st.compression();
    st.fileActions()->bulkCompress();
    EXPECT_EQ(c.compressSheetCount(), 1);
    c.confirmCompress(false);
    EXPECT_TRUE(st.find()->searchSelected().isEmpty());
    EXPECT_FALSE(st.find()->browseAnchorIndex.has_value());
    EXPECT_EQ(st.shell()->toastMsg(), std::optional<QString>("Compressing in place"));
    ASSERT_TRUE(waitUntil([&] { return c.compressFinished(); }, 60000));
    EXPECT_TRUE(QFileInfo::exists(folder + "/a.csv.zst"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/a.csv"));
    timers->advance(CompressState::finishedHoldMs);
    EXPECT_FALSE(c.compressing());
}

TEST_F(AppStateTest, GlacierCopiesOfDriveFilesGoToThatDrive)
{
    AppState& st = start();
    DriveInfo drive;
    drive.name = "Backup";
    drive.path = "/media/me/Backup";
    st.drives()->publishDrives({drive});
    EXPECT_EQ(st.compression()->glacierDir("/media/me/Backup/x.csv"), "/media/me/Backup/Vesperin Glacier");
    EXPECT_EQ(st.compression()->glacierDir(home.home() + "/x.csv"), home.korvaneData() + "/Glacier");
}

} // namespace
