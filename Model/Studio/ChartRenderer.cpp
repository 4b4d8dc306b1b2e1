#include "Model/Studio/ChartRenderer.h"

#include "Platform/Web/OffscreenWeb.h"
#include "Platform/PlainText.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSize>
#include <QStringDecoder>
#include <QTimer>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Calls `done` from the event loop, so a caller always gets its answer after
// `render` returned.
void answerLater(QObject* context, std::function<void(std::optional<QString>)> done)
{
    QTimer::singleShot(0, context, [done = std::move(done)] { done(std::nullopt); });
}

} // namespace

ChartRenderer::ChartRenderer(QObject* parent) : QObject(parent) {}

ChartRenderer::~ChartRenderer()
{
    dropPage();
}

void ChartRenderer::dropPage()
{
    // Detach the page first, so its cancelled callbacks find nothing to do;
    // then delete it and any finished page still waiting to go.
    OffscreenWeb::Page* page = m_page.data();
    m_page = nullptr;
    auto done = std::exchange(m_done, nullptr);
    delete page;
    qDeleteAll(findChildren<OffscreenWeb::Page*>(Qt::FindDirectChildrenOnly));
    if (done)
        done(std::nullopt);
}

ChartRenderer& ChartRenderer::shared()
{
    // Lives for the whole process. It must not go down with the application
    // object: a web view deleted during the application's own destruction
    // crashes, so its page is dropped when the event loop quits instead.
    static ChartRenderer* instance = [] {
        auto* renderer = new ChartRenderer();
        if (auto* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, renderer, [renderer] { renderer->dropPage(); });
        return renderer;
    }();
    return *instance;
}

const QStringList& ChartRenderer::supportedTypes()
{
    static const QStringList types {QStringLiteral("bar"),     QStringLiteral("line"), QStringLiteral("area"),
                                    QStringLiteral("scatter"), QStringLiteral("pie"),  QStringLiteral("donut")};
    return types;
}

bool ChartRenderer::busy() const
{
    return static_cast<bool>(m_done);
}

void ChartRenderer::setOptions(Options options)
{
    m_options = std::move(options);
}

const ChartRenderer::Options& ChartRenderer::options() const
{
    return m_options;
}

std::optional<QString> ChartRenderer::bundledJS(const QString& name)
{
    return OffscreenWeb::bundledText(name + QStringLiteral(".js"));
}

std::optional<QString> ChartRenderer::libraryText() const
{
    if (m_options.libraryDir.isEmpty())
        return bundledJS(QStringLiteral("d3.min"));
    return PlainText::readUtf8File(m_options.libraryDir + QStringLiteral("/d3.min.js"));
}

std::optional<QString> ChartRenderer::drawingScriptText() const
{
    const QString dir = m_options.scriptDir.isEmpty() ? OffscreenWeb::bundledStudioDir() : m_options.scriptDir;
    if (dir.isEmpty())
        return std::nullopt;
    return PlainText::readUtf8File(dir + QStringLiteral("/chart.js"));
}

std::optional<QByteArray> ChartRenderer::requestJson(const Spec& spec)
{
    if (!std::isfinite(spec.width) || !std::isfinite(spec.height))
        return std::nullopt;
    QJsonArray series;
    for (const Series& one : spec.series) {
        QJsonArray values;
        for (double v : one.values) {
            if (!std::isfinite(v))
                return std::nullopt;
            values.append(v);
        }
        series.append(QJsonObject {{QStringLiteral("name"), one.name}, {QStringLiteral("values"), values}});
    }
    const QJsonObject request {
        {QStringLiteral("type"), spec.type},
        {QStringLiteral("title"), spec.title},
        {QStringLiteral("subtitle"), spec.subtitle},
        {QStringLiteral("x"), QJsonArray::fromStringList(spec.xLabels)},
        {QStringLiteral("series"), series},
        {QStringLiteral("colors"), QJsonArray::fromStringList(spec.colors)},
        {QStringLiteral("bg"), spec.background},
        {QStringLiteral("fg"), spec.foreground},
        {QStringLiteral("w"), spec.width},
        {QStringLiteral("h"), spec.height},
    };
    return QJsonDocument(request).toJson(QJsonDocument::Compact);
}

QByteArray ChartRenderer::pageHtml(const QString& d3, const QString& drawingScript)
{
    QByteArray html;
    html += "<!doctype html><html><head><meta charset=\"utf-8\">\n";
    html += "<script>" + d3.toUtf8() + "</script>\n";
    html += "<style>html,body{margin:0;background:transparent}</style>\n";
    html += "</head><body><div id=\"chart\"></div>\n";
    html += "<script>" + drawingScript.toUtf8() + "</script>\n";
    html += "</body></html>";
    return html;
}

void ChartRenderer::render(const Spec& spec, std::function<void(std::optional<QString>)> done)
{
    // One page and one pending answer at a time: a second caller is told no
    // rather than taking the first one's page away.
    if (busy()) {
        answerLater(this, std::move(done));
        return;
    }
    const std::optional<QString> d3 = libraryText();
    const std::optional<QString> drawing = drawingScriptText();
    const std::optional<QByteArray> json = requestJson(spec);
    if (!d3 || !drawing || !json) {
        answerLater(this, std::move(done));
        return;
    }

    m_done = std::move(done);
    OffscreenWeb::Options pageOptions;
    auto side = [](double v) { return std::clamp(qCeil(v), 1, 8192); };
    pageOptions.viewport = QSize(side(spec.width), side(spec.height));
    pageOptions.loadTimeout = m_options.loadTimeout;
    auto* page = new OffscreenWeb::Page(pageOptions, this);
    m_page = page;

    const QString call = QStringLiteral("return window.korvaneRenderChart(") + QString::fromUtf8(*json)
                         + QStringLiteral(");");
    QPointer<ChartRenderer> self(this);
    QPointer<OffscreenWeb::Page> target(page);
    // A failed or cut-off load is treated like a finished one.
    page->load(pageHtml(*d3, *drawing), [self, target, call](bool) {
        if (!self || !target || self->m_page != target)
            return;
        target->runAsync(call, self->m_options.drawTimeout, [self, target](std::optional<QVariant> value) {
            if (!self || self->m_page != target)
                return;
            std::optional<QString> svg;
            if (value && value->typeId() == QMetaType::QString
                && value->toString().startsWith(QLatin1String("<svg")))
                svg = value->toString();
            self->finish(std::move(svg));
        });
    });
}

void ChartRenderer::finish(std::optional<QString> svg)
{
    // The page is inside one of its own callbacks here: it goes once that
    // has returned.
    if (m_page)
        m_page->deleteLater();
    m_page = nullptr;
    if (auto done = std::exchange(m_done, nullptr))
        done(std::move(svg));
}
