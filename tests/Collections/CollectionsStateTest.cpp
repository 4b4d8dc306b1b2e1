// The collection operations on a temporary index with real files: the
// published state, the store writes, the prompts asked (a scripted
// prompter) and the toasts; the hand-offs to other features; copying into a
// folder; the list models.
#include "Model/Collections/CollectionsState.h"
#include "Model/Store/SQLiteStore.h"
#include "Platform/SafeMove.h"
#include "tests/Collections/ScriptedPrompter.h"
#include "tests/support/TempHome.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <cerrno>

#include <gtest/gtest.h>

namespace {

class Collections : public ::testing::Test {
protected:
    TempHome home;
    SQLiteStore store;
    ScriptedPrompter prompter;
    QStringList toasts;
    QStringList screens;
    CollectionsState::Services services;
    std::unique_ptr<CollectionsState> state;

    QString files() const { return home.home() + QStringLiteral("/files"); }

    CollectionsState& make()
    {
        FeatureContext context;
        context.openStore = [this] { return &store; };
        context.toast = [this](const QString& m) { toasts << m; };
        context.goScreen = [this](const QString& s) { screens << s; };
        services.prompter = &prompter;
        state = std::make_unique<CollectionsState>(context, services);
        return *state;
    }

    // A real file (or folder) under files(), in the index.
    ScannedFile indexed(const QString& name, const QByteArray& bytes = "x", bool folder = false)
    {
        const QString path = files() + QLatin1Char('/') + name;
        if (folder)
            EXPECT_TRUE(QDir().mkpath(path));
        else
            EXPECT_TRUE(writeFile(path, bytes));
        ScannedFile f;
        f.path = path;
        f.name = QFileInfo(path).fileName();
        f.ext = QFileInfo(path).suffix();
        f.size = bytes.size();
        f.modified = 1700000000;
        f.isDir = folder;
        store.indexSingle(f);
        const auto row = store.fileRow(path);
        EXPECT_TRUE(row.has_value()) << path.toStdString();
        return row.value_or(f);
    }

    QString newCollection(const QString& name)
    {
        const auto c = store.createCollection(name);
        EXPECT_TRUE(c.has_value());
        return c ? c->id : QString();
    }

    // A link whose file is not in the index.
    ScannedFile fileEntryGone() const
    {
        ScannedFile f;
        f.path = files() + QStringLiteral("/gone.txt");
        f.name = QStringLiteral("gone.txt");
        f.ext = QStringLiteral("txt");
        f.size = 4;
        return f;
    }

    // Waits for the background read to be published.
    void settle()
    {
        while (state->loading()) {
            QSignalSpy loaded(state.get(), &CollectionsState::loaded);
            ASSERT_TRUE(loaded.wait(10000));
        }
    }

    QStringList itemPaths() const
    {
        QStringList out;
        for (const CollectionItem& i : state->collectionItems())
            out << i.path;
        return out;
    }
};

} // namespace

TEST_F(Collections, RefreshKeepsTicksUntilTheSelectedCollectionIsGoneAndSelectingClearsThem)
{
    CollectionsState& st = make();
    const ScannedFile a = indexed("a.txt");
    const QString trip = newCollection("Trip");
    store.addToCollection(trip, {a});
    st.refreshCollections();
    settle();
    ASSERT_EQ(st.collections().size(), 1);
    st.selectCollection(trip);
    settle();
    EXPECT_EQ(itemPaths(), QStringList{a.path});
    st.toggleCollectionSelection(a.path);
    st.toggleCollectionSelection("/any/path"); // any path is accepted
    st.refreshCollections();
    settle();
    EXPECT_EQ(st.collectionSelectedPaths(), (QSet<QString>{a.path, "/any/path"}));
    st.toggleCollectionSelection("/any/path");
    EXPECT_EQ(st.collectionSelectedPaths(), QSet<QString>{a.path});

    st.selectCollection(trip); // the same one again still clears
    EXPECT_TRUE(st.collectionSelectedPaths().isEmpty());
    EXPECT_EQ(itemPaths(), QStringList{a.path});

    st.toggleCollectionSelection(a.path);
    store.deleteCollection(trip);
    st.refreshCollections();
    settle();
    EXPECT_FALSE(st.selectedCollectionID().has_value());
    EXPECT_TRUE(st.collectionItems().isEmpty());
    EXPECT_TRUE(st.collectionSelectedPaths().isEmpty());
    EXPECT_TRUE(st.collections().isEmpty());
}

TEST_F(Collections, CreateTrimsSelectsAndSaysSo)
{
    CollectionsState& st = make();
    EXPECT_FALSE(st.createCollection("   ").has_value());
    EXPECT_TRUE(toasts.isEmpty());
    const auto made = st.createCollection("  Trip  ");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name, "Trip");
    EXPECT_EQ(st.selectedCollectionID(), made->id);
    EXPECT_EQ(st.selectedCollection()->name, "Trip");
    EXPECT_EQ(toasts, QStringList{QString::fromUtf8("Created “Trip”")});
}

TEST_F(Collections, DeleteAsksFirstAndClearsTheSelection)
{
    CollectionsState& st = make();
    const ScannedFile a = indexed("a.txt");
    const QString trip = newCollection("Trip");
    store.addToCollection(trip, {a});
    st.refreshCollections();
    settle();
    st.selectCollection(trip);
    settle();
    st.toggleCollectionSelection(a.path);

    prompter.cancel();
    st.confirmDeleteCollection(trip);
    settle();
    ASSERT_EQ(prompter.asked.size(), 1);
    const Prompt& p = prompter.asked.first();
    EXPECT_EQ(p.kind, Prompt::Kind::alert);
    EXPECT_TRUE(p.warning);
    EXPECT_EQ(p.title, QString::fromUtf8("Delete “Trip”?"));
    EXPECT_EQ(p.message, "The files will not be deleted. Only this collection and its links are removed.");
    EXPECT_EQ(p.buttons, (QStringList{"Delete", "Cancel"}));
    EXPECT_EQ(st.collections().size(), 1);
    EXPECT_TRUE(toasts.isEmpty());

    prompter.confirm();
    st.confirmDeleteCollection(trip);
    settle();
    EXPECT_TRUE(st.collections().isEmpty());
    EXPECT_FALSE(st.selectedCollectionID().has_value());
    EXPECT_TRUE(st.collectionItems().isEmpty());
    EXPECT_TRUE(st.collectionSelectedPaths().isEmpty());
    EXPECT_EQ(toasts, QStringList{"Collection deleted"});
    EXPECT_TRUE(QFileInfo::exists(a.path));
}

TEST_F(Collections, AddingCountsOnlyNewLinks)
{
    CollectionsState& st = make();
    QList<ScannedFile> five;
    for (const char* name : {"1.txt", "2.txt", "3.txt", "4.txt", "5.txt"})
        five << indexed(name);
    const QString trip = newCollection("Trip");
    store.addToCollection(trip, {five[0], five[3]});
    st.refreshCollections();
    settle();
    st.selectCollection(trip);
    settle();

    st.addFiles(five, trip);
    settle();
    st.addFiles(five, trip);
    settle();
    st.addFiles({indexed("6.txt")}, trip);
    settle();
    EXPECT_EQ(toasts, (QStringList{"Added 3 items", "Those files are already in the collection.", "Added 1 item"}));
    EXPECT_EQ(st.collectionItems().size(), 6);
    EXPECT_EQ(st.collections().first().itemCount, 6);
}

TEST_F(Collections, RemovingTickedLinksAlwaysSaysHowMany)
{
    CollectionsState& st = make();
    const ScannedFile a = indexed("a.txt"), b = indexed("b.txt"), c = indexed("c.txt");
    const QString trip = newCollection("Trip");
    store.addToCollection(trip, {a, b, c});
    st.removeSelectedCollectionItems(); // nothing selected: nothing happens
    EXPECT_TRUE(toasts.isEmpty());
    st.refreshCollections();
    settle();
    st.selectCollection(trip);
    settle();
    st.removeSelectedCollectionItems();
    settle();
    st.toggleCollectionSelection(a.path);
    st.toggleCollectionSelection(c.path);
    st.removeSelectedCollectionItems();
    settle();
    EXPECT_EQ(toasts, (QStringList{"Removed 0 links", "Removed 2 links"}));
    EXPECT_EQ(itemPaths(), QStringList{b.path});
    EXPECT_TRUE(st.collectionSelectedPaths().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(a.path) && QFileInfo::exists(c.path));
}

TEST_F(Collections, SelectAllTogglesTheAvailableLinksOnly)
{
    CollectionsState& st = make();
    CollectionItem live1, live2, gone;
    live1.path = "/l1";
    live1.file = ScannedFile{1, "l1", "/l1"};
    live2.path = "/l2";
    live2.file = ScannedFile{2, "l2", "/l2"};
    gone.path = "/gone";
    struct Case {
        const char* what;
        QList<CollectionItem> items;
        QSet<QString> before;
        QSet<QString> after;
    };
    const Case cases[] = {
        {"none ticked: all available", {live1, live2, gone}, {}, {"/l1", "/l2"}},
        {"one unticked: all available", {live1, live2, gone}, {"/l1", "/gone"}, {"/l1", "/l2", "/gone"}},
        {"all ticked: none, the unavailable tick stays", {live1, live2, gone}, {"/l1", "/l2", "/gone"}, {"/gone"}},
        {"no available link: unchanged", {gone}, {"/gone"}, {"/gone"}},
        {"no available link, nothing ticked", {gone}, {}, {}},
    };
    for (const Case& c : cases) {
        st.setCollectionItems(c.items);
        st.setCollectionSelectedPaths(c.before);
        st.selectAllCollectionItems();
        EXPECT_EQ(st.collectionSelectedPaths(), c.after) << c.what;
    }
}

TEST_F(Collections, RelinkAsksForAnIndexedFileAndNeverLeavesTwoLinksToOnePath)
{
    CollectionsState& st = make();
    const ScannedFile a = indexed("a.txt"), b = indexed("b.txt");
    const QString trip = newCollection("Trip");
    store.addToCollection(trip, {a, b});
    QFile::remove(a.path); // a's link is now unavailable
    st.refreshCollections();
    settle();
    st.selectCollection(trip);
    settle();
    st.toggleCollectionSelection(a.path);
    ASSERT_FALSE(st.collectionItems().first().file.has_value());

    prompter.pick({files() + "/not-indexed.txt"});
    st.locateCollectionItem(a.path);
    settle();
    ASSERT_EQ(prompter.asked.size(), 1);
    const Prompt& p = prompter.asked.first();
    EXPECT_EQ(p.kind, Prompt::Kind::open);
    EXPECT_EQ(p.pick, Prompt::Pick::files);
    EXPECT_FALSE(p.multiple);
    EXPECT_EQ(p.title, "Locate a.txt");
    EXPECT_EQ(p.value, "a.txt");
    EXPECT_EQ(p.message, QString::fromUtf8("Choose the file’s new location. It must already be in the Korvane index."));
    EXPECT_EQ(toasts, QStringList{"That file isn't indexed. Add its folder in Sources first."});

    prompter.cancel();
    st.locateCollectionItem(a.path);
    settle();
    EXPECT_EQ(toasts.size(), 1);

    // To the file another link already points at: one link is left.
    prompter.pick({b.path});
    st.locateCollectionItem(a.path);
    settle();
    EXPECT_EQ(itemPaths(), QStringList{b.path});
    EXPECT_TRUE(st.collectionSelectedPaths().isEmpty());
    EXPECT_EQ(toasts.last(), QString::fromUtf8("Relinked “a.txt”"));
}

TEST_F(Collections, PickingIndexedItemsAddsRowsAndCountsTheRest)
{
    CollectionsState& st = make();
    const ScannedFile folder = indexed("Photos", {}, true);
    indexed("Photos/inside.jpg");
    const QString trip = newCollection("Trip");
    st.refreshCollections();
    settle();
    st.selectCollection(trip);
    settle();
    const FileCollection c = st.collections().first();

    prompter.cancel();
    st.pickIndexedFiles(c);
    settle();
    prompter.pick({files() + "/x", files() + "/y"});
    st.pickIndexedFiles(c);
    settle();
    prompter.pick({files() + "/x", folder.path, files() + "/y"});
    st.pickIndexedFiles(c);
    settle();

    ASSERT_EQ(prompter.asked.size(), 3);
    EXPECT_EQ(prompter.asked[0].title, "Add Indexed Files");
    EXPECT_EQ(prompter.asked[0].message, "Choose files already indexed by Korvane.");
    EXPECT_EQ(prompter.asked[0].pick, Prompt::Pick::filesAndFolders);
    EXPECT_TRUE(prompter.asked[0].multiple);
    EXPECT_EQ(toasts, (QStringList{"None of those items are indexed. Add their folder in Sources first.", "Added 1 item",
                                   "Added indexed items; skipped 2 unavailable items."}));
    EXPECT_EQ(itemPaths(), QStringList{folder.path}); // the folder, not its contents
}

TEST_F(Collections, AddToCollectionPicksOrNamesACollection)
{
    CollectionsState& st = make();
    const ScannedFile a = indexed("a.txt"), b = indexed("b.txt");
    std::optional<bool> result;
    auto done = [&](bool added) { result = added; };

    st.promptAddToCollection({}, done);
    settle();
    EXPECT_EQ(result, false);
    EXPECT_TRUE(prompter.asked.isEmpty());

    // No collection yet: a name is asked for straight away.
    prompter.confirm("   ");
    st.promptAddToCollection({a, b}, done);
    settle();
    EXPECT_EQ(result, false);
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].kind, Prompt::Kind::text);
    EXPECT_EQ(prompter.asked[0].title, "New File Collection");
    EXPECT_EQ(prompter.asked[0].message, "Create a collection for 2 selected items.");
    EXPECT_EQ(prompter.asked[0].buttons, (QStringList{"Create & Add", "Cancel"}));
    prompter.confirm("  Trip ");
    st.promptAddToCollection({a}, done);
    settle();
    EXPECT_EQ(result, true);
    EXPECT_EQ(st.collections().size(), 1);
    EXPECT_EQ(st.collections().first().name, "Trip");
    EXPECT_EQ(st.collections().first().itemCount, 1);

    // With collections: a pop-up of them and, last, a new one.
    prompter.cancel();
    st.promptAddToCollection({b}, done);
    settle();
    EXPECT_EQ(result, false);
    const Prompt& pick = prompter.asked.last();
    EXPECT_EQ(pick.kind, Prompt::Kind::choice);
    EXPECT_EQ(pick.title, "Add to File Collection");
    EXPECT_EQ(pick.message, "Add 1 item as links (no copies).");
    EXPECT_EQ(pick.choices, (QStringList{"Trip", QString::fromUtf8("New Collection…")}));
    EXPECT_EQ(pick.choice, 0);
    EXPECT_EQ(pick.buttons, (QStringList{"Add", "Cancel"}));

    prompter.choose(0);
    st.promptAddToCollection({a, b}, done);
    settle();
    EXPECT_EQ(result, true);
    EXPECT_EQ(st.collections().first().itemCount, 2);
    prompter.choose(0);
    st.promptAddToCollection({a}, done);
    settle();
    EXPECT_EQ(result, true); // also when all were there

    prompter.choose(1);
    prompter.confirm("Work");
    st.promptAddToCollection({b}, done);
    settle();
    EXPECT_EQ(result, true);
    EXPECT_EQ(prompter.asked.last().message, "Name this collection.");
    ASSERT_EQ(st.collections().size(), 2);
    EXPECT_EQ(st.selectedCollection()->name, "Work");
    EXPECT_EQ(st.selectedCollection()->itemCount, 1);
    EXPECT_EQ(toasts.mid(toasts.size() - 2), (QStringList{QString::fromUtf8("Created “Work”"), "Added 1 item"}));
}

TEST_F(Collections, SendingWorksOnTickedAvailableLinksAndSaysWhenThereAreNone)
{
    QList<ScannedFile> studio, pending;
    services.studioHasDocument = [] { return false; };
    services.setStudioPendingHandoff = [&](const QList<ScannedFile>& f) { pending = f; };
    services.addStudioSource = [&](const ScannedFile& f) { studio << f; };
    CollectionsState& st = make();
    CollectionItem a, b, gone;
    a.path = "/p/a.png";
    a.file = ScannedFile{1, "a.png", "/p/a.png", "png"};
    b.path = "/p/b.md";
    b.file = ScannedFile{2, "b.md", "/p/b.md", "md"};
    gone.path = "/p/gone";
    st.setCollectionItems({a, b, gone});

    st.sendCollectionToStudio();
    EXPECT_EQ(studio.size(), 2);
    EXPECT_EQ(pending.size(), 2);
    EXPECT_EQ(toasts.last(), "Added 2 sources to Studio");
    EXPECT_EQ(screens, QStringList{"studio"});

    studio.clear();
    st.setCollectionSelectedPaths({"/p/b.md", "/p/gone"});
    st.sendCollectionToStudio();
    ASSERT_EQ(studio.size(), 1);
    EXPECT_EQ(studio.first().path, "/p/b.md");
    EXPECT_EQ(toasts.last(), "Added 1 source to Studio");

    st.setCollectionSelectedPaths({"/p/gone"});
    for (auto send : {&CollectionsState::sendCollectionToStudio, &CollectionsState::sendCollectionToInsights,
                      &CollectionsState::emailCollection, &CollectionsState::copyCollectionToCloud}) {
        toasts.clear();
        (st.*send)();
        EXPECT_EQ(toasts, QStringList{"This collection has no available files."});
    }
    EXPECT_EQ(screens.size(), 2);
}

TEST_F(Collections, InsightsLeaveOutFoldersAndSensitivePlacesAndSayWhatWasShared)
{
    QStringList added;
    services.addInsightsFile = [&](const ScannedFile& f) {
        added << f.name;
        return f.name != "old.md"; // already shared
    };
    CollectionsState& st = make();
    auto item = [](const QString& path, bool dir = false) {
        CollectionItem i;
        i.path = path;
        i.file = ScannedFile{};
        i.file->path = path;
        i.file->name = QFileInfo(path).fileName();
        i.file->isDir = dir;
        return i;
    };
    const QString ssh = home.home() + "/.ssh/id_ed25519";

    st.setCollectionItems({item("/p/Folder", true)});
    st.sendCollectionToInsights();
    EXPECT_EQ(toasts.last(), "This collection has no available files.");

    st.setCollectionItems({item("/p/Folder", true), item("/p/old.md")});
    st.sendCollectionToInsights();
    EXPECT_EQ(toasts.last(), "Added 1 file to AI Insights"); // nothing newly shared
    EXPECT_EQ(screens, QStringList{"insights"});

    st.setCollectionItems({item("/p/a.md"), item("/p/old.md"), item(ssh), item("/p/Folder", true)});
    st.sendCollectionToInsights();
    EXPECT_EQ(toasts.last(),
              QString::fromUtf8("Added 2 files to AI Insights — 1 newly shared with assistants; skipped 1 file in "
                                "sensitive locations"));
    EXPECT_FALSE(added.contains("id_ed25519"));

    st.setCollectionItems({item(ssh)});
    st.sendCollectionToInsights();
    EXPECT_EQ(toasts.last(),
              "Nothing added to AI Insights: that file is in a sensitive location and never shared.");
    EXPECT_EQ(screens.size(), 2);
}

TEST_F(Collections, ZipAndSendGoThroughTheirSeams)
{
    QList<ScannedFile> zipped, shared;
    std::optional<QString> suggested;
    services.packageFilesAsZip = [&](const QList<ScannedFile>& f, const std::optional<QString>& name,
                                     std::function<void()> clear) {
        zipped = f;
        suggested = name;
        clear();
    };
    CollectionsState& st = make();
    FileCollection c;
    c.id = "C1";
    c.name = "Trip";
    st.setCollections({c});
    st.setSelectedCollectionID(QString("C1"));
    CollectionItem a, gone1, gone2;
    a.path = "/p/a";
    a.file = ScannedFile{1, "a", "/p/a"};
    gone1.path = "/p/g1";
    gone2.path = "/p/g2";
    st.setCollectionItems({a, gone1, gone2});
    st.setCollectionSelectedPaths({"/p/a"});

    st.zipCollection();
    EXPECT_EQ(zipped.size(), 1);
    EXPECT_EQ(suggested, QString("Trip"));
    EXPECT_EQ(st.collectionSelectedPaths().size(), 1); // the ticks stay

    // No sharing service here yet: it says so.
    st.emailCollection();
    EXPECT_EQ(toasts.last(), "Sending files isn't available here.");

    services.share = [&](const QList<ScannedFile>& f) { shared = f; };
    CollectionsState& withShare = make();
    withShare.setCollectionItems({a, gone1, gone2});
    withShare.setCollectionSelectedPaths({"/p/a"});
    withShare.emailCollection();
    EXPECT_EQ(shared.size(), 1);
    EXPECT_EQ(toasts.last(), "Skipped 2 unavailable items.");
}

TEST(CollectionCopyNames, NumbersGoBeforeTheExtension)
{
    struct Case {
        const char* name;
        int k;
        const char* numbered;
    };
    const Case cases[] = {{"report.pdf", 2, "report 2.pdf"}, {"notes", 2, "notes 2"}, {"a.txt", 3, "a 3.txt"},
                          {".bashrc", 2, ".bashrc 2"},        {"a.tar.gz", 2, "a.tar 2.gz"}};
    for (const Case& c : cases)
        EXPECT_EQ(SafeMove::numberedName(c.name, c.k), QString(c.numbered)) << c.name;
}

TEST_F(Collections, CopyingToACloudFolderNumbersNamesAndCountsFailures)
{
    services.mountedCloudDrives = [] { return QStringList{"zeta", "Alpha"}; };
    CollectionsState& st = make();
    const ScannedFile a = indexed("a.txt", "new a"), notes = indexed("notes", "n"), gone = indexed("gone.txt");
    const ScannedFile folder = indexed("Dir", {}, true);
    indexed("Dir/inner.txt", "inner");
    const QString drive = CollectionsState::cloudDrivesFolder() + "/zeta";
    ASSERT_TRUE(writeFile(drive + "/a.txt", "old a"));
    ASSERT_TRUE(writeFile(drive + "/a 2.txt", "old a2"));
    ASSERT_TRUE(writeFile(drive + "/notes", "old notes"));
    QFile::remove(gone.path); // cannot be copied
    const ScannedFile rows[4] = {a, notes, gone, folder};
    QList<CollectionItem> list;
    for (const ScannedFile& f : rows) {
        CollectionItem i;
        i.path = f.path;
        i.file = f;
        list << i;
    }
    st.setCollectionItems(list);

    QSignalSpy finished(&st, &CollectionsState::copyFinished);
    prompter.choose(1); // "zeta" (sorted after "Alpha")
    st.copyCollectionToCloud();
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].title, "Copy to Cloud Drive");
    EXPECT_EQ(prompter.asked[0].message, "Choose a mounted drive, or pick another cloud-synced folder.");
    EXPECT_EQ(prompter.asked[0].choices, (QStringList{"Alpha", "zeta", QString::fromUtf8("Other cloud folder…")}));
    EXPECT_EQ(prompter.asked[0].buttons, (QStringList{"Choose", "Cancel"}));
    EXPECT_EQ(st.collectionBusy(), QString::fromUtf8("Copying 4…"));
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_FALSE(st.collectionBusy().has_value());
    EXPECT_EQ(toasts.last(), QString::fromUtf8("Copied 3 items — 1 couldn't be copied"));

    auto read = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    EXPECT_EQ(read(drive + "/a.txt"), "old a");
    EXPECT_EQ(read(drive + "/a 2.txt"), "old a2");
    EXPECT_EQ(read(drive + "/a 3.txt"), "new a");
    EXPECT_EQ(read(drive + "/notes 2"), "n");
    EXPECT_EQ(read(drive + "/Dir/inner.txt"), "inner");
    // Nothing but the copies: no temporary or partial item is left.
    QStringList left = QDir(drive).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.sort();
    EXPECT_EQ(left, (QStringList{"Dir", "a 2.txt", "a 3.txt", "a.txt", "notes", "notes 2"}));
}

TEST_F(Collections, CopyChecksTheFolderAndOverlappingJobsKeepTheStatusLine)
{
    CollectionsState& st = make();
    const ScannedFile a = indexed("a.txt"), b = indexed("b.txt"), c = indexed("c.txt");
    const QString dest = home.root() + "/dest";

    // No cloud drive mounted: a folder is asked for; a missing one is refused.
    CollectionItem i;
    i.path = a.path;
    i.file = a;
    st.setCollectionItems({i});
    prompter.pick({dest});
    st.copyCollectionToCloud();
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].kind, Prompt::Kind::open);
    EXPECT_EQ(prompter.asked[0].pick, Prompt::Pick::folders);
    EXPECT_TRUE(prompter.asked[0].createFolders);
    EXPECT_EQ(prompter.asked[0].title, "Choose a Cloud Folder");
    EXPECT_EQ(toasts.last(), QString::fromUtf8("Can't copy to “dest”: the folder is missing or can't be written to."));
    EXPECT_FALSE(st.collectionBusy().has_value());

    ASSERT_TRUE(QDir().mkpath(dest));
    QStringList busyAtEachEnd;
    QObject::connect(&st, &CollectionsState::copyFinished, [&] {
        busyAtEachEnd << st.collectionBusy().value_or("<none>");
    });
    QSignalSpy finished(&st, &CollectionsState::copyFinished);
    st.copyCollectionFiles({a}, dest);
    st.copyCollectionFiles({b, c}, dest);
    EXPECT_EQ(st.collectionBusy(), QString::fromUtf8("Copying 3…"));
    ASSERT_TRUE(finished.wait(20000));
    if (finished.size() < 2)
        ASSERT_TRUE(finished.wait(20000));
    ASSERT_EQ(busyAtEachEnd.size(), 2);
    // The first job to end leaves the line to the one still running.
    EXPECT_TRUE(busyAtEachEnd[0] == QString::fromUtf8("Copying 2…") || busyAtEachEnd[0] == QString::fromUtf8("Copying 1…"))
        << busyAtEachEnd[0].toStdString();
    EXPECT_EQ(busyAtEachEnd[1], "<none>");
    EXPECT_TRUE(QFileInfo::exists(dest + "/a.txt") && QFileInfo::exists(dest + "/b.txt")
                && QFileInfo::exists(dest + "/c.txt"));
}

TEST_F(Collections, ListModelsFollowTheStateAndPassTheModelTester)
{
    CollectionsState& st = make();
    QAbstractItemModelTester collectionsTester(st.collectionList(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester itemsTester(st.itemList(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const ScannedFile a = indexed("a.txt", "abc"), b = indexed("b.txt", "bb");
    const QString trip = newCollection("Trip");
    newCollection("Work");
    store.addToCollection(trip, {a, b});
    QFile::remove(b.path);
    st.refreshCollections();
    settle();
    ASSERT_EQ(st.collectionList()->rowCount(), 2);
    st.selectCollection(trip);
    settle();
    CollectionListModel* list = st.collectionList();
    const QHash<int, QByteArray> roles = list->roleNames();
    int tripRow = list->data(list->index(0), CollectionListModel::NameRole).toString() == "Trip" ? 0 : 1;
    const QModelIndex t = list->index(tripRow);
    EXPECT_EQ(list->data(t, CollectionListModel::ItemCountRole).toLongLong(), 2);
    EXPECT_EQ(list->data(t, CollectionListModel::MissingCountRole).toLongLong(), 1);
    EXPECT_EQ(list->data(t, CollectionListModel::TotalSizeRole).toLongLong(), 3);
    EXPECT_TRUE(roles.values().contains("updatedAt"));

    CollectionItemModel* items = st.itemList();
    ASSERT_EQ(items->rowCount(), 2);
    QSignalSpy changed(items, &QAbstractItemModel::dataChanged);
    st.toggleCollectionSelection(a.path);
    EXPECT_EQ(changed.size(), 1); // one row, not a reset
    for (int row = 0; row < 2; ++row) {
        const QModelIndex at = items->index(row);
        const bool isA = items->data(at, CollectionItemModel::PathRole).toString() == a.path;
        EXPECT_EQ(items->data(at, CollectionItemModel::AvailableRole).toBool(), isA);
        EXPECT_EQ(items->data(at, CollectionItemModel::TickedRole).toBool(), isA);
        EXPECT_EQ(items->data(at, CollectionItemModel::DisplayNameRole).toString(), isA ? "a.txt" : "b.txt");
        EXPECT_EQ(items->data(at, CollectionItemModel::DisplaySizeRole).toLongLong(), isA ? 3 : 2);
    }
    st.selectCollection(std::optional<FileCollection>());
    settle();
    EXPECT_EQ(items->rowCount(), 0);
}

TEST_F(Collections, ACopyThatFailsPartWayLeavesNothingBehind)
{
    CollectionsState& st = make();
    const ScannedFile big = indexed("big.bin", QByteArray(256 * 1024, 'x'));
    const QString dest = home.root() + "/dest";
    ASSERT_TRUE(QDir().mkpath(dest));
    // The disk fills up during the copy.
    SafeMove::SystemCalls full = SafeMove::systemCalls();
    full.write = [](int, const void*, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    const SafeMove::SystemCalls real = SafeMove::systemCalls();
    SafeMove::setSystemCalls(full);
    QSignalSpy finished(&st, &CollectionsState::copyFinished);
    st.copyCollectionFiles({big}, dest);
    const bool ended = finished.wait(20000);
    SafeMove::setSystemCalls(real);
    ASSERT_TRUE(ended);
    EXPECT_EQ(toasts.last(), QString::fromUtf8("Copied 0 items — 1 couldn't be copied"));
    EXPECT_TRUE(QDir(dest).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// A mounted cloud drive (rclone's FUSE) has neither the no-replace rename
// (EINVAL) nor hard links (EIO): the copies still land there, a taken name
// numbered, and the toast counts them all.
TEST_F(Collections, ACopyLandsOnADriveWithoutHardLinks)
{
    CollectionsState& st = make();
    const ScannedFile report = indexed("report.pdf", "pdf");
    const ScannedFile notes = indexed("notes", "no extension");
    const QString drive = home.root() + "/Korvane Drives/Work";
    ASSERT_TRUE(writeFile(drive + "/report.pdf", "theirs"));
    SafeMove::SystemCalls fuse = SafeMove::systemCalls();
    fuse.renameNoReplace = [](const char*, const char*) {
        errno = EINVAL;
        return -1;
    };
    fuse.link = [](const char*, const char*) {
        errno = EIO;
        return -1;
    };
    const SafeMove::SystemCalls real = SafeMove::systemCalls();
    SafeMove::setSystemCalls(fuse);
    QSignalSpy finished(&st, &CollectionsState::copyFinished);
    st.copyCollectionFiles({report, notes}, drive);
    const bool ended = finished.wait(20000);
    SafeMove::setSystemCalls(real);
    ASSERT_TRUE(ended);
    EXPECT_EQ(toasts.last(), "Copied 2 items");
    EXPECT_EQ(QDir(drive).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"notes", "report 2.pdf", "report.pdf"}));
    QFile copied(drive + "/report 2.pdf");
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), "pdf");
}

TEST_F(Collections, TheScreensSearchSortAndItsCardsFollowTheList)
{
    CollectionsState& st = make();
    QAbstractItemModelTester tester(st.visibleList(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const ScannedFile a = indexed("a.txt", "abcdef");
    const QString trip = newCollection("Trip");
    newCollection("work notes");
    store.addToCollection(trip, {a});
    st.refreshCollections();
    settle();
    auto shown = [&] {
        QStringList out;
        for (int r = 0; r < st.visibleList()->rowCount(); ++r)
            out << st.visibleList()->data(st.visibleList()->index(r), CollectionListModel::NameRole).toString();
        return out;
    };
    EXPECT_EQ(shown().size(), 2);
    st.setSort("Name");
    EXPECT_EQ(shown(), (QStringList{"Trip", "work notes"}));
    st.setSort("Size");
    EXPECT_EQ(shown(), (QStringList{"Trip", "work notes"}));
    st.setSort("no such order"); // ignored
    EXPECT_EQ(st.sort(), "Size");
    st.setQuery("NOTES");
    EXPECT_EQ(shown(), QStringList{"work notes"});
    st.setQuery(" ");
    EXPECT_EQ(shown(), QStringList{"work notes"});
    // A new collection shows at once when it matches.
    newCollection("more notes");
    st.refreshCollections();
    settle();
    EXPECT_EQ(shown().size(), 2);
}

TEST_F(Collections, RenamingAsksAndRemovingOneLinkDoesNot)
{
    CollectionsState& st = make();
    const ScannedFile a = indexed("a.txt"), b = indexed("b.txt");
    const QString trip = newCollection("Trip");
    store.addToCollection(trip, {a, b});
    st.refreshCollections();
    settle();

    prompter.confirm("   ");
    st.promptRenameCollection(trip);
    settle();
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked.first().title, "Rename Collection");
    EXPECT_EQ(prompter.asked.first().value, "Trip");
    EXPECT_EQ(st.collections().first().name, "Trip"); // blank changes nothing
    prompter.confirm("  Journey ");
    st.promptRenameCollection(trip);
    settle();
    EXPECT_EQ(st.collections().first().name, "Journey");
    EXPECT_TRUE(toasts.isEmpty());

    st.selectCollection(trip);
    settle();
    st.toggleCollectionSelection(a.path);
    st.toggleCollectionSelection(b.path);
    const qsizetype asked = prompter.asked.size();
    st.removeCollectionItem(a.path);
    settle();
    EXPECT_EQ(prompter.asked.size(), asked);
    EXPECT_EQ(itemPaths(), QStringList{b.path});
    EXPECT_EQ(st.collectionSelectedPaths(), QSet<QString>{b.path});
    EXPECT_EQ(st.selectedCollection()->itemCount, 1);
    EXPECT_TRUE(toasts.isEmpty());

    // The new-collection prompt makes and selects the collection; cancelled, nothing.
    prompter.cancel();
    st.promptNewCollection();
    settle();
    EXPECT_EQ(st.collections().size(), 1);
    prompter.confirm("Work");
    st.promptNewCollection();
    settle();
    EXPECT_EQ(st.collections().size(), 2);
    EXPECT_EQ(st.selectedCollection()->name, "Work");
}

TEST_F(Collections, TheActionsWorkWhileThereAreFilesAndNoCopyRuns)
{
    CollectionsState& st = make();
    const ScannedFile a = indexed("a.txt");
    const QString trip = newCollection("Trip");
    store.addToCollection(trip, {a});
    store.addToCollection(trip, {fileEntryGone()});
    st.refreshCollections();
    settle();
    EXPECT_FALSE(st.actionsEnabled());
    st.selectCollection(trip);
    settle();
    EXPECT_TRUE(st.actionsEnabled());
    st.toggleCollectionSelection(files() + "/gone.txt"); // only an unavailable link ticked
    EXPECT_FALSE(st.actionsEnabled());
    st.toggleCollectionSelection(files() + "/gone.txt");
    st.setCollectionBusy(QString("Copying 1…"));
    EXPECT_FALSE(st.actionsEnabled());
    st.setCollectionBusy(std::nullopt);
    EXPECT_TRUE(st.actionsEnabled());
    EXPECT_EQ(st.previewFile("").toMap().value("path").toString(), a.path);
    EXPECT_EQ(st.movedPreviewPath("", 1), a.path);
    EXPECT_TRUE(st.previewFile(files() + "/gone.txt").isNull());
}

TEST_F(Collections, ACollectionOpensAtOnceAndItsLinksArriveFromABackgroundRead)
{
    CollectionsState& st = make();
    // Thousands of links, the files present on disk.
    std::vector<ScannedFile> many;
    for (int i = 0; i < 5000; ++i) {
        const QString path = files() + QStringLiteral("/many/f%1.txt").arg(i);
        ASSERT_TRUE(writeFile(path, "x"));
        ScannedFile f;
        f.path = path;
        f.name = QFileInfo(path).fileName();
        f.ext = "txt";
        f.size = 1;
        many.push_back(f);
    }
    store.beginScan({files() + "/many"}, 1);
    for (const ScannedFile& f : many)
        store.write(f);
    store.finishScan(false);
    const QString big = newCollection("Big");
    const QString small = newCollection("Small");
    ASSERT_EQ(store.addToCollection(big, many), 5000);
    store.addToCollection(small, {indexed("one.txt")});

    st.refreshCollections();
    settle();
    // Selecting answers before the disk is asked: no rows yet, a read runs.
    st.selectCollection(big);
    EXPECT_TRUE(st.loading());
    EXPECT_EQ(st.selectedCollectionID(), big);
    EXPECT_TRUE(st.collectionItems().isEmpty());
    settle();
    EXPECT_EQ(st.collectionItems().size(), 5000);
    EXPECT_EQ(st.itemList()->rowCount(), 5000);
    EXPECT_TRUE(std::all_of(st.collectionItems().begin(), st.collectionItems().end(),
                            [](const CollectionItem& i) { return i.file.has_value(); }));

    // The same collection again keeps its rows until the new read replaces them.
    st.selectCollection(big);
    EXPECT_EQ(st.collectionItems().size(), 5000);
    settle();

    // A later selection overtakes an earlier read: the last one chosen shows.
    st.selectCollection(big);
    st.selectCollection(small);
    EXPECT_TRUE(st.collectionItems().isEmpty());
    settle();
    EXPECT_EQ(itemPaths(), QStringList{files() + "/one.txt"});
    EXPECT_EQ(st.selectedCollection()->itemCount, 1);
}
