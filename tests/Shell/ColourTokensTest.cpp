// The palette: hex parsing, the token pairs in both schemes, and how the
// appearance setting and the desktop's preference pick the scheme.
#include "Model/Models/Vesperin.h"

#include <QVariant>

#include <gtest/gtest.h>

namespace {

// Checks the palette with two tables and two live objects. The tables feed texts to
// ColorHex::parse and names to Vesperin::token, one case per row, and the last two tests build a
// Vesperin of their own and switch its scheme through the setters. Since no object is shared
// between the tests, they can run in any order.
struct HexCase {
    const char* text;
    double opacity;
    int r, g, b;
    double alpha;
};

TEST(ColourTokens, HexTextsParseLikeANumberScanner)
{
    // "12GG34" shows that the digits form one number, not three pairs: reading stops at 0x12,
    // which as 0x000012 lands in blue and leaves red and green at 0.
    const HexCase cases[] = {
        {"#F5F5F6", 1, 0xF5, 0xF5, 0xF6, 1},
        {"F5F5F6", 1, 0xF5, 0xF5, 0xF6, 1},
        {"##0A63DC#", 1, 0x0A, 0x63, 0xDC, 1}, // "#" trimmed from both ends
        {"FFF", 1, 0, 0, 0, 1},                 // three digits: black
        {"FFFFFFFF", 1, 0, 0, 0, 1},            // eight digits: black
        {"", 0.5, 0, 0, 0, 0.5},
        {"12GG34", 1, 0, 0, 0x12, 1},           // read up to the first non-digit
        {"1FE6B5", 0.4, 0x1F, 0xE6, 0xB5, 0.4},
    };
    for (const HexCase& c : cases) {
        const QColor col = ColorHex::parse(QString::fromLatin1(c.text), c.opacity);
        EXPECT_EQ(col.red(), c.r) << c.text;
        EXPECT_EQ(col.green(), c.g) << c.text;
        EXPECT_EQ(col.blue(), c.b) << c.text;
        // QColor keeps alpha as an integer, so 0.4 comes back only approximately and needs the
        // tolerance.
        EXPECT_NEAR(col.alphaF(), c.alpha, 0.01) << c.text;
    }
    EXPECT_EQ(ColorHex::parse("#F5F5F6", 1), ColorHex::parse("F5F5F6", 1));
}

struct TokenCase {
    const char* name;
    const char* light;
    double lightAlpha;
    const char* dark;
    double darkAlpha;
};

TEST(ColourTokens, EveryTokenHasItsLightAndDarkColour)
{
    const TokenCase cases[] = {
        {"vesperin", "#f5f5f6", 1, "#0a0a0b", 1},  {"pageBg", "#efeff1", 1, "#050608", 1},
        {"onyx", "#ffffff", 1, "#15171a", 1},      {"char", "#000000", 0.14, "#2a2d33", 1},
        {"charBright", "#000000", 0.24, "#3a3d44", 1}, {"fg", "#1d1d1f", 1, "#f4f3ee", 1},
        {"fgMuted", "#48484d", 1, "#9ca0a8", 1},   {"fgFaint", "#737378", 1, "#6b7079", 1},
        {"onAccent", "#ffffff", 1, "#0a0a0b", 1},  {"aurora", "#0a63dc", 1, "#1fe6b5", 1},
        {"auroraSoft", "#0a63dc", 0.10, "#1fe6b5", 0.12}, {"auroraGlow", "#0a63dc", 0.25, "#1fe6b5", 0.40},
        {"solar", "#c9941e", 1, "#f5c84b", 1},     {"signal", "#f0453b", 1, "#ff5a4d", 1},
        {"sky", "#2aa9f0", 1, "#5abfff", 1},       {"violet", "#7a4fd8", 1, "#c77dff", 1},
        {"blush", "#c93d82", 1, "#ff8da0", 1},     {"emerald", "#0e9a78", 1, "#46d39a", 1},
        {"indigo", "#4a52d8", 1, "#6e8bff", 1},    {"tan", "#96661f", 1, "#c9975a", 1},
        {"rail", "#ededef", 1, "#0d0e10", 1},
    };
    // The table below has 21 rows, so a token added to the palette fails here until it gets a row
    // too.
    EXPECT_EQ(Vesperin::tokenNames().size(), 21);
    for (const TokenCase& c : cases) {
        const auto t = Vesperin::token(QString::fromLatin1(c.name));
        // ASSERT, because the lines below dereference t.
        ASSERT_TRUE(t) << c.name;
        // name() gives lower-case "#rrggbb" without alpha; hence the lower-case texts in the table
        // and the separate alpha checks.
        EXPECT_EQ(t->light.name(), QLatin1String(c.light)) << c.name;
        EXPECT_NEAR(t->light.alphaF(), c.lightAlpha, 0.01) << c.name;
        EXPECT_EQ(t->dark.name(), QLatin1String(c.dark)) << c.name;
        EXPECT_NEAR(t->dark.alphaF(), c.darkAlpha, 0.01) << c.name;
    }
    EXPECT_FALSE(Vesperin::token("nope"));
}

TEST(ColourTokens, TheSchemeFollowsTheSettingOrTheDesktop)
{
    Vesperin v;
    int changed = 0;
    QObject::connect(&v, &Vesperin::schemeChanged, [&] { ++changed; });
    v.setAppearance("dark");
    EXPECT_TRUE(v.dark());
    EXPECT_EQ(v.aurora().name(), "#1fe6b5");
    // The same view redrawn after the setting switches to light.
    v.setAppearance("light");
    EXPECT_EQ(v.aurora().name(), "#0a63dc");
    // "char" is a C++ keyword, so the property of that name is read in C++ through charColor().
    EXPECT_EQ(v.property("char").value<QColor>().alphaF(), v.charColor().alphaF());

    // "system": the desktop's preference decides, and its changes apply.
    v.setAppearance("system");
    v.setSystemDark(true);
    EXPECT_TRUE(v.dark());
    v.setSystemDark(false);
    EXPECT_FALSE(v.dark());
    // An explicit setting ignores the desktop.
    v.setAppearance("light");
    v.setSystemDark(true);
    EXPECT_FALSE(v.dark());
    // Seven setter calls ran above; a bound of five leaves open whether a call that keeps the same
    // scheme also emits.
    EXPECT_GE(changed, 5);
}

TEST(ColourTokens, HeroGlowShowsOnlyInTheDark)
{
    Vesperin v;
    v.setAppearance("light");
    EXPECT_EQ(v.heroGlow(0.5).alpha(), 0);
    v.setAppearance("dark");
    const QColor glow = v.heroGlow(0.5);
    EXPECT_EQ(glow.name(), "#1fe6b5");
    EXPECT_NEAR(glow.alphaF(), 0.5, 0.01);
    // In the dark scheme the second text is the one used.
    EXPECT_EQ(v.dynHex("0A63DC", "1FE6B5", 1).name(), "#1fe6b5");
}

} // namespace
