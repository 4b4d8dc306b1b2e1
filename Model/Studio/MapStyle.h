// The look of a studio map and the recipe saved beside each rendered map.
//
// `MapStyle` is what the map style panel edits: gradient, scale, basemap,
// opacities, sizes, H3 extrusion and labels. `MapRecipe` is everything needed
// to draw the same map again from its data file: the data path, the layer
// kind, the column names, the size and the style. It holds no rows, no
// GeoJSON text and no colour ramp; a restyle reloads the data and rebuilds
// the ramp from `style.gradient`.
//
// The recipe file lies beside the PNG with the extension ".json": one compact
// JSON object with exactly the thirteen recipe keys, "style" a nested object
// with exactly the thirteen style keys. Readers take the keys in any order and
// ignore extra keys, but every key is required with its JSON type (strings,
// numbers, booleans); a file that misses one or has another type does not
// decode, and its map counts as having no recipe.
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

struct MapStyle {
    QString gradient = QStringLiteral("brand");
    bool reversed = false;
    QString scale = QStringLiteral("linear"); // "linear", "quantile" or "quantize"
    QString basemap = QStringLiteral("dark"); // exactly "light" selects the light one
    double fillOpacity = 0.85;
    double strokeOpacity = 0.15;
    double radius = 6;
    bool sizeByValue = false;
    double elevation = 0;
    double coverage = 1;
    QString labelField;
    double labelSize = 11;
    QString labelColor = QStringLiteral("#ffffff");

    bool operator==(const MapStyle&) const = default;

    QJsonObject toJson() const;
    static std::optional<MapStyle> fromJson(const QJsonObject& object);
};

struct MapRecipe {
    QString dataPath;
    QString layer;
    QString latField;
    QString lngField;
    QString valueField;
    QString h3Field;
    QString srcLatField;
    QString srcLngField;
    QString dstLatField;
    QString dstLngField;
    double width = 0;
    double height = 0;
    MapStyle style;

    bool operator==(const MapRecipe&) const = default;

    QJsonObject toJson() const;
    static std::optional<MapRecipe> fromJson(const QJsonObject& object);
    // The compact JSON text of the file.
    QByteArray encode() const;
    static std::optional<MapRecipe> decode(const QByteArray& text);

    // The recipe file of a map PNG: same folder, same name, ".json".
    static QString pathFor(const QString& pngPath);
    // Replaces the recipe file of `pngPath` as a whole (written to a
    // temporary file and renamed, so a reader never sees half a recipe).
    bool write(const QString& pngPath) const;
    // The recipe of `pngPath`, or nothing when there is no readable one.
    static std::optional<MapRecipe> read(const QString& pngPath);
};
