#include "Model/Studio/StudioPageStop.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QFocusEvent>
#include <QQuickWindow>
#include <QtQml/qqml.h>

namespace {

// What a screen reader is told of the input item: the stop's name and
// description, as a document that takes the focus. Its children are the
// page's own tree (empty while the engine's accessibility is off), as the
// engine's own object for the item has them; a part of the page that has the
// focus within that tree (a link, a text being edited) is the focus, and the
// page as a whole is this object.
class PageStopAccessible : public QAccessibleObject {
public:
    PageStopAccessible(QQuickItem* input, QQuickItem* view, StudioPageStop* stop)
        : QAccessibleObject(input), m_view(view), m_stop(stop)
    {
    }

    bool isValid() const override { return QAccessibleObject::isValid() && m_view; }
    QWindow* window() const override { return input() ? input()->window() : nullptr; }

    QAccessibleInterface* parent() const override
    {
        QAccessibleInterface* view = viewInterface();
        return view ? view->parent() : nullptr;
    }
    int childCount() const override { return page() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override { return index == 0 ? page() : nullptr; }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && child == page() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override
    {
        QAccessibleInterface* root = page();
        QAccessibleInterface* inner = root ? root->focusChild() : nullptr;
        if (inner && inner != root && inner->isValid())
            return inner;
        return const_cast<PageStopAccessible*>(this);
    }

    QString text(QAccessible::Text t) const override
    {
        if (!m_stop)
            return {};
        switch (t) {
        case QAccessible::Name:
            return m_stop->name();
        case QAccessible::Description:
            return m_stop->description();
        default:
            return {};
        }
    }
    QAccessible::Role role() const override { return QAccessible::Document; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const QQuickItem* it = input();
        s.focusable = true;
        s.focused = it && it->hasActiveFocus();
        s.invisible = !it || !it->isVisible() || !m_view || !m_view->isVisible();
        return s;
    }
    QRect rect() const override
    {
        const QQuickItem* it = input();
        if (!it || !it->window())
            return {};
        const QRectF scene = it->mapRectToScene(QRectF(0, 0, it->width(), it->height()));
        return scene.toAlignedRect().translated(it->window()->mapToGlobal(QPoint(0, 0)));
    }

private:
    QQuickItem* input() const { return static_cast<QQuickItem*>(object()); }
    QAccessibleInterface* viewInterface() const { return m_view ? QAccessible::queryAccessibleInterface(m_view) : nullptr; }
    // The page's own tree, as the engine gives it under the view, once it
    // holds anything: while the engine's accessibility is off its document
    // is empty, unnamed, and says it has the focus wherever the focus is.
    QAccessibleInterface* page() const
    {
        QAccessibleInterface* view = viewInterface();
        QAccessibleInterface* root = view && view->childCount() > 0 ? view->child(0) : nullptr;
        return root && root->isValid() && root->childCount() > 0 ? root : nullptr;
    }

    QPointer<QQuickItem> m_view;
    QPointer<StudioPageStop> m_stop;
};

bool byKeyboard(Qt::FocusReason reason) { return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason; }

// The keys left for a popup or another window, and come back as they left.
bool forAWhile(Qt::FocusReason reason) { return reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason; }

// Qt Quick puts an item in its parent's accessibility tree only once it has
// an Accessible attached, which the engine's input item has not: one is
// attached to it, of the type QML attached to `near` (a type Qt does not
// publish).
void listInTree(QQuickItem* item, QObject* near)
{
    const QObjectList around = near ? near->children() : QObjectList{};
    for (QObject* attached : around)
        if (attached->inherits("QQuickAccessibleAttached")) {
            qmlAttachedPropertiesObject(item, qmlAttachedPropertiesFunction(item, attached->metaObject()), true);
            return;
        }
}

} // namespace

StudioPageStop::StudioPageStop(QObject* parent) : QObject(parent) {}

bool StudioPageStop::isInput(const QQuickItem* item)
{
    return item && item->inherits("QtWebEngineCore::RenderWidgetHostViewQtDelegateItem");
}

void StudioPageStop::setView(QQuickItem* view)
{
    if (view == m_view)
        return;
    disconnect(m_children);
    m_view = view;
    if (m_view)
        m_children = connect(m_view, &QQuickItem::childrenChanged, this, &StudioPageStop::follow);
    follow();
    Q_EMIT viewChanged();
}

void StudioPageStop::setName(const QString& name)
{
    if (name == m_name)
        return;
    m_name = name;
    announce(QAccessible::NameChanged);
    Q_EMIT nameChanged();
}

void StudioPageStop::setDescription(const QString& description)
{
    if (description == m_description)
        return;
    m_description = description;
    announce(QAccessible::DescriptionChanged);
    Q_EMIT descriptionChanged();
}

void StudioPageStop::announce(QAccessible::Event change)
{
    if (!m_input || !QAccessible::isActive())
        return;
    QAccessibleEvent changed(m_input.data(), change);
    QAccessible::updateAccessibility(&changed);
}

void StudioPageStop::follow()
{
    QQuickItem* found = nullptr;
    if (m_view) {
        const QList<QQuickItem*> children = m_view->childItems();
        for (QQuickItem* child : children)
            if (isInput(child))
                found = child;
    }
    if (found == m_input)
        return;
    if (m_input)
        m_input->removeEventFilter(this);
    m_input = found;
    m_broughtByKeys = false;
    if (m_input) {
        m_input->installEventFilter(this);
        listInTree(m_input, m_view);
        // The engine registered its own object for the item as it made it:
        // this one takes its place (and goes with the item).
        if (QAccessibleInterface* engines = QAccessible::queryAccessibleInterface(m_input.data()))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(engines));
        QAccessible::registerAccessibleInterface(new PageStopAccessible(m_input, m_view, this));
    }
    setByKeys(m_input && m_input->hasActiveFocus() && m_broughtByKeys);
    Q_EMIT inputChanged();
}

bool StudioPageStop::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_input && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const bool in = event->type() == QEvent::FocusIn;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (!forAWhile(reason))
            m_broughtByKeys = in && byKeyboard(reason);
        setByKeys(in && m_broughtByKeys);
    }
    return QObject::eventFilter(watched, event);
}

void StudioPageStop::setByKeys(bool on)
{
    if (on == m_byKeys)
        return;
    m_byKeys = on;
    Q_EMIT byKeysChanged();
}
