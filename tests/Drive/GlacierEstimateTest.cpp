// The cold-archive savings estimate: the ratio per kind of file, the walk
// over a drive and its line, and the estimate through the drive tools' state.
#include "Model/Drive/DriveState.h"
#include "Model/Drive/GlacierEstimate.h"
#include "Model/Models/Format.h"

#include "tests/Drive/DriveTree.h"
#include "tests/support/WaitUntil.h"

#include <QFile>
#include <QThreadPool>

#include <memory>

using namespace DriveTree;

namespace {

// The suffix is matched without regard to case, as report.PDF and shot.CR2 show. Unknown suffixes
// and names without one fall back to 0.60, and in v1.2/readme the dot belongs to the folder and is
// not taken for a suffix.
TEST(GlacierEstimateTest, RatioByKindAlreadyCompressedFirst)
{
    struct Case {
        const char* name;
        double ratio;
    };
    const Case cases[] = {
        {"report.PDF", 0.98},   // already compressed wins over the PDF group
        {"letter.docx", 0.98},  {"photo.jpg", 0.98}, {"backup.zip", 0.98},
        {"notes.txt", 0.28},    {"table.csv", 0.28}, {"main.py", 0.28}, {"data.json", 0.28},
        {"scan.tiff", 0.97},    {"shot.CR2", 0.70},  {"art.psd", 0.80}, {"old.tar", 0.98},
        {"movie.xyz", 0.60},    {"Makefile", 0.60},  {"v1.2/readme", 0.60},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(GlacierEstimate::ratio(c.name), c.ratio) << c.name;
}

TEST(GlacierEstimateTest, WalksTheDriveLeavingOutHiddenEmptyAndProtectedEntries)
{
    QTemporaryDir tmp;
    const QString drive = tmp.path() + "/X";
    // Each entry is left out for a different reason, and the filled ones hold 5000 bytes, so a
    // single one slipping through would make the total differ from 0.
    put(drive + "/.hidden.txt", QByteArray(5000, 'h'));
    put(drive + "/.cache/inner.txt", QByteArray(5000, 'h'));
    put(drive + "/empty.txt", "");
    put(drive + "/.korvane/manifest.json", QByteArray(5000, 'm'));
    put(drive + "/Vesperin Glacier/a.tar.zst", QByteArray(5000, 'z'));
    put(drive + "/Korvane Organized/Documents/b.txt", QByteArray(5000, 'b'));
    QDir().mkpath(drive + "/hollow");
    EXPECT_EQ(GlacierEstimate::estimate(drive).total, 0);
    EXPECT_EQ(GlacierEstimate::text(GlacierEstimate::estimate(drive)), "Nothing to glacierize on this drive.");

    // The entries above stay in place, so a total of exactly 1,000,000 proves again that they are
    // skipped. Text has the ratio 0.28: 280,000 bytes remain and 720,000 are saved.
    put(drive + "/Docs/big.txt", QByteArray(1000000, 't'));
    const GlacierEstimate::Totals one = GlacierEstimate::estimate(drive);
    EXPECT_EQ(one.total, 1000000);
    EXPECT_EQ(one.compressed, 280000);
    EXPECT_EQ(one.saved(), 720000);
    EXPECT_EQ(GlacierEstimate::text(one), "Estimated ~" + byteSizeText(720000) + " saved  ·  " + byteSizeText(1000000)
                                              + " → ~" + byteSizeText(280000));

    // Only zip files: 2 % saved.
    QTemporaryDir zips;
    // One archive lies in a subfolder, so the walk has to go down to reach 100,000 bytes. At 0.98
    // that leaves 98,000 and saves 2,000.
    put(zips.path() + "/a.zip", QByteArray(50000, 'a'));
    put(zips.path() + "/b/c.zip", QByteArray(50000, 'c'));
    const GlacierEstimate::Totals z = GlacierEstimate::estimate(zips.path());
    EXPECT_EQ(z.total, 100000);
    EXPECT_EQ(z.saved(), 2000);

    // Nothing saved reads "—".
    EXPECT_EQ(GlacierEstimate::text({100, 100}), "Estimated ~— saved  ·  " + byteSizeText(100) + " → ~" + byteSizeText(100));
}

// Two drives under a temporary media folder, A (a 1 MB text file) and B
// (empty), and the drive tools' state over them, A chosen once they are read.
struct TwoDrives {
    QTemporaryDir tmp;
    const QString a = tmp.path() + "/media/A";
    const QString b = tmp.path() + "/media/B";
    QList<DriveList::Volume> volumes{{a, "A", false, true, true, 10, 5}, {b, "B", false, true, true, 10, 5}};
    std::unique_ptr<DriveState> drives;

    TwoDrives()
    {
        put(a + "/notes.txt", QByteArray(1000000, 't'));
        QDir().mkpath(b);
        DriveState::Services s;
        s.volumes = [this] { return volumes; };
        s.mountPrefixes = {tmp.path() + "/media"};
        drives = std::make_unique<DriveState>(FeatureContext{}, s);
        drives->refreshExternalDrives();
    }
};

TEST(GlacierEstimateTest, TheStatePublishesTheLineOnlyForTheDriveStillChosen)
{
    TwoDrives d;
    DriveState& state = *d.drives;
    const QString& b = d.b;
    ASSERT_TRUE(waitUntil([&] { return !state.optimizeDrive().isEmpty(); }));
    ASSERT_EQ(state.optimizeDrive(), d.a);

    bool finished = false;
    QObject::connect(&state, &DriveState::estimateFinished, [&] { finished = true; });
    state.estimateDriveGlacierSavings();
    EXPECT_TRUE(state.driveEstimating());
    EXPECT_EQ(state.driveGlacierEstimate(), "Estimating…");
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_FALSE(state.driveEstimating());
    EXPECT_TRUE(state.driveGlacierEstimate().startsWith("Estimated ~" + byteSizeText(720000)));

    finished = false;
    state.estimateDriveGlacierSavings();
    state.selectOptimizeDrive(b);
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(state.driveGlacierEstimate(), "") << "the other drive's result is dropped";
}

// The line is of the chosen drive as its files stand: once they change it is
// worked out again (also when they changed while it was being worked out),
// and another drive taking its place clears it.
TEST(GlacierEstimateTest, TheLineFollowsTheChosenDrivesFiles)
{
    TwoDrives d;
    DriveState& state = *d.drives;
    const QString& a = d.a;
    const QString& b = d.b;
    ASSERT_TRUE(waitUntil([&] { return state.optimizeDrive() == a; }));
    int finished = 0;
    QObject::connect(&state, &DriveState::estimateFinished, [&] { ++finished; });
    const auto fresh = [&] { return GlacierEstimate::text(GlacierEstimate::estimate(a)); };
    const auto settled = [&] { return waitUntil([&] { return finished > 0 && !state.driveEstimating(); }); };

    // Nothing on show: a change starts no estimate.
    state.driveFilesChanged();
    EXPECT_FALSE(state.driveEstimating());
    EXPECT_EQ(state.driveGlacierEstimate(), "");

    state.estimateDriveGlacierSavings();
    ASSERT_TRUE(settled());
    const QString first = state.driveGlacierEstimate();
    ASSERT_EQ(first, fresh());

    // A change off the drive leaves the line; one on it works it out again.
    finished = 0;
    put(a + "/more.txt", QByteArray(400000, 'm'));
    state.driveFilesChanged({b + "/elsewhere.txt"});
    EXPECT_FALSE(state.driveEstimating());
    EXPECT_EQ(state.driveGlacierEstimate(), first);
    state.driveFilesChanged({a + "/more.txt"});
    EXPECT_EQ(state.driveGlacierEstimate(), "Estimating…");
    ASSERT_TRUE(settled());
    EXPECT_EQ(state.driveGlacierEstimate(), fresh());
    EXPECT_NE(state.driveGlacierEstimate(), first);

    // Files that change while the walk is under way: its figure (of the
    // files as they were) is not shown, the drive is walked again.
    finished = 0;
    state.estimateDriveGlacierSavings();
    QThreadPool::globalInstance()->waitForDone(); // the walk is over, its figure not shown yet
    QFile::remove(a + "/more.txt");
    state.driveFilesChanged();
    ASSERT_TRUE(settled());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(state.driveGlacierEstimate(), first);

    // The drive unplugged: the other takes its place, without a line.
    d.volumes.removeFirst();
    state.refreshExternalDrives();
    ASSERT_TRUE(waitUntil([&] { return state.optimizeDrive() == b; }));
    EXPECT_EQ(state.driveGlacierEstimate(), "");
}

} // namespace
