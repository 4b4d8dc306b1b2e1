// The Glacierize tree: how unit labels become folders and leaves, the states
// inner nodes show, where every card and link lands, and the card details
// (marks, tints, the size line, the progress bar's least width).
#include "Model/Drive/GlacierizeTreeLayout.h"

#include "tests/support/QtPrinters.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace GlacierizeTreeLayout;

namespace {

Unit unit(const QString& id, const QString& status = "pending", qint64 bytes = 0, double frac = 0)
{
    return Unit{id, bytes, status, frac};
}

// "depth:name" of every placed card, in placing order.
QStringList cards(const Layout& l)
{
    QStringList out;
    for (const Placed& p : l.nodes)
        out << QString::number(p.depth) + ":" + p.name;
    return out;
}

const Placed& named(const Layout& l, const QString& name)
{
    for (const Placed& p : l.nodes)
        if (p.name == name)
            return p;
    static Placed none;
    ADD_FAILURE() << "no card " << name.toStdString();
    return none;
}

TEST(GlacierizeTreeLayoutTest, LabelsBecomeFoldersAndLooseFileLeaves)
{
    struct Case {
        const char* what;
        QList<Unit> units;
        QString drive;
        QStringList cards;
    };
    const Case cases[] = {
        {"the root's loose files", {unit("Files")}, "Backup", {"1:loose files", "0:Backup"}},
        {"no drive chosen", {unit("Files")}, "", {"1:loose files", "0:Drive"}},
        {"a split folder keeps planning order",
         {unit("Photos · files"), unit("Photos__2019"), unit("Photos__2020")},
         "Backup",
         {"2:loose files", "2:2019", "2:2020", "1:Photos", "0:Backup"}},
        {"two levels down",
         {unit("Files"), unit("Photos__2019__Trip"), unit("Photos__2019 · files"), unit("Music")},
         "Backup",
         {"1:loose files", "3:Trip", "3:loose files", "2:2019", "1:Photos", "1:Music", "0:Backup"}},
        {"a folder named with \"__\" shows as two levels", {unit("a__b")}, "D", {"2:b", "1:a", "0:D"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cards(layout(c.units, c.drive)), c.cards) << c.what;

    // Ids: the "__"-joined path of a folder, a unit's own label.
    const Layout l = layout({unit("Photos__2019 · files"), unit("Photos__2019__Trip")}, "D");
    EXPECT_EQ(named(l, "2019").id, "Photos__2019");
    EXPECT_EQ(named(l, "loose files").id, "Photos__2019 · files");
    EXPECT_TRUE(named(l, "loose files").isUnit);
    EXPECT_FALSE(named(l, "2019").isUnit);
    EXPECT_EQ(named(l, "D").id, "");
}

TEST(GlacierizeTreeLayoutTest, InnerNodesShowTheMostPressingChildState)
{
    struct Case {
        QStringList children;
        QString shown;
    };
    const Case cases[] = {
        {{"done", "archiving", "failed"}, "archiving"},
        {{"done", "pending", "failed"}, "pending"},
        {{"done", "failed", "done"}, "failed"},
        {{"done", "done"}, "done"},
    };
    for (const Case& c : cases) {
        QList<Unit> units;
        for (int i = 0; i < c.children.size(); ++i)
            units << unit(QString("Photos__%1").arg(2019 + i), c.children[i]);
        const Layout l = layout(units, "D");
        EXPECT_EQ(named(l, "Photos").status, c.shown) << c.children.join(",").toStdString();
        EXPECT_EQ(named(l, "D").status, c.shown);
    }
    // A folder unit keeps its own state even when it also holds others.
    const Layout own = layout({unit("Photos", "done"), unit("Photos__2019", "archiving")}, "D");
    EXPECT_EQ(named(own, "Photos").status, "done");
    // The root of an empty run stays pending.
    EXPECT_EQ(named(layout({}, "D"), "D").status, "pending");
}

TEST(GlacierizeTreeLayoutTest, PlacesLeavesInRowsAndCentresParents)
{
    // Three leaves down to depth 2.
    const Layout l = layout({unit("Photos · files"), unit("Photos__2019"), unit("Music")}, "Backup");
    EXPECT_EQ(l.size, QSizeF(14 + 2 * 230 + 188 + 14, 28 + 3 * 40)); // 676 × 148
    EXPECT_EQ(named(l, "loose files").x, 14 + 2 * 230);
    EXPECT_EQ(named(l, "loose files").y, 14 + 16);
    EXPECT_EQ(named(l, "2019").y, 14 + 40 + 16);
    EXPECT_EQ(named(l, "Music").y, 14 + 80 + 16);
    EXPECT_EQ(named(l, "Music").x, 14 + 230);
    // Inner nodes sit between their first and last child.
    EXPECT_EQ(named(l, "Photos").y, (30 + 70) / 2.0);
    EXPECT_EQ(named(l, "Backup").y, (50 + 110) / 2.0);
    EXPECT_EQ(named(l, "Backup").x, 14);

    // One link per child, right edge of the parent to the child's left edge.
    ASSERT_EQ(l.links.size(), 4);
    const Link& first = l.links[0]; // Photos → loose files
    EXPECT_EQ(first.x1, 14 + 230 + 188);
    EXPECT_EQ(first.y1, 50);
    EXPECT_EQ(first.x2, 14 + 2 * 230);
    EXPECT_EQ(first.y2, 30);
    const Link& last = l.links[3]; // Backup → Music
    EXPECT_EQ(last.x1, 14 + 188);
    EXPECT_EQ(last.y1, 80);
    EXPECT_EQ(last.y2, 110);

    // A lone root is at least 80 high and one card wide.
    EXPECT_EQ(layout({}, "D").size, QSizeF(188 + 28, 80));
}

TEST(GlacierizeTreeLayoutTest, CardsShowStateSizeAndAtLeastAThinBar)
{
    struct Case {
        QString status;
        bool isUnit;
        QString mark, tint;
    };
    const Case cases[] = {
        {"pending", false, "folder.fill", "fgFaint"},
        {"pending", true, "doc.zipper", "fgFaint"},
        {"archiving", true, "spinner", "aurora"},
        {"done", false, "snowflake", "aurora"},
        {"failed", true, "exclamationmark.triangle.fill", "signal"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(markFor(c.status, c.isUnit), c.mark) << c.status.toStdString();
        EXPECT_EQ(tintFor(c.status), c.tint) << c.status.toStdString();
    }
    EXPECT_EQ(barWidth(0.01, 182), 3);
    EXPECT_EQ(barWidth(0.5, 182), 91);
    EXPECT_EQ(barWidth(2, 182), 182);

    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QVariantList published{
        QVariantMap{{"id", "Photos"}, {"bytes", 0}, {"status", "pending"}, {"frac", 0.0}},
        QVariantMap{{"id", "Music"}, {"bytes", 2'000'000}, {"status", "archiving"}, {"frac", 0.4}},
    };
    const QVariantList nodes = toVariant(layout(unitsFrom(published), "D")).value("nodes").toList();
    ASSERT_EQ(nodes.size(), 3);
    const QVariantMap photos = nodes[0].toMap(), music = nodes[1].toMap();
    EXPECT_EQ(photos.value("sizeText"), ""); // not measured yet
    EXPECT_FALSE(photos.value("showBar").toBool());
    EXPECT_EQ(music.value("sizeText"), "2.0 MB");
    EXPECT_TRUE(music.value("showBar").toBool());
    EXPECT_EQ(music.value("key"), "Music/Music");
    EXPECT_EQ(nodes[2].toMap().value("status"), "archiving");
    EXPECT_FALSE(nodes[2].toMap().value("showBar").toBool()); // the drive has no bar of its own
    QLocale::setDefault(saved);
}

} // namespace
