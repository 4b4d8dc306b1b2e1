// The studio tools that turn numbers and data files into figures:
// render_chart (an SVG through the chart renderer) and render_map (a PNG
// through the map renderer, with its recipe beside it for later restyles).
#include "Model/Studio/StudioTools.h"

#include "Model/Studio/ChartRenderer.h"
#include "Model/Studio/MapRenderer.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSaveFile>
#include <QStringDecoder>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>

namespace {

// The caps cut and do not refuse: a spec with 600 labels is drawn with its first 500. Labels and
// values share the same limit so that a series as long as its labels stays as long after both are
// cut; change the two together.
constexpr qsizetype kMaxLabels = 500;
constexpr qsizetype kMaxSeries = 6;
constexpr qsizetype kMaxValues = 500;
// The limit itself is already too much: a file of exactly 20,000,000 bytes is refused.
constexpr qint64 kMaxGeoJsonBytes = 20'000'000;
constexpr qsizetype kMaxRendererError = 400;

// Renders made from worker threads wait here for each other: each renderer
// draws one figure at a time and refuses a second.
std::mutex chartTurn;
// Kept apart from the chart lock so that one worker's map and another worker's chart need not wait
// for each other.
std::mutex mapTurn;
// Counted from the moment the work is queued, so time a worker spends waiting for its turn comes
// on top.
constexpr std::chrono::minutes kMainThreadWait {5};

// Starts `start` on the main thread and waits for the value it hands to its
// callback. On the main thread itself the wait runs the event loop; from
// another thread it blocks that thread while the main thread works.
template <typename T>
T onMainThread(const std::function<void(std::function<void(T)>)>& start, std::mutex& turn, const T& fallback)
{
    // Without an application object there is no main thread loop to run the work, so the caller
    // gets the fallback at once.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return fallback;
    if (QThread::currentThread() == app->thread()) {
        // The outer optional records that the callback ran, whatever it brought. A failed chart
        // hands over an empty optional of its own, which still fills this one and ends the wait.
        std::optional<T> value;
        QEventLoop loop;
        start([&](T v) {
            value = std::move(v);
            loop.quit();
        });
        // `start` may call back before it returns. The quit() then reached a loop that was not
        // running and had no effect, so entering exec() now would wait for a callback that has
        // already come.
        if (!value)
            loop.exec();
        return value.value_or(fallback);
    }
    // Only workers take the lock. The one holding it is waiting for the main thread, so a main
    // thread that blocked here would stop the very work that frees the lock.
    std::lock_guard guard(turn);
    // Shared because std::function needs copyable captures and a promise is not copyable, and
    // because the queued work can outlive this call after a timeout; a late value then lands in a
    // promise that still exists. The callback may come only once, since a second set_value throws.
    auto promise = std::make_shared<std::promise<T>>();
    std::future<T> future = promise->get_future();
    // Queued on the application object, so the lambda runs from the main thread's event loop. It
    // holds its own copy of `start`.
    QMetaObject::invokeMethod(
        app, [start, promise] { start([promise](T v) { promise->set_value(std::move(v)); }); }, Qt::QueuedConnection);
    // The renderers end every render within a minute or two on their own;
    // this only keeps a worker from waiting forever on a main thread that
    // stopped running its loop (the application quitting).
    if (future.wait_for(kMainThreadWait) != std::future_status::ready)
        return fallback;
    return future.get();
}

// Tells a string from anything else: a missing key, a number or a null gives nothing, while an
// empty string counts as given.
std::optional<QString> text(const QJsonObject& spec, const char* key)
{
    const QJsonValue v = spec.value(QLatin1String(key));
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

// The fallback stands in for a missing or non-string value, not for an empty one: {"type": ""}
// yields "" here. Callers that want a default for empty text too test for it themselves, as
// chartRequest does with the foreground.
QString textOr(const QJsonObject& spec, const char* key, const QString& fallback)
{
    return text(spec, key).value_or(fallback);
}

// A number written as a string, such as "900", is not converted and gives the fallback.
double numberOr(const QJsonObject& spec, const char* key, double fallback)
{
    const QJsonValue v = spec.value(QLatin1String(key));
    return v.isDouble() ? v.toDouble() : fallback;
}

bool boolOr(const QJsonObject& spec, const char* key, bool fallback)
{
    const QJsonValue v = spec.value(QLatin1String(key));
    return v.isBool() ? v.toBool() : fallback;
}

// Above the upper bound becomes the upper bound, then below the lower bound
// the lower bound.
double clamped(double v, double low, double high) { return std::max(std::min(v, high), low); }

// A label as plain text: a string as it stands, a number in its shortest
// decimal form.
QString plainText(const QJsonValue& v)
{
    if (v.isString())
        return v.toString();
    // The shortest form that reads back as the same double, so 0.1 becomes "0.1" and not a long
    // row of digits.
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // A null becomes an empty label and is not skipped, so the labels after it keep their
    // positions over the values.
    if (v.isNull() || v.isUndefined())
        return {};
    // What is left is an array or an object, shown as compact JSON: a label [1, 2] reads "[1,2]".
    return QString::fromUtf8(QJsonDocument::fromVariant(v.toVariant()).toJson(QJsonDocument::Compact));
}

// Reads whatever is usable and refuses nothing. renderChart calls it to see whether there is
// anything to draw, and chartRequest calls it again to fill the request, so both judge a series by
// the same rule. A `series` that is not an array reads as an empty one.
QList<ChartRenderer::Series> readSeries(const QJsonObject& spec)
{
    QList<ChartRenderer::Series> out;
    for (const QJsonValue& item : spec.value(QStringLiteral("series")).toArray()) {
        if (!item.isObject())
            continue;
        const QJsonObject s = item.toObject();
        ChartRenderer::Series series;
        series.name = s.value(QStringLiteral("name")).isString() ? s.value(QStringLiteral("name")).toString() : QString();
        for (const QJsonValue& v : s.value(QStringLiteral("values")).toArray())
            if (v.isDouble())
                series.values.append(v.toDouble());
        // A series without a single number is left out here, before chartRequest takes the first
        // six, so it does not use up one of those places.
        if (series.values.isEmpty())
            continue;
        if (series.values.size() > kMaxValues)
            series.values.resize(kMaxValues);
        out.append(series);
    }
    return out;
}

// Cuts the fraction off without rounding: 900.7 gives "900". It serves the answer texts; the
// renderers get the full value.
QString whole(double v) { return QString::number(qint64(v)); }

// The file's text when it is below the GeoJSON cap and valid UTF-8.
std::optional<QString> geoJsonText(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() >= kMaxGeoJsonBytes)
        return std::nullopt;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The read is capped as well as the size check, so a file that grows in between still cannot
    // bring in more than the limit.
    const QByteArray bytes = f.read(kMaxGeoJsonBytes);
    // Stateless makes a character cut off at the end of the bytes an error; otherwise the decoder
    // would hold it back for a next call.
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder returns a proxy that decodes only when converted to a string. The QString type
    // forces that here; with `auto`, hasError() below would be asked before any byte was decoded.
    QString textOut = decode(bytes);
    if (decode.hasError())
        return std::nullopt;
    return textOut;
}

} // namespace

// Fills in defaults and pulls values into range but reports no errors: the type, the labels and
// the series are checked by renderChart before it calls this.
ChartRenderer::Spec StudioTools::chartRequest(const QJsonObject& spec, const Context& ctx)
{
    ChartRenderer::Spec chart;
    chart.type = textOr(spec, "type", QStringLiteral("bar")).toLower();
    chart.title = textOr(spec, "title", {});
    chart.subtitle = textOr(spec, "subtitle", {});
    for (const QJsonValue& v : spec.value(QStringLiteral("x")).toArray()) {
        if (chart.xLabels.size() == kMaxLabels)
            break;
        chart.xLabels << plainText(v);
    }
    chart.series = readSeries(spec).mid(0, kMaxSeries);
    for (const QJsonValue& c : spec.value(QStringLiteral("colors")).toArray())
        if (c.isString())
            chart.colors << c.toString();
    // The brand's colours apply only when the spec gives no colour string at all; a short list is
    // not topped up from them.
    if (chart.colors.isEmpty())
        chart.colors = ctx.brandColors;
    chart.background = QStringLiteral("transparent");
    chart.foreground = textOr(spec, "fg", {});
    // The spec's colour wins, then the one from the context, then a dark grey. Testing for empty
    // also covers a spec that passes "fg" as "".
    if (chart.foreground.isEmpty())
        chart.foreground = ctx.foreground.isEmpty() ? QStringLiteral("#1a1a1a") : ctx.foreground;
    // A width of 5000 becomes 2400, one of 100 becomes 320, and a missing one becomes 900.
    chart.width = clamped(numberOr(spec, "width", 900), 320, 2400);
    chart.height = clamped(numberOr(spec, "height", 540), 220, 1600);
    return chart;
}

// The one place where the map defaults and ranges are set. renderMap draws from the result and
// then writes the same recipe beside the picture, so the two agree. The layer and field names are
// not checked here.
MapRecipe StudioTools::mapRecipe(const QJsonObject& spec)
{
    MapStyle style;
    style.gradient = textOr(spec, "ramp", QStringLiteral("brand"));
    style.reversed = boolOr(spec, "reverse_ramp", false);
    style.scale = textOr(spec, "scale", QStringLiteral("linear")).toLower();
    style.basemap = textOr(spec, "basemap", QStringLiteral("dark")).toLower();
    // The fill keeps at least 0.05, so a 0 in the spec still leaves it faintly visible, while the
    // stroke below may go to 0.
    style.fillOpacity = clamped(numberOr(spec, "fill_opacity", 0.85), 0.05, 1);
    style.strokeOpacity = clamped(numberOr(spec, "stroke_opacity", 0.15), 0, 1);
    style.radius = clamped(numberOr(spec, "radius", 6), 1, 40);
    style.sizeByValue = boolOr(spec, "size_by_value", false);
    // Bounded from below only; a large elevation passes as it is.
    style.elevation = std::max(numberOr(spec, "elevation", 0), 0.0);
    style.coverage = clamped(numberOr(spec, "coverage", 1), 0.3, 1);
    style.labelField = textOr(spec, "label_field", {});
    style.labelSize = clamped(numberOr(spec, "label_size", 11), 7, 28);
    style.labelColor = textOr(spec, "label_color", {});
    if (style.labelColor.isEmpty())
        style.labelColor = QStringLiteral("#ffffff");

    MapRecipe recipe;
    // The path stays as the spec wrote it, apart from trimming, and is not the resolved one that
    // renderMap reads from.
    recipe.dataPath = textOr(spec, "data_path", {}).trimmed();
    recipe.layer = textOr(spec, "layer", QStringLiteral("points")).toLower();
    recipe.latField = textOr(spec, "lat_field", QStringLiteral("lat"));
    recipe.lngField = textOr(spec, "lng_field", QStringLiteral("lng"));
    recipe.valueField = textOr(spec, "value_field", {});
    recipe.h3Field = textOr(spec, "h3_field", QStringLiteral("h3"));
    recipe.srcLatField = textOr(spec, "src_lat_field", QStringLiteral("src_lat"));
    recipe.srcLngField = textOr(spec, "src_lng_field", QStringLiteral("src_lng"));
    recipe.dstLatField = textOr(spec, "dst_lat_field", QStringLiteral("dst_lat"));
    recipe.dstLngField = textOr(spec, "dst_lng_field", QStringLiteral("dst_lng"));
    recipe.width = clamped(numberOr(spec, "width", 1200), 400, 2400);
    recipe.height = clamped(numberOr(spec, "height", 760), 300, 1600);
    recipe.style = style;
    return recipe;
}

// The checks that need no rendering come first, each with its own answer. The picture is then
// drawn in memory, and only a finished one gets a file name, is saved and is registered, so a
// failed render leaves nothing behind.
ToolAnswer StudioTools::renderChart(const QJsonObject& args)
{
    const QJsonObject spec = specMap(args);
    const QString type = textOr(spec, "type", QStringLiteral("bar")).toLower();
    QStringList types = ChartRenderer::supportedTypes();
    std::sort(types.begin(), types.end());
    // Both texts go in through one arg() call, which fills the places in a single pass, so a type
    // that itself contains "%2" is shown as written.
    if (!types.contains(type))
        return {QStringLiteral("Unsupported chart type '%1'. Use: %2.").arg(type, types.join(QStringLiteral(", "))),
                QStringLiteral("Bad chart type")};

    // Pie and donut charts may come without `x` labels; every other type needs them. All types
    // need at least one series holding a number.
    const bool hasLabels = !spec.value(QStringLiteral("x")).toArray().isEmpty();
    const bool round = type == QLatin1String("pie") || type == QLatin1String("donut");
    if ((!hasLabels && !round) || readSeries(spec).isEmpty())
        return {QStringLiteral("render_chart needs `x` labels and at least one series of numbers."),
                QStringLiteral("Chart spec incomplete")};

    const Context ctx = context();
    if (!ctx.mediaDir)
        return {QStringLiteral("No project folder to save the chart into."), QStringLiteral("Chart without a project")};

    const ChartRenderer::Spec chart = chartRequest(spec, ctx);

    // A null service means the shared renderer. It is looked up inside the lambda and so on the
    // main thread, and the lambda copies the chart because it may run after this call has given up
    // waiting.
    ChartRenderer* renderer = m_services.chartRenderer;
    const std::optional<QString> svg = onMainThread<std::optional<QString>>(
        [renderer, chart](std::function<void(std::optional<QString>)> done) {
            (renderer ? *renderer : ChartRenderer::shared()).render(chart, std::move(done));
        },
        chartTurn, std::nullopt);
    if (!svg)
        return {QStringLiteral("Chart rendering failed — check the chart description (series lengths must match x)."),
                QStringLiteral("Chart render failed")};

    const QString name = reserveArtifactName(QStringLiteral("chart"), QStringLiteral("svg"), *ctx.mediaDir);
    const QString path = QDir(*ctx.mediaDir).filePath(name);
    QSaveFile file(path);
    const QByteArray bytes = svg->toUtf8();
    // QSaveFile writes to a temporary file and replaces the target on commit, so the path never
    // holds half a chart. A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        const QString why = file.errorString();
        QFile::remove(path); // the empty placeholder, if it was made
        return {QStringLiteral("Couldn't save the chart: ") + why, QStringLiteral("Chart save failed")};
    }
    registerArtifact(QStringLiteral("media/") + name);

    return {QStringLiteral("Chart saved as media/%1 (%2×%3 SVG). Reference it in the HTML as <img src=\"media/%1\">.")
                .arg(name, whole(chart.width), whole(chart.height)),
            QStringLiteral("Rendered %1 chart \u201C%2\u201D").arg(type, chart.title.isEmpty() ? type : chart.title)};
}

// Works in the order of renderChart, with two differences: the data must first be found and
// loaded, and the file name is taken before the render because the renderer writes the PNG itself.
ToolAnswer StudioTools::renderMap(const QJsonObject& args)
{
    const QJsonObject spec = specMap(args);
    const QString layer = textOr(spec, "layer", QStringLiteral("points")).toLower();
    QStringList layers = MapRenderer::supportedLayers();
    std::sort(layers.begin(), layers.end());
    if (!layers.contains(layer))
        return {QStringLiteral("Unsupported layer '%1'. Use: %2.").arg(layer, layers.join(QStringLiteral(", "))),
                QStringLiteral("Bad map layer")};

    const QString dataPath = textOr(spec, "data_path", {}).trimmed();
    Context ctx = context();
    // A file the tools may not open is answered as a missing one.
    const std::optional<QString> real = openableData(dataPath, ctx);
    // From here on `real` is the path that gets read, while `dataPath` keeps the caller's spelling
    // for the answers and the suffix test.
    if (!real)
        return {QStringLiteral("Data file not found: ") + dataPath, QStringLiteral("Map data missing")};
    if (!ctx.mediaDir)
        return {QStringLiteral("No project folder to save the map into."), QStringLiteral("Map without a project")};

    MapRenderer::Spec map;
    map.layer = layer;
    // Either sign is enough: the geojson layer reads a file of any suffix as GeoJSON, and a
    // .geojson file is read that way under any layer.
    if (layer == QLatin1String("geojson") || QFileInfo(dataPath).suffix().toLower() == QLatin1String("geojson")) {
        const std::optional<QString> geojson = geoJsonText(*real);
        if (!geojson)
            return {QStringLiteral("Couldn't read the GeoJSON (missing or over 20 MB)."),
                    QStringLiteral("GeoJSON too large")};
        map.geojson = *geojson;
    } else {
        // Passed on only for the h3 layer and only when the spec names the column; the default
        // "h3" that mapRecipe fills in is not used for loading.
        const QString h3 = layer == QLatin1String("h3") ? text(spec, "h3_field").value_or(QString()) : QString();
        const std::optional<QList<QJsonObject>> rows = loadRows(*real, h3, m_services.rowLimits);
        if (!rows)
            return {QStringLiteral("Couldn't load tabular data from ") + dataPath
                        + QStringLiteral(" — is DuckDB available and the file csv/tsv/parquet/json?"),
                    QStringLiteral("Map data load failed")};
        // No list means that loading failed, an empty list that it worked and found nothing; the
        // two get different answers.
        if (rows->isEmpty())
            return {QStringLiteral("The data file has no rows."), QStringLiteral("Map data empty")};
        map.rows = *rows;
    }

    const MapRecipe recipe = mapRecipe(spec);
    map.latField = recipe.latField;
    map.lngField = recipe.lngField;
    map.valueField = recipe.valueField;
    map.h3Field = recipe.h3Field;
    map.srcLatField = recipe.srcLatField;
    map.srcLngField = recipe.srcLngField;
    map.dstLatField = recipe.dstLatField;
    map.dstLngField = recipe.dstLngField;
    map.width = recipe.width;
    map.height = recipe.height;
    map.style = recipe.style;
    map.ramp = MapRenderer::rampStops(recipe.style.gradient, ctx.brandColors);

    // Named (and the name taken) before the render, which may take a while.
    const QString name = reserveArtifactName(QStringLiteral("map"), QStringLiteral("png"), *ctx.mediaDir);
    const QString png = QDir(*ctx.mediaDir).filePath(name);
    // Rows that loaded but were empty have returned above, so a count of 0 here means GeoJSON, and
    // the answer below relies on that.
    const qsizetype rowCount = map.rows.size();
    MapRenderer* renderer = m_services.mapRenderer;
    QString rendererError;
    const bool drawn = onMainThread<bool>(
        [renderer, map, png, &rendererError](std::function<void(bool)> done) {
            MapRenderer& r = renderer ? *renderer : MapRenderer::shared();
            QPointer<MapRenderer> guard(&r);
            r.render(map, png, [guard, done, &rendererError](bool ok) {
                // The error text belongs to the renderer, which may be gone by the time the
                // callback runs; the QPointer is then null and the reason stays empty.
                if (!ok && guard)
                    rendererError = guard->lastError();
                // Has to come last: it releases the waiting caller, which goes on to read the
                // error text set above.
                done(ok);
            });
        },
        mapTurn, false);
    if (!drawn) {
        QFile::remove(png); // the placeholder: the renderer replaces the file only on success
        QString result = QStringLiteral("Map rendering failed — check the field names against the data columns.");
        if (!rendererError.isEmpty())
            result += QStringLiteral(" Renderer said: ") + rendererError.left(kMaxRendererError);
        return {result, QStringLiteral("Map render failed")};
    }
    recipe.write(png); // a recipe that cannot be written only costs the restyle
    registerArtifact(QStringLiteral("media/") + name);

    return {QStringLiteral("Map saved as media/%1 (%2×%3 PNG, %4, %5 layer). Reference it in the HTML as <img "
                           "src=\"media/%1\">.")
                .arg(name, whole(map.width), whole(map.height),
                     rowCount > 0 ? QStringLiteral("%1 rows").arg(rowCount) : QStringLiteral("geojson"), layer),
            QStringLiteral("Rendered %1 map from %2").arg(layer, QFileInfo(dataPath).fileName())};
}
