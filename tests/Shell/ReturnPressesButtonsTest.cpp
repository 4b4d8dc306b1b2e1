// Return and Enter on the focused stock button press it as Space does; a
// button that can be checked, a held key's repeats, Return with a modifier
// and a control that is not a button are left as they were.
#include "tests/support/QmlModule.h"
#include "tests/support/QuickItems.h"
#include "tests/support/TempHome.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class ReturnPressesButtonsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString scene = home.root() + "/ReturnScene.qml";
        ASSERT_TRUE(writeFile(scene, R"(
import QtQuick
import QtQuick.Controls
Column {
    width: 300; height: 300
    property int pressed: 0
    property int accepted: 0
    Button { objectName: "button"; text: "Go"; onClicked: parent.pressed++ }
    CheckBox { objectName: "box"; text: "Keep" }
    TextField { objectName: "field"; onAccepted: parent.accepted++ }
}
)"));
        // The engine is prepared before setSource, since the scene's imports are resolved while it
        // loads.
        useKorvaneModules(*view.engine());
        view.setSource(QUrl::fromLocalFile(scene));
        ASSERT_EQ(view.status(), QQuickView::Ready);
        view.show();
        settleEvents(100);
    }
    // Gives the named item keyboard focus as tabbing to it would. A missing item is recorded as a
    // failure and comes back as null.
    QQuickItem* focusOn(const char* name)
    {
        QQuickItem* item = findItem(&view, name);
        EXPECT_TRUE(item);
        if (item)
            item->forceActiveFocus(Qt::TabFocusReason);
        return item;
    }
    int count(const char* name) { return view.rootObject()->property(name).toInt(); }

    // Members are destroyed in reverse order, so the view goes before the home that holds its
    // scene file.
    TempHome home;
    QQuickView view;
};

} // namespace

TEST_F(ReturnPressesButtonsTest, ReturnAndEnterPressTheFocusedButtonOnce)
{
    focusOn("button");
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // A running total, as the counter is not reset between keys: 1, 2, 3, and still 3 after
        // Ctrl+Return.
        int pressed; // presses after this key
    };
    for (const Case& c : {Case{Qt::Key_Return, Qt::NoModifier, 1}, Case{Qt::Key_Enter, Qt::KeypadModifier, 2},
                          Case{Qt::Key_Space, Qt::NoModifier, 3}, Case{Qt::Key_Return, Qt::ControlModifier, 3}}) {
        SCOPED_TRACE(int(c.key));
        QTest::keyClick(&view, c.key, c.modifiers);
        EXPECT_EQ(count("pressed"), c.pressed);
    }

    // Held down: the repeats press nothing more.
    QTest::keyPress(&view, Qt::Key_Return);
    for (int i = 0; i < 3; ++i) {
        // The last argument marks the event as an auto-repeat, which sets it apart from a fresh
        // press. It is sent straight to the view, with no release in between.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
        QCoreApplication::sendEvent(&view, &repeat);
    }
    QTest::keyRelease(&view, Qt::Key_Return);
    // Three presses from the table plus one for the whole hold; counting the repeats too would
    // give 7.
    EXPECT_EQ(count("pressed"), 4);
}

TEST_F(ReturnPressesButtonsTest, CheckBoxesAndFieldsKeepTheirOwnReturn)
{
    QQuickItem* box = focusOn("box");
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_FALSE(box->property("checked").toBool()) << "Return ticked a check box";
    // Space ticking the box shows that it had the focus, so the unticked state after Return was
    // not just a key that went elsewhere.
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_TRUE(box->property("checked").toBool());

    focusOn("field");
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(count("accepted"), 1);
    // Each test gets a new fixture and scene, so zero means neither Return reached the button.
    EXPECT_EQ(count("pressed"), 0);
}
