// The Sources screen's lists on a real state object: the indexed and the
// available sources and the count of dismissed suggestions follow the source
// list and the dismissed locations.
#include "tests/AppState/AppStateFixture.h"

#include <QSignalSpy>

namespace {

SuggestedRoot source(const QString& path, bool selected, bool withUrl = true)
{
    SuggestedRoot r;
    r.name = path.section('/', -1);
    r.path = path;
    if (withUrl)
        r.url = QUrl::fromLocalFile(path);
    r.icon = "folder.fill";
    r.selected = selected;
    return r;
}

QStringList names(const SourceListModel& model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.index(row).data(SourceListModel::NameRole).toString();
    return out;
}

} // namespace

TEST_F(AppStateTest, SourceListsFollowTheSourcesAndTheDismissedSuggestions)
{
    AppState& s = start();
    const SuggestedRoot desk = source("/home/u/Desktop", true);
    const SuggestedRoot music = source("/home/u/My Music", false); // its URL encodes the space
    const SuggestedRoot drive = source("/media/u/Backup", false, false);
    s.sources()->setHiddenRootPaths({});
    s.sources()->setRoots({desk, music, drive});
    EXPECT_EQ(names(*s.sources()->indexedSources()), QStringList{"Desktop"});
    EXPECT_EQ(names(*s.sources()->availableSources()), (QStringList{"My Music", "Backup"}));
    EXPECT_EQ(s.sources()->hiddenSourceCount(), 0);
    EXPECT_EQ(s.sources()->indexedSources()->index(0).data(SourceListModel::RootRole), toQml(desk));

    // A dismissed location leaves the available list and is counted, whether
    // the entry is known by URL or by path; a selected source stays indexed.
    QSignalSpy hiddenCount(s.sources(), &SourcesState::hiddenSourceCountChanged);
    s.sources()->setHiddenRootPaths({"/home/u/My Music", "/media/u/Backup", "/home/u/Desktop"});
    EXPECT_EQ(names(*s.sources()->indexedSources()), QStringList{"Desktop"});
    EXPECT_TRUE(names(*s.sources()->availableSources()).isEmpty());
    EXPECT_EQ(s.sources()->hiddenSourceCount(), 2);
    EXPECT_EQ(hiddenCount.size(), 1);

    // Selecting a dismissed suggestion indexes it and no longer counts it.
    QList<SuggestedRoot> next = s.sources()->roots();
    next[1].selected = true;
    s.sources()->setRoots(next);
    EXPECT_EQ(names(*s.sources()->indexedSources()), (QStringList{"Desktop", "My Music"}));
    EXPECT_EQ(s.sources()->hiddenSourceCount(), 1);

    // Bringing the suggestions back shows the drive again.
    s.sources()->unhideAllRoots();
    EXPECT_EQ(names(*s.sources()->availableSources()), QStringList{"Backup"});
    EXPECT_EQ(s.sources()->hiddenSourceCount(), 0);
}

// Once the home is indexed, its Desktop, Documents and Pictures are indexed
// with it: they are not offered as "Not indexed"; a folder elsewhere, or one
// that only begins with the same letters, still is.
TEST_F(AppStateTest, FoldersInsideAnIndexedSourceAreNotOfferedAgain)
{
    AppState& s = start();
    s.sources()->setHiddenRootPaths({});
    s.sources()->setRoots({source("/home/u", true), source("/home/u/Desktop", false), source("/home/u/Documents", false),
                           source("/home/u/Pictures", false, false), source("/home/user2/Music", false),
                           source("/media/u/Backup", false, false)});
    EXPECT_EQ(names(*s.sources()->indexedSources()), QStringList{"u"});
    EXPECT_EQ(names(*s.sources()->availableSources()), (QStringList{"Music", "Backup"}));

    // Without the home, they are offered again.
    QList<SuggestedRoot> next = s.sources()->roots();
    next[0].selected = false;
    s.sources()->setRoots(next);
    EXPECT_EQ(names(*s.sources()->availableSources()),
              (QStringList{"u", "Desktop", "Documents", "Pictures", "Music", "Backup"}));
}

TEST_F(AppStateTest, AnEntryChangedInPlaceIsReportedByRow)
{
    AppState& s = start();
    QList<SuggestedRoot> list{source("/home/u/Desktop", true), source("/home/u/Documents", true)};
    s.sources()->setHiddenRootPaths({});
    s.sources()->setRoots(list);
    QSignalSpy resets(s.sources()->indexedSources(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(s.sources()->indexedSources(), &QAbstractItemModel::dataChanged);

    list[1].meta = "added folder · metadata only";
    s.sources()->setRoots(list);
    EXPECT_EQ(resets.size(), 0);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.at(0).at(0).value<QModelIndex>().row(), 1);

    std::swap(list[0], list[1]); // a new order resets
    s.sources()->setRoots(list);
    EXPECT_EQ(resets.size(), 1);
    EXPECT_EQ(names(*s.sources()->indexedSources()), (QStringList{"Documents", "Desktop"}));
}
