// The offscreen page layer: scripts and promises, the private scheme's file
// rules, the network block, snapshots and PDF printing.
#include "Platform/Web/OffscreenWeb.h"

#include "tests/support/TempHome.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTcpServer>
#include <QtMath>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Turns the callback of load() into a plain answer. True means the page reported success within 30
// seconds; a failed load and a load that never reports both come back as false. The && matters:
// `ok` is read only once it holds a value.
bool loadPage(OffscreenWeb::Page& page, const QByteArray& html)
{
    std::optional<bool> ok;
    page.load(html, [&](bool r) { ok = r; });
    return waitUntil([&] { return ok.has_value(); }, 30000) && *ok;
}

// Blocks until the page hands back the result of the script body. An empty optional is the page's
// sign of failure, and it is also what comes back if the outer wait runs out. `timeout` is
// enforced by the page, so keep it well below the 30 seconds waited here, or the helper gives up
// first.
std::optional<QVariant> runAsync(OffscreenWeb::Page& page, const QString& body,
                                 std::chrono::milliseconds timeout = 5s)
{
    // A flag of its own is needed because an empty result is a valid answer: waiting for `result`
    // to hold a value would sit out the full wait on each script that throws.
    bool finished = false;
    std::optional<QVariant> result;
    page.runAsync(body, timeout, [&](std::optional<QVariant> v) {
        result = std::move(v);
        finished = true;
    });
    waitUntil([&] { return finished; }, 30000);
    return result;
}

} // namespace

TEST(OffscreenWeb, RunsScriptsAndWaitsForPromises)
{
    OffscreenWeb::Page page({});
    ASSERT_TRUE(loadPage(page, "<!doctype html><html><body><p id=x>Hello</p></body></html>"));

    QVariant value;
    bool ran = false;
    // run() passes a bare QVariant, so the value alone cannot tell a missing answer from an empty
    // one; `ran` records that the callback came.
    page.run(QStringLiteral("document.getElementById('x').textContent"), [&](const QVariant& v) {
        value = v;
        ran = true;
    });
    ASSERT_TRUE(waitUntil([&] { return ran; }, 10000));
    EXPECT_EQ(value.toString(), QStringLiteral("Hello"));

    // A returned value, an object, a thrown error and a promise that never
    // settles (cut off by its time-out).
    EXPECT_EQ(runAsync(page, QStringLiteral("await new Promise(r=>setTimeout(r,30)); return 41+1;"))->toInt(), 42);
    const auto object = runAsync(page, QStringLiteral("return {a:[1,'two'],b:null};"));
    ASSERT_TRUE(object.has_value());
    // Objects arrive as a map and arrays as a list, so index 1 of `a` is 'two'. The value()
    // lookups yield an empty QVariant for a missing key or index, which makes a wrong shape fail
    // the comparison instead of crashing.
    EXPECT_EQ(object->toMap().value(QStringLiteral("a")).toList().value(1).toString(), QStringLiteral("two"));
    EXPECT_FALSE(runAsync(page, QStringLiteral("throw new Error('boom');")).has_value());
    EXPECT_FALSE(runAsync(page, QStringLiteral("await new Promise(()=>{});"), 300ms).has_value());
}

TEST(OffscreenWeb, ServesOnlyFilesInsideItsRootsAndBlocksTheNetwork)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("media/a.txt")), "inside"));
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("secret.txt")), "outside"));
    // The link's own path lies inside the root and only its target lies outside, so comparing path
    // text alone would let it through.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("secret.txt")), dir.filePath(QStringLiteral("media/link.txt"))));

    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    int connections = 0;
    // Counts whoever reaches the port, even if the page later sees its request fail, since the
    // connection is dropped at once.
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        ++connections;
        delete server.nextPendingConnection();
    });

    OffscreenWeb::Options options;
    options.assetRoots.insert(QStringLiteral("media"), dir.filePath(QStringLiteral("media")));
    OffscreenWeb::Page page(options);
    ASSERT_TRUE(loadPage(page, "<!doctype html><html><body>x</body></html>"));

    // Folds each outcome into one string: the body on status 200, 'status N' for other codes,
    // 'failed' for an error or an exception, and an empty string if the script itself gave no
    // result. The URL goes unescaped between single quotes, so it must not contain one. Chaining a
    // second arg() would take the %2 in `..%2F` for a placeholder.
    const auto fetchText = [&](const QString& url) {
        // Pages read their files the way scripts and stylesheets load them
        // (the engine's fetch() does not serve private schemes).
        return runAsync(page, QStringLiteral("return await new Promise(res=>{const x=new XMLHttpRequest();"
                                             "x.onload=()=>res(x.status===200?x.responseText:'status '+x.status);"
                                             "x.onerror=()=>res('failed');"
                                             "try{x.open('GET',%1);x.send();}catch(e){res('failed');}});")
                                  .arg(QStringLiteral("'") + url + QStringLiteral("'")))
            .value_or(QVariant())
            .toString();
    };
    // The permitted file comes first: it shows that the request helper works, so the refusals
    // below are not just a broken request.
    EXPECT_EQ(fetchText(page.assetUrl(QStringLiteral("media"), QStringLiteral("a.txt")).toString()), QStringLiteral("inside"));
    struct Case {
        QString url;
    };
    const QString base = page.indexUrl().toString(QUrl::RemovePath);
    // In the first case the slash stays encoded, so URL parsing does not fold the `..` away before
    // the request is made. The third names a root that was not registered.
    const Case refused[] = {
        {base + QStringLiteral("/media/..%2Fsecret.txt")},
        {base + QStringLiteral("/media/link.txt")},
        {base + QStringLiteral("/other/a.txt")},
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("secret.txt"))).toString()},
        {QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort())},
        {QStringLiteral("https://example.org/")},
    };
    for (const Case& c : refused)
        EXPECT_NE(fetchText(c.url), QStringLiteral("outside")) << c.url.toStdString();
    // Stricter than the loop above: an empty string from a script that timed out differs from
    // "outside" but is not accepted as a refusal here.
    for (const Case& c : refused)
        EXPECT_TRUE(fetchText(c.url) == QStringLiteral("failed") || fetchText(c.url).startsWith(QStringLiteral("status")))
            << c.url.toStdString();
    // The server reports connections through this thread's event loop, so a waiting one must be
    // delivered before the count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(connections, 0);
}

TEST(OffscreenWeb, GrabsARectangleAtAScaleAndPrintsToPdf)
{
    OffscreenWeb::Page page({});
    // With no body margin the blue block starts at exactly y = 1123, the top of the rectangle
    // grabbed below. A grab that ignored the offset would show red.
    ASSERT_TRUE(loadPage(page, "<!doctype html><html><head><style>body{margin:0}"
                               ".p{width:794px;height:1123px}</style></head><body>"
                               "<div class=p style='background:#ff0000'></div>"
                               "<div class=p style='background:#0000ff'></div></body></html>"));
    for (const double scale : {1.0, 2.0}) {
        QImage image;
        bool got = false;
        page.grab(QRectF(0, 1123, 794, 1123), scale, [&](QImage i) {
            image = std::move(i);
            got = true;
        });
        ASSERT_TRUE(waitUntil([&] { return got; }, 20000));
        ASSERT_FALSE(image.isNull());
        // The rectangle is in CSS pixels and the image in scaled ones: at scale 2, 794 by 1123
        // becomes 1588 by 2246.
        EXPECT_EQ(image.size(), QSize(qRound(794 * scale), qRound(1123 * scale)));
        const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
        EXPECT_GT(centre.blue(), 200) << scale;
        EXPECT_LT(centre.red(), 60) << scale << " " << centre.name().toStdString();
        // The corner holds the page too: the frame marker never stays in a picture.
        const QColor corner = image.pixelColor(qFloor(2 * scale), qFloor(2 * scale));
        // Compares exact colours two CSS pixels in from the corner, which is (2,2) at scale 1 and
        // (4,4) at scale 2.
        EXPECT_EQ(corner.name(), centre.name()) << scale;
    }

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    std::optional<bool> printed;
    page.printToPdf(pdf, QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()),
                    [&](bool ok) { printed = ok; });
    ASSERT_TRUE(waitUntil([&] { return printed.has_value(); }, 30000));
    EXPECT_TRUE(*printed);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5).startsWith("%PDF"));
}

TEST(OffscreenWeb, APageMadeAtAZoomIsGrabbedAtItWithoutAResize)
{
    OffscreenWeb::Options options;
    options.viewport = QSize(300, 200);
    // The viewport stays in CSS pixels, so 300 by 200 at zoom 2 is drawn as 600 by 400.
    options.zoom = 2;
    OffscreenWeb::Page page(options);
    ASSERT_TRUE(loadPage(page, "<!doctype html><html><head><style>html,body{margin:0;height:100%;background:#00ff00}"
                               "</style></head><body><script>window.resizes=0;"
                               "addEventListener('resize',()=>{window.resizes++;});</script></body></html>"));
    // From its first frame the page has its CSS viewport at twice the pixels.
    EXPECT_EQ(runAsync(page, QStringLiteral("return [innerWidth,innerHeight,devicePixelRatio];"))->toList(),
              (QVariantList {300, 200, 2}));

    // On a busy machine the page may see a resize while it loads, which
    // is the engine's own doing: the grab's are counted from here.
    const int resizesBefore = runAsync(page, QStringLiteral("return window.resizes;"))->toInt();
    QImage image;
    bool got = false;
    page.grab(QRectF(0, 0, 300, 200), 2.0, [&](QImage i) {
        image = std::move(i);
        got = true;
    });
    ASSERT_TRUE(waitUntil([&] { return got; }, 20000));
    EXPECT_EQ(image.size(), QSize(600, 400));
    EXPECT_EQ(image.pixelColor(300, 200).name(), QStringLiteral("#00ff00"));
    // A grab at the page's own zoom leaves its size alone: nothing on it has
    // to be laid out or drawn again.
    EXPECT_EQ(runAsync(page, QStringLiteral("return window.resizes;"))->toInt(), resizesBefore);
}

TEST(OffscreenWeb, PendingCallbacksEndWhenThePageGoesAway)
{
    auto page = std::make_unique<OffscreenWeb::Page>(OffscreenWeb::Options {});
    ASSERT_TRUE(loadPage(*page, "<!doctype html><html><body>x</body></html>"));
    bool called = false;
    // Starts out filled, so that finding it empty at the end proves the callback overwrote it.
    std::optional<QVariant> result = QVariant(1);
    // Called directly because the helper above would block until the script ended. The 60 second
    // limit is far off, so it cannot be what ends the call.
    page->runAsync(QStringLiteral("await new Promise(()=>{});"), 60s, [&](std::optional<QVariant> v) {
        called = true;
        result = std::move(v);
    });
    // No events are processed between this and the checks, so the callback has to run during the
    // page's destruction.
    page.reset();
    EXPECT_TRUE(called);
    EXPECT_FALSE(result.has_value());
}

TEST(OffscreenWeb, ReportsWhetherWebGLIsThere)
{
    OffscreenWeb::Page page({});
    ASSERT_TRUE(loadPage(page, "<!doctype html><html><body>x</body></html>"));
    std::optional<bool> gl;
    page.probeWebGL([&](bool b) { gl = b; });
    ASSERT_TRUE(waitUntil([&] { return gl.has_value(); }, 10000));
    // Qt's offscreen platform has no GL; an X display with Mesa has.
    EXPECT_EQ(*gl, QGuiApplication::platformName() == QLatin1String("xcb"));
}
