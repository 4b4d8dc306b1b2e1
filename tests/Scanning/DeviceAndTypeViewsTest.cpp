// The views of camera import and of the "New type group" sheet, loaded from
// the QML module with a real state object behind them.
#include "Model/Scanning/DeviceWatcher.h"
#include "Model/Shell/ShellKit.h"
#include "tests/AppState/AppStateFixture.h"
#include "tests/support/QmlModule.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

namespace {

// Every item named `name` below `from`, in tree order.
QList<QQuickItem*> itemsNamed(QQuickItem* from, const QString& name)
{
    QList<QQuickItem*> out;
    // A null start gives an empty list, so a lookup below a missing item simply finds nothing.
    if (!from)
        return out;
    // The start item is itself a possible match, and it goes into the list before its descendants.
    if (from->objectName() == name)
        out << from;
    // childItems() follows the visual tree; an object that is a QObject child but has no visual
    // parent here is not found.
    for (QQuickItem* c : from->childItems())
        out << itemsNamed(c, name);
    return out;
}

} // namespace

// Holds one QML engine and one root item for a test. A test starts the state object, passes it to
// make() with a snippet of QML, then changes the state or the item's properties and reads the
// other side back.
class DeviceAndTypeViewsTest : public AppStateTest {
protected:
    // Makes `qml` (over the Sources module's views) with `s` as the state object.
    QQuickItem* make(AppState& s, const QByteArray& qml)
    {
        engine = std::make_unique<QQmlEngine>();
        useKorvaneModules(*engine);
        // Set before the component is created, because the bindings of the views are evaluated
        // during create() and already need the state object.
        AppState::setQmlInstance(&s);
        QQmlComponent component(engine.get());
        // QML wants its imports ahead of the root object, so the module import is put in front and
        // the snippet can go on with imports of its own. The URL only names the source; the text
        // comes from `qml`.
        component.setData("import Korvane.Sources\n" + qml, QUrl::fromLocalFile(home.root() + "/TestHost.qml"));
        std::unique_ptr<QObject> made(component.create());
        // ASSERT_TRUE can't be used in a function that returns a value, so a failure is recorded
        // here and the caller asserts on the returned pointer.
        EXPECT_TRUE(made) << component.errorString().toStdString();
        view.reset(qobject_cast<QQuickItem*>(made.release()));
        return view.get();
    }

    void TearDown() override
    {
        // The item goes before the engine that runs its bindings, and both go before the base
        // teardown, since the views are bound to the state object the base class provides.
        view.reset();
        engine.reset();
        AppStateTest::TearDown();
    }

    // Declared ahead of `view`, so that plain member destruction also removes the item first.
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickItem> view;
};

TEST_F(DeviceAndTypeViewsTest, AddTypeSheetPreviewsChipsAndShowsWhyAGroupIsRefused)
{
    AppState& s = start();
    // The sheet asks to be closed through a signal. The host merely counts these requests, which
    // makes a refused save (count unchanged) distinct from an accepted one.
    QQuickItem* sheet = make(s, "import QtQuick\nAddTypeSheet { property int closes: 0; onCloseRequested: closes++ }\n");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->property("hex").toString(), "1FE6B5") << "Aurora, the first swatch, is chosen";
    EXPECT_EQ(itemsNamed(sheet, "swatch:Aurora").value(0)->property("chosen").toBool(), true);

    // Three chips come out of this text: the empty piece between the two commas is dropped,
    // ".IPYNB" is lower-cased, and each chip shows one leading dot whether or not it was typed.
    sheet->setProperty("extsRaw", ".IPYNB,, parquet\tgeojson");
    QStringList chips;
    for (QQuickItem* chip : itemsNamed(sheet, "extChip"))
        chips << chip->property("text").toString();
    EXPECT_EQ(chips, (QStringList{".ipynb", ".parquet", ".geojson"}));

    // The name is checked first; the text stays as typed and the sheet open.
    QMetaObject::invokeMethod(sheet, "save");
    EXPECT_EQ(sheet->property("error").toString(), "Name can't be empty.");
    EXPECT_EQ(sheet->property("extsRaw").toString(), ".IPYNB,, parquet\tgeojson");
    EXPECT_EQ(sheet->property("closes").toInt(), 0);

    // Only the name was missing, so the extensions typed earlier are used for this save. The name
    // is stored without its outer spaces.
    sheet->setProperty("name", "  Notebooks  ");
    sheet->setProperty("hex", "5ABFFF");
    QMetaObject::invokeMethod(sheet, "save");
    EXPECT_EQ(sheet->property("closes").toInt(), 1);
    ASSERT_EQ(s.sources()->customGroups().size(), 1);
    EXPECT_EQ(s.sources()->customGroups().first().name, "Notebooks");
    EXPECT_EQ(s.sources()->customGroups().first().colorHex, "5ABFFF");
    // The stored extensions have no dot, unlike the chips.
    EXPECT_EQ(s.sources()->customGroups().first().exts, (QStringList{"ipynb", "parquet", "geojson"}));

    // Nothing acted on the close request, so the same sheet can be used again. The name differs
    // from the stored one just in case, and `closes` has to stay at 1.
    sheet->setProperty("name", "NOTEBOOKS");
    QMetaObject::invokeMethod(sheet, "save");
    EXPECT_EQ(sheet->property("error").toString(), "A type group with that name already exists.");
    EXPECT_EQ(sheet->property("closes").toInt(), 1);
}

TEST_F(DeviceAndTypeViewsTest, DevicesSectionListsDevicesAndDisablesImportWhileOneRuns)
{
    AppState& s = start();
    QQuickItem* section = make(s, "import QtQuick\nDeviceImportSection { width: 800 }\n");
    ASSERT_TRUE(section);
    EXPECT_FALSE(section->isVisible()) << "nothing while no device is connected";

    DeviceWatcher& dw = s.deviceWatcher();
    // Hands the watcher a detection result directly, so no hardware is needed. The fields are id,
    // name, model and port.
    dw.applyDetected({{"usb-1", "Pixel 8", "MTP Device", "usb:001,004"}});
    EXPECT_TRUE(section->isVisible());
    ASSERT_EQ(itemsNamed(section, "deviceName").size(), 1);
    EXPECT_EQ(itemsNamed(section, "deviceName").first()->property("text").toString(), "Pixel 8");
    QQuickItem* button = itemsNamed(section, "deviceImportButton").value(0);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->property("title").toString(), "Import…");

    // An import of a device that cannot be opened runs briefly; while it
    // runs the button is disabled.
    dw.reveal = [](const QString&) {};
    bool ended = false;
    QObject::connect(&dw, &DeviceWatcher::importEnded, [&] { ended = true; });
    dw.importMedia(dw.devices().first(), home.root() + "/In");
    // Checked straight after importMedia() without waiting, so the button has to change within
    // that call.
    EXPECT_EQ(button->property("title").toString(), "Importing…");
    EXPECT_TRUE(button->property("disabled").toBool());
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_EQ(button->property("title").toString(), "Import…");
}

TEST_F(DeviceAndTypeViewsTest, ProgressSheetAndPillFollowTheImport)
{
    AppState& s = start();
    // Both views share one host and follow the same watcher, so each step below can check that one
    // gives way to the other.
    QQuickItem* host = make(s, "import QtQuick\nItem { width: 800; height: 600\n"
                               "  DeviceImportProgress { anchors.fill: parent }\n"
                               "  DeviceImportPill { anchors.fill: parent } }\n");
    ASSERT_TRUE(host);
    QQuickItem* sheet = itemsNamed(host, "deviceImportProgress").value(0);
    QQuickItem* pill = itemsNamed(host, "deviceImportPill").value(0);
    ASSERT_TRUE(sheet && pill);
    auto pillShown = [&] { return pill->property("shown").toBool(); };
    // Looks the item up again on each call, so it returns the text of that moment.
    auto text = [&](const QString& name) { return itemsNamed(sheet, name).value(0)->property("text").toString(); };
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(pillShown());

    DeviceWatcher& dw = s.deviceWatcher();
    dw.reveal = [](const QString&) {};
    // No driver exists for this model, so the import ends by itself soon after it starts; until
    // then its total stays unknown.
    dw.applyDetected({{"cam", "Cam", "No Such Camera", "usb:009,009"}});
    bool ended = false;
    QObject::connect(&dw, &DeviceWatcher::importEnded, [&] { ended = true; });
    dw.importMedia(dw.devices().first(), home.root() + "/In");
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(pillShown());
    EXPECT_EQ(text("importDeviceName"), "Importing from Cam");
    EXPECT_EQ(text("importStatus"), "Connecting to Cam…");
    EXPECT_FALSE(itemsNamed(sheet, "importCounter").value(0)->isVisible()) << "no counter before the total is known";
    // An invalid variant stands for "no fraction yet", which differs from a progress of 0.
    EXPECT_FALSE(itemsNamed(sheet, "importLoader").value(0)->property("progress").isValid());
    EXPECT_EQ(itemsNamed(pill, "importPillCount").value(0)->property("text").toString(), "working…");

    // The Hide button leaves the pill; expanding the pill brings the sheet back.
    QMetaObject::invokeMethod(itemsNamed(sheet, "hideImportButton").value(0), "clicked");
    // Hiding changes what is shown; the import itself goes on.
    EXPECT_TRUE(dw.importing());
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(pillShown());
    dw.setImportMinimized(false);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(pillShown());

    // Both views have to disappear at the end, whichever of them was showing.
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(pillShown());
}
