// The folder-size tree's drawing: where boxes and links go and how big the
// drawing is, the one bar scale, the size, growth and summary texts, the
// values the view reads, and the menu's "Move to Trash" on the state.
#include "tests/Cleanup/CleanupFixture.h"

#include "Model/Cleanup/DirectoryTreeLayout.h"

namespace {

namespace L = DirectoryTreeLayout;

// Builds the plain row that the cases vary: the name is the last part of the path, so "/r/a" is
// named "a". Fields not set here, such as fileCount and isMore, keep the defaults of DirChild, and
// a test that needs them sets them on the returned copy.
DirChild folder(const QString& path, qint64 bytes = 1000, qint64 recent = 0, bool indexed = true)
{
    DirChild c;
    c.path = path;
    c.name = QFileInfo(path).fileName();
    c.bytes = bytes;
    c.recentBytes = recent;
    c.isDir = true;
    c.indexed = indexed;
    return c;
}

// Returns the first node with this path, or nullptr when the path was not drawn. The pointer
// points into l.nodes, so it is valid only while that layout lives, and a caller that dereferences
// it at once must know the path is laid.
const L::Laid* laidAt(const L::Layout& l, const QString& path)
{
    for (const L::Laid& n : l.nodes)
        if (n.child.path == path)
            return &n;
    return nullptr;
}

TEST(DirectoryTreeLayout, OneClosedRootIsASingleRowRaisedToTheMinimumHeight)
{
    const L::Layout l = L::layout({folder("/r")}, {}, {});
    ASSERT_EQ(l.nodes.size(), 1);
    // One column is a box of 196 between two margins of 16; each deeper column adds 250.
    EXPECT_EQ(l.width, 228);
    // A single row needs only 2 × 16 + 46 = 78, so the minimum of 120 applies.
    EXPECT_EQ(l.height, 120);
    EXPECT_EQ(l.nodes[0].x, 16);
    EXPECT_EQ(l.nodes[0].y, 34); // 16 + 0 × 46 + 36 / 2
    EXPECT_EQ(l.nodes[0].depth, 0);
    EXPECT_TRUE(l.links.isEmpty());
}

TEST(DirectoryTreeLayout, OpenFoldersSitHalfwayBetweenTheirFirstAndLastChild)
{
    // /r open with a, b, c; /r/a open with a1, a2; /r/b has loaded children
    // but is closed, so they stay out of the drawing.
    const L::Children children{
        {"/r", {folder("/r/a"), folder("/r/b"), folder("/r/c")}},
        {"/r/a", {folder("/r/a/a1"), folder("/r/a/a2")}},
        {"/r/b", {folder("/r/b/hidden")}},
    };
    // /s is a second root: it goes back to the first column and takes the row below everything
    // under /r.
    const L::Layout l = L::layout({folder("/r"), folder("/s")}, children, {"/r", "/r/a"});
    // a1, a2, b, c, then /s: five rows.
    EXPECT_EQ(l.width, 728); // 196 + 2 × 16 + 2 × 250
    EXPECT_EQ(l.height, 2 * 16 + 5 * 46);
    // Seven nodes share five rows because the open folders /r and /r/a take no row of their own;
    // they are centred beside their children.
    ASSERT_EQ(l.nodes.size(), 7);
    EXPECT_FALSE(laidAt(l, "/r/b/hidden"));

    // A folder comes before its children: the order the view tabs through.
    QStringList order;
    for (const L::Laid& n : l.nodes)
        order << n.child.path;
    // The whole list is compared, so this also proves that a subtree is finished before the next
    // sibling starts.
    EXPECT_EQ(order, QStringList({"/r", "/r/a", "/r/a/a1", "/r/a/a2", "/r/b", "/r/c", "/s"}));

    const auto y = [&](const QString& p) { return laidAt(l, p)->y; };
    EXPECT_EQ(y("/r/a/a1"), 34);
    EXPECT_EQ(y("/r/a/a2"), 80);
    // Halfway between a1 at 34 and a2 at 80.
    EXPECT_EQ(y("/r/a"), 57);
    EXPECT_EQ(y("/r/c"), 172);
    // The first child counts with its own centre, 57, and not with the top row of its subtree.
    // Dividing by 2.0 matters: the result is 114.5, and integer division would give 114.
    EXPECT_EQ(y("/r"), (57 + 172) / 2.0);
    // Depth 2 starts at 16 + 2 × 250.
    EXPECT_EQ(laidAt(l, "/r/a/a1")->x, 516);
    EXPECT_EQ(laidAt(l, "/r/a/a1")->depth, 2);

    // One link per open folder and visible child, right edge to left edge.
    ASSERT_EQ(l.links.size(), 5);
    int fromRoot = 0;
    for (const L::Link& k : l.links) {
        // The start height tells the parent, since /r sits at 114.5 and /r/a at 57. Comparing
        // doubles exactly works here because halves have an exact binary form.
        if (k.y1 == y("/r")) {
            ++fromRoot;
            // The root's right edge is 16 + 196 = 212, and the next column begins at 16 + 250 =
            // 266.
            EXPECT_EQ(k.x1, 212);
            EXPECT_EQ(k.x2, 266);
        } else {
            EXPECT_EQ(k.y1, y("/r/a"));
            // One column further: 266 + 196 = 462, and 16 + 500 = 516.
            EXPECT_EQ(k.x1, 462);
            EXPECT_EQ(k.x2, 516);
        }
    }
    // Three links leave /r, so the other two of the five leave /r/a.
    EXPECT_EQ(fromRoot, 3);
}

TEST(DirectoryTreeLayout, TheWorkedExampleOfFourRows)
{
    const L::Children children{
        {"/r", {folder("/r/a"), folder("/r/b"), folder("/r/c")}},
        {"/r/a", {folder("/r/a/a1"), folder("/r/a/a2")}},
    };
    const L::Layout l = L::layout({folder("/r")}, children, {"/r", "/r/a"});
    EXPECT_EQ(l.width, 728);
    // 2 × 16 + 4 × 46, for the rows a1, a2, b and c.
    EXPECT_EQ(l.height, 216);
    // Checked as a relation between nodes instead of fixed numbers, so it holds whatever the row
    // height is; only the first and last child count, and b has no say in where /r goes.
    EXPECT_EQ(laidAt(l, "/r/a")->y, (laidAt(l, "/r/a/a1")->y + laidAt(l, "/r/a/a2")->y) / 2);
    EXPECT_EQ(laidAt(l, "/r")->y, (laidAt(l, "/r/a")->y + laidAt(l, "/r/c")->y) / 2);
}

TEST(DirectoryTreeLayout, FoldersWithNothingToShowAreLeafRows)
{
    struct Case {
        const char* what;
        bool open;
        std::optional<QList<DirChild>> loaded; // none: still loading
        int rows;
        int nodes;
        double width;
    };
    const Case cases[] = {
        {"open, still loading", true, std::nullopt, 1, 1, 228},
        {"open, empty list", true, QList<DirChild>{}, 1, 1, 228},
        {"closed with children loaded", false, QList<DirChild>{folder("/r/x"), folder("/r/y")}, 1, 1, 228},
        {"open with children", true, QList<DirChild>{folder("/r/x"), folder("/r/y")}, 2, 3, 478},
    };
    for (const Case& c : cases) {
        L::Children children;
        // A folder still loading has no entry at all, while an empty folder has an entry with an
        // empty list. Both must be laid out as one leaf row, though they reach the layout
        // differently.
        if (c.loaded)
            children.insert("/r", *c.loaded);
        const QSet<QString> expanded = c.open ? QSet<QString>{"/r"} : QSet<QString>{};
        const L::Layout l = L::layout({folder("/r")}, children, expanded);
        EXPECT_EQ(l.nodes.size(), c.nodes) << c.what;
        EXPECT_EQ(l.width, c.width) << c.what;
        // One row gives 78 and is raised to 120; two rows give 124, which is already above the
        // minimum.
        EXPECT_EQ(l.height, std::max(120.0, 32.0 + 46.0 * c.rows)) << c.what;
        // With two children drawn at 34 and 80, the open root moves to their middle, 57.
        EXPECT_EQ(laidAt(l, "/r")->y, c.rows == 1 ? 34 : 57) << c.what;
    }
}

TEST(DirectoryTreeLayout, APathMetAgainBelowItselfEndsThere)
{
    // A folder listed among its own children (a loop in what was read).
    const L::Children children{{"/r", {folder("/r"), folder("/r/a")}}};
    const L::Layout l = L::layout({folder("/r")}, children, {"/r"});
    // The root, the second /r below it and /r/a. The inner /r has the same path as the open root,
    // yet it must become a leaf: opening it again would bring back the same children without end.
    EXPECT_EQ(l.nodes.size(), 3);
    EXPECT_EQ(l.height, 2 * 16 + 2 * 46.0);
}

TEST(DirectoryTreeLayout, EveryBarIsMeasuredAgainstTheLargestRoot)
{
    struct Case {
        const char* what;
        QList<DirChild> roots;
        bool growth;
        qint64 scale;
    };
    const Case cases[] = {
        {"no roots", {}, false, 1},
        {"largest root of 1 byte", {folder("/a", 1)}, false, 1},
        {"largest root of 0 bytes", {folder("/a", 0)}, false, 1},
        {"size order", {folder("/a", 500), folder("/v", 4000000000000, 0, false)}, false, 4000000000000},
        {"growth order", {folder("/a", 500, 300), folder("/v", 4000000000000, 0, false)}, true, 300},
        {"growth order, nothing grew", {folder("/a", 500, 0), folder("/b", 900, 1)}, true, 1},
    };
    // The scale is the largest root's bytes, or its recent bytes in growth order, with a floor of
    // 1 so that dividing by it is always defined. The huge volume has no recent bytes, so in
    // growth order it loses to the 300 of /a.
    for (const Case& c : cases)
        EXPECT_EQ(L::barScale(c.roots, c.growth), c.scale) << c.what;

    // A whole volume as the largest root leaves small folders short bars.
    EXPECT_DOUBLE_EQ(L::barFraction(folder("/a/docs", 40000000000), 4000000000000, false), 0.01);
    // 9000 / 4000 would be 2.25; the fraction is capped at a full bar.
    EXPECT_DOUBLE_EQ(L::barFraction(folder("/a/big", 9000), 4000, false), 1.0);
    // In growth order the 150 recent bytes are measured and the 9000 total bytes are ignored.
    EXPECT_DOUBLE_EQ(L::barFraction(folder("/a/grew", 9000, 150), 300, true), 0.5);
    EXPECT_DOUBLE_EQ(L::barFraction(folder("/a/none", 0), 1, false), 0.0);
}

TEST(DirectoryTreeLayout, SizeGrowthAndSummaryTexts)
{
    // The expected texts hold a decimal point and comma grouping, so this has to come before the
    // first figure is formatted.
    PinnedLocale english;
    struct Sizes {
        qint64 bytes;
        const char* text;
    };
    // Zero and negative sizes both read as a dash, and units are decimal: 1,500,000 bytes are 1.5
    // MB.
    for (const Sizes& s : {Sizes{0, "—"}, Sizes{-4, "—"}, Sizes{1, "1 byte"}, Sizes{1500000, "1.5 MB"}})
        EXPECT_EQ(L::byteFigure(s.bytes), s.text) << s.bytes;

    struct Grown {
        const char* what;
        bool indexed;
        qint64 recent;
        const char* text;
        bool faint;
    };
    // The dash needs both conditions, not indexed and no recent bytes. An indexed folder without
    // growth has a known figure of zero, and a figure above zero is shown even when the folder is
    // not indexed.
    const Grown grown[] = {
        {"a volume", false, 0, "—", true},
        {"indexed, nothing recent", true, 0, "+0 · 30d", true},
        {"indexed, grown", true, 2500000, "+2.5 MB · 30d", false},
        {"on disk, with a figure", false, 1500000, "+1.5 MB · 30d", false},
    };
    for (const Grown& g : grown) {
        const L::Growth out = L::growthFigure(folder("/x", 10, g.recent, g.indexed));
        EXPECT_EQ(out.text, g.text) << g.what;
        EXPECT_EQ(out.faint, g.faint) << g.what;
    }

    struct Summary {
        qint64 bytes, files;
        const char* text;
    };
    // Only a count of exactly one takes the singular, and zero bytes give a dash while zero files
    // are still counted.
    for (const Summary& s : {Summary{1500000, 1, "1.5 MB · 1 file"}, Summary{0, 0, "— · 0 files"},
                             Summary{2500000, 12345, "2.5 MB · 12,345 files"}}) {
        DirChild c = folder("/x", s.bytes);
        c.fileCount = s.files;
        EXPECT_EQ(L::summary(c), s.text);
    }
}

TEST(DirectoryTreeLayout, WhatTheViewReads)
{
    PinnedLocale english;
    DirChild more;
    // The control character U+0001 keeps the summary row's key apart from that of an ordinary
    // entry named "more".
    more.path = "/r/" + QString(QChar(1)) + "more";
    more.name = "+3 smaller · show 3 more";
    more.bytes = 30;
    more.recentBytes = 5;
    more.isMore = true;
    DirChild file = folder("/r/notes.txt", 2000000, 0);
    file.isDir = false;
    file.fileCount = 1;
    const L::Children children{{"/r", {folder("/r/a", 0, 0, false), file, more}}};
    // Total and recent bytes differ, so maxBytes shows which of the two the scale was taken from.
    const QList<DirChild> roots{folder("/r", 4000000, 1000000)};

    // A missing node comes back as an empty map, which reads as "" and false. Expectations of an
    // empty text or false therefore need a check such as the one on "kind" to show that the node
    // is there.
    const auto nodeAt = [](const QVariantMap& v, const QString& path) {
        for (const QVariant& n : v.value("nodes").toList())
            if (n.toMap().value("key").toString() == path)
                return n.toMap();
        return QVariantMap();
    };

    // Size order, /r/a loading, the file selected.
    QVariantMap v = L::toQml(roots, children, {"/r", "/r/a"}, {"/r/a"}, file, false);
    EXPECT_TRUE(v.value("hasRoots").toBool());
    EXPECT_EQ(v.value("width").toDouble(), 478);
    // Three rows: /r/a is open but has no loaded children, so it counts as one leaf beside the
    // file and the summary row.
    EXPECT_EQ(v.value("height").toDouble(), 2 * 16 + 3 * 46.0);
    EXPECT_EQ(v.value("maxBytes").toLongLong(), 4000000);
    EXPECT_EQ(v.value("links").toList().size(), 3);
    const QVariantMap disk = nodeAt(v, "/r/a");
    EXPECT_EQ(disk.value("kind").toString(), "disk");
    EXPECT_TRUE(disk.value("loading").toBool());
    EXPECT_TRUE(disk.value("expanded").toBool());
    EXPECT_EQ(disk.value("byteText").toString(), "—");
    EXPECT_EQ(disk.value("growthText").toString(), "") << "no growth figure in size order";
    const QVariantMap f = nodeAt(v, "/r/notes.txt");
    EXPECT_EQ(f.value("kind").toString(), "file");
    EXPECT_FALSE(f.value("folder").toBool());
    EXPECT_TRUE(f.value("selected").toBool());
    // 2,000,000 of the root's 4,000,000 bytes.
    EXPECT_DOUBLE_EQ(f.value("fraction").toDouble(), 0.5);
    EXPECT_EQ(f.value("child").toMap().value("name").toString(), "notes.txt");
    EXPECT_EQ(nodeAt(v, "/r").value("kind").toString(), "folder");
    EXPECT_FALSE(nodeAt(v, "/r").value("selected").toBool());
    EXPECT_EQ(nodeAt(v, more.path).value("kind").toString(), "more");
    EXPECT_EQ(v.value("selected").toMap().value("summary").toString(), "2.0 MB · 1 file");

    // Growth order: figures for all but the summary row; the scale follows growth.
    v = L::toQml(roots, children, {"/r"}, {}, more, true);
    EXPECT_EQ(v.value("maxBytes").toLongLong(), 1000000);
    EXPECT_EQ(nodeAt(v, "/r").value("growthText").toString(), "+1.0 MB · 30d");
    // Not indexed and without recent bytes, so its growth is unknown, unlike the indexed file's
    // "+0" below.
    EXPECT_EQ(nodeAt(v, "/r/a").value("growthText").toString(), "—");
    EXPECT_EQ(nodeAt(v, "/r/notes.txt").value("growthText").toString(), "+0 · 30d");
    EXPECT_EQ(nodeAt(v, more.path).value("growthText").toString(), "");
    EXPECT_TRUE(v.value("selected").isNull()) << "the summary row never gets the action bar";
    // The set of loading paths is empty in this call.
    EXPECT_FALSE(nodeAt(v, "/r/a").value("loading").toBool());

    v = L::toQml({}, {}, {}, {}, std::nullopt, false);
    EXPECT_FALSE(v.value("hasRoots").toBool());
    EXPECT_TRUE(v.value("nodes").toList().isEmpty());
    EXPECT_EQ(v.value("height").toDouble(), 120);
}

// Adds nothing to the fixture; TEST_F takes the suite name from the class.
class DirectoryTreeMenu : public CleanupFixture {};

TEST_F(DirectoryTreeMenu, MoveToTrashActsOnTheNodeEvenWhenItIsAlreadySelected)
{
    const ScannedFile inside = file("album/one.jpg", QByteArray(3000, '1'));
    file("keep.txt", QByteArray(10, 'k'));
    CleanupState& st = make();
    st.loadDirChildren(files());
    ASSERT_TRUE(settle([&] { return st.dirChildren().contains(files()); }));
    // The album's 3000 bytes are expected ahead of the 10 of keep.txt; the check on the name stops
    // the test before it could trash the wrong entry.
    const DirChild album = st.dirChildren().value(files()).first();
    ASSERT_EQ(album.name, "album");
    const QVariantMap node = toQml(album).toMap();

    // Selected first (the action bar shows it), then the menu's item: it
    // must not toggle the selection off and do nothing.
    st.selectDir(album);
    // The answer has to be in place before trashDir, which asks during the call.
    prompter.confirm();
    st.trashDir(node);
    // The question is there as soon as trashDir returns, but the move finishes later, so the toast
    // is waited for before the disk is looked at.
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].title, "Move “album” to the Trash?");
    ASSERT_TRUE(settle([&] { return !toasts.isEmpty() && toasts.last() == "Moved “album” to Trash"; }));
    EXPECT_FALSE(QFileInfo::exists(inside.path));
    EXPECT_TRUE(QFileInfo::exists(trash() + "/files/album/one.jpg"));
    EXPECT_FALSE(st.dirSelected());

    // The summary row is never trashed.
    DirChild more;
    more.path = files() + "/" + QChar(1) + "more";
    more.isMore = true;
    st.trashDir(toQml(more).toMap());
    // Still the one question from the album: the summary row is turned away before anything is
    // asked.
    EXPECT_EQ(prompter.asked.size(), 1);
    EXPECT_FALSE(st.dirSelected());
}

TEST_F(DirectoryTreeMenu, TheStateHandsTheViewItsLayout)
{
    file("a/one.bin", QByteArray(4000, '1'));
    file("b/two.bin", QByteArray(2000, '2'));
    const QString root = files();
    // The root is captured by value, so the stored function does not depend on the local variable.
    services.roots = [root] {
        SuggestedRoot r;
        r.path = root;
        r.name = "Library";
        r.selected = true;
        return QList<SuggestedRoot>{r};
    };
    // Matches the 4000 + 2000 bytes written above, and comes back as maxBytes below.
    facts.setRootBytes({{root, 6000}});
    // With no volumes, Library is the only root; another one would add a node and could raise the
    // scale.
    services.volumes = [] { return QList<FolderTree::Volume>(); };
    CleanupState& st = make();
    const DirChild libraryRoot = st.dirTreeRoots().first();
    st.toggleDir(libraryRoot);
    // The children arrive after toggleDir returns, and a layout taken earlier would hold the root
    // alone.
    ASSERT_TRUE(settle([&] { return st.dirChildren().contains(root); }));
    const QVariantMap v = st.dirTreeLayoutQml();
    EXPECT_EQ(v.value("nodes").toList().size(), 3);
    EXPECT_EQ(v.value("links").toList().size(), 2);
    EXPECT_EQ(v.value("maxBytes").toLongLong(), 6000);
    EXPECT_EQ(v.value("width").toDouble(), 478);
}

} // namespace
