// Grouping the shared files for display: saved blocks claim their files
// newest first, the rest fall into folder blocks of two or more, or stay loose.
#include "Model/Access/SharedGroups.h"

#include <gtest/gtest.h>

namespace {

using Group = AppStateTypes::ShareGroup;

ScannedFile row(const QString& path, bool isDir = false)
{
    ScannedFile f;
    f.path = path;
    f.name = path.section('/', -1);
    f.isDir = isDir;
    return f;
}

Group saved(const QString& id, const QStringList& paths)
{
    return Group{id, id + " label", id.startsWith("dir:") ? "dir" : "set", id + " sub", paths};
}

// "id: name name | id: name" and "loose: name name" — one line per result.
QString describe(const SharedGroups::Display& d)
{
    QStringList parts;
    for (const auto& g : d.groups) {
        QStringList names;
        for (const ScannedFile& f : g.files)
            names << f.name;
        parts << g.id + ": " + names.join(' ');
    }
    QStringList loose;
    for (const ScannedFile& f : d.loose)
        loose << f.name;
    parts << "loose: " + loose.join(' ');
    return parts.join(" | ");
}

} // namespace

TEST(SharedGroupsTest, BlocksOfTheSharedFiles)
{
    const QString h = "/home/u";
    struct Case {
        const char* what;
        std::vector<ScannedFile> rows;
        QList<Group> groups;
        QString want;
    };
    const Case cases[] = {
        {"nothing shared, whatever is saved", {}, {saved("dir:/a", {"/a/x"})}, "loose: "},
        {"a file in two saved blocks shows in the newer only",
         {row("/a/x"), row("/a/y"), row("/b/z")},
         {saved("set:new", {"/a/x"}), saved("dir:/a", {"/a/x", "/a/y", "/a/gone"})},
         "set:new: x | dir:/a: y | loose: z"},
        {"an older block left empty disappears",
         {row("/a/x")},
         {saved("dir:/a", {"/a/x"}), saved("dir:/old", {"/a/x"})},
         "dir:/a: x | loose: "},
        {"three files of one folder make its block, by name",
         {row("/p/q/c"), row("/p/q/B"), row("/p/q/a")},
         {},
         "dir:/p/q: B a c | loose: "},
        {"a lone file is loose; a folder row goes under its own parent",
         {row("/p/one"), row("/r/s", true), row("/r/t")},
         {},
         "dir:/r: s t | loose: one"},
        {"bigger automatic blocks first, after the saved ones",
         {row("/small/1"), row("/small/2"), row("/big/1"), row("/big/2"), row("/big/3"), row("/big/4"),
          row("/big/5"), row("/s/x")},
         {saved("set:s", {"/s/x"})},
         "set:s: x | dir:/big: 1 2 3 4 5 | dir:/small: 1 2 | loose: "},
        {"a path listed twice shows once", {row("/a/x"), row("/a/x"), row("/a/y")}, {}, "dir:/a: x y | loose: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(describe(SharedGroups::compute(c.rows, c.groups, h)), c.want);
    }
}

TEST(SharedGroupsTest, AutomaticBlocksNameTheirFolder)
{
    const QString h = "/home/u";
    const auto d = SharedGroups::compute({row(h + "/Docs/a"), row(h + "/Docs/b"), row(h + "/x"), row(h + "/y"),
                                          row("/srv/a"), row("/srv/b"), row("/a"), row("/b")},
                                         {}, h);
    ASSERT_EQ(d.groups.size(), 4);
    struct Want {
        QString id, label, sub;
    };
    const Want want[] = {{"dir:" + h + "/Docs", "Docs", "~/Docs"},
                         {"dir:" + h, "u", "~"},
                         {"dir:/srv", "srv", "/srv"},
                         {"dir:/", "/", "/"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(d.groups[i].id, want[i].id);
        EXPECT_EQ(d.groups[i].label, want[i].label);
        EXPECT_EQ(d.groups[i].sub, want[i].sub);
        EXPECT_EQ(d.groups[i].kind, "dir");
    }
    // A folder whose name merely begins like the home folder is not under it.
    EXPECT_EQ(SharedGroups::abbreviate("/home/user2/x", "/home/u"), "/home/user2/x");
}

TEST(SharedGroupsTest, NamesOrderByCodePointAndCanonicalFormStably)
{
    // "é" composed and decomposed are one name: the earlier stays first.
    QList<ScannedFile> files{row("/a/b"), row("/a/e\u0301"), row("/a/A"), row("/a/\u00e9")};
    files[1].path = "/a/first";
    SharedGroups::sortByName(files);
    QStringList paths;
    for (const ScannedFile& f : files)
        paths << f.path;
    EXPECT_EQ(paths, (QStringList{"/a/A", "/a/b", "/a/first", QString("/a/\u00e9")}));
}

TEST(SharedGroupsTest, SavingABlockAgainMergesItWhereItStands)
{
    const QList<Group> start{saved("dir:/a", {"/a/x"}), saved("dir:/b", {"/b/x", "/b/y"})};
    Group again = saved("dir:/b", {"/b/y", "/b/z"});
    again.label = "new label";
    const QList<Group> merged = SharedGroups::merged(start, again);
    ASSERT_EQ(merged.size(), 2);
    EXPECT_EQ(merged[1].paths, (QStringList{"/b/x", "/b/y", "/b/z"}));
    EXPECT_EQ(merged[1].label, "new label");
    const QList<Group> added = SharedGroups::merged(start, saved("set:T|all", {"/c"}));
    EXPECT_EQ(added.front().id, "set:T|all");
    EXPECT_EQ(added.size(), 3);
}

TEST(SharedGroupsTest, AnUnsharedPathLeavesEveryGroupAndAnEmptiedGroupGoes)
{
    const QList<AppStateTypes::ShareGroup> groups = {saved("g1", {"/h/a", "/h/b", "/h/a"}), saved("g2", {"/h/a"}),
                                                     saved("g3", {"/h/c"})};
    const QList<AppStateTypes::ShareGroup> kept = SharedGroups::withoutPath(groups, "/h/a");
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].id, "g1");
    EXPECT_EQ(kept[0].paths, QStringList{"/h/b"});
    EXPECT_EQ(kept[1], groups[2]);
    EXPECT_EQ(SharedGroups::withoutPath(groups, "/h/elsewhere"), groups);
}
