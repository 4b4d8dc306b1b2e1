// Static map figures for studio documents. A hidden web page carries the
// MapLibre basemap, the deck.gl data layers and our map page script
// (resources/studio/map-page.js with its helpers); the renderer hands the page
// the request as JSON, waits until the page says it is ready, takes a
// snapshot at twice the map's size and writes it as PNG.
//
// The libraries are served to the page from the resource folder's web/
// directory and our scripts from its studio/ directory, as asset roots of the
// offscreen page; only the basemap style and its tiles may come from the
// network (the CARTO and Mapbox hosts and nothing else). Without network or
// with a style that fails, the page falls back to a plain dark background and
// the data layers still draw.
//
// One process-wide renderer on the main thread draws one map at a time; a
// render asked for while another runs is refused (false, nothing touched).
// When the page has WebGL no more (Qt's offscreen platform, a machine without
// GL) the render writes no PNG, returns false and says so in `lastError`.
//
// The Mapbox access token is never kept here nor shown: it is read at each
// render through `Options::mapboxToken` (for the shared renderer, the keyring
// entry the data engine settings write), and every "access_token=…" in the
// page's error and log texts and console lines is masked.
//
// The gradient library, the ramps and the basemap styles are in
// MapGradients.cpp.
#pragma once

#include "Model/Studio/MapStyle.h"
#include "Platform/Web/OffscreenWeb.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <chrono>
#include <functional>
#include <optional>

class MapRenderer : public QObject {
    Q_OBJECT
public:
    using Style = MapStyle;
    using ArtifactSpec = MapRecipe;
    using Stop = std::array<int, 3>;
    using Ramp = QList<Stop>;

    // One render request. An empty string always stands for a field not
    // given.
    struct Spec {
        QString layer;             // one of supportedLayers()
        QList<QJsonObject> rows;   // "points", "heatmap", "h3", "arcs"
        QString geojson;           // the document's text for "geojson"
        QString latField;
        QString lngField;
        QString valueField;        // colours and sizes features
        QString h3Field;
        QString srcLatField;
        QString srcLngField;
        QString dstLatField;
        QString dstLngField;
        Ramp ramp;                 // normally rampStops(style.gradient, …)
        double width = 0;          // CSS pixels, used as given
        double height = 0;
        Style style;
    };

    struct Options {
        // Where the libraries and our page scripts are read from; empty means
        // the resource folder's web/ and studio/ directories.
        QString webDir;
        QString studioDir;
        // https hosts the page may reach; the basemap hosts unless changed.
        QStringList allowedHosts = basemapHosts();
        // Reads the user's Mapbox token (the keyring) at every render; empty
        // or unset means the free CARTO basemaps.
        std::function<QString()> mapboxToken;
        // Waits: the page load, the ready checks and the last pause.
        std::chrono::milliseconds loadTimeout {10000};
        int readyChecks = 80;
        std::chrono::milliseconds readyInterval {250};
        std::chrono::milliseconds settle {400};
    };

    // The plain message for a page that cannot get WebGL.
    static inline const QString noWebGLMessage = QStringLiteral(
        "Maps can't be drawn on this computer: its graphics don't offer WebGL to the map page.");

    explicit MapRenderer(QObject* parent = nullptr);
    explicit MapRenderer(Options options, QObject* parent = nullptr);
    ~MapRenderer() override;

    static MapRenderer& shared();

    void setOptions(Options options);
    const Options& options() const { return m_options; }

    static const QStringList& supportedLayers();

    // Draws `spec` and writes the PNG to `pngPath`; `done(true)` when the PNG
    // was written (also when the page reported errors, see lastError).
    // `done` runs once, on the main thread, never inside this call.
    void render(const Spec& spec, const QString& pngPath, std::function<void(bool)> done);
    bool busy() const { return m_page != nullptr || m_busy; }

    // The page's error lines and log of the last render that reached the
    // page, trimmed, with access tokens masked.
    QString lastError() const { return m_lastError; }
    QString lastLog() const { return m_lastLog; }

    // ---- Gradients and basemaps ----

    // Names of the gradient library's entries, in file order.
    static QStringList gradientNames();
    // The ramp of a gradient name: a library entry (ignoring case) first, then
    // the built-in magma, plasma and turbo, then "brand" from the brand's
    // colours (first five of at least two valid ones), else the default.
    static Ramp rampStops(const QString& name, const QStringList& brandColors);
    // The MapLibre style of a basemap: CARTO's public style address without a
    // token, a Mapbox raster style object with one. `token` is trimmed; only
    // exactly "light" selects the light basemap.
    static QJsonValue basemapStyle(const QString& basemap, const QString& token);
    // The hosts the basemap styles and tiles come from.
    static QStringList basemapHosts();

    // ---- Inside the renderer (open for tests) ----

    struct Gradient {
        QString name;
        QStringList colors;
    };
    // Entries of a gradient library file; bad entries are skipped and a file
    // that is not an array of objects gives none.
    static QList<Gradient> parseGradientLibrary(const QByteArray& json);
    static Ramp rampStops(const QString& name, const QStringList& brandColors, const QList<Gradient>& library);
    static const Ramp& builtInRamp(const QString& name); // "magma", "plasma", "turbo", "default"
    // One colour string: six hex digits, optional "#", spaces and tabs around.
    static std::optional<Stop> parseColor(const QString& text);
    // `text` with the value of every access_token parameter masked.
    static QString redactTokens(QString text);
    // The request the page's korvaneRenderMap gets, as compact JSON.
    static QByteArray requestJson(const Spec& spec, const QJsonValue& style);

signals:
    void finished(bool ok);

private:
    struct Job;
    void startPage();
    void pollReady(int checksLeft);
    void readDiagnostics();
    void snapshot();
    void finish(bool ok);

    Options m_options;
    bool m_busy = false;
    QPointer<OffscreenWeb::Page> m_page;
    std::unique_ptr<Job> m_job;
    quint64 m_generation = 0;
    QString m_lastError;
    QString m_lastLog;
};
