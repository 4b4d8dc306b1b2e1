// Custom type groups: the refusal table, retagging indexed files at once,
// saving and loading, and the type-group table following the list.
#include "tests/AppState/AppStateFixture.h"

#include "Model/Models/TypeGroups.h"

#include <QJsonArray>

// Adds or loads custom groups through the state object and reads the result back from three
// places: the state's own list, the file table and the saved settings. It also asks TypeGroups, a
// table shared by the whole process, which group an extension belongs to. That table outlives a
// single state object, so TearDown empties it before the next test can see the groups of this one.
class CustomGroupsTest : public AppStateTest {
protected:
    void TearDown() override
    {
        TypeGroups::setCustomGroups({});
        AppStateTest::TearDown();
    }
};

TEST_F(CustomGroupsTest, RefusalsInOrder)
{
    AppState& s = start();
    // Gives the " NOTEBOOKS " row below something to clash with; the qint64 alternative means the
    // group was added.
    ASSERT_TRUE(std::holds_alternative<qint64>(s.sources()->addCustomGroup("Notebooks", "1FE6B5", "ipynb")));
    struct Case {
        QString name, exts, message;
    };
    // The first row breaks both rules and expects the name's message, which fixes the order of the
    // checks. "images" clashes although no such custom group was added. " NOTEBOOKS " shows that
    // names are compared trimmed and without regard to case.
    const Case cases[] = {
        {"  \n ", "", "Name can't be empty."},
        {"images", "x", "A type group with that name already exists."},
        {" NOTEBOOKS ", "x", "A type group with that name already exists."},
        {"GIS", " , . \n\t", "Add at least one extension."},
        {"GIS", "", "Add at least one extension."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.sources()->addCustomGroupFromSheet(c.name, "5ABFFF", c.exts), c.message) << c.name.toStdString();
    EXPECT_EQ(s.sources()->customGroups().size(), 1);
}

TEST_F(CustomGroupsTest, AddRetagsSavesAndReloads)
{
    addFiles({fileEntry("/d/a.geojson"), fileEntry("/d/B.GeoJSON"), fileEntry("/d/c.shp"), fileEntry("/d/x.txt"),
              fileEntry("/d/q'x.o'x")});
    AppState& s = start();
    // Outer spaces, a leading dot, upper case and mixed separators go in; the stored name is
    // trimmed and the stored extensions are bare and lower case.
    const auto result = s.sources()->addCustomGroup("  GIS ", "C77DFF", ".geojson, SHP\tgeojson o'x");
    ASSERT_TRUE(std::holds_alternative<qint64>(result));
    EXPECT_EQ(std::get<qint64>(result), 3);
    EXPECT_EQ(dbText("SELECT COUNT(*) FROM file WHERE grp = 'GIS'"), "3");
    EXPECT_NE(dbText("SELECT IFNULL(grp, '') FROM file WHERE path = '/d/x.txt'"), "GIS");
    ASSERT_EQ(s.sources()->customGroups().size(), 1);
    EXPECT_EQ(s.sources()->customGroups()[0].name, "GIS");
    EXPECT_EQ(s.sources()->customGroups()[0].exts, (QStringList{"geojson", "shp", "geojson", "o'x"}));
    EXPECT_EQ(TypeGroups::group("SHP"), std::optional<QString>("GIS"));

    const QJsonArray saved = settings().object("korvane.customGroups").toArray();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].toObject().value("colorHex").toString(), "C77DFF");

    // A fresh start loads the list and hands it to the table.
    stop();
    // Without emptying the table here, the lookup at the end would pass on what the first run left
    // in it.
    TypeGroups::setCustomGroups({});
    AppState& again = start();
    ASSERT_EQ(again.sources()->customGroups().size(), 1);
    EXPECT_EQ(TypeGroups::group("geojson"), std::optional<QString>("GIS"));
}

TEST_F(CustomGroupsTest, MalformedSavedListKeepsCurrent)
{
    // The entry has a name but neither colour nor extensions. It is written before start() because
    // that is when the saved list is read.
    settings().setValue("korvane.customGroups", QJsonArray{QJsonObject{{"name", "X"}}});
    AppState& s = start();
    EXPECT_TRUE(s.sources()->customGroups().isEmpty());
    EXPECT_FALSE(TypeGroups::group("zzz"));
}
