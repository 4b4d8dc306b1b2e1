#include "Model/Enrichment/Geo.h"

#include "Platform/ResourceBundle.h"

#include <QFile>
#include <QLocale>

#include <cmath>
#include <limits>
#include <mutex>

namespace Geo {

namespace {

std::optional<double> parseDegrees(QStringView field)
{
    // The whole field must be the number: no surrounding blanks, and a decimal
    // comma does not parse.
    if (field.isEmpty() || field.front().isSpace() || field.back().isSpace())
        return std::nullopt;
    bool ok = false;
    const double v = field.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

} // namespace

CityTable CityTable::parse(const QByteArray& utf8)
{
    CityTable t;
    const QString text = QString::fromUtf8(utf8);
    t.m_cities.reserve(size_t(std::max<qsizetype>(34000, utf8.size() / 28)));
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        // Tables written on another system end their lines with CR LF.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const auto fields = line.split(QLatin1Char('\t'));
        if (fields.size() < 4)
            continue;
        const auto lat = parseDegrees(fields[2]);
        const auto lon = parseDegrees(fields[3]);
        if (!lat || !lon)
            continue;
        t.m_cities.push_back({fields[0].toString(), fields[1].toString(), *lat, *lon});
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
