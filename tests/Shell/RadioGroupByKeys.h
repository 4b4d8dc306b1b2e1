// A group of radio choices (or of tabs) as the keys find it: one Tab stop, the
// chosen choice, where the arrows, Home and End choose another and take the
// keys with it, ringed, and Tab and Shift+Tab leave the group.
#pragma once

#include "tests/Shell/ShellWindowFixture.h"
#include "tests/support/WaitUntil.h"

#include <functional>
#include <vector>

// A key pressed in a group, and the choice (as a screen reader names it) it
// leaves chosen and with the keys.
struct RadioMove {
    Qt::Key key;
    QString to;
};

class RadioGroupTest : public ShellWindowTest {
protected:
    // From the stop before the group, Tab lands on `chosen` (the item of
    // that object name); then each move. `role` is what a screen reader hears
    // of each choice (a radio button reads checked, a tab selected), `group`
    // names every choice, and `stateSays` names the one the state holds: at
    // first the one with the keys, or `heldFirst` (a choice that cannot be had).
    void walkGroup(const QString& chosen, QAccessible::Role role, const QStringList& group,
                   const std::vector<RadioMove>& moves, const std::function<QString()>& stateSays,
                   const QString& heldFirst = QString())
    {
        QQuickItem* start = shown(chosen);
        ASSERT_TRUE(start) << chosen.toStdString();
        QQuickItem* before = start->nextItemInFocusChain(false);
        ASSERT_TRUE(before);
        before->forceActiveFocus(Qt::TabFocusReason);
        settle(100);
        ASSERT_FALSE(group.contains(keysName())) << "the stop before the group is one of its choices: "
                                                 << keysName().toStdString();
        pressKey(Qt::Key_Tab);
        ASSERT_EQ(keysOn(), chosen) << "Tab lands on " << keysName().toStdString();
        const QString first = keysName();
        EXPECT_EQ(stateSays(), heldFirst.isEmpty() ? first : heldFirst);
        EXPECT_TRUE(keysRinged());

        QString at = first;
        for (const RadioMove& move : moves) {
            SCOPED_TRACE((QKeySequence(move.key).toString() + " from " + at).toStdString());
            pressKey(move.key);
            EXPECT_TRUE(waitUntil([&] { return stateSays() == move.to; }, 3000)) << stateSays().toStdString();
            settle(50);
            EXPECT_EQ(keysName(), move.to);
            EXPECT_EQ(keysHeard().first, role);
            EXPECT_TRUE(keysRinged());
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(window()->activeFocusItem());
            ASSERT_TRUE(iface);
            if (role == QAccessible::RadioButton)
                EXPECT_TRUE(iface->state().checkable && iface->state().checked);
            else
                EXPECT_TRUE(iface->state().selected);
            at = keysName();
        }

        // One stop: Tab and Shift+Tab go past the other choices, out of the
        // group, and come back to the chosen one.
        pressKey(Qt::Key_Tab);
        EXPECT_FALSE(group.contains(keysName())) << "Tab went on to " << keysName().toStdString();
        pressKey(Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(keysName(), at);
        pressKey(Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_FALSE(group.contains(keysName())) << "Shift+Tab went back to " << keysName().toStdString();
        pressKey(Qt::Key_Tab);
        EXPECT_EQ(keysName(), at);
        EXPECT_EQ(stateSays(), at);
    }
};
