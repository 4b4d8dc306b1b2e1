// The new-document sheet's page sizes: the format table, fixed formats turned
// to an orientation, custom sizes (parsing, units, rounding and bounds), the
// card pictures, the name, and the form that starts the document.
#include "Model/Studio/StudioNewDocumentForm.h"
#include "Model/Studio/StudioPageFormats.h"
#include "tests/Studio/StudioStateFixture.h"

#include <QSignalSpy>

using namespace StudioPageFormats;

namespace {

// Both sides stay as typed text, so all parsing is left to spec(). The orientation keeps its
// default.
Choice custom(const QString& w, const QString& h, Unit unit = Unit::mm)
{
    Choice c;
    c.selected = QStringLiteral("custom");
    c.customW = w;
    c.customH = h;
    c.unit = unit;
    return c;
}

} // namespace

TEST(StudioPageFormats, TableOfFormats)
{
    QStringList rows;
    for (const Format& f : formats())
        rows << QStringLiteral("%1|%2|%3|%4x%5|%6%7")
                    .arg(f.id, f.title, f.subtitle)
                    .arg(f.w)
                    .arg(f.h)
                    .arg(f.slide ? "slide" : "")
                    .arg(f.custom ? "custom" : "");
    EXPECT_EQ(rows, QStringList({
                        "a4|A4|210 × 297 mm|794x1123|",
                        "a3|A3|297 × 420 mm|1123x1587|",
                        "a5|A5|148 × 210 mm|559x794|",
                        "letter|US Letter|8.5 × 11 in|816x1056|",
                        "legal|US Legal|8.5 × 14 in|816x1344|",
                        "tabloid|Tabloid|11 × 17 in|1056x1632|",
                        "slide169|Presentation|16 : 9|1280x720|slide",
                        "slide43|Presentation|4 : 3|1024x768|slide",
                        "custom|Custom|width × height|0x0|custom",
                    }));
    // An unknown id falls back to A4 instead of failing.
    EXPECT_EQ(format("nonsense").id, "a4");
    EXPECT_EQ(unitFromRaw("inch"), Unit::inch);
    // A unit's raw name and its short label are different strings: the label "in" cannot be read
    // back as a raw name.
    EXPECT_EQ(unitFromRaw("in"), std::nullopt);
    EXPECT_EQ(shortLabel(Unit::inch), "in");
}

// Each case replays presses on a default choice and compares the resulting page, label included.
// Picking a paper card turns back to portrait, so "L" then "a3" gives 1123 × 1587, and picking a
// slide card turns to landscape; a press after the card overrides either.
TEST(StudioPageFormats, FixedFormatsFollowTheOrientation)
{
    struct Case {
        QStringList presses; // card ids, "P" portrait, "L" landscape
        double w, h;
        const char* label;
    };
    const QList<Case> cases = {
        {{}, 794, 1123, "A4 · portrait"},
        {{"L"}, 1123, 794, "A4 · landscape"},
        {{"L", "a3"}, 1123, 1587, "A3 · portrait"},
        {{"letter", "L"}, 1056, 816, "US Letter · landscape"},
        {{"slide169"}, 1280, 720, "Presentation 16:9"},
        {{"slide169", "P"}, 720, 1280, "Presentation 16:9 · vertical"},
        {{"slide43", "P"}, 768, 1024, "Presentation 4:3 · vertical"},
        {{"slide43", "a5"}, 559, 794, "A5 · portrait"},
        // Custom keeps the orientation; the typed size is never turned.
        {{"L", "custom"}, 794, 1123, "Custom 210 × 297 mm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.presses.join(",").toStdString());
        Choice choice;
        for (const QString& press : c.presses) {
            if (press == "P" || press == "L")
                choice.landscape = press == "L";
            else
                choice = select(choice, press);
        }
        const std::optional<StudioPageSpec> page = spec(choice);
        ASSERT_TRUE(page);
        EXPECT_EQ(*page, (StudioPageSpec{c.w, c.h, c.label}));
    }
    // A custom page's size cannot show the orientation, so the flag itself is checked.
    Choice wide;
    wide.landscape = true;
    EXPECT_TRUE(select(wide, "custom").landscape);
    EXPECT_EQ(sizeLine(*spec(Choice())), "A4 · portrait  ·  794 × 1123 px");
}

// The typed number is converted to pixels, rounded, and only then held to 80 to 6000. So 21.1 mm =
// 79.75 passes as 80, while 21 mm = 79.37 becomes 79 and is refused, as is 6000.5 px, which
// becomes 6001. A comma works as the decimal mark, and the label repeats the text as typed.
TEST(StudioPageFormats, CustomSizesParseRoundAndStayInBounds)
{
    struct Case {
        const char* w;
        const char* h;
        Unit unit;
        std::optional<std::pair<double, double>> size;
        // Left empty where a case is only about the size; the label is then not compared.
        const char* label = "";
    };
    const QList<Case> cases = {
        {"210", "297", Unit::mm, {{794, 1123}}, "Custom 210 × 297 mm"},
        {"21,5", "297", Unit::mm, {{81, 1123}}, "Custom 21,5 × 297 mm"},
        {"21.1", "297", Unit::mm, {{80, 1123}}},
        {"21", "297", Unit::mm, std::nullopt},
        {"62.5", "10", Unit::inch, {{6000, 960}}, "Custom 62.5 × 10 in"},
        {"62.51", "10", Unit::inch, std::nullopt},
        {"79.5", "100", Unit::px, {{80, 100}}},
        {"79.4", "100", Unit::px, std::nullopt},
        {"100", "6000.5", Unit::px, std::nullopt},
        {"210", "297", Unit::px, {{210, 297}}, "Custom 210 × 297 px"},
        {" 100", "100", Unit::px, std::nullopt},
        {"100 ", "100", Unit::px, std::nullopt},
        {"100", "", Unit::px, std::nullopt},
        {"0", "100", Unit::px, std::nullopt},
        {"-100", "100", Unit::px, std::nullopt},
        {"1e2", "100", Unit::px, {{100, 100}}},
        {"inf", "100", Unit::px, std::nullopt},
        {"nan", "100", Unit::px, std::nullopt},
        {"1e400", "100", Unit::px, std::nullopt},
        {"+100", "100", Unit::px, std::nullopt},
        {"1,2,3", "100", Unit::px, std::nullopt},
        {"１００", "100", Unit::px, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.w) + " × " + c.h);
        const std::optional<StudioPageSpec> page = spec(custom(QString::fromUtf8(c.w), QString::fromUtf8(c.h), c.unit));
        // This has to stop the test on a mismatch: a page where none was expected would lead to
        // reading an empty size below.
        ASSERT_EQ(page.has_value(), c.size.has_value());
        if (!page)
            continue;
        EXPECT_EQ(page->w, c.size->first);
        EXPECT_EQ(page->h, c.size->second);
        if (*c.label)
            EXPECT_EQ(page->label, QString::fromUtf8(c.label));
    }
}

TEST(StudioPageFormats, CardPicturesAndNames)
{
    // The longer side is scaled to 40 and the other follows: 720 × 40 / 1280 = 22.5. The custom
    // card has no size of its own to scale, so it gets 34 × 40 even in landscape.
    EXPECT_EQ(previewSize(format("a4"), false), QSizeF(794 * 40.0 / 1123, 40));
    EXPECT_EQ(previewSize(format("a4"), true), QSizeF(40, 794 * 40.0 / 1123));
    EXPECT_EQ(previewSize(format("slide169"), true), QSizeF(40, 22.5));
    EXPECT_EQ(previewSize(format("custom"), true), QSizeF(34, 40));

    EXPECT_EQ(documentName(""), "Untitled document");
    EXPECT_EQ(documentName("  \t "), "Untitled document");
    EXPECT_EQ(documentName("\n Annual report  \n"), "Annual report");
}

TEST_F(StudioStateTest, NewDocumentFormStartsTheDocument)
{
    StudioNewDocumentForm form;
    form.setStudio(st.get());
    QSignalSpy specs(&form, &StudioNewDocumentForm::specChanged);
    EXPECT_TRUE(form.hasSpec());
    EXPECT_EQ(form.sizeLine(), "A4 · portrait  ·  794 × 1123 px");

    form.selectFormat("slide169");
    EXPECT_TRUE(form.landscape());
    EXPECT_FALSE(form.custom());
    EXPECT_EQ(form.sizeLine(), "Presentation 16:9  ·  1280 × 720 px");
    form.selectFormat("custom");
    EXPECT_TRUE(form.custom());
    EXPECT_TRUE(form.landscape());
    // 21 mm is 79 px, one short of the minimum, so there is no page and create() fails without
    // touching the studio.
    form.setCustomW("21");
    EXPECT_FALSE(form.hasSpec());
    EXPECT_EQ(form.sizeLine(), "");
    EXPECT_FALSE(form.create());
    EXPECT_FALSE(st->page().has_value());
    // Changing the unit keeps the typed texts: 21 px is still too small, and the height's 297 now
    // means pixels.
    form.setUnit("px");
    form.setCustomW("300");
    // Four steps changed the page: the slide, custom, 21 and 300. The unit change left it missing,
    // so a signal for it is neither required nor forbidden.
    EXPECT_GE(specs.count(), 4);
    EXPECT_EQ(form.sizeLine(), "Custom 300 × 297 px  ·  300 × 297 px");

    form.setName("  Field notes \n");
    EXPECT_TRUE(form.create());
    EXPECT_EQ(st->docName(), "Field notes");
    EXPECT_EQ(st->page().value_or(StudioPageSpec{}), (StudioPageSpec{300, 297, "Custom 300 × 297 px"}));

    // While a generation runs the studio refuses and keeps its document.
    pushVersions(1);
    st->setThinking(true);
    form.selectFormat("a3");
    form.setName("");
    // True although the studio refuses: the refusal shows in the toast and in the unchanged name
    // and versions, not in this result.
    EXPECT_TRUE(form.create());
    EXPECT_EQ(toasts.last(), "Wait for the current generation to finish (or stop it) first.");
    EXPECT_EQ(st->docName(), "Field notes");
    EXPECT_EQ(st->versions().size(), 1);
    st->setThinking(false);
    // The form kept its choice through the refusal, so the same call now starts the A3 document,
    // and the empty name becomes the default one.
    EXPECT_TRUE(form.create());
    EXPECT_EQ(st->docName(), "Untitled document");
    EXPECT_EQ(st->page().value_or(StudioPageSpec{}), (StudioPageSpec{1123, 1587, "A3 · portrait"}));
}
