/*
 * Draws a map by taking an offscreen web page through a chain of asynchronous steps: render loads
 * it, startPage checks WebGL and hands over the request, pollReady waits, readDiagnostics fetches
 * the page's texts, snapshot writes the PNG and finish clears up. The steps share m_page, m_job
 * and m_generation. The callbacks between them remember the generation they started under and do
 * nothing once it has moved on, so a late answer can't touch the next render. A request refused at
 * the start changes none of this state and only gets its done(false).
 */
#include "Model/Studio/MapRenderer.h"

#include "Model/Preferences/DataEngineState.h"
#include "Platform/Desktop/SecretStore.h"
#include "Platform/Web/OffscreenWeb.h"

#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTimer>
#include <QtMath>

namespace {

// Files the page needs: the libraries (web/) and our scripts (studio/).
const QStringList kLibraryFiles {QStringLiteral("maplibre-gl.mjs"), QStringLiteral("maplibre-gl-worker.mjs"),
                                 QStringLiteral("h3-js.js"), QStringLiteral("deck.min.js")};
const QStringList kScriptFiles {QStringLiteral("map-helpers.js"), QStringLiteral("map-page.js")};

// Device pixels per CSS pixel of the snapshot, and of the map's drawing.
constexpr double kSnapshotScale = 2.0;

// An empty folder is refused first, since the joined path would otherwise start with "/" and be
// looked up at the root of the file system.
bool hasFiles(const QString& dir, const QStringList& names)
{
    if (dir.isEmpty())
        return false;
    for (const QString& n : names)
        if (!QFileInfo(dir + QLatin1Char('/') + n).isFile())
            return false;
    return true;
}

// The result belongs inside a double-quoted attribute: an "&" in the address becomes "&amp;" and a
// quote can't end the attribute early.
QString htmlAttr(const QString& url)
{
    return url.toHtmlEscaped();
}

// The page: the MapLibre stylesheet, our layout rules, the animation-frame
// timer, h3-js before deck.gl, our helpers, the map element, MapLibre as a
// module (it publishes itself as window.maplibregl and gets its worker), then
// the map page script. Module scripts run before the load event, so the
// libraries are all in place when the renderer calls korvaneRenderMap.
QByteArray pageHtml(const OffscreenWeb::Page& page, bool withStylesheet)
{
    // The names "web" and "studio" have to match the keys of assetRoots in render. The page object
    // must exist before its HTML is built, because it makes these addresses.
    const auto web = [&page](const QString& f) { return page.assetUrl(QStringLiteral("web"), f).toString(); };
    const auto studio = [&page](const QString& f) { return page.assetUrl(QStringLiteral("studio"), f).toString(); };
    QString html = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">");
    if (withStylesheet)
        html += QStringLiteral("<link rel=\"stylesheet\" href=\"%1\">").arg(htmlAttr(web(QStringLiteral("maplibre-gl.css"))));
    html += QStringLiteral(
        "<style>html,body,#map{margin:0;padding:0;width:100%;height:100%;background:#0e1116;overflow:hidden}"
        ".maplibregl-ctrl{display:none!important}</style>"
        // The libraries draw on animation frames; a plain 30 ms timer keeps
        // them drawing in a view that is never on screen.
        "<script>window.requestAnimationFrame=function(cb){return setTimeout(function(){cb(performance.now());},30);};"
        "window.cancelAnimationFrame=function(id){clearTimeout(id);};</script>");
    html += QStringLiteral("<script src=\"%1\"></script>").arg(htmlAttr(web(QStringLiteral("h3-js.js"))));
    html += QStringLiteral("<script src=\"%1\"></script>").arg(htmlAttr(web(QStringLiteral("deck.min.js"))));
    html += QStringLiteral("<script src=\"%1\"></script>").arg(htmlAttr(studio(QStringLiteral("map-helpers.js"))));
    html += QStringLiteral("</head><body><div id=\"map\"></div>");
    // Inside a script element HTML escapes are not decoded, so the addresses are quoted as JSON
    // instead. The compact array ["x"] loses its first and last character and leaves "x", which is
    // a valid JavaScript string.
    html += QStringLiteral("<script type=\"module\">import * as maplibregl from %1;"
                           "maplibregl.setWorkerUrl(%2);window.maplibregl=maplibregl;</script>")
                .arg(QString::fromUtf8(QJsonDocument(QJsonArray {web(QStringLiteral("maplibre-gl.mjs"))})
                                           .toJson(QJsonDocument::Compact))
                         .mid(1)
                         .chopped(1),
                     QString::fromUtf8(QJsonDocument(QJsonArray {web(QStringLiteral("maplibre-gl-worker.mjs"))})
                                           .toJson(QJsonDocument::Compact))
                         .mid(1)
                         .chopped(1));
    // A classic script runs as soon as the parser reaches it, while the module above waits until
    // parsing is over. The top level of this script therefore can't count on window.maplibregl
    // yet.
    html += QStringLiteral("<script src=\"%1\"></script>").arg(htmlAttr(studio(QStringLiteral("map-page.js"))));
    html += QStringLiteral("</body></html>");
    return html.toUtf8();
}

// A script result that is not a string, such as an undefined variable, counts as no text.
QString trimmedText(const QVariant& v)
{
    return v.typeId() == QMetaType::QString ? v.toString().trimmed() : QString();
}

} // namespace

// What the later steps need of a render, held here because the caller's spec may be gone once
// render has returned.
struct MapRenderer::Job {
    QString pngPath;
    double width = 0;
    double height = 0;
    QByteArray request;
    std::function<void(bool)> done;
};

MapRenderer::MapRenderer(QObject* parent)
    : MapRenderer(Options(), parent)
{
}

MapRenderer::MapRenderer(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options))
{
}

// The generation moves on before the page is deleted, so a callback that fires during the deletion
// finds itself out of date and leaves the members alone.
MapRenderer::~MapRenderer()
{
    ++m_generation;
    delete m_page.data();
}

// Nothing deletes this renderer, so its page is not torn down among the static objects at exit. It
// belongs to the thread of the first call, and its timers need that thread's event loop.
MapRenderer& MapRenderer::shared()
{
    static MapRenderer* renderer = [] {
        Options options;
        // The token the data engine settings keep in the keyring, read at
        // every render so that a change applies to the next map.
        options.mapboxToken = [] {
            // The keyring object is fetched once, at the first token read, but the entry is read
            // each time. Without an entry the token is empty and basemapStyle chooses CARTO.
            static const std::shared_ptr<SecretStore> keyring = SecretStore::keyring();
            return keyring->read(DataEngineState::tokenService, DataEngineState::tokenAccount).value_or(QString());
        };
        return new MapRenderer(options);
    }();
    return *renderer;
}

// A running render has already taken its folders, hosts and load timeout, but the ready checks and
// pauses are read when their step comes, so a change made meanwhile applies to those still ahead.
void MapRenderer::setOptions(Options options)
{
    m_options = std::move(options);
}

// The renderer does not test a spec against this list; requestJson passes the layer name on as it
// is.
const QStringList& MapRenderer::supportedLayers()
{
    static const QStringList kinds {QStringLiteral("points"), QStringLiteral("heatmap"), QStringLiteral("h3"),
                                    QStringLiteral("geojson"), QStringLiteral("arcs")};
    return kinds;
}

// The keys are the contract with the page script and must change together with it. Field names
// left empty are sent as empty strings, not left out.
QByteArray MapRenderer::requestJson(const Spec& spec, const QJsonValue& style)
{
    QJsonArray rows;
    for (const QJsonObject& row : spec.rows)
        rows.append(row);
    QJsonArray ramp;
    for (const Stop& s : spec.ramp)
        ramp.append(QJsonArray {s[0], s[1], s[2]});
    // Only the order of the stops is turned: a ramp from dark to light is sent light first, and
    // the rows keep their values.
    if (spec.style.reversed) {
        QJsonArray reversed;
        for (qsizetype i = ramp.size() - 1; i >= 0; --i)
            reversed.append(ramp.at(i));
        ramp = reversed;
    }
    const Style& st = spec.style;
    QJsonObject request {
        {QStringLiteral("layer"), spec.layer},
        {QStringLiteral("rows"), rows},
        {QStringLiteral("lat"), spec.latField},
        {QStringLiteral("lng"), spec.lngField},
        {QStringLiteral("val"), spec.valueField},
        {QStringLiteral("h3"), spec.h3Field},
        {QStringLiteral("slat"), spec.srcLatField},
        {QStringLiteral("slng"), spec.srcLngField},
        {QStringLiteral("dlat"), spec.dstLatField},
        {QStringLiteral("dlng"), spec.dstLngField},
        {QStringLiteral("ramp"), ramp},
        {QStringLiteral("style"), style},
        {QStringLiteral("opt"),
         QJsonObject {
             {QStringLiteral("scale"), st.scale},
             {QStringLiteral("fillOpacity"), st.fillOpacity},
             {QStringLiteral("strokeOpacity"), st.strokeOpacity},
             {QStringLiteral("radius"), st.radius},
             {QStringLiteral("sizeByValue"), st.sizeByValue},
             {QStringLiteral("elevation"), st.elevation},
             {QStringLiteral("coverage"), st.coverage},
             {QStringLiteral("labelField"), st.labelField},
             {QStringLiteral("labelSize"), st.labelSize},
             {QStringLiteral("labelColor"), st.labelColor},
         }},
        // The snapshot is taken at twice the size: draw the map that sharp.
        {QStringLiteral("pixelRatio"), kSnapshotScale},
    };
    // The text is parsed so that the page gets real JSON and not a string. Text that doesn't parse
    // leaves the key out, and the request is still sent with everything else.
    if (!spec.geojson.isEmpty()) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(spec.geojson.toUtf8(), &error);
        if (error.error == QJsonParseError::NoError && !doc.isNull())
            request.insert(QStringLiteral("geojson"), doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array()));
    }
    return QJsonDocument(request).toJson(QJsonDocument::Compact);
}

// All refusals come before the first change of state, so a refused call leaves a running job and
// the last error as they were. Refusals don't emit finished.
void MapRenderer::render(const Spec& spec, const QString& pngPath, std::function<void(bool)> done)
{
    // Going through the event loop keeps the promise that done is not called inside render. The
    // timer is bound to this object and lapses with it.
    const auto later = [this](std::function<void(bool)> f, bool ok) {
        QTimer::singleShot(0, this, [f = std::move(f), ok] {
            if (f)
                f(ok);
        });
    };
    if (busy()) {
        later(std::move(done), false);
        return;
    }
    const QString webDir = m_options.webDir.isEmpty() ? OffscreenWeb::bundledWebDir() : m_options.webDir;
    const QString studioDir = m_options.studioDir.isEmpty() ? OffscreenWeb::bundledStudioDir() : m_options.studioDir;
    if (!hasFiles(webDir, kLibraryFiles) || !hasFiles(studioDir, kScriptFiles)) {
        later(std::move(done), false);
        return;
    }
    // The token is asked for only after the files are found, so a render that can't start doesn't
    // open the keyring.
    const QString token = m_options.mapboxToken ? m_options.mapboxToken() : QString();
    const QByteArray request = requestJson(spec, basemapStyle(spec.style.basemap, token));
    if (request.isEmpty()) {
        later(std::move(done), false);
        return;
    }

    // Set before the page exists, so busy() is already true while the page is being set up.
    m_busy = true;
    const quint64 generation = ++m_generation;
    m_job = std::make_unique<Job>(Job {pngPath, spec.width, spec.height, request, std::move(done)});

    OffscreenWeb::Options pageOptions;
    // The viewport takes whole pixels and must not be empty: 640.2 by 0 becomes 641 by 1. The
    // snapshot later cuts out the exact size from the job.
    pageOptions.viewport = QSize(std::max(1, qCeil(spec.width)), std::max(1, qCeil(spec.height)));
    // Drawn at the snapshot's scale from the start: a zoom changed only for
    // the snapshot makes the page draw every layer once more.
    pageOptions.zoom = kSnapshotScale;
    pageOptions.loadTimeout = m_options.loadTimeout;
    pageOptions.assetRoots = {{QStringLiteral("web"), webDir}, {QStringLiteral("studio"), studioDir}};
    pageOptions.allowedHosts = m_options.allowedHosts;
    m_page = new OffscreenWeb::Page(pageOptions, this);
    // The stylesheet is not among the required files; without it the page simply gets no link
    // element.
    const bool stylesheet = QFileInfo(webDir + QStringLiteral("/maplibre-gl.css")).isFile();
    m_page->load(pageHtml(*m_page, stylesheet), [this, generation](bool) {
        // A failed or cut-off load goes on like a finished one.
        if (generation == m_generation && m_page)
            startPage();
    });
}

void MapRenderer::startPage()
{
    const quint64 generation = m_generation;
    m_page->probeWebGL([this, generation](bool webgl) {
        if (generation != m_generation || !m_page)
            return;
        // Both texts are replaced here because readDiagnostics, which normally sets them, is not
        // reached on this path.
        if (!webgl) {
            m_lastError = noWebGLMessage;
            m_lastLog = QStringLiteral("no WebGL; nothing drawn");
            finish(false);
            return;
        }
        // JSON is also a valid JavaScript expression, so the request can stand as the argument.
        // The closing "true" gives the script a plain result whatever the function returns.
        const QString script = QStringLiteral("window.korvaneRenderMap(%1); true;")
                                   .arg(QString::fromUtf8(m_job->request));
        m_page->run(script, [this, generation](const QVariant&) {
            if (generation == m_generation && m_page)
                pollReady(m_options.readyChecks);
        });
    });
}

// Counts the remaining checks down to zero. With the defaults that is 80 checks 250 ms apart,
// about 20 seconds plus the time of the queries, and then a pause of 400 ms. A page that never
// reports ready is still photographed.
void MapRenderer::pollReady(int checksLeft)
{
    const quint64 generation = m_generation;
    if (checksLeft <= 0) {
        QTimer::singleShot(m_options.settle, this, [this, generation] {
            if (generation == m_generation && m_page)
                readDiagnostics();
        });
        return;
    }
    // The wait comes before the query, and the next wait starts only when the answer is in, so two
    // queries are never under way together.
    QTimer::singleShot(m_options.readyInterval, this, [this, generation, checksLeft] {
        if (generation != m_generation || !m_page)
            return;
        m_page->run(QStringLiteral("window.__korvaneMapReady === true"), [this, generation, checksLeft](const QVariant& v) {
            if (generation != m_generation || !m_page)
                return;
            const bool ready = v.typeId() == QMetaType::Bool && v.toBool();
            // A ready page jumps to 0 and takes the same last pause as one that ran out of checks;
            // otherwise 80 becomes 79 and the wait repeats.
            pollReady(ready ? 0 : checksLeft - 1);
        });
    });
}

// The texts must be read before the snapshot, because finish lets go of the page. The second query
// is nested in the first so that both are stored by then.
void MapRenderer::readDiagnostics()
{
    const quint64 generation = m_generation;
    m_page->run(QStringLiteral("window.__korvaneMapErr"), [this, generation](const QVariant& err) {
        if (generation != m_generation || !m_page)
            return;
        // Masked before it is stored, so lastError has no raw token to give out. An error text
        // does not stop the render.
        m_lastError = redactTokens(trimmedText(err));
        // The ready flag is added to the log to show whether the wait ended by itself or ran out
        // of checks.
        m_page->run(QStringLiteral("window.__korvaneLog + ' ready=' + window.__korvaneMapReady"),
                    [this, generation](const QVariant& log) {
                        if (generation != m_generation || !m_page)
                            return;
                        m_lastLog = redactTokens(trimmedText(log));
                        snapshot();
                    });
    });
}

void MapRenderer::snapshot()
{
    const quint64 generation = m_generation;
    m_page->grab(QRectF(0, 0, m_job->width, m_job->height), kSnapshotScale, [this, generation](QImage image) {
        // The generation alone is enough here: finish raises it before it takes the job away, so
        // while it matches m_job is still set.
        if (generation != m_generation)
            return;
        if (image.isNull()) {
            finish(false);
            return;
        }
        // The PNG goes to a temporary file that replaces the target only at commit. If opening,
        // encoding or committing fails, a picture already at that path stays as it was.
        QSaveFile file(m_job->pngPath);
        const bool ok = file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit();
        finish(ok);
    });
}

// The one end of every render that got a page, good or bad. Raising the generation first makes all
// callbacks still pending out of date.
void MapRenderer::finish(bool ok)
{
    ++m_generation;
    if (m_page) {
        // Deletion is put off because this usually runs inside one of the page's own callbacks.
        // The pointer is cleared by hand, as busy() would otherwise stay true until the page is
        // really gone.
        m_page->deleteLater();
        m_page = nullptr;
    }
    // The job is taken out and the busy mark cleared before the signal, so a slot connected to
    // finished may start the next render at once without losing this job's done.
    std::unique_ptr<Job> job = std::move(m_job);
    m_busy = false;
    emit finished(ok);
    if (job && job->done) {
        auto done = std::move(job->done);
        QTimer::singleShot(0, this, [done = std::move(done), ok] { done(ok); });
    }
}
