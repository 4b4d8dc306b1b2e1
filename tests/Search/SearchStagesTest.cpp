// The searches' stages run side by side (each on a read connection of its
// own) and must give what they give one after another; the extension check
// counts through the extension index, any case.
#include "Model/Search/SearchPipeline.h"
#include "Model/Store/SQLiteStore.h"
#include "tests/support/IndexRows.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <vector>

namespace {

// Compares the combined search, whose stages may overlap in time, with a reference that calls the
// same store searches in sequence and fuses the lists itself. The SearchStages fixture fills one
// index with files, folders, analysis text and embeddings, and combinedOf turns each kQueries
// entry into the request both sides receive. Results are reduced to an Outcome before they are
// compared. The queries run singly, where runSearch is checked too, and then many at once; the
// last test stands apart and checks how files are counted for an extension query.
std::vector<float> vec(float a, float b, float c)
{
    return {a, b, c};
}

// Ids, names and scores of a fused result, for comparison.
struct Outcome {
    QList<qint64> ids;
    // Similarities of the meaning hits by file id, not the fused ranking scores. An id can appear
    // here without a row in ids.
    QHash<qint64, float> scores;
    // Row order matters and the floats must be exactly equal, with no tolerance.
    bool operator==(const Outcome&) const = default;
};
Outcome outcomeOf(const RankFusion::Fused& f)
{
    Outcome o;
    for (const ScannedFile& r : f.rows)
        o.ids << r.id;
    o.scores = f.scores;
    return o;
}
// GoogleTest calls this to print an Outcome when a comparison fails. Only ids are printed, so two
// results that differ in scores alone look identical in the message.
void PrintTo(const Outcome& o, std::ostream* os)
{
    for (qint64 id : o.ids)
        *os << id << ' ';
}

class SearchStages : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before the first write: a trigger fires only for changes made after it exists,
        // so rows written earlier would not reach the name index through it.
        store.installFTSTriggers();
        store.markFTSBuilt();
        store.beginScan({}, 1);
        const QList<ScannedFile> files = {
            searchRow("/h/docs/budget report.pdf", 900, "PDF"),   searchRow("/h/docs/budget 2024.xlsx", 800, "Spreadsheets"),
            searchRow("/h/docs/holiday plan.docx", 700, "Documents"), searchRow("/h/pics/beach holiday.jpg", 600, "Images"),
            searchRow("/h/pics/budget trip.jpg", 500, "Images"),  searchRow("/h/pics/dog.png", 400, "Images"),
            searchRow("/h/notes/report draft.txt", 300, "Documents"), searchRow("/h/notes/ab.txt", 300, "Documents"),
            searchRow("/h/budget", 100, QString(), true),         searchRow("/h/holiday pics", 100, QString(), true),
        };
        for (const ScannedFile& f : files)
            store.write(f);
        store.writeDirIndex({{"/h/budget", "budget", 4, "report 2024 trip"},
                             {"/h/holiday pics", "holiday pics", 2, "beach budget"}});
        store.finishScan(false);
        // The analysis texts hold query words that the file names lack, such as "holiday" for
        // dog.png, so the enriched stage finds files the name search cannot.
        store.saveAnalysis("/h/pics/beach holiday.jpg", "a budget holiday at the beach", {"beach"}, "Vision");
        store.saveAnalysis("/h/pics/dog.png", "a dog on holiday", {"dog"}, "Vision");
        store.saveAnalysis("/h/docs/holiday plan.docx", "plan for the budget", {"holiday"}, "Text");
        store.saveEmbedding("/h/pics/beach holiday.jpg", vec(1, 0, 0));
        store.saveEmbedding("/h/pics/dog.png", vec(0.9f, 0.1f, 0));
        store.saveEmbedding("/h/docs/holiday plan.docx", vec(0.7f, 0.7f, 0));
        store.saveEmbedding("/h/notes/report draft.txt", vec(0.6f, 0.3f, 0.1f));
        // Points away from both query vectors below: the dot product is 0.1 with one and 0 with
        // the other. This file therefore has to be found by its name.
        store.saveEmbedding("/h/docs/budget report.pdf", vec(0, 0, 1));
    }

    // The combined search with its stages one after another on the foreground
    // connection, as it ran before they were put side by side.
    RankFusion::Fused oneAfterAnother(const SearchPipeline::Combined& c)
    {
        using Files = QList<ScannedFile>;
        auto toList = [](const std::vector<ScannedFile>& v) { return Files(v.begin(), v.end()); };
        const Files enriched = toList(store.searchEnriched(c.terms, c.group, c.scope, c.limit, c.order));
        // A group filter turns the folder stage off. The reference must follow the same rule as
        // the combined search, or their rows would differ.
        const Files dirs = c.group ? Files() : toList(store.searchDirs(c.terms, c.scope, c.limit));
        const Files byName = SearchPipeline::nameHits(store, c.terms, c.group, c.scope, c.limit, c.order, c.ftsReady);
        // The dereference relies on the fixture's embed returning a vector for every text.
        const auto semantic = store.semanticRank(*embed(c.embedText), c.semanticLimit);
        Files extra;
        // Fusion drops a meaning hit that has no record, so records are fetched for strong hits
        // the lists missed. A single-term query gets none.
        if (c.terms.size() >= 2) {
            QSet<qint64> seen;
            for (const Files* l : {&enriched, &dirs, &byName})
                for (const ScannedFile& f : *l)
                    seen.insert(f.id);
            std::vector<qint64> ids;
            for (const auto& [id, sim] : semantic)
                if (ids.size() < 30 && sim > 0.5f && !seen.contains(id))
                    ids.push_back(id);
            extra = toList(store.files(ids));
        }
        // Argument order matters, because each list has its own weight: first place is worth 2/61
        // in enriched but 1.2/61 in dirs.
        return RankFusion::fuseRanked(enriched, dirs, byName, semantic, extra, c.terms, c.limit);
    }

    TempHome home;
    SQLiteStore store;
    // Keeps no state and depends only on the text, so searches on several threads can call it at
    // once and get repeatable vectors.
    const SearchPipeline::Embedder embed = [](const QString& text) -> std::optional<std::vector<float>> {
        return text.contains(QStringLiteral("dog")) ? vec(0.9f, 0.2f, 0) : vec(0.8f, 0.5f, 0.1f);
    };
};

struct Query {
    const char* text;
    std::optional<QString> group;
    std::optional<QString> scope;
    bool fts;
    // Caps each list as well as the fused result. 1001 is far above the ten rows in the index, so
    // only the query with 2 is cut.
    int limit;
};
const Query kQueries[] = {
    {"budget", std::nullopt, std::nullopt, true, 1001},
    {"holiday budget", std::nullopt, std::nullopt, true, 1001}, // meaning hits join as extra rows
    {"holiday dog beach", std::nullopt, std::nullopt, true, 1001},
    {"budget", QString("Images"), std::nullopt, true, 1001}, // no folder stage
    {"holiday", std::nullopt, QString("/h/pics"), true, 1001},
    {"ab budget", std::nullopt, std::nullopt, true, 1001}, // a short term: the text filter
    {"report", std::nullopt, std::nullopt, false, 2},      // no name index; cut to 2
    {"nothing matches", std::nullopt, std::nullopt, true, 1001},
};

SearchPipeline::Combined combinedOf(const Query& q)
{
    // c.text keeps its default here, since the reference has no stage that reads it.
    SearchPipeline::Combined c;
    c.terms = SearchPipeline::queryTerms(QString::fromUtf8(q.text));
    c.group = q.group;
    c.scope = q.scope;
    c.order = SearchPipeline::orderSQL(SortField::modified, false);
    c.ftsReady = q.fts;
    c.embedText = QString::fromUtf8(q.text);
    c.limit = q.limit;
    return c;
}

} // namespace

TEST_F(SearchStages, SideBySideGivesTheRowsOrderAndScoresOfOneAfterAnother)
{
    for (const Query& q : kQueries) {
        const SearchPipeline::Combined c = combinedOf(q);
        const Outcome expected = outcomeOf(oneAfterAnother(c));
        EXPECT_EQ(outcomeOf(SearchPipeline::combinedSearch(store, c, embed)), expected) << q.text;

        // The synchronous search: the same three lists, fused without meaning.
        SearchPipeline::Query sq;
        sq.text = QString::fromUtf8(q.text);
        sq.group = q.group;
        sq.scope = q.scope;
        sq.limit = q.limit;
        sq.ftsReady = q.fts;
        SearchPipeline::Combined noMeaning = c;
        // With no meaning hits, extra stays empty too, which leaves the three lists that runSearch
        // fuses. Only ids are compared, as runSearch returns plain rows without scores.
        noMeaning.semanticLimit = 0;
        QList<qint64> syncIds;
        for (const ScannedFile& f : SearchPipeline::runSearch(store, sq))
            syncIds << f.id;
        EXPECT_EQ(syncIds, outcomeOf(oneAfterAnother(noMeaning)).ids) << q.text;
    }
    // The first query found something in every stage, so the comparison means something.
    const RankFusion::Fused some = SearchPipeline::combinedSearch(store, combinedOf(kQueries[1]), embed);
    // Guards against equality that holds only because both sides are empty. This query has two
    // terms, so the extra-row step applies to it as well.
    EXPECT_GE(some.rows.size(), 5);
    EXPECT_FALSE(some.scores.isEmpty());
}

TEST_F(SearchStages, ManySearchesAtOnceEachGiveTheirOwnResult)
{
    // More searches than pooled connections, from several threads at once:
    // stages wait for a free connection and every search still gets its rows.
    std::vector<Outcome> expected;
    // All expected results are computed before the first run starts, so the reference never
    // competes with the searches under test.
    for (const Query& q : kQueries)
        expected.push_back(outcomeOf(oneAfterAnother(combinedOf(q))));
    QList<QFuture<Outcome>> runs;
    for (int round = 0; round < 3; ++round)
        for (const Query& q : kQueries)
            runs << QtConcurrent::run(
                [this, q] { return outcomeOf(SearchPipeline::combinedSearch(store, combinedOf(q), embed)); });
    for (qsizetype i = 0; i < runs.size(); ++i) {
        // Runs were queued round by round, so the remainder recovers the query: with 8 queries,
        // run 17 is 17 % 8 = 1, "holiday budget".
        const size_t query = size_t(i) % std::size(kQueries);
        // result() waits for its run. Every run is waited for even after a mismatch, so no task
        // still uses the fixture when it is torn down.
        EXPECT_EQ(runs[i].result(), expected[query]) << kQueries[query].text;
    }
}

TEST(SearchPipeline, ExtensionCheckCountsFilesInAnyCaseButNoFolders)
{
    TempHome home;
    SQLiteStore store;
    store.beginScan({}, 1);
    auto add = [&](const QString& name, bool isDir) {
        ScannedFile f = searchRow(QStringLiteral("/p/") + name, 1, QString(), isDir);
        f.ext = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1); // folders too, to show they are not counted
        store.write(f);
    };
    // cr2 reaches three files only if its spellings are counted together. m4a has two files, and
    // the folder added below would make three if folders counted.
    for (const char* n : {"a.CR2", "b.Cr2", "c.cr2", "d.arw", "e.ARW", "f.arw", "g.m4a", "h.M4A"})
        add(QString::fromUtf8(n), false);
    add(QStringLiteral("folder.m4a"), true);
    store.finishScan(false);

    struct Case {
        const char* text;
        std::optional<QString> ext;
    };
    // The answer is lower-case however the query is typed. "cr" only begins a known extension,
    // which is not enough.
    const Case cases[] = {{"cr2", "cr2"}, {"CR2", "cr2"}, {"arw", "arw"}, {"m4a", std::nullopt}, {"cr", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(SearchPipeline::extensionQuery(store, QString::fromUtf8(c.text)), c.ext) << c.text;
}
