// The studio's way in, drawn in the main window over a real state: the start
// sheet (chooser and project browser), the new-document sheet and the map
// style panel, each hosted the way the studio screen presents it. Light and
// dark, wide and narrow; set KORVANE_SHOTS_DIR to keep the screenshots.
#include "tests/Shell/ShellWindowFixture.h"

#include "Model/Studio/BrandKitStore.h"
#include "Model/Studio/MapStyle.h"
#include "Model/Studio/StudioProjectStore.h"
#include "Model/Studio/StudioState.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QSignalSpy>
#include <QTest>

namespace {

// The tests drive one window through named items: openOnScreen() brings it up, host() lays a sheet
// over it, and unhost() takes the sheet away again. Tests that loop over the schemes reuse one
// fixture object for every pass, so each pass must end with unhost(), engine.reset() and stop()
// before the next window is opened.
class StudioStartScreensTest : public ShellWindowTest {
protected:
    // Dereferences without a check, so the state must already exist when a test calls it.
    StudioState& studio() { return *state->studio(); }

    // Shows `body` (QML using `studio`) over a dimmed window, as the studio
    // screen presents its sheets and panel.
    QQuickItem* host(const QString& body)
    {
        // `body` is pasted in as it stands, so it has to be a complete QML object. The wrapping
        // rectangle carries a `studio` property, which is why the bodies can write `studio:
        // parent.studio`.
        const QByteArray qml = "import QtQuick\nimport Korvane.Shell\nimport Korvane.Studio\n"
                               "Rectangle {\n anchors.fill: parent\n color: Qt.rgba(0, 0, 0, Vesperin.dark ? 0.55 : 0.28)\n"
                               " readonly property var studio: AppState.studio\n" +
                               body.toUtf8() + "\n}\n";
        QQmlComponent component(engine.get());
        // The QML comes from memory. The URL names no file that has to exist; it gives the
        // component a base address and a name for its error messages.
        component.setData(qml, QUrl::fromLocalFile(home.root() + "/StudioHost.qml"));
        // On a QML error create() returns null. The expectation prints the errors, the cast below
        // passes the null on, and host() returns nullptr for the caller to assert on.
        QObject* made = component.create();
        EXPECT_TRUE(made) << component.errorString().toStdString();
        auto* item = qobject_cast<QQuickItem*>(made);
        if (!item)
            return nullptr;
        // Two parents with different jobs: the parent item puts the rectangle in the scene and
        // gives `anchors.fill: parent` something to fill, while the object parent owns it, so it
        // dies with the window if unhost() was not reached.
        item->setParentItem(window()->contentItem());
        item->setParent(window()->contentItem());
        // Above siblings with a lower z, so clicks land on the sheet and not on the screen beneath
        // it.
        item->setZ(1000);
        hosted = item;
        settle(200);
        return item;
    }
    void unhost()
    {
        // Deleted at once rather than with deleteLater(), so that a following host() of the same
        // sheet does not leave two items with the same names. With nothing hosted this does
        // nothing.
        delete hosted;
        hosted = nullptr;
    }

    // A missing item reads as "<missing>", which tells it apart in a failure message from an item
    // whose text is empty.
    QString text(const QString& name) { return item(name) ? item(name)->property("text").toString() : "<missing>"; }
    // isVisible() is also false when an ancestor is hidden. An item that was never created counts
    // as not visible, so a negative check covers both hidden and absent.
    bool visible(const QString& name) { return item(name) && item(name)->isVisible(); }
    // Clicks the item's centre, converted to scene coordinates. The assertion returns from this
    // helper only, so after a missing item the calling test records the failure and carries on.
    void click(const QString& name)
    {
        QQuickItem* it = item(name);
        ASSERT_TRUE(it) << name.toStdString();
        QTest::mouseClick(window(), Qt::LeftButton, {}, it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint());
        settle(200);
    }
    // Keys go to whatever has the focus. Characters pass through toLatin1(), so only Latin-1 text
    // can be typed this way.
    void keys(const QString& typed)
    {
        for (const QChar c : typed)
            QTest::keyClick(window(), c.toLatin1());
        settle(150);
    }
    // The click gives the field the focus first. Existing text is not cleared; a test that wants
    // to replace it selects all with Ctrl+A before calling keys().
    void type(const QString& name, const QString& typed)
    {
        click(name);
        keys(typed);
    }

    // Saved projects under two design systems, one without, and a template.
    void saveProjects()
    {
        // The browser test expects a group headed "northwind", the base name of this file.
        const QString css = home.root() + "/in/northwind.css";
        writeFile(css, "a { color: #0B6E4F } b { color: #F2A541 } c { color: #2E294E }");
        const std::optional<BrandKit> kit = BrandKitStore::importKit(css, BrandKitStore::defaultRoot());
        ASSERT_TRUE(kit);
        // Taken once, so that all ages count back from the same moment and texts such as "3 hours
        // ago" hold whenever the test runs.
        const qint64 at = QDateTime::currentSecsSinceEpoch();
        // `ago` is in seconds before now. An empty `page` means the manifest gets no page label at
        // all.
        struct Saved {
            const char* id;
            const char* name;
            qint64 ago;
            bool branded;
            bool isTemplate;
            const char* page;
        };
        // The mix covers the groups of the browser: two branded projects, one without a design
        // system, and a template that is branded as well. P2's 26 hours keep it out of "today" at
        // any time of day.
        const QList<Saved> saved = {
            {"P1", "Quarterly report — northern region with the long appendix", 3 * 3600, true, false, "A4 · portrait"},
            {"P2", "Board deck", 26 * 3600, true, false, "Presentation 16:9"},
            {"P3", "Loose notes", 3 * 86400, false, false, ""},
            {"T1", "Monthly newsletter", 9 * 86400, true, true, "US Letter · portrait"},
        };
        for (const Saved& s : saved) {
            QJsonObject manifest{{"name", s.name}, {"updatedAt", double(at - s.ago)}, {"isTemplate", s.isTemplate}};
            if (s.branded)
                manifest.insert("brandID", kit->id);
            if (*s.page)
                manifest.insert("pageLabel", s.page);
            const QString folder = StudioProjectStore::root() + "/" + s.id;
            writeFile(folder + "/manifest.json", QJsonDocument(manifest).toJson());
            // Two version files per project are what the browser shows as "v2".
            writeFile(folder + "/" + StudioProjectStore::versionFileName(1), "<p>1</p>");
            writeFile(folder + "/" + StudioProjectStore::versionFileName(2), "<p>2</p>");
        }
        // The folders are written straight to disk, so this comes after them; the list is then
        // expected to hold all four, the template included.
        studio().prepare();
        ASSERT_EQ(studio().projectList().size(), 4);
    }

    // A project with a rendered map and its recipe; returns the map's path.
    QString mapProject(const QString& layer, const QString& valueField)
    {
        // Pushing a version starts a project when there is none, and projectFolder() below needs
        // one. Later calls find it open, so several maps end up in the same project.
        if (!studio().projectID())
            studio().pushVersion("<p>Map</p>", "Built (v1).");
        // Relative to the project folder, for example "media/points-map.png"; this is the form
        // setMapStyling() is given.
        const QString rel = "media/" + layer + "-map.png";
        const QString png = studio().projectFolder() + "/" + rel;
        // Not a real picture, only a file in the right place.
        EXPECT_TRUE(writeFile(png, "png"));
        MapRecipe r;
        // No test here writes this file, and the Apply step relies on its absence.
        r.dataPath = home.root() + "/data/stations.csv";
        r.layer = layer;
        r.latField = "lat";
        r.lngField = "lng";
        r.valueField = valueField;
        r.width = 800;
        r.height = 500;
        r.style.gradient = "Viridis";
        // Only the points layer gets a label field, to go with the label controls the panel test
        // looks for there.
        r.style.labelField = layer == "points" ? "city" : "";
        // The recipe is written for the picture's path, and that is what makes the picture a map
        // that can be restyled.
        EXPECT_TRUE(r.write(png));
        return rel;
    }

    // A guarded pointer: it turns null if the window destroys the item first, so a later unhost()
    // cannot delete it twice.
    QPointer<QQuickItem> hosted;
};

} // namespace

TEST_F(StudioStartScreensTest, StartSheetChoosesAndBrowses)
{
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openOnScreen("find", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        // Before host(), so the chooser already has four projects to count when it appears.
        saveProjects();
        QQuickItem* sheet = host("StudioStartSheet { anchors.centerIn: parent; studio: parent.studio }");
        ASSERT_TRUE(sheet);
        QObject* start = item("studioStartSheet");
        ASSERT_TRUE(start);
        // The signal is named as a string because the sheet is a QML type with no C++ class to
        // take a member pointer from.
        QSignalSpy closes(start, SIGNAL(close()));

        EXPECT_EQ(text("startTitle"), "Studio");
        EXPECT_EQ(text("openExistingCardSubtitle"), "4 saved projects");
        EXPECT_FALSE(visible("startBack"));
        shots(w, "studio-start-chooser-" + scheme);

        click("openExistingCard");
        EXPECT_EQ(text("startTitle"), "Open a project");
        ASSERT_TRUE(visible("projectList"));
        EXPECT_TRUE(visible("groupHeader:Templates"));
        EXPECT_TRUE(visible("groupHeader:northwind"));
        EXPECT_TRUE(visible("groupHeader:No design system"));
        // Version, page and age in turn: 3 * 3600 seconds become "3 hours ago". P3 has no page
        // label, so that part disappears together with its separator.
        EXPECT_EQ(text("projectMeta:P1"), "v2 · A4 · portrait · 3 hours ago");
        EXPECT_EQ(text("projectMeta:P3"), "v2 · 3 days ago");
        shots(w, "studio-start-browser-" + scheme);

        // The query and the period survive the way back and forth.
        type("projectSearch", "  board ");
        // "  board " finds "Board deck": the spaces around the query and the case do not count in
        // matching, though the field keeps the text as typed.
        EXPECT_TRUE(visible("projectRow:P2"));
        EXPECT_FALSE(visible("projectRow:P1"));
        // Query and period apply together. P2 matches the query but is 26 hours old, so nothing is
        // left.
        click("period:today");
        EXPECT_TRUE(visible("projectsEmpty"));
        EXPECT_EQ(text("projectsEmptyText"), "No projects match “  board ”");
        shots(w, "studio-start-browser-empty-" + scheme);
        click("startBack");
        click("openExistingCard");
        EXPECT_EQ(text("projectSearch"), "  board ");
        EXPECT_EQ(start->property("dateFilter").toString(), "today");
        // Widening the period brings P2 back under the same query, and its row is needed for the
        // click further down.
        click("period:all");
        EXPECT_TRUE(visible("projectRow:P2"));

        // Escape closes from the browser without asking for a new document.
        QTest::keyClick(window(), Qt::Key_Escape);
        // The host does not react to close(), so the sheet stays up and the same spy goes on to
        // count the row's close as the second.
        EXPECT_EQ(closes.size(), 1);
        EXPECT_FALSE(start->property("startNew").toBool());

        // A row opens its project and closes the sheet.
        click("projectRow:P2");
        EXPECT_EQ(closes.size(), 2);
        EXPECT_EQ(studio().projectID(), QStringLiteral("P2"));
        unhost();

        // "Start new" records the wish and closes.
        host("StudioStartSheet { anchors.centerIn: parent; studio: parent.studio }");
        start = item("studioStartSheet");
        // The first spy watched the sheet just deleted, so the new one needs its own.
        QSignalSpy again(start, SIGNAL(close()));
        // Browsing and query live in the sheet, not in the studio, so a newly hosted sheet starts
        // at the chooser with nothing typed.
        EXPECT_FALSE(start->property("browsing").toBool());
        EXPECT_EQ(start->property("query").toString(), "");
        click("startNewCard");
        EXPECT_TRUE(start->property("startNew").toBool());
        EXPECT_EQ(again.size(), 1);
        unhost();
        // Checked after unhost(), so that QML complaints made while the sheet is taken down can be
        // counted too.
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        // The engine goes while `state` still exists, because the QML reads it through AppState.
        engine.reset();
        stop();
    }
}

// Covers the wording at the edges: "0 saved projects", then the singular for one. Nothing is saved
// beforehand.
TEST_F(StudioStartScreensTest, StartSheetWithOneOrNoProject)
{
    QQuickWindow* w = openOnScreen("find", "light");
    ASSERT_TRUE(w);
    host("StudioStartSheet { anchors.centerIn: parent; studio: parent.studio }");
    EXPECT_EQ(text("openExistingCardSubtitle"), "0 saved projects");
    click("openExistingCard");
    // With no query typed the empty list speaks of the period instead of quoting a search.
    EXPECT_EQ(text("projectsEmptyText"), "No projects in this period");
    shots(w, "studio-start-browser-none-light");
    // Saved while the sheet is open: the chooser must show the new count without being hosted
    // again.
    studio().pushVersion("<p>1</p>", "Built (v1).");
    click("startBack");
    EXPECT_EQ(text("openExistingCardSubtitle"), "1 saved project");
    unhost();
}

TEST_F(StudioStartScreensTest, NewDocumentSheetPicksThePage)
{
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openOnScreen("find", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        host("StudioNewDocumentSheet { anchors.centerIn: parent; studio: parent.studio }");
        QObject* sheet = item("studioNewDocumentSheet");
        ASSERT_TRUE(sheet);
        QSignalSpy closes(sheet, SIGNAL(close()));

        // Millimetres become pixels at 96 to the inch: 210 / 25.4 × 96 is 793.7, shown as 794, and
        // 297 gives 1122.5, shown as 1123.
        EXPECT_EQ(text("sizeLineText"), "A4 · portrait  ·  794 × 1123 px");
        EXPECT_FALSE(visible("customFields"));
        shots(w, "studio-new-document-" + scheme);

        click("format:slide169");
        EXPECT_EQ(text("sizeLineText"), "Presentation 16:9  ·  1280 × 720 px");
        // Portrait swaps the slide's sides, 1280 × 720 to 720 × 1280, and adds "vertical" to its
        // label.
        click("portraitChip");
        EXPECT_EQ(text("sizeLineText"), "Presentation 16:9 · vertical  ·  720 × 1280 px");
        click("landscapeChip");
        shots(w, "studio-new-document-landscape-" + scheme);

        click("format:custom");
        ASSERT_TRUE(visible("customFields"));
        // A custom page takes its shape from the two numbers, so the orientation is dimmed and
        // takes no input.
        EXPECT_LT(item("orientationToggle")->opacity(), 0.5);
        EXPECT_FALSE(item("orientationToggle")->isEnabled());
        EXPECT_EQ(text("sizeLineText"), "Custom 210 × 297 mm  ·  794 × 1123 px");
        // An invalid size hides the size line and turns Create off.
        click("dimensionW");
        // Selects the old width so that the digits replace it instead of joining it.
        QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
        keys("21");
        EXPECT_FALSE(visible("sizeLine"));
        EXPECT_TRUE(item("newDocCreate")->property("disabled").toBool());
        shots(w, "studio-new-document-custom-invalid-" + scheme);
        // Changing the unit keeps the numbers, so the width is now 21 px, still no valid page. The
        // height stays 297, which is why the line below ends up as 1200 × 297 px.
        click("unit:px");
        QTest::keyClick(window(), Qt::Key_Return); // nothing: no page
        EXPECT_EQ(closes.size(), 0);
        click("dimensionW");
        QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
        keys("1200");
        EXPECT_EQ(text("sizeLineText"), "Custom 1200 × 297 px  ·  1200 × 297 px");
        shots(w, "studio-new-document-custom-" + scheme);

        // The spaces around the name are typed on purpose: the document is expected to be called
        // "Field notes".
        type("newDocName", "  Field notes ");
        click("newDocCreate");
        EXPECT_EQ(closes.size(), 1);
        EXPECT_EQ(studio().docName(), "Field notes");
        // Asserted because the next line dereferences the page.
        ASSERT_TRUE(studio().page());
        EXPECT_EQ(studio().page()->label, "Custom 1200 × 297 px");
        unhost();

        // Cancel closes and changes nothing.
        host("StudioNewDocumentSheet { anchors.centerIn: parent; studio: parent.studio }");
        QSignalSpy cancels(item("studioNewDocumentSheet"), SIGNAL(close()));
        // A3 is chosen in the sheet only. The page set by Create above must still be the studio's
        // page after Cancel.
        click("format:a3");
        click("newDocCancel");
        EXPECT_EQ(cancels.size(), 1);
        EXPECT_EQ(studio().page()->label, "Custom 1200 × 297 px");
        unhost();
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

// To the keys the orientation and the page size are one stop each, the one
// chosen; the arrows choose the one before or after, round the ends, Home
// and End the first and the last, and take the keys with them, ringed.
TEST_F(StudioStartScreensTest, TheNewDocumentSheetsChoicesAreOneStopEachThatTheArrowsChoose)
{
    QAccessible::setActive(true);
    for (const QString& scheme : kSchemes) {
        SCOPED_TRACE(scheme.toStdString());
        QQuickWindow* w = openOnScreen("find", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        host("StudioNewDocumentSheet { anchors.centerIn: parent; studio: parent.studio }");
        ASSERT_TRUE(item("newDocName"));
        // Focus arrives as if by Tab, and the name field is the stop just before the orientation,
        // so the first step's Tab lands on the portrait chip.
        item("newDocName")->forceActiveFocus(Qt::TabFocusReason);
        settle(150);
        const auto chosen = [&](const QString& name) { return item(name) && item(name)->property("checked").toBool(); };

        // The rows run in order and each starts where the last one ended, so adding or moving one
        // changes those after it. Tabbing into the sizes chooses nothing new, so A4 stays
        // landscape there; the next arrow does choose, and A3 comes up as portrait. Right from
        // Custom wraps to A4, and Left from A4 wraps back.
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers mods;
            const char* keys; // where the keys are after it, ringed and chosen
            const char* size; // the size line's first words
        } steps[] = {
            {Qt::Key_Tab, Qt::NoModifier, "portraitChip", "A4 · portrait"},
            {Qt::Key_Right, Qt::NoModifier, "landscapeChip", "A4 · landscape"},
            {Qt::Key_Right, Qt::NoModifier, "portraitChip", "A4 · portrait"},
            {Qt::Key_Up, Qt::NoModifier, "landscapeChip", "A4 · landscape"},
            {Qt::Key_Tab, Qt::NoModifier, "format:a4", "A4 · landscape"},
            // (A paper size chosen is upright, as a click chooses it.)
            {Qt::Key_Right, Qt::NoModifier, "format:a3", "A3 · portrait"},
            {Qt::Key_Down, Qt::NoModifier, "format:a5", "A5 · portrait"},
            {Qt::Key_Left, Qt::NoModifier, "format:a3", "A3 · portrait"},
            {Qt::Key_End, Qt::NoModifier, "format:custom", "Custom"},
            {Qt::Key_Right, Qt::NoModifier, "format:a4", "A4 · portrait"},
            {Qt::Key_Left, Qt::NoModifier, "format:custom", "Custom"},
            {Qt::Key_Home, Qt::NoModifier, "format:a4", "A4 · portrait"},
            {Qt::Key_Down, Qt::NoModifier, "format:a3", "A3 · portrait"},
            // Back out and in again: the stop is the chosen one.
            {Qt::Key_Tab, Qt::ShiftModifier, "portraitChip", "A3 · portrait"},
            {Qt::Key_Tab, Qt::NoModifier, "format:a3", "A3 · portrait"},
        };
        for (const auto& s : steps) {
            SCOPED_TRACE(QKeySequence(s.key | s.mods).toString().toStdString() + " to " + s.keys);
            pressKey(s.key, s.mods);
            EXPECT_EQ(keysOn(), s.keys);
            EXPECT_TRUE(keysRinged());
            EXPECT_TRUE(chosen(s.keys));
            // Only the beginning is compared, since the pixel size follows the label.
            EXPECT_TRUE(text("sizeLineText").startsWith(s.size)) << text("sizeLineText").toStdString();
        }
        // Past the sizes Tab leaves them: no other size is a stop.
        pressKey(Qt::Key_Tab);
        EXPECT_FALSE(keysOn().startsWith("format:")) << keysOn().toStdString();
        shots(w, "studio-new-document-keys-" + scheme);
        unhost();
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

// One panel stays hosted throughout and is moved from picture to picture by changing the studio's
// mapStyling alone.
TEST_F(StudioStartScreensTest, MapStylePanelFollowsTheLayer)
{
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openOnScreen("find", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        const QString points = mapProject("points", "");
        const QString arcs = mapProject("arcs", "trips");
        const QString hex = mapProject("h3", "count");
        // Set before host(), so the panel opens on a map that has a recipe.
        studio().setMapStyling(points);
        // `rel` is bound to the studio, so setMapStyling() switches the panel by itself; no map
        // chosen becomes an empty string.
        host("StudioMapStylePanel { anchors.right: parent.right; height: parent.height; studio: parent.studio;"
             " rel: studio.mapStyling === null ? \"\" : studio.mapStyling }");
        QObject* panel = item("studioMapStylePanel");
        ASSERT_TRUE(panel);

        EXPECT_EQ(text("mapStyleFile"), "points-map.png");
        EXPECT_TRUE(visible("mapStyleControls"));
        EXPECT_FALSE(visible("mapStyleNoRecipe"));
        EXPECT_TRUE(visible("labelsSection"));
        EXPECT_FALSE(visible("hexCellsSection"));
        // This recipe was given an empty value field, so there is nothing to size by.
        EXPECT_FALSE(visible("sizeByValue"));
        EXPECT_TRUE(visible("slider:Radius"));
        EXPECT_TRUE(visible("labelColor"));
        EXPECT_TRUE(visible("gradient:viridis:1"));
        shots(w, "studio-map-style-points-" + scheme);

        studio().setMapStyling(arcs);
        settle(200);
        EXPECT_TRUE(visible("slider:Base width"));
        // The caption takes the recipe's value field, "trips".
        EXPECT_EQ(text("sizeByValue"), "Size by trips");
        EXPECT_FALSE(visible("labelsSection"));

        studio().setMapStyling(hex);
        settle(200);
        EXPECT_TRUE(visible("hexCellsSection"));
        // mapProject() sets neither relief nor coverage, so these are the style's defaults.
        EXPECT_EQ(text("value:3D relief"), "flat");
        EXPECT_EQ(text("value:Coverage"), "100%");
        EXPECT_FALSE(visible("slider:Radius"));
        shots(w, "studio-map-style-h3-" + scheme);

        // The recipe's data file is not there: Apply ends with the toast and
        // can be pressed again.
        click("mapStyleApply");
        // The outcome does not come with the click, so the test waits for the toast. Until there
        // is one the optional is empty and compares unequal.
        EXPECT_TRUE(waitUntil([&] {
            return state->shell()->toastMsg() == std::optional<QString>("Couldn't restyle the map — is the source data still on disk?");
        }));
        settle(100);
        EXPECT_TRUE(item("mapStyleApply")->isEnabled());

        // A picture without a recipe only explains.
        writeFile(studio().projectFolder() + "/media/photo.png", "png");
        studio().setMapStyling(QStringLiteral("media/photo.png"));
        settle(200);
        EXPECT_TRUE(visible("mapStyleNoRecipe"));
        EXPECT_FALSE(visible("mapStyleControls"));
        EXPECT_FALSE(visible("mapStyleApply"));
        shots(w, "studio-map-style-no-recipe-" + scheme);

        click("mapStyleClose");
        // Closing empties mapStyling while the panel is still hosted, so the null branch of the
        // `rel` binding runs before the QML problems are checked.
        EXPECT_FALSE(studio().mapStyling().has_value());
        unhost();
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}
