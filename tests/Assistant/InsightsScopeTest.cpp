// Which files the Insights screen covers (picked shared files, else every
// shared file by name, else the prepared list), which picks survive, when a
// question carries the manifest, and how an unshared path leaves the groups.
#include "Model/Assistant/InsightsScope.h"
#include "tests/support/Names.h"

#include <gtest/gtest.h>

namespace {

// Builds a row whose path is "/h/" plus the name, so two rows with the same name also share a path
// and differ only in their id. The sort test below depends on that: it tells two "a.txt" rows
// apart by the ids 1 and 3.
ScannedFile row(qint64 id, const char* name, bool isDir = false)
{
    ScannedFile f;
    f.id = id;
    f.name = QString::fromUtf8(name);
    f.path = QStringLiteral("/h/") + f.name;
    f.isDir = isDir;
    return f;
}

} // namespace

TEST(InsightsScopeTest, TheScopeIsThePicksAmongTheSharedElseTheSharedByNameElseThePreparedList)
{
    // The shared rows as the store gives them: most recently modified first.
    const QList<ScannedFile> shared = {row(1, "b.txt"), row(2, "Zeta.pdf"), row(3, "docs", true), row(4, "alpha.md")};
    const QList<ScannedFile> prepared = {row(7, "recent.txt"), row(8, "older.txt")};
    // In the first case the picks are {4, 1, 3}. Row 3 is a folder and drops out, and rows 1 and 4
    // come back in the order of the shared list, not in the order picked or by name.
    const struct {
        const char* what;
        InsightsScope::IdSet picked;
        QList<ScannedFile> shared;
        QStringList want;
    } cases[] = {
        {"picks among the shared, newest first, folders left out", {4, 1, 3}, shared, {"b.txt", "alpha.md"}},
        {"nothing picked: every shared file by name, capitals first", {}, shared, {"Zeta.pdf", "alpha.md", "b.txt"}},
        {"nothing shared: the prepared list", {}, {}, {"recent.txt", "older.txt"}},
        {"picks no longer shared: nothing, never a fall-back", {9}, shared, {}},
        {"picks with nothing shared at all: nothing", {1}, {}, {}},
        {"only folders shared: the prepared list", {}, {row(3, "docs", true)}, {"recent.txt", "older.txt"}},
    };
    for (const auto& c : cases) {
        // Names the failing case in the output, since the cases all share one assertion.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(namesOf(InsightsScope::scope(c.picked, c.shared, prepared)), c.want);
    }
}

TEST(InsightsScopeTest, SharedFilesSortStablyByPlainName)
{
    QList<ScannedFile> shared = {row(1, "a.txt"), row(2, "Z.txt"), row(3, "a.txt"), row(4, "B.txt"), row(5, "dir", true)};
    const QList<ScannedFile> sorted = InsightsScope::sharedByName(shared);
    QList<qint64> ids;
    for (const ScannedFile& f : sorted)
        ids << f.id;
    // Capitals sort before small letters by code: B (66), Z (90), a (97). That gives 4, then 2,
    // then the two equal names as 1 and 3; the folder with id 5 is gone.
    EXPECT_EQ(ids, (QList<qint64>{4, 2, 1, 3})) << "code order, equal names in the order given";
}

TEST(InsightsScopeTest, PicksAndManifestRules)
{
    // Only ids present in both sets survive: 1 is no longer shared, and 4 is shared but was never
    // picked.
    EXPECT_EQ(InsightsScope::keepShared({1, 2, 3}, {2, 3, 4}), (InsightsScope::IdSet{2, 3}));
    EXPECT_TRUE(InsightsScope::keepShared({1}, {}).isEmpty());

    // Without picks the manifest goes along for 1 to 24 files and stops at 25. With picks the size
    // does not matter, so 400 still carries it, but an empty scope never does.
    const struct {
        qsizetype scope;
        bool picked;
        bool manifest;
    } cases[] = {{0, false, false}, {0, true, false}, {1, false, true}, {24, false, true},
                 {25, false, false}, {30, false, false}, {30, true, true}, {400, true, true}};
    for (const auto& c : cases)
        EXPECT_EQ(InsightsScope::withManifest(c.scope, c.picked), c.manifest) << c.scope << " picked " << c.picked;
}
