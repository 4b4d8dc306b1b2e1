// The image-caption pass and the caption model's settings on the state
// object, with a scripted caption model and a model hub on 127.0.0.1.
#include "Model/Enrichment/VLMDownloader.h"
#include "Model/Enrichment/VisionCaption.h"
#include "tests/AppState/AppStateFixture.h"
#include "tests/Enrichment/VLMDownloaderFakeHub.h"
#include "tests/support/MediaFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>

#include <mutex>

namespace {

// The real model folder rules, with scripted captions.
struct ScriptedCaption : VisionCaption {
    // The base class gets no runtime and a timer that does nothing, since captioning and unloading
    // are overridden below. The download check and the folder size are not overridden, so they
    // still look at the real files in dir.
    explicit ScriptedCaption(const QString& dir) : VisionCaption(nullptr, dir, [](int, std::function<void()>) {}) {}

    std::optional<Result> caption(const QString& path) override
    {
        // The gate runs before the lock is taken. A caption blocked in it therefore leaves the
        // mutex free, and the test can still read the lists.
        if (gate)
            gate();
        std::lock_guard lock(mutex);
        const QString name = QFileInfo(path).fileName();
        // The name is recorded even when there is no scripted answer, so the list shows what was
        // attempted and not just what was described. A name without an answer stands for a photo
        // the model cannot describe.
        captioned << name;
        return answers.contains(name) ? std::optional<Result>(answers.value(name)) : std::nullopt;
    }
    void scheduleUnload(double seconds) override
    {
        // Nothing is timed here; the requested delay is kept so a test can tell whether, and how
        // often, a pass asked for an unload.
        std::lock_guard lock(mutex);
        unloadDelays << seconds;
    }
    void unload() override { ++unloads; }

    // Returns a copy taken under the lock, because a running pass may be adding names on another
    // thread at the same moment.
    QStringList captionedNow()
    {
        std::lock_guard lock(mutex);
        return captioned;
    }
    QList<double> unloadDelaysNow()
    {
        std::lock_guard lock(mutex);
        return unloadDelays;
    }

    QMap<QString, Result> answers;
    std::function<void()> gate;
    std::atomic<int> unloads{0};
    std::mutex mutex;
    QStringList captioned;
    QList<double> unloadDelays;
};

class CaptionPass : public AppStateTest {
protected:
    // A gate refers to local variables of its test, so it is cleared before anything else. The
    // pass then has to end before the base class takes the state down, as it still uses the store
    // and the model.
    void TearDown() override
    {
        if (model)
            model->gate = nullptr;
        if (state)
            waitUntil([this] { return !state->enrichment()->vlmPassRunning(); });
        AppStateTest::TearDown();
        // This switch is static and outlives the state object, so a test that turned it on would
        // otherwise affect the ones after it.
        EnrichmentState::setCloudDownloadAllowed(false);
    }

    void installModel()
    {
        // These two names are what the base class looks for when it decides whether the model is
        // downloaded. Together they hold 16 bytes.
        writeBytes(dir + "/SmolVLM2-Q8_0.gguf", "weights");
        writeBytes(dir + "/mmproj-SmolVLM2-Q8_0.gguf", "projector");
    }

    static void writeBytes(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // An indexed photo with an analysis row (modified: newer photos first).
    QString photo(const QString& name, double modified, const QString& summary, const QString& method,
                  const QStringList& entities = {})
    {
        const QString path = home.root() + "/photos/" + name;
        // These bytes are no real JPEG. That is enough here, because the scripted model goes by
        // the file name and never decodes the image.
        writeBytes(path, "jpeg bytes");
        ScannedFile f = fileEntry(path);
        f.modified = modified;
        addFiles({f});
        // The method saved here decides whether the pass picks the photo up: one that already
        // carries the VLM mark is skipped.
        openStore().saveAnalysis(path, summary, entities, method);
        return path;
    }

    // Builds the state from the fixture's current members. A test that wants another caption model
    // or downloader must assign it before calling this. The allowed argument is fixed for the life
    // of the state, whereas blocked is read again each time the rule is asked.
    AppState& startWith(bool allowed = true)
    {
        AppServices s = services();
        s.captionModel = model;
        s.sharedDownloader = [this] { return downloader; };
        steps.clear();
        state = std::make_unique<AppState>(s);
        // The rule is replaced after construction and before the test starts a pass, so the result
        // does not depend on how idle the machine is.
        state->enrichment()->services().captionPassAllowed = [this, allowed] { return allowed && !blocked; };
        return *state;
    }

    // Expects the path to have an analysis row; the result is dereferenced without a check.
    SQLiteStore::Analysis analysisOf(const QString& path) { return *state->store().analysis(path); }

    bool passEnded() { return waitUntil([this] { return !state->enrichment()->vlmPassRunning(); }); }

    // Declared before the model, which is constructed from it. It is the same folder that
    // VisionCaption uses by default, so downloads land where the scripted model looks.
    QString dir = home.cacheHome() + "/Korvane/models/" + VisionCaption::repoId;
    std::shared_ptr<ScriptedCaption> model = std::make_shared<ScriptedCaption>(dir);
    FakeModelHub hub{VisionCaption::repoId};
    std::shared_ptr<VLMDownloader> downloader = [this] {
        VLMDownloader::Options o;
        // The address and the file list are functions, not values, so files that a test adds to
        // the hub later are still part of the download.
        o.hub = [this] { return hub.base(); };
        o.files = [this] { return hub.pins(); };
        o.allowPlainHttp = true;
        return std::make_shared<VLMDownloader>(o);
    }();
    // Atomic because a test sets it while a running pass may be asking the rule.
    std::atomic<bool> blocked{false};
};

TEST(CaptionMethod, MarkingAMethod)
{
    // The mark is appended after a separator, stands alone when the method is empty, and is not
    // added twice, even when it sits in the middle of the text.
    EXPECT_EQ(EnrichmentState::markedVLM("EXIF"), QString::fromUtf8("EXIF \u00B7 VLM"));
    EXPECT_EQ(EnrichmentState::markedVLM(""), "VLM");
    EXPECT_EQ(EnrichmentState::markedVLM(QString::fromUtf8("Vision scene \u00B7 VLM \u00B7 deep")),
              QString::fromUtf8("Vision scene \u00B7 VLM \u00B7 deep"));
}

TEST_F(CaptionPass, DescribesEveryAnalysedPhotoOnceNewestFirst)
{
    installModel();
    const QString tram = photo("tram.jpg", 3000, "old tram", "EXIF", {"Lisbon"});
    const QString blur = photo("blur.png", 2000, "old blur", "");
    // Already marked, so it is left out although it is newer than both photos that get captioned.
    // The text file below is newer still and is left out because it is not a photo.
    const QString done = photo("done.jpg", 4000, "kept", QString::fromUtf8("EXIF \u00B7 VLM"));
    const QString notes = photo("notes.txt", 5000, "text file", "text");
    openStore().addUserTag(tram, "holiday");
    // The tag lisbon repeats the entity Lisbon in another case. The merge drops it, which is why
    // the entities checked below end with tram and street.
    model->answers["tram.jpg"] = {"A yellow tram climbs a steep street.", {"tram", "street", "lisbon"}};

    AppState& st = startWith();
    // Switching descriptions on is enough to start the pass when the model is on disk; there is no
    // separate call.
    st.enrichment()->setVLMAuto(true);
    EXPECT_EQ(st.shell()->toastMsg(), QString("Will describe photos after the first pass (when idle)"));
    EXPECT_TRUE(st.enrichment()->vlmPassRunning());
    EXPECT_TRUE(EnrichmentState::vlmBackgroundEnabled.load());
    EXPECT_EQ(st.settings().flag("korvane.vlmAuto"), true);
    ASSERT_TRUE(passEnded());

    // The photo modified at 3000 comes before the one at 2000.
    EXPECT_EQ(model->captionedNow(), (QStringList{"tram.jpg", "blur.png"}));
    const SQLiteStore::Analysis t = analysisOf(tram);
    EXPECT_EQ(t.summary, "A yellow tram climbs a steep street.");
    EXPECT_EQ(t.method, QString::fromUtf8("EXIF \u00B7 VLM"));
    EXPECT_EQ(t.entities, (QStringList{"Lisbon", "holiday", "tram", "street"})); // the user tag joined at tagging time
    // A photo the model cannot describe keeps its summary and is not offered again.
    const SQLiteStore::Analysis b = analysisOf(blur);
    EXPECT_EQ(b.summary, "old blur");
    EXPECT_EQ(b.method, "VLM");
    EXPECT_EQ(analysisOf(done).summary, "kept");
    EXPECT_EQ(analysisOf(notes).method, "text");
    EXPECT_TRUE(st.facts()->hasEmbeddings());
    // A finished pass asks once for the model to be dropped after 8 seconds instead of unloading
    // it at once.
    EXPECT_EQ(model->unloadDelaysNow(), QList<double>{8});

    // Both photos now carry the mark, including the one without a caption, so a second pass finds
    // nothing to do and the count stays at two.
    st.enrichment()->startVLMDeepPass();
    ASSERT_TRUE(passEnded());
    EXPECT_EQ(model->captionedNow().size(), 2);
}

TEST_F(CaptionPass, TheRuleAndThePreconditionsHoldThePassBack)
{
    photo("a.jpg", 1000, "", "EXIF");
    AppState& st = startWith(false);

    st.enrichment()->startVLMDeepPass(); // automatic descriptions off
    EXPECT_FALSE(st.enrichment()->vlmPassRunning());
    st.enrichment()->setVLMAuto(true); // the model is missing: it is downloaded first
    EXPECT_FALSE(st.enrichment()->vlmPassRunning());
    // Ends the download started above, so that it cannot touch the model folder while the files
    // are written by hand.
    downloader->cancel();

    installModel();
    st.enrichment()->startVLMDeepPass(); // the rule refuses: the pass ends without a caption
    ASSERT_TRUE(passEnded());
    EXPECT_TRUE(model->captionedNow().isEmpty());
    // A pass that never captioned anything still schedules the unload on its way out.
    EXPECT_EQ(model->unloadDelaysNow(), QList<double>{8});
}

TEST_F(CaptionPass, StoppingThePassEndsItAtItsNextCheckpoint)
{
    struct Case {
        const char* name;
        std::function<void(AppState&)> stop;
        bool lowMemory;
    };
    // The first two cases stop the pass through the state object. The third changes nothing but
    // the answer of the rule, so the pass has to notice it by itself at its next check.
    const std::vector<Case> cases = {
        {"automatic descriptions off", [](AppState& s) { s.enrichment()->setVLMAuto(false); }, false},
        {"low-memory mode on", [](AppState& s) { s.enrichment()->setLowMemoryMode(true); }, true},
        {"the rule refuses", [this](AppState& s) { blocked = true; (void)s; }, false},
    };
    installModel();
    const QString one = photo("one.jpg", 2000, "", "EXIF");
    const QString two = photo("two.jpg", 1000, "", "EXIF");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh model per case starts with empty lists and a zero unload count. It is picked up
        // because the state is built again further down.
        model = std::make_shared<ScriptedCaption>(dir);
        blocked = false;
        // Takes off the marks left by the previous case, so both photos qualify again.
        execOnStore("UPDATE analysis SET method = 'EXIF'");
        std::atomic<bool> inCaption{false}, release{false};
        model->gate = [&] {
            inCaption = true;
            while (!release)
                QThread::msleep(1);
        };
        state.reset();
        // Low-memory mode is saved in the settings. Left there by the second case, it would be
        // read by the next state and keep the pass from starting.
        Settings().remove("korvane.lowMem");
        AppState& st = startWith();
        st.enrichment()->setVLMAuto(true);
        // The stop must come while the first photo is being captioned; stopping earlier could
        // leave no photo in flight to check.
        ASSERT_TRUE(waitUntil([&] { return inCaption.load(); }));
        c.stop(st);
        release = true;
        // The running flag may fall before the photo in flight has been saved, which is why its
        // row is waited for separately below.
        ASSERT_TRUE(passEnded());
        // The photo in flight is saved; the next one is never started.
        ASSERT_TRUE(waitUntil([&] { return analysisOf(one).method.contains("VLM"); }));
        // The condition is never true, so this simply gives a wrongly started second caption 100
        // ms to show itself.
        waitUntil([] { return false; }, 100);
        EXPECT_EQ(analysisOf(two).method, "EXIF");
        EXPECT_EQ(model->captionedNow(), QStringList{"one.jpg"});
        // Turning low-memory mode on also turns automatic descriptions off. Both choices are
        // saved, the background flag falls and the model is unloaded at once.
        if (c.lowMemory) {
            EXPECT_TRUE(st.enrichment()->lowMemoryMode());
            EXPECT_FALSE(st.enrichment()->vlmAutoDescribe());
            EXPECT_EQ(st.settings().flag("korvane.lowMem"), true);
            EXPECT_EQ(st.settings().flag("korvane.vlmAuto"), false);
            EXPECT_FALSE(EnrichmentState::vlmBackgroundEnabled.load());
            EXPECT_TRUE(waitUntil([&] { return model->unloads.load() == 1; }));
            st.enrichment()->startVLMDeepPass(); // refused in low-memory mode
            EXPECT_FALSE(st.enrichment()->vlmPassRunning());
        }
        if (std::string(c.name) == "the rule refuses")
            EXPECT_EQ(model->unloadDelaysNow(), QList<double>{8}); // ended as the current pass
        else
            EXPECT_TRUE(model->unloadDelaysNow().isEmpty()); // the stopper owns the flag
        // The gate captures variables of this loop round, so it must not outlive them.
        model->gate = nullptr;
    }
}

TEST_F(CaptionPass, APassWhoseSavesFailStopsInsteadOfLooping)
{
    installModel();
    photo("stuck.jpg", 1000, "", "EXIF");
    // Created after the photo, because the fixture's own insert into the analysis table has to
    // succeed first.
    execOnStore("CREATE TRIGGER refuse BEFORE INSERT ON analysis BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    AppState& st = startWith();
    st.enrichment()->setVLMAuto(true);
    ASSERT_TRUE(passEnded());
    // The failed save leaves the row without a mark, so the photo would qualify again on the next
    // look. A single caption shows that the pass gave up instead of picking it again.
    EXPECT_EQ(model->captionedNow(), QStringList{"stuck.jpg"});
    EXPECT_EQ(analysisOf(home.root() + "/photos/stuck.jpg").method, "EXIF");
}

TEST_F(CaptionPass, OnlineOnlyPhotosAreMarkedWithoutBeingRead)
{
    installModel();
    const QString cloud = photo("cloud.jpg", 1000, "from the cloud", "online-only", {"Porto"});
    { // a placeholder with a size but no data blocks
        QFile f(cloud);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(f.resize(8192));
    }
    openStore().addUserTag(cloud, "trip");
    // With cloud downloads not allowed, reading the photo is ruled out, as that could fetch its
    // contents.
    EnrichmentState::setCloudDownloadAllowed(false);
    AppState& st = startWith();
    st.enrichment()->setVLMAuto(true);
    ASSERT_TRUE(passEnded());
    EXPECT_TRUE(model->captionedNow().isEmpty());
    const SQLiteStore::Analysis a = analysisOf(cloud);
    EXPECT_EQ(a.summary, "from the cloud");
    // The mark is added without a caption, so later passes skip the photo. Summary and entities
    // stay, and the user's tag is among the entities.
    EXPECT_EQ(a.method, QString::fromUtf8("online-only \u00B7 VLM"));
    EXPECT_EQ(a.entities, (QStringList{"Porto", "trip"}));
}

TEST_F(CaptionPass, AutoDescriptionsDownloadTheMissingModelThenStartThePass)
{
    photo("a.jpg", 1000, "", "EXIF");
    hub.addFile("SmolVLM2-Q8_0.gguf", QByteArray(50000, 'w'));
    hub.addFile("mmproj-SmolVLM2-Q8_0.gguf", QByteArray(40000, 'p'));
    // Slows the hub down so that the download is still running when the test looks at it and
    // pauses it.
    hub.setChunking(5000, 20);
    model->answers["a.jpg"] = {"A small boat in a quiet harbour.", {"boat"}};
    AppState& st = startWith();

    st.enrichment()->setVLMAuto(true);
    EXPECT_EQ(st.shell()->toastMsg(), QString::fromUtf8("Downloading the image AI model first\u2026"));
    EXPECT_TRUE(st.enrichment()->vlmDownloading());
    ASSERT_TRUE(waitUntil([&] { return downloader->phase() == VLMDownloader::Phase::downloading; }));
    downloader->pause();
    // The state reports a paused download as not downloading, although the downloader still holds
    // it.
    EXPECT_FALSE(st.enrichment()->vlmDownloading());
    st.enrichment()->downloadVLM(); // an active (paused) download is left alone
    EXPECT_EQ(downloader->phase(), VLMDownloader::Phase::paused);
    hub.setChunking(0, 0);
    downloader->resume();

    ASSERT_TRUE(waitUntil([&] { return st.enrichment()->vlmInstallReady(); }));
    EXPECT_EQ(st.shell()->toastMsg(), QString("Image AI model downloaded"));
    // The sum of the two files, 50000 and 40000 bytes.
    EXPECT_EQ(st.enrichment()->vlmModelSize(), 90000);
    // Waiting for the caption comes first: before the pass has started, the running flag is down
    // as well and passEnded would return too early.
    ASSERT_TRUE(waitUntil([&] { return model->captionedNow() == QStringList{"a.jpg"}; }));
    ASSERT_TRUE(passEnded());
    EXPECT_EQ(analysisOf(home.root() + "/photos/a.jpg").summary, "A small boat in a quiet harbour.");
}

// A download that fails (nothing answers where the hub should be, the hub
// lacks the model, a hub address the downloader refuses) says why, and
// leaves automatic descriptions off: without the model no photo would be
// described. A download asked for with the switch off leaves it off.
TEST_F(CaptionPass, AFailedDownloadSaysWhyAndTurnsAutomaticDescriptionsOff)
{
    photo("a.jpg", 1000, "", "EXIF");
    const quint16 closedPort = [] {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort(); // closed again as the probe goes
    }();
    hub.addFile("SmolVLM2-Q8_0.gguf", QByteArray(5000, 'w'));
    const struct {
        const char* name;
        QUrl hubUrl;
        QString revision;
        bool allowPlainHttp;
        bool bySwitch;
        const char* reason; // part of the downloader's own message
    } cases[] = {
        {"nothing listens", QUrl(QString("http://127.0.0.1:%1").arg(closedPort)), CaptionModelFiles::revision, true,
         true, "refused"},
        {"the hub lacks the model", hub.base(), "0123456789abcdef0123456789abcdef01234567", true, true, "Not Found"},
        {"a plain http hub", hub.base(), CaptionModelFiles::revision, false, true, "HTTPS"},
        {"the download button", QUrl(QString("http://127.0.0.1:%1").arg(closedPort)), CaptionModelFiles::revision,
         true, false, "refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VLMDownloader::Options o;
        o.hub = [url = c.hubUrl] { return url; };
        o.revision = c.revision;
        o.files = [this] { return hub.pins(); };
        o.allowPlainHttp = c.allowPlainHttp;
        downloader = std::make_shared<VLMDownloader>(o);
        state.reset();
        Settings().remove("korvane.vlmAuto");
        AppState& st = startWith();

        if (c.bySwitch)
            st.enrichment()->setVLMAuto(true);
        else
            st.enrichment()->downloadVLM();
        ASSERT_TRUE(waitUntil([&] { return downloader->phase() == VLMDownloader::Phase::failed; }));
        ASSERT_TRUE(downloader->failureMessage().contains(c.reason)) << downloader->failureMessage().toStdString();
        EXPECT_EQ(st.shell()->toastMsg(),
                  QString::fromUtf8("Couldn’t download the image AI model: ") + downloader->failureMessage());
        EXPECT_TRUE(st.shell()->toastFailure());
        EXPECT_FALSE(st.enrichment()->vlmAutoDescribe());
        EXPECT_EQ(st.settings().flag("korvane.vlmAuto"), c.bySwitch ? std::optional<bool>(false) : std::nullopt);
        EXPECT_FALSE(EnrichmentState::vlmBackgroundEnabled.load());
        EXPECT_FALSE(st.enrichment()->vlmInstallReady());
        EXPECT_FALSE(st.enrichment()->vlmPassRunning());
        EXPECT_FALSE(st.enrichment()->vlmDownloaded());
    }
    EXPECT_TRUE(model->captionedNow().isEmpty());
}

TEST_F(CaptionPass, LowMemoryModeDownloadsNothing)
{
    AppState& st = startWith();
    st.enrichment()->setLowMemoryMode(true);
    st.enrichment()->setVLMAuto(true);
    EXPECT_EQ(st.shell()->toastMsg(), QString::fromUtf8("Downloading the image AI model first\u2026"));
    // The preference is kept, but the background flag stays off while low-memory mode is on, and
    // the hub sees no request.
    EXPECT_FALSE(EnrichmentState::vlmBackgroundEnabled.load());
    EXPECT_EQ(downloader->phase(), VLMDownloader::Phase::idle);
    EXPECT_TRUE(hub.requests.isEmpty());
    st.enrichment()->setLowMemoryMode(false);
    EXPECT_EQ(st.shell()->toastMsg(), QString::fromUtf8("Low-memory mode off \u2014 richer AI features enabled"));
    EXPECT_TRUE(st.enrichment()->vlmAutoDescribe()); // only switching low-memory mode on turns descriptions off
}

TEST_F(CaptionPass, RemovingTheModel)
{
    // During a download: the download is cancelled and only the size refreshed.
    hub.addFile("SmolVLM2-Q8_0.gguf", QByteArray(200000, 'w'));
    hub.setChunking(5000, 30);
    AppState& st = startWith();
    st.enrichment()->downloadVLM();
    // Waits for the first bytes, so that there is a partial download to cancel and clear away.
    ASSERT_TRUE(waitUntil([&] { return downloader->received() > 0; }));
    // A marker: if the removal during a download showed a message of its own, this text would be
    // replaced.
    st.shell()->flashToast("before");
    st.enrichment()->removeVLM();
    EXPECT_EQ(downloader->phase(), VLMDownloader::Phase::idle);
    EXPECT_FALSE(QFileInfo::exists(dir));
    EXPECT_EQ(st.enrichment()->vlmModelSize(), 0);
    EXPECT_EQ(st.shell()->toastMsg(), QString("before"));

    // A downloaded model goes to the Trash and is dropped from memory.
    installModel();
    // The files were written directly to disk, so the state has to be told their size before its
    // return to 0 can mean anything.
    st.enrichment()->setVlmModelSize(model->sizeBytes());
    st.enrichment()->removeVLM();
    // The move to the Trash finishes later than the call, so the outcome is waited for.
    ASSERT_TRUE(waitUntil([&] { return st.enrichment()->vlmModelSize() == 0; }));
    EXPECT_EQ(st.shell()->toastMsg(), QString("Image AI model removed (moved to Trash)"));
    // The count is one for both removals together: the one that merely cancelled a download did
    // not unload the model.
    EXPECT_EQ(model->unloads.load(), 1);
    EXPECT_FALSE(QFileInfo::exists(dir));
    EXPECT_FALSE(QDir(home.dataHome() + "/Trash/files").isEmpty());
}

TEST_F(CaptionPass, CancellingADownloadDropsItsPartialFiles)
{
    hub.addFile("SmolVLM2-Q8_0.gguf", QByteArray(200000, 'w'));
    hub.setChunking(5000, 30);
    AppState& st = startWith();
    st.enrichment()->downloadVLM();
    ASSERT_TRUE(waitUntil([&] { return downloader->received() > 0; }));
    // Cancelling is tested from the paused state here, where no transfer is running but the
    // partial file is still on disk.
    downloader->pause();
    EXPECT_EQ(downloader->phase(), VLMDownloader::Phase::paused);
    st.enrichment()->cancelVLMDownload();
    EXPECT_EQ(downloader->phase(), VLMDownloader::Phase::idle);
    EXPECT_FALSE(QFileInfo::exists(dir));
    EXPECT_EQ(st.enrichment()->vlmModelSize(), 0);
    EXPECT_EQ(st.shell()->toastMsg(), QString("Download cancelled"));
}

// The corner pill's view of a download: held by the hub at 42 % of the file,
// paused, resumed, held again and cancelled.
TEST_F(CaptionPass, PillPausesResumesAndCancelsTheDownload)
{
    VLMDownloader::Options o;
    o.hub = [this] { return hub.base(); };
    o.files = [this] { return hub.pins(); };
    o.allowPlainHttp = true;
    // With no interval between progress updates, the test can wait for the exact byte count at
    // which the hub stops.
    o.progressIntervalMs = 0;
    // Replaced before the state is built, and before the reference dl is taken from the member.
    downloader = std::make_shared<VLMDownloader>(o);
    hub.addFile("SmolVLM2-Q8_0.gguf", QByteArray(100000, 'w'));
    // The hub holds the transfer at 42000 of 100000 bytes, which gives the steady 42 % that the
    // texts below are compared with.
    hub.stopAt(42000);
    AppState& st = startWith();
    EnrichmentState& enr = *st.enrichment();
    VLMDownloader& dl = *downloader;
    EXPECT_FALSE(dl.pillShown());

    enr.downloadVLM();
    EXPECT_TRUE(dl.pillShown());
    EXPECT_EQ(dl.statusText(), QString::fromUtf8("Preparing\u2026"));
    ASSERT_TRUE(waitUntil([&] { return dl.received() == 42000; }));
    EXPECT_EQ(dl.statusText(), "Downloading 42%");
    EXPECT_TRUE(enr.vlmDownloading());
    EXPECT_TRUE(dl.pillPauses());
    EXPECT_FALSE(dl.pillStatusMuted());

    dl.pause();
    EXPECT_EQ(dl.statusText(), QString::fromUtf8("Paused \u00B7 42%"));
    EXPECT_DOUBLE_EQ(dl.fraction(), 0.42);
    EXPECT_FALSE(enr.vlmDownloading());
    EXPECT_TRUE(dl.pillShown());
    EXPECT_FALSE(dl.pillPauses()) << "the play button shows";
    EXPECT_TRUE(dl.pillStatusMuted());

    // The stopping point is moved before resuming; otherwise the transfer would be held at 42000
    // again.
    hub.stopAt(70000);
    dl.resume();
    EXPECT_EQ(dl.statusText(), "Downloading 42%");
    EXPECT_TRUE(dl.pillPauses());
    ASSERT_TRUE(waitUntil([&] { return dl.received() == 70000; }));
    // Index 1 is the second request, the one made by resuming. It asks for the file from byte
    // 42000 on.
    EXPECT_EQ(hub.rangeHeaders.value(1), "bytes=42000-") << "the rest of the file, not all of it again";
    dl.resume(); // only a paused download resumes
    EXPECT_EQ(dl.phase(), VLMDownloader::Phase::downloading);
    // Still two requests, so the extra resume above did not open another one.
    EXPECT_EQ(hub.rangeHeaders.size(), 2);

    // An invented size, so that the 0 checked below can only come from the cancel refreshing it.
    enr.setVlmModelSize(123456); // what the settings showed before
    ASSERT_TRUE(QFileInfo::exists(dir));
    enr.cancelVLMDownload();
    EXPECT_EQ(dl.phase(), VLMDownloader::Phase::idle);
    EXPECT_FALSE(dl.pillShown());
    EXPECT_FALSE(QFileInfo::exists(dir)) << "the partial file goes with the folder";
    EXPECT_EQ(enr.vlmModelSize(), 0);
    EXPECT_EQ(st.shell()->toastMsg(), QString("Download cancelled"));

    // Cancelling once more, with nothing running, still says so.
    st.shell()->flashToast("between");
    enr.cancelVLMDownload();
    EXPECT_EQ(st.shell()->toastMsg(), QString("Download cancelled"));
}

TEST_F(CaptionPass, RemovingTheModelSaysWhenTheTrashRefusedIt)
{
    AppState& st = startWith();
    QStringList asked;
    // Stands in for the real Trash: it notes the folder it was given and refuses, so the files
    // stay in place.
    st.enrichment()->services().moveToTrash = [&](const QString& folder) {
        asked << folder;
        return false;
    };
    installModel();
    const qint64 size = model->sizeBytes();
    st.enrichment()->setVlmModelSize(size);
    st.enrichment()->removeVLM();
    // The message is optional and may still be unset or an older one, so the test waits for the
    // text itself.
    ASSERT_TRUE(waitUntil([&] { return st.shell()->toastMsg().has_value() && st.shell()->toastMsg()->startsWith("Couldn't"); }));
    EXPECT_EQ(st.shell()->toastMsg(),
              QString::fromUtf8("Couldn't move the image AI model to the Trash \u2014 it is still on this computer"));
    EXPECT_EQ(asked, QStringList{dir});
    EXPECT_TRUE(QFileInfo::exists(dir));
    // The size goes to 0 only after a successful move; here it keeps its value because the folder
    // is still on disk.
    EXPECT_EQ(st.enrichment()->vlmModelSize(), size);
}

TEST_F(CaptionPass, SettingsSwitchesSaveAndSay)
{
    AppState& st = startWith();
    st.enrichment()->setVLM(false);
    EXPECT_FALSE(st.enrichment()->vlmEnabled());
    EXPECT_EQ(st.settings().flag("korvane.vlm"), false);
    EXPECT_EQ(st.shell()->toastMsg(), QString("Image descriptions off"));
    st.enrichment()->setVLM(true);
    EXPECT_EQ(st.shell()->toastMsg(), QString("Image descriptions on"));

    st.enrichment()->setCloudDownload(true);
    EXPECT_TRUE(st.enrichment()->cloudDownloadEnabled());
    EXPECT_TRUE(EnrichmentState::cloudDownloadAllowed());
    EXPECT_EQ(st.settings().flag("korvane.cloudDownload"), true);

    // The status line depends on two things, whether the model is available and whether the
    // features are switched on. The first two checks change the switch and the last one takes the
    // model away.
    llm->isAvailable = true;
    st.enrichment()->setAiFeaturesEnabled(true);
    EXPECT_EQ(st.enrichment()->aiStatusLine(), QString::fromUtf8("Ready \u00B7 on-device & private"));
    st.enrichment()->setAiFeaturesEnabled(false);
    EXPECT_EQ(st.enrichment()->aiStatusLine(), QString("Available, but turned off below"));
    llm->isAvailable = false;
    EXPECT_FALSE(st.enrichment()->aiStatusLine().isEmpty());
}

} // namespace

// "Dive deeper" on a photo with the caption model on disk: the briefing is
// built on the model's caption, its tags join the entities and the method
// records both.
TEST_F(CaptionPass, DiveDeeperBriefsAPhotoFromItsCaption)
{
    installModel();
    const QString path = home.root() + "/photos/beach.jpg";
    QDir().mkpath(home.root() + "/photos");
    // Unlike the placeholder photos of the pass tests, this one is a real JPEG, because a dive
    // also analyses the image itself.
    ASSERT_TRUE(writeFile(path, MediaFixtures::encode(MediaFixtures::blank(320, 240, QColor("#e8c07a")), "JPEG")));
    addFiles({fileEntry(path, QFileInfo(path).size())});
    // The caption has no full stop at its end; the briefing is expected to add one.
    model->answers["beach.jpg"] = {"A sandy beach at sunset", {"beach", "sunset"}};
    AppState& st = startWith();
    const ScannedFile file = *st.store().fileRow(path);
    st.detail()->setDetailFile(file);

    st.detail()->deepDiveDetail(file);
    EXPECT_TRUE(st.detail()->detailDeepDiving());
    ASSERT_TRUE(waitUntil([&] { return !st.detail()->detailDeepDiving(); }, 30000));
    EXPECT_EQ(model->captionedNow(), QStringList{"beach.jpg"});
    ASSERT_TRUE(st.detail()->detailDeepText());
    EXPECT_TRUE(st.detail()->detailDeepText()->contains("A sandy beach at sunset.")) << st.detail()->detailDeepText()->toStdString();
    const SQLiteStore::Analysis a = analysisOf(path);
    EXPECT_TRUE(a.method.contains("VLM")) << a.method.toStdString();
    // The wording before the mark depends on what the image analysis found, so either form of the
    // method is accepted.
    EXPECT_TRUE(a.method.endsWith(QString::fromUtf8(" · deep")) || a.method == "deep dive") << a.method.toStdString();
    EXPECT_TRUE(a.entities.contains("beach"));
    EXPECT_EQ(st.shell()->toastMsg(), QString("Deeper analysis ready"));
}

// Without the caption model on disk, the dive starts its download with the
// toast that says so, and briefs the photo without a caption meanwhile.
TEST_F(CaptionPass, DiveDeeperFetchesAMissingCaptionModel)
{
    const QString path = home.root() + "/photos/harbour.jpg";
    QDir().mkpath(home.root() + "/photos");
    // The drawn face gives the image analysis something to report, which the briefing without a
    // caption is then checked for.
    ASSERT_TRUE(writeFile(path, MediaFixtures::encode(MediaFixtures::drawnFace(), "JPEG")));
    addFiles({fileEntry(path, QFileInfo(path).size())});
    hub.addFile("SmolVLM2-Q8_0.gguf", QByteArray(50000, 'w'));
    hub.addFile("mmproj-SmolVLM2-Q8_0.gguf", QByteArray(40000, 'p'));
    hub.setChunking(5000, 20);
    AppState& st = startWith();
    const ScannedFile file = *st.store().fileRow(path);
    st.detail()->setDetailFile(file);

    st.detail()->deepDiveDetail(file);
    EXPECT_EQ(st.shell()->toastMsg(),
              QString::fromUtf8("Downloading the image AI model — keep working, we'll let you know when it's ready"));
    EXPECT_TRUE(st.enrichment()->vlmDownloading());
    ASSERT_TRUE(waitUntil([&] { return downloader->phase() == VLMDownloader::Phase::downloading; }));
    // Pausing keeps the model incomplete until the dive is over. If the download finished first,
    // the photo could be captioned after all and the check below would fail.
    downloader->pause();
    ASSERT_TRUE(waitUntil([&] { return !st.detail()->detailDeepDiving(); }, 30000));
    EXPECT_TRUE(model->captionedNow().isEmpty()) << "the model is not on disk yet";
    ASSERT_TRUE(st.detail()->detailDeepText());
    EXPECT_TRUE(st.detail()->detailDeepText()->contains("This looks like a photo of one person"));

    // In low-memory mode a photo cannot be dived into at all, and nothing downloads.
    downloader->cancel();
    st.enrichment()->publishLowMemoryMode(true);
    st.detail()->deepDiveDetail(file);
    EXPECT_EQ(st.shell()->toastMsg(), QString("Turn off Low-memory mode to dive deeper on photos."));
    EXPECT_FALSE(st.enrichment()->vlmDownloading());
}
