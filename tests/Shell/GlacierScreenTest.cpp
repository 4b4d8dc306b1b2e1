// The Glacier page inside the main window over real cold storage: files
// compressed into the Glacier register, a temporary drive cold-archived unit
// by unit with the real tar and zstd, and a folder archived into the local
// Glacier folder. The figures and rows, the volume groups opening and
// closing, a whole-archive restore as the page shows it, removing a stored
// file (asked first), the browse sheet filtering and restoring one entry,
// the Glacierize tree during a run, and the snowfall. Light and dark, wide
// and narrow; set KORVANE_SHOTS_DIR to keep the screenshots.
#include "tests/Shell/ShellWindowFixture.h"
#include "tests/support/TempHome.h"

#include "Model/Collections/PromptHost.h"
#include "Model/Drive/DriveArchives.h"
#include "Model/Drive/DriveGlacierRun.h"
#include "Model/Drive/GlacierFolders.h"
#include "Model/Drive/GlacierPlan.h"
#include "Model/Drive/KorvaneArchive.h"
#include "Model/Models/Format.h"
#include "tests/support/PinnedLocale.h"

#include <QAccessible>
#include <QFile>
#include <QFileInfo>
#include <QQmlComponent>
#include <QThreadPool>
#include <QTest>

namespace {

// Builds real archives and stored files in a temporary home, opens the Glacier page over them in
// the main window, and checks the page through its items' object names. The make helpers run
// before the window opens; openPage() then lets the page's own refreshes finish before it hands
// over the drive rows. Some tests click and answer prompts, others set the drive state directly
// with no run behind it. Where a test repeats for each scheme, a pass ends by dropping the engine
// and then stopping the state, while the files on disk carry over.
const Compressor::Toolbox kTools{{QStringLiteral("/usr/bin"), QStringLiteral("/bin")}};

// Creates the parent folders as needed and replaces a file that is already there. Gives false when
// the file cannot be opened or when fewer bytes than asked were taken.
bool write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The same arguments give the same bytes, so a test can rebuild a file's content later to compare
// it with a restored copy. The day runs from 1 to 9 and starts over, which keeps each line the
// same length for one tag.
QByteArray ledger(int lines, const QByteArray& tag)
{
    QByteArray b;
    for (int i = 0; i < lines; ++i)
        b += "2026-01-0" + QByteArray::number(i % 9 + 1) + "," + tag + ",12.40\n";
    return b;
}

} // namespace

class GlacierScreenTest : public ShellWindowTest {
protected:
    DriveState& drives() { return *state->drives(); }

    // A missing item gives a text of its own, so a comparison fails with a readable message
    // instead of a null pointer being followed.
    QString text(const QString& name) { return item(name) ? item(name)->property("text").toString() : "<missing>"; }
    // Visible here includes the item's ancestors. False can mean either hidden or not there at
    // all; tests that need to know a row doesn't exist check item() itself.
    bool shown(const QString& name) { return item(name) && item(name)->isVisible(); }
    // False for a missing item too, so expecting false here doesn't prove that the button exists.
    bool disabled(const QString& name) { return item(name) && item(name)->property("disabled").toBool(); }

    void click(QQuickItem* it)
    {
        ASSERT_TRUE(it);
        QTest::mouseClick(window(), Qt::LeftButton, {}, it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint());
        settle(250);
    }
    void click(const QString& name)
    {
        QQuickItem* it = item(name);
        ASSERT_TRUE(it) << name.toStdString();
        click(it);
    }
    // The item named `name` inside the item named `within`.
    QQuickItem* inside(const QString& within, const QString& name) { return findItem(item(within), name); }
    // What a screen reader hears of `it` (its pointer area, for a row the
    // click of which is a pointer area over it).
    static QString spoken(QQuickItem* it, QAccessible::Text text = QAccessible::Name)
    {
        QAccessible::setActive(true);
        const auto said = [](QQuickItem* of, QAccessible::Text t) {
            QAccessibleInterface* iface = of ? QAccessible::queryAccessibleInterface(of) : nullptr;
            return iface ? iface->text(t) : QString();
        };
        if (!said(it, QAccessible::Name).isEmpty())
            return said(it, text);
        for (QQuickItem* c : it ? it->childItems() : QList<QQuickItem*>{})
            if (c->inherits("QQuickMouseArea"))
                return said(c, text);
        return "<none>";
    }

    QString drive() const { return home.root() + QStringLiteral("/media/Backup"); }
    QString travel() const { return home.root() + QStringLiteral("/media/Travel"); }

    // The drive "Backup" cold-archived by a real run: its root's loose files,
    // a split "Photos" (its loose files, 2019 and 2020) and "Documents" whole.
    void makeDrive()
    {
        ASSERT_TRUE(write(drive() + "/notes.txt", ledger(200, "root")));
        ASSERT_TRUE(write(drive() + "/todo.txt", "buy milk\n"));
        for (int i = 0; i < 11; ++i)
            ASSERT_TRUE(write(drive() + QString("/Photos/caption-%1.txt").arg(i), ledger(50, "photo")));
        ASSERT_TRUE(write(drive() + "/Photos/2019/trip.txt", ledger(300, "trip")));
        ASSERT_TRUE(write(drive() + "/Photos/2020/home.txt", ledger(300, "home")));
        ASSERT_TRUE(write(drive() + "/Documents/Reports/Q3.pdf.txt", ledger(100, "q3")));
        ASSERT_TRUE(write(drive() + "/Documents/Reports/Q3.docx.txt", ledger(100, "q3d")));
        // The number is padded to two digits, so the files run from letter-00 to letter-39 and the
        // filter "letter-0" finds exactly ten. The tag inside the file isn't padded: letter-07.txt
        // holds lines tagged "letter7".
        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE(write(drive() + QString("/Documents/Letters/letter-%1.txt").arg(i, 2, 10, QChar('0')),
                              ledger(20, "letter" + QByteArray::number(i))));
        DriveGlacierRun::Hooks hooks;
        // Deletes outright in place of moving to the Trash, so the run leaves nothing outside the
        // temporary folders. The result tells the run whether the original is gone.
        hooks.trash = [](const QString& p) {
            return QFileInfo(p).isDir() ? QDir(p).removeRecursively() : QFile::remove(p);
        };
        const DriveGlacierRun::Result r = DriveGlacierRun::run(drive(), kTools, hooks);
        ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        // Five units: the root's loose files, Documents, the loose files of Photos, 2019 and 2020.
        // The page test counts on the same five archives.
        ASSERT_EQ(r.done, 5);
        // A second drive with one archive of its own.
        ASSERT_TRUE(write(home.root() + "/src/Trip/day1.txt", ledger(100, "day1")));
        ASSERT_TRUE(QDir().mkpath(travel()));
        // This archive lies at the top of its drive, whereas the run put those of Backup into a
        // folder of their own. openPage() scans the two places accordingly.
        ASSERT_TRUE(KorvaneArchive::archiveItems(home.root() + "/src", {"Trip"}, travel() + "/Trip.tar.zst", kTools));
    }

    // A folder archived into the application's own Glacier folder.
    void makeLocal()
    {
        ASSERT_TRUE(write(home.home() + "/Projects/Tax 2019/receipts.txt", ledger(100, "tax")));
        ASSERT_TRUE(QDir().mkpath(GlacierFolders::glacierDir()));
        ASSERT_TRUE(KorvaneArchive::archiveItems(home.home() + "/Projects", {"Tax 2019"},
                                                 GlacierFolders::glacierDir() + "/Tax 2019.tar.zst", kTools));
    }

    // Files compressed into the Glacier store and registered there (two
    // unless told).
    void makeRegister(const QStringList& names = {"ledger-2025.csv", "quarterly-sales-by-region-2026.csv"})
    {
        for (const QString& name : names) {
            const QString path = home.home() + "/Documents/" + name;
            ASSERT_TRUE(write(path, ledger(3000, name.toUtf8())));
            const std::optional<QString> copy = Compressor::compress(path, Compressor::Codec::zstd, kTools);
            ASSERT_TRUE(copy);
            const QString stored = GlacierFolders::glacierDir() + "/" + QFileInfo(*copy).fileName();
            ASSERT_TRUE(QDir().mkpath(GlacierFolders::glacierDir()));
            ASSERT_TRUE(QFile::rename(*copy, stored));
            const qint64 orig = QFileInfo(path).size();
            ASSERT_TRUE(QFile::remove(path));
            openStore().addGlacier(path, stored, "Zstd", name, "csv", orig, QFileInfo(stored).size());
        }
    }

    // Opens the page and waits for its own refreshes; then lists the drive
    // archives as the scan would find them on mounted drives.
    QQuickWindow* openPage(const QString& scheme, bool withDrives = true)
    {
        QQuickWindow* w = openOnScreen("glacier", scheme);
        if (!w)
            return nullptr;
        // The page's own refreshes publish first.
        QThreadPool::globalInstance()->waitForDone(20000);
        settle(200);
        // Without drives, the list stays as the page's own refresh left it, which is what the
        // empty page and the capped browse sheet are tested on.
        if (withDrives) {
            QList<DriveArchive> rows = DriveArchives::scanFolder(GlacierFolders::glacierDir(), "Glacier Archive", true, 200);
            rows += DriveArchives::scanFolder(drive() + "/Vesperin Glacier", "Backup", false, 200);
            rows += DriveArchives::scanFolder(travel(), "Travel", false, 200);
            // Replaces the whole list, local archives included, which is why those are scanned
            // again above. Done before the page's refresh had published, these rows could be
            // overwritten by it.
            drives().driveArchives()->setRows(rows);
            settle(200);
        }
        return w;
    }

    // The name is the archive's file name as the run wrote it, ending included, since the state
    // identifies a running restore by its full path.
    QString archivePath(const QString& name) const { return drive() + "/Vesperin Glacier/" + name; }

    // A component of the Drive module shown over the window's content.
    QQuickItem* overlay(const QByteArray& qml, QRectF where)
    {
        QQmlComponent component(engine.get());
        // The two imports are put in front, so a caller passes only the element, or more imports
        // followed by the element. The URL gives the component a base address; no such file has to
        // exist.
        component.setData("import QtQuick\nimport Korvane.Drive\n" + qml,
                          QUrl::fromLocalFile(home.root() + "/TestHost.qml"));
        auto* it = qobject_cast<QQuickItem*>(component.create());
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. The null result is left for the caller to check.
        EXPECT_TRUE(it) << component.errorString().toStdString();
        if (!it)
            return nullptr;
        // The first parent owns the object, the second places it in the scene; with only the
        // first, it would never be drawn. A test may still delete the item sooner, which takes it
        // out of both.
        it->setParent(window()->contentItem());
        it->setParentItem(window()->contentItem());
        it->setZ(80);
        it->setPosition(where.topLeft());
        it->setSize(where.size());
        return it;
    }

    // Lives as long as the fixture, since the checks compare formatted numbers such as "2,500" and
    // "1.3 MB".
    PinnedLocale locale;
};

TEST_F(GlacierScreenTest, EmptyPageShowsZeroFiguresAndNoArchives)
{
    QQuickWindow* w = openPage("light", false);
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    ASSERT_TRUE(shown("glacierScreen"));
    EXPECT_EQ(item("glacierMetric0")->property("v").toString(), "0");
    // With nothing stored there is no saving to state, so the figure is a dash and not a zero
    // size.
    EXPECT_EQ(item("glacierMetric1")->property("v").toString(), "—");
    EXPECT_EQ(item("glacierMetric2")->property("v").toString(), "Anytime");
    EXPECT_EQ(item("glacierSection")->property("count").toString(), "0 files");
    EXPECT_TRUE(shown("glacierEmpty"));
    EXPECT_TRUE(text("glacierEmpty").startsWith("Empty. Compress files and choose “Move to Glacier Archive”"));
    EXPECT_FALSE(shown("archivesSection"));
    shots(w, "glacier-empty-light");
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(GlacierScreenTest, PageListsStoredFilesAndArchivesGroupedByVolume)
{
    makeRegister();
    makeDrive();
    makeLocal();
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openPage(scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        // The page's own refresh found the local folder's archive.
        ASSERT_TRUE(waitUntil([&] { return state->compression()->glacierCount() == 2; }));
        settle(200);

        const qint64 orig = state->compression()->glacierOrigBytes(), comp = state->compression()->glacierCompBytes();
        EXPECT_GT(orig, comp);
        EXPECT_EQ(item("glacierMetric0")->property("v").toString(), "2");
        EXPECT_EQ(item("glacierMetric1")->property("v").toString(), byteSizeText(orig - comp));
        EXPECT_EQ(item("glacierSection")->property("count").toString(), "2 files");
        EXPECT_FALSE(shown("glacierEmpty"));
        ASSERT_TRUE(shown("glacierItem:ledger-2025.csv"));
        EXPECT_EQ(inside("glacierItem:ledger-2025.csv", "glacierItemSizes")->property("text").toString().count("→"), 1);

        // Backup's five archives behind one group row; the lone archives of
        // the local folder and of Travel as rows of their own, by volume.
        ASSERT_TRUE(shown("archivesSection"));
        ASSERT_TRUE(shown("archiveGroup:Backup"));
        EXPECT_EQ(inside("archiveGroup:Backup", "archiveGroupToggle")->property("text").toString(), "Show 5");
        EXPECT_EQ(inside("archiveGroup:Backup", "archiveGroupChevron")->property("name").toString(), "chevron.right");
        EXPECT_TRUE(inside("archiveGroup:Backup", "archiveGroupLine")->property("text").toString().startsWith("5 archives · "));
        EXPECT_TRUE(shown("archive:Tax 2019.tar.zst"));
        EXPECT_TRUE(shown("archive:Trip.tar.zst"));
        EXPECT_FALSE(item("archive:Documents.tar.zst"));
        EXPECT_LT(item("archiveGroup:Backup")->mapToScene({0, 0}).y(), item("archive:Tax 2019.tar.zst")->mapToScene({0, 0}).y());
        EXPECT_LT(item("archive:Tax 2019.tar.zst")->mapToScene({0, 0}).y(), item("archive:Trip.tar.zst")->mapToScene({0, 0}).y());
        // To a screen reader each row's buttons name its file or archive,
        // and the group says whether it is open.
        EXPECT_EQ(spoken(inside("glacierItem:ledger-2025.csv", "uncompressButton")), "Uncompress ledger-2025.csv");
        EXPECT_EQ(spoken(inside("archive:Trip.tar.zst", "browseButton")), "Browse Trip.tar.zst");
        EXPECT_EQ(spoken(inside("archive:Trip.tar.zst", "unGlacierButton")), "Un-glacier Trip.tar.zst");
        EXPECT_EQ(spoken(item("archiveGroup:Backup")), "Backup");
        EXPECT_TRUE(spoken(item("archiveGroup:Backup"), QAccessible::Description).endsWith(" · closed"));
        shots(w, "glacier-page-" + scheme);

        click("archiveGroup:Backup");
        EXPECT_TRUE(spoken(item("archiveGroup:Backup"), QAccessible::Description).endsWith(" · open"));
        EXPECT_EQ(inside("archiveGroup:Backup", "archiveGroupToggle")->property("text").toString(), "Hide");
        EXPECT_EQ(inside("archiveGroup:Backup", "archiveGroupChevron")->property("name").toString(), "chevron.down");
        for (const QString name : {"Documents.tar.zst", "Files.tar.zst", "Photos · files.tar.zst", "Photos__2019.tar.zst",
                                    "Photos__2020.tar.zst"}) {
            ASSERT_TRUE(shown("archive:" + name)) << name.toStdString();
            EXPECT_EQ(inside("archive:" + name, "archiveCard")->x(), 22) << name.toStdString();
        }
        EXPECT_EQ(inside("archive:Trip.tar.zst", "archiveCard")->x(), 0);
        // Scrolled down to the open group.
        QQuickItem* page = item("glacierScreen")->childItems().value(0);
        ASSERT_TRUE(page);
        page->setProperty("contentY", std::max(0.0, page->property("contentHeight").toDouble() - page->height()));
        shots(w, "glacier-expanded-" + scheme);
        page->setProperty("contentY", 0);
        click("archiveGroup:Backup");
        EXPECT_FALSE(item("archive:Documents.tar.zst"));
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

TEST_F(GlacierScreenTest, WholeArchiveRestoreShowsItsProgressAndHoldsOtherRestores)
{
    makeDrive();
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openPage(scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        click("archiveGroup:Backup");
        EXPECT_FALSE(disabled("unGlacierButton"));

        drives().setUnGlaciering(archivePath("Documents.tar.zst"));
        drives().setUnGlacierFrac(0.4);
        drives().setUnGlacierBytes(1'250'000);
        settle(200);
        EXPECT_TRUE(inside("archive:Documents.tar.zst", "archiveRestoring")->isVisible());
        EXPECT_EQ(inside("archive:Documents.tar.zst", "archiveRestoringText")->property("text").toString(),
                  "Restoring… 1.3 MB");
        EXPECT_EQ(heardBar("Restoring Documents.tar.zst"), "0.4 from 0 to 1");
        EXPECT_FALSE(inside("archive:Documents.tar.zst", "unGlacierButton")->isVisible());
        EXPECT_FALSE(inside("archive:Documents.tar.zst", "browseButton")->isVisible());
        for (const QString other : {"Files.tar.zst", "Trip.tar.zst"}) {
            EXPECT_TRUE(inside("archive:" + other, "unGlacierButton")->property("disabled").toBool()) << other.toStdString();
            EXPECT_FALSE(inside("archive:" + other, "browseButton")->property("disabled").toBool());
            EXPECT_FALSE(inside("archive:" + other, "archiveRestoring")->isVisible());
        }
        shots(w, "glacier-restoring-" + scheme);

        drives().setUnGlaciering(QString());
        drives().setUnGlacierFrac(0);
        drives().setUnGlacierBytes(0);
        settle(200);
        EXPECT_FALSE(inside("archive:Documents.tar.zst", "archiveRestoring")->isVisible());
        EXPECT_FALSE(inside("archive:Files.tar.zst", "unGlacierButton")->property("disabled").toBool());
        engine.reset();
        stop();
    }
}

// From the keyboard: the rows of the archives are drawn afresh whenever the
// list changes, and the keys keep their place, ringed. Return on a volume's
// group row opens and closes it with the keys still on the row (Tab goes on
// into the open group); a restore of another archive starting and ending
// leaves them on the button they were on; a restore of the archive they were
// on, whose buttons give way to its progress, hands them to its group's row.
// A stored file removed from the keyboard gives them to the row that takes
// its place.
TEST_F(GlacierScreenTest, TheKeysKeepTheirPlaceAsTheRowsAreDrawnAfresh)
{
    makeRegister();
    makeDrive();
    QQuickWindow* w = openPage("light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    ASSERT_TRUE(waitUntil([&] { return state->compression()->glacierCount() == 2; }));
    settle(200);
    QAccessible::setActive(true);
    const auto focusedName = [&] {
        QQuickItem* at = w->activeFocusItem();
        QAccessibleInterface* iface = at ? QAccessible::queryAccessibleInterface(at) : nullptr;
        return iface ? iface->text(QAccessible::Name) : QString("<none>");
    };
    for (int i = 0; i < 40 && focusedName() != "Backup"; ++i)
        pressKey(Qt::Key_Tab);
    ASSERT_EQ(focusedName(), "Backup");

    pressKey(Qt::Key_Return);
    ASSERT_TRUE(item("archive:Documents.tar.zst")) << "the group did not open";
    EXPECT_EQ(focusedName(), "Backup");
    EXPECT_TRUE(keysRinged());
    pressKey(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), "Browse Documents.tar.zst");

    drives().setUnGlaciering(archivePath("Files.tar.zst"));
    settle(200);
    EXPECT_EQ(focusedName(), "Browse Documents.tar.zst");
    EXPECT_TRUE(keysRinged());
    drives().setUnGlaciering(QString());
    settle(200);
    EXPECT_EQ(focusedName(), "Browse Documents.tar.zst");

    drives().setUnGlaciering(archivePath("Documents.tar.zst"));
    settle(200);
    EXPECT_EQ(focusedName(), "Backup");
    EXPECT_TRUE(keysRinged());
    drives().setUnGlaciering(QString());
    settle(200);

    pressKey(Qt::Key_Return);
    EXPECT_FALSE(item("archive:Documents.tar.zst")) << "the group did not close";
    EXPECT_EQ(focusedName(), "Backup");
    EXPECT_TRUE(keysRinged());

    // The first stored file's remove button, pressed with Return and confirmed.
    const QList<GlacierItem> stored = state->compression()->glacierItems()->rows();
    ASSERT_EQ(stored.size(), 2);
    for (int i = 0; i < 10 && focusedName() != "Remove " + stored.first().name; ++i)
        pressKey(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(focusedName(), "Remove " + stored.first().name);
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(state->prompts()->pending());
    state->prompts()->answer(0);
    ASSERT_TRUE(waitUntil([&] { return state->compression()->glacierCount() == 1; }));
    settle(300);
    EXPECT_EQ(focusedName(), "Uncompress " + stored.last().name);
    EXPECT_TRUE(keysRinged());
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(GlacierScreenTest, RemovingAStoredFileAsksFirstAndSaysTheTrashKeepsIt)
{
    makeRegister();
    QQuickWindow* w = openPage("light", false);
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    ASSERT_TRUE(waitUntil([&] { return state->compression()->glacierCount() == 2; }));
    settle(200);
    // A copy, not a reference: the name and path are still needed after the row has left the list.
    const GlacierItem stored = state->compression()->glacierItems()->rows().first();

    click(inside("glacierItem:" + stored.name, "removeGlacierButton"));
    // The question waits in the state's prompt host, so the test can read its wording and answer
    // it by button number: 0 removes, 1 cancels.
    ASSERT_TRUE(state->prompts()->pending());
    EXPECT_EQ(state->prompts()->title(), "Remove “" + stored.name + "” from the Glacier?");
    EXPECT_TRUE(state->prompts()->message().contains("stays recoverable until you empty the Trash"));
    shot(w, "glacier-remove-ask-light");
    state->prompts()->answer(1); // Cancel
    // Gives a removal that started in spite of the Cancel time to show itself before the file and
    // the count are checked.
    settle(300);
    EXPECT_TRUE(QFileInfo::exists(stored.glacierPath));
    EXPECT_EQ(state->compression()->glacierCount(), 2);

    click(inside("glacierItem:" + stored.name, "removeGlacierButton"));
    ASSERT_TRUE(state->prompts()->pending());
    state->prompts()->answer(0);
    // The removal doesn't have to be finished when answer() returns, so the count is waited for
    // before the file and its row are looked up.
    ASSERT_TRUE(waitUntil([&] { return state->compression()->glacierCount() == 1; }));
    settle(200);
    EXPECT_FALSE(QFileInfo::exists(stored.glacierPath));
    EXPECT_FALSE(item("glacierItem:" + stored.name));
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(GlacierScreenTest, BrowseSheetFiltersEntriesAndRestoresOneIntoAChosenFolder)
{
    makeDrive();
    // Exactly the bytes makeDrive() wrote to letter-07.txt, so the restored file can be compared
    // in full.
    const QByteArray original = ledger(20, "letter7");
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openPage(scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        click("archiveGroup:Backup");
        click(inside("archive:Documents.tar.zst", "browseButton"));
        ASSERT_TRUE(drives().archiveBrowseOpen());
        ASSERT_TRUE(waitUntil([&] { return !drives().archiveBrowseLoading(); }));
        settle(300);
        ASSERT_TRUE(shown("archiveBrowseSheet"));
        EXPECT_EQ(text("browseTitle"), "Documents.tar.zst");
        // 40 letters and 2 reports. The folders that hold them aren't counted.
        EXPECT_EQ(text("browseCount"), "42 items · pick one to restore");
        EXPECT_EQ(item("browseList")->property("count").toInt(), 42);
        EXPECT_EQ(text("browseCapped"), "");
        shots(w, "glacier-browse-" + scheme);

        // Blanks around the filter are dropped and case is ignored; the
        // folder part of a path matches too. The header keeps the full count.
        item("browseFilter")->setProperty("text", "  Q3.PDF\t");
        settle(200);
        EXPECT_EQ(item("browseList")->property("count").toInt(), 1);
        // Matches letter-00 to letter-09 through the folder name "Letters", which differs in case,
        // with the leading blank dropped.
        item("browseFilter")->setProperty("text", " letters/letter-0");
        settle(200);
        EXPECT_EQ(item("browseList")->property("count").toInt(), 10);
        EXPECT_EQ(text("browseCount"), "42 items · pick one to restore");
        item("browseFilter")->setProperty("text", "letter-07");
        settle(200);
        ASSERT_EQ(item("browseList")->property("count").toInt(), 1);
        shots(w, "glacier-browse-filtered-" + scheme);

        // Restore asks where, puts the entry there under its path, and the
        // sheet stays open with its filter.
        const QString into = home.root() + "/restored-" + scheme;
        ASSERT_TRUE(QDir().mkpath(into));
        click(inside("browseEntry:Documents/Letters/letter-07.txt", "restoreEntry"));
        ASSERT_TRUE(state->prompts()->pending());
        EXPECT_EQ(state->prompts()->message(), "Where should “letter-07.txt” be restored to?");
        // Button 0 together with the chosen folder, handed over as a URL the way a folder picker
        // would give it.
        state->prompts()->answer(0, QString(), -1, {QUrl::fromLocalFile(into)});
        const QString placed = into + "/Documents/Letters/letter-07.txt";
        // The restore runs on after the answer, so the test waits for the file at its full path
        // below the chosen folder.
        ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(placed); }));
        EXPECT_EQ(readAll(placed), original);
        settle(200);
        EXPECT_TRUE(drives().archiveBrowseOpen());
        EXPECT_EQ(item("browseFilter")->property("text").toString(), "letter-07");
        EXPECT_EQ(item("browseList")->property("count").toInt(), 1);

        // The close button closes it; the next browse starts unfiltered.
        click("browseClose");
        settle(300);
        EXPECT_FALSE(drives().archiveBrowseOpen());
        EXPECT_FALSE(shown("browseClose")) << "the sheet follows the drive tools' own flag";
        click(inside("archive:Files.tar.zst", "browseButton"));
        ASSERT_TRUE(waitUntil([&] { return !drives().archiveBrowseLoading(); }));
        settle(300);
        EXPECT_EQ(item("browseFilter")->property("text").toString(), "");
        EXPECT_EQ(text("browseCount"), "2 items · pick one to restore");
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

// From the keyboard: Tab from the filter walks the entries' Restore buttons
// in the list's order, each scrolled into the list's view; Shift+Tab walks
// them back in reverse order to the filter, and Tab forward again to the
// close button and Shift+Tab back from there, though the list has made its
// rows afresh as it scrolled each way.
TEST_F(GlacierScreenTest, BrowseSheetTabBringsEachEntryIntoView)
{
    makeDrive();
    QQuickWindow* w = openPage("light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    click("archiveGroup:Backup");
    click(inside("archive:Documents.tar.zst", "browseButton"));
    ASSERT_TRUE(waitUntil([&] { return !drives().archiveBrowseLoading(); }));
    settle(300);
    QQuickItem* list = item("browseList");
    ASSERT_TRUE(list);
    item("browseFilter")->forceActiveFocus(Qt::TabFocusReason);
    settle(50);
    QStringList listed;
    for (const QVariant& row : drives().archiveBrowseMatches("").value("rows").toList())
        listed << row.toString();
    ASSERT_EQ(listed.size(), 42);
    // Whole inside the list's view; and the entry it restores.
    const auto inView = [&](QQuickItem* at) {
        const QRectF box = at->mapRectToItem(list, QRectF(0, 0, at->width(), at->height()));
        return box.top() >= 0 && box.bottom() <= list->height();
    };
    const auto entryOf = [](QQuickItem* at) {
        for (QQuickItem* p = at; p; p = p->parentItem())
            if (p->objectName().startsWith("browseEntry:"))
                return p->objectName().mid(12);
        return QString();
    };
    // `steps` presses of Tab (or Shift+Tab): the entries the keys came to.
    const auto walk = [&](int steps, Qt::KeyboardModifiers mods) {
        QStringList walked;
        for (int i = 0; i < steps; ++i) {
            QTest::keyClick(w, Qt::Key_Tab, mods);
            settle(40);
            QQuickItem* at = w->activeFocusItem();
            const QString entry = at ? entryOf(at) : QString();
            EXPECT_FALSE(entry.isEmpty()) << "press " << i + 1 << " left the entries, on " << keysOn().toStdString();
            if (entry.isEmpty())
                break;
            EXPECT_TRUE(inView(at)) << entry.toStdString() << " is out of view";
            EXPECT_TRUE(keysRinged()) << entry.toStdString();
            walked << entry;
        }
        return walked;
    };
    EXPECT_EQ(walk(42, Qt::NoModifier), listed) << "in the list's order";
    EXPECT_GT(list->property("contentY").toReal(), 0) << "the list did not need scrolling, the test shows nothing";

    QStringList back = listed.mid(0, 41);
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(walk(41, Qt::ShiftModifier), back) << "in reverse order";
    EXPECT_EQ(list->property("contentY").toReal(), 0);
    pressKey(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(keysOn(), "browseFilter");

    EXPECT_EQ(walk(42, Qt::NoModifier), listed) << "in the list's order, the second time";
    // After the last, Tab goes round the sheet, to its close button.
    pressKey(Qt::Key_Tab);
    QQuickItem* at = w->activeFocusItem();
    EXPECT_TRUE(at && at->parentItem() && at->parentItem()->objectName() == "browseClose") << keysOn().toStdString();
    EXPECT_TRUE(keysRinged());
    // And back from there to the last, then on up.
    EXPECT_EQ(walk(2, Qt::ShiftModifier), (QStringList{listed.at(41), listed.at(40)}));
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// The sheet keeps all 2,500 entries but makes rows for 2,000 at most. The filter has to search the
// full set, as names past the cap must be found too.
TEST_F(GlacierScreenTest, BrowseSheetCapsTheRowsAndSaysHowManyMatch)
{
    ASSERT_TRUE(QDir().mkpath(home.root() + "/src/Big"));
    for (int i = 0; i < 2500; ++i)
        ASSERT_TRUE(write(home.root() + QString("/src/Big/f%1.txt").arg(i, 4, 10, QChar('0')), "x"));
    ASSERT_TRUE(QDir().mkpath(GlacierFolders::glacierDir()));
    ASSERT_TRUE(KorvaneArchive::archiveItems(home.root() + "/src", {"Big"}, GlacierFolders::glacierDir() + "/Big.tar.zst",
                                             kTools));
    QQuickWindow* w = openPage("dark", false);
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    // The archive in the local folder was found by the page's own refresh, as no drive rows were
    // handed over.
    ASSERT_EQ(drives().driveArchives()->count(), 1);
    click(inside("archive:Big.tar.zst", "browseButton"));
    ASSERT_TRUE(waitUntil([&] { return !drives().archiveBrowseLoading(); }, 30000));
    settle(300);
    EXPECT_EQ(text("browseCount"), "2,500 items · pick one to restore");
    EXPECT_EQ(item("browseList")->property("count").toInt(), 2000);
    EXPECT_EQ(text("browseCapped"), "Showing 2,000 of 2,500 — narrow the filter to see the rest");
    shots(w, "glacier-browse-capped-dark");
    // Thirty entries kept by the filter, wherever they are in the archive.
    item("browseFilter")->setProperty("text", "f24");
    settle(200);
    // f2400 to f2499, a hundred names. They may lie beyond the first 2,000 entries, so filtering
    // only the rows on show could miss them.
    EXPECT_EQ(item("browseList")->property("count").toInt(), 100);
    item("browseFilter")->setProperty("text", "f247");
    settle(200);
    // f2470 to f2479. With fewer matches than the cap, the note about it goes away, while the
    // header still counts the whole archive.
    EXPECT_EQ(item("browseList")->property("count").toInt(), 10);
    EXPECT_FALSE(shown("browseCapped"));
    EXPECT_EQ(text("browseCount"), "2,500 items · pick one to restore");
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(GlacierScreenTest, GlacierizeTreeFollowsTheRunsUnits)
{
    ASSERT_TRUE(write(drive() + "/notes.txt", "n"));
    for (int i = 0; i < 11; ++i)
        ASSERT_TRUE(write(drive() + QString("/Photos/caption-%1.txt").arg(i), "c"));
    ASSERT_TRUE(write(drive() + "/Photos/2019/trip.txt", "t"));
    ASSERT_TRUE(write(drive() + "/Photos/2020/home.txt", "h"));
    ASSERT_TRUE(write(drive() + "/Documents/a-very-long-folder-name-for-the-card.txt", "d"));
    const QList<GlacierUnit> planned = GlacierPlan::planUnits(drive());
    ASSERT_EQ(planned.size(), 5);
    const QStringList states{"done", "failed", "done", "archiving", "pending"};

    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openOnScreen("glacier", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        QVariantList units;
        for (int i = 0; i < planned.size(); ++i)
            units << QVariantMap{{"id", planned[i].label}, {"bytes", i == 4 ? 0 : 1'500'000 * (i + 1)},
                                 {"status", states[i]}, {"frac", i == 3 ? 0.01 : (states[i] == "done" ? 1.0 : 0.0)}};
        drives().setGlacierUnits(units);
        // On a card, as the Optimise page shows it.
        QQuickItem* card = overlay("import Korvane.Shell\nRectangle { color: Vesperin.onyx; radius: 14; border.color: Vesperin.char\n"
                                   "  GlacierizeTreeView { x: 18; y: 18; width: parent.width - 36 } }",
                                   QRectF(120, 200, 760, 0));
        ASSERT_TRUE(card);
        QQuickItem* tree = findItem(card, "glacierizeTree");
        ASSERT_TRUE(tree);
        card->setHeight(tree->implicitHeight() + 36);
        settle(300);
        // Files, Documents, Photos (loose files, 2019, 2020) under "Drive".
        EXPECT_EQ(tree->implicitHeight(), 14 * 2 + 5 * 40 + 14);
        QQuickItem* root = findItem(tree, "treeCard:/Drive");
        ASSERT_TRUE(root);
        QQuickItem* photos = findItem(tree, "treeCard:Photos/Photos");
        ASSERT_TRUE(photos);
        // The running unit's spinner and its thinnest bar; the split folder
        // shows its running child.
        QQuickItem* running = findItem(tree, "treeCard:" + planned[3].label + "/2019");
        ASSERT_TRUE(running) << planned[3].label.toStdString();
        EXPECT_TRUE(findItem(running, "treeSpinner")->isVisible());
        EXPECT_TRUE(findItem(running, "treeCardBar")->isVisible());
        EXPECT_EQ(findItem(running, "treeCardBar")->width(), 3);
        QAccessible::setActive(true);
        QAccessibleInterface* runningBar = QAccessible::queryAccessibleInterface(findItem(running, "treeCardProgress"));
        ASSERT_TRUE(runningBar);
        EXPECT_EQ(runningBar->text(QAccessible::Name), "Archiving 2019");
        EXPECT_EQ(heardProgress(runningBar), "0.01 from 0 to 1");
        EXPECT_EQ(photos->property("status").toString(), "archiving");
        EXPECT_FALSE(findItem(photos, "treeCardBar")->isVisible());
        // An unmeasured pending unit has no size line.
        QQuickItem* pendingCard = findItem(tree, "treeCard:" + planned[4].label + "/2020");
        ASSERT_TRUE(pendingCard);
        EXPECT_FALSE(findItem(pendingCard, "treeCardSize")->isVisible());
        EXPECT_DOUBLE_EQ(pendingCard->opacity(), 0.7);
        shots(w, "glacier-tree-" + scheme);

        // A unit finishing redraws its card and its folder.
        units[3] = QVariantMap{{"id", planned[3].label}, {"bytes", 6'000'000}, {"status", "done"}, {"frac", 1.0}};
        units[4] = QVariantMap{{"id", planned[4].label}, {"bytes", 900}, {"status", "done"}, {"frac", 1.0}};
        drives().setGlacierUnits(units);
        settle(300);
        photos = findItem(tree, "treeCard:Photos/Photos");
        ASSERT_TRUE(photos);
        EXPECT_EQ(photos->property("status").toString(), "done");
        EXPECT_EQ(findItem(tree, "treeCard:/Drive")->property("status").toString(), "failed");
        delete card;
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

// Two overlays are shown, one with no flakes, so the case of zero is checked beside the normal one
// in a single window.
TEST_F(GlacierScreenTest, SnowfallFallsOnceAcrossTheRowAndTakesNoClicks)
{
    QQuickWindow* w = openOnScreen("glacier", "dark");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    QQuickItem* none = overlay("SnowfallOverlay { flakes: 0 }", QRectF(100, 300, 320, 40));
    ASSERT_TRUE(none);
    QQuickItem* snow = overlay("SnowfallOverlay { flakes: 16 }", QRectF(100, 200, 320, 40));
    ASSERT_TRUE(snow);
    settle(50);
    QList<QQuickItem*> flakes;
    for (QQuickItem* c : snow->childItems())
        if (c->objectName() == "snowflake")
            flakes << c;
    ASSERT_EQ(flakes.size(), 16);
    for (int i = 0; i < 16; ++i) {
        // Sixteen flakes share a row 320 wide, so each has a strip of 20 and is centred in it: 10,
        // 30 and so on up to 310.
        EXPECT_DOUBLE_EQ(flakes[i]->x() + flakes[i]->width() / 2, 10 + 20 * i) << i;
        // The widths go 7, 9, 11, 13 and then start over.
        EXPECT_EQ(flakes[i]->width(), 7 + 2 * (i % 4)) << i;
    }
    int noneFlakes = 0;
    for (QQuickItem* c : none->childItems())
        noneFlakes += c->objectName() == "snowflake";
    EXPECT_EQ(noneFlakes, 0);
    // A disabled item gets no mouse events in Qt Quick, so clicks pass through the snow to
    // whatever lies beneath.
    EXPECT_FALSE(snow->isEnabled());
    EXPECT_TRUE(snow->property("fall").toBool());
    // Each flake ends below the row, faded out, and stays there.
    ASSERT_TRUE(waitUntil([&] {
        // A flake has finished when it is fully transparent and its centre is at least 12 below
        // the row's height of 40, that is at 52. The 0.01 allows for rounding. One flake short of
        // this keeps the wait going.
        for (QQuickItem* f : flakes)
            if (f->opacity() > 0 || f->y() + f->height() / 2 < 40 + 12 - 0.01)
                return false;
        return true;
    }, 10000));
    // The pointers in flakes are dead from here on, as the flakes are children of this item.
    delete snow;
    delete none;
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// From the keyboard: a stored file removed (asked first) or uncompressed from
// its row goes with the keys; they go on, ringed, to the row in its place, to
// the one above when it was the last, and once no stored file is left to
// "Refresh archives", the next control on the page.
TEST_F(GlacierScreenTest, AStoredFileThatGoesByTheKeysHandsThemOn)
{
    makeRegister({"april.csv", "may.csv", "june.csv"});
    makeLocal();
    QQuickWindow* w = openPage("dark");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    ASSERT_TRUE(waitUntil([&] { return state->compression()->glacierCount() == 3; }));
    settle(200);
    ASSERT_TRUE(shown("refreshArchives"));
    QStringList stored;
    for (const GlacierItem& it : state->compression()->glacierItems()->rows())
        stored << it.name;
    ASSERT_EQ(stored.size(), 3);
    const struct {
        QString press;
        QString after;
    } steps[] = {
        {"Remove " + stored[1], "Uncompress " + stored[2]}, // the row in its place
        {"Uncompress " + stored[2], "Uncompress " + stored[0]}, // the last row: the one above
        {"Remove " + stored[0], "Refresh archives"}, // none left
    };
    int left = 3;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.press.toStdString());
        ASSERT_TRUE(tabToName(step.press)) << keysName().toStdString();
        pressKey(Qt::Key_Return);
        if (step.press.startsWith("Remove")) {
            ASSERT_TRUE(state->prompts()->pending());
            state->prompts()->answer(0);
        }
        --left;
        ASSERT_TRUE(waitUntil([&] { return state->compression()->glacierCount() == left; }));
        settle(300);
        EXPECT_EQ(keysName(), step.after);
        EXPECT_TRUE(keysRinged());
    }
    EXPECT_TRUE(QFileInfo::exists(home.home() + "/Documents/" + stored[2]));
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}
