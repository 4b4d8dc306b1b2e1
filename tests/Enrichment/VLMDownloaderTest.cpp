// The caption model's downloader against a model hub on 127.0.0.1.
#include "Model/Enrichment/VLMDownloader.h"
#include "tests/Enrichment/VLMDownloaderFakeHub.h"
#include "tests/support/TempHome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

namespace {

const QString repo = QStringLiteral("pub/tiny-vision");

template <class Pred>
bool waitFor(Pred pred, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

QByteArray bytesOf(int n, char seed)
{
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char(seed + i % 23);
    return b;
}

void putFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class VLMDownloaderTest : public ::testing::Test {
protected:
    // Options for a downloader of `from` into the model folder.
    VLMDownloader::Options options(FakeModelHub& from, bool allowPlainHttp = true)
    {
        VLMDownloader::Options o;
        o.hub = [&from] { return from.base(); };
        o.repo = repo;
        o.files = [&from] { return from.pins(); };
        o.modelDir = [this] { return dir; };
        o.allowPlainHttp = allowPlainHttp;
        return o;
    }

    std::unique_ptr<VLMDownloader> make(bool allowPlainHttp = true)
    {
        auto d = std::make_unique<VLMDownloader>(options(hub, allowPlainHttp));
        QObject::connect(d.get(), &VLMDownloader::phaseChanged, [this, p = d.get()] { phases << p->phaseName(); });
        return d;
    }

    bool settled(const VLMDownloader& d) { return waitFor([&] { return !d.isActive(); }); }

    // The files asked for at the pinned revision; every request must be one.
    QStringList fileRequests() const
    {
        const QString prefix = "/" + repo + "/resolve/" + CaptionModelFiles::revision + "/";
        QStringList out;
        for (const QString& r : hub.requests) {
            EXPECT_TRUE(r.startsWith(prefix)) << r.toStdString();
            out << r.mid(prefix.size());
        }
        return out;
    }

    TempHome home;
    FakeModelHub hub{repo};
    QString dir = home.cacheHome() + QStringLiteral("/Korvane/models/") + repo;
    QStringList phases;
    int finished = 0;
    std::function<void()> onFinish = [this] { ++finished; };
    QStringList failures;
    std::function<void(const QString&)> onFail = [this](const QString& why) { failures << why; };
};

TEST_F(VLMDownloaderTest, FetchesEveryPinnedFileAtThePinnedRevision)
{
    const QByteArray weights = bytesOf(300000, 'a'), projector = bytesOf(1000, 'p'), config = "{}";
    hub.addFile("model-Q8_0.gguf", weights);
    hub.addFile("mmproj/mmproj-Q8_0.gguf", projector);
    hub.addFile("config.json", config);
    auto d = make();

    d->start(onFinish);
    EXPECT_EQ(d->statusText(), QString::fromUtf8("Preparing\u2026"));
    ASSERT_TRUE(settled(*d)) << d->phaseName().toStdString();

    EXPECT_EQ(phases, (QStringList{"preparing", "downloading", "done"}));
    EXPECT_EQ(d->failureMessage(), QString());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(d->total(), weights.size() + projector.size() + config.size());
    EXPECT_EQ(d->received(), d->total());
    EXPECT_EQ(d->statusText(), "Downloaded");
    // Nothing but the files, each at the fixed revision: no listing of a branch.
    EXPECT_EQ(fileRequests(), (QStringList{"model-Q8_0.gguf", "mmproj/mmproj-Q8_0.gguf", "config.json"}));
    EXPECT_EQ(readAll(dir + "/model-Q8_0.gguf"), weights);
    EXPECT_EQ(readAll(dir + "/mmproj/mmproj-Q8_0.gguf"), projector);
    EXPECT_EQ(readAll(dir + "/config.json"), config);
    EXPECT_FALSE(QFileInfo::exists(dir + "/model-Q8_0.gguf.part"));
}

// What the application fetches when nothing is set: the model's own pinned
// pair, which the caption runtime needs (one projector beside one model).
TEST(VLMDownloaderPins, TheModelIsPinnedToOneRevisionWithSizesAndSums)
{
    EXPECT_EQ(CaptionModelFiles::revision.size(), 40);
    EXPECT_FALSE(CaptionModelFiles::revision.contains(QRegularExpression("[^0-9a-f]")));
    const QList<CaptionModelFiles::File>& files = CaptionModelFiles::files();
    ASSERT_EQ(files.size(), 2);
    int projectors = 0;
    for (const CaptionModelFiles::File& f : files) {
        EXPECT_FALSE(VLMDownloader::unsafePathReason(f.path)) << f.path.toStdString();
        EXPECT_TRUE(f.path.endsWith(".gguf")) << f.path.toStdString();
        EXPECT_GT(f.size, 0);
        EXPECT_TRUE(QRegularExpression("^[0-9a-f]{64}$").match(QString::fromLatin1(f.sha256)).hasMatch());
        projectors += f.path.startsWith("mmproj") ? 1 : 0;
    }
    EXPECT_EQ(projectors, 1);

    // A downloader left to its defaults asks for exactly those files.
    TempHome home;
    FakeModelHub hub(VisionCaption::repoId);
    VLMDownloader::Options o;
    o.hub = [&hub] { return hub.base(); };
    o.allowPlainHttp = true;
    VLMDownloader d(o);
    d.start();
    ASSERT_TRUE(waitFor([&] { return d.phase() == VLMDownloader::Phase::failed; }));
    ASSERT_EQ(hub.requests.size(), 1); // the hub has no such file: the download stops at the first
    EXPECT_EQ(hub.requests[0], "/" + VisionCaption::repoId + "/resolve/" + CaptionModelFiles::revision + "/"
                                   + files[0].path);
    EXPECT_EQ(d.total(), files[0].size + files[1].size);
}

TEST_F(VLMDownloaderTest, SkipsCompleteFilesAndRefetchesOnesOfAnotherSize)
{
    const QByteArray a = bytesOf(5000, 'a'), b = bytesOf(7000, 'b');
    hub.addFile("a.gguf", a);
    hub.addFile("b.gguf", b);
    putFile(dir + "/a.gguf", a);
    putFile(dir + "/b.gguf", "short");
    auto d = make();
    d->start(onFinish);
    ASSERT_TRUE(settled(*d));
    EXPECT_EQ(d->phase(), VLMDownloader::Phase::done);
    EXPECT_EQ(fileRequests(), QStringList{"b.gguf"});
    EXPECT_EQ(readAll(dir + "/b.gguf"), b);

    // Everything already on disk: straight to done, no transfer, the action runs once.
    phases.clear();
    d->start(onFinish);
    ASSERT_TRUE(settled(*d));
    EXPECT_EQ(phases, (QStringList{"preparing", "done"}));
    EXPECT_EQ(fileRequests(), QStringList{"b.gguf"});
    EXPECT_EQ(d->received(), d->total());
    EXPECT_EQ(finished, 2);
}

TEST_F(VLMDownloaderTest, PauseKeepsTheBytesAndResumeFetchesOnlyTheRest)
{
    const QByteArray weights = bytesOf(200000, 'w');
    hub.addFile("model.gguf", weights);
    hub.setChunking(20000, 30);
    auto d = make();
    d->start(onFinish);
    ASSERT_TRUE(waitFor([&] { return d->received() > 0; }));
    d->pause();
    EXPECT_EQ(d->phase(), VLMDownloader::Phase::paused);
    EXPECT_TRUE(d->isActive());
    EXPECT_TRUE(d->statusText().startsWith(QString::fromUtf8("Paused \u00B7 "))) << d->statusText().toStdString();
    const qint64 atPause = d->received();
    QThread::msleep(100);
    QCoreApplication::processEvents();
    EXPECT_EQ(d->phase(), VLMDownloader::Phase::paused);

    d->start([] { FAIL() << "a start while paused must not replace the action"; });
    EXPECT_EQ(d->phase(), VLMDownloader::Phase::paused);

    hub.setChunking(0, 0);
    d->resume();
    ASSERT_TRUE(settled(*d));
    EXPECT_EQ(d->phase(), VLMDownloader::Phase::done) << d->failureMessage().toStdString();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(readAll(dir + "/model.gguf"), weights);
    ASSERT_EQ(hub.rangeHeaders.size(), 2);
    ASSERT_TRUE(hub.rangeHeaders[1].startsWith("bytes=")) << hub.rangeHeaders[1].toStdString();
    const qint64 resumedAt = hub.rangeHeaders[1].mid(6).chopped(1).toLongLong();
    EXPECT_GE(resumedAt, atPause);
    EXPECT_GT(resumedAt, 0);
    EXPECT_LT(resumedAt, weights.size());
}

TEST_F(VLMDownloaderTest, ContinuesAPartialFileLeftByAnEarlierRun)
{
    const QByteArray weights = bytesOf(90000, 'r');
    hub.addFile("model.gguf", weights);
    putFile(dir + "/model.gguf.part", weights.left(40000));
    auto d = make();
    d->start(onFinish);
    ASSERT_TRUE(settled(*d));
    EXPECT_EQ(d->phase(), VLMDownloader::Phase::done) << d->failureMessage().toStdString();
    EXPECT_EQ(hub.rangeHeaders, QStringList{"bytes=40000-"});
    EXPECT_EQ(readAll(dir + "/model.gguf"), weights);
}

TEST_F(VLMDownloaderTest, CancelStopsAndDeletesTheModelFolder)
{
    putFile(dir + "/old.gguf", "complete before this download");
    hub.addFile("model.gguf", bytesOf(200000, 'c'));
    hub.setChunking(10000, 30);
    auto d = make();
    d->start(onFinish, onFail);
    ASSERT_TRUE(waitFor([&] { return d->received() > 0; }));
    d->cancel();
    EXPECT_EQ(d->phase(), VLMDownloader::Phase::idle);
    EXPECT_EQ(d->received(), 0);
    EXPECT_EQ(d->total(), 0);
    EXPECT_EQ(d->statusText(), QString());
    EXPECT_FALSE(QFileInfo::exists(dir));
    QThread::msleep(100);
    QCoreApplication::processEvents();
    EXPECT_EQ(d->phase(), VLMDownloader::Phase::idle);
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(failures.isEmpty()); // a cancel is no failure
}

TEST_F(VLMDownloaderTest, CancelWhilePreparingStartsNothing)
{
    hub.addFile("model.gguf", bytesOf(1000, 'l'));
    auto d = make();
    d->start(onFinish);
    d->cancel();
    QThread::msleep(100);
    QCoreApplication::processEvents();
    EXPECT_EQ(d->phase(), VLMDownloader::Phase::idle);
    EXPECT_EQ(d->failureMessage(), QString());
    EXPECT_TRUE(hub.requests.isEmpty());
    EXPECT_EQ(finished, 0);
}

TEST_F(VLMDownloaderTest, UnsafeOrUncheckablePinsFailBeforeAnythingIsFetched)
{
    const QByteArray sum = QByteArray(64, 'a');
    struct Case {
        VLMDownloader::RemoteFile file;
        const char* message;
    };
    const Case cases[] = {
        {{"../escape.gguf", 4, sum}, "unsafe path"},
        {{"/etc/escape.gguf", 4, sum}, "unsafe path"},
        {{"dir\\escape.gguf", 4, sum}, "unsafe path"},
        {{"a/../../escape.gguf", 4, sum}, "unsafe path"},
        {{"./a.gguf", 4, sum}, "unsafe path"},
        {{"a//b.gguf", 4, sum}, "unsafe path"},
        {{"model.gguf", 4, ""}, "no usable size and SHA-256"},
        {{"model.gguf", 4, QByteArray(64, 'A')}, "no usable size and SHA-256"},
        {{"model.gguf", -1, sum}, "no usable size and SHA-256"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.path.toStdString());
        FakeModelHub h(repo);
        h.addFile("fine.gguf", "fine");
        VLMDownloader::Options o = options(h);
        o.files = [&h, &c] { return h.pins() << c.file; };
        VLMDownloader d(o);
        d.start(onFinish);
        ASSERT_TRUE(settled(d));
        EXPECT_EQ(d.phase(), VLMDownloader::Phase::failed);
        EXPECT_TRUE(d.failureMessage().contains(c.message)) << d.failureMessage().toStdString();
        EXPECT_TRUE(h.requests.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(home.cacheHome() + "/Korvane/models/escape.gguf"));
    }
    EXPECT_EQ(finished, 0);
}

// What the hub serves never overrides the pins: a file of another size or
// other bytes is deleted, the download fails saying so, and the next file is
// not asked for.
TEST_F(VLMDownloaderTest, AFileThatDoesNotMatchItsPinIsDeletedAndFailsTheDownload)
{
    struct Case {
        const char* name;
        QByteArray served;
        QString message;
        qint64 stopAt = -1; // the hub holds the transfer after this many bytes
    };
    const QByteArray good = bytesOf(4000, 'g');
    QByteArray otherByte = good;
    otherByte[100] = 'X';
    const Case cases[] = {
        {"other bytes of the same size", otherByte,
         "The model file model.gguf failed its SHA-256 check, so it was deleted."},
        {"fewer bytes", good.left(3000),
         "The model file model.gguf arrived with 3000 bytes instead of 4000, so it was deleted."},
        // Stopped where the file must end: the rest is not waited for.
        {"more bytes", good + bytesOf(50000, 'm'), "instead of 4000, so it was deleted.", 6000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeModelHub h(repo);
        h.addFile("model.gguf", good);
        h.addFile("mmproj.gguf", "next");
        h.setServedBytes("model.gguf", c.served);
        h.setChunking(1000, 5);
        h.stopAt(c.stopAt);
        VLMDownloader d(options(h));
        d.start(onFinish);
        ASSERT_TRUE(settled(d));
        EXPECT_EQ(d.phase(), VLMDownloader::Phase::failed);
        EXPECT_TRUE(d.failureMessage().endsWith(c.message)) << d.failureMessage().toStdString();
        EXPECT_EQ(d.statusText(), d.failureMessage());
        EXPECT_FALSE(QFileInfo::exists(dir + "/model.gguf"));
        EXPECT_FALSE(QFileInfo::exists(dir + "/model.gguf.part"));
        EXPECT_EQ(h.requests.size(), 1);
    }
    EXPECT_EQ(finished, 0);

    // A partial file of an earlier run that holds other bytes is continued,
    // found out at the end and deleted too; the next start fetches it whole.
    FakeModelHub h(repo);
    h.addFile("model.gguf", good);
    putFile(dir + "/model.gguf.part", otherByte.left(2000));
    VLMDownloader d(options(h));
    d.start(onFinish);
    ASSERT_TRUE(settled(d));
    EXPECT_EQ(d.failureMessage(), "The model file model.gguf failed its SHA-256 check, so it was deleted.");
    EXPECT_FALSE(QFileInfo::exists(dir + "/model.gguf.part"));
    d.start(onFinish);
    ASSERT_TRUE(settled(d));
    EXPECT_EQ(d.phase(), VLMDownloader::Phase::done) << d.failureMessage().toStdString();
    EXPECT_EQ(readAll(dir + "/model.gguf"), good);
    EXPECT_EQ(finished, 1);
}

TEST_F(VLMDownloaderTest, AFileThatCannotBePutInPlaceFailsTheDownload)
{
    hub.addFile("model.gguf", bytesOf(100, 'm'));
    putFile(dir + "/model.gguf/occupied", "a folder holds the name");
    auto d = make();
    d->start(onFinish);
    ASSERT_TRUE(settled(*d));
    EXPECT_EQ(d->phase(), VLMDownloader::Phase::failed);
    EXPECT_TRUE(d->failureMessage().contains("could not be put in place")) << d->failureMessage().toStdString();
    EXPECT_EQ(finished, 0);
}

TEST_F(VLMDownloaderTest, AFileTheHubDoesNotServeFailsTheDownload)
{
    hub.addFile("model.gguf", "bytes");
    VLMDownloader::Options o = options(hub);
    o.revision = "0123456789abcdef0123456789abcdef01234567"; // a revision the hub does not have
    VLMDownloader d(o);
    d.start(onFinish, onFail);
    ASSERT_TRUE(settled(d));
    EXPECT_EQ(d.phase(), VLMDownloader::Phase::failed);
    EXPECT_TRUE(d.failureMessage().contains("Not Found")) << d.failureMessage().toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir + "/model.gguf"));
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(failures, QStringList{d.failureMessage()}); // told once, with the message
}

TEST_F(VLMDownloaderTest, APlainHttpHubIsRefusedUnlessAllowed)
{
    hub.addFile("model.gguf", "bytes");
    auto d = make(false);
    d->start(onFinish);
    ASSERT_TRUE(settled(*d));
    EXPECT_EQ(d->phase(), VLMDownloader::Phase::failed);
    EXPECT_EQ(d->failureMessage(), VLMDownloader::plainHttpText);
    EXPECT_TRUE(hub.requests.isEmpty());
}

TEST_F(VLMDownloaderTest, AnEmptyFileIsFetchedOnceAndThenSkipped)
{
    hub.addFile("empty.txt", "");
    hub.addFile("model.gguf", "0123456789");
    auto d = make();
    d->start(onFinish);
    ASSERT_TRUE(settled(*d));
    EXPECT_EQ(d->phase(), VLMDownloader::Phase::done) << d->failureMessage().toStdString();
    EXPECT_EQ(fileRequests(), (QStringList{"empty.txt", "model.gguf"}));
    EXPECT_EQ(d->total(), 10);
    EXPECT_EQ(d->received(), d->total());

    d->start(onFinish); // a 0-byte file on disk matches its pinned size
    ASSERT_TRUE(settled(*d));
    EXPECT_EQ(fileRequests().size(), 2);
}

TEST(VLMDownloaderPaths, UnsafePathReason)
{
    for (const char* ok : {"model.gguf", "sub/dir/model.gguf", "a..b/c.gguf", ".hidden"})
        EXPECT_FALSE(VLMDownloader::unsafePathReason(ok)) << ok;
    for (const char* bad : {"", "/abs", "..", "a/..", "a\\b", "a/./b", "a/"})
        EXPECT_TRUE(VLMDownloader::unsafePathReason(bad)) << bad;
}

} // namespace

TEST(VLMDownloadPill, ShowsWhileADownloadIsUnderWayAndPausesWhileItRuns)
{
    using P = VLMDownloader::Phase;
    const struct {
        P phase;
        VLMDownloader::PillLook look; // shown, pauses, statusMuted
    } cases[] = {
        {P::idle, {false, false, false}},     {P::preparing, {true, true, false}}, {P::downloading, {true, true, false}},
        {P::paused, {true, false, true}},     {P::done, {false, false, false}},    {P::failed, {false, false, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VLMDownloader::pillLook(c.phase), c.look) << int(c.phase);
}
