#include "Model/Studio/StudioImageItem.h"

#include <QPainter>

StudioImageItem::StudioImageItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void StudioImageItem::setImage(const QImage& image)
{
    m_image = image;
    Q_EMIT imageChanged();
    update();
}

void StudioImageItem::paint(QPainter* painter)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    // Scale to fill the frame's width (or height, whichever needs more) and
    // keep the top left.
    const double scale = std::max(width() / m_image.width(), height() / m_image.height());
    const QRectF source(0, 0, width() / scale, height() / scale);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(0, 0, width(), height()), m_image, source);
}
