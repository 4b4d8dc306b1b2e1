// Qt Quick containers for the two wrapping layouts (`FlexWrap`, `FlexChips`):
// they place their visible children at their implicit sizes by the rules in
// FlowLayout.h and report the size those rules ask for as their implicit size.
#pragma once

#include <QtQml/qqmlregistration.h>
#include "Model/Shell/FlowLayout.h"

#include <QQuickItem>

class FlowItemBase : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY layoutChanged)
public:
    explicit FlowItemBase(QQuickItem* parent = nullptr);
    qreal spacing() const { return m_spacing; }
    void setSpacing(qreal v);

signals:
    void layoutChanged();

protected:
    virtual FlowLayout::Result arrange(const std::vector<QSizeF>& sizes, double width) const = 0;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void updatePolish() override;
    void componentComplete() override;
    void relayout();
    qreal m_spacing = 8;

private:
    QList<QQuickItem*> laidOutChildren() const;
};

class FlexWrapItem : public FlowItemBase {
    Q_OBJECT
    QML_NAMED_ELEMENT(FlexWrap)
    Q_PROPERTY(qreal lineSpacing READ lineSpacing WRITE setLineSpacing NOTIFY layoutChanged)
public:
    using FlowItemBase::FlowItemBase;
    qreal lineSpacing() const { return m_lineSpacing; }
    void setLineSpacing(qreal v);

protected:
    FlowLayout::Result arrange(const std::vector<QSizeF>& sizes, double width) const override;

private:
    qreal m_lineSpacing = 8;
};

class FlexChipsItem : public FlowItemBase {
    Q_OBJECT
    QML_NAMED_ELEMENT(FlexChips)
public:
    using FlowItemBase::FlowItemBase;

protected:
    FlowLayout::Result arrange(const std::vector<QSizeF>& sizes, double width) const override;
};
