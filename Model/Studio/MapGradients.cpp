// The colours and backgrounds of studio maps: the gradient library shipped in
// the resources (studio/gradients.json), the built-in ramps, the brand ramp
// and the basemap styles.
#include "Model/Studio/MapRenderer.h"

#include "Platform/ResourceBundle.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

namespace {

// Both host names serve basemapStyle as well as basemapHosts, so the address the page asks for and
// the list of hosts it may reach stay in step.
const QString kCartoHost = QStringLiteral("basemaps.cartocdn.com");
const QString kMapboxHost = QStringLiteral("api.mapbox.com");

// The list is built at the first call and kept until the program ends. A resource that is missing
// or can't be opened gives an empty list that is just as lasting, and rampStops then goes on to
// the built-in and brand ramps.
const QList<MapRenderer::Gradient>& library()
{
    static const QList<MapRenderer::Gradient> entries = [] {
        const QString path = ResourceBundle::file(QStringLiteral("studio/gradients.json"));
        if (path.isEmpty())
            return QList<MapRenderer::Gradient>();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QList<MapRenderer::Gradient>();
        return MapRenderer::parseGradientLibrary(file.readAll());
    }();
    return entries;
}

} // namespace

// Faults are handled at two levels. One array element that is not an object rejects the whole
// file, while an object with a missing or mistyped name or colour list is dropped alone and its
// neighbours stay.
QList<MapRenderer::Gradient> MapRenderer::parseGradientLibrary(const QByteArray& json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isArray())
        return {};
    const QJsonArray array = doc.array();
    // This pass runs before anything is collected, so a rejected file can't leave a partial list
    // behind.
    for (const QJsonValue& v : array)
        if (!v.isObject())
            return {};
    QList<Gradient> out;
    for (const QJsonValue& v : array) {
        const QJsonObject o = v.toObject();
        const QJsonValue name = o.value(QStringLiteral("name"));
        const QJsonValue colors = o.value(QStringLiteral("colors"));
        if (!name.isString() || !colors.isArray())
            continue;
        QStringList list;
        bool allStrings = true;
        for (const QJsonValue& c : colors.toArray()) {
            if (!c.isString()) {
                allStrings = false;
                break;
            }
            list.append(c.toString());
        }
        // Only the type and the number of the colours are checked here: a list with the single
        // entry "#102030" is dropped, but two strings pass whatever they say, because parseColor
        // reads them later, in rampStops.
        if (!allStrings || list.size() < 2)
            continue;
        out.append(Gradient {name.toString(), list});
    }
    return out;
}

// Blanks are trimmed first and then one "#" is taken off, so " #FF8000 " gives 255, 128, 0.
// Three-digit and eight-digit forms fail the length test and give no value.
std::optional<MapRenderer::Stop> MapRenderer::parseColor(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    QStringView s = QStringView(text).mid(start, end - start);
    if (s.startsWith(QLatin1Char('#')))
        s = s.mid(1);
    if (s.size() != 6)
        return std::nullopt;
    // The digits are checked one by one because toUInt alone would also take a sign, as in
    // "+12345". isDigit accepts decimal digits of other scripts too, so the result of the
    // conversion is still tested below.
    for (QChar c : s)
        if (!(c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
              || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return std::nullopt;
    bool ok = false;
    const uint v = s.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    // For ff8000 the shift by 16 leaves 0xff (255), the shift by 8 masked to one byte leaves 0x80
    // (128), and the low byte is 0.
    return Stop {int((v >> 16) & 0xff), int((v >> 8) & 0xff), int(v & 0xff)};
}

// Names are compared exactly, so callers pass them in lower case. The ramps are function statics,
// and the returned reference stays good after the call.
const MapRenderer::Ramp& MapRenderer::builtInRamp(const QString& name)
{
    static const Ramp magma {{0, 0, 4}, {81, 18, 124}, {183, 55, 121}, {252, 137, 97}, {252, 253, 191}};
    static const Ramp plasma {{13, 8, 135}, {126, 3, 168}, {204, 71, 120}, {248, 149, 64}, {240, 249, 33}};
    static const Ramp turbo {{48, 18, 59}, {33, 144, 255}, {60, 230, 110}, {250, 230, 40}, {230, 40, 20}};
    static const Ramp viridis {{68, 1, 84}, {59, 82, 139}, {33, 145, 140}, {94, 201, 98}, {253, 231, 37}};
    if (name == QLatin1String("magma"))
        return magma;
    if (name == QLatin1String("plasma"))
        return plasma;
    if (name == QLatin1String("turbo"))
        return turbo;
    // Every other name ends here, "default" and "viridis" included.
    return viridis;
}

// The library is searched before the built-in names, so an entry called "magma" there takes the
// place of the built-in ramp.
MapRenderer::Ramp MapRenderer::rampStops(const QString& name, const QStringList& brandColors,
                                         const QList<Gradient>& lib)
{
    for (const Gradient& g : lib) {
        // The first entry that matches decides; a later one with the same name in other letter
        // case is not reached.
        if (g.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        Ramp ramp;
        for (const QString& c : g.colors)
            if (const auto stop = parseColor(c))
                ramp.append(*stop);
        return ramp;
    }
    // builtInRamp knows only lower-case names, so "Turbo" has to be lowered before it is compared
    // and passed on.
    const QString lower = name.toLower();
    if (lower == QLatin1String("magma") || lower == QLatin1String("plasma") || lower == QLatin1String("turbo"))
        return builtInRamp(lower);
    if (lower == QLatin1String("brand")) {
        Ramp ramp;
        for (const QString& c : brandColors)
            if (const auto stop = parseColor(c))
                ramp.append(*stop);
        // Colours that don't parse are already left out at this point. Seven brand colours with
        // one bad one give six stops, of which the first five are used; a single good one is too
        // few for a ramp and falls through to the default.
        if (ramp.size() >= 2)
            return ramp.mid(0, 5);
    }
    return builtInRamp(QStringLiteral("default"));
}

MapRenderer::Ramp MapRenderer::rampStops(const QString& name, const QStringList& brandColors)
{
    return rampStops(name, brandColors, library());
}

QStringList MapRenderer::gradientNames()
{
    QStringList names;
    for (const Gradient& g : library())
        names.append(g.name);
    return names;
}

// The result is either a string with a style address or a whole style object. MapLibre takes both,
// so requestJson passes it on untouched. The parts of the Mapbox address are filled in by one arg
// call, which keeps a "%2F" in the escaped token from being read as a place marker.
QJsonValue MapRenderer::basemapStyle(const QString& basemap, const QString& rawToken)
{
    const bool light = basemap == QLatin1String("light");
    // Trimming comes before the test, so a token of blanks alone counts as none and selects CARTO.
    const QString token = rawToken.trimmed();
    if (token.isEmpty()) {
        return QStringLiteral("https://%1/gl/%2/style.json")
            .arg(kCartoHost, light ? QStringLiteral("positron-gl-style") : QStringLiteral("dark-matter-gl-style"));
    }
    // The token goes into an address: anything outside the URL-safe set is
    // escaped so that it cannot add parameters or change the path.
    const QString tiles = QStringLiteral("https://%1/styles/v1/mapbox/%2/tiles/512/{z}/{x}/{y}@2x?access_token=%3")
                              .arg(kMapboxHost, light ? QStringLiteral("light-v11") : QStringLiteral("dark-v11"),
                                   QString::fromLatin1(QUrl::toPercentEncoding(token)));
    // The layer finds its source by the name "mb", so the two must change together. The tile size
    // of 512 has to agree with the 512 in the tile address; MapLibre fills in {z}, {x} and {y}
    // itself.
    return QJsonObject {
        {QStringLiteral("version"), 8},
        {QStringLiteral("sources"),
         QJsonObject {{QStringLiteral("mb"),
                       QJsonObject {{QStringLiteral("type"), QStringLiteral("raster")},
                                    {QStringLiteral("tiles"), QJsonArray {tiles}},
                                    {QStringLiteral("tileSize"), 512}}}}},
        {QStringLiteral("layers"),
         QJsonArray {QJsonObject {{QStringLiteral("id"), QStringLiteral("mb")},
                                  {QStringLiteral("type"), QStringLiteral("raster")},
                                  {QStringLiteral("source"), QStringLiteral("mb")}}}},
    };
}

// This is the default of Options::allowedHosts, so a host newly used by basemapStyle has to be
// added here too. The list reads this file's string constants, which must be initialised before an
// Options object is made.
QStringList MapRenderer::basemapHosts()
{
    return {kCartoHost,
            QStringLiteral("tiles.basemaps.cartocdn.com"),
            QStringLiteral("tiles-a.basemaps.cartocdn.com"),
            QStringLiteral("tiles-b.basemaps.cartocdn.com"),
            QStringLiteral("tiles-c.basemaps.cartocdn.com"),
            QStringLiteral("tiles-d.basemaps.cartocdn.com"),
            kMapboxHost};
}

// The parameter name is kept and only its value is replaced: "?access_token=abc&x=1" becomes
// "?access_token=[hidden]&x=1".
QString MapRenderer::redactTokens(QString text)
{
    // The %3D form catches an address that was itself escaped inside another one. The value runs
    // up to a character that ends it in an address, in quoted text or in brackets, so the words
    // after it in a message survive.
    static const QRegularExpression token(QStringLiteral("(access_token(?:=|%3D))[^&#\\s\"'<>)\\]]+"),
                                          QRegularExpression::CaseInsensitiveOption);
    return text.replace(token, QStringLiteral("\\1[hidden]"));
}
