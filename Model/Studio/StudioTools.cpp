/*
 * Describes the studio's tools to a model as JSON schemas and routes each call the model makes, by
 * tool name, to the method or reader that answers it. The list of tools is built afresh at every
 * request, and three of them depend on what the machine has at that moment, unless a test has
 * fixed the answer. A context set beforehand tells the tools which sources, colours and media
 * folder to use; it shares one mutex with the list of written figures, so calls may run side by
 * side. Names for new figures are claimed on disk before anything is drawn. The schemas only
 * inform the model: what it sends is checked where each tool reads its arguments.
 */
#include "Model/Studio/StudioTools.h"

#include "Model/Engines/SqlQueryTool.h"
#include "Model/Engines/ToolAccess.h"
#include "Model/Engines/ToolArgs.h"
#include "Model/Studio/ChartRenderer.h"
#include "Model/Studio/MapRenderer.h"
#include "Platform/Web/OffscreenWeb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <algorithm>

namespace {

// Guards testOffer, which belongs to the whole process because specs() is static and has no object
// to keep it in.
QMutex offerLock;
std::optional<StudioTools::Offer> testOffer;

// Hands out a copy, so the lock is free again before specs() starts looking for files and
// programs.
std::optional<StudioTools::Offer> offerForTests()
{
    QMutexLocker lock(&offerLock);
    return testOffer;
}

// A JSON-schema property: its type and, where given, its description.
QJsonObject prop(const char* type, const QString& description = {})
{
    QJsonObject p {{QStringLiteral("type"), QLatin1String(type)}};
    if (!description.isEmpty())
        p.insert(QStringLiteral("description"), description);
    return p;
}

// Keeps the values in the order given; a caller that wants them in a fixed order sorts them first,
// as the chart types and map layers do. For dark and light the result is a property of type string
// whose enum is ["dark", "light"].
QJsonObject enumProp(const QStringList& values, const QString& description = {})
{
    QJsonObject p = prop("string", description);
    p.insert(QStringLiteral("enum"), QJsonArray::fromStringList(values));
    return p;
}

// An empty description is left out by prop(), so arrayProp(prop("number"), {}) holds just the type
// array and items of type number.
QJsonObject arrayProp(const QJsonObject& items, const QString& description)
{
    QJsonObject p = prop("array", description);
    p.insert(QStringLiteral("items"), items);
    return p;
}

// Takes the list by value and sorts that copy. The order is by code unit, so capitals come before
// small letters, and it is the same on every run whatever the user's language.
QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

// Pieces joined with one double-quote character between each two.
QString quoteJoined(const QStringList& pieces) { return pieces.join(QLatin1Char('"')); }

// Describes render_chart with three required arguments. The defaults named in the texts, such as
// 900 by 540 px, are words for the model and set nothing here, so a change to them has to go
// together with one in chartRequest().
InsightTools::Spec renderChartSpec()
{
    // One series: a name and its numbers (values required).
    const QJsonObject series {{QStringLiteral("type"), QStringLiteral("object")},
                              {QStringLiteral("properties"),
                               QJsonObject {{QStringLiteral("name"), prop("string")},
                                            {QStringLiteral("values"), arrayProp(prop("number"), {})}}},
                              {QStringLiteral("required"), QJsonArray {QStringLiteral("values")}}};
    // Just the properties, without the object around them: openAISpecs() adds that and the list of
    // required names, so neither belongs in here.
    const QJsonObject params {
        {QStringLiteral("type"), enumProp(sorted(ChartRenderer::supportedTypes()))},
        {QStringLiteral("title"), prop("string", QStringLiteral("chart title (optional, empty for none)"))},
        {QStringLiteral("subtitle"), prop("string", QStringLiteral("optional subtitle"))},
        {QStringLiteral("x"), arrayProp(prop("string"), QStringLiteral("category/x labels"))},
        {QStringLiteral("series"), arrayProp(series, QStringLiteral("one or more data series"))},
        {QStringLiteral("fg"),
         prop("string", QStringLiteral("text/axis hex color matching where the chart sits (e.g. #e8e8e8 on a dark page)"))},
        {QStringLiteral("colors"),
         arrayProp(prop("string"), QStringLiteral("optional series fill hexes; defaults to the brand palette"))},
        {QStringLiteral("width"), prop("integer", QStringLiteral("px, default 900"))},
        {QStringLiteral("height"), prop("integer", QStringLiteral("px, default 540"))},
    };
    return {QStringLiteral("render_chart"),
            QStringLiteral("Render a brand-styled chart to an SVG figure the document can place. Pass the category "
                           "labels in `x` and one or more `series` of numbers (same length as x). Returns the media/ "
                           "path to reference in the HTML. Use REAL numbers you computed with sql_query or run_python "
                           "— never invented ones."),
            params,
            {QStringLiteral("type"), QStringLiteral("x"), QStringLiteral("series")}};
}

// Requires only the file and the layer, because the columns that matter differ from layer to
// layer: points need lat_field and lng_field, h3 needs h3_field. The schema therefore cannot
// demand any one of them.
InsightTools::Spec renderMapSpec()
{
    // The five fixed names come first and the gradient names follow in their own order. Unlike the
    // layers this list is not sorted, so brand, the default, stays at the top.
    QStringList ramps {QStringLiteral("brand"), QStringLiteral("viridis"), QStringLiteral("magma"),
                       QStringLiteral("plasma"), QStringLiteral("turbo")};
    ramps += MapRenderer::gradientNames();
    const QJsonObject params {
        {QStringLiteral("data_path"), prop("string", QStringLiteral("absolute path to a csv/tsv/parquet/json/geojson file"))},
        {QStringLiteral("layer"), enumProp(sorted(MapRenderer::supportedLayers()))},
        {QStringLiteral("lat_field"), prop("string", QStringLiteral("latitude column (points/heatmap)"))},
        {QStringLiteral("lng_field"), prop("string", QStringLiteral("longitude column (points/heatmap)"))},
        {QStringLiteral("value_field"), prop("string", QStringLiteral("optional numeric column to color/weight by"))},
        {QStringLiteral("h3_field"), prop("string", QStringLiteral("H3 cell id column (h3 layer)"))},
        {QStringLiteral("src_lat_field"), prop("string")},
        {QStringLiteral("src_lng_field"), prop("string")},
        {QStringLiteral("dst_lat_field"), prop("string")},
        {QStringLiteral("dst_lng_field"), prop("string")},
        {QStringLiteral("ramp"), enumProp(ramps, QStringLiteral("color ramp / gradient name, default brand"))},
        {QStringLiteral("reverse_ramp"), prop("boolean", QStringLiteral("flip the ramp direction"))},
        {QStringLiteral("scale"),
         enumProp({QStringLiteral("linear"), QStringLiteral("quantile"), QStringLiteral("quantize")},
                  QStringLiteral("value→color mapping, default linear"))},
        {QStringLiteral("basemap"), enumProp({QStringLiteral("dark"), QStringLiteral("light")})},
        {QStringLiteral("fill_opacity"), prop("number", QStringLiteral("0–1, default 0.85"))},
        {QStringLiteral("stroke_opacity"), prop("number", QStringLiteral("outline opacity 0–1, default 0.15"))},
        {QStringLiteral("radius"), prop("number", QStringLiteral("point radius / arc width base in px, default 6"))},
        {QStringLiteral("size_by_value"), prop("boolean", QStringLiteral("scale point size / arc width by value_field"))},
        {QStringLiteral("elevation"), prop("number", QStringLiteral("h3 3D extrusion max metres (0 = flat)"))},
        {QStringLiteral("coverage"), prop("number", QStringLiteral("h3 cell footprint 0.3–1, default 1"))},
        {QStringLiteral("label_field"), prop("string", QStringLiteral("column to draw as text labels (≤30 features)"))},
        {QStringLiteral("label_size"), prop("number", QStringLiteral("label font px, default 11"))},
        {QStringLiteral("label_color"), prop("string", QStringLiteral("label hex color, default #ffffff"))},
        {QStringLiteral("width"), prop("integer", QStringLiteral("px, default 1200"))},
        {QStringLiteral("height"), prop("integer", QStringLiteral("px, default 760"))},
    };
    // Every second piece is a word to be quoted: the joins on its two sides supply its opening and
    // closing quote. Pieces must be added or removed in pairs, and the list must begin and end
    // with plain text, or the quotes shift to the wrong words from that point on.
    const QString description = quoteJoined({
        QStringLiteral(
            "Render a static map (MapLibre + deck.gl) from a data file to a PNG figure the document can place. "
            "Supports layers: points, heatmap, h3 (hex cells), geojson (choropleth), arcs (origin→destination). "
            "`data_path` may be a source file or an artifact you produced with run_python/sql. Returns the media/ "
            "path. The user can restyle the map later, so get the DATA right first.\n"
            "STYLE GUIDE — style maps deliberately:\n"
            "• Ramp: sequential data (counts, densities) → a single-hue ramp like Oceanic, Emerald, Inferno, or "),
        QStringLiteral("brand"),
        QStringLiteral("; highlight-the-extremes data → Magma/Inferno; categorical-ish or diverging feels → "
                       "Spectra/Horizon. Keep "),
        QStringLiteral("brand"),
        QStringLiteral(" when the map sits beside branded charts.\n• scale: "),
        QStringLiteral("quantile"),
        QStringLiteral(" for long-tailed metrics (most real-world counts) so the whole ramp is used; "),
        QStringLiteral("linear"),
        QStringLiteral(" only for evenly distributed values; "),
        QStringLiteral("quantize"),
        QStringLiteral(" for stepped legends.\n• basemap: "),
        QStringLiteral("dark"),
        QStringLiteral(
            " by default — light only on white/pale pages.\n"
            "• Labels: set label_field only for ≤ 30 features (city names, site labels) — never on dense point "
            "clouds.\n"
            "• h3: elevation > 0 (e.g. 2000) makes a 3D hex relief — use for dramatic density shots; coverage 0.85 "
            "adds a subtle gap between cells."),
    });
    // The two names listed last are the required arguments; each must also be a key of params.
    return {QStringLiteral("render_map"), description, params, {QStringLiteral("data_path"), QStringLiteral("layer")}};
}

// Asked on each specs() call with no result kept here, as are the other two checks.
bool duckdbFound() { return SqlQueryTool::locate().has_value(); }

// Asks a default PythonRuntime and not the one from Services::python, since specs() is static and
// sees no services. A test that needs a certain answer sets the offer instead.
bool pythonReady() { return PythonRuntime().isReady(); }

} // namespace

// Members are initialised in the order the header declares them, so m_services must stay declared
// before m_reader and m_access. Both read from the member, because the parameter has been moved
// from by then. The store is held by reference and has to outlive this object.
StudioTools::StudioTools(SQLiteStore& store, Services services)
    : m_store(store),
      m_services(std::move(services)),
      m_reader(std::make_unique<InsightTools>(store, m_services.reader)),
      m_access(std::make_unique<ToolAccess>(store, m_services.reader.roots))
{
}

// Defined here and not in the header, where ToolAccess is only forward-declared: destroying a
// unique_ptr needs the complete type.
StudioTools::~StudioTools() = default;

// Returns a copy made under the lock, so a tool can go on working with one consistent set of
// sources, colours and media folder while setContext() puts in another.
StudioTools::Context StudioTools::context() const
{
    std::lock_guard guard(m_lock);
    return m_ctx;
}

// Swaps the context and then rescopes the reader, in two separate steps, so it belongs before the
// calls that rely on the new sources. The list of artifacts is left alone; setArtifacts() with an
// empty list starts a new one.
void StudioTools::setContext(Context context)
{
    // Copied before the move below, which takes the sources out of `context`. Reading them from
    // m_ctx afterwards would need the lock again.
    std::vector<ScannedFile> sources = context.sources;
    {
        std::lock_guard guard(m_lock);
        m_ctx = std::move(context);
    }
    // The reader has its own lock; ours is released first.
    m_reader->setScope(std::move(sources));
}

QStringList StudioTools::artifacts() const
{
    std::lock_guard guard(m_lock);
    return m_artifacts;
}

// Replaces the whole list, so a path registered earlier is lost unless the caller passes it in
// again.
void StudioTools::setArtifacts(QStringList artifacts)
{
    std::lock_guard guard(m_lock);
    m_artifacts = std::move(artifacts);
}

// Appends under the lock because tools running at the same time may finish together. Nothing looks
// for duplicates: a path registered twice is listed twice.
void StudioTools::registerArtifact(const QString& relativePath)
{
    std::lock_guard guard(m_lock);
    m_artifacts.append(relativePath);
}

// Compares the name with each known tool in turn and passes the arguments on. It holds no lock
// itself during the call, so a slow script does not keep other threads from starting a tool. A new
// tool needs a branch here as well as an entry in specs(), or the model is offered a name that
// gets the unknown-tool answer.
ToolAnswer StudioTools::run(const QString& name, const QJsonObject& args)
{
    if (name == QLatin1String("list_sources"))
        return listSources();
    // These four belong to the reader, which answers them within the sources setContext() last
    // gave it. Their descriptions are nevertheless written in specs().
    if (name == QLatin1String("read_chunk") || name == QLatin1String("retrieve_passages")
        || name == QLatin1String("get_summary") || name == QLatin1String("sql_query"))
        return m_reader->run(name, args);
    if (name == QLatin1String("list_artifacts"))
        return listArtifacts();
    // A missing query is passed on as empty text. The folders go along as arguments because
    // searchProjects() is static and cannot reach m_services.
    if (name == QLatin1String("search_projects"))
        return searchProjects(ToolArgs::text(args, QStringLiteral("query")).value_or(QString()),
                              m_services.projectsFolder, m_services.brandKitsFolder);
    if (name == QLatin1String("run_python"))
        return runPython(ToolArgs::text(args, QStringLiteral("script")).value_or(QString()));
    if (name == QLatin1String("render_chart"))
        return renderChart(args);
    if (name == QLatin1String("render_map"))
        return renderMap(args);
    // A name that matches nothing still gets an ordinary answer, so the model can read what went
    // wrong and the calling loop carries on.
    return {QStringLiteral("Unknown tool '%1'.").arg(name), QStringLiteral("Unknown tool ") + name};
}

// Builds the list anew each time, with the tools that need nothing extra first and the conditional
// ones after them. The offer may thus differ between two calls, which is why run() does not check
// a name against it.
std::vector<InsightTools::Spec> StudioTools::specs()
{
    const QJsonObject path {{QStringLiteral("path"), prop("string", QStringLiteral("absolute file path"))}};
    std::vector<InsightTools::Spec> out;
    // No parameters and nothing required: in openAISpecs() this becomes an object with empty
    // properties and an empty required list.
    out.push_back({QStringLiteral("list_sources"),
                   QStringLiteral("List the source files picked for this document (path, type, size), flagging which "
                                  "are tabular data. Call this first."),
                   {},
                   {}});
    out.push_back({QStringLiteral("read_chunk"),
                   QStringLiteral("Read a window of a source file's extracted plain text (PDF/Office/text). Returns "
                                  "the slice plus total length for paging."),
                   QJsonObject {{QStringLiteral("path"), prop("string", QStringLiteral("absolute file path"))},
                                {QStringLiteral("offset"), prop("integer", QStringLiteral("character offset, default 0"))},
                                {QStringLiteral("length"),
                                 prop("integer", QStringLiteral("characters to read, default 4000, max 12000"))}},
                   {QStringLiteral("path")}});
    out.push_back({QStringLiteral("retrieve_passages"),
                   QStringLiteral("Semantic retrieval over the source files: returns the most relevant text passages "
                                  "for a question."),
                   QJsonObject {{QStringLiteral("question"), prop("string", QStringLiteral("what you want to find"))}},
                   {QStringLiteral("question")}});
    out.push_back({QStringLiteral("get_summary"),
                   QStringLiteral("The cached one-line AI summary and tags for one file, if enriched. Cheap — prefer "
                                  "before reading."),
                   path,
                   {QStringLiteral("path")}});
    out.push_back({QStringLiteral("list_artifacts"),
                   QStringLiteral("List the files in the project's artifacts folder (charts, maps, extracted data) "
                                  "with sizes."),
                   {},
                   {}});
    // Three pieces, so the example request in the middle ends up in double quotes.
    out.push_back({QStringLiteral("search_projects"),
                   quoteJoined({QStringLiteral("Search the user's saved Studio documents by name, brand, page format, "
                                               "or words from their conversation — use when they reference a past "
                                               "document ("),
                                QStringLiteral("find my airport report from last month"),
                                QStringLiteral("). Returns matches with id, format, last-updated date and page count. "
                                               "The user opens or clones a match from the Projects drawer; point them "
                                               "there by name.")}),
                   QJsonObject {{QStringLiteral("query"),
                                 prop("string", QStringLiteral("words to match (name, brand, chat text)"))}},
                   {QStringLiteral("query")}});
    out.push_back(renderChartSpec());

    // Read once, so that all three choices below follow the same test offer even if another thread
    // changes it meanwhile. With an offer set, none of the real checks run: one with only map true
    // gives eight tools, the last being render_map.
    const std::optional<Offer> forced = offerForTests();
    if (forced ? forced->map : mapRendererAvailable())
        out.push_back(renderMapSpec());
    if (forced ? forced->duckdb : duckdbFound())
        out.push_back({QStringLiteral("sql_query"),
                       QStringLiteral("Run one read-only DuckDB SELECT over a tabular file (CSV, TSV, Parquet, JSON). "
                                      "The file is exposed as table `t`. Results capped at 200 rows — aggregate, "
                                      "don't dump."),
                       QJsonObject {{QStringLiteral("path"), prop("string", QStringLiteral("absolute path of the tabular file"))},
                                    {QStringLiteral("sql"),
                                     prop("string", QStringLiteral("a single SELECT (or WITH…SELECT) referencing table t"))}},
                       {QStringLiteral("path"), QStringLiteral("sql")}});
    if (forced ? forced->python : pythonReady())
        out.push_back({QStringLiteral("run_python"),
                       QStringLiteral("Run a Python script in the local analysis environment (duckdb, pandas, h3, "
                                      "matplotlib — no network). Source data files are exposed as KORVANE_DS_<NAME> "
                                      "environment variables (see list_sources); write any output files (CSV "
                                      "extracts, matplotlib PNGs) into the folder at KORVANE_OUT. Print the results "
                                      "you need. If it fails, fix the error and call again (3 attempts max)."),
                       QJsonObject {{QStringLiteral("script"), prop("string", QStringLiteral("complete Python 3 script"))}},
                       {QStringLiteral("script")}});
    return out;
}

// Wraps each entry of specs() as a function object in the same order, turning its bare properties
// into a full object schema. It repeats the availability checks, so a caller that needs the list
// several times should keep the result.
QJsonArray StudioTools::openAISpecs()
{
    QJsonArray out;
    for (const InsightTools::Spec& s : specs()) {
        const QJsonObject parameters {{QStringLiteral("type"), QStringLiteral("object")},
                                      {QStringLiteral("properties"), s.parameters},
                                      {QStringLiteral("required"), QJsonArray::fromStringList(s.required)}};
        out.append(QJsonObject {{QStringLiteral("type"), QStringLiteral("function")},
                                {QStringLiteral("function"),
                                 QJsonObject {{QStringLiteral("name"), s.name},
                                              {QStringLiteral("description"), s.description},
                                              {QStringLiteral("parameters"), parameters}}}});
    }
    return out;
}

// Built on first use and kept until the program ends, so the reference stays valid. Entries must
// be in lower case and without a dot, because isTabular() looks them up in that form.
const QStringList& StudioTools::tabularExts()
{
    static const QStringList exts {QStringLiteral("csv"),    QStringLiteral("tsv"),     QStringLiteral("txt"),
                                   QStringLiteral("parquet"), QStringLiteral("json"),    QStringLiteral("ndjson"),
                                   QStringLiteral("geojson"), QStringLiteral("xlsx"),    QStringLiteral("xls")};
    return exts;
}

// Judges by the name alone and never opens the file. Only the part after the last dot counts:
// Sales.2024.CSV is tabular through csv, data.csv.gz is not because its suffix is gz, and a name
// without a dot has an empty suffix, which is not in the list.
bool StudioTools::isTabular(const QString& fileName)
{
    return tabularExts().contains(QFileInfo(fileName).suffix().toLower());
}

// Counts up from 1 and takes the first gap: with chart-1.svg and chart-3.svg in the folder, chart
// and svg give chart-2.svg. The extension is part of the comparison, so map-1.png does not block
// map-1.svg. The loop ends because a folder with k entries can refuse at most k numbers.
QString StudioTools::nextArtifactName(const QString& prefix, const QString& ext, const QString& folder)
{
    // Folders, hidden files and system entries are listed too, since each of them occupies a name
    // just as a figure does.
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const QSet<QString> taken(names.begin(), names.end());
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("%1-%2.%3").arg(prefix).arg(n).arg(ext);
        if (!taken.contains(name))
            return name;
    }
}

// Picks a name and creates the empty file under one lock. If chart-1.svg exists, two calls at the
// same moment get chart-2.svg and chart-3.svg, since the second one already finds the first one's
// placeholder. The file is closed on return and stays, so the caller must write over it and not
// insist on creating it.
QString StudioTools::reserveArtifactName(const QString& prefix, const QString& ext, const QString& folder)
{
    // Shared by all StudioTools objects, as two of them may write to the same folder. It orders
    // only the threads of this process.
    static QMutex naming;
    QMutexLocker lock(&naming);
    for (;;) {
        const QString name = nextArtifactName(prefix, ext, folder);
        QFile placeholder(QDir(folder).filePath(name));
        // NewOnly makes opening fail when the file exists, so the check and the creation are a
        // single step. That covers another process taking the name between the listing and this
        // line, which the mutex cannot prevent.
        if (placeholder.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return name;
        // Made by someone else since the listing: look again; anything else
        // (no folder, no right to write) is for the writer to report.
        if (!placeholder.exists())
            return name;
    }
}

// Checks only that the files are there, not that the page loads or draws. Every file is required:
// one missing name withdraws render_map from the offer.
bool StudioTools::mapRendererAvailable()
{
    const QString web = OffscreenWeb::bundledWebDir();
    const QString studio = OffscreenWeb::bundledStudioDir();
    // Ruled out first, because an empty folder would turn the paths below into ones at the root of
    // the disk, such as /deck.min.js.
    if (web.isEmpty() || studio.isEmpty())
        return false;
    // A further library the map page comes to load belongs in this list, or the tool would be
    // offered without it.
    for (const char* name : {"deck.min.js", "maplibre-gl.mjs", "maplibre-gl-worker.mjs", "h3-js.js"})
        if (!QFileInfo(web + QLatin1Char('/') + QLatin1String(name)).isFile())
            return false;
    for (const char* name : {"map-helpers.js", "map-page.js"})
        if (!QFileInfo(studio + QLatin1Char('/') + QLatin1String(name)).isFile())
            return false;
    return true;
}

// Applies to the whole process until it is called again; nullopt brings back the real checks. It
// changes only what specs() lists: mapRendererAvailable() still looks at the disk and run() still
// accepts every tool.
void StudioTools::setOfferForTests(std::optional<Offer> offer)
{
    QMutexLocker lock(&offerLock);
    testOffer = offer;
}

// The two sources are never merged. With a spec_json text of {"layer": "h3"} the result holds that
// one key and the other arguments are dropped. Broken JSON or an array such as [1] gives back the
// arguments unchanged, spec_json included.
QJsonObject StudioTools::specMap(const QJsonObject& args)
{
    if (const std::optional<QString> text = ToolArgs::text(args, QStringLiteral("spec_json"))) {
        const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
        if (doc.isObject())
            return doc.object();
    }
    return args;
}
