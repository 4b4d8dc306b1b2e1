/*
 * Keeps a container's children in wrapping rows. Property setters, child changes, width changes
 * and completion all go through relayout(), which just requests a polish, so several changes
 * before the next frame cost one layout pass. That pass, updatePolish(), collects the visible
 * children, asks the subclass's arrange() for origins and a total size, then sets the implicit
 * size and moves the children.
 */
#include "Model/Shell/FlowItems.h"

FlowItemBase::FlowItemBase(QQuickItem* parent)
    : QQuickItem(parent)
{
}

void FlowItemBase::setSpacing(qreal v)
{
    if (qFuzzyCompare(v, m_spacing))
        return;
    m_spacing = v;
    emit layoutChanged();
    relayout();
}

void FlexWrapItem::setLineSpacing(qreal v)
{
    if (qFuzzyCompare(v, m_lineSpacing))
        return;
    m_lineSpacing = v;
    emit layoutChanged();
    relayout();
}

FlowLayout::Result FlexWrapItem::arrange(const std::vector<QSizeF>& sizes, double width) const
{
    return FlowLayout::flexWrap(sizes, m_spacing, m_lineSpacing, width);
}

FlowLayout::Result FlexChipsItem::arrange(const std::vector<QSizeF>& sizes, double width) const
{
    return FlowLayout::flexChips(sizes, m_spacing, width);
}

void FlowItemBase::relayout()
{
    // Requests made during construction are dropped, since componentComplete() makes one once the
    // properties and children are in place.
    if (isComponentComplete())
        polish();
}

void FlowItemBase::componentComplete()
{
    QQuickItem::componentComplete();
    relayout();
}

void FlowItemBase::itemChange(ItemChange change, const ItemChangeData& value)
{
    if (change == ItemChildAddedChange && value.item) {
        QQuickItem* child = value.item;
        connect(child, &QQuickItem::implicitWidthChanged, this, &FlowItemBase::relayout);
        connect(child, &QQuickItem::implicitHeightChanged, this, &FlowItemBase::relayout);
        connect(child, &QQuickItem::visibleChanged, this, &FlowItemBase::relayout);
        relayout();
    } else if (change == ItemChildRemovedChange && value.item) {
        // Drops the connections made when the child was added, so a child moved to another parent
        // no longer triggers layouts here.
        disconnect(value.item, nullptr, this, nullptr);
        relayout();
    }
    QQuickItem::itemChange(change, value);
}

void FlowItemBase::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Height is left out because rows depend on the width alone.
    if (newGeometry.width() != oldGeometry.width())
        relayout();
}

QList<QQuickItem*> FlowItemBase::laidOutChildren() const
{
    QList<QQuickItem*> out;
    for (QQuickItem* c : childItems())
        if (c->isVisible())
            out << c;
    return out;
}

void FlowItemBase::updatePolish()
{
    const QList<QQuickItem*> kids = laidOutChildren();
    std::vector<QSizeF> sizes;
    sizes.reserve(kids.size());
    for (QQuickItem* c : kids)
        sizes.emplace_back(c->implicitWidth(), c->implicitHeight());

    // Ideal size: one row as wide as it needs; height for the width we have.
    const FlowLayout::Result ideal = arrange(sizes, FlowLayout::unbounded);
    // Without a set or positive width the item takes its ideal width, which gives a single row.
    const double available = widthValid() || width() > 0 ? width() : ideal.size.width();
    const FlowLayout::Result placed = arrange(sizes, available);
    setImplicitWidth(ideal.size.width());
    setImplicitHeight(placed.size.height());

    for (int i = 0; i < kids.size(); ++i) {
        QQuickItem* c = kids[i];
        c->setPosition(placed.origins[size_t(i)]);
        c->setSize(sizes[size_t(i)]);
    }
}
