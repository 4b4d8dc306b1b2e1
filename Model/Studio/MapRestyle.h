// The pieces of a map restyle: where a media path's file is, whether a
// recipe's data is GeoJSON text or rows, reading that text within the map
// tool's size cap, the style a panel sends made safe for the renderer, and
// the render request built from a recipe.
//
// The style reaches the map page only as values of a JSON request: label
// fields are names looked up in the data, colours are "#RRGGBB" or the
// default, numbers are clamped to the ranges the map tool uses.
//
// Pure except for reading files; any thread.
#pragma once

#include "Model/Studio/MapRenderer.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace MapRestyle {

// The map tool's cap on GeoJSON files: a file this large or larger is not read.
inline constexpr qint64 kMaxGeoJsonBytes = 20'000'000;

// The file of a project-relative media path ("media/<name>", no "..", no
// folders below media/) in the project folder; nothing without a project or
// for any other path.
std::optional<QString> mediaFile(const QString& projectFolder, const QString& mediaPath);

// GeoJSON when the layer is "geojson" or the data file's extension is (any case).
bool isGeoJson(const MapRecipe& recipe);
// The H3 column the row loader gets: the recipe's for the layer "h3", else none.
QString rowH3Field(const MapRecipe& recipe);

// The text of a GeoJSON file; nothing when it is missing, unreadable, empty
// or at the cap or above.
std::optional<QString> readGeoJson(const QString& path);

// `style` with every value in its range: numbers clamped as the map tool
// clamps them (non-numbers take the default), the scale one of "linear",
// "quantile", "quantize" (else "linear"), the basemap in lower case, the
// label colour "#RRGGBB" (else white) and the names trimmed.
MapStyle sanitised(const MapStyle& style);

// A style from the panel's map of MapStyle's JSON keys; missing keys and
// keys of the wrong type take their defaults.
MapStyle fromVariantMap(const QVariantMap& map);

// The render request of a recipe with its data and colour stops.
MapRenderer::Spec renderSpec(const MapRecipe& recipe, const QList<QJsonObject>& rows, const QString& geojson,
                             const MapRenderer::Ramp& ramp);

} // namespace MapRestyle
