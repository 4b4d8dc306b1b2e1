#include "Model/Thumbnails/ThumbnailItem.h"

#include "Model/Thumbnails/ThumbnailCache.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {
QString fullNumber(double v)
{
    QString s = QString::number(v, 'g', 17);
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')))
        s += QStringLiteral(".0");
    return s;
}
} // namespace

ThumbnailItem::ThumbnailItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

#define KORVANE_SETTER(name, member)   \
    if (member == v)                   \
        return;                        \
    member = v;                        \
    emit requestChanged();             \
    keyMaybeChanged();

void ThumbnailItem::setPath(const QString& v) { KORVANE_SETTER(path, m_path) }
void ThumbnailItem::setMtime(double v) { KORVANE_SETTER(mtime, m_mtime) }
void ThumbnailItem::setFileSize(qint64 v) { KORVANE_SETTER(fileSize, m_size) }
void ThumbnailItem::setPixel(double v) { KORVANE_SETTER(pixel, m_pixel) }
void ThumbnailItem::setPreferApplicationIcon(bool v) { KORVANE_SETTER(prefer, m_prefer) }
void ThumbnailItem::setActive(bool v) { KORVANE_SETTER(active, m_active) }
void ThumbnailItem::setOnce(bool v) { KORVANE_SETTER(once, m_once) }
#undef KORVANE_SETTER

void ThumbnailItem::setCrop(bool v)
{
    if (m_crop == v)
        return;
    m_crop = v;
    emit cropChanged();
    update();
}

void ThumbnailItem::setRadius(qreal v)
{
    if (qFuzzyCompare(m_radius, v))
        return;
    m_radius = v;
    emit cropChanged();
    update();
}

QString ThumbnailItem::requestKey() const
{
    return QStringList{m_path, fullNumber(m_mtime), QString::number(m_size), fullNumber(m_pixel),
                       m_prefer ? QStringLiteral("true") : QStringLiteral("false")}
        .join(QLatin1Char('|'));
}

void ThumbnailItem::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    load();
}

bool ThumbnailItem::askedForThisFile() const
{
    return m_once && m_tried && m_path == m_askedPath;
}

void ThumbnailItem::keyMaybeChanged()
{
    if (!isComponentComplete())
        return;
    if (askedForThisFile())
        return;
    if (requestKey() != m_activeRequestKey)
        load();
}

void ThumbnailItem::clearImage()
{
    if (m_image.isNull())
        return;
    m_image = QImage();
    emit imageChanged();
    update();
}

void ThumbnailItem::load()
{
    if (!m_active || m_path.isEmpty()) {
        // A reused row that now asks for nothing shows nothing of its last file.
        m_activeRequestKey.clear();
        clearImage();
        return;
    }
    if (askedForThisFile())
        return;
    const QString key = requestKey();
    m_activeRequestKey = key;
    m_askedPath = m_path;
    clearImage();
    if (!m_tried) {
        m_tried = true;
        emit triedChanged();
    }
    ThumbnailCache* cache = m_cache ? m_cache : &ThumbnailCache::shared();
    QPointer<ThumbnailItem> self(this);
    cache->request(
        m_path, m_mtime, m_size, m_pixel, m_prefer,
        [self, key](const QImage& img) {
            if (!self || self->m_activeRequestKey != key)
                return;
            self->m_image = img;
            emit self->imageChanged();
            self->update();
        },
        this);
}

void ThumbnailItem::paint(QPainter* painter)
{
    if (m_image.isNull())
        return;
    const QSizeF box = size();
    const QSizeF img = m_image.size();
    QSizeF target = img.scaled(box, m_crop ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    QRectF r(QPointF((box.width() - target.width()) / 2, (box.height() - target.height()) / 2), target);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setRenderHint(QPainter::Antialiasing);
    if (m_radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(m_crop ? QRectF(QPointF(0, 0), box) : r, m_radius, m_radius);
        painter->setClipPath(clip);
    } else if (m_crop) {
        painter->setClipRect(QRectF(QPointF(0, 0), box));
    }
    painter->drawImage(r, m_image);
}
