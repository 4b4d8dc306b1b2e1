// The open collections screen follows the index: after a refresh (the top
// bar's button) that found a linked file moved, one deleted and one that has
// come back, the links and the cards read what the index holds now, with
// the selected collection, its ticks and the rows the views show kept in
// place. Real walks of a real source into a real index.
#include "tests/AppState/AppStateFixture.h"

#include <QSignalSpy>

namespace {

class CollectionsFollowTheIndexTest : public AppStateTest {
protected:
    QString docs() const { return home.root() + "/Docs"; }
    CollectionsState& collections() { return *state->fileCollections(); }

    // Indexes Docs (a.txt, b.txt, Sub/c.txt) and collects its three files
    // and later.txt, which is not there yet, as "Trip", selected with b.txt
    // ticked, on the collections screen.
    AppState& startOnTrip()
    {
        EXPECT_TRUE(writeFile(docs() + "/a.txt", "first"));
        EXPECT_TRUE(writeFile(docs() + "/b.txt", "second"));
        EXPECT_TRUE(writeFile(docs() + "/Sub/c.txt", "third"));
        settings().setTextList("korvane.selectedRoots", {docs()});
        openStore();
        AppState& s = start();
        refreshToItsEnd();
        QList<ScannedFile> rows;
        for (const char* name : {"a.txt", "b.txt", "Sub/c.txt"}) {
            const std::optional<ScannedFile> row = s.store().fileRow(docs() + "/" + name);
            EXPECT_TRUE(row.has_value()) << name;
            if (row)
                rows << *row;
        }
        rows << fileEntry(docs() + "/later.txt", 5);
        const std::optional<FileCollection> trip = s.store().createCollection("Trip");
        EXPECT_TRUE(trip.has_value());
        if (!trip)
            return s;
        EXPECT_EQ(s.store().addToCollection(trip->id, {rows.begin(), rows.end()}), 4);
        s.shell()->goScreen(AppScreen::collections);
        EXPECT_TRUE(settled());
        s.fileCollections()->selectCollection(trip->id);
        EXPECT_TRUE(settled());
        s.fileCollections()->toggleCollectionSelection(docs() + "/b.txt");
        return s;
    }
    bool settled()
    {
        return waitUntil([this] { return !collections().loading(); });
    }
    // The links' paths that are available, in item order.
    QStringList available()
    {
        QStringList paths;
        for (const CollectionItem& item : collections().collectionItems())
            if (item.file)
                paths << item.path.mid(docs().size() + 1);
        return paths;
    }
};

} // namespace

TEST_F(CollectionsFollowTheIndexTest, ARefreshShowsMovedDeletedAndReturnedFilesInPlace)
{
    startOnTrip();
    ASSERT_EQ(available(), (QStringList{"a.txt", "b.txt", "Sub/c.txt"}));
    ASSERT_EQ(collections().collections().size(), 1);
    EXPECT_EQ(collections().collections().first().availableCount, 3);

    // The views' rows stay where they are: each changed row is reported as
    // changed, none of the lists is made afresh (which would lose the
    // scroll position and the keys' place).
    QSignalSpy cardsReset(collections().visibleList(), &QAbstractItemModel::modelReset);
    QSignalSpy linksReset(collections().itemList(), &QAbstractItemModel::modelReset);
    QSignalSpy linksChanged(collections().itemList(), &QAbstractItemModel::dataChanged);

    ASSERT_TRUE(QDir().mkpath(docs() + "/Moved"));
    ASSERT_TRUE(QFile::rename(docs() + "/a.txt", docs() + "/Moved/a.txt"));
    ASSERT_TRUE(QFile::remove(docs() + "/b.txt"));
    ASSERT_TRUE(writeFile(docs() + "/later.txt", "fourth"));
    refreshToItsEnd();
    ASSERT_TRUE(waitUntil([&] { return available() == QStringList{"Sub/c.txt", "later.txt"}; }))
        << available().join(", ").toStdString();
    ASSERT_TRUE(settled());

    const FileCollection card = collections().collections().first();
    EXPECT_EQ(card.itemCount, 4);
    EXPECT_EQ(card.availableCount, 2);
    EXPECT_EQ(card.totalSize, qint64(QStringLiteral("third").size() + QStringLiteral("fourth").size()));
    ASSERT_EQ(collections().visibleList()->count(), 1);
    const QModelIndex shown = collections().visibleList()->index(0);
    EXPECT_EQ(shown.data(CollectionListModel::MissingCountRole).toLongLong(), 2);
    EXPECT_EQ(collections().itemList()->index(3).data(CollectionItemModel::AvailableRole).toBool(), true);
    // The selection and the tick stay (a ticked link whose file has gone
    // takes no part in the actions, but keeps its tick).
    EXPECT_EQ(collections().selectedCollectionID(), std::optional<QString>(card.id));
    EXPECT_EQ(collections().collectionSelectedPaths(), QSet<QString>{docs() + "/b.txt"});
    EXPECT_EQ(cardsReset.count(), 0);
    EXPECT_EQ(linksReset.count(), 0);
    EXPECT_GE(linksChanged.count(), 3);
}

TEST_F(CollectionsFollowTheIndexTest, TheEndOfAFullScanOrARemovedSourceReadsTheLinksAgainOnlyWhileShown)
{
    AppState& s = startOnTrip();
    ASSERT_TRUE(QFile::remove(docs() + "/Sub/c.txt"));
    const std::pair<const char*, std::function<void()>> events[] = {
        {"a refresh", [this] { refreshToItsEnd(); }},
        {"a full scan's end", [&s] { Q_EMIT s.sources()->fullScanFinished(); }},
        {"a source's rows taken away", [&s] { Q_EMIT s.sources()->sourceDataRemoved(); }},
    };
    // Elsewhere the collections are left alone: they are read when their
    // screen is opened.
    s.shell()->goScreen(AppScreen::home);
    for (const auto& [what, happen] : events) {
        SCOPED_TRACE(what);
        steps.clear();
        happen();
        EXPECT_FALSE(steps.contains("refreshCollections"));
    }
    ASSERT_TRUE(settled());
    EXPECT_TRUE(available().contains("Sub/c.txt"));

    s.shell()->goScreen(AppScreen::collections);
    ASSERT_TRUE(settled());
    for (const auto& [what, happen] : events) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(writeFile(docs() + "/Sub/c.txt", "third"));
        s.fileCollections()->setCollectionItems({});
        steps.clear();
        happen();
        EXPECT_TRUE(steps.contains("refreshCollections"));
        EXPECT_TRUE(waitUntil([&] { return available().contains("Sub/c.txt"); })) << available().join(", ").toStdString();
        ASSERT_TRUE(settled());
        EXPECT_TRUE(collections().selectedCollectionID().has_value());
    }
}
