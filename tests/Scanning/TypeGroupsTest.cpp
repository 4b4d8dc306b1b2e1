// Type groups: the built-in map, custom groups layered over it, colours.
#include "Model/Models/TypeGroups.h"

#include <gtest/gtest.h>

namespace {
// Group lookups go through static calls, so custom groups set by one test would still be in force
// in the next. The guard clears them when its scope ends, including when a failed ASSERT returns
// early. It sets an empty list rather than restoring what was there before, so guards must not be
// nested.
struct CustomGroupsGuard {
    explicit CustomGroupsGuard(const QList<CustomGroup>& g) { TypeGroups::setCustomGroups(g); }
    ~CustomGroupsGuard() { TypeGroups::setCustomGroups({}); }
};
} // namespace

TEST(TypeGroups, BuiltinMapAndLookups)
{
    EXPECT_EQ(TypeGroups::map().size(), 114);
    EXPECT_EQ(TypeGroups::builtinOrder().size(), 9);
    // Extension lookup ignores case and gives no group for an empty or unknown extension.
    EXPECT_EQ(TypeGroups::group("JPG"), QString("Images"));
    EXPECT_FALSE(TypeGroups::group("").has_value());
    EXPECT_FALSE(TypeGroups::group("exe").has_value());
    EXPECT_EQ(TypeGroups::group("numbers"), QString("Spreadsheets"));
    EXPECT_EQ(TypeGroups::extensions("PDF"), QStringList({"pdf"}));
    EXPECT_TRUE(TypeGroups::extensions("Nope").isEmpty());
}

TEST(TypeGroups, CustomGroupsComeFirst)
{
    // Both groups claim "heic"; the earlier one in the list wins, so the lookup below gives Photos
    // and not Later.
    CustomGroupsGuard g({{"Photos", "#1E90FF", {"heic", "dng"}}, {"Later", "000000", {"heic"}}});
    EXPECT_EQ(TypeGroups::group("HEIC"), QString("Photos"));
    EXPECT_EQ(TypeGroups::extensions("Photos"), QStringList({"heic", "dng"}));
    // The 9 built-in groups plus the 2 custom ones.
    EXPECT_EQ(TypeGroups::order().size(), 11);
    EXPECT_EQ(TypeGroups::color(QString("Photos")).light, QColor(30, 144, 255));
}

TEST(TypeGroups, ColoursFromHexAndFallback)
{
    struct Case {
        const char* hex;
        QColor expected;
    };
    // Six hex digits are read with or without the leading #, so 1E, 90, FF become 30, 144, 255.
    // Other lengths turn black: "#FFF" is not widened to white.
    const Case cases[] = {
        {"#1E90FF", QColor(30, 144, 255)}, {"1E90FF", QColor(30, 144, 255)},
        {"#FFF", QColor(0, 0, 0)},         {"12345", QColor(0, 0, 0)},
    };
    for (const Case& c : cases) {
        // Made anew in each pass, so the group is gone before the next case and before the
        // built-in colours are checked below.
        CustomGroupsGuard g({{"Mine", c.hex, {"zzz"}}});
        EXPECT_EQ(TypeGroups::color(QString("Mine")).light, c.expected) << c.hex;
        EXPECT_EQ(TypeGroups::color(QString("Mine")).dark, c.expected) << c.hex;
    }
    EXPECT_EQ(TypeGroups::color(QString("Images")).light, QColor("#0E9A78"));
    EXPECT_EQ(TypeGroups::color(QString("Images")).dark, QColor("#46D39A"));
    const GroupColor muted = TypeGroups::color(std::nullopt);
    EXPECT_EQ(muted.light, QColor("#48484D"));
    EXPECT_EQ(muted.dark, QColor("#9CA0A8"));
    EXPECT_EQ(TypeGroups::color(QString("Nobody")).light, muted.light);
    EXPECT_EQ(TypeGroups::color(QString("Nobody")).dark, muted.dark);
    // A custom group bearing a built-in name shows the built-in colour.
    CustomGroupsGuard g({{"PDF", "#000000", {"xyz"}}});
    EXPECT_EQ(TypeGroups::color(QString("PDF")).light, QColor("#F0453B"));
}

TEST(TypeGroups, CustomGroupDecodingIsStrict)
{
    EXPECT_TRUE(CustomGroup::listFromJson(R"([{"name":"A","colorHex":"#112233","exts":["x"]}])").has_value());
    EXPECT_FALSE(CustomGroup::listFromJson(R"([{"name":"A","exts":["x"]}])").has_value());
    EXPECT_FALSE(CustomGroup::listFromJson(R"([{"name":"A","colorHex":"1","exts":[1]}])").has_value());
    EXPECT_FALSE(CustomGroup::listFromJson("not json").has_value());
    const QList<CustomGroup> in = {{"A", "#112233", {"x", "y"}}};
    const auto round = CustomGroup::listFromJson(CustomGroup::listToJson(in));
    // Must stop the test here on failure, since the next line dereferences the optional.
    ASSERT_TRUE(round.has_value());
    EXPECT_EQ(round->first().exts, QStringList({"x", "y"}));
}
