/*
 * Checks how a map gets its colours and its background without drawing anything. Colour strings
 * are parsed into stops, library JSON into named colour lists, and a gradient name is then
 * resolved to a ramp from the library, the brand colours, the built-in ramps or the default. The
 * remaining tests cover the basemap style with and without an access token, and the masking of
 * tokens in text. The calls are to static functions and the tests change no shared state, so their
 * order does not matter.
 */
#include "Model/Studio/MapRenderer.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using Ramp = MapRenderer::Ramp;

// Expected stops as red, green and blue, from the low end of the values to the high end. They are
// written out here so that a changed built-in colour fails a test.
const Ramp kMagma {{0, 0, 4}, {81, 18, 124}, {183, 55, 121}, {252, 137, 97}, {252, 253, 191}};
const Ramp kPlasma {{13, 8, 135}, {126, 3, 168}, {204, 71, 120}, {248, 149, 64}, {240, 249, 33}};
const Ramp kTurbo {{48, 18, 59}, {33, 144, 255}, {60, 230, 110}, {250, 230, 40}, {230, 40, 20}};
// The fallback for an unknown or empty name and for a brand with fewer than two valid colours.
const Ramp kDefault {{68, 1, 84}, {59, 82, 139}, {33, 145, 140}, {94, 201, 98}, {253, 231, 37}};

} // namespace

TEST(MapGradients, ColourStrings)
{
    // After spaces and tabs are trimmed, a colour is one optional # and exactly six hex digits.
    // "#1a2B3c" gives 26, 43, 60, since 1a is 16 + 10, 2B is 32 + 11 and 3c is 48 + 12. "+fffff"
    // has the right length, but a sign is not a digit, even though many number parsers would
    // accept it.
    const std::vector<std::pair<QString, std::optional<MapRenderer::Stop>>> cases {
        {"#1a2B3c", MapRenderer::Stop {26, 43, 60}},
        {"ff0000", MapRenderer::Stop {255, 0, 0}},
        {" \t#00ff80\t ", MapRenderer::Stop {0, 255, 128}},
        {"#fff", std::nullopt},
        {"##ff0000", std::nullopt},
        {"#ff00000", std::nullopt},
        {"#gg0000", std::nullopt},
        {"#ff 000", std::nullopt},
        {"\n#ff0000", std::nullopt}, // line breaks are not trimmed
        {"+fffff", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(MapRenderer::parseColor(text), want) << text.toStdString();
}

TEST(MapGradients, LibraryFileFormat)
{
    // "Short" has a single colour, one entry has a number as its name, one has no name and "Mixed"
    // has a colour that is not a string. Each of these is dropped alone and its neighbours stay.
    // "Bad colours" is kept, because the text of a colour is not checked until a ramp is made.
    const QByteArray json = R"([
        {"name": "Sea", "colors": ["#000011", "#0000ff"]},
        {"name": "Short", "colors": ["#000000"]},
        {"name": 3, "colors": ["#000000", "#ffffff"]},
        {"colors": ["#000000", "#ffffff"]},
        {"name": "Mixed", "colors": ["#000000", 5]},
        {"name": "Bad colours", "colors": ["nope", "also nope"]},
        {"name": "brand", "colors": ["#101010", "#202020", "#303030"]}
    ])";
    const auto lib = MapRenderer::parseGradientLibrary(json);
    QStringList names;
    for (const auto& g : lib)
        names << g.name;
    EXPECT_EQ(names, QStringList({"Sea", "Bad colours", "brand"}));
    EXPECT_TRUE(MapRenderer::parseGradientLibrary("{}").isEmpty());
    // An element that is not an object empties the whole library, unlike an object with bad
    // fields, which only loses its own place.
    EXPECT_TRUE(MapRenderer::parseGradientLibrary("[{\"name\":\"a\",\"colors\":[\"#000000\",\"#ffffff\"]}, 3]").isEmpty());
    EXPECT_TRUE(MapRenderer::parseGradientLibrary("not json").isEmpty());
}

TEST(MapGradients, RampOfAName)
{
    const auto lib = MapRenderer::parseGradientLibrary(R"([
        {"name": "Sea", "colors": ["#000011", "bad", "#0000ff"]},
        {"name": "Bad colours", "colors": ["nope", "also nope"]},
        {"name": "sea", "colors": ["#ffffff", "#ffffff"]}
    ])");
    const auto brandLib = MapRenderer::parseGradientLibrary(R"([{"name": "Brand", "colors": ["#010203", "#040506"]}])");
    // Only "#0a0b0c" is valid: the first has five digits, the second contains a g, and colour
    // names are not understood. One stop makes no ramp, so the default is expected.
    const QStringList oneValid {"#12345", "#abcdeg", "#0a0b0c", "red"};
    const QStringList sevenValid {"#010101", "#020202", "#030303", "#040404", "#050505", "#060606", "#070707"};

    struct Case {
        const char* name;
        QString gradient;
        QStringList brand;
        QList<MapRenderer::Gradient> library;
        Ramp want;
    };
    // "SEA" matches the first of two entries that differ only in case; its middle colour does not
    // parse, so 000011 and 0000ff remain as {0, 0, 17} and {0, 0, 255}. A library match is final:
    // "bad colours" gives an empty ramp and not the default. The library is also asked before the
    // brand colours, so an entry called Brand hides them.
    const std::vector<Case> cases {
        {"capitalised Magma", "Magma", {}, lib, kMagma},
        {"plasma", "plasma", {}, lib, kPlasma},
        {"TURBO", "TURBO", {}, lib, kTurbo},
        {"Viridis is not a built-in name", "Viridis", {}, lib, kDefault},
        {"empty name", "", {}, lib, kDefault},
        {"unknown name", "rainbow", {}, {}, kDefault},
        {"library entry, case ignored, first wins, bad colours skipped", "SEA", {}, lib, Ramp {{0, 0, 17}, {0, 0, 255}}},
        {"library entry with no valid colour", "bad colours", {}, lib, Ramp {}},
        {"brand with one valid colour", "brand", oneValid, lib, kDefault},
        {"brand with no colours", "Brand", {}, lib, kDefault},
        {"brand with two", "brand", {"#000000", " ffffff "}, lib, Ramp {{0, 0, 0}, {255, 255, 255}}},
        {"brand with seven: the first five", "brand", sevenValid, lib,
         Ramp {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}}},
        {"a library Brand wins over the brand colours", "brand", sevenValid, brandLib, Ramp {{1, 2, 3}, {4, 5, 6}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapRenderer::rampStops(c.gradient, c.brand, c.library), c.want) << c.name;
}

TEST(MapGradients, ShippedLibrary)
{
    const QStringList names = MapRenderer::gradientNames();
    // Stops the test here, because the loop below would pass without checking anything if the list
    // were empty.
    ASSERT_GE(names.size(), 2) << "resources/studio/gradients.json is read";
    for (const QString& n : names) {
        EXPECT_GE(MapRenderer::rampStops(n, {}).size(), 2) << n.toStdString();
        // A library entry of this name would take the place of the user's brand colours.
        EXPECT_NE(n.toLower(), "brand");
    }
    EXPECT_FALSE(names.contains("magma", Qt::CaseInsensitive)) << "built-in names are not listed";
    EXPECT_EQ(MapRenderer::rampStops("magma", {}), kMagma);
}

TEST(MapGradients, BasemapStyles)
{
    struct Case {
        QString basemap;
        QString token;
        QString wantUrl;   // without a token
        QString wantStyle; // with one
    };
    // Only the exact word "light" selects the light style, so "Light", "satellite" and an empty
    // name get the dark one. The token is trimmed first, which makes a token of blanks count as
    // none. Without a token the result is the address of a style, with one it is a whole style
    // object.
    const std::vector<Case> cases {
        {"light", "", "https://basemaps.cartocdn.com/gl/positron-gl-style/style.json", ""},
        {"dark", "", "https://basemaps.cartocdn.com/gl/dark-matter-gl-style/style.json", ""},
        {"Light", "", "https://basemaps.cartocdn.com/gl/dark-matter-gl-style/style.json", ""},
        {"", "", "https://basemaps.cartocdn.com/gl/dark-matter-gl-style/style.json", ""},
        {"light", "   \t", "https://basemaps.cartocdn.com/gl/positron-gl-style/style.json", ""},
        {"light", " pk.abc123 ", "", "light-v11"},
        {"satellite", "pk.abc123", "", "dark-v11"},
    };
    for (const Case& c : cases) {
        const QJsonValue style = MapRenderer::basemapStyle(c.basemap, c.token);
        // A case with an expected address is one without a token; the others go on to the
        // comparison of objects.
        if (!c.wantUrl.isEmpty()) {
            EXPECT_EQ(style.toString(), c.wantUrl) << c.basemap.toStdString();
            continue;
        }
        ASSERT_TRUE(style.isObject());
        // Compared as parsed JSON, so key order and white space do not matter. arg() replaces only
        // %1 and leaves the {z}/{x}/{y} placeholders as they are.
        const QJsonObject expected = QJsonDocument::fromJson(
            QStringLiteral(R"({"version":8,"sources":{"mb":{"type":"raster","tiles":[
                "https://api.mapbox.com/styles/v1/mapbox/%1/tiles/512/{z}/{x}/{y}@2x?access_token=pk.abc123"],
                "tileSize":512}},"layers":[{"id":"mb","type":"raster","source":"mb"}]})")
                .arg(c.wantStyle).toUtf8()).object();
        EXPECT_EQ(style.toObject(), expected) << c.basemap.toStdString();
    }
    // A token cannot add parameters or change the address.
    const QString tile = MapRenderer::basemapStyle("dark", "pk.a&style=x/../y")
                             .toObject()["sources"].toObject()["mb"].toObject()["tiles"].toArray()[0].toString();
    // In the token & becomes %26, = becomes %3D and / becomes %2F, so the whole text stays the
    // value of one parameter.
    EXPECT_TRUE(tile.endsWith("access_token=pk.a%26style%3Dx%2F..%2Fy")) << tile.toStdString();
    for (const QString& host : MapRenderer::basemapHosts())
        EXPECT_TRUE(host.endsWith("cartocdn.com") || host == "api.mapbox.com") << host.toStdString();
}

TEST(MapGradients, AccessTokensAreMasked)
{
    // A token ends at a blank, a line break, an & or a quotation mark, and the text after it must
    // survive, such as the 404 or the next parameter. The parameter name is found in any case and
    // keeps its spelling, and the percent-encoded equals sign is recognised as well.
    const std::vector<std::pair<QString, QString>> cases {
        {"map: Failed https://api.mapbox.com/x/1/2@2x?access_token=pk.SECRET (404)",
         "map: Failed https://api.mapbox.com/x/1/2@2x?access_token=[hidden] (404)"},
        {"a?access_token=pk.S&b=1 c?ACCESS_TOKEN=sk.T\nnext", "a?access_token=[hidden]&b=1 c?ACCESS_TOKEN=[hidden]\nnext"},
        {"\"url\":\"x?access_token%3Dpk.S\"", "\"url\":\"x?access_token%3D[hidden]\""},
        {"no token here", "no token here"},
    };
    for (const auto& [in, want] : cases)
        EXPECT_EQ(MapRenderer::redactTokens(in), want);
}
