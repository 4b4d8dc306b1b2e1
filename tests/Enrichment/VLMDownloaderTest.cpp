// The caption model's downloader against a model hub on 127.0.0.1.
#include "Model/Enrichment/VLMDownloader.h"
#include "tests/Enrichment/VLMDownloaderFakeHub.h"
#include "tests/support/TempHome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

    QStringList fileRequests() const
    {
        QStringList out;
        for (const QString& r : hub.requests)
            if (r.contains(QLatin1String("/resolve/main/")))
                out << r.mid(r.indexOf(QLatin1String("/resolve/main/")) + 14);
        return out;
    }

    TempHome home;
    FakeModelHub hub{repo};
    QString dir = home.cacheHome() + QStringLiteral("/Korvane/models/") + repo;
    QStringList phases;
    int finished = 0;
    std::function<void()> onFinish = [this] { ++finished; };
};

TEST_F(VLMDownloaderTest, FetchesEveryListedFileIntoTheModelFolder)
{
    const QByteArray weights = bytesOf(300000, 'a'), projector = bytesOf(1000, 'p'), config = "{}";
    hub.addFile("model-Q8_0.gguf", weights);
    hub.addFile("mmproj/mmproj-Q8_0.gguf", projector);
    hub.addFile("config.json", config, false);
    hub.addListingEntry({{"type", "directory"}, {"path", "mmproj"}});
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
    EXPECT_EQ(fileRequests(), (QStringList{"model-Q8_0.gguf", "mmproj/mmproj-Q8_0.gguf", "config.json"}));
    EXPECT_EQ(readAll(dir + "/model-Q8_0.gguf"), weights);
    EXPECT_EQ(readAll(dir + "/mmproj/mmproj-Q8_0.gguf"), projector);
    EXPECT_EQ(readAll(dir + "/config.json"), config);
    EXPECT_FALSE(QFileInfo::exists(dir + "/model-Q8_0.gguf.part"));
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
    d->start(onFinish);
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
}

TEST_F(VLMDownloaderTest, CancelWhileTheListingIsInFlightDropsItsAnswer)
{
    hub.addFile("model.gguf", bytesOf(1000, 'l'));
    hub.holdListing(true);
    auto d = make();
    d->start(onFinish);
    ASSERT_TRUE(waitFor([&] { return hub.requests.size() == 1; }));
    d->cancel();
    hub.holdListing(false);
    QThread::msleep(100);
    QCoreApplication::processEvents();
    EXPECT_EQ(d->phase(), VLMDownloader::Phase::idle);
    EXPECT_EQ(d->failureMessage(), QString());
    EXPECT_TRUE(fileRequests().isEmpty());
    EXPECT_EQ(finished, 0);
}

TEST_F(VLMDownloaderTest, UnsafeListingPathsFailBeforeAnythingIsWritten)
{
    for (const QString& bad : {QStringLiteral("../escape.gguf"), QStringLiteral("/etc/escape.gguf"),
                               QStringLiteral("dir\\escape.gguf"), QStringLiteral("a/../../escape.gguf"),
                               QStringLiteral("./a.gguf"), QStringLiteral("a//b.gguf")}) {
        SCOPED_TRACE(bad.toStdString());
        FakeModelHub evil(repo);
        evil.addFile("fine.gguf", "fine");
        evil.addListingEntry({{"type", "file"}, {"path", bad}, {"size", 4}});
        VLMDownloader d(options(evil));
        d.start(onFinish);
        ASSERT_TRUE(settled(d));
        EXPECT_EQ(d.phase(), VLMDownloader::Phase::failed);
        EXPECT_TRUE(d.failureMessage().contains("unsafe path")) << d.failureMessage().toStdString();
        EXPECT_EQ(evil.requests.size(), 1); // the listing only
        EXPECT_FALSE(QFileInfo::exists(home.cacheHome() + "/Korvane/models/escape.gguf"));
    }
    EXPECT_EQ(finished, 0);
}

TEST_F(VLMDownloaderTest, ABadFileFailsTheDownloadAndIsNotPutInPlace)
{
    struct Case {
        const char* name;
        std::function<void(FakeModelHub&)> setup;
        const char* message;
    };
    const QByteArray good = bytesOf(4000, 'g');
    const std::vector<Case> cases = {
        {"hash mismatch",
         [&](FakeModelHub& h) {
             h.addFile("model.gguf", good);
             QByteArray other = good;
             other[100] = 'X';
             h.setServedBytes("model.gguf", other);
         },
         "failed its SHA-256 check"},
        {"fewer bytes than listed",
         [&](FakeModelHub& h) {
             h.addFile("model.gguf", good, false);
             h.setServedBytes("model.gguf", good.left(3000));
         },
         "arrived with 3000 bytes instead of 4000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeModelHub h(repo);
        c.setup(h);
        VLMDownloader d(options(h));
        d.start(onFinish);
        ASSERT_TRUE(settled(d));
        EXPECT_EQ(d.phase(), VLMDownloader::Phase::failed);
        EXPECT_TRUE(d.failureMessage().contains(c.message)) << d.failureMessage().toStdString();
        EXPECT_EQ(d.statusText(), d.failureMessage());
        EXPECT_FALSE(QFileInfo::exists(dir + "/model.gguf"));
        EXPECT_FALSE(QFileInfo::exists(dir + "/model.gguf.part"));
    }
    EXPECT_EQ(finished, 0);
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

TEST_F(VLMDownloaderTest, ListingFailures)
{
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        QString message;
    };
    const std::vector<Case> cases = {
        {"status other than 200", 404, "[]", VLMDownloader::badServerResponseText},
        {"not JSON", 200, "{nope", QString()},
        {"no file entries", 200, R"([{"type":"directory","path":"x"}])", VLMDownloader::badServerResponseText},
        {"not an array of objects", 200, R"([1, {"type":"file","path":"a","size":1}])",
         VLMDownloader::badServerResponseText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeModelHub h(repo);
        h.setListingStatus(c.status);
        h.setListingBody(c.body);
        VLMDownloader d(options(h));
        d.start(onFinish);
        ASSERT_TRUE(settled(d));
        EXPECT_EQ(d.phase(), VLMDownloader::Phase::failed);
        if (!c.message.isEmpty())
            EXPECT_EQ(d.failureMessage(), c.message);
        else
            EXPECT_FALSE(d.failureMessage().isEmpty());
        EXPECT_EQ(h.requests.size(), 1);
    }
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

TEST_F(VLMDownloaderTest, AListingEntryWithoutSizeCountsAsZeroBytes)
{
    hub.addListingEntry({{"type", "file"}, {"path", "empty.txt"}});
    hub.addFile("model.gguf", "0123456789", false);
    hub.setServedBytes("empty.txt", "");
    hub.addListingEntry({{"type", "file"}, {"path", "model.gguf"}, {"size", 10}}); // listed twice
    auto d = make();
    d->start(onFinish);
    ASSERT_TRUE(settled(*d));
    EXPECT_EQ(d->phase(), VLMDownloader::Phase::done) << d->failureMessage().toStdString();
    EXPECT_EQ(fileRequests(), (QStringList{"empty.txt", "model.gguf"}));
    EXPECT_EQ(d->total(), 20);
    EXPECT_EQ(d->received(), d->total());

    d->start(onFinish); // a 0-byte file on disk matches the missing size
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
