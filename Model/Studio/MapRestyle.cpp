/*
 * Prepares a stored map recipe for the renderer and checks what comes in with it: media paths,
 * GeoJSON files and style values. The functions keep no state and leave their order to the caller:
 * fromVariantMap reads loose values into a style, sanitised brings a style into range, and
 * renderSpec assembles the request. renderSpec copies the recipe's style as it stands, so limits
 * hold only if sanitised was applied before.
 */
#include "Model/Studio/MapRestyle.h"

#include "Model/Studio/StudioScaffold.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace MapRestyle {

namespace {

// Infinite values and NaN take the fallback, not the nearest limit: with limits 1 and 40, a value
// of 100 gives 40 but infinity gives the default.
double clamped(double v, double fallback, double low, double high)
{
    if (!std::isfinite(v))
        v = fallback;
    return std::max(std::min(v, high), low);
}

} // namespace

// Accepts a plain file name directly under media/: "media/map.png" passes, "media/a/b.png" and
// "media/.." don't. Whether the file exists is not checked.
std::optional<QString> mediaFile(const QString& projectFolder, const QString& mediaPath)
{
    if (projectFolder.isEmpty() || !mediaPath.startsWith(QLatin1String("media/")))
        return std::nullopt;
    const QString name = mediaPath.mid(6);
    // The backslash is refused as well because it separates folders on Windows.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name == QLatin1String(".") || name == QLatin1String(".."))
        return std::nullopt;
    return projectFolder + QStringLiteral("/media/") + name;
}

// The file ending counts whatever the layer says, and in any letter case, so "area.GeoJSON" is
// enough.
bool isGeoJson(const MapRecipe& recipe)
{
    return recipe.layer == QLatin1String("geojson")
           || QFileInfo(recipe.dataPath).suffix().toLower() == QLatin1String("geojson");
}

// Other layers get an empty name, which stands for no field, even when the recipe carries one.
QString rowH3Field(const MapRecipe& recipe)
{
    return recipe.layer == QLatin1String("h3") ? recipe.h3Field : QString();
}

std::optional<QString> readGeoJson(const QString& path)
{
    const QFileInfo info(path);
    // A file of exactly the limit is already refused. The read below is capped too, in case the
    // file grows after this check.
    if (!info.isFile() || info.size() >= kMaxGeoJsonBytes)
        return std::nullopt;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString text = QString::fromUtf8(f.read(kMaxGeoJsonBytes));
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

MapStyle sanitised(const MapStyle& in)
{
    const MapStyle d;
    MapStyle s = in;
    s.gradient = in.gradient.trimmed().isEmpty() ? d.gradient : in.gradient.trimmed();
    const QString scale = in.scale.trimmed().toLower();
    s.scale = (scale == QLatin1String("quantile") || scale == QLatin1String("quantize")) ? scale : d.scale;
    // Lowered because basemapStyle compares exactly. Unknown names are kept, and it draws them as
    // dark.
    s.basemap = in.basemap.trimmed().toLower();
    if (s.basemap.isEmpty())
        s.basemap = d.basemap;
    s.fillOpacity = clamped(in.fillOpacity, d.fillOpacity, 0.05, 1);
    s.strokeOpacity = clamped(in.strokeOpacity, d.strokeOpacity, 0, 1);
    s.radius = clamped(in.radius, d.radius, 1, 40);
    // Elevation has a lower limit only.
    s.elevation = std::max(std::isfinite(in.elevation) ? in.elevation : d.elevation, 0.0);
    s.coverage = clamped(in.coverage, d.coverage, 0.3, 1);
    s.labelField = in.labelField.trimmed();
    s.labelSize = clamped(in.labelSize, d.labelSize, 7, 28);
    const QString color = in.labelColor.trimmed();
    s.labelColor = StudioScaffold::isSafeColor(color) ? color : d.labelColor;
    return s;
}

// A key that is missing or has the wrong type keeps the default of MapStyle.
MapStyle fromVariantMap(const QVariantMap& map)
{
    // As JSON, whole and fractional numbers are one type, so 12 and 12.5 both count as numbers,
    // while the text "12" does not.
    const QJsonObject o = QJsonObject::fromVariantMap(map);
    MapStyle s;
    const auto text = [&](const char* key, QString& out) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isString())
            out = v.toString();
    };
    const auto number = [&](const char* key, double& out) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isDouble())
            out = v.toDouble();
    };
    const auto flag = [&](const char* key, bool& out) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isBool())
            out = v.toBool();
    };
    text("gradient", s.gradient);
    flag("reversed", s.reversed);
    text("scale", s.scale);
    text("basemap", s.basemap);
    number("fillOpacity", s.fillOpacity);
    number("strokeOpacity", s.strokeOpacity);
    number("radius", s.radius);
    flag("sizeByValue", s.sizeByValue);
    number("elevation", s.elevation);
    number("coverage", s.coverage);
    text("labelField", s.labelField);
    number("labelSize", s.labelSize);
    text("labelColor", s.labelColor);
    return s;
}

// The ramp is expected in its natural order, since requestJson does the reversing; a ramp turned
// beforehand would be turned back.
MapRenderer::Spec renderSpec(const MapRecipe& recipe, const QList<QJsonObject>& rows, const QString& geojson,
                             const MapRenderer::Ramp& ramp)
{
    MapRenderer::Spec spec;
    spec.layer = recipe.layer;
    spec.rows = rows;
    spec.geojson = geojson;
    spec.latField = recipe.latField;
    spec.lngField = recipe.lngField;
    spec.valueField = recipe.valueField;
    spec.h3Field = recipe.h3Field;
    spec.srcLatField = recipe.srcLatField;
    spec.srcLngField = recipe.srcLngField;
    spec.dstLatField = recipe.dstLatField;
    spec.dstLngField = recipe.dstLngField;
    spec.ramp = ramp;
    spec.width = recipe.width;
    spec.height = recipe.height;
    spec.style = recipe.style;
    return spec;
}

} // namespace MapRestyle
