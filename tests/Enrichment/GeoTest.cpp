// Nearest-city lookup over the city table, and the table format.
#include "Model/Enrichment/Geo.h"

#include <gtest/gtest.h>

#include <cmath>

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
    ASSERT_EQ(t.cities().size(), 2u);
    EXPECT_EQ(t.cities()[0].name, "Springfield");
    EXPECT_EQ(t.cities()[0].cc, "US");
    EXPECT_DOUBLE_EQ(t.cities()[0].lon, -89.6);
    EXPECT_EQ(t.cities()[1].cc, "XX");
}

TEST(Geo, CrLfLineEndsStillLoad)
{
    const Geo::CityTable t = Geo::CityTable::parse("Oslo\tNO\t59.91\t10.75\r\nLagos\tNG\t6.45\t3.39\r\n");
    ASSERT_EQ(t.cities().size(), 2u);
    EXPECT_DOUBLE_EQ(t.cities()[1].lon, 3.39);
    EXPECT_EQ(t.placeName(6, 3), "Lagos, Nigeria");
}

TEST(Geo, NearestCity)
{
    const Geo::CityTable one = Geo::CityTable::parse("Reykjavik\tIS\t64.15\t-21.94\n");
    EXPECT_EQ(one.placeName(-45, 170), "Reykjavik, Iceland"); // no distance limit

    const Geo::CityTable twins = Geo::CityTable::parse("First\tNO\t10\t10\nSecond\tSE\t10\t10\n");
    EXPECT_EQ(twins.placeName(10, 10), "First, Norway");

    const Geo::CityTable unknownCode = Geo::CityTable::parse("Nowhere\tQQ\t0\t0\n");
    EXPECT_EQ(unknownCode.placeName(1, 1), "Nowhere, QQ");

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
    ASSERT_FALSE(Geo::shared().isEmpty()) << "resources/cities.tsv missing";
    EXPECT_EQ(Geo::placeName(59.9127, 10.7461), "Oslo, Norway");
    EXPECT_EQ(Geo::placeName(-33.92, 18.42), "Cape Town, South Africa");
    // Tuvalu's towns lie near 179.2° E; a photo just across the meridian is next to them.
    EXPECT_TRUE(Geo::placeName(-8.52, -179.95)->endsWith(", Tuvalu"));
}
