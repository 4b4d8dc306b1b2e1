#include "Model/Search/RankFusion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

ScannedFile namedFile(qint64 id, const QString& name, double modified = 100)
{
    ScannedFile f;
    f.id = id;
    f.name = name;
    f.path = QStringLiteral("/data/") + name;
    f.modified = modified;
    return f;
}

QList<ScannedFile> fillers(qint64 from, int n)
{
    QList<ScannedFile> out;
    for (int i = 0; i < n; ++i)
        out << namedFile(from + i, QStringLiteral("zz%1.bin").arg(from + i));
    return out;
}

QList<qint64> idsOf(const QList<ScannedFile>& rows)
{
    QList<qint64> ids;
    for (const ScannedFile& f : rows)
        ids << f.id;
    return ids;
}

} // namespace

// The worked values: one file's score for its place in each list, and the
// name bonuses of a single-term query.
TEST(RankFusion, WorkedValues)
{
    struct Case {
        const char* what;
        QList<ScannedFile> enriched, dirs, byName;
        RankFusion::SemanticHits semantic;
        QStringList terms;
        double expected;
    };
    const ScannedFile target = namedFile(1, QStringLiteral("alpha.txt"));
    const QList<ScannedFile> byNameThird = fillers(100, 2) << target;
    const std::vector<Case> cases = {
        {"first in enriched, third in byName", {target}, {}, byNameThird, {}, {}, 2.0 / 61 + 1.6 / 63},
        {"first in enriched only", {target}, {}, {}, {}, {}, 2.0 / 61},
        {"first in byName only", {}, {}, {target}, {}, {}, 1.6 / 61},
        {"first in dirs only", {}, {target}, {}, {}, {}, 1.2 / 61},
        {"first meaning hit only", {}, {}, {}, {{1, 0.9f}}, {}, 1.4 / 61},
        {"similarity exactly at the floor adds nothing", {}, {}, {target}, {{1, 0.22f}}, {}, 1.6 / 61},
        {"rank among hits above the floor", {}, {}, {target}, {{7, 0.1f}, {8, 0.5f}, {1, 0.2201f}}, {},
         1.6 / 61 + 1.4 / 62},
        {"same id twice in one list gets both", {target, target}, {}, {}, {}, {}, 2.0 / 61 + 2.0 / 62},
    };
    for (const Case& c : cases) {
        const auto scores = RankFusion::scoresOf(c.enriched, c.dirs, c.byName, c.semantic, {}, c.terms);
        EXPECT_NEAR(scores.value(1), c.expected, 1e-12) << c.what;
    }
}

TEST(RankFusion, NameBonuses)
{
    struct Case {
        QString name;
        QStringList terms;
        double bonus;
    };
    const std::vector<Case> cases = {
        {"Budget.xlsx", {"budget"}, 0.5 + 0.12},     // stem equals the term, and a whole word
        {"budget2024.xlsx", {"budget"}, 0.25},       // prefix only: its word is budget2024
        {"budget", {"Budget"}, 0.5 + 0.12},          // name equals the term (terms lower-cased)
        {"budget report.pdf", {"budget", "x"}, 0.12}, // two terms: no exact or prefix bonus
        {"q3-report-final.pdf", {"q3-report"}, 0.25}, // a hyphenated term is never a word
        {"plan plan.txt", {"plan", "plan"}, 0.24},   // a repeated term counts twice
        {"Résumé 2024.pdf", {"résumé"}, 0.25 + 0.12},
        {"other.txt", {"budget"}, 0.0},
    };
    for (const Case& c : cases) {
        const ScannedFile f = namedFile(1, c.name);
        const auto scores = RankFusion::scoresOf({}, {}, {f}, {}, {}, c.terms);
        EXPECT_NEAR(scores.value(1) - 1.6 / 61, c.bonus, 1e-12) << c.name.toStdString();
    }
}

TEST(RankFusion, MergesRecordsOrdersAndCuts)
{
    // Empty lists: nothing at all.
    const auto empty = RankFusion::fuseRanked({}, {}, {}, {}, {}, {}, 10);
    EXPECT_TRUE(empty.rows.isEmpty());
    EXPECT_TRUE(empty.scores.isEmpty());

    // The record from `enriched` wins over the one from `byName`, listed once.
    ScannedFile fromEnriched = namedFile(5, QStringLiteral("a.txt"));
    ScannedFile fromName = fromEnriched;
    fromName.size = 999;
    const auto once = RankFusion::fuseRanked({fromEnriched}, {}, {fromName}, {}, {}, {}, 10);
    ASSERT_EQ(once.rows.size(), 1);
    EXPECT_EQ(once.rows[0].size, fromEnriched.size);

    // Equal scores: the later modified first; a meaning hit with no record is
    // never returned, but its similarity is reported; the cut keeps `scores`.
    const ScannedFile older = namedFile(1, QStringLiteral("x1.bin"), 100);
    const ScannedFile newer = namedFile(2, QStringLiteral("x2.bin"), 200);
    const ScannedFile third = namedFile(3, QStringLiteral("x3.bin"), 300);
    const auto fused = RankFusion::fuseRanked({older}, {}, {newer}, {{42, 0.9f}, {3, 0.1f}}, {third}, {}, 2);
    EXPECT_EQ(idsOf(fused.rows), (QList<qint64>{1, 2}));
    EXPECT_FLOAT_EQ(fused.scores.value(42), 0.9f);
    EXPECT_FLOAT_EQ(fused.scores.value(3), 0.1f);
    EXPECT_EQ(fused.scores.size(), 2);

    const auto tie = RankFusion::fuseRanked({}, {}, {}, {{1, 0.9f}, {2, 0.9f}}, {older, newer}, {}, 5);
    // 1 is first among the meaning hits, so it wins despite being older.
    EXPECT_EQ(idsOf(tie.rows), (QList<qint64>{1, 2}));
    const auto equal = RankFusion::fuseRanked({}, {}, {}, {}, {older, newer}, {}, 5);
    EXPECT_EQ(idsOf(equal.rows), (QList<qint64>{2, 1}));

    EXPECT_TRUE(RankFusion::fuseRanked({older}, {}, {}, {}, {}, {}, 0).rows.isEmpty());
}

TEST(RankFusion, ExactNameOutranksEveryListPosition)
{
    // A file that tops all four lists but lacks the name still loses to an
    // exact-name match found last by the name search.
    const ScannedFile everywhere = namedFile(1, QStringLiteral("notes about budget.txt"));
    const ScannedFile exact = namedFile(2, QStringLiteral("budget.xlsx"));
    QList<ScannedFile> byName = fillers(100, 50);
    byName.prepend(everywhere);
    byName << exact;
    const auto fused = RankFusion::fuseRanked({everywhere}, {everywhere}, byName, {{1, 0.9f}}, {}, {"budget"}, 3);
    ASSERT_FALSE(fused.rows.isEmpty());
    EXPECT_EQ(fused.rows[0].id, 2);
}

// The fused-results order on its own: a score table, the 1e-9 tolerance, and
// newest first among equal scores.
TEST(RankFusion, SortFusedTiesWithinOneBillionthAndFallsBackToNewestFirst)
{
    struct Case {
        const char* what;
        QHash<qint64, double> scores;
        QList<double> modified; // of files 1, 2, ...
        QList<qint64> expected;
    };
    const std::vector<Case> cases = {
        {"near-equal scores: newer first", {{1, 0.5}, {2, 0.5 + 5e-10}}, {200, 100}, {1, 2}},
        {"distinct scores: higher first though older", {{1, 0.5}, {2, 0.5 + 2e-9}}, {200, 100}, {2, 1}},
        {"not a number counts as 0, then newest", {{1, std::nan("")}, {2, 0.0}}, {100, 200}, {2, 1}},
        {"missing from the table scores 0", {{4, 0.9}}, {10, 30, 20, 5}, {4, 2, 3, 1}},
        {"empty table: newest first", {}, {10, 30}, {2, 1}},
        {"equal in both keep their order", {{1, 0.3}, {2, 0.3}}, {50, 50}, {1, 2}},
    };
    for (const Case& c : cases) {
        QList<ScannedFile> files;
        for (qsizetype i = 0; i < c.modified.size(); ++i)
            files << namedFile(i + 1, QStringLiteral("f%1").arg(i + 1), c.modified[i]);
        RankFusion::sortFused(files, c.scores);
        EXPECT_EQ(idsOf(files), c.expected) << c.what;
    }
}

TEST(RankFusion, SortFusedKeepsEveryFileOnceOnAChainOfNearEqualScores)
{
    QList<ScannedFile> files;
    QHash<qint64, double> scores;
    for (int i = 0; i < 200; ++i) {
        files << namedFile(i, QString::number(i), i % 7);
        scores.insert(i, (i % 3) * 0.6e-9);
    }
    RankFusion::sortFused(files, scores);
    QList<qint64> seen = idsOf(files);
    std::sort(seen.begin(), seen.end());
    QList<qint64> all;
    for (int i = 0; i < 200; ++i)
        all << i;
    EXPECT_EQ(seen, all);
}
