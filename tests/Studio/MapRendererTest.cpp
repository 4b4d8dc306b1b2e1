// The map renderer: the request it hands the page, its refusals, and real
// renders. Renders that draw need WebGL, which the test programs have only on
// the test command's private X display; elsewhere those tests skip. The
// "no WebGL" outcome is checked in a child run of this program on Qt's
// offscreen platform.
#include "Model/Studio/MapRenderer.h"

#include "Platform/Web/OffscreenWeb.h"
#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Goes by the platform plugin and does not probe WebGL itself. On xcb the drawing tests run and
// must succeed.
bool webGLAvailable()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Options for tests: nothing may leave the machine, and short waits.
MapRenderer::Options testOptions()
{
    MapRenderer::Options o;
    // With no host allowed the basemap cannot load. Tests that draw therefore accept error lines
    // that begin with "map: ".
    o.allowedHosts = {};
    o.readyInterval = std::chrono::milliseconds(100);
    // 150 checks at 100 ms apart give a page about 15 seconds to get ready, well inside the 60
    // seconds renderNow() waits.
    o.readyChecks = 150;
    o.settle = std::chrono::milliseconds(100);
    return o;
}

// Runs one render to its end.
std::optional<bool> renderNow(MapRenderer& r, const MapRenderer::Spec& spec, const QString& png, int ms = 60000)
{
    // Stays empty if the callback does not come in time. Tests compare with optional(true) or
    // optional(false), so a hanging render is not mistaken for a refusal.
    std::optional<bool> result;
    r.render(spec, png, [&result](bool ok) { result = ok; });
    waitUntil([&] { return result.has_value(); }, ms);
    return result;
}

QJsonObject row(double lat, double lng, double value)
{
    return QJsonObject {{"lat", lat}, {"lng", lng}, {"v", value}};
}

// The base that most tests start from and then change. The field names match the keys that row()
// writes.
MapRenderer::Spec pointsSpec()
{
    MapRenderer::Spec s;
    s.layer = QStringLiteral("points");
    s.latField = QStringLiteral("lat");
    s.lngField = QStringLiteral("lng");
    s.valueField = QStringLiteral("v");
    // The values are only 0 and 100, the two ends of the range, so three points take the ramp's
    // first colour and two its last, with nothing in between.
    s.rows = {row(-33.87, 151.21, 0), row(-37.81, 144.96, 0), row(-27.47, 153.03, 100),
              row(-31.95, 115.86, 100), row(-34.93, 138.60, 0)};
    s.ramp = {{255, 0, 0}, {0, 0, 255}};
    // The picture comes out at twice this size on each side, so the tests expect 640 by 400.
    s.width = 320;
    s.height = 200;
    s.style.radius = 20;
    // Full fill and no outline keep the drawn pixels at the pure ramp colours that countNear()
    // looks for.
    s.style.fillOpacity = 1;
    s.style.strokeOpacity = 0;
    return s;
}

// Keeps a copy of a rendered map in $KORVANE_SHOTS_DIR for looking at.
void keepMapShot(const QString& png)
{
    const QString dir = qEnvironmentVariable("KORVANE_SHOTS_DIR");
    if (dir.isEmpty() || !QFile::exists(png))
        return;
    QDir().mkpath(dir);
    const QString target = dir + QStringLiteral("/map-") + QFileInfo(png).fileName();
    // QFile::copy does not overwrite, so a shot from an earlier run has to go first.
    QFile::remove(target);
    QFile::copy(png, target);
}

// Pixels close to a colour.
int countNear(const QImage& image, QRgb want, int tolerance = 60)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The distance is the sum of the three channel differences. Against pure red, a pixel
            // of 240, 20, 10 is 15 + 20 + 10 = 45 away and counts with the default tolerance of
            // 60. The background checks pass 12, because dark colours lie close together.
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(want)) + std::abs(qGreen(p) - qGreen(want)) + std::abs(qBlue(p) - qBlue(want))
                <= tolerance)
                ++n;
        }
    return n;
}

} // namespace

TEST(MapRendererRequest, CarriesFieldsRampStyleAndOptions)
{
    MapRenderer::Spec s = pointsSpec();
    // Each field gets a different name, so two fields swapped in the request would show up below.
    s.h3Field = QStringLiteral("cell");
    s.srcLatField = QStringLiteral("a");
    s.srcLngField = QStringLiteral("b");
    s.dstLatField = QStringLiteral("c");
    s.dstLngField = QStringLiteral("d");
    s.ramp = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    s.style.reversed = true;
    s.style.labelField = QStringLiteral("name");
    s.geojson = QStringLiteral("{\"type\":\"FeatureCollection\",\"features\":[]}");
    const QJsonObject req = QJsonDocument::fromJson(MapRenderer::requestJson(s, QJsonValue("style-url"))).object();

    EXPECT_EQ(req["layer"], "points");
    EXPECT_EQ(req["rows"].toArray().size(), 5);
    // Rows travel with their own keys. The entry "val" tells which key holds the value, here "v".
    EXPECT_EQ(req["rows"].toArray()[2].toObject()["v"], 100);
    const std::vector<std::pair<const char*, const char*>> fields {
        {"lat", "lat"}, {"lng", "lng"}, {"val", "v"}, {"h3", "cell"},
        {"slat", "a"}, {"slng", "b"}, {"dlat", "c"}, {"dlng", "d"}};
    for (const auto& [key, want] : fields)
        EXPECT_EQ(req[key].toString(), want) << key;
    // The reversal is already applied to the ramp in the request, which is why the option keys
    // below have no "reversed".
    EXPECT_EQ(req["ramp"], QJsonDocument::fromJson("[[7,8,9],[4,5,6],[1,2,3]]").array()) << "reversed";
    EXPECT_EQ(req["style"], "style-url");
    QStringList optKeys = req["opt"].toObject().keys();
    optKeys.sort();
    // The full set of keys is compared, so an option added to or dropped from the request has to
    // be changed here too.
    EXPECT_EQ(optKeys, QStringList({"coverage", "elevation", "fillOpacity", "labelColor", "labelField", "labelSize",
                                    "radius", "scale", "sizeByValue", "strokeOpacity"}));
    EXPECT_EQ(req["opt"].toObject()["labelField"], "name");
    // The GeoJSON text is parsed and sent as an object, not as a string inside the JSON.
    EXPECT_TRUE(req["geojson"].isObject());

    // Reversing an empty ramp sends an empty one; GeoJSON that does not
    // parse is dropped.
    s.ramp = {};
    s.geojson = QStringLiteral("{not json");
    const QJsonObject req2 = QJsonDocument::fromJson(MapRenderer::requestJson(s, QJsonValue("x"))).object();
    EXPECT_EQ(req2["ramp"].toArray().size(), 0);
    EXPECT_FALSE(req2.contains("geojson"));
    s.geojson.clear();
    EXPECT_FALSE(QJsonDocument::fromJson(MapRenderer::requestJson(s, QJsonValue("x"))).object().contains("geojson"));
}

TEST(MapRendererRequest, SupportedLayers)
{
    // The comparison includes the order of the names.
    EXPECT_EQ(MapRenderer::supportedLayers(), QStringList({"points", "heatmap", "h3", "geojson", "arcs"}));
}

TEST(MapRenderer, MissingLibrariesFailBeforeAnyPage)
{
    QTemporaryDir dir;
    MapRenderer::Options o = testOptions();
    // An empty folder in place of the libraries. The refusal needs no drawing, so this test runs
    // on every platform.
    o.webDir = dir.path(); // holds no library
    MapRenderer r(o);
    const QString png = dir.filePath("m.png");
    EXPECT_EQ(renderNow(r, pointsSpec(), png), std::optional<bool>(false));
    EXPECT_FALSE(QFile::exists(png));
    // Nothing was loaded, so there is neither a page error nor a page log to pass on.
    EXPECT_TRUE(r.lastError().isEmpty());
    EXPECT_TRUE(r.lastLog().isEmpty());

    // Takes back the first override, so that the missing page scripts alone cause the second
    // failure. The same renderer must follow its new options on the next render.
    o.webDir.clear();
    o.studioDir = dir.path(); // holds none of our page scripts
    r.setOptions(o);
    EXPECT_EQ(renderNow(r, pointsSpec(), png), std::optional<bool>(false));
    EXPECT_FALSE(QFile::exists(png));
}

TEST(MapRenderer, RefusesASecondRenderWhileOneRuns)
{
    QTemporaryDir dir;
    MapRenderer r(testOptions());
    std::optional<bool> first;
    std::optional<bool> second;
    r.render(pointsSpec(), dir.filePath("a.png"), [&](bool ok) { first = ok; });
    EXPECT_TRUE(r.busy());
    // The second call is refused and not queued: its callback gets false, no file is written, and
    // the first render goes on.
    r.render(pointsSpec(), dir.filePath("b.png"), [&](bool ok) { second = ok; });
    EXPECT_FALSE(second.has_value()) << "the answer never comes inside render()";
    // Both callbacks write to locals of this test, so it waits for both before going on.
    ASSERT_TRUE(waitUntil([&] { return first.has_value() && second.has_value(); }, 60000));
    EXPECT_FALSE(*second);
    EXPECT_FALSE(QFile::exists(dir.filePath("b.png")));
    EXPECT_FALSE(r.busy());
    // The first render's outcome depends on the platform, which lets the test run with and without
    // WebGL.
    EXPECT_EQ(*first, webGLAvailable());
}

TEST(MapRenderer, DrawsPointsInTheRampColoursOffline)
{
    if (!webGLAvailable())
        GTEST_SKIP() << "needs WebGL: runs on the test command's X display (KORVANE_TEST_DISPLAY)";
    QTemporaryDir dir;
    MapRenderer::Options o = testOptions();
    // With a token the basemap address contains it, and that address fails offline. This gives the
    // error text a token that could leak, which the last two checks look for.
    o.mapboxToken = [] { return QStringLiteral("pk.SECRETTOKEN42"); };
    MapRenderer r(o);
    const QString png = dir.filePath("points.png");
    ASSERT_EQ(renderNow(r, pointsSpec(), png), std::optional<bool>(true)) << r.lastError().toStdString();

    keepMapShot(png);
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(640, 400));
    EXPECT_GT(countNear(image, qRgb(255, 0, 0)), 50) << "the low values in the ramp's first colour";
    EXPECT_GT(countNear(image, qRgb(0, 0, 255)), 50) << "the high values in its last colour";
    // More than 128000 of the 256000 pixels must be background, so the points may not flood the
    // picture.
    EXPECT_GT(countNear(image, qRgb(0x0e, 0x11, 0x16), 12), 640 * 400 / 2) << "the dark background around them";

    // Offline the basemap fails: the page says so, the data still drew.
    EXPECT_TRUE(r.lastError().startsWith("map: ")) << r.lastError().toStdString();
    // The log reports what the page was given: one layer, since no label field is set, and the
    // five rows.
    EXPECT_TRUE(r.lastLog().startsWith("init ok; layers=1; rows=5")) << r.lastLog().toStdString();
    EXPECT_TRUE(r.lastLog().endsWith("ready=true")) << r.lastLog().toStdString();
    EXPECT_FALSE(r.lastError().contains("SECRETTOKEN42"));
    EXPECT_FALSE(r.lastLog().contains("SECRETTOKEN42"));
}

TEST(MapRenderer, EveryKindDrawsItsLayer)
{
    if (!webGLAvailable())
        GTEST_SKIP() << "needs WebGL: runs on the test command's X display (KORVANE_TEST_DISPLAY)";
    const auto h3Row = [](const char* cell, double lat, double lng, double v, const char* name) {
        return QJsonObject {{"cell", cell}, {"__lat", lat}, {"__lng", lng}, {"v", v}, {"name", name}};
    };
    const auto arc = [](double a, double b, double c, double d, double v) {
        return QJsonObject {{"sa", a}, {"so", b}, {"da", c}, {"do", d}, {"v", v}};
    };
    struct Case {
        const char* name;
        std::function<void(MapRenderer::Spec&)> edit;
        const char* logStart;
    };
    // Each case edits a fresh pointsSpec(). The layer count in the log is 2 where a label field is
    // set, as the labels are a layer of their own, and 1 for the heatmap and the arcs.
    const std::vector<Case> cases {
        {"points with labels",
         [](MapRenderer::Spec& s) {
             for (qsizetype i = 0; i < s.rows.size(); ++i)
                 s.rows[i].insert("name", QStringLiteral("Site %1").arg(i));
             s.style.labelField = "name";
             s.style.labelColor = "#ffcc00";
         },
         "init ok; layers=2; rows=5"},
        {"heatmap",
         [](MapRenderer::Spec& s) {
             s.layer = "heatmap";
             s.style.radius = 8;
         },
         "init ok; layers=1; rows=5"},
        {"h3 extruded",
         [h3Row](MapRenderer::Spec& s) {
             s.layer = "h3";
             s.h3Field = "cell";
             s.rows = {h3Row("86be0e35fffffff", -33.84, 151.19, 1, "a"), h3Row("86be08c9fffffff", -33.88, 151.0, 5, "b"),
                       h3Row("86be08d9fffffff", -34.0, 151.13, 9, "c"), h3Row("86be0e217ffffff", -33.69, 151.33, 3, "d"),
                       h3Row("not-a-cell", -33.5, 151.5, 4, "e")};
             // The last of the rows above names no valid cell. It must not spoil the render, and
             // the log still counts it among the five.
             s.style.elevation = 3000;
             s.style.labelField = "name";
         },
         "init ok; layers=2; rows=5"},
        {"arcs",
         [arc](MapRenderer::Spec& s) {
             s.layer = "arcs";
             s.srcLatField = "sa";
             s.srcLngField = "so";
             s.dstLatField = "da";
             s.dstLngField = "do";
             // Replaces the point rows, as arcs read their two ends from four fields of their own.
             // The log then counts two rows.
             s.rows = {arc(-33.87, 151.21, -31.95, 115.86, 1), arc(-37.81, 144.96, -12.46, 130.84, 4)};
             s.style.sizeByValue = true;
         },
         "init ok; layers=1; rows=2"},
        {"geojson",
         [](MapRenderer::Spec& s) {
             s.layer = "geojson";
             // The features come from the GeoJSON text alone, so the log reports no rows.
             s.rows.clear();
             s.geojson = R"({"type":"FeatureCollection","features":[
                 {"type":"Feature","properties":{"v":1},"geometry":{"type":"Polygon",
                  "coordinates":[[[140,-30],[150,-30],[150,-20],[140,-20],[140,-30]]]}},
                 {"type":"Feature","properties":{"v":9,"name":"Alice Springs"},"geometry":{"type":"Point",
                  "coordinates":[133.88,-23.7]}}]})";
             s.style.labelField = "name";
         },
         "init ok; layers=2; rows=0"},
    };
    QTemporaryDir dir;
    // One renderer serves all the cases in turn, so a log left over from the case before would
    // fail the check of the log's start.
    MapRenderer r(testOptions());
    for (const Case& c : cases) {
        MapRenderer::Spec s = pointsSpec();
        c.edit(s);
        const QString png = dir.filePath(QString::fromLatin1(c.name).replace(' ', '-') + ".png");
        ASSERT_EQ(renderNow(r, s, png), std::optional<bool>(true)) << c.name;
        keepMapShot(png);
        EXPECT_TRUE(r.lastLog().startsWith(c.logStart)) << c.name << ": " << r.lastLog().toStdString();
        // Splitting an empty text gives one empty piece, which would fail the prefix check;
        // skipping empty parts lets a render without errors pass.
        for (const QString& line : r.lastError().split('\n', Qt::SkipEmptyParts))
            EXPECT_TRUE(line.startsWith("map: ")) << c.name << ": only the offline basemap may fail: "
                                                  << line.toStdString();
        const QImage image(png);
        EXPECT_EQ(image.size(), QSize(640, 400)) << c.name;
        // 640 * 400 * 995 / 1000 is 254720, so at least 1281 pixels must differ from the
        // background. The multiplication comes first because 995 / 1000 is 0 in whole numbers.
        EXPECT_LT(countNear(image, qRgb(0x0e, 0x11, 0x16), 12), 640 * 400 * 995 / 1000) << c.name << ": something drew";
    }
}

TEST(MapRenderer, NoRowsStillGiveAPicture)
{
    if (!webGLAvailable())
        GTEST_SKIP() << "needs WebGL: runs on the test command's X display (KORVANE_TEST_DISPLAY)";
    QTemporaryDir dir;
    MapRenderer r(testOptions());
    MapRenderer::Spec s = pointsSpec();
    // An empty result is not an error: the layer is still made, with no rows, and the render
    // succeeds.
    s.rows.clear();
    s.width = 200;
    s.height = 150;
    const QString png = dir.filePath("empty.png");
    ASSERT_EQ(renderNow(r, s, png), std::optional<bool>(true)) << r.lastError().toStdString();
    keepMapShot(png);
    const QImage image(png);
    EXPECT_EQ(image.size(), QSize(400, 300));
    // At least nine tenths of the 120000 pixels, more than 108000, must be plain background.
    EXPECT_GT(countNear(image, qRgb(0x0e, 0x11, 0x16), 12), 400 * 300 * 9 / 10);
    EXPECT_TRUE(r.lastLog().startsWith("init ok; layers=1; rows=0")) << r.lastLog().toStdString();
}

TEST(MapRenderer, APageThatNeverGetsReadyIsStillTakenAndTokensAreMasked)
{
    if (!webGLAvailable())
        GTEST_SKIP() << "needs WebGL: runs on the test command's X display (KORVANE_TEST_DISPLAY)";
    // A stand-in page script that never reports ready and leaves an error
    // carrying a tile address with a token.
    QTemporaryDir studio;
    for (const auto& [name, text] : std::vector<std::pair<QString, QByteArray>> {
             {"map-helpers.js", "window.KorvaneMap = {};"},
             {"map-page.js", "window.__korvaneMapReady=false;window.__korvaneMapErr='';window.__korvaneLog='';"
                             "window.korvaneRenderMap=function(s){window.__korvaneMapErr+="
                             "'map: https://api.mapbox.com/t/1@2x?access_token=pk.SECRET9 failed\\n';"
                             "window.__korvaneLog+='stub '+s.layer+'\\n';};"}}) {
        // The file is closed at the end of each pass, so both scripts are fully written before the
        // page loads them.
        QFile f(studio.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    MapRenderer::Options o = testOptions();
    o.studioDir = studio.path();
    // Four checks at 50 ms apart mean about 200 ms of waiting before the picture is taken anyway.
    // The render then counts as a success.
    o.readyChecks = 4;
    o.readyInterval = std::chrono::milliseconds(50);
    MapRenderer r(o);
    QTemporaryDir dir;
    const QString png = dir.filePath("stub.png");
    ASSERT_EQ(renderNow(r, pointsSpec(), png), std::optional<bool>(true));
    EXPECT_EQ(QImage(png).size(), QSize(640, 400));
    // The token is masked while the rest of the address stays readable, and the line break that
    // the stub added at the end is gone.
    EXPECT_EQ(r.lastError(), "map: https://api.mapbox.com/t/1@2x?access_token=[hidden] failed");
    // The renderer adds the ready state after the page's own log, so a map taken too early can be
    // told from a finished one.
    EXPECT_EQ(r.lastLog(), "stub points\n ready=false");
}

// Runs only inside the child started by the next test.
TEST(MapRendererChild, WithoutWebGL)
{
    // A normal run of all tests reaches this one too, and without the variable it steps aside.
    if (qEnvironmentVariableIsEmpty("KORVANE_MAP_CHILD"))
        GTEST_SKIP() << "runs as a child of MapRenderer.SaysPlainlyWhenWebGLIsMissing";
    QTemporaryDir dir;
    MapRenderer r(testOptions());
    const QString png = dir.filePath("m.png");
    ASSERT_EQ(renderNow(r, pointsSpec(), png), std::optional<bool>(false));
    EXPECT_FALSE(QFile::exists(png)) << "no picture that only shows the background";
    // The parent test reads these two lines from the child's output, so their form has to match
    // what it searches for.
    printf("platform=%s\nlastError=%s\n", qPrintable(QGuiApplication::platformName()), qPrintable(r.lastError()));
}

TEST(MapRenderer, SaysPlainlyWhenWebGLIsMissing)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KORVANE_TEST_DISPLAY", "");
    // This program may run on the X display with the GPU block-list ignored,
    // which the offscreen platform does not survive.
    env.remove("QTWEBENGINE_CHROMIUM_FLAGS");
    // Without a display and with the offscreen platform set below, the child cannot end up on the
    // parent's X display, where WebGL would work.
    env.remove("DISPLAY");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("KORVANE_MAP_CHILD", "1");
    env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Starts this same program again, limited to the one child test.
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=MapRendererChild.WithoutWebGL"});
    // Twice the 60 seconds that the child's own render may take, which leaves time for it to start
    // and to report.
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString out = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("platform=offscreen")) << out.toStdString();
    EXPECT_TRUE(out.contains("lastError=" + MapRenderer::noWebGLMessage)) << out.toStdString();
    // A skipped test also ends with exit code 0, so this check proves that the child really ran
    // its render.
    EXPECT_FALSE(out.contains("SKIPPED")) << out.toStdString();
}
