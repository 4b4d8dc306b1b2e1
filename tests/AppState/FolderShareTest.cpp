// A folder shared from Find shares what is in it, now and later: real walks
// of a real source into a real index, and a real korvane-mcp reading it.
#include "tests/AppState/AppStateFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

class FolderShareTest : public AppStateTest {
protected:
    AppState& startWith(const QStringList& selected)
    {
        settings().setTextList("korvane.selectedRoots", selected);
        openStore();
        return start();
    }
    // What a real korvane-mcp answers to read_file_content for each path.
    QStringList readByAssistant(const QStringList& paths)
    {
        QByteArray input;
        int id = 1;
        for (const QString& p : paths)
            input += QJsonDocument(QJsonObject{{"jsonrpc", "2.0"},
                                               {"id", id++},
                                               {"method", "tools/call"},
                                               {"params", QJsonObject{{"name", "read_file_content"},
                                                                      {"arguments", QJsonObject{{"path", p}}}}}})
                         .toJson(QJsonDocument::Compact)
                + '\n';
        QProcess mcp;
        mcp.start(QStringLiteral(KORVANE_BIN_DIR "/korvane-mcp"), {});
        EXPECT_TRUE(mcp.waitForStarted(10000));
        mcp.write(input);
        mcp.closeWriteChannel();
        if (!mcp.waitForFinished(60000))
            mcp.kill();
        // Answers may come in another order than the questions (slow and
        // quick calls run side by side); each is put back at its id.
        QStringList texts(paths.size());
        for (const QByteArray& line : mcp.readAllStandardOutput().split('\n')) {
            if (line.isEmpty())
                continue;
            const QJsonObject answer = QJsonDocument::fromJson(line).object();
            const int at = answer.value("id").toInt() - 1;
            if (at >= 0 && at < texts.size())
                texts[at] = answer.value("result")
                                .toObject()
                                .value("content")
                                .toArray()
                                .at(0)
                                .toObject()
                                .value("text")
                                .toString();
        }
        return texts;
    }
    // The source Docs with `files` (its paths below Docs, and their texts),
    // walked, and the AI access screen shown.
    AppState& startOnAccessScreen(const QList<std::pair<QString, QByteArray>>& files)
    {
        for (const auto& [path, text] : files)
            EXPECT_TRUE(writeFile(docs() + path, text));
        AppState& s = startWith({docs()});
        refreshToItsEnd();
        s.shell()->goScreen(AppScreen::access);
        return s;
    }
    QString docs() const { return home.root() + "/Docs"; }
    // The paths the AI access screen lists: in its blocks and one by one.
    QStringList listedOnAccessScreen() const
    {
        QStringList paths;
        for (const AppStateTypes::SharedDisplayGroup& g : state->access()->sharedGroupsCache())
            for (const ScannedFile& f : g.files)
                paths << f.path;
        for (const ScannedFile& f : state->access()->looseSharedFiles())
            paths << f.path;
        paths.sort();
        return paths;
    }
};

} // namespace

TEST_F(FolderShareTest, AFolderSharedFromFindSharesItsFilesAndThoseAddedLater)
{
    const QString docs = home.root() + "/Docs";
    ASSERT_TRUE(writeFile(docs + "/Reports/a.txt", "first report"));
    AppState& s = startWith({docs});
    refreshToItsEnd();
    const std::optional<ScannedFile> folder = s.store().fileRow(docs + "/Reports");
    ASSERT_TRUE(folder && folder->isDir);

    // Find's "Share" on the folder's row.
    s.access()->toggleNominate(*folder);
    EXPECT_EQ(s.shell()->toastMsg().value_or(QString()), "Shared with AI");
    EXPECT_EQ(s.access()->nominatedCount(), 1);

    // A file appears in the folder; Refresh indexes it and shares it with the folder.
    ASSERT_TRUE(writeFile(docs + "/Reports/b.txt", "second report"));
    ASSERT_TRUE(writeFile(docs + "/elsewhere.txt", "not in the folder"));
    refreshToItsEnd();
    ASSERT_TRUE(waitUntil([&] { return s.access()->nominatedCount() == 2; })) << s.access()->nominatedCount();

    EXPECT_EQ(readByAssistant({docs + "/Reports/a.txt", docs + "/Reports/b.txt", docs + "/elsewhere.txt"}),
              (QStringList{"first report", "second report", "Denied: not nominated."}));

    // Unsharing one file of it: the folder no longer shares what comes later.
    const std::optional<ScannedFile> b = s.store().fileRow(docs + "/Reports/b.txt");
    ASSERT_TRUE(b);
    s.access()->toggleNominate(*b);
    ASSERT_TRUE(writeFile(docs + "/Reports/c.txt", "third report"));
    refreshToItsEnd();
    ASSERT_TRUE(waitUntil([&] { return s.store().fileRow(docs + "/Reports/c.txt").has_value(); }));
    settleWalks();
    EXPECT_EQ(s.access()->nominatedCount(), 1);
    EXPECT_EQ(readByAssistant({docs + "/Reports/a.txt", docs + "/Reports/b.txt", docs + "/Reports/c.txt"}),
              (QStringList{"first report", "Denied: not nominated.", "Denied: not nominated."}));
}

// The AI access screen on display lists what assistants may read as the index
// moves under it: a file that appears in the shared folder (and is shared with
// it by the next walk) shows up, one that left the disk goes, and the list
// agrees with the count above it.
TEST_F(FolderShareTest, TheOpenAccessScreenListsWhatAWalkSharedOrTookAway)
{
    AppState& s = startOnAccessScreen({{"/Reports/a.txt", "first report"}, {"/Reports/b.txt", "second report"}});
    const QString docs = this->docs();
    s.access()->shareDirWithAI(docs + "/Reports");
    ASSERT_EQ(s.access()->nominatedCount(), 2);

    ASSERT_EQ(listedOnAccessScreen(), (QStringList{docs + "/Reports/a.txt", docs + "/Reports/b.txt"}));

    ASSERT_TRUE(writeFile(docs + "/Reports/c.txt", "third report"));
    ASSERT_TRUE(QFile::remove(docs + "/Reports/a.txt"));
    refreshToItsEnd();
    const QStringList now{docs + "/Reports/b.txt", docs + "/Reports/c.txt"};
    EXPECT_TRUE(waitUntil([&] { return listedOnAccessScreen() == now; }))
        << listedOnAccessScreen().join(", ").toStdString();
    EXPECT_EQ(s.access()->nominatedCount(), 2);
    EXPECT_EQ(readByAssistant({docs + "/Reports/c.txt"}), QStringList{"third report"});
}

// A share link the user says yes to while the AI access screen is shown: the
// list shows what it shared (a folder's files and a file) under the count.
TEST_F(FolderShareTest, ALinkShareAcceptedOnTheAccessScreenIsListed)
{
    AppState& s = startOnAccessScreen({{"/Reports/a.txt", "first report"}, {"/memo.txt", "a memo"}});
    const QString docs = this->docs();
    s.links()->handleIncomingLink("korvane://share?path=" + QUrl::toPercentEncoding(docs + "/Reports")
                                  + "&path=" + QUrl::toPercentEncoding(docs + "/memo.txt"));
    s.linkShare()->confirmLinkShare();
    ASSERT_EQ(s.access()->nominatedCount(), 2);
    EXPECT_EQ(listedOnAccessScreen(), (QStringList{docs + "/Reports/a.txt", docs + "/memo.txt"}));
    EXPECT_EQ(readByAssistant({docs + "/Reports/a.txt", docs + "/memo.txt"}), (QStringList{"first report", "a memo"}));
}

// A source taken off with its index data, or an optimisation that drops the
// rows of folders no longer indexed, takes their shares with them: the count
// the screens show follows, rather than counting files nothing can read.
TEST_F(FolderShareTest, RemovingASourceWithItsDataTakesItsSharesOffTheCount)
{
    const QString other = home.root() + "/Other";
    ASSERT_TRUE(writeFile(other + "/notes.txt", "other notes"));
    ASSERT_TRUE(writeFile(docs() + "/Reports/a.txt", "first report"));
    AppState& s = startWith({docs(), other});
    refreshToItsEnd();
    s.shell()->goScreen(AppScreen::access);
    s.access()->shareFiles({docs() + "/Reports/a.txt", other + "/notes.txt"});
    ASSERT_EQ(s.access()->nominatedCount(), 2);

    s.sources()->sourceRemove(other, true);
    ASSERT_TRUE(waitUntil([&] { return dbText("SELECT COUNT(*) FROM mcp_exposure") == "1"; }));
    EXPECT_TRUE(waitUntil([&] { return s.access()->nominatedCount() == 1; })) << s.access()->nominatedCount();
    EXPECT_EQ(listedOnAccessScreen(), QStringList{docs() + "/Reports/a.txt"});
}
