#include "Model/Enrichment/Geo.h"

#include "Platform/ResourceBundle.h"

#include <QByteArrayView>
#include <QFile>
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
    t.m_cities.reserve(size_t(std::max<qsizetype>(34000, utf8.size() / 28)));
    const QByteArrayView text(utf8);
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = text.indexOf('\n', at);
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
        t.m_cities.push_back({QString::fromUtf8(fields[0]), QString::fromUtf8(fields[1]), *lat, *lon});
    }
    return t;
}

CityTable CityTable::load(const QString& path)
{
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    return parse(f.readAll());
}

const CityTable::City* CityTable::nearest(double lat, double lon) const
{
    if (m_cities.empty() || !std::isfinite(lat) || !std::isfinite(lon))
        return nullptr;
    const double k = std::cos(lat * M_PI / 180.0);
    double best = std::numeric_limits<double>::max();
    const City* found = nullptr;
    for (const City& c : m_cities) {
        double dlon = std::fabs(c.lon - lon);
        if (dlon > 180.0) // the short way round, across the ±180° meridian
            dlon = 360.0 - dlon;
        const double dlat = c.lat - lat;
        const double d = dlat * dlat + (k * dlon) * (k * dlon);
        if (d < best) {
            best = d;
            found = &c;
        }
    }
    return found;
}

double CityTable::distanceKm(double lat1, double lon1, double lat2, double lon2)
{
    constexpr double earthRadiusKm = 6371.0;
    constexpr double toRad = M_PI / 180.0;
    const double dLat = (lat2 - lat1) * toRad;
    const double dLon = (lon2 - lon1) * toRad;
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2)
        + std::cos(lat1 * toRad) * std::cos(lat2 * toRad) * std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2 * earthRadiusKm * std::asin(std::min(1.0, std::sqrt(a)));
}

std::optional<QString> CityTable::placeName(double lat, double lon) const
{
    const City* c = nearest(lat, lon);
    if (!c || distanceKm(lat, lon, c->lat, c->lon) > placeRadiusKm)
        return std::nullopt;
    return c->name + QStringLiteral(", ") + regionName(c->cc);
}

const QSet<QString>& CityTable::names() const
{
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    if (!m_names) {
        QSet<QString> set;
        set.reserve(qsizetype(m_cities.size()));
        for (const City& c : m_cities)
            set.insert(c.name);
        m_names = std::move(set);
    }
    return *m_names;
}

QString regionName(const QString& cc)
{
    const QLocale::Territory t = QLocale::codeToTerritory(cc);
    if (t == QLocale::AnyTerritory)
        return cc;
    const QString name = QLocale::territoryToString(t);
    return name.isEmpty() ? cc : name;
}

const CityTable& shared()
{
    static const CityTable table = CityTable::load(ResourceBundle::file(QStringLiteral("cities.tsv")));
    return table;
}

std::optional<QString> placeName(double lat, double lon) { return shared().placeName(lat, lon); }

} // namespace Geo
