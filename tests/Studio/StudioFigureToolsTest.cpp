// render_chart and render_map: how they read and bound the model's settings,
// the failures they answer in order, and the files they write (charts render
// offscreen; maps need WebGL, which only the test command's X display has).
#include "Model/Engines/SqlQueryTool.h"
#include "tests/Studio/StudioToolsFixture.h"
#include "tests/support/WaitUntil.h"

#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>

#include <thread>

namespace {

// Checks the chart and map tools at two levels. chartRequest, specMap and mapRecipe are called
// directly to see how settings are bounded, while run makes a whole tool call and yields a result
// text and a short activity text. setContext comes before the tool calls and decides the known
// source files, whether there is a project folder and the brand colours. Saved pictures land in
// media() and are listed in tools->artifacts(). Calls from worker threads need the main thread to
// keep waiting for them, and this platform check decides whether the map tests expect a picture or
// the renderer's failure.
bool hasWebGLPlatform() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// Values go in unchecked, so a caller can also build a series of text to see it refused.
QJsonObject seriesOf(const QString& name, const QJsonArray& values)
{
    return QJsonObject {{"name", name}, {"values", values}};
}

// A chart that passes the checks, with three labels for three values. It names no size, so the
// default 900×540 applies, and tests copy it and change single settings.
QJsonObject salesChart()
{
    return QJsonObject {{"type", "bar"},
                        {"title", "Sales"},
                        {"x", QJsonArray {"Jan", "Feb", "Mar"}},
                        {"series", QJsonArray {seriesOf("2024", {3, 5, 4})}}};
}

} // namespace

using StudioFigureTools = StudioToolsFixture;

TEST_F(StudioFigureTools, ChartCallsAreCheckedInOrder)
{
    // Without a project folder, a call with usable settings stops at noFolder, so the answer tells
    // which check ended it and nothing is drawn.
    setContext({}, false);
    const QJsonArray numbers {1, 2};
    struct Case {
        const char* what;
        QJsonObject args;
        ToolAnswer answer;
    };
    // One answer covers missing labels, values that are not numbers and a missing series; these
    // are checked before the folder.
    const ToolAnswer incomplete {"render_chart needs `x` labels and at least one series of numbers.",
                                 "Chart spec incomplete"};
    const ToolAnswer noFolder {"No project folder to save the chart into.", "Chart without a project"};
    // The first case also lacks labels and series, yet is answered with the type message, so the
    // type is checked first. Letter case does not matter: "Radar" is reported as 'radar' and "PIE"
    // is accepted.
    const std::vector<Case> cases {
        {"unknown type",
         {{"type", "Radar"}},
         {"Unsupported chart type 'radar'. Use: area, bar, donut, line, pie, scatter.", "Bad chart type"}},
        {"bar without labels", {{"type", "bar"}, {"series", QJsonArray {seriesOf("a", numbers)}}}, incomplete},
        {"only text values",
         {{"type", "line"}, {"x", QJsonArray {"a", "b"}}, {"series", QJsonArray {seriesOf("a", {"1", "2"})}}},
         incomplete},
        {"no series", {{"type", "bar"}, {"x", QJsonArray {"a"}}}, incomplete},
        // Pie and donut need no labels; the next check is the folder.
        {"pie without labels", {{"type", "PIE"}, {"series", QJsonArray {seriesOf("a", numbers)}}}, noFolder},
        {"donut without labels", {{"type", "donut"}, {"series", QJsonArray {seriesOf("a", numbers)}}}, noFolder},
        {"complete bar", salesChart(), noFolder},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run("render_chart", c.args), c.answer) << c.what;
}

TEST_F(StudioFigureTools, ChartRequestsTakeDefaultsCutsAndClamps)
{
    StudioTools::Context ctx;
    ctx.brandColors = {"#112233", "#445566", "#778899"};
    ctx.foreground = "#eeeeee";

    QJsonArray manyLabels, manyValues, manySeries;
    // 600 entries go past the limit of 500. The values rise by 0.5, so the one at index 3 must be
    // 1.5 if the cut keeps the beginning and the order.
    for (int i = 0; i < 600; ++i) {
        manyLabels.append(i);
        manyValues.append(i * 0.5);
    }
    // Eight usable series, of which six are kept.
    for (int i = 0; i < 8; ++i)
        manySeries.append(seriesOf(QString::number(i), manyValues));
    manySeries.append(QJsonObject {{"values", QJsonArray {"x", true}}}); // dropped: no numbers

    ChartRenderer::Spec big = StudioTools::chartRequest(
        {{"type", "Line"}, {"x", manyLabels}, {"series", manySeries}, {"width", 5000}, {"height", 100}}, ctx);
    EXPECT_EQ(big.type, "line");
    // Labels and values are both cut to their first 500, so they still pair up by index; numeric
    // labels become text.
    EXPECT_EQ(big.xLabels.size(), 500);
    EXPECT_EQ(big.xLabels.mid(0, 3), (QStringList {"0", "1", "2"}));
    EXPECT_EQ(big.series.size(), 6);
    EXPECT_EQ(big.series.first().values.size(), 500);
    EXPECT_EQ(big.series.first().values.at(3), 1.5);
    // Out-of-range sizes move to the nearest bound: a width of 5000 becomes 2400 and a height of
    // 100 becomes 220.
    EXPECT_EQ(big.width, 2400);
    EXPECT_EQ(big.height, 220);
    EXPECT_EQ(big.colors, ctx.brandColors) << "no colours: the brand's";
    EXPECT_EQ(big.foreground, "#eeeeee");
    EXPECT_EQ(big.background, "transparent");

    // An empty colour list and an empty fg count as not given. A width that is text takes the
    // default 900 instead of being read as 0 and raised to the minimum of 320.
    const ChartRenderer::Spec plain = StudioTools::chartRequest(
        {{"x", QJsonArray {1.25, "b", 3}}, {"colors", QJsonArray {}}, {"fg", ""}, {"width", "wide"}}, {});
    EXPECT_EQ(plain.type, "bar");
    EXPECT_EQ(plain.xLabels, (QStringList {"1.25", "b", "3"}));
    EXPECT_TRUE(plain.colors.isEmpty()) << "neither colours nor a brand";
    EXPECT_EQ(plain.foreground, "#1a1a1a");
    EXPECT_EQ(plain.width, 900);
    EXPECT_EQ(plain.height, 540);

    // The opposite bounds: a width of 10 becomes 320 and a height of 9000 becomes 1600. Colours
    // given in the call win over the brand's.
    const ChartRenderer::Spec tiny =
        StudioTools::chartRequest({{"width", 10}, {"height", 9000}, {"colors", QJsonArray {"#ff0000"}}, {"fg", "#000"}}, ctx);
    EXPECT_EQ(tiny.width, 320);
    EXPECT_EQ(tiny.height, 1600);
    EXPECT_EQ(tiny.colors, QStringList {"#ff0000"});
    EXPECT_EQ(tiny.foreground, "#000");

    // spec_json replaces the arguments only when it holds a JSON object.
    const QJsonObject args {{"type", "pie"}, {"spec_json", "{\"type\":\"donut\",\"title\":\"T\"}"}};
    // specMap has to run before chartRequest, as it does the unpacking: the outer "pie" gives way
    // to the "donut" inside the text.
    EXPECT_EQ(StudioTools::chartRequest(StudioTools::specMap(args), {}).type, "donut");
    EXPECT_EQ(StudioTools::chartRequest(StudioTools::specMap(args), {}).title, "T");
    // A truncated object, an array and a bare string are each passed over, so the outer type
    // remains.
    for (const char* broken : {"{\"type\":", "[1,2]", "\"donut\""})
        EXPECT_EQ(StudioTools::specMap({{"type", "pie"}, {"spec_json", broken}}).value("type"), "pie") << broken;
}

TEST_F(StudioFigureTools, ChartsAreSavedUnderTheSmallestFreeNumber)
{
    setContext({}, true, {"#0a7cff", "#ff7a00", "#00b37e"});
    QJsonObject first = salesChart();
    // Sizes outside the range, so that the answer below shows the clamped 2400×220 and not the
    // numbers asked for.
    first.insert("width", 5000);
    first.insert("height", 100);
    const ToolAnswer a = run("render_chart", first);
    ASSERT_EQ(a.activity, "Rendered bar chart “Sales”") << a.result.toStdString();
    EXPECT_EQ(a.result, "Chart saved as media/chart-1.svg (2400×220 SVG). Reference it in the HTML as "
                        "<img src=\"media/chart-1.svg\">.");
    QFile svg(media() + "/chart-1.svg");
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(svg.readAll());
    EXPECT_TRUE(text.startsWith("<svg"));
    // The colour may be written in either form: #0a7cff is 10, 124 and 255 in decimal.
    EXPECT_TRUE(text.contains("#0a7cff", Qt::CaseInsensitive) || text.contains("rgb(10, 124, 255)"))
        << "the brand's first colour fills the series";

    QJsonObject second = salesChart();
    second.insert("type", "line");
    // With no title the activity names the chart by its type, hence “line” twice.
    second.remove("title");
    EXPECT_EQ(run("render_chart", second).activity, "Rendered line chart “line”");
    EXPECT_TRUE(QFileInfo(media() + "/chart-2.svg").isFile());
    EXPECT_EQ(tools->artifacts(), (QStringList {"media/chart-1.svg", "media/chart-2.svg"}));

    // With chart-1.svg gone and chart-2.svg still there, the next number is 1, not 3. The number
    // follows the files on disk, even though chart-1.svg was already listed as an artifact.
    QFile::remove(media() + "/chart-1.svg");
    EXPECT_TRUE(run("render_chart", salesChart()).result.startsWith("Chart saved as media/chart-1.svg (900×540 SVG)."));
}

TEST_F(StudioFigureTools, AChartAskedForFromAWorkerIsDrawnOnTheMainThread)
{
    setContext({});
    std::optional<ToolAnswer> answer;
    // Set after answer is written, so once it reads true the result is complete.
    std::atomic<bool> done = false;
    std::thread worker([&] {
        answer = tools->run("render_chart", salesChart());
        done = true;
    });
    // The main thread waits here and not in join: the drawing needs this thread, and join would
    // block it while the worker waits for its chart.
    const bool finished = waitUntil([&] { return done.load(); }, 60000);
    // Joined before the assertion, because an early return would destroy a joinable std::thread
    // and end the process.
    worker.join();
    ASSERT_TRUE(finished);
    EXPECT_TRUE(answer->result.startsWith("Chart saved as media/chart-1.svg")) << answer->result.toStdString();
}

TEST_F(StudioFigureTools, ChartsAskedForTogetherGetNamesOfTheirOwn)
{
    // One model step's calls run at the same time: both charts are saved.
    setContext({});
    QJsonObject sales = salesChart();
    // Only the title differs, which is what later tells the two saved files apart.
    QJsonObject costs = salesChart();
    costs.insert("title", "Costs");
    // Sized in advance, so each thread writes an element of its own and the vector never
    // reallocates under them.
    std::vector<ToolAnswer> answers(2);
    std::atomic<int> done = 0;
    std::thread a([&] {
        answers[0] = tools->run("render_chart", sales);
        ++done;
    });
    std::thread b([&] {
        answers[1] = tools->run("render_chart", costs);
        ++done;
    });
    const bool finished = waitUntil([&] { return done.load() == 2; }, 120000);
    a.join();
    b.join();
    ASSERT_TRUE(finished);
    QStringList saved = tools->artifacts();
    // Either thread may finish first, so the order of the list is not fixed.
    saved.sort();
    EXPECT_EQ(saved, (QStringList {"media/chart-1.svg", "media/chart-2.svg"}));
    QStringList titles;
    for (const QString& name : {QString("chart-1.svg"), QString("chart-2.svg")}) {
        QFile f(media() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const QString svg = QString::fromUtf8(f.readAll());
        // Matches the title as element text in the SVG. A file with neither title gives "?", and
        // two files with the same title fail the comparison as well.
        titles << (svg.contains(">Costs<") ? "Costs" : svg.contains(">Sales<") ? "Sales" : "?");
    }
    titles.sort();
    EXPECT_EQ(titles, (QStringList {"Costs", "Sales"}));
}

TEST_F(StudioFigureTools, MapSettingsTakeDefaultsAndClamps)
{
    // Gives nothing but the path, padded with blanks to show that it is trimmed; the other values
    // checked are defaults.
    const MapRecipe defaults = StudioTools::mapRecipe({{"data_path", "  /data/x.csv \n"}});
    EXPECT_EQ(defaults.dataPath, "/data/x.csv");
    EXPECT_EQ(defaults.layer, "points");
    EXPECT_EQ(defaults.latField, "lat");
    EXPECT_EQ(defaults.lngField, "lng");
    EXPECT_EQ(defaults.valueField, "");
    EXPECT_EQ(defaults.h3Field, "h3");
    EXPECT_EQ(QStringList({defaults.srcLatField, defaults.srcLngField, defaults.dstLatField, defaults.dstLngField}),
              (QStringList {"src_lat", "src_lng", "dst_lat", "dst_lng"}));
    EXPECT_EQ(defaults.width, 1200);
    EXPECT_EQ(defaults.height, 760);
    EXPECT_EQ(defaults.style, MapStyle {});

    // The read function picks one setting out of the finished recipe, so style settings and plain
    // recipe fields can share a table.
    struct Case {
        const char* key;
        QJsonValue given;
        std::function<QJsonValue(const MapRecipe&)> read;
        QJsonValue expected;
    };
    // Takes the name used in the style's JSON, which differs from the tool's argument:
    // fill_opacity is read back as fillOpacity. The inner lambda keeps only the pointer, so key
    // has to be a string literal or live as long.
    const auto style = [](const char* key) {
        return [key](const MapRecipe& r) { return r.style.toJson().value(QLatin1String(key)); };
    };
    // Each row passes a single setting. Numbers are clamped, as radius 100 to 40, while a value of
    // the wrong type takes the default, as radius "big" does with 6. An empty label_color also
    // takes its default, but an empty lat_field stays empty.
    const std::vector<Case> cases {
        {"fill_opacity", 0, style("fillOpacity"), 0.05},
        {"fill_opacity", 3, style("fillOpacity"), 1},
        {"stroke_opacity", -1, style("strokeOpacity"), 0},
        {"radius", 100, style("radius"), 40},
        {"radius", "big", style("radius"), 6},
        {"label_size", 2, style("labelSize"), 7},
        {"label_size", 99, style("labelSize"), 28},
        {"elevation", -5, style("elevation"), 0},
        {"elevation", 2000, style("elevation"), 2000},
        {"coverage", 0.1, style("coverage"), 0.3},
        {"label_color", "", style("labelColor"), "#ffffff"},
        {"label_color", "#ff0", style("labelColor"), "#ff0"},
        {"ramp", "Oceanic", style("gradient"), "Oceanic"},
        {"reverse_ramp", true, style("reversed"), true},
        {"reverse_ramp", "yes", style("reversed"), false},
        {"scale", "QUANTILE", style("scale"), "quantile"},
        {"basemap", "Light", style("basemap"), "light"},
        {"size_by_value", true, style("sizeByValue"), true},
        {"layer", "H3", [](const MapRecipe& r) { return QJsonValue(r.layer); }, "h3"},
        {"width", 5000, [](const MapRecipe& r) { return QJsonValue(r.width); }, 2400},
        {"height", 10, [](const MapRecipe& r) { return QJsonValue(r.height); }, 300},
        {"lat_field", "", [](const MapRecipe& r) { return QJsonValue(r.latField); }, ""},
    };
    // Prints the given value as JSON, so a failure shows its type too: "big" appears in quotes,
    // 100 does not.
    for (const Case& c : cases)
        EXPECT_EQ(c.read(StudioTools::mapRecipe({{c.key, c.given}})), c.expected)
            << c.key << " = " << QJsonDocument(QJsonArray {c.given}).toJson(QJsonDocument::Compact).toStdString();
}

TEST_F(StudioFigureTools, MapCallsAreCheckedInOrder)
{
    const QString data = home.root() + "/data";
    const ScannedFile points = file(data + "/points.csv", "lat,lng\n1,2\n");
    const ScannedFile header = file(data + "/header.csv", "lat,lng\n");
    const ScannedFile book = file(data + "/book.xlsx", "PK");
    const ScannedFile tooBig = file(data + "/big.geojson");
    // The bytes ff and fe cannot occur in UTF-8, so this fails as text although the file is small.
    const ScannedFile notText = file(data + "/bad.json", QByteArray("{\"a\":\"\xff\xfe\"}"));
    QFile big(tooBig.path);
    // Growing the file by resize avoids writing the 20'000'000 bytes out, and that size is already
    // expected to be refused.
    ASSERT_TRUE(big.open(QIODevice::ReadWrite) && big.resize(20'000'000));
    big.close();
    const std::vector<ScannedFile> sources {points, header, book, tooBig, notText};

    // The sources are known but there is no folder, so the three answers below show the order:
    // layer, then data file, then folder.
    setContext(sources, false);
    EXPECT_EQ(run("render_map", {{"layer", "hexbin"}, {"data_path", points.path}}),
              (ToolAnswer {"Unsupported layer 'hexbin'. Use: arcs, geojson, h3, heatmap, points.", "Bad map layer"}));
    EXPECT_EQ(run("render_map", {{"data_path", data + "/nope.csv"}}),
              (ToolAnswer {"Data file not found: " + data + "/nope.csv", "Map data missing"}));
    EXPECT_EQ(run("render_map", {{"data_path", points.path}}),
              (ToolAnswer {"No project folder to save the map into.", "Map without a project"}));

    // Now there is a folder, so the calls get as far as reading the data.
    setContext(sources);
    const ToolAnswer tooLarge {"Couldn't read the GeoJSON (missing or over 20 MB).", "GeoJSON too large"};
    // Either sign leads to the GeoJSON reading: here the file's extension, despite the points
    // layer, and in the next call the layer, in any letter case.
    EXPECT_EQ(run("render_map", {{"data_path", tooBig.path}, {"layer", "points"}}), tooLarge) << "by extension";
    EXPECT_EQ(run("render_map", {{"data_path", notText.path}, {"layer", "GeoJSON"}}), tooLarge) << "not UTF-8";
    // Loading tables needs the query tool, so without it just these two cases are left out.
    if (SqlQueryTool::locate()) {
        EXPECT_EQ(run("render_map", {{"data_path", book.path}}),
                  (ToolAnswer {"Couldn't load tabular data from " + book.path
                                   + " — is DuckDB available and the file csv/tsv/parquet/json?",
                               "Map data load failed"}));
        // A file with only a header loads but has no rows, which gets a different answer from a
        // file that cannot be loaded.
        EXPECT_EQ(run("render_map", {{"data_path", header.path}}),
                  (ToolAnswer {"The data file has no rows.", "Map data empty"}));
    }
    EXPECT_TRUE(QDir(media()).isEmpty()) << "no file was named or written";
}

TEST_F(StudioFigureTools, AMapThatCannotBeDrawnLeavesNoFileAndNoRecipe)
{
    // The reverse of the condition in the next test: this one wants the renderer to fail, that one
    // wants it to draw.
    if (hasWebGLPlatform())
        GTEST_SKIP() << "draws for real on the test command's X display";
    // An empty but valid collection, so the data passes and the failure comes from the renderer.
    const ScannedFile shapes =
        file(home.root() + "/data/shapes.geojson", R"({"type":"FeatureCollection","features":[]})");
    setContext({shapes});
    const ToolAnswer a = run("render_map", {{"data_path", shapes.path}, {"layer", "geojson"}});
    EXPECT_EQ(a, (ToolAnswer {"Map rendering failed — check the field names against the data columns. Renderer said: "
                                  + MapRenderer::noWebGLMessage,
                              "Map render failed"}));
    // The map gets its name before it is drawn, so a failed drawing must leave nothing of that
    // name behind in the folder.
    EXPECT_TRUE(QDir(media()).isEmpty());
    EXPECT_TRUE(tools->artifacts().isEmpty());
}

TEST_F(StudioFigureTools, MapsAreSavedWithTheirRecipes)
{
    if (!hasWebGLPlatform())
        GTEST_SKIP() << "needs WebGL: runs on the test command's X display (KORVANE_TEST_DISPLAY)";
    if (!SqlQueryTool::locate())
        GTEST_SKIP() << "korvane-duckdb is not built (scripts/setup.sh installs DuckDB)";
    QString csv = "city,lat,lng,v\n";
    // 30000 rows, more than the 20000 a map takes. Row 201, for example, gets latitude 40.01,
    // longitude -71.99 and value 14.
    for (int i = 0; i < 30000; ++i)
        csv += QStringLiteral("c%1,%2,%3,%4\n").arg(i).arg(40 + (i % 200) * 0.01).arg(-74 + (i % 300) * 0.01).arg(i % 17);
    const ScannedFile places = file(home.root() + "/data/places.csv", csv.toUtf8());
    setContext({places}, true, {"#0a7cff", "#ff7a00"});

    const QJsonObject args {{"data_path", places.path}, {"layer", "Points"}, {"value_field", "v"},
                            {"radius", 100},          {"width", 640},      {"height", 400}};
    const ToolAnswer first = run("render_map", args);
    // The answer gives the size asked for, the number of rows drawn after the cut and the layer in
    // lower case.
    EXPECT_EQ(first, (ToolAnswer {"Map saved as media/map-1.png (640×400 PNG, 20000 rows, points layer). Reference "
                                  "it in the HTML as <img src=\"media/map-1.png\">.",
                                  "Rendered points map from places.csv"}));
    EXPECT_EQ(QImage(media() + "/map-1.png").size(), QSize(1280, 800)) << "drawn at twice the size";
    // The recipe is looked up by the picture's path; map-2.json further down shows that it is a
    // file beside the picture.
    const std::optional<MapRecipe> recipe = MapRecipe::read(media() + "/map-1.png");
    ASSERT_TRUE(recipe.has_value());
    // What is stored is the recipe after clamping, so the radius of 100 in the call reads back as
    // 40.
    EXPECT_EQ(*recipe, StudioTools::mapRecipe(args));
    EXPECT_EQ(recipe->style.radius, 40);

    // The maps after the first only show how maps are named and recorded:
    // small points, which software GL fills in a fraction of the time that
    // 20000 points of radius 40 take.
    QJsonObject small = args;
    small["radius"] = 2;
    EXPECT_TRUE(run("render_map", small).result.startsWith("Map saved as media/map-2.png"));
    EXPECT_TRUE(QFileInfo(media() + "/map-2.json").isFile());
    EXPECT_EQ(tools->artifacts(), (QStringList {"media/map-1.png", "media/map-2.png"}));

    // Two maps of one model step, asked for at once: a map is named before
    // it is drawn, and the second must not take the first one's name.
    tools->setArtifacts({});
    std::atomic<int> done = 0;
    // Each thread gets a copy of draw, but the copies share small and done by reference, so both
    // must outlive the joins.
    auto draw = [&] {
        tools->run("render_map", small);
        ++done;
    };
    std::thread a(draw), b(draw);
    const bool finished = waitUntil([&] { return done.load() == 2; }, 180000);
    a.join();
    b.join();
    ASSERT_TRUE(finished);
    QStringList together = tools->artifacts();
    together.sort();
    // Emptying the artifact list did not free any numbers: map-1 and map-2 are still on disk, so
    // the new maps are 3 and 4.
    EXPECT_EQ(together, (QStringList {"media/map-3.png", "media/map-4.png"}));
    // Checks each name for a full-size picture and a readable recipe, since both calls save two
    // files.
    for (const char* n : {"map-3", "map-4"}) {
        EXPECT_EQ(QImage(media() + "/" + n + ".png").size(), QSize(1280, 800)) << n;
        EXPECT_TRUE(MapRecipe::read(media() + "/" + n + ".png").has_value()) << n;
    }
}
