// Hand-offs between screens, derived selections, browse-row selection and
// the quick file actions, on real temporary files.
#include "AppStateFixture.h"
#include "Platform/InstallLayout.h"

#include "Model/Models/FileRowModel.h"
#include "Platform/SafeMove.h"

#include <cerrno>

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>

// A selection is kept as ids or paths apart from the list it points into, so the files an action
// gets are worked out by looking the selection up in the list. The order therefore comes from the
// list and not from the selection, and an entry with no file behind it drops out.
TEST_F(AppStateTest, DerivedSelectionsKeepListOrderAndSkipWhatIsGone)
{
    AppState& st = start();
    st.find()->setDisplayResults({withId(fileEntry("/a"), 1), withId(fileEntry("/b"), -2), withId(fileEntry("/c"), 3)});
    // The ids are given as 3, -2, 1, yet the files come back as /a, /c, the order the results are
    // displayed in.
    st.find()->setSelectedResultIDs({3, -2, 1});
    QStringList paths;
    for (const ScannedFile& f : st.find()->selectedResultFiles())
        paths << f.path;
    EXPECT_EQ(paths, (QStringList{"/a", "/c"})); // never a negative id
    // This selection differs from the one above: a row with a negative id counts here, so -2 alone
    // gives one file.
    st.find()->setSearchSelected({-2});
    EXPECT_EQ(st.find()->searchSelectedFiles().size(), 1);

    // Only `live` gets a file; `gone` has just a path, as an item whose file can't be found any
    // more. With nothing selected the action covers the whole collection, which leaves the one
    // item that has a file.
    CollectionItem live, gone;
    live.path = "/a";
    live.file = fileEntry("/a");
    gone.path = "/gone";
    st.fileCollections()->setCollectionItems({live, gone});
    EXPECT_EQ(st.fileCollections()->collectionActionFiles().size(), 1);
    // A selection made up only of missing items gives an empty list. It must not fall back to the
    // whole collection, or an action would reach files the user did not pick.
    st.fileCollections()->setCollectionSelectedPaths({"/gone"});
    EXPECT_TRUE(st.fileCollections()->collectionActionFiles().isEmpty());

    FileCollection c;
    c.id = "C1";
    // Filling the list selects nothing by itself, and an id that matches no collection gives no
    // value rather than the first one.
    st.fileCollections()->setCollections({c});
    EXPECT_FALSE(st.fileCollections()->selectedCollection().has_value());
    st.fileCollections()->setSelectedCollectionID(QString("C1"));
    EXPECT_EQ(st.fileCollections()->selectedCollection()->id, "C1");
    st.fileCollections()->setSelectedCollectionID(QString("nope"));
    EXPECT_FALSE(st.fileCollections()->selectedCollection().has_value());
}

// The Studio splits what it is given: media goes to the hand-off callback and a document becomes a
// source. Insights needs its files readable by assistants, so picking one also shares it, and a
// refused share means no pick.
TEST_F(AppStateTest, StudioAndInsightsHandOffs)
{
    AppState& st = start();
    QList<QUrl> media;
    st.studio()->setMediaHandoff([&](const QList<QUrl>& urls) { media << urls; });
    // The upper-case suffix must still count as media, so the photo reaches the callback and
    // leaves the source list empty.
    st.fileActions()->addStudioSource(fileEntry("/p/photo.JPG"));
    EXPECT_EQ(media, QList<QUrl>{QUrl::fromLocalFile("/p/photo.JPG")});
    EXPECT_TRUE(st.studio()->sourceFiles().isEmpty());
    st.fileActions()->addStudioSource(fileEntry("/p/brief.md"));
    // The same path a second time adds nothing, so the source list stays at one.
    st.fileActions()->addStudioSource(fileEntry("/p/brief.md"));
    EXPECT_EQ(st.studio()->sourceFiles().size(), 1);

    addFiles({fileEntry("/p/report.pdf")});
    // The id 42 is set by hand. The pick and the share are compared by that id, while the table
    // below is looked up by path.
    const ScannedFile report = withId(fileEntry("/p/report.pdf"), 42);
    st.insights()->addInsightsFile(report);
    st.insights()->addInsightsFile(report);
    EXPECT_EQ(st.insights()->insightsSelected(), QSet<qint64>{42});
    EXPECT_EQ(st.access()->nominated(), QSet<qint64>{42});
    // The text "1:1" is the row count, then allow_content: adding the file twice leaves one row,
    // and its content may be read.
    EXPECT_TRUE(waitUntil([&] {
        return dbText("SELECT COUNT(*) || ':' || allow_content FROM mcp_exposure WHERE path = '/p/report.pdf'") == "1:1";
    })) << "written off the main thread";

    // A file in a sensitive place is neither shared nor picked.
    st.insights()->addInsightsFile(withId(fileEntry(home.home() + "/.kube/config"), 43));
    EXPECT_EQ(st.insights()->insightsSelected(), QSet<qint64>{42});
    EXPECT_EQ(dbText("SELECT COUNT(*) FROM mcp_exposure"), "1");
    EXPECT_EQ(st.shell()->toastMsg(), QStringLiteral("Not shared (sensitive location): config"));
}

// The third argument is Shift and the fourth asks for a toggle. Ranges are measured from
// browseAnchorIndex, an index into the ordered list that is passed with each tap, not an id.
TEST_F(AppStateTest, BrowseRowTapsToggleAndExtendFromTheAnchor)
{
    AppState& st = start();
    const QList<qint64> ordered{10, 20, 30, 40, 50};
    // An id missing from the list has no index to select or to anchor at, so the tap changes
    // nothing.
    st.find()->browseRowTapped(99, ordered, false, true); // not in the list
    EXPECT_TRUE(st.find()->searchSelected().isEmpty());
    st.find()->browseRowTapped(20, ordered, true, false); // Shift with no anchor: a toggle
    EXPECT_EQ(st.find()->searchSelected(), QSet<qint64>{20});
    EXPECT_EQ(st.find()->browseAnchorIndex, 1);
    // The anchor is index 1 (id 20) and 40 is at index 3, so indexes 1 to 3 are selected: 20, 30,
    // 40.
    st.find()->browseRowTapped(40, ordered, true, false);
    EXPECT_EQ(st.find()->searchSelected(), (QSet<qint64>{20, 30, 40}));
    // A range replaces the one before and leaves the anchor where it was. From index 1 back to
    // index 0 gives 10 and 20, and 30 and 40 are dropped.
    st.find()->browseRowTapped(10, ordered, true, false); // from the same anchor
    EXPECT_EQ(st.find()->searchSelected(), (QSet<qint64>{10, 20}));
    st.find()->browseRowTapped(20, ordered, true, false); // on the anchor itself
    EXPECT_EQ(st.find()->searchSelected(), QSet<qint64>{20});
    st.find()->browseRowTapped(20, ordered, false, true);
    EXPECT_TRUE(st.find()->searchSelected().isEmpty());
    // The list has five entries, so index 9 points past its end, as an anchor can after the list
    // got shorter. It must be treated like no anchor and not be used as a range end.
    st.find()->browseAnchorIndex = 9; // out of range: a toggle
    st.find()->browseRowTapped(50, ordered, true, false);
    EXPECT_EQ(st.find()->searchSelected(), QSet<qint64>{50});
}

// The copy is named "<name> copy", then "<name> copy 2" and so on until a name is free, with the
// suffix kept at the end. The new path is returned, and an empty string means that nothing was
// made.
TEST_F(AppStateTest, DuplicatePicksTheFirstFreeCopyName)
{
    AppState& st = start();
    const QString dir = home.root() + "/docs";
    ASSERT_TRUE(writeFile(dir + "/report.pdf", "original"));
    ASSERT_TRUE(writeFile(dir + "/report copy.pdf", "older copy"));
    ASSERT_TRUE(writeFile(dir + "/report copy 2.pdf", "older copy 2"));
    ASSERT_TRUE(writeFile(dir + "/notes", "n"));
    ASSERT_TRUE(writeFile(dir + "/folder/inner.txt", "i"));
    struct Case {
        const char* name;
        const char* expected;
    };
    // Two copies of report.pdf exist already, so the third number is the first one free. A name
    // without a suffix just gets the word added, and a folder is copied with what is in it.
    for (const Case& c : {Case{"report.pdf", "report copy 3.pdf"}, Case{"notes", "notes copy"},
                          Case{"folder", "folder copy"}}) {
        const QString made = st.fileActions()->duplicate(fileEntry(dir + "/" + c.name));
        ASSERT_FALSE(made.isEmpty()) << c.name;
        EXPECT_EQ(made, dir + "/" + c.expected);
    }
    EXPECT_TRUE(QFileInfo::exists(dir + "/folder copy/inner.txt"));
    QFile older(dir + "/report copy.pdf");
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    EXPECT_EQ(older.readAll(), "older copy"); // never replaced

    // A source that isn't there gives the empty string and a message naming the file, not an
    // exception or a half-made copy.
    EXPECT_TRUE(st.fileActions()->duplicate(fileEntry(dir + "/missing.txt")).isEmpty());
    EXPECT_EQ(st.shell()->toastMsg(), QString("Couldn't duplicate missing.txt"));
}

// x.zip compressed beside itself and a.txt beside someone's a.zip: a fresh
// name each time, nothing replaced, and the outcome said either way.
TEST_F(AppStateTest, CompressWritesAFreshZipBesideTheItemAndReportsTheResult)
{
    AppState& st = start();
    const QString dir = home.root() + "/z";
    ASSERT_TRUE(writeFile(dir + "/a.b.txt", "hello"));
    ASSERT_TRUE(writeFile(dir + "/a.b.zip", "not ours"));
    ASSERT_TRUE(writeFile(dir + "/x.zip", "an older zip"));
    ASSERT_TRUE(writeFile(dir + "/Folder/inner.txt", "inner"));
    QList<std::tuple<QString, QString, bool>> done;
    // The lambda fills the local list by reference and the connection has no context object, so it
    // lasts as long as the sender. Each compression has to end before the test body returns, which
    // the waits below see to.
    QObject::connect(st.fileActions(), &FileActions::fileActionFinished,
                     [&](const QString& a, const QString& p, bool ok) { done << std::tuple(a, p, ok); });
    struct Case {
        const char* item;
        const char* zip;
        const char* entry;
    } cases[] = {{"a.b.txt", "a.b 2.zip", "a.b.txt"}, {"x.zip", "x 2.zip", "x.zip"}, {"Folder", "Folder.zip", "Folder/inner.txt"}};
    for (const Case& c : cases) {
        // Counted before the call, so that the wait holds whether the signal comes during
        // compress() or later.
        const qsizetype before = done.size();
        st.fileActions()->compress(fileEntry(dir + "/" + c.item));
        ASSERT_TRUE(waitUntil([&] { return done.count() == before + 1; })) << c.item;
        EXPECT_EQ(done.last(), std::tuple(QString("compress"), dir + "/" + c.zip, true));
        EXPECT_EQ(st.shell()->toastMsg(), QString("Compressed into ") + c.zip);
        QProcess list;
        // With -Z1 unzip prints just the entry names, one on each line, so the check below can
        // compare whole lines.
        list.start("unzip", {"-Z1", dir + "/" + c.zip});
        ASSERT_TRUE(list.waitForFinished());
        EXPECT_TRUE(list.readAllStandardOutput().split('\n').contains(c.entry)) << c.item;
    }
    for (const auto& [name, bytes] : {std::pair("a.b.zip", "not ours"), std::pair("x.zip", "an older zip")}) {
        QFile mine(dir + "/" + name);
        ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
        EXPECT_EQ(mine.readAll(), bytes);
    }

    st.fileActions()->compress(fileEntry(dir + "/missing.txt"));
    // Three results came from the cases above and this is the fourth: a failure is signalled too,
    // so a caller waiting for the end is not left hanging.
    ASSERT_TRUE(waitUntil([&] { return done.count() == 4; }));
    EXPECT_FALSE(std::get<2>(done.last()));
    EXPECT_EQ(st.shell()->toastMsg(), QString("Couldn't compress missing.txt"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/missing.zip"));
}

// A move that is refused returns an empty path and leaves both files as they were; one that
// succeeds returns the new path.
TEST_F(AppStateTest, MoveNeverReplacesAnItemAtTheDestination)
{
    AppState& st = start();
    const QString from = home.root() + "/from", to = home.root() + "/to";
    ASSERT_TRUE(writeFile(from + "/a.txt", "mine"));
    ASSERT_TRUE(writeFile(from + "/b.txt", "moving"));
    ASSERT_TRUE(writeFile(to + "/a.txt", "theirs"));
    EXPECT_TRUE(st.fileActions()->moveTo(fileEntry(from + "/a.txt"), QUrl::fromLocalFile(to)).isEmpty());
    EXPECT_EQ(st.shell()->toastMsg(), QString("Couldn't move a.txt"));
    QFile theirs(to + "/a.txt");
    ASSERT_TRUE(theirs.open(QIODevice::ReadOnly));
    EXPECT_EQ(theirs.readAll(), "theirs");
    EXPECT_TRUE(QFileInfo::exists(from + "/a.txt"));

    EXPECT_EQ(st.fileActions()->moveTo(fileEntry(from + "/b.txt"), QUrl::fromLocalFile(to)), to + "/b.txt");
    EXPECT_FALSE(QFileInfo::exists(from + "/b.txt"));
    EXPECT_TRUE(QFileInfo::exists(to + "/b.txt"));
}

// "Move to…" takes the item's rows with it: Find lists it where it is now,
// with what enrichment kept of it, and its folder's rows go with a folder;
// moved out of the library's folders, its rows go.
TEST_F(AppStateTest, MoveTakesTheItemsRowsWhereItGoesInsideTheLibrary)
{
    const QString lib = home.root() + "/lib";
    ASSERT_TRUE(writeFile(lib + "/from/a.txt", "moving"));
    ASSERT_TRUE(writeFile(lib + "/from/sub/b.txt", "below"));
    ASSERT_TRUE(writeFile(lib + "/from/c.txt", "leaving"));
    ASSERT_TRUE(QDir().mkpath(lib + "/to"));
    ASSERT_TRUE(QDir().mkpath(home.root() + "/outside"));
    // The folder's row and the row of the file below it are separate, so moving the folder has to
    // change the path of both.
    addFiles({fileEntry(lib + "/from/a.txt", 6), fileEntry(lib + "/from/sub", 0, true),
              fileEntry(lib + "/from/sub/b.txt", 5), fileEntry(lib + "/from/c.txt", 7), fileEntry(lib + "/to", 0, true)});
    // This table finds its rows by path, so the summary is lost to the file unless its path is
    // changed along with the index row.
    execOnStore("INSERT INTO analysis(path, summary, entities, method, analyzed_at) VALUES('" + lib
                + "/from/a.txt', 'a summary', '', 'text', 1)");
    AppState& st = start();
    // The library is what the selected sources cover. This makes lib/to a place inside it and
    // home's outside folder a place beyond it, which decides whether rows follow an item or go.
    SuggestedRoot source;
    source.name = "lib";
    source.path = lib;
    source.selected = true;
    st.sources()->setRoots({source});
    // Read before the move, since afterwards no row has the old path.
    const qint64 id = st.store().fileRow(lib + "/from/a.txt")->id;
    QSignalSpy moved(st.fileActions(), &FileActions::indexRowsMoved);

    EXPECT_EQ(st.fileActions()->moveTo(fileEntry(lib + "/from/a.txt"), QUrl::fromLocalFile(lib + "/to")),
              lib + "/to/a.txt");
    EXPECT_EQ(st.fileActions()->moveTo(fileEntry(lib + "/from/sub", 0, true), QUrl::fromLocalFile(lib + "/to")),
              lib + "/to/sub");
    EXPECT_EQ(st.fileActions()->moveTo(fileEntry(lib + "/from/c.txt"), QUrl::fromLocalFile(home.root() + "/outside")),
              home.root() + "/outside/c.txt");
    // One signal for each move: the folder counts once however many rows went with it, and the
    // move out of the library is announced as well.
    EXPECT_EQ(moved.count(), 3);

    ASSERT_TRUE(st.store().fileRow(lib + "/to/a.txt").has_value());
    // The same id shows that the row was changed in place. A row deleted and added again could
    // come back under another id, and a selection or share held by id would no longer find the
    // file.
    EXPECT_EQ(st.store().fileRow(lib + "/to/a.txt")->id, id);
    EXPECT_TRUE(st.store().fileRow(lib + "/to/sub/b.txt").has_value());
    for (const QString& gone : {lib + "/from/a.txt", lib + "/from/sub", lib + "/from/sub/b.txt", lib + "/from/c.txt",
                                home.root() + "/outside/c.txt"})
        EXPECT_FALSE(st.store().fileRow(gone).has_value()) << gone.toStdString();
    EXPECT_EQ(dbText("SELECT summary FROM analysis WHERE path = '" + lib + "/to/a.txt'"), "a summary");

    // Find, asked by name, lists the file at its new place.
    st.find()->setSearchText("a.txt");
    st.find()->submitSearch();
    // The search ends later, so its result is waited for. Exactly one row is wanted: a second
    // would mean that the old place is still listed. The size is tested first because first()
    // needs a non-empty list.
    ASSERT_TRUE(waitUntil([&] {
        const QList<ScannedFile> rows = st.find()->displayResults();
        return rows.size() == 1 && rows.first().path == lib + "/to/a.txt";
    }));
}

// A network file system without RENAME_NOREPLACE answers EINVAL: "Move to…"
// still moves, and still never replaces.
TEST_F(AppStateTest, MoveWorksWhereRenameCannotRefuseToReplace)
{
    AppState& st = start();
    const QString from = home.root() + "/from", to = home.root() + "/to";
    ASSERT_TRUE(writeFile(from + "/a.txt", "moving"));
    ASSERT_TRUE(writeFile(from + "/b.txt", "mine"));
    ASSERT_TRUE(writeFile(to + "/b.txt", "theirs"));
    // The calls are shared by whatever uses SafeMove, so they are kept here and put back after
    // both moves. No ASSERT may stand in between: it would leave the test early with the failing
    // rename still in place.
    const SafeMove::SystemCalls saved = SafeMove::systemCalls();
    // Just the rename is replaced, and it fails each time as the system call would, with -1 and
    // errno set. The real write and link stay, as the move needs another way to the destination.
    SafeMove::setSystemCalls({[](const char*, const char*) {
                                  errno = EINVAL;
                                  return -1;
                              },
                              saved.write, saved.link});
    const QString moved = st.fileActions()->moveTo(fileEntry(from + "/a.txt"), QUrl::fromLocalFile(to));
    // The other way has to refuse a taken name by itself, since the rename can't do it here.
    const QString refused = st.fileActions()->moveTo(fileEntry(from + "/b.txt"), QUrl::fromLocalFile(to));
    SafeMove::setSystemCalls(saved);
    EXPECT_EQ(moved, to + "/a.txt");
    EXPECT_FALSE(QFileInfo::exists(from + "/a.txt"));
    EXPECT_TRUE(refused.isEmpty());
    QFile theirs(to + "/b.txt");
    ASSERT_TRUE(theirs.open(QIODevice::ReadOnly));
    EXPECT_EQ(theirs.readAll(), "theirs");
    EXPECT_TRUE(QFileInfo::exists(from + "/b.txt"));
}

TEST_F(AppStateTest, ClipboardActionsAndTheMcpConfiguration)
{
    AppState& st = start();
    // The clipboard gets a file URL and not plain text, so the blank in the name has to survive
    // the way there and back.
    st.fileActions()->copyToPasteboard(fileEntry("/p/a file.pdf"));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->urls(), QList<QUrl>{QUrl::fromLocalFile("/p/a file.pdf")});

    // Once C++ has read the literal, the path holds one double quote and one backslash. Both need
    // escaping in JSON, or the configuration could not be parsed.
    const QString text = BridgeState::mcpConfigText("/opt/k\"q\\x/korvane-mcp");
    const QStringList lines = text.split('\n');
    // The layout is checked line by line as well as parsed, because people paste this text and
    // read it. The line count is asserted first, since the indexes below rely on it.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], "{");
    EXPECT_EQ(lines[1], "  \"mcpServers\": {");
    EXPECT_TRUE(lines[2].startsWith("    \"korvane\": { \"command\": \""));
    EXPECT_TRUE(lines[2].endsWith("\" }"));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    EXPECT_EQ(doc["mcpServers"]["korvane"]["command"].toString(), "/opt/k\"q\\x/korvane-mcp");
    st.bridge()->copyMCPConfig();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), BridgeState::mcpConfigText(InstallLayout::mcpServerPath()));
}

TEST_F(AppStateTest, ContentsForAnAssistantGoOnTheClipboardAndItsPageOpens)
{
    AppState& st = start();
    QList<QUrl> opened;
    // Standing in for the desktop, this records each address and reports success, so that no
    // browser opens during the test.
    st.fileActions()->openExternalURL = [&](const QUrl& url) {
        opened << url;
        return true;
    };
    const QString dir = home.home() + "/Docs";
    const QString text = QString::fromUtf8("Quarterly figures \xF0\x9F\x93\x84 went up");
    ASSERT_TRUE(writeFile(dir + "/notes.txt", text.toUtf8()));
    ASSERT_TRUE(writeFile(dir + "/blank.bin", QByteArray(64, '\0')));

    struct Case {
        QString name;
        QString address;
        QString clipboard;
        bool opens;
    };
    const Case cases[] = {
        {"notes.txt", "https://chatgpt.com/", text, true},
        {"blank.bin", "https://claude.ai/new", dir + "/blank.bin", true}, // no text: the path
        {"notes.txt", "not a link", text, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " " + c.address.toStdString());
        opened.clear();
        // Emptied before each case, because the wait takes any text as the sign that the copy is
        // done. The first and the last case expect the same text, so a leftover could not be told
        // from a new copy.
        QGuiApplication::clipboard()->clear();
        st.fileActions()->copyContentsAndOpen(fileEntry(dir + "/" + c.name), c.address);
        ASSERT_TRUE(waitUntil([&] { return !QGuiApplication::clipboard()->text().isEmpty(); }));
        EXPECT_TRUE(QGuiApplication::clipboard()->text() == c.clipboard);
        EXPECT_EQ(opened, c.opens ? QList<QUrl>{QUrl(c.address)} : QList<QUrl>{});
    }

    // At most 50,000 characters, an emoji standing across the limit counted as one.
    const QString longText = QString(49'999, QChar('a')) + QString::fromUtf8("\xF0\x9F\x93\x84") + QString(30'000, 'b');
    const QString cut = FileActions::clipboardContents(longText, "/p");
    // QString counts UTF-16 units, and the emoji takes two of them: 49,999 + 2 = 50,001. Cutting
    // at 50,000 units would leave half of the pair, which is not a valid character.
    EXPECT_EQ(cut.size(), 50'001);
    EXPECT_TRUE(cut.endsWith(QString::fromUtf8("\xF0\x9F\x93\x84")));
    // Without text the path is what the user can paste, the same as for blank.bin above.
    EXPECT_EQ(FileActions::clipboardContents(QString(), "/p/a.bin"), "/p/a.bin");
}

TEST_F(AppStateTest, DriveSourcesAndLinksThatAreNotUrls)
{
    // Each sign of a drive is enough alone: the icon, the meta text or a URL below /media. The one
    // before is cleared each time so that it can't answer for the next, while the path stays an
    // ordinary folder throughout.
    SuggestedRoot r;
    r.path = "/home/u/Documents";
    EXPECT_FALSE(SourcesState::isDriveSource(r));
    r.icon = "externaldrive";
    EXPECT_TRUE(SourcesState::isDriveSource(r));
    r.icon.clear();
    r.meta = "Volume · 2 TB";
    EXPECT_TRUE(SourcesState::isDriveSource(r));
    r.meta.clear();
    r.url = QUrl::fromLocalFile("/media/u/Backup");
    EXPECT_TRUE(SourcesState::isDriveSource(r)); // whatever its icon and meta

    AppState& st = start();
    // Text that is no address, or is empty, is answered with false.
    EXPECT_FALSE(st.fileActions()->openURLString("not a link"));
    EXPECT_FALSE(st.fileActions()->openURLString(""));
}

TEST_F(AppStateTest, ACollectionGoesToTheStudioAndInsightsThroughTheStateHandOffs)
{
    AppState& st = start();
    QList<QUrl> media;
    st.studio()->setMediaHandoff([&](const QList<QUrl>& urls) { media << urls; });
    // brief.md is a source already, so the hand-over below must not list it twice.
    st.studio()->setSourceFiles({fileEntry("/p/brief.md")});
    QList<CollectionItem> items;
    for (const QString& path : QStringList{"/p/photo.JPG", "/p/brief.md", "/p/notes.txt"}) {
        CollectionItem i;
        i.path = path;
        // The ids follow the order of the list: the photo is 1, brief.md is 2 and notes.txt is 3,
        // which is the id expected in Insights further down.
        i.file = withId(fileEntry(path), items.size() + 1);
        items << i;
    }
    st.fileCollections()->setCollectionItems(items);

    // No studio document is open: the files wait for the next one.
    st.fileCollections()->sendCollectionToStudio();
    EXPECT_EQ(media, QList<QUrl>{QUrl::fromLocalFile("/p/photo.JPG")});
    QStringList sources;
    for (const ScannedFile& f : st.studio()->sourceFiles())
        sources << f.path;
    EXPECT_EQ(sources, (QStringList{"/p/brief.md", "/p/notes.txt"}));
    // The files that wait are all three items, the photo and the source already there included.
    // The message counts the same three, although the source list grew by just one.
    EXPECT_EQ(st.studio()->pendingHandoffFiles.size(), 3);
    EXPECT_EQ(st.shell()->toastMsg(), QStringLiteral("Added 3 sources to Studio"));
    EXPECT_EQ(st.shell()->screen(), AppScreen::studio);

    addFiles({fileEntry("/p/notes.txt")});
    // With a selection, only the selected items are handed over; the photo and brief.md stay out
    // of Insights.
    st.fileCollections()->setCollectionSelectedPaths({"/p/notes.txt"});
    st.fileCollections()->sendCollectionToInsights();
    EXPECT_EQ(st.insights()->insightsSelected(), QSet<qint64>{3});
    EXPECT_EQ(st.shell()->toastMsg(), QString::fromUtf8("Added 1 file to AI Insights — 1 newly shared with assistants"));
    EXPECT_EQ(st.shell()->screen(), AppScreen::insights);
}

TEST_F(AppStateTest, AddingRowsToACollectionAsksThroughTheWindowsPromptsAndReportsTheOutcome)
{
    const QString h = home.home();
    ASSERT_TRUE(writeFile(h + "/a.txt", "a"));
    addFiles({fileEntry(h + "/a.txt")});
    AppState& st = start();
    // The spy is set up before the first prompt, so that it catches the result of both rounds.
    QSignalSpy finished(st.fileCollections(), &CollectionsState::addToCollectionFinished);
    const QVariantList rows{FileRowModel::toMap(*openStore().fileRow(h + "/a.txt"))};

    // The collections are read before the question is asked.
    st.fileCollections()->promptAddToCollection(rows);
    ASSERT_TRUE(waitUntil([&] { return st.prompts()->pending(); }));
    EXPECT_EQ(st.prompts()->kind(), "text");
    EXPECT_EQ(st.prompts()->message(), "Create a collection for 1 selected item.");
    // Dismissing must still report an end, with false. takeFirst() empties the spy, so the count
    // of one after the second round belongs to that round alone.
    st.prompts()->dismiss();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished.takeFirst().at(0).toBool());

    st.fileCollections()->promptAddToCollection(rows);
    ASSERT_TRUE(waitUntil([&] { return st.prompts()->pending(); }));
    st.prompts()->answer(0, " Trip ");
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(finished.takeFirst().at(0).toBool());
    EXPECT_FALSE(st.prompts()->pending());
    // The list of collections is read again after the add, so the counts are checked only when
    // that loading is over.
    ASSERT_TRUE(waitUntil([&] { return !st.fileCollections()->loading(); }));
    ASSERT_EQ(st.fileCollections()->collections().size(), 1);
    EXPECT_EQ(st.fileCollections()->collections().first().itemCount, 1);
    EXPECT_EQ(st.shell()->toastMsg(), QStringLiteral("Added 1 item"));
}

TEST_F(AppStateTest, AnOpenStudioDocumentTakesAHandedOverCollectionAtOnce)
{
    AppState& st = start();
    // Pushing a version is what makes a document open here; with none open the same hand-over
    // would leave the file waiting.
    st.studio()->pushVersion(QStringLiteral("<p>1</p>"), QStringLiteral("Built"));
    CollectionItem item;
    item.path = QStringLiteral("/p/brief.md");
    item.file = withId(fileEntry(item.path), 1);
    st.fileCollections()->setCollectionItems({item});

    st.fileCollections()->sendCollectionToStudio();
    ASSERT_EQ(st.studio()->sourceFiles().size(), 1);
    EXPECT_EQ(st.studio()->sources()->rowCount(), 1);
    // Nothing is left waiting, or the next new document would get the same file again. The version
    // count stays at one, since taking a source does not build anything.
    EXPECT_TRUE(st.studio()->pendingHandoffFiles.isEmpty());
    EXPECT_EQ(st.studio()->versions().size(), 1);
}

TEST_F(AppStateTest, TheStudioEntryPointsReachTheStudioState)
{
    AppState& st = start();
    // Files left waiting by an earlier hand-over become the sources of the next new document, and
    // the waiting list is emptied. The blanks around the name are dropped.
    st.studio()->pendingHandoffFiles = {fileEntry("/p/brief.md")};
    st.studio()->startNewDocument(QStringLiteral(" Deck "), 1280, 720, QStringLiteral("16:9"));
    EXPECT_EQ(st.studio()->docName(), QStringLiteral("Deck"));
    EXPECT_EQ(st.studio()->page(), (StudioPageSpec{1280, 720, QStringLiteral("16:9")}));
    EXPECT_EQ(st.studio()->sourceFiles().size(), 1);
    EXPECT_TRUE(st.studio()->pendingHandoffFiles.isEmpty());

    st.studio()->pushVersion(QStringLiteral("<p>1</p>"), QStringLiteral("Built"));
    // Kept as a copy, because projectID() changes with the next call. It can be dereferenced since
    // the version pushed above gave the document a project.
    const QString id = *st.studio()->projectID();
    // Using a project as a base starts another one with its own id and " — new" after the name.
    // The first is left as it was, which is why opening it again brings back the name Deck.
    st.studio()->useProjectAsBase(id);
    EXPECT_EQ(st.studio()->docName(), QStringLiteral("Deck — new"));
    EXPECT_NE(st.studio()->projectID(), id);
    st.studio()->openProject(id);
    EXPECT_EQ(st.studio()->projectID(), id);
    EXPECT_EQ(st.shell()->toastMsg(), QStringLiteral("Opened “Deck”"));
}
