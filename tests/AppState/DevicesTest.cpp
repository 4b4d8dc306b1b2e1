// The state object's side of camera import (choosing the folder hands the
// import to the watcher; a finished import indexes the folder) and of drive
// sources that are not mounted.
#include "Model/Scanning/DeviceWatcher.h"
#include "Model/Scanning/FileScanner.h"
#include "Platform/Devices/GPhotoBackend.h"
#include "tests/AppState/AppStateFixture.h"

#include <QDir>

using Devices::DeviceInfo;
using Devices::GPhotoBackend;

// Runs camera import and drive checks through a real AppState, then tests the offline rule alone
// against a made-up mount table. The camera is a plain directory, and the clock is driven by hand,
// so work that depends on a timer moves only when a test advances it. Results arrive by signals
// and are awaited with waitUntil, which is why each test connects its listener before it starts
// the work.
class DevicesTest : public AppStateTest {
protected:
    AppState& startWithCamera()
    {
        AppServices s = services();
        const DeviceInfo cam = GPhotoBackend::directoryCamera(home.root() + "/card", "Test Cam");
        // Must be set before AppState is built from these services. The camera is captured by
        // value because the factory outlives this function's local.
        s.makeDeviceWatcher = [this, cam] {
            return std::make_unique<DeviceWatcher>(std::make_shared<GPhotoBackend>(QList<DeviceInfo>{cam}, false),
                                                   timers);
        };
        state = std::make_unique<AppState>(s);
        state->deviceWatcher().reveal = [](const QString&) {};
        return *state;
    }
};

TEST_F(DevicesTest, AFinishedImportIndexesTheChosenFolder)
{
    // Sizes run from 51 to 53 bytes, so no two pictures have the same content.
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(writeFile(QStringLiteral("%1/card/DCIM/IMG_%2.JPG").arg(home.root()).arg(i), QByteArray(50 + i, 'p')));
    AppState& s = startWithCamera();
    DeviceWatcher& dw = s.deviceWatcher();
    timers->advance(0);
    ASSERT_TRUE(waitUntil([&] { return !dw.devices().isEmpty(); }));
    const QString dest = home.root() + "/Photos";

    bool ended = false;
    QObject::connect(&dw, &DeviceWatcher::importEnded, [&] { ended = true; });
    s.sources()->importFromDevice(dw.devices().first().id, QUrl::fromLocalFile(dest));
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_EQ(dw.importStatus().value_or(""), "Imported 3 items from Test Cam.");
    EXPECT_EQ(s.shell()->toastMsg().value_or(""), "Imported — indexing now…");
    // The folder run cannot have ended yet: that takes half a second on the hand-driven clock,
    // which has not moved since the import began.
    EXPECT_EQ(s.sources()->indexingFolder().value_or(""), dest);
    EXPECT_TRUE(s.sources()->indexPopupOpen());
    const bool isSource = std::any_of(s.sources()->roots().cbegin(), s.sources()->roots().cend(), [&](const SuggestedRoot& r) {
        return SourcesState::rootLocation(r) == dest && r.selected;
    });
    EXPECT_TRUE(isSource);
    // The walk has to finish before the clock moves; each poll below then adds 500 ms until the
    // run closes.
    s.scanner().waitForIdle();
    ASSERT_TRUE(waitUntil([&] {
        timers->advance(500); // the folder run ends half a second after its last report
        return !s.sources()->scanning();
    }));
    EXPECT_EQ(dbText("SELECT count(*) FROM file WHERE name LIKE 'IMG_%'"), "3");

    // A device that is not connected, or a folder that is not local, starts nothing.
    s.sources()->importFromDevice("no such device", QUrl::fromLocalFile(dest));
    s.sources()->importFromDevice(dw.devices().first().id, QUrl("https://example.invalid/folder"));
    // One check covers both refused calls, since either would leave an import running.
    EXPECT_FALSE(dw.importing());
}

TEST_F(DevicesTest, SelectedDriveSourcesThatAreMissingAreOffline)
{
    AppState& s = start();
    // Four folders go in, but only two should be asked about: Documents lies under the home
    // folder, and Other is deselected below.
    s.sources()->addFolders({QUrl::fromLocalFile("/media/u/Drive"), QUrl::fromLocalFile(home.home() + "/Documents"),
                  QUrl::fromLocalFile("/mnt/Backup"), QUrl::fromLocalFile("/media/u/Other")});
    QList<SuggestedRoot> list = s.sources()->roots();
    for (SuggestedRoot& r : list)
        r.selected = r.selected && r.path != "/media/u/Other";
    s.sources()->setRoots(list);
    QStringList asked;
    // Gives a fixed answer and records the question, so this test covers which paths are sent and
    // where the answer goes, not how a drive is judged.
    s.sources()->services.findOfflineSources = [&](const QStringList& paths) {
        asked = paths;
        return QSet<QString>{"/media/u/Drive"};
    };
    int checks = 0;
    QObject::connect(s.sources(), &SourcesState::sourceConnectivityChecked, [&] { ++checks; });
    s.sources()->refreshSourceConnectivity();
    // The recorded paths are read only after this signal, when the check has delivered its answer.
    ASSERT_TRUE(waitUntil([&] { return checks == 1; }));
    EXPECT_EQ(asked, (QStringList{"/media/u/Drive", "/mnt/Backup"})) << "selected drive sources only";
    EXPECT_EQ(s.search()->offlineSourcePaths(), QSet<QString>{"/media/u/Drive"});
}

TEST(OfflineSources, MissingOrUnmountedDriveFoldersAreOffline)
{
    // The root mount contains every path, so lying under it must not count as mounted: /mnt/Stale
    // exists, yet only "/" covers it, and it is expected offline.
    const QList<MountTable::Mount> mounts = {
        {"/", "ext4", "/dev/sda1"}, {"/media/u/Drive", "ext4", "/dev/sdb1"}, {"/mnt/Backup", "ntfs3", "/dev/sdc1"},
        {"/media/Label", "vfat", "/dev/sdd1"}};
    const QSet<QString> existing = {"/media/u/Drive/Photos", "/mnt/Stale", "/run/media/u/Cam", "/media/Label/DCIM",
                                    "/mnt/Backup"};
    // Existence comes from the set above, so the outcome does not depend on the disks of the
    // machine running the test.
    auto exists = [&](const QString& p) { return existing.contains(p); };
    const struct {
        const char* path;
        bool offline;
    } cases[] = {
        {"/media/u/Drive/Photos", false}, // mounted
        {"/mnt/Backup", false},           // the mount point itself
        {"/media/Label/DCIM", false},     // a label directly under /media
        {"/media/u/Gone", true},          // folder removed when the drive left
        {"/mnt/Stale", true},             // an empty folder, nothing mounted on it
        {"/run/media/u/Cam", true},
    };
    QStringList paths;
    for (const auto& c : cases)
        paths << c.path;
    const QSet<QString> offline = SourcesState::offlineSources(paths, mounts, "u", exists);
    for (const auto& c : cases)
        EXPECT_EQ(offline.contains(c.path), c.offline) << c.path;

    // Without a mount table only existence counts.
    EXPECT_EQ(SourcesState::offlineSources({"/mnt/Stale", "/media/u/Gone"}, {}, "u", exists),
              QSet<QString>{"/media/u/Gone"});
}
