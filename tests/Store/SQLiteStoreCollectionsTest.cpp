// Collections: creation and naming, items with their snapshots, availability
// (an index row and the file on disk), relinking and the order of lists.
#include "Model/Store/SQLiteStore.h"
#include "tests/Store/IndexRows.h"
#include "tests/support/TempHome.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

class StoreCollections : public ::testing::Test {
protected:
    TempHome home;
    SQLiteStore store;

    // Reads the stored value directly from the table and gives an empty string when no collection
    // has the id.
    QString updatedAt(const QString& id)
    {
        return IndexRows::column(store, QStringLiteral("SELECT updated_at FROM file_collection WHERE id='%1'").arg(id))
            .value(0);
    }
    // Sets a time the clock will not give, so a later touch shows even when it falls in the same
    // second as the creation.
    void ageCollection(const QString& id)
    {
        ASSERT_TRUE(IndexRows::exec(store, QStringLiteral("UPDATE file_collection SET updated_at=5 WHERE id='%1'").arg(id)));
    }
    // Builds the row in memory and writes nothing to the index or the disk. The name is the part
    // after the last slash, so /a/1.txt gives 1.txt.
    ScannedFile file(const QString& path, qint64 size = 10)
    {
        ScannedFile f;
        f.path = path;
        f.name = path.mid(path.lastIndexOf('/') + 1);
        f.size = size;
        f.modified = 1600000000.7; // stored as whole seconds
        return f;
    }
};

} // namespace

TEST_F(StoreCollections, CreationTrimsAndRefusesBlankNames)
{
    struct Case {
        QString name;
        std::optional<QString> stored;
    };
    const Case cases[] = {{"  \n", std::nullopt}, {"", std::nullopt}, {"  Trip  ", QString("Trip")}, {"A b", QString("A b")}};
    for (const Case& c : cases) {
        const auto made = store.createCollection(c.name);
        ASSERT_EQ(made.has_value(), c.stored.has_value());
        if (!made)
            continue;
        EXPECT_EQ(made->name, *c.stored);
        EXPECT_EQ(made->createdAt, made->updatedAt);
        EXPECT_EQ(made->itemCount + made->availableCount + made->totalSize, 0);
        EXPECT_EQ(made->id, made->id.toUpper());
        EXPECT_EQ(made->id.size(), 36);
    }
    EXPECT_EQ(IndexRows::column(store, "SELECT name FROM file_collection ORDER BY name"), QStringList({"A b", "Trip"}));

    // Trip comes last whether or not both were made in the same second: equal times fall back to
    // the name, and otherwise the later "A b" is listed first.
    const auto trip = store.collections().constLast();
    // A blank name is ignored, a valid one is trimmed, and an unknown id changes no row, so
    // Holiday is the one change that shows below.
    store.renameCollection(trip.id, " \t ");
    store.renameCollection(trip.id, " Holiday ");
    store.renameCollection("no-such-id", "Other");
    EXPECT_EQ(IndexRows::column(store, "SELECT name FROM file_collection ORDER BY name"),
              QStringList({"A b", "Holiday"}));
}

TEST_F(StoreCollections, AddingTwiceAddsNothingButStillTouchesTheCollection)
{
    const auto c = store.createCollection("Trip");
    ASSERT_TRUE(c);
    const std::vector<ScannedFile> three = {file("/a/1.txt"), file("/a/2.txt"), file("/a/3.txt")};
    EXPECT_EQ(store.addToCollection(c->id, three), 3);
    ageCollection(c->id);
    EXPECT_EQ(store.addToCollection(c->id, three), 0);
    EXPECT_NE(updatedAt(c->id), "5");

    // An empty list, unlike a repeated one, leaves updated_at alone.
    ageCollection(c->id);
    EXPECT_EQ(store.addToCollection(c->id, {}), 0);
    EXPECT_EQ(updatedAt(c->id), "5");

    const auto items = store.collectionItems(c->id);
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].snapshotName, "1.txt");
    EXPECT_EQ(items[0].snapshotSize, 10);
    // The fraction is cut off, not rounded: 1600000000.7 would round to 1600000001.
    EXPECT_EQ(items[0].snapshotModified, 1600000000.0);

    // updated_at is still 5 after the empty add, so the change checked below comes from this
    // removal.
    store.removeFromCollection(c->id, "/a/2.txt");
    EXPECT_EQ(store.collectionItems(c->id).size(), 2);
    EXPECT_NE(updatedAt(c->id), "5");
}

TEST_F(StoreCollections, AvailabilityNeedsAnIndexRowAndTheFileOnDisk)
{
    const QString dir = home.root() + "/files";
    const QString both = dir + "/both.txt", gone = dir + "/gone.txt", unindexed = dir + "/unindexed.txt";
    for (const QString& p : {both, gone, unindexed})
        ASSERT_TRUE(writeFile(p, "12345"));
    // unindexed.txt is on disk without an index row; gone.txt has a row but loses its file below.
    // Each lacks one of the two things availability needs.
    ASSERT_TRUE(IndexRows::add(store, {{dir, 0, 1, {}, true}, {both, 5}, {gone, 5}}));
    const auto c = store.createCollection("Mixed");
    ASSERT_TRUE(c);
    // Adding does not require an index row, so unindexed.txt counts among the four.
    ASSERT_EQ(store.addToCollection(c->id, {file(both, 5), file(gone, 5), file(unindexed, 5), file(dir, 0)}), 4);
    ASSERT_TRUE(QFile::remove(gone));
    // The index has seen the file grow since it was added.
    ASSERT_TRUE(IndexRows::exec(store, QStringLiteral("UPDATE file SET size=500 WHERE path='%1'").arg(both)));

    struct Expect {
        QString path;
        bool available;
    };
    const Expect expected[] = {{both, true}, {gone, false}, {unindexed, false}, {dir, true}};
    const auto items = store.collectionItems(c->id);
    ASSERT_EQ(items.size(), 4);
    for (const Expect& e : expected) {
        const auto it = std::find_if(items.begin(), items.end(), [&](const CollectionItem& i) { return i.path == e.path; });
        ASSERT_NE(it, items.end());
        EXPECT_EQ(it->file.has_value(), e.available) << e.path.toStdString();
        if (it->file)
            EXPECT_EQ(it->file->path, e.path);
    }
    const auto listed = store.collections();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].itemCount, 4);
    // These are both.txt and the folder, which is available on the same terms as a file.
    EXPECT_EQ(listed[0].availableCount, 2);
    EXPECT_EQ(listed[0].totalSize, 500); // the index size, not the snapshot

    // A file that comes back at its path is available again by itself.
    ASSERT_TRUE(writeFile(gone, "x"));
    // The index row of gone.txt was still there, and the disk is looked at again on this call, so
    // nothing has to be indexed or added anew.
    EXPECT_EQ(store.collections()[0].availableCount, 3);
}

TEST_F(StoreCollections, Relinking)
{
    const auto c = store.createCollection("R");
    ASSERT_TRUE(c);
    ASSERT_EQ(store.addToCollection(c->id, {file("/old/a.txt"), file("/held/b.txt")}), 2);
    // The clock sets this value, so it is read back here; a relinked item must keep it.
    const QString addedAt =
        IndexRows::column(store, "SELECT added_at FROM file_collection_item WHERE path='/old/a.txt'").value(0);
    // Gives the held item a different time, so that after two items merge the result shows whose
    // added_at was kept.
    ASSERT_TRUE(IndexRows::exec(store, "UPDATE file_collection_item SET added_at=1 WHERE path='/held/b.txt'"));

    struct Case {
        const char* label;
        QString from;
        ScannedFile to;
        bool changed;
        QStringList items; // path|snapshot_name|snapshot_size|added_at
    };
    // The cases share one collection and run in order, each starting from the items the previous
    // one left. The third moves a2.txt onto b.txt: two items become one, with the new size 88 and
    // the added_at of the moved item, not 1. The last relinks a path to itself, where the item
    // must survive although its target path is already held.
    const Case cases[] = {
        {"moved file", "/old/a.txt", file("/new/a2.txt", 77), true,
         {"/held/b.txt|b.txt|10|1", "/new/a2.txt|a2.txt|77|" + addedAt}},
        {"not in the collection", "/old/a.txt", file("/x.txt"), false,
         {"/held/b.txt|b.txt|10|1", "/new/a2.txt|a2.txt|77|" + addedAt}},
        {"onto a path already held", "/new/a2.txt", file("/held/b.txt", 88), true,
         {"/held/b.txt|b.txt|88|" + addedAt}},
        {"onto itself refreshes the snapshot", "/held/b.txt", file("/held/b.txt", 99), true,
         {"/held/b.txt|b.txt|99|" + addedAt}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        // Reset for each case, since a change made by one would otherwise make the next look
        // touched.
        ageCollection(c->id);
        EXPECT_EQ(store.relinkCollectionItem(c->id, k.from, k.to), k.changed);
        EXPECT_EQ(updatedAt(c->id) != "5", k.changed);
        EXPECT_EQ(IndexRows::column(store, "SELECT path||'|'||snapshot_name||'|'||snapshot_size||'|'||added_at "
                                           "FROM file_collection_item ORDER BY path"),
                  k.items);
    }
}

TEST_F(StoreCollections, ListsAreOrdered)
{
    const auto beta = store.createCollection("Beta");
    const auto alpha = store.createCollection("alpha");
    const auto newest = store.createCollection("Zed");
    ASSERT_TRUE(beta && alpha && newest);
    // With equal times the name decides between Beta and alpha: ignoring case puts alpha first,
    // whereas a byte comparison would put Beta first. Zed, set to 200 next, leads in spite of its
    // name.
    ASSERT_TRUE(IndexRows::exec(store, "UPDATE file_collection SET updated_at=100"));
    ASSERT_TRUE(IndexRows::exec(store, QStringLiteral("UPDATE file_collection SET updated_at=200 WHERE id='%1'")
                                           .arg(newest->id)));
    QStringList names;
    for (const auto& c : store.collections())
        names << c.name;
    EXPECT_EQ(names, QStringList({"Zed", "alpha", "Beta"}));

    // Items: oldest first, then by snapshot name ignoring case.
    ASSERT_EQ(store.addToCollection(alpha->id, {file("/p/b.txt"), file("/p/A.txt"), file("/p/c.txt")}), 3);
    // c.txt is last by name and moves to the front through its time alone.
    ASSERT_TRUE(IndexRows::exec(store, "UPDATE file_collection_item SET added_at=1 WHERE path='/p/c.txt'"));
    QStringList paths;
    for (const auto& i : store.collectionItems(alpha->id))
        paths << i.path;
    EXPECT_EQ(paths, QStringList({"/p/c.txt", "/p/A.txt", "/p/b.txt"}));
}

TEST_F(StoreCollections, DeletingRemovesTheCollectionAndItsItems)
{
    const auto keep = store.createCollection("Keep");
    const auto drop = store.createCollection("Drop");
    ASSERT_TRUE(keep && drop);
    // /a goes into both collections, so a deletion that matched on the path and not on the
    // collection would take Keep's item too.
    ASSERT_EQ(store.addToCollection(drop->id, {file("/a"), file("/b")}), 2);
    ASSERT_EQ(store.addToCollection(keep->id, {file("/a")}), 1);
    store.deleteCollection(drop->id);
    EXPECT_EQ(IndexRows::column(store, "SELECT name FROM file_collection"), QStringList{"Keep"});
    EXPECT_EQ(IndexRows::column(store, "SELECT collection_id FROM file_collection_item"), QStringList{keep->id});
}

TEST_F(StoreCollections, FileRowMatchesThePathExactly)
{
    ASSERT_TRUE(IndexRows::add(store, {{"/a/Doc.txt", 42}}));
    const auto row = store.fileRow("/a/Doc.txt");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->size, 42);
    // Neither another case of the path nor the parent folder, which has no row of its own, finds
    // the file.
    EXPECT_FALSE(store.fileRow("/a/doc.txt"));
    EXPECT_FALSE(store.fileRow("/a"));
}
