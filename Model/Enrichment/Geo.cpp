/*
 * Turns a tab-separated table of cities into a packed table in memory and answers from it which
 * city lies nearest a point, what to call that place, and whether a text is a city's name. Parsing
 * fills the coordinates, one long string of names and the list of region codes, then builds the
 * name index over them, so a table is complete before it is handed out. One table is shared behind
 * a mutex, loaded on demand and let go on request.
 */
#include "Model/Enrichment/Geo.h"

#include "Platform/ResourceBundle.h"

#include <QByteArrayView>
#include <QFile>
#include <QHash>
#include <QLocale>

#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>

namespace Geo {

namespace {

// The table has some 170,000 lines and is read when the first text is
// enriched, with every worker waiting for it: it is parsed as bytes (tabs and
// line feeds never occur inside a UTF-8 character), and only the names become
// strings.
std::optional<double> parseDegrees(QByteArrayView field)
{
    // The whole field must be the number: no surrounding blanks, and a decimal
    // comma does not parse. A latitude or longitude is finite: "inf" and
    // "nan" are not places.
    const char* first = field.data();
    const char* const last = first + field.size();
    if (first != last && *first == '+') // one leading sign, plus or minus
        ++first;
    // from_chars takes a minus but no plus, hence the skip above; a second sign, as in "+-5",
    // would otherwise get through as -5.
    if (first == last || (first != field.data() && (*first == '+' || *first == '-')))
        return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || end != last || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace

CityTable CityTable::parse(const QByteArray& utf8)
{
    CityTable t;
    // Estimates that spare regrowth while parsing; the excess is given back by shrink_to_fit and
    // squeeze below. A text of 2,800,000 bytes reserves 100,000 cities.
    t.m_cities.reserve(size_t(std::max<qsizetype>(34000, utf8.size() / 28)));
    t.m_names.reserve(utf8.size() / 3);
    QHash<QByteArray, quint32> codes;
    const QByteArrayView text(utf8);
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = text.indexOf('\n', at);
        // The last line may lack its line feed.
        if (end < 0)
            end = text.size();
        QByteArrayView line = text.sliced(at, end - at);
        at = end + 1;
        // Tables written on another system end their lines with CR LF.
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        QByteArrayView fields[4];
        int n = 0;
        // Stops after four fields, so further columns are ignored.
        for (qsizetype from = 0; n < 4;) {
            const qsizetype tab = line.indexOf('\t', from);
            fields[n++] = line.sliced(from, (tab < 0 ? line.size() : tab) - from);
            if (tab < 0)
                break;
            from = tab + 1;
        }
        if (n < 4)
            continue;
        const auto lat = parseDegrees(fields[2]);
        const auto lon = parseDegrees(fields[3]);
        if (!lat || !lon)
            continue;
        // Codes are numbered in order of first appearance, and only for lines whose coordinates
        // parsed.
        const QByteArray code = fields[1].toByteArray();
        auto known = codes.constFind(code);
        if (known == codes.cend()) {
            known = codes.insert(code, quint32(t.m_codes.size()));
            t.m_codes.push_back(QString::fromUtf8(code));
        }
        // The start must be taken before the name is appended: "Oslo" then "Bergen" start at 0 and
        // 4, and the first ends where the second starts.
        t.m_cities.push_back({*lat, *lon, quint32(t.m_names.size()), *known});
        t.m_names += QString::fromUtf8(fields[0]);
    }
    t.m_cities.shrink_to_fit();
    t.m_names.squeeze();
    t.indexNames();
    return t;
}

QStringView CityTable::nameOf(size_t i) const
{
    const qsizetype from = m_cities[i].nameAt;
    // The last city has no successor, so its name runs to the end of m_names. The view points into
    // m_names and must not outlive the table.
    const qsizetype to = i + 1 < m_cities.size() ? qsizetype(m_cities[i + 1].nameAt) : m_names.size();
    return QStringView(m_names).mid(from, to - from);
}

CityTable::City CityTable::city(size_t i) const
{
    const Packed& c = m_cities[i];
    return {nameOf(i).toString(), m_codes[c.code], c.lat, c.lon};
}

void CityTable::indexNames()
{
    size_t count = 16;
    // 100 cities need 200 slots and get 256. At least half stay empty, which is what ends the
    // probing here and in isName.
    while (count < m_cities.size() * 2)
        count *= 2;
    m_slots.assign(count, kNoCity);
    const size_t mask = count - 1;
    for (size_t i = 0; i < m_cities.size(); ++i) {
        const QStringView name = nameOf(i);
        for (size_t s = size_t(qHash(name)) & mask;; s = (s + 1) & mask) {
            if (m_slots[s] == kNoCity) {
                m_slots[s] = quint32(i);
                break;
            }
            if (nameOf(m_slots[s]) == name)
                break; // a name already there (the same town name in two regions)
        }
    }
}

bool CityTable::isName(QStringView name) const
{
    // A default-constructed table has no slots, and size() - 1 would wrap round.
    if (m_slots.empty())
        return false;
    const size_t mask = m_slots.size() - 1;
    for (size_t s = size_t(qHash(name)) & mask; m_slots[s] != kNoCity; s = (s + 1) & mask)
        if (nameOf(m_slots[s]) == name)
            return true;
    return false;
}

CityTable CityTable::load(const QString& path)
{
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    return parse(f.readAll());
}

std::optional<CityTable::City> CityTable::nearest(double lat, double lon) const
{
    if (m_cities.empty() || !std::isfinite(lat) || !std::isfinite(lon))
        return std::nullopt;
    // Degrees of longitude shrink towards the poles: at latitude 60 the factor is 0.5, so 2° of
    // longitude weigh as much as 1° of latitude.
    const double k = std::cos(lat * M_PI / 180.0);
    double best = std::numeric_limits<double>::max();
    std::optional<size_t> found;
    for (size_t i = 0; i < m_cities.size(); ++i) {
        const Packed& c = m_cities[i];
        double dlon = std::fabs(c.lon - lon);
        // From 179 to -179 the plain difference is 358, the short way 2.
        if (dlon > 180.0) // the short way round, across the ±180° meridian
            dlon = 360.0 - dlon;
        const double dlat = c.lat - lat;
        const double d = dlat * dlat + (k * dlon) * (k * dlon);
        if (d < best) {
            best = d;
            found = i;
        }
    }
    if (!found)
        return std::nullopt;
    return city(*found);
}

double CityTable::distanceKm(double lat1, double lon1, double lat2, double lon2)
{
    constexpr double earthRadiusKm = 6371.0;
    constexpr double toRad = M_PI / 180.0;
    const double dLat = (lat2 - lat1) * toRad;
    const double dLon = (lon2 - lon1) * toRad;
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2)
        + std::cos(lat1 * toRad) * std::cos(lat2 * toRad) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding could lift the root just above 1 for opposite points, where asin gives NaN.
    return 2 * earthRadiusKm * std::asin(std::min(1.0, std::sqrt(a)));
}

std::optional<QString> CityTable::placeName(double lat, double lon) const
{
    const std::optional<City> c = nearest(lat, lon);
    if (!c || distanceKm(lat, lon, c->lat, c->lon) > placeRadiusKm)
        return std::nullopt;
    return c->name + QStringLiteral(", ") + regionName(c->cc);
}

QString regionName(const QString& cc)
{
    const QLocale::Territory t = QLocale::codeToTerritory(cc);
    if (t == QLocale::AnyTerritory)
        return cc;
    const QString name = QLocale::territoryToString(t);
    return name.isEmpty() ? cc : name;
}

namespace {

std::mutex sharedMutex; // guards sharedTable
std::shared_ptr<const CityTable> sharedTable;

} // namespace

std::shared_ptr<const CityTable> shared()
{
    // Callers on other threads wait for one load rather than each making one.
    std::lock_guard<std::mutex> lock(sharedMutex);
    // A table that could not be read is kept too, empty but not null, so the file is not tried
    // again until releaseShared.
    if (!sharedTable)
        sharedTable = std::make_shared<const CityTable>(
            CityTable::load(ResourceBundle::file(QStringLiteral("cities.tsv"))));
    return sharedTable;
}

void releaseShared()
{
    // Declared outside the locked block so that a table nobody else holds is destroyed after the
    // mutex is free, without holding up callers of shared().
    std::shared_ptr<const CityTable> dropped;
    {
        std::lock_guard<std::mutex> lock(sharedMutex);
        dropped.swap(sharedTable);
    }
}

std::optional<QString> placeName(double lat, double lon) { return shared()->placeName(lat, lon); }

} // namespace Geo
