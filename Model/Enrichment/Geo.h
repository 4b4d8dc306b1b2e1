// Place names without any network service: the nearest city of a table shipped
// in the application's resources ("cities.tsv": name, region code, latitude,
// longitude, tab-separated, one city per line). Enrichment names the place of
// a geotagged photo with it, and the entity recogniser knows city names from it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <memory>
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
    size_t size() const { return m_cities.size(); }
    // City i (below size()), in the table's order.
    City city(size_t i) const;

    // The nearest city by an equirectangular distance, longitudes compared
    // across the ±180° meridian; the earlier of equally near cities wins.
    // Nothing for an empty table or coordinates that are not numbers.
    std::optional<City> nearest(double lat, double lon) const;
    // "City, Country" for the nearest city, when it is within
    // `placeRadiusKm` of the point; nothing farther out (a photo taken at sea
    // or in a desert is not "taken in" a town a thousand kilometres away).
    std::optional<QString> placeName(double lat, double lon) const;
    static constexpr double placeRadiusKm = 100.0;

    // The great-circle distance between two points, in kilometres.
    static double distanceKm(double lat1, double lon1, double lat2, double lon2);

    // Whether `name` is exactly the name of a city of the table (for
    // recognising place names in text).
    bool isName(QStringView name) const;

private:
    // The table is kept while enrichment runs, from its first text to the
    // pass's end, so it is packed: some 170,000 cities take about 9 MB this
    // way, against 28 MB as a string object per name and per region code and
    // a hash set of the names. A city is its coordinates, where its name
    // starts in m_names (it ends where the next city's starts), and the
    // number of its region code in m_codes.
    struct Packed {
        double lat = 0;
        double lon = 0;
        quint32 nameAt = 0;
        quint32 code = 0;
    };
    QStringView nameOf(size_t i) const;
    void indexNames();
    static constexpr quint32 kNoCity = 0xffffffffu;

    std::vector<Packed> m_cities;
    QString m_names;              // every name, one after another
    std::vector<QString> m_codes; // the region codes, each once
    std::vector<quint32> m_slots; // open addressing by name: city numbers, a power of two long, at most half used
};

// The country's name for an ISO 3166 region code, or the code itself when it
// is not known.
QString regionName(const QString& cc);

// The application's table, loaded from the resources on first use and again
// on the first use after releaseShared. A caller keeps it for as long as it
// holds the pointer.
std::shared_ptr<const CityTable> shared();

// Lets go of the application's table (about 9 MB) once the enrichment that
// uses it is over; a table a caller still holds stays until it is dropped.
void releaseShared();

// The place of a photo: nearest city of the shared table within
// CityTable::placeRadiusKm; nothing when there is none that near.
std::optional<QString> placeName(double lat, double lon);

} // namespace Geo
