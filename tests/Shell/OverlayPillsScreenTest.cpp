// The corner pills and the cards over the main window: the image model's
// download (held by a model hub on 127.0.0.1 at 42 %), its install prompt,
// and a camera import (a folder served as a camera, held while the device is
// read and at its first copy). Light and dark, wide and narrow; set
// KORVANE_SHOTS_DIR to keep the screenshots.
#include "tests/Shell/ShellWindowFixture.h"

#include "Model/Enrichment/VLMDownloader.h"
#include "Model/Scanning/DeviceWatcher.h"
#include "Platform/Devices/GPhotoBackend.h"
#include "tests/Enrichment/VLMDownloaderFakeHub.h"
#include "tests/support/HeldCamera.h"

#include <QTest>

namespace {

// Runs the real downloader and the real device watcher behind the window, each against a source
// the test can stall. hub.stopAt() fixes how many bytes arrive, and the camera's two gates hold
// the listing and the first copy. Each state on screen therefore stays put while it is measured
// and photographed, and no assertion races a worker.
class OverlayPillsScreenTest : public ShellWindowTest {
protected:
    void SetUp() override
    {
        ShellWindowTest::SetUp();
        VLMDownloader::Options o;
        // Hub address and file list are passed as callables, not values: the tests call
        // hub.addFile() only after SetUp, and a list taken here would not contain that file.
        o.hub = [this] { return hub.base(); };
        o.files = [this] { return hub.pins(); };
        o.allowPlainHttp = true;
        o.progressIntervalMs = 0;
        downloader = std::make_shared<VLMDownloader>(o);
        // The folder camera is wrapped in the held one, so listing and copying go through real
        // code once a gate lets them. The card folder is filled later, by the import test itself.
        camera->inner = std::make_shared<Devices::GPhotoBackend>(
            QList<Devices::DeviceInfo>{Devices::GPhotoBackend::directoryCamera(home.root() + "/card", "Test Cam")},
            false);
        adjustServices = [this](AppServices& s) {
            // Each window gets the same downloader, so the tests can question and steer it
            // directly and it outlives the engine reset between schemes. The watcher below is
            // built anew on each call, but on the same camera and timers.
            s.sharedDownloader = [this] { return downloader; };
            s.makeDeviceWatcher = [this] { return std::make_unique<DeviceWatcher>(camera, timers); };
        };
    }

    void TearDown() override
    {
        // The gates open first: an import still blocked on one would never finish, and the wait
        // below would run out. A test that stopped at a failed assertion can leave such an import
        // behind, or no state at all if its window never opened.
        camera->releaseAll();
        if (state && state->deviceWatcher().importing())
            waitUntil([this] { return !state->deviceWatcher().importing(); });
        downloader->cancel();
        ShellWindowTest::TearDown();
    }

    QQuickWindow* openHome(const QString& scheme)
    {
        // The window of the last scheme goes before its state object does.
        engine.reset();
        // Cleared once the old window is gone, so that whatever it warned on its way out is not
        // counted against the new scheme.
        g_shellWarnings.clear();
        QQuickWindow* w = openOnScreen("home", scheme);
        if (w) {
            // Both hooks are replaced at each opening, so the end of an import calls nothing
            // outside the test.
            state->deviceWatcher().reveal = [](const QString&) {};
            state->deviceWatcher().onFinished = nullptr;
        }
        return w;
    }

    // Clicks at a point in the item's own coordinates; a negative x, as in the default, means the
    // centre. The assertion leaves only this helper, so after a missing item the test records a
    // failure and carries on.
    void click(QQuickItem* it, QPointF at = {-1, -1})
    {
        ASSERT_TRUE(it);
        if (at.x() < 0)
            at = QPointF(it->width() / 2, it->height() / 2);
        QTest::mouseClick(window(), Qt::LeftButton, {}, it->mapToScene(at).toPoint());
        settle(30);
    }

    // A missing item gives a text that no expectation matches, so the failure message says so
    // instead of the test crashing on a null pointer.
    QString text(const QString& name) { return item(name) ? item(name)->property("text").toString() : "<missing>"; }
    // isVisible() also takes the item's parents into account. It can stay true during a fade,
    // unlike the QML property "shown", which the tests read where the decision itself matters.
    bool shown(const QString& name) { return item(name) && item(name)->isVisible(); }

    // Declared before the downloader, whose options call into it: members are destroyed in reverse
    // order, so the fixture drops its downloader first.
    FakeModelHub hub{VisionCaption::repoId};
    std::shared_ptr<VLMDownloader> downloader;
    std::shared_ptr<HeldCamera> camera = [] {
        auto c = std::make_shared<HeldCamera>();
        c->holdListing = true;
        c->holdAt = 1;
        return c;
    }();
};

} // namespace

TEST_F(OverlayPillsScreenTest, DownloadPillAndInstallPrompt)
{
    // The size makes the share easy to read: held at 42000 of 100000 bytes, the download stands at
    // 0.42, or 42%.
    hub.addFile("SmolVLM2-Q8_0.gguf", QByteArray(100000, 'w'));
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openHome(scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        EnrichmentState& enr = *state->enrichment();
        EXPECT_FALSE(shown("vlmPill"));

        hub.stopAt(42000);
        enr.downloadVLM();
        // A download over loopback, on a machine that may be running the
        // whole suite at once: given longer than the usual wait.
        ASSERT_TRUE(waitUntil([&] { return downloader->received() == 42000; }, 40000)) << downloader->received();
        settle(250);
        ASSERT_TRUE(shown("vlmPill"));
        // Mapped to scene coordinates, so the edges can be compared with the window's size: 18
        // pixels from the left and from the bottom.
        const QRectF pill = item("vlmPill")->mapRectToScene(item("vlmPill")->boundingRect());
        EXPECT_EQ(pill.left(), 18);
        EXPECT_EQ(pill.bottom(), w->height() - 18);
        EXPECT_EQ(text("vlmPillStatus"), "Downloading 42%");
        EXPECT_EQ(item("vlmPillStatus")->property("color").value<QColor>(), Vesperin::instance()->aurora());
        EXPECT_TRUE(shown("vlmPillPause"));
        EXPECT_FALSE(shown("vlmPillResume"));
        EXPECT_DOUBLE_EQ(item("vlmPillLoader")->property("progress").toDouble(), 0.42);
        EXPECT_EQ(heardBar("Downloading the image-description model"), "0.42 from 0 to 1");
        shots(w, "vlm-pill-downloading-" + scheme);

        click(item("vlmPillPause"));
        EXPECT_EQ(downloader->phase(), VLMDownloader::Phase::paused);
        EXPECT_EQ(text("vlmPillStatus"), QString::fromUtf8("Paused \u00B7 42%"));
        EXPECT_EQ(item("vlmPillStatus")->property("color").value<QColor>(), Vesperin::instance()->fgMuted());
        EXPECT_FALSE(shown("vlmPillPause"));
        EXPECT_TRUE(shown("vlmPillResume"));
        EXPECT_EQ(item("vlmPillResume")->property("help").toString(), "Resume");
        EXPECT_EQ(heardBar("Image-description model download, paused"), "0.42 from 0 to 1");
        shots(w, "vlm-pill-paused-" + scheme);

        click(item("vlmPillResume"));
        // The share received before the pause is shown again at once; the download does not fall
        // back to 0%.
        EXPECT_EQ(text("vlmPillStatus"), "Downloading 42%");
        EXPECT_TRUE(shown("vlmPillPause"));

        click(item("vlmPillCancel"));
        EXPECT_EQ(downloader->phase(), VLMDownloader::Phase::idle);
        EXPECT_EQ(state->shell()->toastMsg(), QString("Download cancelled"));
        // The property turns false at once, while the pill itself may still be fading, hence the
        // wait before its visibility is checked.
        EXPECT_FALSE(item("vlmDownloadPill")->property("shown").toBool());
        settle(300);
        EXPECT_FALSE(shown("vlmPill")) << "faded out";

        // The install prompt: the dimmed window around it takes no clicks.
        enr.setVlmInstallReady(true);
        // The flag is set by hand, since the download above was cancelled and never completed.
        settle(300);
        ASSERT_TRUE(shown("vlmInstallScreen"));
        EXPECT_EQ(text("vlmInstallTitle"), "Image AI is ready to install");
        EXPECT_TRUE(text("vlmInstallText").endsWith(QString::fromUtf8(
            "\u2014 then \u201cDive deeper\u201d and photo descriptions run entirely on this computer.")));
        EXPECT_EQ(item("vlmInstallCard")->width(), 460);
        // The keys are on the prompt, which a screen reader hears as a
        // dialog by its title; Tab goes on to "Later", ringed.
        EXPECT_EQ(keysHeard(), std::make_pair(QAccessible::Dialog, QString("Image AI is ready to install")));
        pressKey(Qt::Key_Tab);
        EXPECT_EQ(keysOn(), "vlmInstallLater");
        EXPECT_TRUE(keysRinged());
        shots(w, "vlm-install-" + scheme);
        // The click goes near the corner because the middle of the backdrop lies under the card.
        click(item("vlmInstallBackdrop"), {20, 20});
        EXPECT_TRUE(enr.vlmInstallReady());
        click(item("vlmInstallLater"));
        EXPECT_FALSE(enr.vlmInstallReady());
        settle(50);
        EXPECT_FALSE(shown("vlmInstallScreen"));

        int launches = 0, quits = 0;
        state->shell()->startNewInstance = [&] { return ++launches > 0; };
        state->shell()->quitApp = [&] { ++quits; };
        enr.setVlmInstallReady(true);
        settle(300);
        click(item("vlmInstallRestart"));
        EXPECT_FALSE(enr.vlmInstallReady());
        ASSERT_TRUE(waitUntil([&] { return quits == 1; }));
        EXPECT_EQ(launches, 1);
        // Both hooks capture this round's local counters by reference, so they are taken off
        // before the counters go out of scope.
        state->shell()->quitApp = nullptr;
        state->shell()->startNewInstance = nullptr;
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
    }
}

TEST_F(OverlayPillsScreenTest, ImportCardAndPill)
{
    // 40 photos on the card, 10 of them imported before.
    const QString dest = home.root() + "/Imported";
    for (int i = 1; i <= 40; ++i) {
        const QString name = QStringLiteral("IMG_%1.JPG").arg(i, 4, 10, QChar('0'));
        // Size and content vary with the number: IMG_0001.JPG is 101 bytes of 'b'. The first ten
        // are written to the destination with the same name and bytes, which is what makes the
        // import skip them.
        const QByteArray bytes(100 + i, char('a' + i % 26));
        ASSERT_TRUE(writeFile(home.root() + "/card/DCIM/100TEST/" + name, bytes));
        if (i <= 10)
            ASSERT_TRUE(writeFile(dest + "/" + name, bytes));
    }
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openHome(scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        DeviceWatcher& dw = state->deviceWatcher();
        // The watcher runs on the fixture's timers, so the test steps them itself; the device list
        // may still arrive later, hence the wait.
        timers->advance(0);
        ASSERT_TRUE(waitUntil([&] { return !dw.devices().isEmpty(); }));

        // Held while the device is read: no total yet.
        dw.importMedia(dw.devices().first(), dest);
        ASSERT_TRUE(waitUntil([&] { return dw.importStatus() == QString("Reading Test Cam…"); }));
        settle(50);
        ASSERT_TRUE(shown("deviceImportProgress"));
        EXPECT_EQ(text("importDeviceName"), "Importing from Test Cam");
        EXPECT_FALSE(shown("importCounter"));
        EXPECT_EQ(text("importStatus"), "Reading Test Cam…");
        shots(w, "import-card-no-total-" + scheme);

        // A click on the dimmed window sends it to the background.
        click(item("importBackdrop"), {20, 20});
        // Minimizing changes only what is displayed; the import goes on, still held at the
        // listing.
        EXPECT_TRUE(dw.importMinimized());
        EXPECT_TRUE(dw.importing());
        EXPECT_FALSE(shown("deviceImportProgress"));
        settle(250);
        ASSERT_TRUE(shown("importPill"));
        EXPECT_EQ(text("importPillName"), "Importing Test Cam");
        EXPECT_EQ(text("importPillCount"), "working…");
        const QRectF pill = item("importPill")->mapRectToScene(item("importPill")->boundingRect());
        EXPECT_EQ(pill.right(), w->width() - 18);
        EXPECT_EQ(pill.bottom(), w->height() - 18);
        shots(w, "import-pill-no-total-" + scheme);

        // Read: 10 skipped, held at the first copy.
        camera->listGate.release();
        // Skipped files count as done: 10 of 40 gives the 0.25 checked below, with 30 left to
        // copy.
        ASSERT_TRUE(waitUntil([&] { return dw.importTotal() == 40; }));
        settle(50);
        EXPECT_EQ(text("importPillCount"), "10 of 40");
        EXPECT_DOUBLE_EQ(item("importPillLoader")->property("progress").toDouble(), 0.25);
        shots(w, "import-pill-" + scheme);

        click(item("importPillButton"));
        EXPECT_FALSE(dw.importMinimized());
        ASSERT_TRUE(shown("deviceImportProgress"));
        EXPECT_EQ(text("importCounter"), "10 of 40");
        EXPECT_EQ(text("importStatus"), QString("Skipping 10 already imported · 30 new…"));
        EXPECT_DOUBLE_EQ(item("importLoader")->property("progress").toDouble(), 0.25);
        EXPECT_EQ(heardBar("Importing from Test Cam"), "0.25 from 0 to 1");
        shots(w, "import-card-" + scheme);

        click(item("hideImportButton"));
        EXPECT_TRUE(dw.importMinimized());

        // The end of the import takes the pill away; the next one opens as the card.
        camera->gate.release();
        // One release is enough for all 30 copies, as only the first is held.
        ASSERT_TRUE(waitUntil([&] { return !dw.importing(); }));
        EXPECT_FALSE(item("deviceImportPill")->property("shown").toBool());
        EXPECT_FALSE(shown("deviceImportProgress"));
        dw.importMedia(dw.devices().first(), dest);
        // The card is back although the last import ended minimized, so starting an import resets
        // that choice.
        EXPECT_TRUE(shown("deviceImportProgress"));
        EXPECT_FALSE(item("deviceImportPill")->property("shown").toBool());
        camera->listGate.release();
        camera->gate.release();
        ASSERT_TRUE(waitUntil([&] { return !dw.importing(); }));
        // The permit released for the second import was never used. Left in the gate, it would let
        // the next scheme's first copy through, and the "10 of 40" state would not hold.
        camera->gate.tryAcquire(camera->gate.available()); // nothing was left to copy
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        // Back to ten imported files for the next scheme; with all 40 in place it would have
        // nothing to copy.
        QDir(dest).removeRecursively();
        for (int i = 1; i <= 10; ++i) {
            const QString name = QStringLiteral("IMG_%1.JPG").arg(i, 4, 10, QChar('0'));
            ASSERT_TRUE(writeFile(dest + "/" + name, QByteArray(100 + i, char('a' + i % 26))));
        }
    }
}

// The download's bar on the settings page, as a screen reader hears it:
// named for the download, paused or not, with the share received.
TEST_F(OverlayPillsScreenTest, TheImageModelsDownloadBarInSettingsIsHeardWithItsShare)
{
    hub.addFile("SmolVLM2-Q8_0.gguf", QByteArray(100000, 'w'));
    QQuickWindow* w = openHome("light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    hub.stopAt(42000);
    state->enrichment()->downloadVLM();
    ASSERT_TRUE(waitUntil([&] { return downloader->received() == 42000; }, 40000)) << downloader->received();
    state->shell()->goScreen("settings");
    settle(700);
    ASSERT_TRUE(shown("vlmProgressBar"));
    EXPECT_EQ(heardBar("Downloading the image-description model"), "0.42 from 0 to 1");
    // Paused on the downloader itself, not through a button, so the page has to follow the
    // downloader's own state.
    downloader->pause();
    settle(100);
    EXPECT_EQ(heardBar("Image-description model download, paused"), "0.42 from 0 to 1");
    // The old name must be gone too: the bar is renamed, not joined by a second one.
    EXPECT_EQ(heardBar("Downloading the image-description model"), "<not heard>");
    downloader->cancel();
    settle(100);
    EXPECT_FALSE(shown("vlmProgressBar"));
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}
