// An offscreen page on Qt WebEngine: what OffscreenWeb::Page does, inside the
// web module (Platform/Web/WebEngineModule.h).
#pragma once

#include "Platform/Web/WebEngineModule.h"

#include <QObject>

#include <memory>

namespace WebEngineModule {

// The private scheme, registered once before the first profile is made.
void registerScheme();

// The QObject base makes the page the context and parent of its timers and connections, which end
// with it, and lets late answers test it through a QPointer. The PageEngine base is what the
// module's user holds and deletes.
class EnginePage : public QObject, public PageEngine {
public:
    explicit EnginePage(OffscreenWeb::Options options);
    ~EnginePage() override;

    void load(const QByteArray& html, std::function<void(bool ok)> done) override;
    QUrl indexUrl() const override;
    QUrl assetUrl(const QString& root, const QString& relativePath) const override;
    void run(const QString& script, std::function<void(const QVariant&)> done) override;
    void runAsync(const QString& body, std::chrono::milliseconds timeout,
                  std::function<void(std::optional<QVariant>)> done) override;
    void resize(QSize viewport) override;
    void grab(const QRectF& rect, double scale, std::function<void(QImage)> done) override;
    void printToPdf(const QString& filePath, const QPageLayout& layout, std::function<void(bool ok)> done) override;
    void probeWebGL(std::function<void(bool)> done) override;
    QWebEngineView* view() const override;

private:
    // One attempt of grab(), which schedules the next itself. A positive `mark` waits for the
    // marker to show, a negative one for it to be gone; `attempt` counts within the phase.
    void settleAndGrab(int cancelId, std::function<void(QImage)> finish, QRectF rect, double zoom, int mark,
                       QImage previous, int attempt);
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace WebEngineModule
