/*
 * Checks how a stylesheet is boiled down to a short digest, a list of colours and a list of fonts.
 * Rule scanning is tested alone first, then the digest as a whole: the header, one merged root
 * block, element rules, and class rules ranked by use within a bound on count and length. Colours
 * and fonts are gathered from the raw text by their own rules, so they also pick up values inside
 * comments, which the digest leaves out. The tests pass plain strings, share no state and can run
 * in any order.
 */
#include "Model/Studio/BrandKitStore.h"

#include <gtest/gtest.h>

using namespace BrandKitStore;

namespace {

// Each digest begins with exactly this text. It has no line break at its end, which is why the
// expected digest below continues with one.
const QString kHeader = QStringLiteral("/* Brand token digest — distilled from the full stylesheet */");

} // namespace

TEST(StyleDigest, EmptyStylesheetGivesTheHeaderAloneAndNoTokens)
{
    EXPECT_EQ(distillDigest(QString()), kHeader);
    EXPECT_TRUE(extractColors(QString()).isEmpty());
    EXPECT_TRUE(extractFonts(QString()).isEmpty());
}

TEST(StyleDigest, RuleScannerFlattensMediaSkipsOtherAtRulesAndKeepsAnUnclosedBlock)
{
    // Four rules come out. @font-face is dropped whole, @media and the nested @supports give up .a
    // and .b, h2 is lost to the import line before it, and .nest and p remain.
    const QList<Rule> rules = parseRules(QStringLiteral(
        "@font-face { font-family: X; src: url(x.woff) }\n"
        "@media (min-width: 600px) { .a { color: red } @supports (gap: 1px) { .b { gap: 1px } } }\n"
        "@import url(x.css);\nh2 { color: blue }\n"
        ".nest { a { b } }\n"
        "p { color: red"));
    ASSERT_EQ(rules.size(), 4);
    EXPECT_EQ(rules[0].selector, QStringLiteral(".a"));
    // Bodies are kept untrimmed, with the spaces next to the braces.
    EXPECT_EQ(rules[0].body, QStringLiteral(" color: red "));
    EXPECT_EQ(rules[1].selector, QStringLiteral(".b"));
    // The import line runs into the next selector, which then begins with "@".
    EXPECT_EQ(rules[2].selector, QStringLiteral(".nest"));
    // Braces are counted, so the body ends at its own closing brace and the inner block stays as
    // plain text.
    EXPECT_EQ(rules[2].body, QStringLiteral(" a { b } "));
    EXPECT_EQ(rules[3].selector, QStringLiteral("p"));
    EXPECT_EQ(rules[3].body, QStringLiteral(" color: re")); // one character short at the end
}

TEST(StyleDigest, RootVariablesElementAndClassRules)
{
    // Each line tries one selector shape. Root blocks give only their custom properties, and the
    // first --brand wins over the dark one. A list goes under its first selector, so "h1, h2"
    // appears as h1 alone. Transitions are dropped, which leaves p with nothing. Descendant, child
    // and pseudo-class selectors are left out, while .btn.primary and .link[href] stay.
    const QString css = QStringLiteral(
        "/* h3 { color: #123456 } */\n"
        ":root { --brand: #0A84FF; color: red; --space: 4px }\n"
        "@media (prefers-color-scheme: dark) { :root { --brand: #FFFFFF } }\n"
        ":root, .theme-light { --paper: #fff }\n"
        "H1, .title { color: #111; margin: 0; transition: all 1s }\n"
        "h1 { font-size: 30px }\n"
        "h1, h2 { letter-spacing: .1em }\n"
        "p { transition: none }\n"
        ".card .title { color: red } .btn:hover { color: red } .nav>li { color: red }\n"
        ".btn.primary { padding: 4px } .link[href] { color: blue }\n"
        ".cta { color: green }\n"
        ".CTA { color: teal }\n"
        "x { y: z } .cta-used { } ");
    // ".CTA" is used often but counted under its capitals, so both cta rules
    // score 1; ".hot" is used three times and leads the class section.
    const QString withUses =
        css + QStringLiteral(".wrap { --x: .CTA; --y: .CTA } .hot { color: red; --u: .hot .hot }");
    const QString digest = distillDigest(withUses);
    const QString expected = kHeader + QStringLiteral(
        "\n:root {\n  --brand: #0A84FF;\n  --space: 4px;\n  --paper: #fff;\n}\n\n"
        "h1 { color: #111; margin: 0; }\n"
        "h1 { font-size: 30px; }\n"
        "h1 { letter-spacing: .1em; }\n\n"
        ".hot { color: red; --u: .hot .hot; }\n"
        ".btn.primary { padding: 4px; }\n"
        ".link[href] { color: blue; }\n"
        ".cta { color: green; }\n"
        ".cta { color: teal; }\n"
        ".wrap { --x: .CTA; --y: .CTA; }");
    // Comparing the whole text checks order, blank lines and omissions at once. Class rules with
    // equal use keep their source order after .hot.
    EXPECT_EQ(digest, expected);
    EXPECT_FALSE(digest.contains(QStringLiteral("#123456")));
}

TEST(StyleDigest, ClassSectionTakesEighteenAndStopsAtTheFirstLineOverTheBound)
{
    QString css;
    // The names run from .c00 to .c19, each used once. Equal use keeps source order, so the
    // eighteen taken are .c00 to .c17.
    for (int k = 0; k < 20; ++k)
        css += QStringLiteral(".c%1 { color: red }\n").arg(k, 2, 10, QLatin1Char('0'));
    QString digest = distillDigest(css);
    EXPECT_TRUE(digest.contains(QStringLiteral(".c17 {")));
    EXPECT_FALSE(digest.contains(QStringLiteral(".c18 {")));

    // A long line (used more, so first) under the bound, then one over it ends
    // the section although a short line follows.
    const QString longValue(3400, QLatin1Char('x'));
    // One arg call fills all three places. The empty rules raise the use counts to 4 for .a, 3 for
    // .b, 2 for .c and 1 for .d. Two long lines and the header come to about 6,900 characters, and
    // a third would pass 7,000.
    css = QStringLiteral(".a { --v: %1 } .b { --v: %1 } .c { --v: %1 } .d { color: red }\n"
                         ".a{} .a{} .a{} .b{} .b{} .c{}")
              .arg(longValue);
    digest = distillDigest(css);
    EXPECT_TRUE(digest.contains(QStringLiteral(".a {")));
    EXPECT_TRUE(digest.contains(QStringLiteral(".b {")));
    EXPECT_FALSE(digest.contains(QStringLiteral(".c {")));
    EXPECT_FALSE(digest.contains(QStringLiteral(".d {")));
    EXPECT_LE(characterCount(digest), 7000);
}

TEST(StyleDigest, Colours)
{
    struct Case {
        const char* css;
        QStringList colours;
    };
    // Three digits are widened to six and written in capitals, so #fff, #AbC and #aabbcc give only
    // #AABBCC, as white drops out beside another colour. Black and white stay when nothing else is
    // found. Four and eight digit forms, a channel of 300 and capital RGB( are skipped, and the
    // alpha of rgba is ignored. An id such as #bad reads as a colour too. The most used come first
    // and eight are kept: #999 leads with two uses and #888 falls off.
    const Case cases[] = {
        {"a{color:#fff} b{color:#AbC} c{color:#aabbcc}", {"#AABBCC"}},
        {"a{color:#abcdef80} b{color:#abcd}", {}},
        {"a{color: rgba(10, 20, 30, 0.5)} b{color: rgb(300, 0, 0)} c{color: RGB(1,2,3)}", {"#0A141E"}},
        {"#bad { } #facade { }", {"#BBAADD", "#FACADE"}},
        {"a{color:#fff;background:#000;border-color:#000}", {"#000000", "#FFFFFF"}},
        {"a{color:#fff;background:#000} b{color:#0A84FF}", {"#0A84FF"}},
        // Equal counts keep first-seen order, hexadecimal ones first.
        {"a{color:rgb(1,2,3)} b{color:#222222} c{color:#111}", {"#222222", "#111111", "#010203"}},
        {"/* #123456 */ a{color:#654321} b{color:#123456}", {"#123456", "#654321"}},
        {"x{c:#111;c:#222;c:#333;c:#444;c:#555;c:#666;c:#777;c:#888;c:#999;c:#999}",
         {"#999999", "#111111", "#222222", "#333333", "#444444", "#555555", "#666666", "#777777"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(extractColors(QString::fromUtf8(c.css)), c.colours) << c.css;
}

TEST(StyleDigest, Fonts)
{
    struct Case {
        const char* css;
        QStringList fonts;
    };
    // Font variables come before font-family values wherever they stand, so Canela precedes Söhne,
    // and any name starting with --font- counts, even a size. Generic and system names and var()
    // are skipped. Names are compared with their case, so "inter" is a second font, and repeats
    // such as Lato are listed once. The list ends at five, which drops E and F after Hidden, A, B,
    // C and D.
    const Case cases[] = {
        {"body { font-family: 'Inter', -apple-system, BlinkMacSystemFont, sans-serif }", {"Inter"}},
        {"body { font-family: var(--font-body) }", {}},
        {"h1 { font-family: \"Söhne\", Georgia } :root { --font-display: Canela; --font-size-lg: 18px }",
         {"Canela", "18px", "Söhne", "Georgia"}},
        {"a { FONT-FAMILY: Inter !important } b { font-family: inter }", {"Inter !important", "inter"}},
        {":root { --font-family: Lato } p { font-family: Lato, Serif }", {"Lato"}},
        {"/* font-family: Hidden; */ p { font-family: A, B, C, D, E, F }", {"Hidden", "A", "B", "C", "D"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(extractFonts(QString::fromUtf8(c.css)), c.fonts) << c.css;
}

TEST(StyleDigest, CharacterCountsAreGraphemes)
{
    // Three people joined into one emoji count as one character, e with a combining accent as
    // another, and x as the third, although the string holds 11 UTF-16 units. Cutting by units
    // could split the emoji or lose the accent.
    const QString family = QStringLiteral("👨‍👩‍👧e\u0301x");
    EXPECT_EQ(characterCount(family), 3);
    EXPECT_EQ(leadingCharacters(family, 2), QStringLiteral("👨‍👩‍👧e\u0301"));
    // Asking for more characters than there are returns the whole text.
    EXPECT_EQ(leadingCharacters(QStringLiteral("abc"), 5), QStringLiteral("abc"));
}
