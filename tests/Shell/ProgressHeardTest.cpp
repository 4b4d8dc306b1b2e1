// The progress bars as a screen reader hears them, through the accessibility
// interface alone as Qt's AT-SPI bridge reads it: the Theme's bar and a
// stock one say their value, from and to, and are followed as they move;
// one that cannot say how far it is reads as busy, without a value; the
// query strip is heard only while it runs.
#include "tests/support/HeardProgress.h"
#include "tests/support/QmlModule.h"
#include "tests/support/QuickItems.h"
#include "tests/support/TempHome.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickView>
#include <QScopeGuard>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <gtest/gtest.h>

namespace {

const char* const kProgressScene = R"(
import QtQuick
import QtQuick.Controls
import Korvane.Theme
Column {
    width: 400; height: 300
    ProgressTrack { objectName: "copying"; width: 300; value: 0.4; Accessible.name: "Copying files" }
    ProgressTrack { objectName: "counted"; width: 300; from: 0; to: 25; value: 10; Accessible.name: "Counted" }
    ProgressTrack { objectName: "waiting"; width: 300; indeterminate: true; Accessible.name: "Waiting" }
    ProgressBar { objectName: "stock"; value: 0.25; Accessible.name: "Stock" }
    QueryProgressBar { objectName: "query"; width: 300; active: true; Accessible.name: "Loading" }
    QueryProgressBar { objectName: "idleQuery"; width: 300; active: false; Accessible.name: "Idle" }
    KorvaneLoader { objectName: "importing"; width: 24; height: 24; progress: 0.3; heardAs: "Importing" }
    KorvaneLoader { objectName: "indexing"; width: 24; height: 24; heardAs: "Indexing" }
    KorvaneLoader { objectName: "picture"; width: 24; height: 24; progress: 0.2 }
}
)";

// The events Qt sends about `g_progressWatched` while a test looks.
QObject* g_progressWatched = nullptr;
QList<QAccessible::Event> g_progressTold;
void recordProgressTold(QAccessibleEvent* event)
{
    if (event->object() == g_progressWatched)
        g_progressTold << event->type();
}

class ProgressHeardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Listening starts once the scene is made, as a screen reader does.
        QAccessible::setActive(false);
        settleEvents(10);
        ASSERT_TRUE(showKorvaneScene(view, home.root(), kProgressScene));
        settleEvents(50);
        QAccessible::setActive(true);
        settleEvents(50);
    }
    void TearDown() override { QAccessible::installUpdateHandler(nullptr); }

    QQuickItem* bar(const char* name)
    {
        QQuickItem* it = findItem(&view, name);
        EXPECT_TRUE(it) << name;
        return it;
    }
    // The bar as a screen reader finds it under the window: its role and
    // name, and what it says of its progress.
    QString heard(const QString& name)
    {
        QString said = QStringLiteral("<not heard>");
        const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* iface) {
            for (int i = 0; iface && i < iface->childCount(); ++i) {
                QAccessibleInterface* child = iface->child(i);
                if (!child || child->state().invisible)
                    continue;
                if (child->role() == QAccessible::ProgressBar && child->text(QAccessible::Name) == name)
                    said = heardProgress(child);
                walk(child);
            }
        };
        walk(QAccessible::queryAccessibleInterface(&view));
        return said;
    }

    TempHome home;
    QQuickView view;
};

TEST_F(ProgressHeardTest, EachBarSaysHowFarItHasGot)
{
    struct Case {
        const char* name;
        const char* heard;
    };
    const Case cases[] = {
        {"Copying files", "0.4 from 0 to 1"},
        {"Counted", "10 from 0 to 25"},
        {"Waiting", "busy"},
        {"Stock", "0.25 from 0 to 1"},
        {"Loading", "busy"},
        {"Idle", "<not heard>"},
        {"Importing", "0.3 from 0 to 1"},
        {"Indexing", "busy"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(heard(c.name), QString::fromLatin1(c.heard)) << c.name;
    // A busy bar says so in the state AT-SPI reads as indeterminate too.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(bar("waiting"))->state().checkStateMixed);
    // A loader without a name is a picture only: the window lists no bar of it.
    const QObject* pictureBar = findItem(bar("picture"), "loaderProgress");
    ASSERT_TRUE(pictureBar);
    bool listed = false;
    const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* iface) {
        for (int i = 0; iface && i < iface->childCount(); ++i) {
            QAccessibleInterface* child = iface->child(i);
            listed = listed || (child && child->object() == pictureBar);
            walk(child);
        }
    };
    walk(QAccessible::queryAccessibleInterface(&view));
    EXPECT_FALSE(listed);
    // Nothing inside a bar is heard apart from it.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(bar("copying"))->childCount(), 0);
    // A listener cannot move it.
    QAccessibleValueInterface* value = QAccessible::queryAccessibleInterface(bar("copying"))->valueInterface();
    ASSERT_TRUE(value);
    value->setCurrentValue(0.9);
    EXPECT_DOUBLE_EQ(bar("copying")->property("value").toDouble(), 0.4);
}

TEST_F(ProgressHeardTest, AMovingBarIsFollowedAndABusyOneTellsItsChange)
{
    QQuickItem* copying = bar("copying");
    ASSERT_TRUE(copying);
    // As a screen reader listening makes it: Qt sends its events.
    QPlatformAccessibility* listening = QGuiApplicationPrivate::platformIntegration()->accessibility();
    ASSERT_TRUE(listening);
    listening->setActive(true);
    const auto restore = qScopeGuard([listening] { listening->setActive(false); });
    g_progressWatched = copying;
    g_progressTold.clear();
    QAccessible::installUpdateHandler(recordProgressTold);
    copying->setProperty("value", 0.75);
    settleEvents(20);
    EXPECT_EQ(heard("Copying files"), "0.75 from 0 to 1");
    EXPECT_TRUE(g_progressTold.contains(QAccessible::ValueChanged)) << "a screen reader is not told the bar moved";

    // Beyond its ends it says an end.
    copying->setProperty("value", 1.5);
    settleEvents(20);
    EXPECT_EQ(heard("Copying files"), "1 from 0 to 1");

    g_progressTold.clear();
    copying->setProperty("indeterminate", true);
    settleEvents(20);
    EXPECT_EQ(heard("Copying files"), "busy");
    EXPECT_TRUE(g_progressTold.contains(QAccessible::StateChanged)) << "a screen reader is not told the bar turned busy";
    copying->setProperty("indeterminate", false);
    copying->setProperty("value", 0.5);
    settleEvents(20);
    EXPECT_EQ(heard("Copying files"), "0.5 from 0 to 1");

    // A loader that is a picture only tells nothing as it moves.
    QQuickItem* picture = bar("picture");
    g_progressWatched = findItem(picture, "loaderProgress");
    ASSERT_TRUE(g_progressWatched);
    g_progressTold.clear();
    picture->setProperty("progress", 0.6);
    settleEvents(20);
    EXPECT_TRUE(g_progressTold.isEmpty()) << "an unheard loader's moves reach the screen reader";

    // The query strip: heard while it runs, gone once it stops.
    QQuickItem* query = bar("query");
    query->setProperty("active", false);
    settleEvents(20);
    EXPECT_EQ(heard("Loading"), "<not heard>");
    query->setProperty("active", true);
    settleEvents(20);
    EXPECT_EQ(heard("Loading"), "busy");
}

} // namespace

// A screen reader that listens from the start (the application started
// under it): the bars are made while it listens, and are heard the same.
TEST(ProgressHeardFromTheStartTest, BarsMadeWhileListeningSayTheirValue)
{
    QPlatformAccessibility* listening = QGuiApplicationPrivate::platformIntegration()->accessibility();
    ASSERT_TRUE(listening);
    listening->setActive(true);
    const auto restore = qScopeGuard([listening] { listening->setActive(false); });
    TempHome home;
    QQuickView view;
    ASSERT_TRUE(showKorvaneScene(view, home.root(), kProgressScene));
    settleEvents(50);
    QQuickItem* copying = findItem(&view, "copying");
    ASSERT_TRUE(copying);
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(copying);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->role(), QAccessible::ProgressBar);
    EXPECT_EQ(heardProgress(bar), "0.4 from 0 to 1");
    // And it is among what the window lists.
    bool listed = false;
    const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* iface) {
        for (int i = 0; iface && i < iface->childCount(); ++i) {
            QAccessibleInterface* child = iface->child(i);
            listed = listed || (child && child->object() == copying);
            walk(child);
        }
    };
    walk(QAccessible::queryAccessibleInterface(&view));
    EXPECT_TRUE(listed) << "the window does not list the bar";
}
