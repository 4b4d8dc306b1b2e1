// The folder-size tree on the clean-up screen's area of the main window, as
// a person uses it: a library source with nested folders (some opened), a
// drive that is not indexed, selecting a folder (the action bar), growth
// order, the empty tree, the node menu and moving a folder to the Trash
// after the confirmation. Light and dark, wide and narrow; set
// KORVANE_SHOTS_DIR to keep the screenshots (dirtree-*.png).
#include "tests/Shell/ShellWindowFixture.h"

#include "Model/Cleanup/CleanupState.h"
#include "Model/Collections/PromptHost.h"
#include "Model/Drive/CompressState.h"
#include "Model/Scanning/SourcesState.h"
#include "tests/support/PinnedLocale.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QTest>

// For its lifetime no file manager shows an archive just made: a desktop
// opener that finds none (it ends with status 3, as xdg-open does then)
// comes first on the path, the archive tools after it.
class OpenerFindsNothing {
public:
    explicit OpenerFindsNothing(const QString& folder) : m_path(qgetenv("PATH"))
    {
        QDir().mkpath(folder);
        QFile opener(folder + "/xdg-open");
        if (opener.open(QIODevice::WriteOnly))
            opener.write("#!/bin/sh\nexit 3\n");
        opener.close();
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", folder.toUtf8() + ":" + m_path);
    }
    ~OpenerFindsNothing() { qputenv("PATH", m_path); }
    OpenerFindsNothing(const OpenerFindsNothing&) = delete;
    OpenerFindsNothing& operator=(const OpenerFindsNothing&) = delete;

private:
    QByteArray m_path;
};

class DirectoryTreeViewTest : public ShellWindowTest {
protected:
    QString lib() const { return home.home() + QStringLiteral("/Library files"); }
    QString drive() const { return home.root() + QStringLiteral("/media/Backup Drive"); }

    // A file on disk; its index row unless `indexed` is off.
    ScannedFile put(const QString& path, qint64 size, qint64 modified)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
        f.close();
        ScannedFile e = fileEntry(path, size);
        e.modified = double(modified);
        return e;
    }

    // Projects (alpha with two folders, beta), Photos, Music and a loose
    // file in the source; a drive with two folders known only on disk.
    void fillLibrary()
    {
        const qint64 recent = QDateTime::currentSecsSinceEpoch() - 3 * 86400;
        const qint64 old = 1600000000;
        QList<ScannedFile> files;
        files << put(lib() + "/Projects/alpha/renders/final.mov", 4200000, recent)
              << put(lib() + "/Projects/alpha/renders/draft.mov", 1800000, old)
              << put(lib() + "/Projects/alpha/source/main.cpp", 600000, recent)
              << put(lib() + "/Projects/beta/notes.txt", 900000, old)
              << put(lib() + "/Photos/2025/harbour.jpg", 3100000, old)
              << put(lib() + "/Photos/2025/bridge.jpg", 2700000, recent)
              << put(lib() + "/Music/album/track01.flac", 1500000, old)
              << put(lib() + "/budget.xlsx", 250000, recent);
        addFiles(files);
        put(drive() + "/Archive 2019/disk-image.iso", 5000, old);
        put(drive() + "/Camera dumps/clip.mp4", 3000, old);
    }

    // The source selected and the drive as the only mounted volume (or
    // neither).
    void configure(bool withSource)
    {
        if (withSource) {
            SuggestedRoot r;
            r.name = "Library files";
            r.path = lib();
            r.selected = true;
            state->sources()->setRoots({r});
        }
        const QString d = drive();
        const bool showDrive = withSource;
        state->cleanup()->setTreeVolumes([d, showDrive] {
            QList<FolderTree::Volume> v;
            if (showDrive)
                v << FolderTree::Volume{d, QStringLiteral("Backup Drive"), 2000000000000, 1200000000000, true};
            return v;
        });
    }

    CleanupState& cleanup() { return *state->cleanup(); }

    // Opens the main window on the clean-up screen and shows the tree in
    // its body, over whatever the screen draws there.
    QQuickWindow* openTree(const QString& scheme, bool withSource = true)
    {
        QQuickWindow* w = openOnScreen("cleanup", scheme);
        if (!w)
            return nullptr;
        configure(withSource);
        QQuickItem* body = item("screenBody");
        EXPECT_TRUE(body);
        QQmlComponent host(engine.get());
        host.setData("import QtQuick\nimport Korvane.Shell\nimport Korvane.Library\n"
                     "Rectangle { anchors.fill: parent; z: 10; color: Vesperin.vesperin; DirectoryTreeView {} }",
                     QUrl(QStringLiteral("qrc:/DirTreeHost.qml")));
        auto* hosted = qobject_cast<QQuickItem*>(host.create(engine->rootContext()));
        EXPECT_TRUE(hosted) << host.errorString().toStdString();
        if (!hosted)
            return nullptr;
        hosted->setParent(body);
        hosted->setParentItem(body);
        settle(300);
        return w;
    }

    QQuickItem* inNode(const QString& node, const QString& name)
    {
        QQuickItem* n = shown("dirNode:" + node);
        return n ? findItem(n, name) : nullptr;
    }
    void click(QQuickItem* it, Qt::MouseButton button = Qt::LeftButton)
    {
        ASSERT_TRUE(it);
        QTest::mouseClick(window(), button, {}, it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint());
        settle(150);
    }
    void click(const QString& name, Qt::MouseButton button = Qt::LeftButton)
    {
        QQuickItem* it = shown(name);
        ASSERT_TRUE(it) << name.toStdString();
        click(it, button);
    }
    void openFolder(const QString& name)
    {
        click("dirChevron:" + name);
        ASSERT_TRUE(waitUntil([&] { return !cleanup().dirLoading().isEmpty() || shown("dirNode:" + name); }));
        settle(300);
    }
    bool waitFor(const std::function<bool()>& pred)
    {
        return waitUntil([&] {
            QCoreApplication::processEvents();
            return pred();
        }, 10000);
    }
    void still(QQuickWindow* w, const QString& name)
    {
        QTest::mouseMove(w, QPoint(w->width() - 5, w->height() - 5));
        shots(w, name);
    }
};

TEST_F(DirectoryTreeViewTest, OpensFoldersSelectsAndSwitchesToGrowthOrder)
{
    PinnedLocale english;
    fillLibrary();
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openTree(scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        ASSERT_TRUE(waitFor([&] { return shown("dirNode:Library files") && state->facts()->rootBytes().contains(lib()); }));
        ASSERT_TRUE(shown("dirNode:Backup Drive"));
        ASSERT_TRUE(shown("dirTreeHeader"));
        EXPECT_FALSE(shown("dirTreeEmpty"));
        // The sizes are the indexed files': the header says what that leaves out.
        EXPECT_EQ(shownText("dirTreeLeftOut"), "Hidden files and folders not counted");
        // The drive: used capacity, and a dashed outline since the index does not know it.
        EXPECT_EQ(inNode("Backup Drive", "dirNodeBytes")->property("text").toString(), "800.0 GB");

        // The chevron opens the source, then Projects and alpha below it.
        if (!cleanup().dirExpanded().contains(lib()))
            openFolder("Library files");
        ASSERT_TRUE(waitFor([&] { return shown("dirNode:Projects") != nullptr; }));
        if (!cleanup().dirExpanded().contains(lib() + "/Projects"))
            openFolder("Projects");
        ASSERT_TRUE(waitFor([&] { return shown("dirNode:alpha") != nullptr; }));
        if (!cleanup().dirExpanded().contains(lib() + "/Projects/alpha"))
            openFolder("alpha");
        ASSERT_TRUE(waitFor([&] { return shown("dirNode:renders") != nullptr; }));
        EXPECT_TRUE(shown("dirNode:budget.xlsx"));
        EXPECT_EQ(inNode("Projects", "dirNodeBytes")->property("text").toString(), "7.5 MB");
        EXPECT_EQ(shownText("dirNodeGrowth"), "<hidden>") << "no growth figures in size order";

        // A click selects: the action bar names the folder and its files.
        EXPECT_FALSE(shown("dirTreeActionBar"));
        click("dirNodeArea:alpha");
        ASSERT_TRUE(cleanup().dirSelected());
        EXPECT_EQ(cleanup().dirSelected()->path, lib() + "/Projects/alpha");
        ASSERT_TRUE(shown("dirTreeActionBar"));
        EXPECT_EQ(shownText("dirBarName"), "alpha");
        EXPECT_EQ(shownText("dirBarSummary"), "6.6 MB · 3 files");
        EXPECT_TRUE(shown("dirBarArchive"));
        still(w, "dirtree-open-selected-" + scheme);

        // Clicking it again clears the selection and the bar.
        click("dirNodeArea:alpha");
        EXPECT_FALSE(cleanup().dirSelected());
        EXPECT_FALSE(shown("dirTreeActionBar"));

        // A file gets the bar without "Archive to Glacier".
        click("dirNodeArea:budget.xlsx");
        ASSERT_TRUE(shown("dirTreeActionBar"));
        EXPECT_EQ(shownText("dirBarSummary"), "250.0 kB · 1 file");
        EXPECT_FALSE(shown("dirBarArchive"));
        click("dirBarClose");
        EXPECT_FALSE(cleanup().dirSelected());

        // Growth order: the 30-day growth on every box, the drive's a dash.
        click("dirSortGrowth");
        EXPECT_TRUE(cleanup().dirSortByGrowth());
        EXPECT_EQ(inNode("Backup Drive", "dirNodeGrowth")->property("text").toString(), "—");
        EXPECT_EQ(inNode("beta", "dirNodeGrowth")->property("text").toString(), "+0 · 30d");
        EXPECT_EQ(inNode("renders", "dirNodeGrowth")->property("text").toString(), "+4.2 MB · 30d");
        still(w, "dirtree-growth-" + scheme);
        click("dirSortLargest");
        EXPECT_FALSE(cleanup().dirSortByGrowth());

        // The chevron closes a folder and everything open below it.
        click("dirChevron:Projects");
        EXPECT_FALSE(shown("dirNode:alpha"));
        EXPECT_FALSE(cleanup().dirExpanded().contains(lib() + "/Projects/alpha"));
        engine.reset();
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// A folder's archive sent to the background leaves its pill in the window's
// bottom-right corner, over the tree: the action bar keeps clear of it, wide
// and at the narrowest window, so "Archive to Glacier" and the other controls
// stay whole, and with the run a pill the window is in reach again: the
// button takes its own click.
TEST_F(DirectoryTreeViewTest, TheActionBarKeepsClearOfTheArchivePillAtEveryWidth)
{
    PinnedLocale english;
    fillLibrary();
    for (const QString& scheme : kSchemes) {
        SCOPED_TRACE(scheme.toStdString());
        QQuickWindow* w = openTree(scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        ASSERT_TRUE(waitFor([&] { return shown("dirNode:Library files") != nullptr; }));
        if (!cleanup().dirExpanded().contains(lib()))
            openFolder("Library files");
        ASSERT_TRUE(waitFor([&] { return shown("dirNode:Photos") != nullptr; }));
        click("dirNodeArea:Photos");
        ASSERT_TRUE(shown("dirTreeActionBar"));

        CompressState& compression = *state->compression();
        compression.setArchiveName("Projects from the long summer of 2019");
        compression.setArchiveStartedAt(QDateTime::currentDateTime().addSecs(-75));
        compression.setArchiving(true);
        compression.setArchiveMinimized(true);
        settle(300);

        for (const QSize size : {QSize(1320, 880), QSize(1180, 760)}) {
            SCOPED_TRACE(size.width());
            w->resize(size);
            settle(300);
            QQuickItem* pill = shown("archivePill");
            ASSERT_TRUE(pill);
            const QRectF pillRect = pill->mapRectToScene(pill->boundingRect());
            const QRectF windowRect(0, 0, w->width(), w->height());
            for (const char* name : {"dirBarName", "dirBarArchive", "dirBarTrash", "dirBarClose"}) {
                QQuickItem* it = shown(name);
                ASSERT_TRUE(it) << name;
                const QRectF r = it->mapRectToScene(it->boundingRect());
                EXPECT_TRUE(windowRect.contains(r)) << name << " runs off the window";
                EXPECT_FALSE(r.intersects(pillRect)) << name << " is under the archive's pill";
            }
            shot(w, QString("dirtree-bar-archive-pill-%1-%2").arg(scheme).arg(size.width()));

            // The right end of "Archive to Glacier" takes its own click: the
            // sheet opens, and the pill stays a pill.
            QQuickItem* archive = shown("dirBarArchive");
            QTest::mouseClick(w, Qt::LeftButton, {},
                              archive->mapToScene(QPointF(archive->width() - 4, archive->height() / 2)).toPoint());
            settle(300);
            EXPECT_TRUE(compression.archiveMinimized()) << "the click went to the pill";
            EXPECT_TRUE(compression.archiveSheetOpen()) << "the click did not reach the button";
            compression.setArchiveSheetOpen(false);
            settle(300);
        }
        compression.setArchiving(false);
        compression.setArchiveMinimized(false);
        engine.reset();
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// The keys go with the archive's card: into it as the run starts, back to
// "Archive to Glacier" as the card is hidden to a pill (the window is in
// reach again), and into the card again when the pill brings it back.
TEST_F(DirectoryTreeViewTest, TheKeysLeaveTheArchivesCardForTheWindowWhenItIsHiddenToAPill)
{
    PinnedLocale english;
    fillLibrary();
    QQuickWindow* w = openTree("dark");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    ASSERT_TRUE(waitFor([&] { return shown("dirNode:Library files") != nullptr; }));
    openFolder("Library files");
    ASSERT_TRUE(waitFor([&] { return shown("dirNode:Photos") != nullptr; }));
    click("dirNodeArea:Photos");
    QQuickItem* archive = shown("dirBarArchive");
    ASSERT_TRUE(archive);
    archive->forceActiveFocus(Qt::TabFocusReason);
    settle(100);
    const auto keysIn = [&](const QString& name) {
        for (QQuickItem* at = w->activeFocusItem(); at; at = at->parentItem())
            if (at->objectName() == name)
                return true;
        return false;
    };
    ASSERT_TRUE(keysIn("dirBarArchive"));

    CompressState& compression = *state->compression();
    compression.setArchiveName("Photos");
    compression.setArchiveStartedAt(QDateTime::currentDateTime());
    compression.setArchiving(true);
    settle(300);
    ASSERT_TRUE(shown("archiveCard"));
    EXPECT_TRUE(keysIn("overlay:ArchiveProgress")) << "the keys are not on the card";

    click("archiveHide");
    ASSERT_TRUE(shown("archivePill"));
    EXPECT_TRUE(keysIn("dirBarArchive")) << "the keys did not come back to the button";
    QTest::keyClick(w, Qt::Key_Tab);
    settle(150);
    EXPECT_TRUE(keysIn("dirBarTrash")) << "Tab does not go on along the bar";

    click("archivePillButton");
    ASSERT_TRUE(shown("archiveCard"));
    EXPECT_TRUE(keysIn("overlay:ArchiveProgress")) << "the keys did not go back to the card";
    compression.setArchiving(false);
    settle(200);
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(DirectoryTreeViewTest, TheDriveOpensAsDashedFoldersMeasuredOnDisk)
{
    PinnedLocale english;
    fillLibrary();
    QQuickWindow* w = openTree("dark");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    ASSERT_TRUE(waitFor([&] { return shown("dirNode:Backup Drive") != nullptr; }));
    openFolder("Backup Drive");
    ASSERT_TRUE(waitFor([&] {
        QQuickItem* n = inNode("Archive 2019", "dirNodeBytes");
        return n && n->property("text").toString() != "—";
    }));
    // Measured on disk: allocated blocks, so at least the bytes written.
    EXPECT_NE(inNode("Camera dumps", "dirNodeBytes")->property("text").toString(), "—");
    // Opening the drive closed the source, so one root at most is open.
    EXPECT_FALSE(cleanup().dirExpanded().contains(lib()));
    still(w, "dirtree-drive-dark");
}

TEST_F(DirectoryTreeViewTest, WithoutSourcesOnlyTheMessageAndTheHeaderShow)
{
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openTree(scheme, false);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        EXPECT_EQ(shownText("dirTreeEmpty"), "No indexed sources yet — add a folder under Sources first.");
        EXPECT_TRUE(shown("dirTreeHeader"));
        EXPECT_FALSE(shown("dirTreeScroller"));
        still(w, "dirtree-empty-" + scheme);
        engine.reset();
    }
}

TEST_F(DirectoryTreeViewTest, TheMenuActsOnTheNodeAndMoveToTrashAsksFirst)
{
    PinnedLocale english;
    fillLibrary();
    QQuickWindow* w = openTree("light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    QStringList revealed, opened;
    QList<ScannedFile> openedRows;
    state->fileActions()->revealInFiles = [&](const QString& path) { revealed << path; };
    state->fileActions()->openFile = [&](const ScannedFile& f) {
        opened << f.path;
        openedRows << f;
    };
    ASSERT_TRUE(waitFor([&] { return shown("dirNode:Library files") != nullptr; }));
    openFolder("Library files");
    ASSERT_TRUE(waitFor([&] { return shown("dirNode:Photos") != nullptr; }));

    const auto menuFor = [&](const QString& node) {
        click("dirNodeArea:" + node, Qt::RightButton);
        return shown("dirTreeMenu") ? shown("dirTreeMenu") : item("dirTreeMenu");
    };
    const QString photos = lib() + "/Photos";

    // A folder's menu: every item, "Open in Files".
    menuFor("Photos");
    ASSERT_TRUE(shown("menuEntry:Show in Files"));
    EXPECT_TRUE(shown("menuEntry:Open in Files"));
    EXPECT_TRUE(shown("menuEntry:Add to Glacier Archive…"));
    EXPECT_TRUE(shown("menuEntry:Add to Package && transfer"));
    EXPECT_TRUE(shown("menuEntry:Share with AI"));
    shot(w, "dirtree-menu-light");
    click("menuEntry:Show in Files");
    EXPECT_EQ(revealed, QStringList{photos});

    menuFor("Photos");
    click("menuEntry:Open in Files");
    EXPECT_EQ(opened, QStringList{photos});
    // The tree's node is known by its place: a folder named as its path ends.
    ASSERT_EQ(openedRows.size(), 1);
    EXPECT_TRUE(openedRows.first().isDir);
    EXPECT_EQ(openedRows.first().name, "Photos");

    menuFor("Photos");
    click("menuEntry:Copy path");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), photos);
    EXPECT_EQ(state->shell()->toastMsg().value_or(QString()), "Copied path");

    menuFor("Photos");
    click("menuEntry:Add to Glacier Archive…");
    EXPECT_TRUE(state->compression()->archiveSheetOpen());
    EXPECT_EQ(state->compression()->archivePath(), photos);
    state->compression()->setArchiveSheetOpen(false);
    settle(200);

    // A file's menu says "Open" and offers no archive.
    menuFor("budget.xlsx");
    EXPECT_TRUE(shown("menuEntry:Open"));
    EXPECT_FALSE(shown("menuEntry:Open in Files"));
    EXPECT_FALSE(shown("menuEntry:Add to Glacier Archive…"));
    click("menuEntry:Open");
    EXPECT_EQ(opened.last(), lib() + "/budget.xlsx");

    // "Move to Trash" on a folder asks with its name and size; Cancel keeps it.
    menuFor("Photos");
    click("menuEntry:Move to Trash");
    ASSERT_TRUE(state->prompts()->pending());
    EXPECT_EQ(state->prompts()->title(), "Move “Photos” to the Trash?");
    EXPECT_EQ(state->prompts()->message(),
              "The folder and everything in it (5.8 MB) will move to the Trash — recoverable until you empty it.");
    shot(w, "dirtree-trash-confirm-light");
    state->prompts()->answer(1);
    settle(200);
    EXPECT_TRUE(QFileInfo::exists(photos));
    EXPECT_TRUE(shown("dirNode:Photos"));

    // The menu selected it (the action bar shows it); its item still moves
    // the selected folder rather than clearing the selection.
    ASSERT_TRUE(cleanup().dirSelected());
    ASSERT_TRUE(waitFor([&] { return shown("dirTreeActionBar") != nullptr; }));
    EXPECT_EQ(shownText("dirBarName"), "Photos");
    menuFor("Photos");
    click("menuEntry:Move to Trash");
    ASSERT_TRUE(state->prompts()->pending());
    state->prompts()->answer(0);
    ASSERT_TRUE(waitFor([&] { return !QFileInfo::exists(photos); }));
    ASSERT_TRUE(waitFor([&] { return !shown("dirNode:Photos"); }));
    EXPECT_TRUE(QFileInfo::exists(home.dataHome() + "/Trash/files/Photos/2025/harbour.jpg"));
    EXPECT_FALSE(shown("dirTreeActionBar"));

    // The action bar's "Move to Trash" does the same for the selection.
    click("dirNodeArea:Music");
    click("dirBarTrash");
    ASSERT_TRUE(state->prompts()->pending());
    EXPECT_EQ(state->prompts()->title(), "Move “Music” to the Trash?");
    state->prompts()->answer(0);
    ASSERT_TRUE(waitFor([&] { return !shown("dirNode:Music"); }));
    EXPECT_TRUE(QFileInfo::exists(home.dataHome() + "/Trash/files/Music/album/track01.flac"));
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// A folder archived to the Glacier whose original then goes to the Trash
// (the question after the archive) leaves the tree with its selection: its
// box and the action bar go, so a second archive of it cannot be asked for.
TEST_F(DirectoryTreeViewTest, AFolderTrashedAfterItsArchiveLeavesTheTreeAndTheSelection)
{
    PinnedLocale english;
    fillLibrary();
    const OpenerFindsNothing noFileManager(home.root() + "/no-file-manager");
    QQuickWindow* w = openTree("light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    ASSERT_TRUE(waitFor([&] { return shown("dirNode:Library files") != nullptr; }));
    openFolder("Library files");
    ASSERT_TRUE(waitFor([&] { return shown("dirNode:Photos") != nullptr; }));
    const QString photos = lib() + "/Photos";

    click("dirNodeArea:Photos");
    ASSERT_TRUE(shown("dirTreeActionBar"));
    click("dirBarArchive");
    ASSERT_TRUE(state->compression()->archiveSheetOpen());
    click("archiveBuild");
    ASSERT_TRUE(waitFor([&] { return state->prompts()->pending(); })) << "no question after the archive";
    EXPECT_EQ(state->prompts()->title(), "Move “Photos” to the Trash?");
    state->prompts()->answer(0);
    ASSERT_TRUE(waitFor([&] { return !QFileInfo::exists(photos); }));

    ASSERT_TRUE(waitFor([&] { return !shown("dirNode:Photos"); })) << "the trashed folder is still in the tree";
    EXPECT_FALSE(cleanup().dirSelected()) << "the trashed folder is still selected";
    EXPECT_FALSE(shown("dirTreeActionBar"));
    EXPECT_FALSE(cleanup().dirExpanded().contains(photos));
    // Its neighbours stay as they were.
    EXPECT_TRUE(shown("dirNode:Projects"));
    EXPECT_TRUE(shown("dirNode:Music"));
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// From the keyboard: the archive sheet that the bar's "Archive to Glacier"
// opened starts on its ticked destination, ringed, and gives the keys back
// to that button; once the folder is gone (its original moved to the Trash
// after its archive, or the bar's "Move to Trash"), the keys are on the box
// that took its place, ringed, not on nothing.
TEST_F(DirectoryTreeViewTest, TheKeysFollowTheArchiveSheetAndLandInTheTreeWhenTheFolderGoes)
{
    PinnedLocale english;
    fillLibrary();
    const OpenerFindsNothing noFileManager(home.root() + "/no-file-manager");
    QQuickWindow* w = openTree("light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    ASSERT_TRUE(waitFor([&] { return shown("dirNode:Library files") != nullptr; }));
    openFolder("Library files");
    ASSERT_TRUE(waitFor([&] { return shown("dirNode:Music") != nullptr; }));
    const auto keysAt = [&] { return w->activeFocusItem() ? w->activeFocusItem()->objectName() : QString("<none>"); };
    const auto key = [&](Qt::Key k) {
        QTest::keyClick(w, k);
        settle(150);
    };
    const auto tabTo = [&](const QString& name) {
        for (int i = 0; i < 40 && keysAt() != name && keysName() != name; ++i)
            key(Qt::Key_Tab);
        return keysAt() == name || keysName() == name;
    };
    // The folder picked by the keys, and its bar's button reached.
    const auto pickAndReach = [&](const QString& node, const QString& button) {
        shown("dirNode:" + node)->forceActiveFocus(Qt::TabFocusReason);
        key(Qt::Key_Return);
        ASSERT_TRUE(cleanup().dirSelected());
        ASSERT_TRUE(tabTo(button)) << keysAt().toStdString();
    };

    pickAndReach("Photos", "dirBarArchive");
    key(Qt::Key_Return);
    ASSERT_TRUE(state->compression()->archiveSheetOpen());
    settle(250);
    EXPECT_EQ(keysName(), "Glacier Archive (default)") << keysAt().toStdString();
    EXPECT_TRUE(keysRinged());
    key(Qt::Key_Escape);
    EXPECT_FALSE(state->compression()->archiveSheetOpen());
    EXPECT_EQ(keysAt(), "dirBarArchive");
    EXPECT_TRUE(keysRinged());

    // Built this time; the question after it, answered "Move to Trash".
    key(Qt::Key_Return);
    ASSERT_TRUE(state->compression()->archiveSheetOpen());
    settle(250);
    ASSERT_TRUE(tabTo("archiveBuild")) << keysAt().toStdString();
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return state->prompts()->pending(); })) << "no question after the archive";
    ASSERT_EQ(state->prompts()->title(), "Move “Photos” to the Trash?");
    state->prompts()->answer(0);
    ASSERT_TRUE(waitFor([&] { return !shown("dirNode:Photos"); }));
    settle(300);
    EXPECT_EQ(keysAt(), "dirNode:Music") << "the keys are not on the box in the folder's place";
    EXPECT_TRUE(keysRinged());

    // The bar's own "Move to Trash", asked first.
    pickAndReach("Music", "dirBarTrash");
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return state->prompts()->pending(); }));
    ASSERT_EQ(state->prompts()->title(), "Move “Music” to the Trash?");
    state->prompts()->answer(0);
    ASSERT_TRUE(waitFor([&] { return !shown("dirNode:Music"); }));
    settle(300);
    EXPECT_EQ(keysAt(), "dirNode:budget.xlsx") << "the keys are not on the box in the folder's place";
    EXPECT_TRUE(keysRinged());
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// By keyboard alone: Tab goes from the order switch to the boxes in reading
// order (a folder, then its children), and the box that has the focus keeps
// it while folders open and close and a node is picked, though every change
// makes the boxes again.
TEST_F(DirectoryTreeViewTest, TheKeyboardReadsTheTreeInOrderAndKeepsItsPlaceAsItChanges)
{
    PinnedLocale english;
    fillLibrary();
    QQuickWindow* w = openTree("light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    ASSERT_TRUE(waitFor([&] { return shown("dirNode:Library files") && state->facts()->rootBytes().contains(lib()); }));
    ASSERT_TRUE(shown("dirNode:Backup Drive"));
    const auto focused = [&] { return w->activeFocusItem() ? w->activeFocusItem()->objectName() : QString(); };
    const auto key = [&](Qt::Key k) {
        QTest::keyClick(w, k);
        settle(150);
    };

    // The switch first, then the boxes of the roots, before anything else.
    QQuickItem* largest = shown("dirSortLargest");
    ASSERT_TRUE(largest);
    largest->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), "dirSortGrowth");
    key(Qt::Key_Tab);
    const QString firstRoot = focused();
    EXPECT_TRUE(firstRoot == "dirNode:Library files" || firstRoot == "dirNode:Backup Drive") << firstRoot.toStdString();
    if (firstRoot != "dirNode:Library files")
        key(Qt::Key_Tab);
    ASSERT_EQ(focused(), "dirNode:Library files");

    // Right opens the source; the focus stays on it, and Tab goes on to its
    // largest child, not past the rest of the tree.
    key(Qt::Key_Right);
    ASSERT_TRUE(waitFor([&] { return shown("dirNode:Projects") != nullptr; }));
    settle(200);
    EXPECT_EQ(focused(), "dirNode:Library files");
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), "dirNode:Projects");

    // Return picks it and Right opens it: the focus is still on Projects.
    key(Qt::Key_Return);
    ASSERT_TRUE(cleanup().dirSelected());
    EXPECT_EQ(cleanup().dirSelected()->path, lib() + "/Projects");
    EXPECT_EQ(focused(), "dirNode:Projects");
    key(Qt::Key_Right);
    ASSERT_TRUE(waitFor([&] { return shown("dirNode:alpha") != nullptr; }));
    settle(200);
    EXPECT_EQ(focused(), "dirNode:Projects");
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), "dirNode:alpha");

    // Shift+Tab back, Left closes: the focus stays where it was.
    QTest::keyClick(w, Qt::Key_Backtab, Qt::ShiftModifier);
    settle(150);
    EXPECT_EQ(focused(), "dirNode:Projects");
    key(Qt::Key_Left);
    EXPECT_FALSE(shown("dirNode:alpha"));
    EXPECT_EQ(focused(), "dirNode:Projects");

    // The Menu key and Shift+F10 open the focused folder's menu; Escape puts
    // it away and leaves the focus on the folder.
    for (const auto& [k, modifiers] : {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
        SCOPED_TRACE(int(k));
        QTest::keyClick(w, k, modifiers);
        ASSERT_TRUE(waitFor([&] { return shown("menuEntry:Show in Files") != nullptr; }));
        QTest::keyClick(w, Qt::Key_Escape);
        ASSERT_TRUE(waitFor([&] { return shown("menuEntry:Show in Files") == nullptr; }));
        settle(150);
        EXPECT_EQ(focused(), "dirNode:Projects");
    }

    // Once the focus has moved on, a change to the tree leaves it there.
    largest->forceActiveFocus(Qt::TabFocusReason);
    cleanup().toggleDir(QVariantMap{{"path", lib() + "/Projects"}, {"isDir", true}, {"name", "Projects"}});
    settle(300);
    EXPECT_EQ(focused(), "dirSortLargest");
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// The arrows walk the tree as a tree: Up and Down to the box before and after
// in reading order (and no further at either end), Right opens a folder and
// then goes to its first box, Left goes to the folder a box is in and closes
// an open one. In a window too short for the tree, the box the keys reach
// scrolls into view, clear of the action bar.
TEST_F(DirectoryTreeViewTest, TheArrowsWalkTheTreeAndKeepTheBoxTheyReachInView)
{
    PinnedLocale english;
    fillLibrary();
    QQuickWindow* w = openTree("dark");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    ASSERT_TRUE(waitFor([&] { return shown("dirNode:Library files") && state->facts()->rootBytes().contains(lib()); }));
    const auto focused = [&] { return w->activeFocusItem() ? w->activeFocusItem()->objectName() : QString(); };
    const auto key = [&](Qt::Key k) {
        QTest::keyClick(w, k);
        settle(200);
    };
    // The roots' order is the layout's (the drive may come first).
    QQuickItem* libBox = shown("dirNode:Library files");
    QQuickItem* driveBox = shown("dirNode:Backup Drive");
    ASSERT_TRUE(libBox && driveBox);
    const bool driveFirst = driveBox->y() < libBox->y();
    (driveFirst ? driveBox : libBox)->forceActiveFocus(Qt::TabFocusReason);

    struct Step {
        Qt::Key key;
        QString lands; // the box that has the keys after it
        const char* why;
    };
    const QString first = driveFirst ? "Backup Drive" : "Library files";
    std::vector<Step> walk = {{Qt::Key_Up, first, "nothing before the first box"}};
    if (driveFirst)
        walk.push_back({Qt::Key_Down, "Library files", "the next root"});
    const std::vector<Step> inSource = {
        {Qt::Key_Right, "Library files", "opens the source, the keys stay"},
        {Qt::Key_Right, "Projects", "an open folder: its first box"},
        {Qt::Key_Down, "Photos", "the next box"},
        {Qt::Key_Up, "Projects", "the box before"},
        {Qt::Key_Right, "Projects", "opens Projects"},
        {Qt::Key_Right, "alpha", "its first box"},
        {Qt::Key_Down, "beta", "alpha is closed: the box after it"},
        {Qt::Key_Left, "Projects", "a closed folder: the folder it is in"},
        {Qt::Key_Left, "Projects", "an open folder closes"},
        {Qt::Key_Down, "Photos", "past the closed folder's boxes"},
        {Qt::Key_Down, "Music", "the next box"},
        {Qt::Key_Down, "budget.xlsx", "a file"},
        {Qt::Key_Left, "Library files", "a file: the folder it is in"},
        {Qt::Key_Left, "Library files", "the open source closes"},
        {Qt::Key_Left, "Library files", "a root is in no folder"},
    };
    walk.insert(walk.end(), inSource.begin(), inSource.end());
    if (!driveFirst)
        walk.push_back({Qt::Key_Down, "Backup Drive", "the next root"});
    walk.push_back({Qt::Key_Down, driveFirst ? "Library files" : "Backup Drive", "nothing after the last box"});
    for (const Step& s : walk) {
        SCOPED_TRACE(s.why);
        key(s.key);
        if (s.key == Qt::Key_Right)
            ASSERT_TRUE(waitFor([&] { return cleanup().dirLoading().isEmpty(); }));
        settle(150);
        EXPECT_EQ(focused(), QStringLiteral("dirNode:") + s.lands);
    }

    // A short window: the tree opened past its foot, a box picked (the action
    // bar shows), then the keys go down to the last box and back up.
    w->resize(w->width(), 480);
    settle(300);
    QQuickItem* scroller = shown("dirTreeScroller");
    ASSERT_TRUE(scroller);
    for (const auto& [name, path] :
         {std::pair{"Library files", lib()}, std::pair{"Projects", lib() + "/Projects"},
          std::pair{"alpha", lib() + "/Projects/alpha"}, std::pair{"renders", lib() + "/Projects/alpha/renders"},
          std::pair{"Photos", lib() + "/Photos"}, std::pair{"2025", lib() + "/Photos/2025"}}) {
        QQuickItem* box = shown(QStringLiteral("dirNode:") + name);
        ASSERT_TRUE(box) << name;
        box->forceActiveFocus(Qt::TabFocusReason);
        if (!cleanup().dirExpanded().contains(path))
            key(Qt::Key_Right);
        ASSERT_TRUE(waitFor([&] { return cleanup().dirLoading().isEmpty() && cleanup().dirExpanded().contains(path); }));
        settle(150);
    }
    key(Qt::Key_Return); // 2025 picked: the action bar over the foot
    ASSERT_TRUE(shown("dirTreeActionBar"));
    const QQuickItem* bar = shown("dirTreeActionBar");
    const auto inView = [&] {
        QQuickItem* box = w->activeFocusItem();
        if (!box)
            return false;
        const QRectF r = box->mapRectToItem(scroller, QRectF(0, 0, box->width(), box->height()));
        const qreal barTop = bar->mapToItem(scroller, QPointF(0, 0)).y();
        return r.top() >= 0 && r.bottom() <= std::min(scroller->height(), barTop);
    };
    int moves = 0;
    QString last;
    while (moves < 40 && focused() != last) {
        last = focused();
        key(Qt::Key_Down);
        ++moves;
        EXPECT_TRUE(inView()) << focused().toStdString();
    }
    EXPECT_GT(scroller->property("contentY").toReal(), 0) << "the tree scrolled to show its foot";
    while (moves-- > 0) {
        key(Qt::Key_Up);
        EXPECT_TRUE(inView()) << focused().toStdString();
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}
