// Importing from a camera: libgphoto2's "Directory Browse" driver serves a
// temporary folder as a camera (a `disk:` port), so the watcher runs against
// the real library, with the status lines the import sheet shows.
#include "Model/Scanning/DeviceWatcher.h"
#include "Platform/Devices/GPhotoBackend.h"
#include "tests/AppState/AppStateFixture.h"
#include "tests/support/HeldCamera.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QThreadPool>

#include <atomic>

using Devices::DeviceInfo;
using Devices::GPhotoBackend;

namespace {

// Content of an exact length. The length matters most, as a file on the card counts as already
// imported when the destination holds one of the same name and size.
QByteArray bytes(int n, char fill) { return QByteArray(n, fill); }

} // namespace

// Runs a DeviceWatcher against a folder that plays the camera's card and records what it reports.
// A test fills `card`, calls watcher() or heldWatcher(), starts an import into `dest`, and
// compares the recorded status lines and folders. Time comes from `timers` and moves when a test
// advances it, while the device lookup and the downloads finish on their own, which is why the
// tests wait for them.
class DeviceImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        card = home.root() + "/card";
        dest = home.root() + "/Imported";
        // `dest` is left uncreated, so tests that don't prepare it also check that the import
        // makes the folder.
        QDir().mkpath(card);
    }

    // A watcher that sees the card as the camera "Test Cam".
    DeviceWatcher& watcher(std::shared_ptr<Devices::CameraBackend> backend = {})
    {
        if (!backend)
            backend = std::make_shared<GPhotoBackend>(QList<DeviceInfo>{camera()}, false);
        // A second call replaces the earlier watcher. The records belong to the fixture and are
        // not reset with it.
        w = std::make_unique<DeviceWatcher>(backend, timers);
        // Recorded apart from `finished`: an import that copies nothing still reveals its folder
        // but reports nothing to index.
        w->reveal = [this](const QString& folder) { revealed << folder; };
        w->onFinished = [this](const QString& folder) { finished << folder; };
        QObject::connect(w.get(), &DeviceWatcher::importEnded, [this] { ++ends; });
        QObject::connect(w.get(), &DeviceWatcher::importChanged, [this] {
            // Skips a cleared status and a repeat of the last line, so `statuses` lists each step
            // once however often the signal comes.
            if (w->importStatus() && (statuses.isEmpty() || statuses.last() != *w->importStatus()))
                statuses << *w->importStatus();
        });
        timers->advance(0); // the first look for devices
        // The answer to the lookup arrives asynchronously; after this wait a test may use
        // devices().first().
        EXPECT_TRUE(waitUntil([this] { return !w->devices().isEmpty(); }));
        return *w;
    }

    // Built anew from `card` on each call but with the same id, which the test of a device
    // announced twice relies on.
    DeviceInfo camera() const { return GPhotoBackend::directoryCamera(card, "Test Cam"); }

    // A watcher whose session holds its `holdAt`-th download until `held->gate` is released.
    DeviceWatcher& heldWatcher(int holdAt)
    {
        // Kept in the fixture as well as in the watcher, so that the test can release the gate
        // while an import is running.
        held = std::make_shared<HeldCamera>();
        held->inner = std::make_shared<GPhotoBackend>(QList<DeviceInfo>{camera()}, false);
        held->holdAt = holdAt;
        return watcher(held);
    }

    void importAndWait(const ConnectedDevice& d)
    {
        // `ends` grows over the whole test, so the wait compares it with its value before this
        // import. That lets one test run several imports in a row.
        const int before = ends;
        w->importMedia(d, dest);
        // A failed ASSERT leaves this helper, not the calling test, which then goes on with its
        // own checks.
        ASSERT_TRUE(waitUntil([&] { return ends > before; }));
    }

    // Writes the photos `from` to `to`, both included; addPhotos(1, 0) writes none. Each gets its
    // own size and fill: number 7 is IMG_0007.JPG with 107 bytes of 'h', so a mix-up between
    // neighbouring files shows in both size and content.
    void addPhotos(int from, int to, int size = 100)
    {
        for (int i = from; i <= to; ++i)
            ASSERT_TRUE(writeFile(QStringLiteral("%1/DCIM/100TEST/IMG_%2.JPG").arg(card).arg(i, 4, 10, QChar('0')),
                                  bytes(size + i, char('a' + i % 26))));
    }

    // Declared first and so destroyed last: the folders outlive the watcher that works in them.
    TempHome home;
    QString card;
    QString dest;
    // Shared with the watcher, so advancing it here fires the watcher's own timers.
    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
    std::unique_ptr<DeviceWatcher> w;
    std::shared_ptr<HeldCamera> held;
    int ends = 0;
    QStringList statuses, revealed, finished;
};

TEST_F(DeviceImportTest, ImportsNewFilesSkipsPresentOnesAndKeepsOthersOfTheSameName)
{
    addPhotos(1, 12);
    ASSERT_TRUE(writeFile(card + "/DCIM/100TEST/notes.txt", "not a photo"));
    // 5 already imported (same size), 1 of the same name but another size.
    for (int i = 1; i <= 5; ++i)
        ASSERT_TRUE(writeFile(QStringLiteral("%1/IMG_%2.JPG").arg(dest).arg(i, 4, 10, QChar('0')),
                              bytes(100 + i, 'z')));
    // 22 bytes against the 106 of the card's IMG_0006.JPG, so this one is not taken for an earlier
    // import.
    ASSERT_TRUE(writeFile(dest + "/IMG_0006.JPG", "older, different photo"));

    DeviceWatcher& dw = watcher();
    importAndWait(dw.devices().first());

    // Of 12 photos, 1 to 5 match by name and size although their bytes differ, which leaves 7 new
    // ones. The skipped files count as done at once, so the first progress line is "Imported 6 of
    // 12…".
    QStringList expected = {"Connecting to Test Cam…", "Reading Test Cam…", "Skipping 5 already imported · 7 new…"};
    for (int d = 6; d <= 12; ++d)
        expected << QStringLiteral("Imported %1 of 12…").arg(d);
    expected << "Imported 12 items from Test Cam.";
    EXPECT_EQ(statuses, expected);
    EXPECT_FALSE(dw.importing());
    EXPECT_EQ(dw.importDone(), 12);
    EXPECT_EQ(dw.importTotal(), 12);

    // Copies match the card; the different file of the same name stays.
    for (int i = 7; i <= 12; ++i) {
        // Starts at 7 because 1 to 5 hold the older 'z' content and 6 was stored under another
        // name.
        const QString name = QStringLiteral("/IMG_%1.JPG").arg(i, 4, 10, QChar('0'));
        QFile a(card + "/DCIM/100TEST" + name), b(dest + name);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(a.readAll(), b.readAll()) << name.toStdString();
    }
    QFile kept(dest + "/IMG_0006.JPG");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "older, different photo");
    // The card's photo is stored beside the older one with a number added to its name, so neither
    // is lost.
    EXPECT_TRUE(QFileInfo::exists(dest + "/IMG_0006 (1).JPG"));
    EXPECT_FALSE(QFileInfo::exists(dest + "/notes.txt"));
    // Looks for leftover temporary files. Their names begin with a dot, so QDir lists them only
    // with the Hidden filter.
    EXPECT_TRUE(QDir(dest).entryList({".korvane-import-*"}, QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(revealed, QStringList{dest});
    EXPECT_EQ(finished, QStringList{dest});
}

TEST_F(DeviceImportTest, ImportsWithoutDownloadsEndAsNothingImported)
{
    struct Case {
        const char* what;
        int photos;
        bool allPresent;
        QString message;
    } cases[] = {
        {"every file already there", 12, true, "Already up to date — 12 already imported."},
        {"no media on the device", 0, false, "No media found on Test Cam."},
    };
    for (const Case& c : cases) {
        // Names the row in the messages of failures, including those from the helpers.
        SCOPED_TRACE(c.what);
        // All rows share one fixture, so the folders and the records of the previous row have to
        // go first.
        QDir(card).removeRecursively();
        QDir(dest).removeRecursively();
        QDir().mkpath(card);
        revealed.clear();
        finished.clear();
        addPhotos(1, c.photos);
        // QFile::copy doesn't create folders, so the destination has to exist before the loop.
        QDir().mkpath(dest);
        // `allPresent` is part of the loop condition: when it is false, nothing is copied.
        for (int i = 1; c.allPresent && i <= c.photos; ++i) {
            const QString name = QStringLiteral("/IMG_%1.JPG").arg(i, 4, 10, QChar('0'));
            ASSERT_TRUE(QFile::copy(card + "/DCIM/100TEST" + name, dest + name));
        }
        DeviceWatcher& dw = watcher();
        importAndWait(dw.devices().first());
        // A missing status becomes an empty text and fails the comparison with a readable message.
        EXPECT_EQ(dw.importStatus().value_or(""), c.message);
        EXPECT_EQ(revealed, QStringList{dest});
        EXPECT_TRUE(finished.isEmpty()) << "no indexing";
    }
}

TEST_F(DeviceImportTest, OneFileUsesTheSingularWord)
{
    addPhotos(1, 1);
    DeviceWatcher& dw = watcher();
    importAndWait(dw.devices().first());
    // With no earlier copies to skip, the line begins with "Importing" instead of "Skipping".
    EXPECT_TRUE(statuses.contains("Importing 1 item…"));
    EXPECT_EQ(statuses.last(), "Imported 1 item from Test Cam.");
}

TEST_F(DeviceImportTest, FailedDownloadsAreCountedAndReported)
{
    // A name with a control character is never written; a destination below
    // a plain file cannot be written at all.
    addPhotos(1, 2);
    // The extension makes it count as media, so it is part of the total and then fails when its
    // name is checked.
    ASSERT_TRUE(writeFile(card + "/DCIM/100TEST/bad\x01name.JPG", "x"));
    DeviceWatcher& dw = watcher();
    importAndWait(dw.devices().first());
    EXPECT_EQ(dw.importStatus().value_or(""), "Imported 2 items from Test Cam. 1 failed.");
    // Failed files count as done too: 2 copied and 1 refused make 3, so progress still reaches the
    // total.
    EXPECT_EQ(dw.importDone(), 3);
    // The Hidden filter makes a leftover temporary file show up in this count.
    EXPECT_EQ(QDir(dest).entryList(QDir::Files | QDir::Hidden).size(), 2);
    EXPECT_EQ(finished, QStringList{dest});

    ASSERT_TRUE(writeFile(home.root() + "/plain", "file"));
    // importAndWait() reads `dest` at the time of the call, so the same watcher now imports to a
    // place where no folder can be made.
    dest = home.root() + "/plain/Imported";
    // The first import left an entry here that would hide the result of the second.
    finished.clear();
    importAndWait(dw.devices().first());
    EXPECT_EQ(dw.importStatus().value_or(""), "Imported 0 items from Test Cam. 3 failed.");
    EXPECT_TRUE(finished.isEmpty()) << "nothing copied, nothing to index";
}

TEST_F(DeviceImportTest, ASessionThatCannotOpenEndsTheImport)
{
    DeviceInfo broken = camera();
    // Name and port stay valid, so the device is listed as usual and the failure comes when its
    // session is opened.
    broken.model = "No Such Camera";
    DeviceWatcher& dw = watcher(std::make_shared<GPhotoBackend>(QList<DeviceInfo>{broken}, false));
    importAndWait(dw.devices().first());
    EXPECT_EQ(dw.importStatus().value_or(""), "Couldn't open Test Cam: no driver for “No Such Camera”");
    EXPECT_FALSE(dw.importing());
    // Unlike an import that finds nothing new, one that never opened the device doesn't reveal the
    // folder.
    EXPECT_TRUE(revealed.isEmpty());
    EXPECT_TRUE(finished.isEmpty());
}

TEST_F(DeviceImportTest, ASecondRequestWhileImportingIsIgnored)
{
    addPhotos(1, 3);
    // Holding the first download keeps the first import running for sure when the second request
    // comes.
    DeviceWatcher& dw = heldWatcher(1);
    const ConnectedDevice d = dw.devices().first();
    dw.importMedia(d, dest);
    dw.importMedia(d, home.root() + "/Elsewhere");
    held->gate.release();
    ASSERT_TRUE(waitUntil([&] { return ends == 1; }));
    EXPECT_EQ(dw.importStatus().value_or(""), "Imported 3 items from Test Cam.");
    // The destination of the ignored request was not even created.
    EXPECT_FALSE(QFileInfo::exists(home.root() + "/Elsewhere"));
}

TEST_F(DeviceImportTest, UnpluggingTheDeviceEndsItsImport)
{
    addPhotos(1, 4);
    // Holds the second download, so that the device disappears with one file done and another
    // under way.
    DeviceWatcher& dw = heldWatcher(2);
    dw.importMedia(dw.devices().first(), dest);
    ASSERT_TRUE(waitUntil([&] { return dw.importDone() == 1; }));
    dw.applyDetected({}); // the next look finds it gone
    EXPECT_TRUE(dw.devices().isEmpty());
    // The download under way is still completed and counted, hence "2 of 4"; the import stops
    // before the third file.
    held->gate.release();
    ASSERT_TRUE(waitUntil([&] { return ends == 1; }));
    EXPECT_EQ(dw.importStatus().value_or(""), "Test Cam was disconnected — imported 2 of 4.");
    EXPECT_FALSE(dw.importing());
    EXPECT_EQ(finished, QStringList{dest}) << "what arrived is indexed";
}

TEST_F(DeviceImportTest, TheFinalStatusClearsSixSecondsLaterUnlessReplaced)
{
    addPhotos(1, 1);
    DeviceWatcher& dw = watcher();
    importAndWait(dw.devices().first());
    // Stops one millisecond short of the limit, so the next step pins down the exact moment of
    // clearing.
    timers->advance(DeviceWatcher::statusClearMs - 1);
    EXPECT_TRUE(dw.importStatus().has_value());
    timers->advance(1);
    EXPECT_FALSE(dw.importStatus().has_value());

    // A newer import's status outlives the older one's clearing.
    importAndWait(dw.devices().first());
    // Counted from the end of the older import, the newer status appears at 3 s. The second
    // advance reaches 6 s, when the older clearing is due, while the newer status would last until
    // 9 s.
    timers->advance(3000);
    // A copy, so the watcher's own list keeps the working model. Just the model changes, so this
    // import fails on opening and leaves a different status line.
    ConnectedDevice broken = dw.devices().first();
    broken.device.model = "No Such Camera";
    importAndWait(broken);
    timers->advance(3000);
    EXPECT_EQ(dw.importStatus().value_or(""), "Couldn't open Test Cam: no driver for “No Such Camera”");
}

TEST_F(DeviceImportTest, DeviceListFollowsArrivalsAndRemovals)
{
    DeviceWatcher& dw = watcher();
    EXPECT_EQ(dw.devices().first().name, "Test Cam");
    EXPECT_EQ(dw.devices().first().id, "disk:" + card);

    DeviceInfo phone{"usb-1", "", "MTP Device", "usb:001,004"};
    DeviceInfo other{"", "Nikon", "Nikon DSC", "usb:001,005"};
    // Four entries make three devices, because camera() yields the same id both times.
    dw.applyDetected({camera(), phone, camera(), other});
    ASSERT_EQ(dw.devices().size(), 3) << "announced twice, listed once";
    EXPECT_EQ(dw.devices()[1].name, "iPhone") << "a device without a name";
    EXPECT_EQ(dw.devices()[2].id, "Nikon") << "no id: its name";
    // Reversed on purpose and without the camera: the camera is removed, and the phone stays ahead
    // of the other device because it arrived first.
    dw.applyDetected({other, phone});
    ASSERT_EQ(dw.devices().size(), 2);
    EXPECT_EQ(dw.devices()[0].id, "usb-1") << "arrival order kept";
}

namespace {

// Counts the questions asked of the backend (each one reloads libgphoto2's
// port modules) and answers with the devices the test says are plugged in.
struct CountingBackend : Devices::CameraBackend {
    // Atomic because detect() runs on a pool thread while the test reads the count.
    std::atomic<int> detects{0};
    // Guards `present`, which the test extends while a lookup may be reading it.
    QMutex lock;
    QList<DeviceInfo> present;
    QList<DeviceInfo> detect() override
    {
        ++detects;
        QMutexLocker l(&lock);
        return present;
    }
    std::unique_ptr<Devices::CameraSession> session(const DeviceInfo& d) override
    {
        // The tests that use this backend start no import; they look at the device list and the
        // count.
        return GPhotoBackend().session(d);
    }
    void plugIn(const DeviceInfo& d)
    {
        QMutexLocker l(&lock);
        present << d;
    }
};

// Hot-plug events sent by the test.
struct FakeHotplug : Devices::Hotplug {
    // Tells the watcher whether events can be expected; when false, it asks at intervals instead.
    bool on = true;
    bool watching() const override { return on; }
    // Emits the signal of the base class, so this struct needs no Q_OBJECT macro.
    void deviceArrivedOrLeft() { emit changed(); }
};

// Every question under way has been answered and its answer applied.
void settle()
{
    // The lookups have to finish first, since their answers then reach this thread as events.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    // A second round for events that the first one caused.
    QCoreApplication::processEvents();
}

} // namespace

TEST_F(DeviceImportTest, AnIdleWatcherAsksForDevicesOnlyWhenOneArrivesOrLeaves)
{
    auto backend = std::make_shared<CountingBackend>();
    // No lock is needed yet, because no watcher is using the backend.
    backend->present = {camera()};
    auto events = std::make_unique<FakeHotplug>();
    // Ownership moves to the watcher below; this pointer stays usable for as long as `w` keeps the
    // events object.
    FakeHotplug* hotplug = events.get();
    w = std::make_unique<DeviceWatcher>(backend, timers, std::move(events));
    timers->advance(0);
    ASSERT_TRUE(waitUntil([&] { return w->devices().size() == 1; })) << "one look at start";

    for (int minute = 0; minute < 10; ++minute) {
        // Steps of a whole minute would trigger the timed lookup used without events. settle()
        // after each step makes sure that a lookup started by it is counted.
        timers->advance(60'000);
        settle();
    }
    EXPECT_EQ(backend->detects, 1) << "nothing changed: libgphoto2 is not asked again";

    // Plugged in before the event is sent, since the lookup that the event causes has to find it.
    backend->plugIn({"usb-1", "Pixel 8", "MTP Device", "usb:001,004"});
    hotplug->deviceArrivedOrLeft();
    ASSERT_TRUE(waitUntil([&] { return w->devices().size() == 2; }));
    // Gives a surplus lookup time to be counted, so the 2 below means exactly one per event.
    settle();
    EXPECT_EQ(backend->detects, 2);
    EXPECT_EQ(w->devices()[1].name, "Pixel 8");
}

TEST_F(DeviceImportTest, WithoutHotplugEventsDevicesAreLookedForOnceAMinute)
{
    auto backend = std::make_shared<CountingBackend>();
    auto events = std::make_unique<FakeHotplug>();
    // Set before the object is handed over, so the watcher sees it from its construction on.
    events->on = false;
    w = std::make_unique<DeviceWatcher>(backend, timers, std::move(events));
    timers->advance(0);
    settle();
    ASSERT_EQ(backend->detects, 1);
    // 59 steps of one second stop just short of the minute, and the count must still be 1.
    for (int s = 0; s < 59; ++s) {
        timers->advance(1000);
        settle();
    }
    EXPECT_EQ(backend->detects, 1);
    backend->plugIn(camera());
    // The sixtieth second brings the second lookup, which finds the camera plugged in meanwhile.
    timers->advance(1000);
    ASSERT_TRUE(waitUntil([&] { return w->devices().size() == 1; }));
    EXPECT_EQ(backend->detects, 2);
}

TEST(DeviceNames, OnlyPlainFileNamesAreWritten)
{
    // "." and ".." are refused as folder references, while "..." is an ordinary name. A slash
    // anywhere refuses the name, as do control characters, among them NUL, newline and DEL. NUL is
    // added as a QChar because a plain literal would end there.
    const struct {
        QString name;
        bool ok;
    } cases[] = {
        {"IMG_0001.JPG", true}, {".hidden.jpg", true}, {"...", true}, {"", false},   {".", false},
        {"..", false},          {"../x.jpg", false},   {"a/b.jpg", false}, {"/etc/passwd", false},
        {QString("a") + QChar(0) + "b.jpg", false},    {"a\nb.jpg", false}, {"a\x7f.jpg", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeviceWatcher::safeBaseName(c.name).has_value(), c.ok) << c.name.toStdString();
}

TEST(DeviceImportLook, CardPillCounterAndStatusFollowTheImportState)
{
    using Look = DeviceWatcher::ImportLook;
    // Shown on the card when the status is missing or empty; the pill has its own lower-case
    // "working…" for an unknown total.
    const QString working = QStringLiteral("Working…");
    const QString skipping = QStringLiteral("Skipping 10 already imported · 30 new…");
    // The card shows while importing and not minimised, the pill while importing and minimised.
    // The fraction is done / total, so 10 of 40 gives 0.25; a total of 0 gives no fraction, an
    // empty counter and "working…" on the pill. Counts have no thousands separator, as in "1234 of
    // 10000".
    const struct {
        const char* what;
        bool importing, minimized;
        int done, total;
        std::optional<QString> status;
        Look look; // card, pill, fraction, counter, card status, pill count
    } cases[] = {
        {"not importing", false, false, 0, 0, std::nullopt, {false, false, std::nullopt, "", working, "working…"}},
        {"not importing, minimised", false, true, 3, 5, QString("Imported 3 items from Cam."),
         {false, false, 0.6, "3 of 5", "Imported 3 items from Cam.", "3 of 5"}},
        {"connecting: no total yet", true, false, 0, 0, QString("Connecting to Cam…"),
         {true, false, std::nullopt, "", "Connecting to Cam…", "working…"}},
        {"no status line", true, false, 0, 0, std::nullopt, {true, false, std::nullopt, "", working, "working…"}},
        {"empty status line", true, false, 0, 0, QString(""), {true, false, std::nullopt, "", working, "working…"}},
        {"some already imported", true, false, 10, 40, skipping, {true, false, 0.25, "10 of 40", skipping, "10 of 40"}},
        {"in the background", true, true, 10, 40, skipping, {false, true, 0.25, "10 of 40", skipping, "10 of 40"}},
        {"background, no total", true, true, 0, 0, QString("Reading Cam…"),
         {false, true, std::nullopt, "", "Reading Cam…", "working…"}},
        {"plain digits", true, false, 1234, 10000, std::nullopt,
         {true, false, 0.1234, "1234 of 10000", working, "1234 of 10000"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeviceWatcher::importLook(c.importing, c.minimized, c.done, c.total, c.status), c.look) << c.what;
}
