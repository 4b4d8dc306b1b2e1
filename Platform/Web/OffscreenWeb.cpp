// The offscreen pages' side in the application: each Page forwards to its
// page inside the web module (WebEngineModule.h), which is loaded with the
// first page, so the engine is in the process only once the studio needs it.
#include "Platform/Web/OffscreenWeb.h"

#include "Platform/ResourceBundle.h"
#include "Platform/Web/WebEngineModule.h"

#include <QCoreApplication>
#include <QFile>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <unistd.h>

namespace OffscreenWeb {

void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // What the engine needs from the application before it exists, so that
    // loading the engine later (with the first page or the studio's preview)
    // finds a GL context to share and the scene graph on OpenGL.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    // Chromium refuses to start its sandbox as root; there is nothing to
    // sandbox against in that case anyway.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

void useTestDisplayForWebGL()
{
    const QByteArray display = qgetenv("KORVANE_TEST_DISPLAY");
    if (display.isEmpty())
        return;
    qputenv("DISPLAY", display);
    qputenv("QT_QPA_PLATFORM", "xcb");
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--ignore-gpu-blocklist"))
        flags = (flags.isEmpty() ? QByteArray() : flags + ' ') + "--ignore-gpu-blocklist";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

struct Page::Impl {
    std::unique_ptr<WebEngineModule::PageEngine> engine; // none: the module could not be loaded
};

Page::Page(Options options, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>())
{
    if (const WebEngineModule::Functions* module = WebEngineModule::functions())
        d->engine.reset(module->newPage(options));
}

Page::~Page() = default;

QWebEngineView* Page::view() const
{
    return d->engine ? d->engine->view() : nullptr;
}

QUrl Page::indexUrl() const
{
    return d->engine ? d->engine->indexUrl() : QUrl();
}

QUrl Page::assetUrl(const QString& root, const QString& relativePath) const
{
    return d->engine ? d->engine->assetUrl(root, relativePath) : QUrl();
}

void Page::load(const QByteArray& html, std::function<void(bool)> done)
{
    if (!d->engine)
        return done(false);
    d->engine->load(html, std::move(done));
}

void Page::run(const QString& script, std::function<void(const QVariant&)> done)
{
    if (!d->engine)
        return done(QVariant());
    d->engine->run(script, std::move(done));
}

void Page::runAsync(const QString& body, std::chrono::milliseconds timeout,
                    std::function<void(std::optional<QVariant>)> done)
{
    if (!d->engine)
        return done(std::nullopt);
    d->engine->runAsync(body, timeout, std::move(done));
}

void Page::resize(QSize viewport)
{
    if (d->engine)
        d->engine->resize(viewport);
}

void Page::grab(const QRectF& rect, double scale, std::function<void(QImage)> done)
{
    if (!d->engine)
        return done(QImage());
    d->engine->grab(rect, scale, std::move(done));
}

void Page::printToPdf(const QString& filePath, const QPageLayout& layout, std::function<void(bool)> done)
{
    if (!d->engine)
        return done(false);
    d->engine->printToPdf(filePath, layout, std::move(done));
}

void Page::probeWebGL(std::function<void(bool)> done)
{
    if (!d->engine)
        return done(false);
    d->engine->probeWebGL(std::move(done));
}

QString bundledWebDir()
{
    const QString root = ResourceBundle::korvaneResources();
    return root.isEmpty() ? QString() : root + QStringLiteral("/web");
}

QString bundledStudioDir()
{
    const QString root = ResourceBundle::korvaneResources();
    return root.isEmpty() ? QString() : root + QStringLiteral("/studio");
}

std::optional<QString> bundledText(const QString& fileName)
{
    const QString path = ResourceBundle::file(QStringLiteral("web/") + fileName);
    if (path.isEmpty())
        return std::nullopt;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(f.readAll());
}

} // namespace OffscreenWeb
