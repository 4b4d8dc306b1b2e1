// Turns a small chart description into a standalone SVG image: bar, line,
// area, scatter, pie or donut charts with a title, a subtitle, a legend,
// grid lines and value labels, in the document's brand colours. The studio's
// chart tool validates the request, calls `render` and saves the SVG text it
// gets back into the project's media folder.
//
// The drawing is done by our own script (resources/studio/chart.js, which
// defines `window.korvaneRenderChart`) with the D3 library, both placed
// inline into an offscreen page built anew for each render. The native side
// only builds the page, waits for it and takes back the SVG text.
//
// One process-wide instance lives on the main thread and draws one chart at
// a time. Nothing is ever thrown or shown: every failure (D3 or the drawing
// script missing, a request that cannot be written as JSON, a script error,
// anything but SVG coming back, a render asked for while one is running)
// ends in an absent result. A load that never ends is cut off after
// `loadTimeout` and the drawing is tried anyway.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace OffscreenWeb {
class Page;
}

class ChartRenderer : public QObject {
    Q_OBJECT
public:
    struct Series {
        QString name;
        // Values by position of the x labels.
        QList<double> values;

        bool operator==(const Series&) const = default;
    };

    // One chart request.
    struct Spec {
        QString type;     // one of supportedTypes()
        QString title;    // empty for none
        QString subtitle; // empty for none
        // Category labels along the x axis (numbers as text for numeric
        // axes); also the slice labels of pie and donut charts.
        QStringList xLabels;
        QList<Series> series;
        // CSS colours, one per series (per slice for pie and donut); empty
        // for the default palette.
        QStringList colors;
        QString background = QStringLiteral("transparent"); // CSS colour or "transparent"
        QString foreground = QStringLiteral("#222");        // text and lines
        double width = 900;                                 // image size in pixels
        double height = 540;

        bool operator==(const Spec&) const = default;
    };

    struct Options {
        // Cut-off for the page load; the drawing is tried after it anyway.
        std::chrono::milliseconds loadTimeout {8000};
        // Cut-off for the drawing script's answer.
        std::chrono::milliseconds drawTimeout {10000};
        // Where D3 ("d3.min.js") and the drawing script ("chart.js") are
        // read from; empty for the application's resource folder (web/ and
        // studio/).
        QString libraryDir;
        QString scriptDir;
    };

    static ChartRenderer& shared();

    // "bar", "line", "area", "scatter", "pie", "donut".
    static const QStringList& supportedTypes();

    // Draws `spec` and calls `done` once, later on the main thread, with the
    // SVG text (it begins "<svg") or nothing.
    void render(const Spec& spec, std::function<void(std::optional<QString> svg)> done);

    // Whether a render is under way.
    bool busy() const;

    void setOptions(Options options);
    const Options& options() const;

    // The text of the bundled script `name` + ".js" from the resource
    // folder's web/ directory, or nothing when it is missing or unreadable.
    // The map renderer reads its libraries through this too.
    static std::optional<QString> bundledJS(const QString& name);

    // ---- Inside the renderer (open for tests) ----

    // The request as the drawing script reads it, as compact JSON: "type",
    // "title", "subtitle", "x", "series" ([{"name","values"}]), "colors",
    // "bg", "fg", "w", "h". Nothing when a number is not finite (JSON has no
    // way to write it).
    static std::optional<QByteArray> requestJson(const Spec& spec);

    // The drawing page: D3 and the drawing script inline.
    static QByteArray pageHtml(const QString& d3, const QString& drawingScript);

    explicit ChartRenderer(QObject* parent = nullptr);
    ~ChartRenderer() override;

private:
    std::optional<QString> libraryText() const;
    std::optional<QString> drawingScriptText() const;
    void finish(std::optional<QString> svg);
    // Ends a render under way (its caller gets nothing) and deletes the pages.
    void dropPage();

    Options m_options;
    QPointer<OffscreenWeb::Page> m_page;
    std::function<void(std::optional<QString>)> m_done;
};
