// Duplicate candidates: name-and-size groups, repeated sizes, near-duplicate
// name candidates and content-vector groups (union-find within type groups).
#include "Model/Store/SQLiteStore.h"
#include "tests/Store/IndexRows.h"
#include "tests/support/TempHome.h"

#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr qint64 MB = 1024 * 1024;

// A vector as the embedding table stores it: X'...' of little-endian floats.
QString blob(const std::vector<float>& v)
{
    QByteArray bytes;
    for (float f : v) {
        quint32 bits;
        std::memcpy(&bits, &f, 4);
        const quint32 le = qToLittleEndian(bits);
        bytes.append(reinterpret_cast<const char*>(&le), 4);
    }
    return "X'" + QString::fromLatin1(bytes.toHex()) + "'";
}

// A unit vector in the plane pointAt `degrees`.
std::vector<float> pointAt(double degrees)
{
    const double r = degrees * M_PI / 180.0;
    return {float(std::cos(r)), float(std::sin(r))};
}

class StoreDuplicates : public ::testing::Test {
protected:
    TempHome home;
    SQLiteStore store;

    // A file row with a stored vector.
    void addEmbedded(const QString& path, qint64 size, const std::optional<QString>& group,
                     const std::vector<float>& vec, qint64 modified = 1700000000)
    {
        ASSERT_TRUE(IndexRows::add(store, {{path, size, modified, group}}));
        ASSERT_TRUE(IndexRows::exec(store, QStringLiteral("INSERT INTO embedding VALUES('%1',%2,%3)")
                                               .arg(path)
                                               .arg(vec.size())
                                               .arg(blob(vec))));
    }
    static QStringList pathsOf(const QList<ScannedFile>& files)
    {
        QStringList out;
        for (const ScannedFile& f : files)
            out << f.path;
        return out;
    }
};

} // namespace

TEST_F(StoreDuplicates, NameAndSizeGroupsLargestTotalFirst)
{
    ASSERT_TRUE(IndexRows::add(store, {{"/1/a.txt", 10},
                                       {"/2/a.txt", 10},
                                       {"/3/a.txt", 10},
                                       {"/1/b.txt", 100},
                                       {"/2/b.txt", 100},
                                       {"/1/A.TXT", 7},
                                       {"/2/a.TXT", 7},
                                       {"/1/e.txt", 0},
                                       {"/2/e.txt", 0},
                                       {"/1/p.app", 50, 1, {}, true, true},
                                       {"/2/p.app", 50, 1, {}, true, true},
                                       {"/1/d", 30, 1, {}, true},
                                       {"/2/d", 30, 1, {}, true}}));
    const QList<ADup> groups = store.duplicateGroups(10);
    QStringList seen;
    for (const ADup& g : groups)
        seen << QStringLiteral("%1 %2x%3").arg(g.name).arg(g.count).arg(g.size);
    // Case matters in names; empty files and packages are left out; folder rows are not.
    EXPECT_EQ(seen, QStringList({"b.txt 2x100", "d 2x30", "a.txt 3x10"}));
    EXPECT_NE(groups[0].id, groups[1].id);
    EXPECT_EQ(store.duplicateGroups(1).size(), 1);
}

TEST_F(StoreDuplicates, SizeCandidatesAreRepeatedSizesAtOrAboveTheMinimum)
{
    ASSERT_TRUE(IndexRows::add(store, {{"/a/x", 5000},
                                       {"/b/y", 5000},
                                       {"/a/s", 900},
                                       {"/b/t", 900},
                                       {"/a/one", 7000},
                                       {"/a/dir", 7000, 1, {}, true}}));
    auto found = store.duplicateSizeCandidates(1000);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::pair<QString, qint64>>{{"/a/x", 5000}, {"/b/y", 5000}}));
}

TEST_F(StoreDuplicates, NameDuplicateCandidates)
{
    ASSERT_TRUE(IndexRows::add(store, {{"/home/u/a.txt", 5},
                                       {"/home/u/empty.txt", 0},
                                       {"/home/u/Build", 3},
                                       {"/home/u/Build/x.o", 3},
                                       {"/home/U/b.txt", 4},
                                       {"/media/u/Disk/c.txt", 2},
                                       {"/run/media/u/Disk/d.txt", 2},
                                       {"/mnt/e.txt", 2},
                                       {"/mediaX/f.txt", 2},
                                       {"/home/u/dir", 9, 1, {}, true}}));
    struct Case {
        const char* label;
        std::optional<QString> scope;
        qint64 minBytes;
        QStringList exclude;
        bool internalOnly;
        QStringList names;
    };
    const Case cases[] = {
        {"everything but empty files and folders", std::nullopt, 0, {}, false,
         {"Build", "a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt", "x.o"}},
        {"pointAt least 4 bytes", std::nullopt, 4, {}, false, {"a.txt", "b.txt"}},
        {"scope is case-sensitive", QString("/home/u"), 0, {}, false, {"Build", "a.txt", "x.o"}},
        {"internal disk only", std::nullopt, 0, {}, true, {"Build", "a.txt", "b.txt", "f.txt", "x.o"}},
        {"excluded folder keeps its own row", QString("/home/u"), 0, {"/home/u/Build"}, false, {"Build", "a.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QStringList names;
        for (const ScannedFile& f : store.filesForNameDup(c.scope, c.minBytes, c.exclude, c.internalOnly, 100))
            names << f.name;
        EXPECT_EQ(names, c.names);
    }
    EXPECT_EQ(store.filesForNameDup(std::nullopt, 0, {}, false, 2).size(), 2u);
}

TEST_F(StoreDuplicates, SameVectorGroupsOnlyWithinOneTypeGroup)
{
    addEmbedded("/p/a.jpg", 10, QString("Images"), {1, 2, 3}, 100);
    addEmbedded("/q/a.jpg", 10, QString("Images"), {2, 4, 6}, 200); // same direction
    addEmbedded("/p/a.pdf", 10, QString("PDF"), {1, 2, 3});
    addEmbedded("/p/none1", 10, std::nullopt, {0, 1, 0});
    addEmbedded("/p/none2", 10, std::nullopt, {0, 1, 0.01f});
    const auto groups = store.duplicateGroups(0.96f);
    ASSERT_EQ(groups.size(), 2);
    QStringList all;
    for (const auto& g : groups) {
        EXPECT_NEAR(g.second, 1.0f, 1e-4);
        all << pathsOf(g.first).join(',');
    }
    all.sort();
    // Newest first within a group.
    EXPECT_EQ(all, QStringList({"/p/none1,/p/none2", "/q/a.jpg,/p/a.jpg"}));
}

TEST_F(StoreDuplicates, GroupsComeMostWastedSpaceFirst)
{
    addEmbedded("/g2/x", 3 * MB, QString("Docs"), pointAt(0));
    addEmbedded("/g2/y", 3 * MB, QString("Docs"), pointAt(0));
    addEmbedded("/g1/A", 4 * MB, QString("Images"), pointAt(0));
    addEmbedded("/g1/B", 4 * MB, QString("Images"), pointAt(0));
    addEmbedded("/g1/C", 1 * MB, QString("Images"), pointAt(0));
    const auto groups = store.duplicateGroups(0.96f);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].first.size(), 3); // 9 MB less the largest 4 MB: 5 MB wasted
    EXPECT_EQ(groups[1].first.size(), 2); // 3 MB wasted
}

TEST_F(StoreDuplicates, TransitiveJoinReportsTheLastRepresentativesSimilarity)
{
    // A-B pointAt 0.99, B-C pointAt 0.97, A-C below the threshold.
    const double ab = std::acos(0.99) * 180 / M_PI;
    const double bc = std::acos(0.97) * 180 / M_PI;
    addEmbedded("/A", 10, QString("Docs"), pointAt(0), 3);
    addEmbedded("/B", 10, QString("Docs"), pointAt(ab), 2);
    addEmbedded("/C", 10, QString("Docs"), pointAt(ab + bc), 1);
    const auto groups = store.duplicateGroups(0.96f);
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(pathsOf(groups[0].first), QStringList({"/A", "/B", "/C"}));
    EXPECT_NEAR(groups[0].second, 0.97f, 1e-4);
}

TEST_F(StoreDuplicates, VectorsThatCannotBeComparedTakeNoPart)
{
    addEmbedded("/zero1", 10, QString("Docs"), {0, 0});
    addEmbedded("/zero2", 10, QString("Docs"), {0, 0});
    // Same leading values, different lengths: never a match, whichever comes first.
    addEmbedded("/short", 10, QString("Code"), {1, 0});
    addEmbedded("/long", 10, QString("Code"), {1, 0, 0});
    addEmbedded("/long2", 10, QString("Code"), {1, 0, 0, 0});
    addEmbedded("/short2", 10, QString("Code"), {1});
    ASSERT_TRUE(IndexRows::exec(store, "INSERT INTO embedding VALUES('/nofile',2,X'0000803F0000803F')"));
    EXPECT_TRUE(store.duplicateGroups(0.96f).isEmpty());
}

TEST_F(StoreDuplicates, OversizedTypeGroupIsNotCompared)
{
    const QString one = blob({1.0f});
    ASSERT_TRUE(IndexRows::exec(store, QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<5001) "
        "INSERT INTO file(path,name,ext,grp,size,modified,is_package,is_dir) "
        "SELECT '/big/'||i, 'f'||i, '', 'Big', 10, 1, 0, 0 FROM n;"
        "INSERT INTO embedding SELECT path, 1, %1 FROM file WHERE grp='Big';").arg(one)));
    addEmbedded("/small/a", 10, QString("Small"), {1});
    addEmbedded("/small/b", 10, QString("Small"), {1});
    const auto groups = store.duplicateGroups(0.96f);
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].first.size(), 2);
}
