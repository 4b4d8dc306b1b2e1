// What the AI access screen shares and shows: folders and chosen files shared
// through AppState.access, their saved blocks, type sets in Find's scope, and
// unsharing by block, by file and all at once — on a real index over real
// files in a temporary home.
#include "AppStateFixture.h"

#include "Model/Models/SettingsKeys.h"
#include "tests/support/Names.h"

#include <QDir>
#include <QFile>

namespace {

ScannedFile inGroup(ScannedFile f, const QString& group)
{
    f.group = group;
    return f;
}

class ShareGroupsTest : public AppStateTest {
protected:
    void SetUp() override
    {
        h = home.home();
        for (const QString& f : {h + "/Docs/a.txt", h + "/Docs/b.txt", h + "/Docs/sub/c.txt", h + "/docs/lower.txt",
                                 h + "/Music/song.mp3", h + "/.ssh/id_rsa", h + "/Empty/x.txt"})
            ASSERT_TRUE(writeFile(f, "x"));
        ASSERT_TRUE(QFile::link(h + "/.ssh", h + "/Docs/keys"));
        addFiles({fileEntry(h + "/Docs", 0, true), inGroup(fileEntry(h + "/Docs/a.txt"), "Documents"),
                  inGroup(fileEntry(h + "/Docs/b.txt"), "Documents"), fileEntry(h + "/Docs/sub", 0, true),
                  inGroup(fileEntry(h + "/Docs/sub/c.txt"), "Documents"), fileEntry(h + "/docs", 0, true),
                  inGroup(fileEntry(h + "/docs/lower.txt"), "Documents"), fileEntry(h + "/Music", 0, true),
                  inGroup(fileEntry(h + "/Music/song.mp3"), "Audio"), fileEntry(h + "/.ssh/id_rsa")});
    }

    QStringList sharedPaths()
    {
        const QString all = dbText("SELECT group_concat(path, '|') FROM (SELECT path FROM mcp_exposure ORDER BY path)");
        return all.isEmpty() ? QStringList{} : all.split('|');
    }

    AccessState& access() { return *state->access(); }

    QStringList blockIds()
    {
        QStringList out;
        for (const auto& g : access().sharedGroupsCache())
            out << g.id;
        return out;
    }

    QString toast() { return state->shell()->toastMsg().value_or(QString()); }

    QString h;
};

} // namespace

TEST_F(ShareGroupsTest, NominatingFollowsTheRealPlaceAndTheExactCase)
{
    start();
    struct Case {
        const char* what;
        QString path;
        qint64 count;
        QStringList shared; // added to the allow-list by this path
    };
    const Case cases[] = {
        {"an indexed folder: its rows, not the folder spelled in lower case", h + "/Docs", 3,
         {h + "/Docs", h + "/Docs/a.txt", h + "/Docs/b.txt", h + "/Docs/sub", h + "/Docs/sub/c.txt"}},
        {"a folder not in the index", h + "/Empty", 0, {}},
        {"a file that does not exist", h + "/Docs/gone.txt", 1, {h + "/Docs/gone.txt"}},
        {"'..' into a secret place", h + "/Docs/../.ssh/id_rsa", 0, {}},
        {"a link into a secret place", h + "/Docs/keys/id_rsa", 0, {}},
        {"another spelling of a secret place is another place", h + "/.SSH/id_rsa", 1, {h + "/.SSH/id_rsa"}},
        {"a relative path", "Docs/a.txt", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state->store().clearExposure();
        EXPECT_EQ(state->access()->nominatePaths({c.path}), c.count);
        QStringList want = c.shared;
        want.sort();
        EXPECT_EQ(sharedPaths(), want);
    }
}

TEST_F(ShareGroupsTest, ASharedFolderIsOneBlockMergedOnEveryShare)
{
    start();
    access().shareDirWithAI(h + "/Docs/sub");
    EXPECT_EQ(toast(), "Shared 1 file with AI"); // files are counted, folders are not
    access().shareDirWithAI(h + "/Music");
    access().shareDirWithAI(h + "/Docs");
    EXPECT_EQ(toast(), "Shared 3 files with AI");

    // Newest first; sharing a folder again renews its block where it stands.
    QStringList ids;
    for (const auto& g : access().shareGroups())
        ids << g.id;
    EXPECT_EQ(ids, (QStringList{"dir:" + h + "/Docs", "dir:" + h + "/Music", "dir:" + h + "/Docs/sub"}));
    access().shareDirWithAI(h + "/Music");
    EXPECT_EQ(access().shareGroups().size(), 3);
    EXPECT_EQ(access().shareGroups()[1].id, "dir:" + h + "/Music");
    EXPECT_EQ(access().shareGroups()[1].label, "Music");
    EXPECT_EQ(access().shareGroups()[1].sub, "~/Music");

    // The newest block claims its files; the older sub block keeps nothing.
    EXPECT_EQ(blockIds(), (QStringList{"dir:" + h + "/Docs", "dir:" + h + "/Music"}));
    // A block lists the files it shares, not the folders they sit in.
    EXPECT_EQ(namesOf(access().sharedGroupsCache()[0].files), (QStringList{"a.txt", "b.txt", "c.txt"}));

    // Saved as the whole list, and read back by a new run.
    const auto saved = AppStateTypes::ShareGroup::listFromJson(settings().object(SettingsKeys::shareGroups));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(*saved, access().shareGroups());
    stop();
    start();
    access().prepareScreen();
    EXPECT_EQ(access().shareGroups(), *saved);
    EXPECT_EQ(blockIds(), (QStringList{"dir:" + h + "/Docs", "dir:" + h + "/Music"}));
}

TEST_F(ShareGroupsTest, ChosenFoldersAndFilesSayWhatWasShared)
{
    start();
    struct Case {
        const char* what;
        bool folders;
        QStringList paths;
        QString toast;
    };
    const Case cases[] = {
        {"folders not indexed", true, {h + "/Empty"}, "Those folders aren't indexed yet — add them in Sources first, then share."},
        {"an indexed folder", true, {h + "/Music"}, "Shared 1 file with your assistant"},
        {"only blocked files", false, {h + "/.ssh/id_rsa"}, "Nothing added — those files are always-blocked or couldn't be read."},
        {"one file", false, {h + "/Docs/a.txt"}, "Shared 1 file with your assistant"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVariantList urls;
        for (const QString& p : c.paths)
            urls << QUrl::fromLocalFile(p);
        c.folders ? access().shareChosenFolders(urls) : access().shareChosenFiles(urls);
        EXPECT_EQ(toast(), c.toast);
    }
    // A folder records its block; chosen files record none and show loose.
    ASSERT_EQ(access().shareGroups().size(), 1);
    EXPECT_EQ(access().shareGroups()[0].id, "dir:" + h + "/Music");
    EXPECT_EQ(namesOf(access().looseSharedFiles()), QStringList{"a.txt"});
}

TEST_F(ShareGroupsTest, ATypeSetSharesTheGroupInFindsScope)
{
    start();
    access().shareFilteredType("Spreadsheets");
    EXPECT_EQ(toast(), "Sharing Spreadsheets in all sources with AI…");
    waitUntil([&] { return toast() != "Sharing Spreadsheets in all sources with AI…"; });
    EXPECT_EQ(toast(), "No Spreadsheets in all sources to share");
    EXPECT_TRUE(access().shareGroups().isEmpty());

    access().shareFilteredType("Documents");
    waitUntil([&] { return toast().startsWith("Shared"); });
    // Both folders: the scope has no case to forget, and none is set.
    EXPECT_EQ(toast(), "Shared 4 Documents in all sources with your assistant");
    ASSERT_EQ(access().shareGroups().size(), 1);
    const AppStateTypes::ShareGroup set = access().shareGroups()[0];
    EXPECT_EQ(set.id, "set:Documents|all");
    EXPECT_EQ(set.kind, "set");
    EXPECT_EQ(set.sub, "4 files · shared set");
    EXPECT_TRUE(set.label.startsWith("all sources — Documents · ")) << set.label.toStdString();

    // Scoped to one folder: exactly that folder, not its lower-case twin.
    access().clearNominations();
    state->find()->setScopeRootPath(h + "/Docs");
    access().shareFilteredType("Documents");
    waitUntil([&] { return toast().startsWith("Shared"); });
    EXPECT_EQ(toast(), "Shared 3 Documents in Docs with your assistant");
    EXPECT_EQ(access().shareGroups()[0].id, "set:Documents|" + h + "/Docs");
    EXPECT_EQ(sharedPaths(), (QStringList{h + "/Docs/a.txt", h + "/Docs/b.txt", h + "/Docs/sub/c.txt"}));
}

TEST_F(ShareGroupsTest, UnsharingByBlockByFileAndAll)
{
    start();
    access().shareDirWithAI(h + "/Music");
    access().shareChosenFiles({QUrl::fromLocalFile(h + "/Docs/a.txt"), QUrl::fromLocalFile(h + "/Docs/b.txt")});
    // Two loose files of one folder make an automatic block after the saved one.
    EXPECT_EQ(blockIds(), (QStringList{"dir:" + h + "/Music", "dir:" + h + "/Docs"}));

    // A block id nothing shows unshares nothing.
    access().removeSharedGroup("dir:/nowhere");
    EXPECT_EQ(sharedPaths().size(), 4);

    // An automatic block unshares what it shows.
    access().removeSharedGroup("dir:" + h + "/Docs");
    EXPECT_EQ(sharedPaths(), (QStringList{h + "/Music", h + "/Music/song.mp3"}));
    EXPECT_EQ(blockIds(), QStringList{"dir:" + h + "/Music"});

    // One file leaves the allow-list, the shown lists and its saved block;
    // the block's last file takes the block and its folder row with it, so
    // nothing stays shared that no block shows.
    const ScannedFile song = *state->store().fileRow(h + "/Music/song.mp3");
    access().removeSharedFile(song);
    waitUntil([&] { return sharedPaths().isEmpty(); });
    EXPECT_EQ(sharedPaths(), QStringList{});
    EXPECT_FALSE(state->access()->nominated().contains(song.id));
    EXPECT_TRUE(access().shareGroups().isEmpty());
    EXPECT_TRUE(access().sharedGroupsCache().isEmpty());

    access().shareDirWithAI(h + "/Music");
    EXPECT_EQ(sharedPaths().size(), 2);

    access().clearNominations();
    EXPECT_EQ(sharedPaths(), QStringList{});
    EXPECT_TRUE(state->access()->nominated().isEmpty());
    EXPECT_TRUE(access().shareGroups().isEmpty());
    EXPECT_EQ(access().sharedGroupsModel()->count(), 0);
    EXPECT_EQ(access().looseFilesModel()->count(), 0);
    EXPECT_EQ(settings().object(SettingsKeys::shareGroups).toArray().size(), 0);
}
