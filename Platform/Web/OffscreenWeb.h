// Offscreen web pages for the studio's workers (PDF export, layout audit,
// chart and map rendering): one hidden web view that loads an HTML text and
// the files it names through a private URL scheme, runs scripts, waits for
// script promises and takes snapshots.
//
// What a page may reach:
//  - its own HTML, served at korvane-web://<page>/index.html;
//  - files inside the asset roots it was given, at
//    korvane-web://<page>/<root name>/<relative path> (no "..", no link
//    leading out of the root, nothing else on disk);
//  - data: and blob: addresses;
//  - the https hosts listed in `allowedHosts` (map styles and tiles), and
//    nothing else on the network: every other request is blocked.
// Pages run in an off-the-record profile without file:// access, pop-ups,
// clipboard or plug-ins.
//
// Everything runs on the main thread and reports through callbacks, each
// called exactly once (also when the page is destroyed first, with the
// failure value). One page does one job at a time; callers keep their own
// "busy" state.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QPageLayout>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWebEngineView;

namespace OffscreenWeb {

// The scheme pages are served from.
inline constexpr char kScheme[] = "korvane-web";

// Readies the application for the engine (GL contexts shared, the scene
// graph on OpenGL); must run in main() before the application object exists
// (the app and the test programs that load pages call it). The engine itself
// is loaded with the first page or preview profile (WebEngineModule.h).
void prepare();

// The QT_QPA_PLATFORM and Chromium switches the test programs use for WebGL:
// when KORVANE_TEST_DISPLAY names an X display, the xcb platform on it with
// the GPU block-list ignored (Mesa's software GL); otherwise nothing changes.
// Call before `prepare` and before the application object.
void useTestDisplayForWebGL();

struct Options {
    // Size of the viewport in CSS pixels.
    QSize viewport {794, 1123};
    // Device pixels per CSS pixel the page is drawn at from its first frame
    // (0.25 to 5). A page meant for `grab` at one scale is best made at that
    // zoom: the grab then changes neither the zoom nor the view's size, and
    // what the page drew need not be drawn again.
    double zoom = 1.0;
    // Cut-off for `load`; a load that never ends is reported as finished
    // (ok false) after this long.
    std::chrono::milliseconds loadTimeout {15000};
    // Named folders the page may read files from: korvane-web://<page>/<name>/…
    QMap<QString, QString> assetRoots;
    // https hosts the page may reach (exact names, e.g. "tiles.example.org").
    QStringList allowedHosts;
};

class Page : public QObject {
    Q_OBJECT
public:
    explicit Page(Options options, QObject* parent = nullptr);
    ~Page() override;

    // Serves `html` as the page's index and loads it. `done(ok)` runs once:
    // when the load finished (ok true), failed (ok false) or ran past
    // `loadTimeout` (ok false). Loading again ends a pending load first.
    void load(const QByteArray& html, std::function<void(bool ok)> done);

    // The address `load` gives the page, and the address of a file under an
    // asset root as the page must name it.
    QUrl indexUrl() const;
    QUrl assetUrl(const QString& root, const QString& relativePath) const;

    // Runs `script` in the page's main world; `done` gets its last
    // expression's value converted to QVariant (invalid on error or when the
    // page went away).
    void run(const QString& script, std::function<void(const QVariant&)> done);

    // Runs `body` as the body of an async function (it may `await` and
    // `return`) and waits for its promise: `done` gets the returned value
    // (JSON-converted to QVariant), or nothing when it threw, did not settle
    // within `timeout`, or the page went away.
    void runAsync(const QString& body, std::chrono::milliseconds timeout,
                  std::function<void(std::optional<QVariant>)> done);

    // Resizes the viewport (CSS pixels).
    void resize(QSize viewport);

    // Snapshot of `rect` (CSS pixels, document coordinates) at `scale` device
    // pixels per CSS pixel: the page is scrolled there and drawn at that
    // zoom. A null image when nothing could be taken.
    void grab(const QRectF& rect, double scale, std::function<void(QImage)> done);

    // Prints the page through the engine's PDF path with this layout
    // (margins are taken from the layout, CSS @page margins are not).
    void printToPdf(const QString& filePath, const QPageLayout& layout,
                    std::function<void(bool ok)> done);

    // Whether the page can get a WebGL context (false on platforms without
    // GL, such as Qt's offscreen platform).
    void probeWebGL(std::function<void(bool)> done);

    QWebEngineView* view() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Text of a file in the resource folder's web/ directory (the bundled chart
// and map libraries), or nothing when it is missing or unreadable.
std::optional<QString> bundledText(const QString& fileName);

// The resource folder's web/ and studio/ directories, as asset roots.
QString bundledWebDir();
QString bundledStudioDir();

} // namespace OffscreenWeb
