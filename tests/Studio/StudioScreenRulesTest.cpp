// The studio screen's rules as tables: the toolbar's summary line and
// version label, which commands each state allows, the first-run offer, the
// navigator's body and the order of the premade pages.
#include "Model/Studio/StudioScreenRules.h"

#include <gtest/gtest.h>

using namespace StudioScreenRules;

namespace {

// The size defaults to 794 by 1123, so a row that is only about the label can leave it out.
// Returning an optional lets these rows sit beside `std::nullopt` rows in the same table.
std::optional<StudioPageSpec> page(const QString& label, double w = 794, double h = 1123)
{
    return StudioPageSpec{w, h, label};
}

// Reduces the templates to their ids in list order, so one comparison checks both which templates
// are present and how they are ordered.
QStringList ids(const QList<StudioScaffold::PageTemplate>& list)
{
    QStringList out;
    for (const auto& t : list)
        out << t.id;
    return out;
}

} // namespace

// A missing page or a count of zero sources drops its part together with the separator, while a
// missing brand is replaced by "No brand imported". So no page, brand "Acme" and 1 source give
// "Brand: Acme · 1 source file", with the singular noun.
TEST(StudioScreenRules, HeaderLineJoinsPageBrandAndSources)
{
    struct Case {
        std::optional<StudioPageSpec> page;
        std::optional<QString> brand;
        int sources;
        const char* expected;
    };
    const Case cases[] = {
        {page("A4"), QStringLiteral("Acme"), 2, "A4 · Brand: Acme · 2 source files"},
        {std::nullopt, std::nullopt, 0, "No brand imported"},
        {std::nullopt, QStringLiteral("Acme"), 1, "Brand: Acme · 1 source file"},
        {page("16:9 slides", 1280, 720), std::nullopt, 3, "16:9 slides · No brand imported · 3 source files"},
        {page("Letter"), QStringLiteral("Blue Fox"), 0, "Letter · Brand: Blue Fox"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(headerLine(c.page, c.brand, c.sources), QString::fromUtf8(c.expected)) << c.expected;
}

// The first argument is a zero-based index and the second a plain count: index 11 of 12 reads
// "v12/12", because only the index is raised by one.
TEST(StudioScreenRules, VersionLabelCountsFromOne)
{
    EXPECT_EQ(versionLabel(1, 3), "v2/3");
    EXPECT_EQ(versionLabel(0, 1), "v1/1");
    EXPECT_EQ(versionLabel(11, 12), "v12/12");
}

// The input rows are positional: number of versions, selected index (-1 when there is none),
// whether a later version exists, editing, and a running turn. Several neighbouring fields are
// bools, so reordering them in either struct would still compile but change what the rows mean.
TEST(StudioScreenRules, ToolbarCommandsFollowVersionsEditingAndGeneration)
{
    struct Case {
        const char* name;
        ToolbarInput in;
        ToolbarCommands out;
    };
    // Fields: shown, projects, previous, history, next, chips, navigator, edit, pdf, html, new.
    const Case cases[] = {
        {"no version: only the Projects pill", {0, -1, false, false, false},
         {false, true, false, true, false, true, true, true, true, true, true}},
        {"one version: neither previous nor next", {1, 0, false, false, false},
         {true, true, false, true, false, true, true, true, true, true, true}},
        {"first of three", {3, 0, true, false, false},
         {true, true, false, true, true, true, true, true, true, true, true}},
        {"middle of three", {3, 1, true, false, false},
         {true, true, true, true, true, true, true, true, true, true, true}},
        {"newest of three", {3, 2, false, false, false},
         {true, true, true, true, false, true, true, true, true, true, true}},
        {"editing freezes the document commands", {3, 1, true, true, false},
         {true, false, false, false, false, false, true, true, false, false, false}},
        {"a running turn disables only Edit", {3, 1, true, false, true},
         {true, true, true, true, true, true, true, false, true, true, true}},
        {"editing while a turn runs", {3, 1, true, true, true},
         {true, false, false, false, false, false, true, false, false, false, false}},
    };
    // The whole result is compared at once, so the case name is what tells which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(toolbarCommands(c.in), c.out) << c.name;
}

TEST(StudioScreenRules, EditPillAndNavigatorToggleTexts)
{
    EXPECT_EQ(editPill(false).label, "Edit");
    EXPECT_EQ(editPill(false).symbol, "cursorarrow.and.square.on.square.dashed");
    EXPECT_EQ(editPill(false).help,
              QString::fromUtf8("Edit the document by hand — click text to type, click images to replace them"));
    EXPECT_EQ(editPill(true).label, "Save edits");
    EXPECT_EQ(editPill(true).symbol, "checkmark");
    EXPECT_EQ(editPill(true).help, "Save your manual edits as a new version");
    EXPECT_EQ(navigatorHelp(true), "Hide the page navigator");
    EXPECT_EQ(navigatorHelp(false), "Show the page navigator");
}

// A started studio blocks the offer, and saved projects win over a brand, as the first row has
// both. The blocked rows keep projects and brand true, so only their one differing flag can
// explain the refusal.
TEST(StudioScreenRules, FirstRunOffersOnceOnABlankStudio)
{
    struct Case {
        const char* name;
        FirstRunInput in;
        FirstRunOffer offer;
        bool marks;
    };
    // Fields: prompted, messages, versions, page, projects, brand.
    const Case cases[] = {
        {"saved projects: the start chooser", {false, false, false, false, true, true}, FirstRunOffer::startChooser, true},
        {"a brand, no projects: the new-document sheet", {false, false, false, false, false, true},
         FirstRunOffer::newDocument, true},
        {"neither: nothing, but the offer is spent", {false, false, false, false, false, false}, FirstRunOffer::none,
         true},
        {"already offered in this run", {true, false, false, false, true, true}, FirstRunOffer::none, false},
        {"a conversation", {false, true, false, false, true, true}, FirstRunOffer::none, false},
        {"a version", {false, false, true, false, true, true}, FirstRunOffer::none, false},
        {"a page size", {false, false, false, true, true, true}, FirstRunOffer::none, false},
    };
    for (const Case& c : cases) {
        // Offer and mark are checked apart because "none" occurs with both values: an empty blank
        // studio spends the offer, a studio with a conversation does not.
        const FirstRun r = firstRun(c.in);
        EXPECT_EQ(r.offer, c.offer) << c.name;
        EXPECT_EQ(r.marks, c.marks) << c.name;
    }
}

TEST(StudioScreenRules, NavigatorShowsHintSpinnerOrPages)
{
    // The second flag only matters while there are no pages: it picks the spinner over the hint.
    EXPECT_EQ(navigatorBody(false, false), NavigatorBody::hint);
    EXPECT_EQ(navigatorBody(false, true), NavigatorBody::spinner);
    EXPECT_EQ(navigatorBody(true, true), NavigatorBody::pages);
    // Thumbnails of the previous document stay while the new one renders.
    EXPECT_EQ(navigatorBody(true, false), NavigatorBody::pages);

    // The first flag must be on, and then either of the other two is enough to show the column.
    EXPECT_TRUE(navigatorColumnShown(true, false, true));
    EXPECT_TRUE(navigatorColumnShown(true, true, false));
    EXPECT_FALSE(navigatorColumnShown(true, false, false));
    EXPECT_FALSE(navigatorColumnShown(false, true, true));
}

// The "Presentation" rows keep the default portrait size, so their label alone makes them slides.
// Letter case is ignored there, but neither the word "Slides" nor a colon, as in "8.5:11", is
// enough.
TEST(StudioScreenRules, SlideFormatsListTheSlideTemplatesFirst)
{
    // Both lists hold the same eight ids. The slide pair moves to the front as a block, and the
    // order inside each group stays the same.
    const QStringList documentsFirst{"cover", "section", "twocol", "kpi", "table", "figure", "slide-title",
                                     "slide-content"};
    const QStringList slidesFirst{"slide-title", "slide-content", "cover", "section", "twocol", "kpi", "table",
                                  "figure"};
    struct Case {
        std::optional<StudioPageSpec> page;
        bool slides;
    };
    const Case cases[] = {
        {page("A4"), false},
        {std::nullopt, false},
        {page("16:9 slides", 1280, 720), true},
        {page("Presentation (4:3)"), true},
        {page("PRESENTATION deck"), true},
        {page("Slides"), false},
        {page("US Letter 8.5:11"), false},
    };
    for (const Case& c : cases) {
        // Used only in failure messages; the placeholder avoids reading a label from an empty
        // optional.
        const QString label = c.page ? c.page->label : QStringLiteral("<none>");
        EXPECT_EQ(isSlideFormat(c.page), c.slides) << label.toStdString();
        const QList<StudioScaffold::PageTemplate> list = orderedTemplates(c.page);
        // Adding a page template means updating this count and both expected lists.
        EXPECT_EQ(list.size(), 8);
        EXPECT_EQ(ids(list), c.slides ? slidesFirst : documentsFirst) << label.toStdString();
    }
}
