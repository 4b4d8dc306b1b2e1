/*
 * Turns symbol names into tinted images. A name is looked up in a JSON map to get an icon name,
 * then an SVG resource whose text is edited for colour and stroke before it is rasterised. The QML
 * image provider parses its id into those same arguments and calls the same render function, so
 * both routes draw alike. The map and the set of reported names are shared by all callers and last
 * for the whole process.
 */
#include "Model/Shell/Symbols.h"

#include "Platform/Log.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QSvgRenderer>
#include <QUrlQuery>

namespace {

const QHash<QString, QString>& symbolMap()
{
    // The first caller fills the map. If the resource cannot be opened, it stays empty for the
    // rest of the process. Keys that start with an underscore are skipped, and a value that is not
    // a string becomes an empty one, which fileFor treats as unknown.
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        QFile f(QStringLiteral(":/Korvane/symbols/symbols.json"));
        if (!f.open(QIODevice::ReadOnly))
            return m;
        const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!it.key().startsWith(QLatin1Char('_')))
                m.insert(it.key(), it.value().toString());
        return m;
    }();
    return map;
}

void reportUnknownOnce(const QString& name)
{
    // Qt Quick may call an image provider from a loader thread, so the shared set needs the lock.
    static QMutex mutex;
    static QSet<QString> seen;
    QMutexLocker lock(&mutex);
    if (seen.contains(name))
        return;
    seen.insert(name);
    Log::write(QStringLiteral("Symbol not bundled: %1").arg(name));
}

} // namespace

namespace Symbols {

QString fileFor(const QString& name)
{
    const QString icon = symbolMap().value(name);
    if (icon.isEmpty())
        return {};
    const QString path = QStringLiteral(":/Korvane/symbols/%1.svg").arg(icon);
    return QFile::exists(path) ? path : QString();
}

bool bundled()
{
    return !symbolMap().isEmpty() && !fileFor(QStringLiteral("magnifyingglass")).isEmpty();
}

QImage render(const QString& name, const QColor& color, const QSize& size, double weight)
{
    const QString path = fileFor(name);
    if (path.isEmpty() || size.isEmpty()) {
        if (path.isEmpty() && !name.isEmpty())
            reportUnknownOnce(name);
        return {};
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString svg = QString::fromUtf8(f.readAll());
    // The set draws with currentColor at stroke width 2; tint and weight it.
    svg.replace(QStringLiteral("currentColor"), color.name(QColor::HexRgb));
    static const QRegularExpression strokeWidth(QStringLiteral("stroke-width=\"([0-9.]+)\""));
    // The width in the file is replaced, not multiplied: weight 1.5 writes 3 whatever number stood
    // there.
    svg.replace(strokeWidth, QStringLiteral("stroke-width=\"%1\"").arg(2.0 * weight));
    QSvgRenderer renderer(svg.toUtf8());
    if (!renderer.isValid())
        return {};
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The hex colour written into the SVG carries no alpha, so the alpha is applied here through
    // the painter.
    p.setOpacity(color.alphaF());
    renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
    return img;
}

} // namespace Symbols

SymbolImageProvider::SymbolImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QImage SymbolImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    const int q = id.indexOf(QLatin1Char('?'));
    const QString name = q < 0 ? id : id.left(q);
    const QUrlQuery query(q < 0 ? QString() : id.mid(q + 1));
    // Colours come without their "#", which would start a URL fragment.
    QString colorText = query.queryItemValue(QStringLiteral("color"), QUrl::FullyDecoded);
    if (!colorText.startsWith(QLatin1Char('#')))
        colorText.prepend(QLatin1Char('#'));
    QColor color(colorText);
    if (!color.isValid())
        color = Qt::black;
    bool ok = false;
    double weight = query.queryItemValue(QStringLiteral("weight")).toDouble(&ok);
    if (!ok || weight <= 0)
        weight = 1.0;
    // A request may fix one side only: 32 by 0 becomes 32 by 32, and no size at all becomes 24 by
    // 24.
    QSize want = requestedSize;
    if (want.width() <= 0 && want.height() <= 0)
        want = QSize(24, 24);
    else if (want.width() <= 0)
        want.setWidth(want.height());
    else if (want.height() <= 0)
        want.setHeight(want.width());
    QImage img = Symbols::render(name, color, want, weight);
    // Qt Quick reports a null image as a load error, so a failed render becomes a blank image of
    // the wanted size.
    if (img.isNull()) {
        img = QImage(want, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
    }
    if (size)
        *size = img.size();
    return img;
}
