/*
 * Checks the map style and its recipe on their own, without a studio state: the defaults, the JSON
 * form, the decoding rules and the file beside the picture. The recipe tests start from one
 * filled-in sample, turn it into JSON or a file, and compare what comes back with the original
 * through operator==. The decoding cases edit the JSON in between, so each failing case differs
 * from a valid recipe in one place. Only the last test touches the disk, in a temporary folder.
 */
#include "Model/Studio/MapStyle.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Every style field set here differs from its default, and the height has a fraction, so a value
// lost or rounded on a round trip shows up. The H3, source and destination fields stay unset on
// purpose for the key list below.
MapRecipe sampleRecipe()
{
    MapRecipe r;
    r.dataPath = QStringLiteral("/home/ana/Data/stores/sales 2024.csv");
    r.layer = QStringLiteral("points");
    r.latField = QStringLiteral("lat");
    r.lngField = QStringLiteral("lon");
    r.valueField = QStringLiteral("revenue");
    r.width = 720;
    r.height = 480.5;
    r.style.gradient = QStringLiteral("magma");
    r.style.reversed = true;
    r.style.scale = QStringLiteral("quantile");
    r.style.basemap = QStringLiteral("light");
    r.style.radius = 9;
    r.style.labelField = QStringLiteral("name");
    r.style.labelColor = QStringLiteral("#112233");
    return r;
}

QJsonObject sampleJson()
{
    return sampleRecipe().toJson();
}

} // namespace

TEST(MapStyle, DefaultsAndEquality)
{
    const MapStyle s;
    EXPECT_EQ(s.gradient, "brand");
    EXPECT_FALSE(s.reversed);
    EXPECT_EQ(s.scale, "linear");
    EXPECT_EQ(s.basemap, "dark");
    EXPECT_DOUBLE_EQ(s.fillOpacity, 0.85);
    EXPECT_DOUBLE_EQ(s.strokeOpacity, 0.15);
    EXPECT_DOUBLE_EQ(s.radius, 6);
    EXPECT_FALSE(s.sizeByValue);
    EXPECT_DOUBLE_EQ(s.elevation, 0);
    EXPECT_DOUBLE_EQ(s.coverage, 1);
    EXPECT_EQ(s.labelField, "");
    EXPECT_DOUBLE_EQ(s.labelSize, 11);
    EXPECT_EQ(s.labelColor, "#ffffff");
    EXPECT_EQ(MapStyle::fromJson(s.toJson()), s);
    MapStyle other;
    // One differing field has to be enough for inequality, since the recipe and restyle tests rely
    // on this comparison to notice a lost value.
    other.coverage = 0.5;
    EXPECT_NE(other, s);
}

TEST(MapRecipe, FileHoldsExactlyTheKeysCompactly)
{
    const QByteArray text = sampleRecipe().encode();
    // Compact JSON puts no space after a colon, and a text value is followed directly by the next
    // key, as in "lat","layer".
    EXPECT_FALSE(text.contains("\": ")) << text.constData();
    EXPECT_TRUE(text.contains("\",\"")) << text.constData();
    EXPECT_FALSE(text.contains('\n'));
    const QJsonObject o = QJsonDocument::fromJson(text).object();
    QStringList keys = o.keys();
    keys.sort();
    // The list includes fields the sample never sets, such as dstLatField: an empty field is
    // written and not left out, because decoding refuses a recipe that lacks it.
    EXPECT_EQ(keys, QStringList({"dataPath", "dstLatField", "dstLngField", "h3Field", "height", "latField", "layer",
                                 "lngField", "srcLatField", "srcLngField", "style", "valueField", "width"}));
    QStringList styleKeys = o.value("style").toObject().keys();
    styleKeys.sort();
    EXPECT_EQ(styleKeys, QStringList({"basemap", "coverage", "elevation", "fillOpacity", "gradient", "labelColor",
                                      "labelField", "labelSize", "radius", "reversed", "scale", "sizeByValue",
                                      "strokeOpacity"}));
    EXPECT_TRUE(o.value("width").isDouble());
    EXPECT_TRUE(o.value("style").toObject().value("reversed").isBool());
    EXPECT_EQ(MapRecipe::decode(text), sampleRecipe());
}

// Unknown keys are ignored at both levels, but a missing or wrongly typed key makes the whole
// decode fail. Nothing falls back to a default here, unlike the values that come from the style
// panel.
TEST(MapRecipe, DecodeRules)
{
    struct Case {
        const char* name;
        std::function<void(QJsonObject&)> edit;
        bool decodes;
    };
    // value() returns a copy of the style, so the edited copy has to be inserted again or the
    // change is lost. The edit is captured by value because the returned lambda outlives this
    // call.
    const auto editStyle = [](std::function<void(QJsonObject&)> f) {
        return [f](QJsonObject& o) {
            QJsonObject s = o.value("style").toObject();
            f(s);
            o.insert("style", s);
        };
    };
    const std::vector<Case> cases {
        {"as written", [](QJsonObject&) {}, true},
        {"extra top-level key", [](QJsonObject& o) { o.insert("note", "hi"); }, true},
        {"extra style key", editStyle([](QJsonObject& s) { s.insert("theme", 3); }), true},
        {"missing dataPath", [](QJsonObject& o) { o.remove("dataPath"); }, false},
        {"missing dstLngField", [](QJsonObject& o) { o.remove("dstLngField"); }, false},
        {"missing style", [](QJsonObject& o) { o.remove("style"); }, false},
        {"style not an object", [](QJsonObject& o) { o.insert("style", "dark"); }, false},
        {"style lacks labelColor", editStyle([](QJsonObject& s) { s.remove("labelColor"); }), false},
        {"style lacks reversed", editStyle([](QJsonObject& s) { s.remove("reversed"); }), false},
        {"width as text", [](QJsonObject& o) { o.insert("width", "720"); }, false},
        {"layer as number", [](QJsonObject& o) { o.insert("layer", 1); }, false},
        {"null field", [](QJsonObject& o) { o.insert("h3Field", QJsonValue::Null); }, false},
        {"reversed as number", editStyle([](QJsonObject& s) { s.insert("reversed", 1); }), false},
        {"radius as text", editStyle([](QJsonObject& s) { s.insert("radius", "6"); }), false},
        {"labelField as bool", editStyle([](QJsonObject& s) { s.insert("labelField", false); }), false},
    };
    for (const Case& c : cases) {
        // A new object for each case, so that one edit does not carry over into the next.
        QJsonObject o = sampleJson();
        c.edit(o);
        // toJson without a format writes indented text, so this also shows that decoding does not
        // depend on the compact form.
        const auto decoded = MapRecipe::decode(QJsonDocument(o).toJson());
        EXPECT_EQ(decoded.has_value(), c.decodes) << c.name;
        // For the cases with extra keys this proves that the additions have no effect on the
        // result.
        if (decoded && c.decodes)
            EXPECT_EQ(*decoded, sampleRecipe()) << c.name;
    }
    // Inputs with no object to look into: nothing at all, a root that is an array or null, and
    // text cut off in the middle.
    for (const QByteArray& bad : {QByteArray(), QByteArray("[]"), QByteArray("{\"dataPath\":"), QByteArray("null")})
        EXPECT_FALSE(MapRecipe::decode(bad).has_value()) << bad.constData();
}

TEST(MapRecipe, LivesBesideThePngAndIsReplacedWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The second dot matters: only the last suffix is swapped. Cutting at the first dot would give
    // map-1.json, and versions of a picture would share one recipe.
    const QString png = dir.filePath("map-1.v2.png");
    EXPECT_EQ(MapRecipe::pathFor(png), dir.filePath("map-1.v2.json"));
    EXPECT_EQ(MapRecipe::pathFor(dir.filePath("noext")), dir.filePath("noext.json"));

    EXPECT_FALSE(MapRecipe::read(png).has_value()) << "no recipe yet";
    MapRecipe r = sampleRecipe();
    ASSERT_TRUE(r.write(png));
    EXPECT_EQ(MapRecipe::read(png), r);

    r.style.gradient = QStringLiteral("turbo");
    r.dataPath = QStringLiteral("/tmp/x.geojson");
    ASSERT_TRUE(r.write(png));
    EXPECT_EQ(MapRecipe::read(png), r);
    // The PNG was never created, so the recipe is the only file expected, and writing it does not
    // need the picture to exist.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"map-1.v2.json"})) << "no temporary files left";

    QFile broken(MapRecipe::pathFor(png));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A valid object that lacks most keys. Reading applies the same rules as decoding and gives
    // nothing rather than a partly filled recipe.
    broken.write("{\"layer\":\"points\"}");
    broken.close();
    EXPECT_FALSE(MapRecipe::read(png).has_value());

    // Writing does not create the folder; it reports the failure through its result.
    EXPECT_FALSE(r.write(dir.filePath("missing-folder/map.png")));
}
