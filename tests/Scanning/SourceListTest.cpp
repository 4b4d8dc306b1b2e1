// The source list and the system locations: home folders, volume places,
// building from the saved selection, ordering, moving, hiding, adding.
#include "tests/AppState/AppStateFixture.h"

#include "Model/Scanning/SystemLocations.h"
#include "tests/support/Names.h"

#include <QDir>
#include <QJsonArray>

namespace {

// The name is the last path component, so entry("/A") is called "A" and the ordering tests can
// compare short names. Only name, path, url and selected are set; a test that depends on meta sets
// it by hand.
SuggestedRoot entry(const QString& path, bool selected = false)
{
    SuggestedRoot r;
    r.name = QFileInfo(path).fileName();
    r.path = path;
    r.url = QUrl::fromLocalFile(path);
    r.selected = selected;
    return r;
}

} // namespace

TEST(SystemLocationsTest, HomeFoldersExistingOnlyInTableOrder)
{
    TempHome home;
    // Created in a different order from the one expected below, so a result that merely followed
    // creation order would fail. The expected order is not alphabetical either, as Pictures comes
    // before Music.
    for (const char* d : {"Music", "Desktop", "Pictures", "Documents", "Downloads"})
        ASSERT_TRUE(QDir().mkpath(home.home() + "/" + d));
    const QList<SystemLocations::Place> places = SystemLocations::homeFolders();
    QStringList got;
    for (const auto& p : places) {
        got << p.name;
        EXPECT_EQ(p.meta, "home folder");
        EXPECT_FALSE(p.isVolume);
    }
    // No Movies (Videos) folder: five places, the rest in table order.
    EXPECT_EQ(got, (QStringList{"Desktop", "Documents", "Downloads", "Pictures", "Music"}));
    EXPECT_EQ(places.first().url.path(), home.home() + "/Desktop");
    EXPECT_EQ(places.first().icon, "menubar.dock.rectangle");
}

TEST(SystemLocationsTest, VolumeKindsAndSizeLine)
{
    // One row per kind of volume: the facts go in, and the three display strings must come out
    // exactly. The text in what is streamed into the failure message to tell which row broke.
    struct Case {
        const char* what;
        SystemLocations::VolumeFacts facts;
        QString name, meta, icon;
    };
    const QString sep = QStringLiteral(" \u00B7 ");
    // Sizes use decimal units, so 32'000'000'000 bytes reads "32 GB" and 2'500'000'000'000 reads
    // "2.5 TB". A capacity of 0 and an absent one both drop the separator and the size. With an
    // empty name, the last path component stands in, giving "Backup" for /run/media/u/Backup.
    const Case cases[] = {
        {"removable stick", {"/media/u/CARD", "CARD", 32'000'000'000, true, false, true},
         "CARD", "external volume" + sep + "32 GB", "externaldrive.fill"},
        {"removable wins over internal", {"/mnt/x", "X", 2'500'000'000'000, true, true, true},
         "X", "external volume" + sep + "2.5 TB", "externaldrive.fill"},
        {"internal, capacity 0", {"/mnt/data", "Data", 0, false, true, true},
         "Data", "internal volume", "internaldrive.fill"},
        {"nothing readable", {"/run/media/u/Backup", "", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
         "Backup", "volume", "externaldrive.connected.to.line.below.fill"},
    };
    for (const Case& c : cases) {
        const SystemLocations::Place p = SystemLocations::volumePlace(c.facts);
        EXPECT_EQ(p.name, c.name) << c.what;
        EXPECT_EQ(p.meta, c.meta) << c.what;
        EXPECT_EQ(p.icon, c.icon) << c.what;
        EXPECT_TRUE(p.isVolume);
        EXPECT_TRUE(p.meta.contains("volume") && p.icon.contains("drive")) << c.what;
    }
}

TEST(SystemLocationsTest, VolumeMountPointsOnlyUserMediaAndMnt)
{
    // The mount point is the fifth field of each line. For ann, her own folders under /media and
    // /run/media count, and so does a direct child of /mnt. Bob's card, the deeper
    // /mnt/data/inner, the system mounts and a home path that merely ends in mnt must all be left
    // out.
    const QByteArray info =
        "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "30 22 8:17 / /media/ann/CARD rw - vfat /dev/sdb1 rw\n"
        "31 22 8:33 / /run/media/ann/Backup rw - ext4 /dev/sdc1 rw\n"
        "32 22 8:49 / /mnt/data rw - ext4 /dev/sdd1 rw\n"
        "33 22 8:50 / /media/bob/Other rw - ext4 /dev/sdd2 rw\n"
        "34 22 0:50 / /home/ann/deep/mnt rw - ext4 /dev/sde1 rw\n"
        "35 22 0:51 / /proc rw - proc proc rw\n"
        "36 22 0:52 / /mnt/data/inner rw - ext4 /dev/sdf1 rw\n";
    const QStringList points = SystemLocations::volumeMountPoints(MountTable::parse(info), "ann");
    EXPECT_EQ(points, (QStringList{"/media/ann/CARD", "/run/media/ann/Backup", "/mnt/data"}));
}

class SourceListTest : public AppStateTest {};

TEST_F(SourceListTest, BuildsFromHomeFoldersAndSavedSelection)
{
    for (const char* d : {"Desktop", "Documents", "Pictures"})
        ASSERT_TRUE(QDir().mkpath(home.home() + "/" + d));
    // Documents is both a home folder and a saved one, while Projects and deleted-folder are only
    // saved. This test creates neither of those two on disk, yet both must be listed.
    const QString docs = home.home() + "/Documents";
    const QString gone = home.root() + "/deleted-folder";
    const QString projects = home.home() + "/Projects";
    // Saved order: Projects, Documents, a folder that no longer exists.
    settings().setTextList("korvane.selectedRoots", {projects, docs, gone});
    // All three settings are written before start(), because the checks below look at what
    // start-up loaded from them.
    settings().setTextList("korvane.hiddenRoots", {home.home() + "/Pictures"});
    QJsonObject times;
    // Stored as seconds with a fraction: 1700000000.5 must come back as 1700000000500
    // milliseconds, so the half second may not be cut off on the way.
    times.insert(docs, 1700000000.5);
    settings().setValue("korvane.sourceLastRefreshed", times);

    AppState& s = start();
    const QList<SuggestedRoot> roots = s.sources()->roots();
    // The three saved entries plus Desktop and Pictures make five. More entries are tolerated, but
    // fewer must stop the test here, before the indexing below runs past the end.
    ASSERT_GE(roots.size(), 5);
    EXPECT_EQ(roots[0].path, projects);
    EXPECT_EQ(roots[1].path, docs);
    EXPECT_EQ(roots[2].path, gone);
    EXPECT_EQ(roots[0].name, "~/Projects");
    EXPECT_EQ(roots[0].meta, "added folder");
    EXPECT_EQ(roots[0].icon, "folder.fill");
    EXPECT_TRUE(roots[2].selected) << "a saved folder that is gone stays listed and selected";
    EXPECT_EQ(roots[1].name, "Documents") << "a saved home folder is not added twice";
    EXPECT_EQ(roots[1].meta, "home folder");
    EXPECT_TRUE(roots[1].selected);
    // After the saved entries come the home folders that were not saved, in table order and
    // unselected.
    EXPECT_EQ(roots[3].name, "Desktop");
    EXPECT_FALSE(roots[3].selected);
    // Pictures was saved as hidden and still appears in roots(). Hiding is kept as a separate set
    // of paths and does not take the entry out of the list.
    EXPECT_EQ(roots[4].name, "Pictures");
    EXPECT_EQ(s.sources()->hiddenRootPaths(), QSet<QString>({home.home() + "/Pictures"}));
    ASSERT_TRUE(s.sources()->sourceLastRefreshed().contains(docs));
    EXPECT_EQ(s.sources()->sourceLastRefreshed()[docs].toMSecsSinceEpoch(), 1700000000500);
}

TEST_F(SourceListTest, WrongTypedSettingsReadAsEmpty)
{
    // A bare string where a list belongs must not be taken as a selection of one folder.
    settings().setValue("korvane.selectedRoots", QJsonValue(QStringLiteral("/x")));
    QJsonObject times;
    // A time that is not a number has to drop its entry, leaving the map empty rather than holding
    // a made-up date.
    times.insert("/a", QStringLiteral("yesterday"));
    settings().setValue("korvane.sourceLastRefreshed", times);
    AppState& s = start();
    for (const SuggestedRoot& r : s.sources()->roots())
        EXPECT_FALSE(r.selected) << r.path.toStdString();
    EXPECT_TRUE(s.sources()->sourceLastRefreshed().isEmpty());
}

TEST_F(SourceListTest, VolumePassTurnsSavedDriveIntoDriveEntry)
{
    AppState& s = start();
    // The drive as a saved path looks before its volume is known: the full path for a name and the
    // line of an ordinary added folder.
    SuggestedRoot saved = entry("/media/u/CARD", true);
    saved.name = "/media/u/CARD";
    saved.meta = "added folder";
    s.sources()->setRoots({entry("/a", true), saved});
    const auto card = SystemLocations::volumePlace({"/media/u/CARD", "CARD", 32'000'000'000, true, false, true});
    const auto other = SystemLocations::volumePlace({"/mnt/other", "", std::nullopt, {}, {}, {}});
    // The card matches the saved entry by path, so it replaces that entry's name and icon and
    // keeps it selected instead of adding a second one. Only the last list puts the card ahead of
    // /a, and the result follows it. /mnt/other is in neither list, so it goes to the end
    // unselected, which makes three entries.
    s.sources()->mergeDiscoveredVolumes({card, other}, {"/a", "/media/u/CARD"}, {"/media/u/CARD", "/a"});
    const QList<SuggestedRoot> roots = s.sources()->roots();
    ASSERT_EQ(roots.size(), 3);
    EXPECT_EQ(roots[0].path, "/media/u/CARD");
    EXPECT_EQ(roots[0].name, "CARD");
    EXPECT_EQ(roots[0].icon, "externaldrive.fill");
    EXPECT_TRUE(roots[0].selected);
    EXPECT_EQ(roots[1].path, "/a");
    EXPECT_EQ(roots[2].name, "other");
    EXPECT_FALSE(roots[2].selected);
}

TEST(OrderedByPersistedTest, SavedFirstThenOthersInPreviousOrder)
{
    const QList<SuggestedRoot> list = {entry("/A", true), entry("/C"), entry("/B", true), entry("/D")};
    EXPECT_EQ(namesOf(SourcesState::orderedByPersisted(list, {"/B", "/A"})), (QStringList{"B", "A", "C", "D"}));
    EXPECT_EQ(namesOf(SourcesState::orderedByPersisted(list, {})), (QStringList{"A", "C", "B", "D"}));
    // A saved path with no entry is skipped and creates nothing. /D moves to the front although it
    // is not selected, so the saved paths decide the order, not the selected flag.
    EXPECT_EQ(namesOf(SourcesState::orderedByPersisted(list, {"/gone", "/D"})), (QStringList{"D", "A", "C", "B"}));
}

TEST_F(SourceListTest, MoveRootFollowsTheDrag)
{
    AppState& s = start();
    struct Case {
        QString from, to;
        QStringList expected;
    };
    // The dragged entry ends up at the index the target had. /A dropped on /C goes from 0 to 2 and
    // lands below it; /D dropped on /B goes from 3 to 1 and lands above it. Dropping on itself or
    // on an unknown path changes nothing.
    const Case cases[] = {
        {"/A", "/C", {"B", "C", "A", "D"}},
        {"/D", "/B", {"A", "D", "B", "C"}},
        {"/A", "/A", {"A", "B", "C", "D"}},
        {"/A", "/missing", {"A", "B", "C", "D"}},
    };
    for (const Case& c : cases) {
        // moveRoot changes the list, so each row starts from a fresh one.
        s.sources()->setRoots({entry("/A", true), entry("/B", true), entry("/C"), entry("/D", true)});
        s.sources()->moveRoot(c.from, c.to);
        EXPECT_EQ(namesOf(s.sources()->roots()), c.expected) << c.from.toStdString() << " -> " << c.to.toStdString();
    }
    s.sources()->setRoots({entry("/A", true), entry("/B", true), entry("/C"), entry("/D", true)});
    s.sources()->moveRoot("/D", "/A");
    // The list is now D, A, B, C. Only selected entries are saved, in list order, so /C is missing
    // here.
    EXPECT_EQ(settings().textList("korvane.selectedRoots").value(), (QStringList{"/D", "/A", "/B"}));
}

TEST_F(SourceListTest, HideKeepsSelectionAndAddSelectsExisting)
{
    AppState& s = start();
    const QString dir = home.root() + "/pick";
    ASSERT_TRUE(QDir().mkpath(dir));
    // Unselected, with a name and meta that adding a folder would not produce, so an overwrite by
    // addFolders would show.
    SuggestedRoot listed = entry(dir);
    listed.name = "Pick";
    listed.meta = "home folder";
    s.sources()->setRoots({entry("/sel", true), listed});

    s.sources()->hideRoot("/sel");
    EXPECT_TRUE(s.sources()->roots()[0].selected);
    EXPECT_EQ(settings().textList("korvane.hiddenRoots").value(), QStringList{"/sel"});
    s.sources()->unhideAllRoots();
    EXPECT_TRUE(s.sources()->hiddenRootPaths().isEmpty());
    // Unhiding removes the key altogether instead of storing an empty list.
    EXPECT_FALSE(settings().contains("korvane.hiddenRoots"));

    const QString fresh = home.home() + "/Fresh";
    // One folder is already listed and one is new. The first is selected where it stands; the
    // second is appended, its home prefix shortened to ~.
    s.sources()->addFolders({QUrl::fromLocalFile(dir), QUrl::fromLocalFile(fresh)});
    ASSERT_EQ(s.sources()->roots().size(), 3);
    EXPECT_TRUE(s.sources()->roots()[1].selected);
    EXPECT_EQ(s.sources()->roots()[1].name, "Pick") << "an existing entry keeps its name and line";
    EXPECT_EQ(s.sources()->roots()[1].meta, "home folder");
    EXPECT_EQ(s.sources()->roots()[2].name, "~/Fresh");
    EXPECT_EQ(s.sources()->roots()[2].meta, "added folder · metadata only");
    EXPECT_EQ(settings().textList("korvane.selectedRoots").value(), (QStringList{"/sel", dir, fresh}));
}

// The sidebar's drag: the order it leaves is the one the next start shows.
TEST_F(SourceListTest, DraggedOrderIsReadBackAtTheNextStart)
{
    QStringList paths;
    for (const char* n : {"A", "B", "C", "D"}) {
        paths << home.home() + "/" + n;
        ASSERT_TRUE(QDir().mkpath(paths.last()));
    }
    AppState& s = start();
    s.sources()->setRoots({entry(paths[0], true), entry(paths[1], true), entry(paths[2], true),
                           entry(paths[3], true)});
    s.sources()->moveRoot(paths[0], paths[2]); // A dragged below C
    EXPECT_EQ(namesOf(s.sources()->roots()), (QStringList{"B", "C", "A", "D"}));

    // Stopping first means the second state has to get the order from the settings, not from the
    // running one.
    stop();
    AppState& again = start();
    QStringList selected;
    // Compared by the last path component, because a saved folder under home may come back named
    // like "~/A" rather than "A".
    for (const SuggestedRoot& r : again.sources()->roots())
        if (r.selected)
            selected << QFileInfo(SourcesState::rootLocation(r)).fileName();
    EXPECT_EQ(selected, (QStringList{"B", "C", "A", "D"}));
}
