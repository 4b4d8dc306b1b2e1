// The tag chip rows: fixed rows of three read-only tags or two removable
// chips, whatever the tags' length, and the remove mark's report.
#include "Model/Shell/ShellKit.h"
#include "tests/support/QmlModule.h"
#include "tests/support/QuickItems.h"
#include "tests/support/TempHome.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Searches depth first, with a parent before its children, so the result follows the order of the
// child items. The start item itself may match, and the search goes on below a match. A null start
// gives an empty list.
QList<QQuickItem*> itemsNamed(QQuickItem* from, const QString& prefix)
{
    QList<QQuickItem*> out;
    if (!from)
        return out;
    if (from->objectName().startsWith(prefix))
        out << from;
    for (QQuickItem* c : from->childItems())
        out << itemsNamed(c, prefix);
    return out;
}

// The chips of each shown row, by their names, top to bottom.
QList<QStringList> rowsOf(QQuickItem* flow, const QString& chipPrefix)
{
    QList<QStringList> rows;
    for (QQuickItem* row : flow->childItems()) {
        QStringList chips;
        for (QQuickItem* chip : itemsNamed(row, chipPrefix))
            chips << chip->objectName().mid(chipPrefix.size());
        // A child that holds no chip adds no row, so helper items among the children do not
        // disturb the comparison.
        if (!chips.isEmpty())
            rows << chips;
    }
    return rows;
}

class TagChipRows : public ::testing::Test {
protected:
    // Each call replaces both the engine and the item, so a pointer from an earlier call is dead
    // once the next one returns. Tests finish their checks on one item before they make another.
    QQuickItem* make(const QByteArray& qml)
    {
        engine = std::make_unique<QQmlEngine>();
        useKorvaneModules(*engine);
        QQmlComponent component(engine.get());
        component.setData("import Korvane.Theme\n" + qml, QUrl::fromLocalFile(home.root() + "/TestHost.qml"));
        item.reset(qobject_cast<QQuickItem*>(component.create()));
        EXPECT_TRUE(item) << component.errorString().toStdString();
        return item.get();
    }
    void TearDown() override
    {
        // The item is taken out of its visual parent and deleted while the engine that created it
        // is still alive.
        if (item)
            item->setParentItem(nullptr);
        item.reset();
        engine.reset();
    }
    TempHome home;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickItem> item;
};

TEST(TagChipRowsSplit, RowsHoldAFixedNumberInOrder)
{
    ShellKit kit;
    const QStringList five{"a", "b", "c", "d", "e"};
    const auto sizes = [&](int perRow) {
        QList<int> out;
        for (const QVariant& row : kit.chunked(five, perRow))
            out << row.toStringList().size();
        return out;
    };
    EXPECT_EQ(sizes(2), (QList<int>{2, 2, 1}));
    EXPECT_EQ(sizes(3), (QList<int>{3, 2}));
    EXPECT_EQ(kit.chunked({"only"}, 3).size(), 1);
    // An empty list gives no rows at all, rather than one empty row.
    EXPECT_TRUE(kit.chunked({}, 2).isEmpty());
    EXPECT_EQ(kit.chunked(five, 3).at(1).toStringList(), (QStringList{"d", "e"}));
}

TEST_F(TagChipRows, TagsFillRowsOfThreeAndChipsRowsOfTwo)
{
    QQuickItem* tags = make("import QtQuick\nFlowTags { tags: ['Paris', 'an invoice with a very long name', 'c', 'd', 'e'] }\n");
    ASSERT_TRUE(tags);
    EXPECT_EQ(rowsOf(tags, "tag:"), (QList<QStringList>{{"Paris", "an invoice with a very long name", "c"}, {"d", "e"}}));

    QQuickItem* chips = make("import QtQuick\nFlowChips { tags: ['a', 'b', 'c', 'd', 'e'] }\n");
    ASSERT_TRUE(chips);
    EXPECT_EQ(rowsOf(chips, "chip:"), (QList<QStringList>{{"a", "b"}, {"c", "d"}, {"e"}}));

    // Given a width, a row of long tags stays inside it, each shortened.
    QQuickItem* narrow = make("import QtQuick\nFlowTags { width: 240; tags: ['quarterly harbour budget review', "
                              "'the port authority of Rotterdam', 'invoice'] }\n");
    ASSERT_TRUE(narrow);
    for (const QString& tag : {QString("quarterly harbour budget review"), QString("the port authority of Rotterdam"),
                               QString("invoice")}) {
        QQuickItem* chip = findItem(narrow, "tag:" + tag);
        ASSERT_TRUE(chip);
        // The chips sit inside nested rows, so each rectangle is mapped into the outer item before
        // it is compared with the width of 240; the half pixel above that allows for rounding.
        const QRectF r = chip->mapRectToItem(narrow, QRectF(0, 0, chip->width(), chip->height()));
        EXPECT_GE(r.left(), 0) << tag.toStdString();
        EXPECT_LE(r.right(), 240.5) << tag.toStdString();
    }
    // Equal actual and implicit widths mean that the short tag was not squeezed along with the
    // long ones.
    EXPECT_EQ(findItem(narrow, "tag:invoice")->width(), findItem(narrow, "tag:invoice")->implicitWidth())
        << "a short tag keeps its size";

    QQuickItem* none = make("import QtQuick\nFlowTags { tags: [] }\n");
    ASSERT_TRUE(none);
    // Without tags the item hides and asks for no height, so it leaves no gap in a surrounding
    // layout.
    EXPECT_FALSE(none->isVisible());
    EXPECT_EQ(none->implicitHeight(), 0);
}

TEST_F(TagChipRows, RemoveReportsTheChipsTextAndLeavesTheListToTheCaller)
{
    QQuickItem* chips = make("import QtQuick\nFlowChips { tags: ['one', 'two', 'three'] }\n");
    ASSERT_TRUE(chips);
    QQuickWindow window;
    window.resize(300, 120);
    // Mouse events reach an item only through a window, so the chips are moved into one and the
    // test waits until it is exposed before clicking.
    chips->setParentItem(window.contentItem());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy removed(chips, SIGNAL(remove(QString)));
    // value(0) gives null on an empty list, which the ASSERT then reports, where at(0) would be
    // out of range.
    QQuickItem* mark = itemsNamed(chips, "remove:three").value(0);
    ASSERT_TRUE(mark);
    QTest::mouseClick(&window, Qt::LeftButton, {}, mark->mapToScene(QPointF(mark->width() / 2, mark->height() / 2)).toPoint());
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed.at(0).at(0).toString(), "three");
    // The chip only reports: "three" is still in the list after the click, and taking it out is
    // left to whoever handles the signal.
    EXPECT_EQ(chips->property("tags").toStringList(), (QStringList{"one", "two", "three"}));
}

} // namespace
