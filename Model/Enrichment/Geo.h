// Place names without any network service: the nearest city of a table shipped
// in the application's resources ("cities.tsv": name, region code, latitude,
// longitude, tab-separated, one city per line). Enrichment names the place of
// a geotagged photo with it, and the entity recogniser knows city names from it.
#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace Geo {

class CityTable {
public:
    struct City {
        QString name;
        QString cc;
        double lat = 0;
        double lon = 0;
    };

    CityTable() = default;
    // Parses the table's text. Lines end at a line feed (a carriage return
    // before it is dropped); empty lines, lines with fewer than four fields
    // and lines whose latitude or longitude is not a whole number are skipped.
    static CityTable parse(const QByteArray& utf8);
    // The table in a file; empty when it cannot be read.
    static CityTable load(const QString& path);

    bool isEmpty() const { return m_cities.empty(); }
    const std::vector<City>& cities() const { return m_cities; }

    // The nearest city by an equirectangular distance, longitudes compared
    // across the ±180° meridian; the earlier of equally near cities wins.
    // Nothing for an empty table or coordinates that are not numbers.
    const City* nearest(double lat, double lon) const;
    // "City, Country" for the nearest city, when it is within
    // `placeRadiusKm` of the point; nothing farther out (a photo taken at sea
    // or in a desert is not "taken in" a town a thousand kilometres away).
    std::optional<QString> placeName(double lat, double lon) const;
    static constexpr double placeRadiusKm = 100.0;

    // The great-circle distance between two points, in kilometres.
    static double distanceKm(double lat1, double lon1, double lat2, double lon2);

    // Every city name (for recognising place names in text), built at first use.
    const QSet<QString>& names() const;

private:
    std::vector<City> m_cities;
    mutable std::optional<QSet<QString>> m_names;
};

// The country's name for an ISO 3166 region code, or the code itself when it
// is not known.
QString regionName(const QString& cc);

// The application's table, loaded once on first use from the resources.
const CityTable& shared();

// The place of a photo: nearest city of the shared table within
// CityTable::placeRadiusKm; nothing when there is none that near.
std::optional<QString> placeName(double lat, double lon);

} // namespace Geo
