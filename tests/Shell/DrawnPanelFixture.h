// The main window with Qt's drawn file and folder panels in it, as a screen
// reader hears them: controls found in the accessibility tree by role and
// name, clicked at their middle as drawn or pressed as Qt's AT-SPI bridge
// hands a press on.
#pragma once

#include "tests/Shell/ShellWindowFixture.h"

#include <QAccessible>
#include <QTest>

class DrawnPanelTest : public ShellWindowTest {
protected:
    // Tells Qt Quick's controls made so far that a screen reader runs, as the
    // AT-SPI bridge does when one starts. (Without a bridge, as here, a
    // control made later, such as those of a panel Qt draws as it first
    // shows, is told only by the next call.)
    void readerComes()
    {
        QAccessible::setActive(true);
        settle(50);
    }

    // What a screen reader calls an object of the tree. Qt's stock controls
    // (those the panels are made of) take their names from what they show
    // only while an accessibility bridge runs, and the tests' offscreen
    // windows have none: for those, what they show stands in (a button's
    // text, a folder's, a filter box's, a dialog's title), as the bridge
    // would name them.
    static QString heardName(QAccessibleInterface* iface)
    {
        const QString name = iface->text(QAccessible::Name);
        QObject* o = iface->object();
        if (!name.isEmpty() || !o)
            return name;
        if (iface->role() == QAccessible::Dialog && o->parent())
            return o->parent()->property("title").toString();
        // A folder's row says the name it shows first.
        if (iface->role() == QAccessible::ListItem && iface->childCount() > 0)
            return iface->child(0)->text(QAccessible::Name);
        if (iface->role() == QAccessible::ComboBox)
            return o->property("displayText").toString();
        return o->property("text").toString();
    }
    // The name of the control with the keys, as heardName says it.
    QString keysHeardName()
    {
        QQuickItem* at = window()->activeFocusItem();
        QAccessibleInterface* iface = at ? QAccessible::queryAccessibleInterface(at) : nullptr;
        return iface ? heardName(iface) : QString();
    }
    // The last shown object of the tree with this role and name: a panel's
    // own controls come after the screen under it, which may carry the same
    // names ("Cancel", a folder's).
    QAccessibleInterface* heardLast(QAccessible::Role role, const QString& name)
    {
        QAccessibleInterface* found = nullptr;
        forEachShownAccessible(QAccessible::queryAccessibleInterface(window()), [&](QAccessibleInterface* iface) {
            if (iface->role() == role && heardName(iface) == name)
                found = iface;
        });
        return found;
    }
    // A click with the pointer at the middle of that control, as drawn; what
    // was heard instead when nothing is.
    void click(QAccessible::Role role, const QString& name)
    {
        QAccessibleInterface* iface = heardLast(role, name);
        auto* it = iface ? qobject_cast<QQuickItem*>(iface->object()) : nullptr;
        if (!it) {
            QStringList seen;
            forEachShownAccessible(QAccessible::queryAccessibleInterface(window()), [&](QAccessibleInterface* i) {
                seen << QString::number(i->role(), 16) + ":" + heardName(i);
            });
            ADD_FAILURE() << "nothing heard as " << name.toStdString() << " in " << seen.join(" | ").toStdString();
            return;
        }
        QTest::mouseClick(window(), Qt::LeftButton, {}, it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint());
        settle(300);
    }
    // A screen reader's press on that control.
    void press(QAccessible::Role role, const QString& name)
    {
        QAccessibleInterface* iface = heardLast(role, name);
        ASSERT_TRUE(iface && iface->actionInterface()) << "nothing to press heard as " << name.toStdString();
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        settle(300);
    }
};
