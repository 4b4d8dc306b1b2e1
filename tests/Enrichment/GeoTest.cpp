// Nearest-city lookup over the city table, and the table format.
#include "Model/Enrichment/Geo.h"
#include "Model/Enrichment/NLP.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

TEST(Geo, ParsesTheTableFormat)
{
    const Geo::CityTable t = Geo::CityTable::parse(
        "name\tcc\tlatitude\tlongitude\n"          // header: third field is a word
        "Springfield\tUS\t39.8\t-89.6\textra\n"    // fifth field ignored
        "Comma\tFR\t39,8\t2.3\n"                   // decimal comma
        "Short\tDE\t52.5\n"                        // three fields
        "\n"
        "\tXX\t1\t1\n"                             // empty name still a row
        "Spaced\tUS\t 10.0\t5\n");                 // fields are not trimmed
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t.city(0).name, "Springfield");
    EXPECT_EQ(t.city(0).cc, "US");
    EXPECT_DOUBLE_EQ(t.city(0).lon, -89.6);
    EXPECT_EQ(t.city(1).cc, "XX");
}

TEST(Geo, CoordinatesMustBeWholeFiniteNumbers)
{
    struct Case {
        const char* field;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"12.5", 12.5},   {"-12.5", -12.5}, {"+12.5", 12.5}, {".5", 0.5},      {"5.", 5.0},
        {"1e1", 10.0},    {"00012.5", 12.5}, {"--5", {}},    {"+-5", {}},      {"++5", {}},
        {"0x10", {}},     {"5,0", {}},       {"5e", {}},      {"e5", {}},       {"1e400", {}},
        {"inf", {}},      {"-inf", {}},      {"nan", {}},     {"Infinity", {}}, {" 5", {}},
        {"5 ", {}},       {"", {}},          {"+", {}},       {"12.5x", {}},
    };
    for (const Case& c : cases) {
        const QByteArray line = QByteArray("Here\tXX\t") + c.field + "\t1\n" + "There\tXX\t1\t" + c.field + "\n";
        const Geo::CityTable t = Geo::CityTable::parse(line);
        if (!c.value) {
            EXPECT_TRUE(t.isEmpty()) << "'" << c.field << "'";
            continue;
        }
        ASSERT_EQ(t.size(), 2u) << "'" << c.field << "'";
        EXPECT_DOUBLE_EQ(t.city(0).lat, *c.value) << c.field;
        EXPECT_DOUBLE_EQ(t.city(1).lon, *c.value) << c.field;
    }
}

TEST(Geo, NamesKeepTheirLettersAndTheLastLineNeedsNoLineFeed)
{
    const Geo::CityTable t = Geo::CityTable::parse("Sant Julià de Lòria\tAD\t42.46372\t1.49129\n"
                                                   "Zürich\tCH\t47.37\t8.55\textra\tfields");
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t.city(0).name, QStringLiteral("Sant Julià de Lòria"));
    EXPECT_EQ(t.city(1).name, QStringLiteral("Zürich"));
    EXPECT_DOUBLE_EQ(t.city(1).lon, 8.55);
    EXPECT_TRUE(t.isName(QStringLiteral("Zürich")));
}

TEST(Geo, CrLfLineEndsStillLoad)
{
    const Geo::CityTable t = Geo::CityTable::parse("Oslo\tNO\t59.91\t10.75\r\nLagos\tNG\t6.45\t3.39\r\n");
    ASSERT_EQ(t.size(), 2u);
    EXPECT_DOUBLE_EQ(t.city(1).lon, 3.39);
    EXPECT_EQ(t.placeName(6, 3), "Lagos, Nigeria");
}

TEST(Geo, NearestCity)
{
    const Geo::CityTable one = Geo::CityTable::parse("Reykjavik\tIS\t64.15\t-21.94\n");
    // A town names only what is near it: out at sea or in the wilds, no
    // place at all rather than one hundreds of kilometres away.
    const struct {
        const char* where;
        double lat, lon;
        std::optional<QString> place;
    } cases[] = {
        {"in the town", 64.15, -21.94, QString("Reykjavik, Iceland")},
        {"40 km out", 64.15 + 40 / 111.2, -21.94, QString("Reykjavik, Iceland")},
        {"99 km out", 64.15 - 99 / 111.2, -21.94, QString("Reykjavik, Iceland")},
        {"the highlands, 150 km", 64.15 - 150 / 111.2, -21.94, std::nullopt},
        {"the sea, 990 km", 64.15 - 990 / 111.2, -21.94, std::nullopt},
        {"the other side of the world", -45, 170, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(one.placeName(c.lat, c.lon), c.place) << c.where;
    EXPECT_NEAR(Geo::CityTable::distanceKm(64.15, -21.94, 59.91, 10.75), 1750, 15); // Reykjavik–Oslo

    const Geo::CityTable twins = Geo::CityTable::parse("First\tNO\t10\t10\nSecond\tSE\t10\t10\n");
    EXPECT_EQ(twins.placeName(10, 10), "First, Norway");

    const Geo::CityTable unknownCode = Geo::CityTable::parse("Nowhere\tQQ\t0\t0\n");
    EXPECT_EQ(unknownCode.placeName(0.3, 0.3), "Nowhere, QQ");

    EXPECT_EQ(Geo::CityTable().placeName(1, 1), std::nullopt);
    EXPECT_EQ(one.placeName(std::nan(""), 1), std::nullopt);
}

TEST(Geo, LongitudesWrapAcrossTheAntimeridian)
{
    // 179.9 and -179.9 are 0.2° apart, not 359.8°.
    const Geo::CityTable t = Geo::CityTable::parse("West\tFJ\t-16.8\t-179.9\nFar\tAU\t-16.8\t175.0\n");
    EXPECT_EQ(t.nearest(-16.8, 179.9)->name, "West");
    EXPECT_EQ(t.nearest(-16.8, -179.95)->name, "West");
    EXPECT_EQ(t.nearest(-16.8, 176.0)->name, "Far");
}

TEST(Geo, ShippedTableNamesPlaces)
{
    ASSERT_FALSE(Geo::shared()->isEmpty()) << "resources/cities.tsv missing";
    // Every line of the shipped table is a city.
    EXPECT_EQ(Geo::shared()->size(), 171075u);
    EXPECT_EQ(Geo::placeName(59.9127, 10.7461), "Oslo, Norway");
    EXPECT_EQ(Geo::placeName(-33.92, 18.42), "Cape Town, South Africa");
    // Tuvalu's towns lie near 179.2° E; a photo just across the meridian is next to them.
    EXPECT_TRUE(Geo::placeName(-8.52, -179.95)->endsWith(", Tuvalu"));
    // Far from any town: the middle of the Atlantic, the South Pacific, the
    // Empty Quarter of Arabia.
    for (const auto& [lat, lon] : {std::pair{30.0, -40.0}, std::pair{-48.9, -123.4}, std::pair{20.0, 51.0}})
        EXPECT_EQ(Geo::placeName(lat, lon), std::nullopt) << lat << "," << lon;
}

TEST(Geo, PlaceNamesAreKnownExactly)
{
    const Geo::CityTable t = Geo::CityTable::parse("Springfield\tUS\t39.8\t-89.6\n"
                                                   "Springfield\tAU\t-27.7\t153.0\n"
                                                   "Zürich\tCH\t47.37\t8.55\n"
                                                   "Oslo\tNO\t59.91\t10.75\n");
    const struct {
        const char* name;
        bool known;
    } cases[] = {
        {"Springfield", true}, {"Zürich", true},  {"Oslo", true},  {"Osl", false},   {"OSLO", false},
        {"oslo", false},       {"Oslo ", false},  {"Zurich", false}, {"", false},     {"SpringfieldOslo", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(t.isName(QString::fromUtf8(c.name)), c.known) << c.name;
    // The same town name in two regions: both cities, each with its own region.
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t.city(0).cc, "US");
    EXPECT_EQ(t.city(1).name, "Springfield");
    EXPECT_EQ(t.city(1).cc, "AU");
    EXPECT_EQ(t.city(3).name, "Oslo");
    EXPECT_FALSE(Geo::CityTable().isName(QStringLiteral("Oslo")));
}

TEST(Geo, TheShippedTableReadsBackLineForLine)
{
    // Every city of the packed table is its line of the file, and every name
    // is known: read here the plain way, one line at a time.
    QFile f(QStringLiteral(KORVANE_SOURCE_DIR "/resources/cities.tsv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::shared_ptr<const Geo::CityTable> held = Geo::shared();
    const Geo::CityTable& t = *held;
    size_t i = 0;
    while (!f.atEnd()) {
        const QList<QByteArray> fields = f.readLine().chopped(1).split('\t');
        ASSERT_GE(fields.size(), 4);
        ASSERT_LT(i, t.size());
        const Geo::CityTable::City c = t.city(i);
        ASSERT_EQ(c.name, QString::fromUtf8(fields[0])) << i;
        ASSERT_EQ(c.cc, QString::fromUtf8(fields[1])) << i;
        ASSERT_EQ(c.lat, fields[2].toDouble()) << i;
        ASSERT_EQ(c.lon, fields[3].toDouble()) << i;
        ASSERT_TRUE(t.isName(c.name)) << i;
        ++i;
    }
    EXPECT_EQ(i, t.size());
}

TEST(Geo, TheSharedTableLetGoIsLoadedAgainWithTheSameAnswers)
{
    const struct {
        double lat, lon;
    } points[] = {{59.9127, 10.7461}, {-33.92, 18.42}, {-8.52, -179.95}, {30.0, -40.0}, {35.68, 139.69}};
    std::shared_ptr<const Geo::CityTable> held = Geo::shared();
    EXPECT_EQ(Geo::shared(), held); // kept while in use: one load
    std::vector<std::optional<QString>> before;
    for (const auto& p : points)
        before.push_back(Geo::placeName(p.lat, p.lon));

    // Let go while a caller still holds it: that caller's table stays whole.
    Geo::releaseShared();
    EXPECT_EQ(held->placeName(59.9127, 10.7461), "Oslo, Norway");
    EXPECT_TRUE(held->isName(QStringLiteral("Oslo")));
    const std::weak_ptr<const Geo::CityTable> old = held;
    held.reset();
    EXPECT_TRUE(old.expired()) << "the released table is still held";

    // The next use loads it again, to the same answers.
    const std::shared_ptr<const Geo::CityTable> again = Geo::shared();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->size(), 171075u);
    for (size_t i = 0; i < std::size(points); ++i)
        EXPECT_EQ(Geo::placeName(points[i].lat, points[i].lon), before[i]) << i;
    EXPECT_TRUE(again->isName(QStringLiteral("Oslo")));
    // A sentence's first word is a name only as a known place: the table's.
    EXPECT_EQ(NLP::entities(QStringLiteral("Oslo is cold."), 5), QStringList{"Oslo"});
}
