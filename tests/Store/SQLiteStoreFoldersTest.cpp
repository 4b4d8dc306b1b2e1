// Folder tree queries: direct entries, totals at or below a path, and the size
// breakdown of a folder's children.
#include "tests/Store/StoreFixture.h"

namespace {

class FolderTreeTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // The folder /a of the example, with neighbours that only look alike.
        add({folderEntry("/a"), entry("/a/x.txt", 10, 100), folderEntry("/a/b"), entry("/a/b/y.txt", 30, 200),
             entry("/ab/z.txt", 1000), entry("/A/w.txt", 1000), entry("/a_c/v.txt", 1000), folderEntry("/a_c")});
    }
    QList<DirChild> children(const QString& of, qint64 recentSince = 0, int limit = 2000)
    {
        return store->directoryChildren(of, limit, recentSince);
    }
};

} // namespace

TEST_F(FolderTreeTest, DirectEntriesOfAFolder)
{
    EXPECT_EQ(store->directChildCount("/a"), 2);
    EXPECT_EQ(pathsOf(store->directChildren("/a", 10)), (QStringList{"/a/b", "/a/x.txt"}));
    EXPECT_EQ(pathsOf(store->childDirectories("/a", 10)), QStringList{"/a/b"});
    EXPECT_EQ(pathsOf(store->directChildren("/a", 1)), QStringList{"/a/b"});
    // A trailing slash names the same folder; '_' is a plain character.
    EXPECT_EQ(store->directChildCount("/a/"), 2);
    EXPECT_EQ(store->directChildCount("/a_c"), 1);
    EXPECT_EQ(store->directChildCount("/aXc"), 0);
}

TEST_F(FolderTreeTest, TotalsAtOrBelowAPath)
{
    EXPECT_EQ(store->countUnder("/a"), 4);   // the folder itself and the folder row below count
    EXPECT_EQ(store->bytesUnder("/a"), 40);  // files only
    EXPECT_EQ(store->bytesUnder("/a/b/y.txt"), 30);
    EXPECT_EQ(store->countUnder("/A"), 1);
    EXPECT_EQ(store->bytesUnder("/nowhere"), 0);
}

TEST_F(FolderTreeTest, ChildrenBreakdownLargestFirst)
{
    const auto kids = children("/a");
    ASSERT_EQ(kids.size(), 2);
    DirChild b{"b", "/a/b", 30, 1, true, false, true, 0};
    DirChild x{"x.txt", "/a/x.txt", 10, 1, false, false, true, 0};
    EXPECT_EQ(kids[0], b);
    EXPECT_EQ(kids[1], x);

    // Only files modified at or after the cut-off count as recent.
    const auto recent = children("/a", 150);
    EXPECT_EQ(recent[0].recentBytes, 30);
    EXPECT_EQ(recent[1].recentBytes, 0);
    EXPECT_EQ(children("/a", 100)[1].recentBytes, 10);
    EXPECT_EQ(children("/a", 0, 1).size(), 1);
    // An empty folder (only a folder row) does not show.
    add({folderEntry("/a/empty")});
    EXPECT_EQ(children("/a").size(), 2);
}

TEST_F(FolderTreeTest, ChildrenOfTheRootAndOfAccentedFolders)
{
    QStringList names;
    for (const DirChild& d : children("/"))
        names << d.path;
    names.sort();
    EXPECT_EQ(names, (QStringList{"/A", "/a", "/a_c", "/ab"}));

    // A decomposed accent in the folder path: the rest starts right after the
    // folder whatever the byte length of its characters.
    const QString decomposed = QString("/Caf") + QChar('e') + QChar(0x0301);
    add({entry(decomposed + "/menu.txt", 5), entry(decomposed + "/r\u00e9sum\u00e9/cv.pdf", 7)});
    const auto kids = children(decomposed);
    ASSERT_EQ(kids.size(), 2);
    EXPECT_EQ(kids[0].name, QString("r\u00e9sum\u00e9"));
    EXPECT_EQ(kids[0].path, decomposed + QString("/r\u00e9sum\u00e9"));
    EXPECT_EQ(kids[1].name, "menu.txt");
}

TEST_F(FolderTreeTest, TotalsFollowEveryChangeOfTheRowsAndEveryCutOff)
{
    // The totals are summed once and kept: each read after a change of the
    // rows must see the change, and a cut-off moved either way must count the
    // files on its new side only.
    const auto bytesOf = [&](const QString& of, qint64 recentSince = 0) {
        QHash<QString, std::pair<qint64, qint64>> out; // name -> bytes, recent
        for (const DirChild& d : children(of, recentSince))
            out.insert(d.name, {d.bytes, d.recentBytes});
        return out;
    };
    EXPECT_EQ(bytesOf("/a", 150).value("x.txt"), std::make_pair(qint64(10), qint64(0)));
    EXPECT_EQ(bytesOf("/a", 50).value("x.txt"), std::make_pair(qint64(10), qint64(10)));
    EXPECT_EQ(bytesOf("/a", 201).value("b"), std::make_pair(qint64(30), qint64(0)));
    EXPECT_EQ(bytesOf("/a", 200).value("b"), std::make_pair(qint64(30), qint64(30)));

    // A new file deep below, a changed size, and a hidden folder's rows: every
    // byte of the rows under a folder is in its total.
    add({entry("/a/b/c/new.txt", 5, 300), entry("/a/x.txt", 12, 100), folderEntry("/a/.cache"),
         entry("/a/.cache/blob", 500, 100), entry("/a/.cache/deep/more", 70, 100)});
    const auto kids = children("/a", 250);
    ASSERT_EQ(kids.size(), 3);
    EXPECT_EQ(kids[0], (DirChild{".cache", "/a/.cache", 570, 2, true, false, true, 0}));
    EXPECT_EQ(kids[1], (DirChild{"b", "/a/b", 35, 2, true, false, true, 5}));
    EXPECT_EQ(kids[2], (DirChild{"x.txt", "/a/x.txt", 12, 1, false, false, true, 0}));
    qint64 sum = 0;
    for (const DirChild& d : kids)
        sum += d.bytes;
    EXPECT_EQ(sum, store->bytesUnder("/a"));

    // Rows a complete scan of /a no longer finds leave the totals.
    scan({"/a"}, {folderEntry("/a"), entry("/a/x.txt", 12, 100)}, 77);
    EXPECT_EQ(bytesOf("/a"), (QHash<QString, std::pair<qint64, qint64>>{{"x.txt", {12, 0}}}));
    EXPECT_TRUE(children("/a/b").isEmpty());
    EXPECT_EQ(children("/").size(), 4);
}

// Many folders in one read: each folder's rows are exactly what a read of it
// alone gives, in the order asked, a folder the index does not hold gets none,
// and a change of the rows between two reads is seen by the second.
TEST_F(FolderTreeTest, ManyFoldersInOneReadGiveEachFoldersOwnRows)
{
    const QStringList folders{"/a/b", "/", "/nowhere", "/a", "/a/", "/a_c"};
    const std::vector<QList<DirChild>> many = store->directoryChildrenOf(folders, 2000, 150);
    ASSERT_EQ(many.size(), size_t(folders.size()));
    for (qsizetype i = 0; i < folders.size(); ++i)
        EXPECT_EQ(many[size_t(i)], children(folders[i], 150)) << folders[i].toStdString();
    EXPECT_TRUE(many[2].isEmpty());
    EXPECT_EQ(many[3].size(), 2);
    EXPECT_EQ(store->directoryChildrenOf({"/a"}, 1, 0).front().size(), 1);
    EXPECT_TRUE(store->directoryChildrenOf({}, 2000, 0).empty());

    add({entry("/a/b/later.bin", 500)});
    const std::vector<QList<DirChild>> after = store->directoryChildrenOf({"/a", "/a/b"}, 2000, 0);
    EXPECT_EQ(after[0].first().bytes, 530);
    EXPECT_EQ(after[1].first().name, "later.bin");
}
