// The top bar's two menus, "Menu" (the screens, on a narrow window) and
// "More": one is open at a time, however each was opened (keys, pointer or a
// screen reader's press, which leaves the keys where they were and puts no
// menu away by itself), and the keys are in the one that came, which gives
// them back to its own button as it goes.
#include "tests/Shell/DrawnPanelFixture.h"

#include "tests/support/WaitUntil.h"

#include <QAccessible>
#include <QTest>

namespace {

class BarMenusTest : public DrawnPanelTest {
protected:
    QObject* menu(const QString& name) { return window()->findChild<QObject*>(name); }
    static bool opened(QObject* menu) { return menu->property("opened").toBool(); }
    static bool shown(QObject* menu) { return menu->property("visible").toBool(); }
    // Whether the keys are inside that menu's own frame.
    bool keysIn(QObject* menu)
    {
        auto* content = menu->property("contentItem").value<QQuickItem*>();
        QQuickItem* frame = content ? content->parentItem() : nullptr;
        return frame && frame->isAncestorOf(window()->activeFocusItem());
    }
    // The bar's button heard as `name` (a menu button), with the keys.
    void keysOn(const QString& name)
    {
        QAccessibleInterface* iface = heardLast(QAccessible::ButtonMenu, name);
        auto* it = iface ? qobject_cast<QQuickItem*>(iface->object()) : nullptr;
        ASSERT_TRUE(it) << name.toStdString();
        it->forceActiveFocus(Qt::TabFocusReason);
        settle(50);
    }
};

} // namespace

TEST_F(BarMenusTest, OneOfTheBarsMenusIsOpenAtATime)
{
    enum class Way { keys, pointer, reader };
    struct Case {
        const char* what;
        QString first, second; // the buttons, in the order they are worked
        Way firstWay, secondWay;
    };
    const std::vector<Case> cases{
        {"More pressed by a screen reader over Menu opened by keys", "Menu", "More", Way::keys, Way::reader},
        {"More pressed by a screen reader over Menu opened by the pointer", "Menu", "More", Way::pointer,
         Way::reader},
        {"More pressed by a screen reader over Menu it opened", "Menu", "More", Way::reader, Way::reader},
        {"Menu pressed by a screen reader over More opened by keys", "More", "Menu", Way::keys, Way::reader},
        {"Menu pressed by a screen reader over More it opened", "More", "Menu", Way::reader, Way::reader},
        {"More clicked over Menu opened by keys", "Menu", "More", Way::keys, Way::pointer},
        {"Menu clicked over More a screen reader opened", "More", "Menu", Way::reader, Way::pointer},
    };
    for (const QString& scheme : kSchemes) {
        SCOPED_TRACE(scheme.toStdString());
        QQuickWindow* w = openOnScreen("home", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        w->resize(1180, 800); // narrow enough for the bar's "Menu"
        settle(300);
        readerComes();
        const QHash<QString, QObject*> menus{{"Menu", menu("navMenu")}, {"More", menu("moreMenu")}};
        ASSERT_TRUE(menus["Menu"] && menus["More"]);
        const auto work = [&](const QString& button, Way way) {
            switch (way) {
            case Way::keys:
                keysOn(button);
                pressKey(Qt::Key_Return);
                break;
            case Way::pointer: click(QAccessible::ButtonMenu, button); break;
            case Way::reader: press(QAccessible::ButtonMenu, button); break;
            }
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            QObject* first = menus[c.first];
            QObject* second = menus[c.second];
            work(c.first, c.firstWay);
            ASSERT_TRUE(waitUntil([&] { return opened(first); }));
            settle(100);
            work(c.second, c.secondWay);
            ASSERT_TRUE(waitUntil([&] { return opened(second); }));
            settle(300);
            EXPECT_FALSE(shown(first)) << c.first.toStdString() << "'s menu is still up under "
                                       << c.second.toStdString() << "'s";
            EXPECT_TRUE(keysIn(second)) << "the keys are on " << keysName().toStdString();
            EXPECT_EQ(state->shell()->moreMenuOpen(), c.second == "More");
            if (c.secondWay == Way::reader)
                shot(w, QString("bar-menus-%1-over-%2-%3").arg(c.second, c.first, scheme));
            // Put away, the menu gives the keys to its own button where the
            // keys or a press opened it; a click moved no keys, and they go
            // back out of the menus to the bar.
            pressKey(Qt::Key_Escape);
            ASSERT_TRUE(waitUntil([&] { return !shown(second); }));
            settle(300);
            EXPECT_FALSE(shown(first));
            EXPECT_FALSE(keysIn(first) || keysIn(second));
            if (c.secondWay == Way::pointer)
                EXPECT_TRUE(item("topNav")->isAncestorOf(window()->activeFocusItem())) << keysName().toStdString();
            else
                EXPECT_EQ(keysName(), c.second);
        }
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}
