// Sharing with outside assistants from the app: chosen files, paths from a
// confirmed link and whole sources, on a real index over real files in a
// temporary home. Sensitive places are judged where their links lead.
#include "AppStateFixture.h"

#include <QFile>

namespace {

// Sets up a home with ordinary files, secret ones and links from Docs into ~/.ssh, and indexes
// them all. Each test shares by another route (picked rows, paths, a link or a whole source) and
// then compares the allow-list in the database with the paths that may be there. The ids in
// nominated() and the toast are checked beside it, since they are what the screen shows.
class SharingTest : public AppStateTest {
protected:
    void SetUp() override
    {
        h = home.home();
        for (const QString& f : {h + "/Docs/a.txt", h + "/Docs/sub/b.txt", h + "/.ssh/id_rsa", h + "/.kube/config",
                                 h + "/.mozilla/firefox/p1/logins.json", h + "/.docker/config.json",
                                 h + "/.git-credentials", h + "/.local/share/keyrings/login.keyring",
                                 h + "/.config/google-chrome/Default/Cookies", h + "/Docs/.env"})
            ASSERT_TRUE(writeFile(f, "x"));
        // A harmless name on a secret file, and below a harmless folder name for a secret folder:
        // judging by the path as written would let both through.
        ASSERT_TRUE(QFile::link(h + "/.ssh/id_rsa", h + "/Docs/notes.txt"));
        ASSERT_TRUE(QFile::link(h + "/.ssh", h + "/Docs/keys"));
        // The secret files get index rows too, so a refusal comes from the rule on sensitive
        // places and not from a missing row.
        addFiles({fileEntry(h + "/Docs", 0, true), fileEntry(h + "/Docs/a.txt"), fileEntry(h + "/Docs/sub", 0, true),
                  fileEntry(h + "/Docs/sub/b.txt"), fileEntry(h + "/Docs/notes.txt"),
                  fileEntry(h + "/Docs/keys", 0, true), fileEntry(h + "/Docs/keys/id_rsa"), fileEntry(h + "/Docs/.env"),
                  fileEntry(h + "/.ssh/id_rsa"), fileEntry(h + "/.kube/config"),
                  fileEntry(h + "/.mozilla/firefox/p1/logins.json"), fileEntry(h + "/.docker/config.json"),
                  fileEntry(h + "/.git-credentials"), fileEntry(h + "/.local/share/keyrings/login.keyring"),
                  fileEntry(h + "/.config/google-chrome/Default/Cookies")});
    }

    QStringList sharedPaths()
    {
        // The inner query sorts the paths before they are joined, so tests can compare whole
        // lists. The separator works because no path used here contains '|'.
        const QString all = dbText("SELECT group_concat(path, '|') FROM (SELECT path FROM mcp_exposure ORDER BY path)");
        // Splitting an empty string would give a list with one empty entry, not an empty list.
        return all.isEmpty() ? QStringList{} : all.split('|');
    }

    // A path without a row fails the test but still yields an empty ScannedFile, so the caller can
    // go on.
    ScannedFile row(const QString& path)
    {
        const auto r = state->store().fileRow(path);
        EXPECT_TRUE(r.has_value()) << path.toStdString();
        return r.value_or(ScannedFile{});
    }

    QString h;
};

} // namespace

TEST_F(SharingTest, SensitivePlacesAreRefusedAlsoThroughLinks)
{
    start();
    struct Case {
        QString path;
        bool shared;
    };
    // One ordinary file among ten that must be refused. The same table drives both routes: all
    // rows at once, then path by path.
    const Case cases[] = {
        {h + "/Docs/a.txt", true},
        {h + "/Docs/notes.txt", false}, // a link to ~/.ssh/id_rsa
        {h + "/Docs/keys/id_rsa", false}, // under a link into ~/.ssh
        {h + "/Docs/.env", false},
        {h + "/.ssh/id_rsa", false},
        {h + "/.kube/config", false},
        {h + "/.mozilla/firefox/p1/logins.json", false},
        {h + "/.docker/config.json", false},
        {h + "/.git-credentials", false},
        {h + "/.local/share/keyrings/login.keyring", false},
        {h + "/.config/google-chrome/Default/Cookies", false},
    };
    // Chosen files (Find's bulk share).
    QList<ScannedFile> picked;
    for (const Case& c : cases)
        picked << row(c.path);
    // A mixed selection is not refused as a whole: a.txt goes through and the other ten are held
    // back.
    state->access()->nominateAll(picked);
    EXPECT_EQ(sharedPaths(), QStringList{h + "/Docs/a.txt"});
    EXPECT_EQ(state->access()->nominated(), QSet<qint64>{row(h + "/Docs/a.txt").id});
    EXPECT_TRUE(state->shell()->toastMsg().value_or(QString()).contains("logins.json"));

    // Paths (a link's confirmed share); Korvane's own data is never shared either.
    state->store().clearExposure();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // The check by itself and the sharing must agree for each path, so a screen that asks
        // first shows what sharing would do.
        EXPECT_EQ(state->access()->isSensitivePath(c.path), !c.shared);
        EXPECT_EQ(state->access()->nominatePaths({c.path}), c.shared ? 1 : 0);
    }
    // Three refusals in one call, whose total must be 0: the application's own database, a path
    // that is not absolute, and a secret folder itself instead of a file in it.
    EXPECT_EQ(state->access()->nominatePaths({Paths::dataFolder() + "/korvane.sqlite", "relative/a.txt", h + "/.ssh"}), 0);
    EXPECT_EQ(sharedPaths(), QStringList{h + "/Docs/a.txt"});
}

// One button does both: the first call shares the file and the second, for the same file, takes it
// back. The allow-list, the ids and the toast have to change together.
TEST_F(SharingTest, AResultsShareButtonSharesAndStopsSharingOneFile)
{
    start();
    const ScannedFile a = row(h + "/Docs/a.txt");
    // From the card as QML hands it over.
    state->access()->toggleNominate(FileRow(a));
    EXPECT_EQ(sharedPaths(), QStringList{a.path});
    EXPECT_TRUE(state->access()->nominated().contains(a.id));
    EXPECT_EQ(state->shell()->toastMsg().value_or(QString()), "Shared with AI");

    state->access()->toggleNominate(a);
    EXPECT_EQ(sharedPaths(), QStringList{});
    EXPECT_FALSE(state->access()->nominated().contains(a.id));
    EXPECT_EQ(state->shell()->toastMsg().value_or(QString()), "Removed from AI access");

    // A link into ~/.ssh is refused at share time and named.
    const ScannedFile link = row(h + "/Docs/notes.txt");
    // A refused file must not end up half shared, so neither the allow-list nor the ids may hold
    // it.
    state->access()->toggleNominate(link);
    EXPECT_EQ(sharedPaths(), QStringList{});
    EXPECT_FALSE(state->access()->nominated().contains(link.id));
    EXPECT_EQ(state->shell()->toastMsg().value_or(QString()), "Not shared (sensitive location): notes.txt");
}

TEST_F(SharingTest, ALinkSharesOnlyWhatTheUserConfirms)
{
    AppState& st = start();
    // The paths are percent-encoded so that characters such as '/' or '&' in them cannot be read
    // as part of the link. The link names one folder that may be shared and one secret file.
    const QString link = "korvane://share?path=" + QUrl::toPercentEncoding(h + "/Docs") + "&path="
                         + QUrl::toPercentEncoding(h + "/.kube/config");
    st.links()->handleIncomingLink(link);
    EXPECT_TRUE(st.linkShare()->linkShareOpen());
    // Opening the link only asks; nothing may reach the allow-list before the confirmation.
    EXPECT_TRUE(sharedPaths().isEmpty());
    st.linkShare()->cancelLinkShare();
    EXPECT_FALSE(st.linkShare()->linkShareOpen());
    EXPECT_TRUE(sharedPaths().isEmpty());

    // Cancelling closed the request, so the link has to come in again before it can be confirmed.
    st.links()->handleIncomingLink(link);
    st.linkShare()->confirmLinkShare();
    // The folder with its rows, except what lies in (or links into) a sensitive place.
    EXPECT_EQ(sharedPaths(), (QStringList{h + "/Docs", h + "/Docs/a.txt", h + "/Docs/sub", h + "/Docs/sub/b.txt"}));
    // The toast counts files, here a.txt and sub/b.txt, while the ids below also include the
    // folders Docs and sub, which makes 4. The secret file named in the link adds to neither.
    EXPECT_EQ(st.shell()->finderToast(), QString("Added 2 files to the MCP allow list"));
    EXPECT_EQ(st.access()->nominated().size(), 4);
}

TEST_F(SharingTest, ASourceIsSharedWholeButItsSensitiveFiles)
{
    AppState& st = start();
    // Files only: the folder rows are not counted.
    EXPECT_EQ(st.access()->sourceFileCount(h + "/Docs/sub"), 1);
    // a.txt, sub/b.txt, notes.txt, keys/id_rsa and .env. Files that may not be shared are counted
    // too; the rows for Docs, sub and keys are not.
    EXPECT_EQ(st.access()->sourceFileCount(h + "/Docs"), 5);

    // Sharing a source finishes later and reports by signal. Counting the signals lets each wait
    // below belong to its own share.
    int shares = 0;
    QObject::connect(st.access(), &AccessState::sourceShared, [&] { ++shares; });
    st.access()->sourceShare(h + "/Docs/sub");
    ASSERT_TRUE(waitUntil([&] { return shares == 1; }));
    EXPECT_EQ(sharedPaths(), (QStringList{h + "/Docs/sub", h + "/Docs/sub/b.txt"}));
    EXPECT_EQ(st.shell()->toastMsg(), QString::fromUtf8("Shared “sub” with AI"));

    st.access()->sourceShare(h + "/Docs");
    ASSERT_TRUE(waitUntil([&] { return shares == 2; }));
    // The rows of sub, shared just before, are here once: sharing the parent folder adds to the
    // list without doubling them.
    EXPECT_EQ(sharedPaths(), (QStringList{h + "/Docs", h + "/Docs/a.txt", h + "/Docs/sub", h + "/Docs/sub/b.txt"}));
    EXPECT_EQ(st.access()->nominated(), (QSet<qint64>{row(h + "/Docs").id, row(h + "/Docs/a.txt").id,
                                               row(h + "/Docs/sub").id, row(h + "/Docs/sub/b.txt").id}));
    // Of the 5 files counted above 2 are shared, which leaves notes.txt, keys/id_rsa and .env as
    // the 3 kept private.
    EXPECT_EQ(st.shell()->toastMsg(), QString::fromUtf8("Shared “Docs” with AI — 3 sensitive files kept private"));

    st.access()->sourceShare(h + "/.ssh");
    // The signal comes even when nothing could be shared, so a listener is not left waiting.
    ASSERT_TRUE(waitUntil([&] { return shares == 3; }));
    // Still the 4 rows from Docs: a source with nothing to share adds none and removes none.
    EXPECT_EQ(sharedPaths().size(), 4);
    EXPECT_EQ(st.shell()->toastMsg(), QString::fromUtf8("Nothing shared from “.ssh” — it holds no indexed files that may be shared"));
}
