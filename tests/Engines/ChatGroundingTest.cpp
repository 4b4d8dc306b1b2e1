// The file ranking of chat's sidebars and the palette on a real index with a
// deterministic embedder (which searches run, when meaning hits join), and
// the one-sentence description of a photo.
#include "Model/Engines/ChatGrounding.h"
#include "Model/Search/SearchPipeline.h"
#include "Model/Store/SQLiteStore.h"
#include "tests/support/PinnedLocale.h"
#include "tests/support/IndexRows.h"
#include "tests/support/TempHome.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

// Keeps order and duplicates, so tests can check the ranking and notice a file listed twice.
QStringList pathsOf(const QList<ScannedFile>& files)
{
    QStringList out;
    for (const ScannedFile& f : files)
        out << f.path;
    return out;
}

using MaybeVector = std::optional<std::vector<float>>;

class HybridRanked : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Triggers act only on later writes, so they have to be there before the first row for the
        // name index to see it.
        store.installFTSTriggers();
        store.markFTSBuilt();
        store.beginScan({}, 1);
        // Some rows are there to catch mistakes: "xzy.txt" would match "x_y" if the underscore
        // were taken as a wildcard, and "far.txt" has a vector just too far from the query.
        const QList<ScannedFile> files = {
            searchRow("/h/docs/budget report.pdf", 900, "PDF"),
            searchRow("/h/docs/q1.xlsx", 800, "Spreadsheets"),
            searchRow("/h/docs/holiday plan.docx", 700, "Documents"),
            searchRow("/h/pics/beach.jpg", 600, "Images"),
            searchRow("/h/pics/dog.png", 500, "Images"),
            searchRow("/h/notes/unrelated.txt", 400, "Documents"),
            searchRow("/h/notes/far.txt", 350, "Documents"),
            searchRow("/h/notes/report b.txt", 300, "Documents"),
            searchRow("/h/notes/report a.txt", 200, "Documents"),
            searchRow("/h/notes/o\"neil notes.txt", 100, "Documents"),
            searchRow("/h/notes/party \U0001F389\U0001F389.txt", 60, "Documents"),
            searchRow("/h/notes/x_y.txt", 40, "Documents"),
            searchRow("/h/notes/xzy.txt", 30, "Documents"),
            searchRow("/h/budget", 50, QString(), true),
        };
        for (const ScannedFile& f : files)
            store.write(f);
        // Gives the folder words to be found by besides its name, so it also answers to "report".
        store.writeDirIndex({{"/h/budget", "budget", 4, "report 2024 trip"}});
        store.finishScan(false);
        // The name of this file lacks "budget", so a search for that word can find it only through
        // the summary.
        store.saveAnalysis("/h/docs/holiday plan.docx", "plan for the budget", {"holiday"}, "text");
        store.saveAnalysis("/h/pics/beach.jpg", "sunny day by the sea", {"beach"}, "Vision");
        // Similarity is the cosine, so length must not matter. The vector {1, 2, 0} of far.txt has
        // a plain product of 1 with the query, as much as the beach photo, but divided by its
        // length of about 2.24 it falls to 0.45. Rows without a vector cannot join by meaning.
        store.saveEmbedding("/h/pics/beach.jpg", {1, 0, 0});
        store.saveEmbedding("/h/pics/dog.png", {0.9f, 0.1f, 0});        // ~0.99 to the query
        store.saveEmbedding("/h/notes/unrelated.txt", {1, 1, 0});       // ~0.71
        store.saveEmbedding("/h/notes/far.txt", {1, 2, 0});             // ~0.45: not above 0.5
        store.saveEmbedding("/h/docs/budget report.pdf", {0, 0, 1});    // 0
    }

    // The terms come from the same text that is passed on whole, so the word searches and the
    // meaning search work from one query. By default there is no group or scope and the name index
    // is used.
    QStringList ranked(const QString& text, const std::optional<QString>& group = std::nullopt,
                       const std::optional<QString>& scope = std::nullopt, bool fts = true,
                       const QString& ord = SearchPipeline::orderSQL(SortField::modified, false))
    {
        return pathsOf(SearchPipeline::hybridRanked(store, text, SearchPipeline::queryTerms(text), group, scope, fts,
                                                    ord, 1001, embed));
    }

    TempHome home;
    SQLiteStore store;
    QStringList embedded; // what the embedder was asked
    MaybeVector queryVector = std::vector<float>{1, 0, 0};
    // Reads `queryVector` at the time of each call, so a test can change or clear it between two
    // searches.
    const SearchPipeline::Embedder embed = [this](const QString& text) -> MaybeVector {
        embedded << text;
        return queryVector;
    };
};

TEST_F(HybridRanked, WhichSearchesRunAndWhenMeaningHitsJoin)
{
    struct Case {
        const char* why;
        QString text;
        std::optional<QString> group;
        std::optional<QString> scope;
        bool fts;
        QStringList want; // as a set
    };
    const QString budgetDir = "/h/budget", report = "/h/docs/budget report.pdf", plan = "/h/docs/holiday plan.docx",
                  beach = "/h/pics/beach.jpg", dog = "/h/pics/dog.png", unrelated = "/h/notes/unrelated.txt";
    // With "budget beach" one matching word is enough for the summary and folder searches, so the
    // plan and the budget folder stay. A name must hold every term: "budget report.pdf" lacks
    // "beach", its similarity is 0, and it drops out. The emoji query has a QString size of 4 but
    // only two characters, so counting units would send it to the wrong search.
    const Case cases[] = {
        {"one term: summary, folder and name hits; similar files never join", "budget", {}, {}, true,
         {report, plan, budgetDir}},
        {"two terms: files above 0.5 that no word search found join", "budget beach", {}, {}, true,
         {plan, budgetDir, beach, dog, unrelated}},
        {"a group keeps folders out (and the other groups)", "budget", QString("Documents"), {}, true, {plan}},
        {"a scope keeps the word searches under it", "budget", {}, QString("/h/docs"), true, {report, plan}},
        {"the name index looks at names only", "spreadsheets", {}, {}, true, {}},
        {"without it the plain query also matches the group", "spreadsheets", {}, {}, false, {"/h/docs/q1.xlsx"}},
        {"a two-character term takes the plain query even when the index is ready", "spreadsheets q1", {}, {}, true,
         {"/h/docs/q1.xlsx", beach, dog, unrelated}},
        {"two characters written with four UTF-16 units are still two", "\U0001F389\U0001F389", {}, {}, true,
         {"/h/notes/party \U0001F389\U0001F389.txt"}},
        {"wildcards are characters to the plain query", "x_y", {}, {}, false, {"/h/notes/x_y.txt"}},
        {"and to the name index", "x_y", {}, {}, true, {"/h/notes/x_y.txt"}},
        {"an inner quote is a character of the term", "o\"neil", {}, {}, true, {"/h/notes/o\"neil notes.txt"}},
        {"no terms, no search", " ,. ", {}, {}, true, {}},
    };
    for (const Case& c : cases) {
        const QStringList got = ranked(c.text, c.group, c.scope, c.fts);
        // Compared as sets, since this test is about which files are found and not about their
        // order.
        EXPECT_EQ(QSet<QString>(got.begin(), got.end()), QSet<QString>(c.want.begin(), c.want.end()))
            << c.why << ": " << got.join(" | ").toStdString();
        // The sets would hide a path returned twice; the count does not.
        EXPECT_EQ(got.size(), c.want.size()) << c.why;
    }
}

TEST_F(HybridRanked, MeaningSearchEmbedsTheTrimmedQueryAndIsLeftOutWithoutAModel)
{
    ranked("\t budget beach  ");
    // The name index is off here, and the query must still be embedded, once per search.
    ranked("budget beach", std::nullopt, std::nullopt, false);
    EXPECT_EQ(embedded, QStringList({"budget beach", "budget beach"}));

    queryVector.reset(); // no sentence model: the word searches alone
    const QStringList got = ranked("budget beach");
    // The beach photo stays because the word "beach" finds it. The dog picture and unrelated.txt,
    // which joined on similarity alone, are gone.
    EXPECT_EQ(QSet<QString>(got.begin(), got.end()),
              QSet<QString>({"/h/docs/holiday plan.docx", "/h/budget", "/h/pics/beach.jpg"}));
}

// Other entries match "report" too, such as the budget PDF and the budget folder, so each result
// is narrowed to the notes folder before the order is compared.
TEST_F(HybridRanked, PlainNameMatchesFollowTheGivenOrder)
{
    // Two files that only their names find: the name list's order decides between them.
    EXPECT_EQ(ranked("report", std::nullopt, std::nullopt, false, SearchPipeline::orderSQL(SortField::name, true))
                  .filter("/h/notes/"),
              QStringList({"/h/notes/report a.txt", "/h/notes/report b.txt"}));
    // The opposite direction must reverse the pair, which rules out a fixed order that happened to
    // suit the first check.
    EXPECT_EQ(ranked("report", std::nullopt, std::nullopt, false, SearchPipeline::orderSQL(SortField::name, false))
                  .filter("/h/notes/"),
              QStringList({"/h/notes/report b.txt", "/h/notes/report a.txt"}));
}

TEST_F(HybridRanked, AtMostThirtySimilarFilesJoin)
{
    // A second scan adds to the index; the rows of the first one stay, which is why beach and dog
    // are still expected below.
    store.beginScan({}, 2);
    for (int i = 0; i < 35; ++i)
        store.write(searchRow(QString("/h/many/m%1.txt").arg(i), 10 + i, "Documents"));
    store.finishScan(false);
    // The similarity is 1 / sqrt(1 + (0.01 i)²), so it falls as i grows: about 0.965 for m27,
    // 0.963 for m28 and 0.947 for m34. All of them are far above 0.5, so only the limit on the
    // number can leave one out.
    for (int i = 0; i < 35; ++i)
        store.saveEmbedding(QString("/h/many/m%1.txt").arg(i), {1, 0.01f * float(i), 0});
    // No word search finds anything: the 30 most similar files are the result,
    // beach (1.0) and dog (~0.994) among them, m28 to m34 (~0.963 and below) not.
    const QStringList got = ranked("zzzz yyyy");
    // 38 files lie above 0.5: these 35, beach, dog and unrelated.txt. The 30 kept are m0 to m27
    // with beach and dog.
    EXPECT_EQ(got.size(), 30) << got.join(" | ").toStdString();
    EXPECT_TRUE(got.contains("/h/pics/beach.jpg"));
    EXPECT_TRUE(got.contains("/h/pics/dog.png"));
    EXPECT_TRUE(got.contains("/h/many/m27.txt"));
    for (int i = 28; i < 35; ++i)
        EXPECT_FALSE(got.contains(QString("/h/many/m%1.txt").arg(i))) << i;
}

TEST(ImagePassage, OneSentenceFromThePhotosFacts)
{
    // Has to come before the first QLocale(), which takes the default locale as it is at that
    // moment; the month names in the expected texts depend on it.
    PinnedLocale locale;
    ScannedFile f;
    f.name = "IMG_0042.HEIC";
    const ChatGrounding::DateStyle utc{QLocale(), QTimeZone::utc()};
    // Each case fills in only the fields it is about and leaves the others at their defaults.
    auto meta = [](auto fill) {
        ImageMeta m;
        fill(m);
        return std::optional<ImageMeta>(m);
    };
    struct Case {
        const char* why;
        std::optional<ImageMeta> meta;
        std::optional<QString> want;
    };
    const Case cases[] = {
        {"every part", meta([](ImageMeta& m) {
             m.place = "Porto";
             m.lat = 41.14961;
             // The sixth decimal is there to be rounded away: -8.610993 is shown as -8.61099.
             m.lon = -8.610993;
             m.takenAt = 1773489600; // 2026-03-14 12:00 UTC
             m.make = "Fujifilm";
             m.model = "X100V";
         }),
         "Photo IMG_0042.HEIC: taken in Porto, GPS 41.14961, -8.61099, on 14 Mar 2026, with Fujifilm X100V."},
        {"camera alone", meta([](ImageMeta& m) { m.model = "Pixel 8"; }), "Photo IMG_0042.HEIC: with Pixel 8."},
        {"make with an empty model", meta([](ImageMeta& m) {
             m.make = "Canon";
             // An empty model adds nothing, not even a space after the make.
             m.model = "";
         }),
         "Photo IMG_0042.HEIC: with Canon."},
        {"no camera, an empty place", meta([](ImageMeta& m) {
             m.place = "";
             // Zero is a real moment, the start of 1970, and must not be taken for a missing date.
             m.takenAt = 0;
         }),
         "Photo IMG_0042.HEIC: on 1 Jan 1970."},
        {"latitude without longitude", meta([](ImageMeta& m) {
             // Half a position gives no GPS part, but it still counts as content, so the place is
             // shown. The same kind of place with nothing beside it gives no sentence at all, as a
             // later case checks.
             m.lat = 10;
             m.place = "Here";
         }),
         "Photo IMG_0042.HEIC: taken in Here."},
        {"a lens alone has content but no part", meta([](ImageMeta& m) { m.lens = "35mm"; }), std::nullopt},
        {"a place alone is nothing worth showing", meta([](ImageMeta& m) { m.place = "Porto"; }), std::nullopt},
        {"no metadata", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChatGrounding::imagePassage(f, c.meta, utc), c.want) << c.why;

    // The day is the one in the reader's time zone.
    const auto late = meta([](ImageMeta& m) { m.takenAt = 1773532800 - 3600; }); // 2026-03-14 23:00 UTC
    // Tokyo is nine hours ahead, so 23:00 UTC on the 14th is 08:00 on the 15th there.
    EXPECT_EQ(ChatGrounding::imagePassage(f, late, {QLocale(), QTimeZone("Asia/Tokyo")}),
              "Photo IMG_0042.HEIC: on 15 Mar 2026.");
}

} // namespace
