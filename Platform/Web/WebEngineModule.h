// Qt WebEngine (Chromium) maps some 18 MB and reads its relocations at load,
// and only the studio uses it: its offscreen pages (PDF export, layout audit,
// charts, maps) and its live preview. Its use therefore lives in a module,
// libkorvane_web.so, loaded when the first such page or profile is made, so
// a start that never opens the studio never loads the engine.
// OffscreenWeb and LivePreviewPages reach it through here.
//
// The build puts the module beside the executables; an install puts it in
// <prefix>/lib/korvane (InstallLayout). When it can't be loaded, pages fail
// their jobs (a load reports false, a script nothing) and the reason is
// logged once.
#pragma once

#include "Platform/Web/OffscreenWeb.h"

#include <QByteArray>
#include <QImage>
#include <QPageLayout>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <chrono>
#include <functional>
#include <optional>

class QObject;
class QWebEngineProfile;
class QWebEngineView;

namespace WebEngineModule {

// One offscreen page inside the module; OffscreenWeb::Page forwards to it and
// deletes it with itself. Its calls keep the contract of OffscreenWeb::Page.
class PageEngine {
public:
    virtual ~PageEngine() = default;
    virtual void load(const QByteArray& html, std::function<void(bool ok)> done) = 0;
    virtual QUrl indexUrl() const = 0;
    virtual QUrl assetUrl(const QString& root, const QString& relativePath) const = 0;
    virtual void run(const QString& script, std::function<void(const QVariant&)> done) = 0;
    virtual void runAsync(const QString& body, std::chrono::milliseconds timeout,
                          std::function<void(std::optional<QVariant>)> done) = 0;
    virtual void resize(QSize viewport) = 0;
    virtual void grab(const QRectF& rect, double scale, std::function<void(QImage)> done) = 0;
    virtual void printToPdf(const QString& filePath, const QPageLayout& layout, std::function<void(bool ok)> done) = 0;
    virtual void probeWebGL(std::function<void(bool)> done) = 0;
    virtual QWebEngineView* view() const = 0;
};

// What a live preview host serves: its page and the file a path names under
// its folders (empty: not found).
struct PreviewServe {
    QByteArray html;
    std::function<QString(const QString& urlPath)> resolve;
};
// The serve of a host, or nothing when no such host exists.
using PreviewLookup = std::function<std::optional<PreviewServe>(const QString& host)>;

// The module's functions. Main thread only.
struct Functions {
    // Registers the private scheme; runs once, before any profile exists.
    void (*registerScheme)();
    PageEngine* (*newPage)(const OffscreenWeb::Options& options);
    // A new off-the-record QQuickWebEngineProfile owned by the application,
    // serving the live preview's hosts through `lookup`.
    QObject* (*newPreviewProfile)(PreviewLookup lookup);
    // The same scheme handler and request filter on a widget profile.
    void (*servePreviewOn)(QWebEngineProfile* profile, PreviewLookup lookup);
};

// The exported function that hands out the module's Functions.
inline constexpr char kEntryName[] = "korvane_web_module";
using EntryFunction = const Functions* (*)();

// The module's functions, loading it (and registering the scheme) at the first
// call; nullptr when it could not be loaded.
const Functions* functions();

// Whether the module is in the process now (never loads it).
bool isLoaded();

// "libkorvane_web.so"; and where it is looked for beside `exeDir`: the
// executable's own folder, then the install prefix's private library folder.
QString fileName();
QStringList searchPath(const QString& exeDir);

} // namespace WebEngineModule
