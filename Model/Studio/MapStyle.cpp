/*
 * Turns a map's style and recipe into JSON and back, and keeps the recipe in a file beside the
 * PNG. On the way out `write` saves the text `encode` makes of the nested `toJson` objects; on the
 * way in `read` hands the bytes to `decode`, which parses them and leaves the fields to the two
 * `fromJson` methods. Reading is all or nothing: a failure at one step gives an empty optional.
 * Values are checked for their type, not for their range.
 */
#include "Model/Studio/MapStyle.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

namespace {

// Leaves `out` as it was on failure. A missing key gives an undefined value, which fails the type
// test just like a wrong type; an empty string passes, so a column name may be empty.
bool takeString(const QJsonObject& o, const char* key, QString& out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString())
        return false;
    out = v.toString();
    return true;
}

// Takes whole numbers too, as JSON has one number type: 6 is read as 6.0, while the string "6" is
// refused.
bool takeNumber(const QJsonObject& o, const char* key, double& out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble())
        return false;
    out = v.toDouble();
    return true;
}

bool takeBool(const QJsonObject& o, const char* key, bool& out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isBool())
        return false;
    out = v.toBool();
    return true;
}

} // namespace

// The keys must match those in `fromJson` letter for letter. Once a new field is required there,
// recipes saved without it no longer decode.
QJsonObject MapStyle::toJson() const
{
    return QJsonObject {
        {QStringLiteral("gradient"), gradient},
        {QStringLiteral("reversed"), reversed},
        {QStringLiteral("scale"), scale},
        {QStringLiteral("basemap"), basemap},
        {QStringLiteral("fillOpacity"), fillOpacity},
        {QStringLiteral("strokeOpacity"), strokeOpacity},
        {QStringLiteral("radius"), radius},
        {QStringLiteral("sizeByValue"), sizeByValue},
        {QStringLiteral("elevation"), elevation},
        {QStringLiteral("coverage"), coverage},
        {QStringLiteral("labelField"), labelField},
        {QStringLiteral("labelSize"), labelSize},
        {QStringLiteral("labelColor"), labelColor},
    };
}

std::optional<MapStyle> MapStyle::fromJson(const QJsonObject& o)
{
    MapStyle s;
    // The chain stops at the first key that fails, which leaves `s` partly filled; it is then
    // dropped rather than returned with defaults mixed in.
    const bool ok = takeString(o, "gradient", s.gradient) && takeBool(o, "reversed", s.reversed)
        && takeString(o, "scale", s.scale) && takeString(o, "basemap", s.basemap)
        && takeNumber(o, "fillOpacity", s.fillOpacity) && takeNumber(o, "strokeOpacity", s.strokeOpacity)
        && takeNumber(o, "radius", s.radius) && takeBool(o, "sizeByValue", s.sizeByValue)
        && takeNumber(o, "elevation", s.elevation) && takeNumber(o, "coverage", s.coverage)
        && takeString(o, "labelField", s.labelField) && takeNumber(o, "labelSize", s.labelSize)
        && takeString(o, "labelColor", s.labelColor);
    if (!ok)
        return std::nullopt;
    return s;
}

QJsonObject MapRecipe::toJson() const
{
    return QJsonObject {
        {QStringLiteral("dataPath"), dataPath},
        {QStringLiteral("layer"), layer},
        {QStringLiteral("latField"), latField},
        {QStringLiteral("lngField"), lngField},
        {QStringLiteral("valueField"), valueField},
        {QStringLiteral("h3Field"), h3Field},
        {QStringLiteral("srcLatField"), srcLatField},
        {QStringLiteral("srcLngField"), srcLngField},
        {QStringLiteral("dstLatField"), dstLatField},
        {QStringLiteral("dstLngField"), dstLngField},
        {QStringLiteral("width"), width},
        {QStringLiteral("height"), height},
        {QStringLiteral("style"), style.toJson()},
    };
}

std::optional<MapRecipe> MapRecipe::fromJson(const QJsonObject& o)
{
    MapRecipe r;
    const bool ok = takeString(o, "dataPath", r.dataPath) && takeString(o, "layer", r.layer)
        && takeString(o, "latField", r.latField) && takeString(o, "lngField", r.lngField)
        && takeString(o, "valueField", r.valueField) && takeString(o, "h3Field", r.h3Field)
        && takeString(o, "srcLatField", r.srcLatField) && takeString(o, "srcLngField", r.srcLngField)
        && takeString(o, "dstLatField", r.dstLatField) && takeString(o, "dstLngField", r.dstLngField)
        && takeNumber(o, "width", r.width) && takeNumber(o, "height", r.height);
    const QJsonValue style = o.value(QStringLiteral("style"));
    // A missing "style" is an undefined value, not an object, so it ends here as well.
    if (!ok || !style.isObject())
        return std::nullopt;
    const std::optional<MapStyle> s = MapStyle::fromJson(style.toObject());
    if (!s)
        return std::nullopt;
    r.style = *s;
    return r;
}

QByteArray MapRecipe::encode() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

std::optional<MapRecipe> MapRecipe::decode(const QByteArray& text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    // Valid JSON is not enough: a top-level array such as [] parses without error but has no keys
    // to read.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return fromJson(doc.object());
}

QString MapRecipe::pathFor(const QString& pngPath)
{
    const QFileInfo info(pngPath);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Cuts at the last dot: "a.b.png" gives "a.b.json". With the dot in front (".png", position 0)
    // or no dot at all the whole name is kept, giving ".png.json".
    const QString base = dot > 0 ? name.left(dot) : name;
    return info.dir().filePath(base + QStringLiteral(".json"));
}

bool MapRecipe::write(const QString& pngPath) const
{
    QSaveFile file(pathFor(pngPath));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = encode();
    // A short write must not reach `commit`, or a cut-off text would replace the recipe;
    // cancelling leaves the old file in place.
    if (file.write(text) != text.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

std::optional<MapRecipe> MapRecipe::read(const QString& pngPath)
{
    QFile file(pathFor(pngPath));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decode(file.readAll());
}
