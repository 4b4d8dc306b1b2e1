// The detail drawer over the Find screen: a photo with its analysis, tags and
// location, opened by a double click on its result card; the tag field, the
// map link and the ways to close it; and a folder shown in the drawer. Light
// and dark, wide and narrow; set KORVANE_SHOTS_DIR to keep the screenshots.
#include "tests/Shell/ShellWindowFixture.h"

#include "Model/Drive/KorvaneArchive.h"
#include "Model/Models/TypeGroups.h"
#include "Model/Search/FindState.h"
#include "tests/support/MediaFixtures.h"

#include <QAccessible>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

namespace {

class DetailDrawerTest : public ShellWindowTest {
protected:
    void SetUp() override
    {
        ShellWindowTest::SetUp();
        pics = home.home() + "/Pictures";
        MediaFixtures::Exif exif;
        exif.make = "Fujifilm";
        exif.model = "X100V";
        exif.latitude = 48.85837;
        exif.longitude = 2.294481;
        ASSERT_TRUE(writeFile(pics + "/eiffel.jpg",
                              MediaFixtures::jpegWithExif(MediaFixtures::blank(320, 240, QColor("#7fa7d9")), exif)));
        ASSERT_TRUE(writeFile(pics + "/notes.txt", "a few words"));
        QList<ScannedFile> files{fileEntry(pics, 0, true), fileEntry(pics + "/eiffel.jpg", 2'400'000),
                                 fileEntry(pics + "/notes.txt", 11)};
        for (ScannedFile& f : files)
            f.group = TypeGroups::group(f.ext);
        addFiles(files);

        // What a scan and an enrichment of the photo would have left.
        SQLiteStore& s = openStore();
        ImageMeta meta;
        meta.make = "Fujifilm";
        meta.model = "X100V";
        meta.fNumber = 2.0;
        meta.exposure = "1/250";
        meta.iso = 160;
        meta.width = 6240;
        meta.height = 4160;
        meta.takenAt = QDateTime(QDate(2025, 6, 14), QTime(18, 42)).toSecsSinceEpoch();
        meta.lat = 48.85837;
        meta.lon = 2.294481;
        meta.place = "Paris";
        s.saveImageMeta(pics + "/eiffel.jpg", meta);
        s.saveAnalysis(pics + "/eiffel.jpg", "An evening view of the Eiffel Tower from the Champ de Mars.",
                       {"Paris", "Eiffel Tower", "Evening", "Travel"}, "VLM");
        s.addUserTag(pics + "/eiffel.jpg", "paris");
    }

    FindState& find() { return *state->find(); }

    // An item of the drawer (the browse preview holds the inline pane's own),
    // the shown one when a name is used twice ("Copy path" has two rows).
    QQuickItem* d(const QString& name)
    {
        QQuickItem* drawer = item("detailDrawer");
        return drawer ? shownItem(drawer, name, findItem(drawer, name)) : nullptr;
    }
    static QQuickItem* shownItem(QQuickItem* from, const QString& name, QQuickItem* fallback)
    {
        if (!from->isVisible())
            return fallback;
        if (from->objectName() == name)
            return from;
        for (QQuickItem* c : from->childItems())
            if (QQuickItem* hit = shownItem(c, name, nullptr))
                return hit;
        return fallback;
    }

    QString textOf(const QString& name) { return d(name) ? d(name)->property("text").toString() : QString(); }

    // The value under a fact's label.
    QString fact(const QString& label)
    {
        QQuickItem* col = d("fact:" + label);
        QQuickItem* value = col ? findItem(col, "factValue") : nullptr;
        return value ? value->property("text").toString() : "<none>";
    }

    bool shows(const QString& name)
    {
        QQuickItem* it = name == "detailDrawer" ? item(name) : d(name);
        return it && it->isVisible();
    }

    void click(QQuickWindow* w, QQuickItem* it, QPointF at = {-1, -1})
    {
        ASSERT_TRUE(it);
        if (at.x() < 0)
            at = QPointF(it->width() / 2, it->height() / 2);
        QTest::mouseClick(w, Qt::LeftButton, {}, it->mapToScene(at).toPoint());
        settle(80);
    }

    QString pics;
};

} // namespace

TEST_F(DetailDrawerTest, APhotoOpensFromItsResultCardWithEverythingTheIndexKnows)
{
    for (const QString scheme : {"light", "dark"}) {
        QQuickWindow* w = openOnScreen("find", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        QList<QUrl> openedLinks;
        state->fileActions()->openExternalURL = [&](const QUrl& u) {
            openedLinks << u;
            return true;
        };
        find().setSearchText("eiffel");
        find().submitSearch();
        ASSERT_TRUE(waitUntil([&] { return find().resultCount() == 1; }));
        settle(300);

        // A click selects; a double click opens the drawer.
        QQuickItem* card = item("resultCard");
        ASSERT_TRUE(card) << qmlProblems().join("\n").toStdString();
        click(w, card);
        EXPECT_FALSE(state->detail()->detailFile());
        QTest::mouseDClick(w, Qt::LeftButton, {}, card->mapToScene(QPointF(60, card->height() / 2)).toPoint());
        settle(200);
        ASSERT_TRUE(state->detail()->detailFile());
        ASSERT_TRUE(shows("detailDrawer"));
        EXPECT_NEAR(d("detailName")->mapToScene({0, 0}).x(), w->width() - 380 + 22, 1)
            << "a 380-wide column at the trailing edge";
        // A dialog named for the file. Opened by the pointer, it leaves the
        // keys on the result; once Tab brings them into the drawer, it goes
        // round its controls and the bar's, never to the results beneath it.
        EXPECT_TRUE(heard(QAccessible::Dialog, "Details of eiffel.jpg"));
        for (int i = 0; i < 40 && keysOn() != "detailCloseArea"; ++i)
            pressKey(Qt::Key_Tab);
        EXPECT_EQ(keysOn(), "detailCloseArea");
        for (int i = 0; i < 20; ++i) {
            pressKey(Qt::Key_Tab);
            QQuickItem* at = w->activeFocusItem();
            while (at && at != item("detailDrawer") && at != item("topNav"))
                at = at->parentItem();
            EXPECT_TRUE(at) << "Tab reached \"" << keysHeard().second.toStdString() << "\" beneath the drawer";
        }

        EXPECT_EQ(textOf("detailName"), "eiffel.jpg");
        EXPECT_EQ(fact("Type"), "JPG");
        EXPECT_EQ(fact("Size"), "2.4 MB");
        EXPECT_TRUE(shows("detailIndexedGroup"));
        EXPECT_TRUE(shows("detailSummary"));
        EXPECT_FALSE(shows("detailPrep")) << "analysed: no Prep for AI";
        EXPECT_TRUE(shows("detailDeepButton"));
        EXPECT_EQ(textOf("detailDeepTitle"), "Dive deeper with AI");
        // The user tag "paris" hides the entity "Paris".
        EXPECT_FALSE(d("tag:Paris"));
        EXPECT_TRUE(d("tag:Eiffel Tower"));
        EXPECT_TRUE(d("chip:paris"));
        EXPECT_TRUE(shows("photoRow:Camera"));
        EXPECT_EQ(textOf("locationValue"), "Paris");
        EXPECT_EQ(textOf("locationSecond"), "48.85837, 2.29448");
        shots(w, "detail-drawer-photo-" + scheme);
        settle(100);

        // The rest of the pane lies below the fold.
        QQuickItem* scroll = d("detailScroll");
        ASSERT_TRUE(scroll);
        scroll->setProperty("contentY", scroll->property("contentHeight").toDouble() - scroll->height());
        settle(100);
        shot(w, "detail-drawer-photo-" + scheme + "-scrolled");

        // The location row opens the map at the photo's point.
        click(w, d("detailLocation"));
        ASSERT_EQ(openedLinks.size(), 1);
        EXPECT_EQ(openedLinks[0].host(), "www.openstreetmap.org");
        EXPECT_EQ(openedLinks[0].fragment(), "map=16/48.85837/2.294481");

        // A typed tag is added on Return and the field empties; the chip's
        // mark removes it again.
        QQuickItem* field = d("detailTagField");
        click(w, field);
        field->forceActiveFocus();
        for (const char c : QByteArray("  Rooftops "))
            QTest::keyClick(w, c);
        QTest::keyClick(w, Qt::Key_Return);
        settle(100);
        EXPECT_EQ(state->detail()->detailUserTags(), (QStringList{"paris", "Rooftops"}));
        EXPECT_EQ(field->property("text").toString(), "");
        EXPECT_EQ(state->shell()->toastMsg(), QString("Added tag \u201CRooftops\u201D"));
        ASSERT_TRUE(d("remove:Rooftops"));
        click(w, d("remove:Rooftops"));
        EXPECT_EQ(state->detail()->detailUserTags(), QStringList{"paris"});
        EXPECT_EQ(state->store().userTags(pics + "/eiffel.jpg"), QStringList{"paris"});
        // A screen reader, or another assistive tool, sets the text outright
        // and presses "Add tag": that tag is added as a typed one is.
        if (scheme == "dark") {
            QAccessible::setActive(true);
            QAccessibleInterface* heardField = QAccessible::queryAccessibleInterface(field);
            ASSERT_TRUE(heardField && heardField->role() == QAccessible::EditableText);
            heardField->setText(QAccessible::Value, "Skyline");
            QAccessibleInterface* add = nullptr;
            for (QQuickItem* c : d("detailTagAdd")->childItems())
                if (QAccessibleInterface* i = QAccessible::queryAccessibleInterface(c); i && i->role() == QAccessible::Button)
                    add = i;
            ASSERT_TRUE(add && add->actionInterface());
            EXPECT_EQ(add->text(QAccessible::Name), "Add tag");
            EXPECT_FALSE(add->state().disabled);
            add->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            settle(100);
            EXPECT_EQ(state->detail()->detailUserTags(), (QStringList{"paris", "Skyline"}));
            EXPECT_EQ(field->property("text").toString(), "");
            ASSERT_TRUE(d("remove:Skyline"));
            click(w, d("remove:Skyline"));
        }

        // Copy path says so.
        click(w, d("tile:Copy path"));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), pics + "/eiffel.jpg");
        EXPECT_EQ(state->shell()->toastMsg(), QString("Path copied"));

        // The close button, then a tap on the backdrop, close the drawer.
        scroll->setProperty("contentY", 0);
        settle(50);
        click(w, d("detailClose"));
        EXPECT_FALSE(state->detail()->detailFile());
        EXPECT_FALSE(shows("detailDrawer"));
        EXPECT_EQ(find().selectedFileObj()->name, "eiffel.jpg") << "closing keeps the selection";
        state->detail()->openDetail(*find().selectedFileObj());
        settle(100);
        click(w, d("detailBackdrop"), QPointF(40, 40));
        EXPECT_FALSE(state->detail()->detailFile());

        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

TEST_F(DetailDrawerTest, AFolderShowsItsTotalsAndOnlyTheFirstActions)
{
    QQuickWindow* w = openOnScreen("find", "light");
    ASSERT_TRUE(w);
    const auto folder = state->store().fileRow(pics);
    ASSERT_TRUE(folder);
    // Another screen (the collections screen) may put a folder in the drawer.
    state->detail()->setDetailFile(*folder);
    settle(200);
    ASSERT_TRUE(shows("detailDrawer"));
    EXPECT_TRUE(shows("fact:Files"));
    EXPECT_FALSE(d("fact:Type") && d("fact:Type")->isVisible());
    EXPECT_TRUE(shows("tile:Copy path"));
    EXPECT_FALSE(shows("detailIndexedGroup")) << "no sharing, analysis, tags or photo for a folder";
    // Its totals: asked for when it shows, "Calculating…" and "Counting…"
    // while the walk runs, then the figures. (Folders under /tmp, like this
    // test's home, are never walked eagerly, so the walk is played here.)
    EXPECT_EQ(fact("Size"), "—");
    EXPECT_EQ(fact("Files"), "—");
    find().setBrowseDirectoryFactsLoading({pics});
    settle(50);
    EXPECT_EQ(fact("Size"), "Calculating…");
    EXPECT_EQ(fact("Files"), "Counting…");
    shots(w, "detail-drawer-folder-loading-light");
    find().setBrowseDirectoryFacts({{pics, AppStateTypes::BrowseDirectoryFacts{2'400'011, 12'345}}});
    find().setBrowseDirectoryFactsLoading({});
    settle(50);
    EXPECT_EQ(fact("Size"), "2.4 MB");
    EXPECT_EQ(fact("Files"), QLocale().toString(12'345));
    shots(w, "detail-drawer-folder-light");
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(DetailDrawerTest, TheBrowsePreviewShowsTheInlinePane)
{
    QQuickWindow* w = openOnScreen("find", "dark");
    ASSERT_TRUE(w);
    find().setFindBrowse(true);
    find().browseRoot(pics);
    ASSERT_TRUE(waitUntil([&] { return find().browseEntries().size() == 2; }));
    settle(300);
    find().selectBrowseRow(find().browseRows()->rowOf(pics + "/eiffel.jpg"));
    settle(300);
    QQuickItem* pane = item("fileDetailPane");
    ASSERT_TRUE(pane);
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(findItem(pane, "detailName")->property("text").toString(), "eiffel.jpg");
    EXPECT_FALSE(findItem(pane, "detailClose")->isVisible()) << "the inline form has no close button";
    EXPECT_FALSE(shows("detailDrawer"));
    EXPECT_FALSE(findItem(pane, "glacierCard")->isVisible());

    // An archived file carries the Glacier card with its Restore button.
    state->search()->setArchivedPaths({pics + "/eiffel.jpg"});
    settle(100);
    EXPECT_TRUE(findItem(pane, "glacierCard")->isVisible());
    EXPECT_EQ(findItem(pane, "restoreButton")->property("title").toString(), "Restore");
    shots(w, "detail-inline-photo-dark");
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(DetailDrawerTest, RestoreOnTheGlacierCardPutsTheArchivedFileBack)
{
    // notes.txt lives only in a cold archive, and its row says so.
    const QString archive = home.home() + "/Glacier/Pictures.tar.zst";
    QDir().mkpath(home.home() + "/Glacier");
    ASSERT_TRUE(KorvaneArchive::archiveItems(pics, {"notes.txt"}, archive, {{"/usr/bin", "/bin"}}));
    ASSERT_TRUE(QFile::remove(pics + "/notes.txt"));
    openStore().markArchived(pics + "/notes.txt", archive, "notes.txt");

    QQuickWindow* w = openOnScreen("find", "light");
    ASSERT_TRUE(w);
    QStringList revealed;
    state->fileActions()->revealInFiles = [&](const QString& path) { revealed << path; };
    state->search()->setArchivedPaths({pics + "/notes.txt"});
    const std::optional<ScannedFile> row = state->store().fileRow(pics + "/notes.txt");
    ASSERT_TRUE(row);
    state->detail()->openDetail(*row);
    settle(300);
    ASSERT_TRUE(shows("glacierCard"));
    QQuickItem* restore = d("restoreButton");
    ASSERT_TRUE(restore);
    EXPECT_EQ(restore->property("title").toString(), "Restore");

    click(w, restore);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(pics + "/notes.txt") && !revealed.isEmpty(); }));
    QFile back(pics + "/notes.txt");
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), "a few words");
    EXPECT_EQ(revealed.last(), pics + "/notes.txt");
    EXPECT_EQ(state->shell()->toastMsg().value_or(""), QString::fromUtf8("Restored “notes.txt” from Glacier"));
    EXPECT_FALSE(state->store().archivedInfo(pics + "/notes.txt").has_value()) << "the file is no longer archived";
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// The entities of a text file as its reading left them, one short name and no
// summary: the drawer lays them out once and settles, within its column.
TEST_F(DetailDrawerTest, AFileWithOneShortEntitySettles)
{
    openStore().saveAnalysis(pics + "/notes.txt", "", {"Deposit"}, "text");
    QQuickWindow* w = openOnScreen("find", "light");
    ASSERT_TRUE(w);
    const auto notes = state->store().fileRow(pics + "/notes.txt");
    ASSERT_TRUE(notes);
    state->detail()->setDetailFile(*notes);
    settle(300);
    ASSERT_TRUE(shows("detailDrawer"));
    QQuickItem* entities = d("detailEntities");
    ASSERT_TRUE(entities);
    EXPECT_LE(entities->width(), 380 - 2 * 22) << "the tags stay in the drawer's column";
    QQuickItem* tag = d("tag:Deposit");
    ASSERT_TRUE(tag && tag->isVisible());
    EXPECT_EQ(tag->width(), tag->implicitWidth()) << "a short tag keeps its size";
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").left(600).toStdString();
}
