// The thumbnail cache: keys and disk names, memory and disk hits, icons,
// failures, forgetting a file, real renderings, and the view's rule that only
// the newest request's answer is shown.
#include "Model/Thumbnails/DesktopThumbnails.h"
#include "Model/Thumbnails/ThumbnailCache.h"
#include "Model/Thumbnails/ThumbnailItem.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/TempHome.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

namespace {

// A source that paints a solid picture and counts what it was asked; it can
// hold a rendering back until the test releases it.
struct FakeSource : ThumbnailSource {
    // The counters and switches are atomic because render() runs away from the test's thread while
    // the test reads and sets them.
    std::atomic<int> renders{0};
    std::atomic<int> lastPixels{0};
    std::atomic<bool> fail{false};
    std::atomic<bool> hold{false};
    // The semaphore starts empty, so a held rendering blocks until the test releases a permit, one
    // for each rendering.
    QSemaphore gate;
    // The last letter of the path decides the colour, so a test can tell from one pixel which file
    // an answer belongs to: /x/a is red, /x/b is blue.
    QColor colorFor(const QString& path) const { return path.endsWith("b") ? Qt::blue : Qt::red; }

    QImage render(const QString& path, int pixels) override
    {
        // The wait comes before the count, so a rendering that is held back does not show in
        // `renders` until it has been let through.
        if (hold)
            gate.acquire();
        ++renders;
        lastPixels = pixels;
        // A failing rendering has already been counted, which lets a test see repeated attempts.
        if (fail)
            return {};
        QImage img(pixels, pixels, QImage::Format_ARGB32);
        img.fill(colorFor(path));
        return img;
    }
    QImage openingApplicationIcon(const QString& path, int pixels) override
    {
        // The null image stands for "no application opens this", the case in which the cache goes
        // on to render the file.
        if (!path.endsWith(".psd"))
            return {};
        QImage img(pixels, pixels, QImage::Format_ARGB32);
        img.fill(Qt::green);
        return img;
    }
    QImage applicationIcon(const QString&, int pixels) override
    {
        QImage img(pixels, pixels, QImage::Format_ARGB32);
        img.fill(Qt::yellow);
        return img;
    }
};

// Lets queued answers reach the main thread until `done` or 5 seconds.
template <class F>
bool waitFor(F done)
{
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    // The condition is asked once more, so an answer that came in with the last round of events
    // still counts after the deadline.
    return done();
}

QStringList pngs(const QString& dir)
{
    return QDir(dir).entryList({"*.png"}, QDir::Files);
}

TEST(ThumbnailCache, KeyAndDiskNameFollowTheExample)
{
    const QString key = ThumbnailCache::key("/tmp/b.pdf", 86400.75, 2048, 64.0, false);
    // The time and the edge length are cut off, not rounded: 86400.75 becomes 86400, and 64.7
    // below still becomes 64. Requests that differ only in the fractions therefore share one
    // entry.
    EXPECT_EQ(key, "/tmp/b.pdf|86400|2048|64|false");
    EXPECT_EQ(ThumbnailCache::key("/tmp/b.pdf", 86400.75, 2048, 64.7, true), "/tmp/b.pdf|86400|2048|64|true");
    const QString name = ThumbnailCache::diskName(key);
    EXPECT_TRUE(name.endsWith(".png"));
    // 64 hex digits of the hash plus the four characters of ".png".
    EXPECT_EQ(name.size(), 64 + 4);
    // SHA-256 of the key's UTF-8 bytes, lower-case hex.
    EXPECT_EQ(name.left(64),
              QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex()));
}

TEST(ThumbnailCache, MemoryHitAnswersBeforeRequestReturns)
{
    QTemporaryDir dir;
    // The cache takes ownership of the source; the bare pointer is kept only to read the counters
    // and is valid as long as the cache lives.
    auto* source = new FakeSource;
    ThumbnailCache cache(dir.path(), std::unique_ptr<ThumbnailSource>(source));
    QImage first;
    bool answered = false;
    // The callback writes to local variables by reference, so the test must wait for the answer
    // before it leaves their scope.
    cache.request("/x/a", 100, 10, 64, false, [&](const QImage& i) {
        first = i;
        answered = true;
    });
    EXPECT_FALSE(answered) << "a rendering is never answered synchronously";
    ASSERT_TRUE(waitFor([&] { return answered; }));
    ASSERT_FALSE(first.isNull());

    bool second = false;
    // 100.9 and 64.3 are cut to 100 and 64, which gives the key of the first request.
    cache.request("/x/a", 100.9, 10, 64.3, false, [&](const QImage& i) {
        second = !i.isNull();
    });
    EXPECT_TRUE(second) << "same key: answered from memory before request returned";
    EXPECT_EQ(source->renders.load(), 1);
    EXPECT_EQ(source->lastPixels.load(), 128) << "rendered at twice the edge length";
}

TEST(ThumbnailCache, DiskHitOnASecondRunWithoutRendering)
{
    QTemporaryDir dir;
    {
        // The inner scope destroys this cache and its memory, so the one created afterwards can
        // know the pictures only from the disk.
        ThumbnailCache cache(dir.path(), std::make_unique<FakeSource>());
        bool done = false;
        cache.request("/x/a", 5, 10, 64, false, [&](const QImage&) { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
        // Same file at another size: another key, another disk file.
        done = false;
        cache.request("/x/a", 5, 10, 128, false, [&](const QImage&) { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
        // The answer may arrive before the file is written, so the test waits for the remaining
        // work before it counts files.
        cache.waitForIdle();
        EXPECT_EQ(pngs(dir.path()).size(), 2);
    }
    // The folder is private to the user.
    EXPECT_EQ(QFileInfo(dir.path()).permissions() & 0x0077, 0);

    auto* source = new FakeSource;
    ThumbnailCache restarted(dir.path(), std::unique_ptr<ThumbnailSource>(source));
    QImage got;
    bool answered = false;
    restarted.request("/x/a", 5, 10, 64, false, [&](const QImage& i) {
        // The answer has to arrive on the main thread, where the views that show it live.
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        got = i;
        answered = true;
    });
    EXPECT_FALSE(answered) << "disk answers come after request returns";
    ASSERT_TRUE(waitFor([&] { return answered; }));
    EXPECT_EQ(got.pixelColor(3, 3), QColor(Qt::red));
    EXPECT_EQ(source->renders.load(), 0);
}

TEST(ThumbnailCache, IconsAnswerAtOnceAndAreNeverWrittenToDisk)
{
    QTemporaryDir dir;
    auto* source = new FakeSource;
    ThumbnailCache cache(dir.path(), std::unique_ptr<ThumbnailSource>(source));
    QImage app;
    cache.request("/usr/share/applications/editor.desktop", 1, 1, 48, false, [&](const QImage& i) { app = i; });
    // The picture is checked straight after the request with no events processed, which proves
    // that the icon was handed over inside the call. The .desktop file gets its icon although the
    // last argument is false.
    EXPECT_EQ(app.pixelColor(1, 1), QColor(Qt::yellow));
    QImage design;
    cache.request("/d/poster.psd", 1, 1, 48, true, [&](const QImage& i) { design = i; });
    EXPECT_EQ(design.pixelColor(1, 1), QColor(Qt::green));
    // No application opens it: the preference is ignored and it is rendered.
    bool rendered = false;
    cache.request("/d/notes.b", 1, 1, 48, true, [&](const QImage& i) { rendered = !i.isNull(); });
    ASSERT_TRUE(waitFor([&] { return rendered; }));
    cache.waitForIdle();
    // Of the three requests only notes.b was rendered, and it alone left a file on disk.
    EXPECT_EQ(source->renders.load(), 1);
    EXPECT_EQ(pngs(dir.path()).size(), 1);
}

TEST(ThumbnailCache, NoPictureIsNotRememberedSoTheNextRequestTriesAgain)
{
    QTemporaryDir dir;
    auto* source = new FakeSource;
    source->fail = true;
    ThumbnailCache cache(dir.path(), std::unique_ptr<ThumbnailSource>(source));
    int answers = 0;
    bool gotNull = false;
    for (int round = 0; round < 2; ++round) {
        cache.request("/x/a", 1, 1, 64, false, [&](const QImage& i) {
            ++answers;
            gotNull = i.isNull();
        });
        // The count must reach 1 in the first round and 2 in the second, so an old answer cannot
        // pass for the new one.
        ASSERT_TRUE(waitFor([&] { return answers == round + 1; }));
        EXPECT_TRUE(gotNull);
    }
    EXPECT_EQ(source->renders.load(), 2);
    cache.waitForIdle();
    EXPECT_TRUE(pngs(dir.path()).isEmpty());
}

TEST(ThumbnailCache, ForgetDropsAFilesThumbnailsFromMemoryAndDisk)
{
    QTemporaryDir dir;
    auto* source = new FakeSource;
    ThumbnailCache cache(dir.path(), std::unique_ptr<ThumbnailSource>(source));
    int done = 0;
    for (const char* p : {"/v/secret", "/v/other"})
        cache.request(p, 1, 1, 64, false, [&](const QImage&) { ++done; });
    ASSERT_TRUE(waitFor([&] { return done == 2; }));
    // Both files must be on disk before forget() runs, or there would be nothing there for it to
    // remove.
    cache.waitForIdle();
    ASSERT_EQ(pngs(dir.path()).size(), 2);

    cache.forget("/v/secret");
    cache.waitForIdle();
    EXPECT_EQ(pngs(dir.path()), QStringList{ThumbnailCache::diskName(ThumbnailCache::key("/v/other", 1, 1, 64, false))});
    bool immediate = false;
    cache.request("/v/secret", 1, 1, 64, false, [&](const QImage&) { immediate = true; });
    EXPECT_FALSE(immediate) << "no longer in memory";
    ASSERT_TRUE(waitFor([&] { return immediate; }));
    // Two renderings from the start and one more for the forgotten file. Had its disk copy
    // survived, the count would have stayed at two.
    EXPECT_EQ(source->renders.load(), 3);
}

// An answer for a key the view has moved away from arrives after the newest
// one (which came from memory at once): the view keeps the newest.
TEST(ThumbnailCache, ViewDropsAnAnswerThatArrivesAfterTheNewestKeys)
{
    QTemporaryDir dir;
    auto* source = new FakeSource;
    ThumbnailCache cache(dir.path(), std::unique_ptr<ThumbnailSource>(source));
    bool warmed = false;
    // Puts the blue picture into memory under the key the view will later ask for; the zeros match
    // the time and size in the view's request key at the end of the test.
    cache.request("/x/b", 0, 0, 64, false, [&](const QImage&) { warmed = true; });
    ASSERT_TRUE(waitFor([&] { return warmed; }));

    // Set only after the warming request, which would otherwise block at the gate as well.
    source->hold = true;
    ThumbnailItem view;
    // The test plays the part of the QML engine, which calls classBegin() and componentComplete()
    // around the setting of the properties. Path and size are thus both known when the item is
    // completed.
    QQmlParserStatus& status = view;
    status.classBegin();
    view.setCache(&cache);
    view.setPath("/x/a"); // renders red, held back
    view.setPixel(64);
    status.componentComplete();
    EXPECT_FALSE(view.hasImage());

    view.setPath("/x/b"); // blue, from memory before the red one is done
    // Checked without waiting, since an answer from memory arrives inside setPath().
    ASSERT_TRUE(view.hasImage());
    EXPECT_EQ(view.image().pixelColor(2, 2), QColor(Qt::blue));

    source->gate.release(1);
    cache.waitForIdle();
    // One rendering from warming and one for the released red picture. The rounds of events after
    // it deliver an answer still in the queue, so the blue check below is made after the late one
    // had its chance.
    ASSERT_TRUE(waitFor([&] { return source->renders.load() == 2; }));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(view.image().pixelColor(2, 2), QColor(Qt::blue)) << "the older answer came later and was dropped";
    EXPECT_EQ(view.requestKey(), "/x/b|0.0|0|64.0|false");
}

// A view that asks once per file (the rows of the palette and the tray) asks
// again when its row is given another file, and only then.
TEST(ThumbnailCache, OnceViewAsksAgainForAnotherFile)
{
    QTemporaryDir dir;
    auto* source = new FakeSource;
    ThumbnailCache cache(dir.path(), std::unique_ptr<ThumbnailSource>(source));
    ThumbnailItem view;
    QQmlParserStatus& status = view;
    status.classBegin();
    view.setCache(&cache);
    view.setOnce(true);
    view.setPath("/x/a");
    view.setPixel(90);
    status.componentComplete();
    ASSERT_TRUE(waitFor([&] { return view.hasImage(); }));
    EXPECT_EQ(view.image().pixelColor(2, 2), QColor(Qt::red));

    // The same file at another size: still the first answer, no new request.
    view.setPixel(114);
    // Gives a wrongly started request time to finish; checking the count at once could miss it.
    cache.waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(source->renders.load(), 1);
    EXPECT_TRUE(view.hasImage());

    // Another file in the same row.
    view.setPath("/x/b");
    // The colour is part of the condition because an image alone could still be the red one of the
    // former file.
    ASSERT_TRUE(waitFor([&] { return view.hasImage() && view.image().pixelColor(2, 2) == QColor(Qt::blue); }));
    EXPECT_EQ(source->renders.load(), 2);

    // A row that now shows a folder (no request) shows no old picture.
    view.setActive(false);
    // The view is switched off before the path changes, so the new path starts no request, and the
    // old picture must go all the same.
    view.setPath("/x/folder");
    EXPECT_FALSE(view.hasImage());
}

TEST(ThumbnailCache, RendersImagesAndPdfFirstPages)
{
    QTemporaryDir dir;
    const QString png = dir.filePath("wide.png");
    QImage big(800, 400, QImage::Format_RGB32);
    big.fill(Qt::darkCyan);
    ASSERT_TRUE(big.save(png));
    const QImage t = DesktopThumbnails::renderImage(png, 128);
    // The longer side is brought to 128 and the shape is kept: 800 × 400 becomes 128 × 64.
    EXPECT_EQ(t.size(), QSize(128, 64));

    const QString pdf = dir.filePath("doc.pdf");
    {
        // The scope ends the painter first and then the writer, so the PDF is complete on disk
        // before it is rendered.
        QPdfWriter writer(pdf);
        QPainter p(&writer);
        p.fillRect(QRect(0, 0, writer.width(), writer.height() / 2), Qt::black);
    }
    const QImage page = DesktopThumbnailSource().render(pdf, 128);
    ASSERT_FALSE(page.isNull());
    EXPECT_LE(qMax(page.width(), page.height()), 128);
    EXPECT_EQ(page.pixelColor(page.width() / 2, page.height() / 4).value(), 0) << "top half is black";
    EXPECT_GT(page.pixelColor(page.width() / 2, page.height() * 3 / 4).value(), 200) << "paper is white";

    // Something that cannot be pictured gets no thumbnail (the badge stays).
    const QString text = dir.filePath("notes.bin");
    ASSERT_TRUE(writeFile(text, QByteArray(64, '\x01')));
    EXPECT_TRUE(DesktopThumbnailSource().render(text, 128).isNull());
}

TEST(ThumbnailCache, RendersHeicPhotos)
{
    if (MediaFixtures::heifEncoder().isEmpty())
        GTEST_SKIP() << "heif-enc (libheif-examples) is not installed";
    QTemporaryDir dir;
    // Left half red, right half blue: the picture keeps its shape and sides.
    QImage photo(640, 320, QImage::Format_RGB32);
    photo.fill(Qt::red);
    // The temporary painter ends with this statement, so the image is no longer being painted on
    // when it is encoded.
    QPainter(&photo).fillRect(QRect(320, 0, 320, 320), Qt::blue);
    QString error;
    const QByteArray heic = MediaFixtures::heic(photo, {}, &error);
    ASSERT_FALSE(heic.isEmpty()) << error.toStdString();
    const QString path = dir.filePath("IMG_0007.heic");
    ASSERT_TRUE(writeFile(path, heic));

    const QImage t = DesktopThumbnailSource().render(path, 128);
    ASSERT_FALSE(t.isNull());
    EXPECT_EQ(t.size(), QSize(128, 64));
    // After scaling, the colours meet at x = 64; the samples lie well inside each half, and the
    // loose limits leave room for lossy compression.
    const QColor left = t.pixelColor(16, 32);
    const QColor right = t.pixelColor(112, 32);
    EXPECT_GT(left.red(), 200);
    EXPECT_LT(left.blue(), 60);
    EXPECT_GT(right.blue(), 200);
    EXPECT_LT(right.red(), 60);

    // A file that only looks like one is no picture.
    const QString fake = dir.filePath("fake.heic");
    // The first 64 bytes keep the beginning of a real HEIC file but not its picture, so neither
    // the name nor the header may be enough for a thumbnail.
    ASSERT_TRUE(writeFile(fake, heic.left(64)));
    EXPECT_TRUE(DesktopThumbnailSource().render(fake, 128).isNull());
}

TEST(ThumbnailCache, RendersAVideoFrameWhenTheThumbnailerIsInstalled)
{
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    if (DesktopThumbnailSource::videoThumbnailer().isEmpty() || ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg or ffmpegthumbnailer not installed";
    QTemporaryDir dir;
    const QString video = dir.filePath("clip.mp4");
    QProcess make;
    // ffmpeg generates the one-second clip from its built-in test pattern, so no sample video is
    // needed.
    make.start(ffmpeg, {"-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=10", "-t", "1",
                        "-pix_fmt", "yuv420p", video});
    ASSERT_TRUE(make.waitForFinished(30000));
    // waitForFinished() only tells that the process ended, not that it succeeded, so the file
    // itself is checked too.
    ASSERT_TRUE(QFileInfo::exists(video));
    const QImage frame = DesktopThumbnailSource().render(video, 128);
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(frame.width(), 128);
}

} // namespace
