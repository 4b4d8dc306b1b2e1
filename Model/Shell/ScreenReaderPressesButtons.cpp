#include "Model/Shell/ScreenReaderPressesButtons.h"

#include "Model/Shell/AccessibleObject.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QQuickItem>

namespace {

// How many receivers `signal` of `object` has, the handlers QML binds to it
// counted (QObject keeps this to itself and to its subclasses; a member
// pointer taken through one is a QObject's).
int receiversOf(const QObject* object, const char* signal)
{
    struct Peek : QObject {
        static int count(const QObject* o, const char* s) { return (o->*(&Peek::receivers))(s); }
    };
    return Peek::count(object, signal);
}

// Clicks one stock button when its Accessible object is asked to press (or,
// while it can be checked, to toggle) and nothing else answers that. It
// lives as long as that object, a child of it.
class ButtonPresser : public QObject {
    Q_OBJECT
public:
    ButtonPresser(QQuickItem* button, QObject* accessible)
        : QObject(accessible)
        , m_button(button)
        , m_accessible(accessible)
    {
        connect(accessible, SIGNAL(pressAction()), this, SLOT(press()));
        connect(button, SIGNAL(checkableChanged()), this, SLOT(followCheckable()));
        followCheckable();
    }

private slots:
    void press() { clickUnlessAnswered(SIGNAL(pressAction())); }
    void toggle() { clickUnlessAnswered(SIGNAL(toggleAction())); }

    // The toggle is offered only on a button that can be checked (an action
    // listened for is one the accessibility lists).
    void followCheckable()
    {
        const bool checkable = m_button && m_button->property("checkable").toBool();
        if (checkable == m_toggling)
            return;
        m_toggling = checkable;
        if (checkable)
            connect(m_accessible, SIGNAL(toggleAction()), this, SLOT(toggle()));
        else
            disconnect(m_accessible, SIGNAL(toggleAction()), this, SLOT(toggle()));
    }

private:
    void clickUnlessAnswered(const char* action)
    {
        // The button's own Accessible.on…Action handler answers alone.
        if (receiversOf(m_accessible, action) > 1)
            return;
        const QPointer<QQuickItem> button = m_button;
        if (!button || !button->isEnabled() || !button->isVisible())
            return;
        // A stock button's click, as Space on it makes one: pressed, then on
        // the release the next check state, released() and clicked() (or its
        // action triggered). (What the press does may delete the button, and
        // this with it: nothing of this is read after it.)
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(button, &down);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        if (button)
            QCoreApplication::sendEvent(button, &up);
    }

    QPointer<QQuickItem> m_button;
    QObject* m_accessible;
    bool m_toggling = false;
};

// Asked before Qt Quick's own factory for each object's interface: gives a
// stock button its presser and leaves the interface to Qt Quick. (An item
// without an Accessible object gets no interface from Qt Quick either, so a
// later question comes here again.)
QAccessibleInterface* pressingFactory(const QString&, QObject* object)
{
    if (!object || !object->inherits("QQuickAbstractButton"))
        return nullptr;
    QObject* accessible = accessibleObjectOf(object);
    if (accessible && !accessible->findChild<ButtonPresser*>(QString(), Qt::FindDirectChildrenOnly))
        new ButtonPresser(static_cast<QQuickItem*>(object), accessible);
    return nullptr;
}

} // namespace

namespace ScreenReaderPressesButtons {

void watch()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(pressingFactory);
}

} // namespace ScreenReaderPressesButtons

#include "ScreenReaderPressesButtons.moc"
