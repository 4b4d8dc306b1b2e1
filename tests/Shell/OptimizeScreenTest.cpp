// The Optimise page inside the main window, on a temporary folder standing in
// for an external drive with indexed files and duplicates: no drive, the
// figures and cards of one drive, a duplicate scan from card 2 and the
// removal of one set, the running and finished forms of cards 3 and 4 with
// card 5, two drives with their chips; then the archive sheet and the
// archive progress card hidden to its pill and back. Light and dark, wide and
// narrow; set KORVANE_SHOTS_DIR to keep the screenshots.
#include "tests/Shell/RadioGroupByKeys.h"

#include "Model/Cleanup/CleanupState.h"
#include "Model/Collections/PromptHost.h"
#include "Model/Drive/GlacierEstimate.h"
#include "Model/Models/Format.h"
#include "tests/support/PinnedLocale.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <functional>
#include <vector>

class OptimizeScreenTest : public RadioGroupTest {
protected:
    // Lies under the fixture's temporary home and doubles as the mount prefix given to the
    // services, so backup() and archive() both count as places where drives are mounted.
    QString mediaRoot() const { return home.root() + QStringLiteral("/media/ann"); }
    QString backup() const { return mediaRoot() + QStringLiteral("/Backup"); }
    QString archive() const { return mediaRoot() + QStringLiteral("/Archive 2020"); }

    void SetUp() override
    {
        RadioGroupTest::SetUp();
        adjustServices = [this](AppServices& s) {
            s.driveVolumes = [this] { return volumes; };
            s.driveMountPrefixes = {mediaRoot()};
        };
    }

    // Describes an external drive: not internal, and removable. Sizes are in bytes; a `free` of 0
    // is shown as an unknown figure, as the two-drive test checks.
    DriveList::Volume volume(const QString& path, const QString& name, qint64 total, qint64 free)
    {
        DriveList::Volume v;
        v.path = path;
        v.name = name;
        v.internal = false;
        v.removable = true;
        v.total = total;
        v.free = free;
        return v;
    }

    // A file on the drive with its index row.
    ScannedFile put(const QString& rel, const QByteArray& bytes, qint64 modified)
    {
        const QString path = backup() + QLatin1Char('/') + rel;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns one.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        const QDateTime t = QDateTime::fromSecsSinceEpoch(modified);
        // The time is set through a second handle after the first is closed, since a later write
        // would move the modification time to now.
        QFile touch(path);
        touch.open(QIODevice::ReadWrite);
        touch.setFileTime(t, QFileDevice::FileModificationTime);
        touch.close();
        ScannedFile e = fileEntry(path, bytes.size());
        // The index row carries the same time as the file on disk, so the two agree on which copy
        // is the oldest.
        e.modified = double(modified);
        return e;
    }

    // Two sets of copies (3 and 2) and some single files, all indexed.
    void fillDrive()
    {
        // The sizes fix the figures the duplicate card shows. Three raw copies leave 2 * 1,048,576
        // bytes to reclaim and two decks leave 300,000, together 2,397,152 bytes or 2.4 MB.
        const QByteArray raw(1048576, 'r'), deck(300000, 'd');
        QList<ScannedFile> files;
        files << put("Photos/2019/IMG_4021.CR2", raw, 1600000100)
              << put("Backup of laptop/Pictures/IMG_4021.CR2", raw, 1600000200)
              << put("Old exports/IMG_4021 (1).CR2", raw, 1600000300)
              << put("Work/quarterly-review-presentation-final-version-approved.key", deck, 1600000100)
              << put("Desktop copy/quarterly-review-presentation-final-version-approved.key", deck, 1600000200)
              << put("Notes/todo.txt", "call the bank", 1600000100) << put("Music/demo.wav", QByteArray(5000, 'w'), 1600000100);
        addFiles(files);
    }

    DriveState& drives() { return *state->drives(); }
    CleanupState& cleanup() { return *state->cleanup(); }
    CompressState& compression() { return *state->compression(); }

    QString titleOf(const QString& name)
    {
        QQuickItem* it = shown(name);
        return it ? it->property("title").toString() : QStringLiteral("<hidden>");
    }
    void press(const QString& name)
    {
        QQuickItem* it = shown(name);
        ASSERT_TRUE(it) << name.toStdString();
        QMetaObject::invokeMethod(it, "clicked");
        settle(100);
    }
    void click(const QString& name, std::optional<QPointF> at = std::nullopt)
    {
        QQuickItem* it = shown(name);
        ASSERT_TRUE(it) << name.toStdString();
        const QPointF point = at.value_or(QPointF(it->width() / 2, it->height() / 2));
        QTest::mouseClick(window(), Qt::LeftButton, {}, it->mapToScene(point).toPoint());
        settle(150);
    }
    // Scrolls the page so that `name` is in view.
    void reveal(const QString& name)
    {
        QQuickItem* it = shown(name);
        for (QQuickItem* p = it; p; p = p->parentItem()) {
            if (p->inherits("QQuickFlickable")) {
                const QPointF at = it->mapToItem(p->property("contentItem").value<QQuickItem*>(), QPointF(0, 0));
                const qreal most = qMax<qreal>(0, p->property("contentHeight").toReal() - p->height());
                p->setProperty("contentY", qBound<qreal>(0, at.y() - 40, most));
                break;
            }
        }
        settle(100);
    }
    // The page over the one drive fillDrive() fills, open in the light scheme.
    QQuickWindow* openOnTheDrive()
    {
        fillDrive();
        volumes = {volume(backup(), "Backup", 2'000'000'000'000, 1'200'000'000'000)};
        QQuickWindow* w = openOnScreen("optimize", "light");
        EXPECT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        return w;
    }
    // A run indexes the drive again and says so in a card over the page: the
    // next step waits for the indexing, and Escape puts the card away.
    void afterTheDriveIsIndexed()
    {
        ASSERT_TRUE(waitUntil([&] {
            timers->advance(500);
            return !state->sources()->scanning();
        }, 10000));
        if (state->sources()->indexPopupOpen())
            pressKey(Qt::Key_Escape);
        ASSERT_FALSE(state->sources()->indexPopupOpen());
    }
    // The question a run asks first, answered with its first button.
    void confirm()
    {
        ASSERT_TRUE(waitUntil([&] { return state->prompts()->pending(); }, 5000));
        state->prompts()->answer(0);
    }
    void still(QQuickWindow* w, const QString& name)
    {
        QTest::mouseMove(w, QPoint(w->width() - 5, w->height() - 5));
        shots(w, name);
    }

    // The drives the services see. It starts empty, which is the no-drive case.
    QList<DriveList::Volume> volumes;
};

TEST_F(OptimizeScreenTest, WithoutADriveThePageSaysSoAndNothingElse)
{
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openOnScreen("optimize", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        ASSERT_TRUE(item("optimizeScreen")) << g_shellWarnings.join("\n").toStdString();
        settle(300);
        EXPECT_EQ(shownText("noDriveText"), "Connect an external drive to optimize it.");
        // The content must be gone, not just joined by the message, so the page never shows
        // figures for a drive that is not there.
        EXPECT_FALSE(shown("driveContent"));
        EXPECT_EQ(state->shell()->screenQml().toString(), "optimize") << "an empty list that stays empty keeps the page";
        still(w, "optimize-nodrive-" + scheme);
        // The QML engine goes before stop(), so no view is left to read the state while it is
        // taken down. Each round opens a fresh window afterwards.
        engine.reset();
        stop();
    }
    // Checked once after the loop, so a QML warning from either window fails the test, even one
    // raised during the teardown.
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(OptimizeScreenTest, OneDriveItsFiguresAndTheDuplicateCard)
{
    PinnedLocale english;
    fillDrive();
    volumes = {volume(backup(), "Backup", 2'000'000'000'000, 1'200'000'000'000)};
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openOnScreen("optimize", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        ASSERT_TRUE(waitUntil([&] { return drives().optimizeIndexedCount() == 7; }, 10000));
        settle(200);

        // One drive: no chips; its figures; card 1 with the count.
        EXPECT_EQ(drives().optimizeDrive(), backup());
        EXPECT_FALSE(shown("driveSelector"));
        EXPECT_EQ(shown("metricCapacity")->property("v").toString(), "2.0 TB");
        EXPECT_EQ(shown("metricUsed")->property("v").toString(), "800.0 GB");
        EXPECT_EQ(shown("metricFree")->property("v").toString(), "1.2 TB");
        EXPECT_EQ(shown("metricIndexed")->property("v").toString(), "7");
        EXPECT_EQ(shownText("indexLine"), "7 files indexed from this drive.");
        EXPECT_EQ(titleOf("indexButton"), "Re-index drive");
        EXPECT_FALSE(shown("indexButton")->property("disabled").toBool());
        // Card 2 idle, card 5 absent (no record on the drive), the keep-on-drive note.
        EXPECT_EQ(titleOf("dupFind"), "Find duplicates");
        EXPECT_FALSE(shown("dupFind")->property("ghost").toBool());
        EXPECT_FALSE(shown("dupRemoveAll"));
        EXPECT_FALSE(shown("dupStatus"));
        EXPECT_FALSE(shown("recoverCard"));
        EXPECT_FALSE(shown("reorgUndo"));
        EXPECT_EQ(shownText("glacierEstimate"), "Estimate how much space glacierizing would reclaim.");
        EXPECT_TRUE(shown("glacierKeepNote"));
        still(w, "optimize-drive-" + scheme);

        // The keep-on-drive switch, twice, ends where it began.
        click("keepOnDriveSwitch");
        EXPECT_FALSE(compression().keepGlacierOnSourceDrive());
        EXPECT_FALSE(Settings().flag("korvane.keepGlacierOnSourceDrive").value_or(true));
        EXPECT_FALSE(shown("glacierKeepNote"));
        click("keepOnDriveSwitch");
        EXPECT_TRUE(compression().keepGlacierOnSourceDrive());
        EXPECT_TRUE(Settings().flag("korvane.keepGlacierOnSourceDrive").value_or(false));

        // A drive scan: two sets, the larger first, with their rows.
        press("dupFind");
        ASSERT_TRUE(waitUntil([&] { return !cleanup().dupScanning(); }, 10000));
        settle(150);
        EXPECT_EQ(shownText("dupStatus"), "2 duplicate sets · 2.4 MB reclaimable");
        EXPECT_EQ(countShown("optimizeDupRow:"), 2);
        EXPECT_TRUE(shown("dupRemoveAll"));
        EXPECT_TRUE(shown("dupFind")->property("ghost").toBool());
        QQuickItem* raw = shown("optimizeDupRow:IMG_4021.CR2");
        ASSERT_TRUE(raw) << "the oldest copy names its set";
        EXPECT_EQ(findItem(raw, "dupRowLine")->property("text").toString(),
                  "3 copies · 1.0 MB each · 2.1 MB reclaimable");
        EXPECT_EQ(findItem(raw, "dupRowRemove")->property("title").toString(), "Remove 2");
        // To a screen reader a set's buttons name the set.
        QAccessible::setActive(true);
        const auto spoken = [](QQuickItem* it) {
            // (The eye is a pointer area over its symbol.)
            const auto name = [](QQuickItem* of) {
                QAccessibleInterface* iface = of ? QAccessible::queryAccessibleInterface(of) : nullptr;
                return iface ? iface->text(QAccessible::Name) : QString();
            };
            for (QQuickItem* c : it->childItems())
                if (name(it).isEmpty() && c->inherits("QQuickMouseArea"))
                    return name(c);
            return name(it);
        };
        EXPECT_EQ(spoken(findItem(raw, "dupRowRemove")), "Remove 2 extra copies of IMG_4021.CR2");
        EXPECT_EQ(spoken(findItem(raw, "dupRowReveal")), "Show the copies of IMG_4021.CR2 in Files");
        // Its remove button says which copy stays, the oldest, and which go.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(findItem(raw, "dupRowRemove"))->text(QAccessible::Description),
                  "Keeps the oldest copy: " + abbreviatedPath(backup() + "/Photos/2019/IMG_4021.CR2")
                      + "\nMoves to the Trash: " + abbreviatedPath(backup() + "/Backup of laptop/Pictures/IMG_4021.CR2")
                      + ", " + abbreviatedPath(backup() + "/Old exports/IMG_4021 (1).CR2"));
        QQuickItem* deck = shown("optimizeDupRow:quarterly-review-presentation-final-version-approved.key");
        ASSERT_TRUE(deck);
        EXPECT_EQ(spoken(findItem(deck, "dupRowRemove")),
                  "Remove 1 extra copy of quarterly-review-presentation-final-version-approved.key");
        reveal("dupCard");
        still(w, "optimize-duplicates-" + scheme);

        // Removing one set: its extras go to the Trash and the row goes.
        QMetaObject::invokeMethod(findItem(raw, "dupRowRemove"), "clicked");
        ASSERT_TRUE(waitUntil([&] { return cleanup().dupGroups().size() == 1; }, 10000));
        settle(150);
        EXPECT_EQ(countShown("optimizeDupRow:"), 1);
        EXPECT_EQ(shownText("dupStatus"), "1 duplicate set · 300.0 kB reclaimable") << "the set left, not the two found";
        EXPECT_TRUE(QFileInfo::exists(backup() + "/Photos/2019/IMG_4021.CR2"));
        EXPECT_FALSE(QFileInfo::exists(backup() + "/Old exports/IMG_4021 (1).CR2"));

        // Choosing the drive again starts the card afresh.
        drives().selectOptimizeDrive(backup());
        settle(150);
        EXPECT_EQ(countShown("optimizeDupRow:"), 0);
        EXPECT_FALSE(shown("dupStatus"));
        engine.reset();
        stop();
        // The next scheme starts from the same files.
        fillDrive();
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(OptimizeScreenTest, RunningAndFinishedCardsAndTwoDrives)
{
    PinnedLocale english;
    fillDrive();
    volumes = {volume(backup(), "Backup", 2'000'000'000'000, 1'200'000'000'000)};
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openOnScreen("optimize", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        ASSERT_TRUE(waitUntil([&] { return drives().optimizeIndexedCount() == 7; }, 10000));
        settle(200);

        // A reorganise that has not counted yet: status and Stop, no counter.
        drives().setReorganizing(true);
        drives().setReorgStatus(QString());
        drives().setReorgTotal(0);
        settle(100);
        EXPECT_EQ(shownText("reorgRunStatus"), "Working…");
        EXPECT_FALSE(shown("reorgCounter"));
        EXPECT_TRUE(shown("reorgStop"));
        EXPECT_FALSE(shown("reorgStart"));
        drives().setReorgStatus("Moving files…");
        drives().setReorgProgress(3);
        drives().setReorgTotal(4);
        // A cold-archive run still planning: spinner, 0/0 and the note.
        drives().setGlacierizing(true);
        drives().setGlacierizeStatus("Planning — 3 archives found…");
        settle(100);
        EXPECT_EQ(shownText("reorgCounter"), "3/4");
        QQuickItem* bar = shown("reorgBar");
        ASSERT_TRUE(bar);
        EXPECT_NEAR(findItem(bar, "barFill")->width(), bar->width() * 0.75, 0.01);
        EXPECT_EQ(heardBar("Reorganizing the drive"), "0.75 from 0 to 1");
        EXPECT_EQ(heardBar("Glacierizing the drive"), "0 from 0 to 1") << "a run still planning has archived nothing";
        EXPECT_EQ(shownText("glacierCounter"), "0/0");
        EXPECT_TRUE(shown("glacierSpinner"));
        EXPECT_TRUE(shown("glacierPlanning"));
        EXPECT_FALSE(shown("glacierStart"));
        reveal("reorgCard");
        still(w, "optimize-running-" + scheme);

        // Finished: the outcomes stay; a record with moves and archives brings card 5.
        drives().setReorganizing(false);
        drives().setGlacierizing(false);
        drives().setReorgStatus("Reorganized 1,204 files by type.");
        drives().setGlacierizeStatus("Glacierized 3 items · 1.2 GB reclaimed");
        drives().setDriveGlacierEstimate("Estimated ~720 kB saved  ·  1.0 MB → ~280 kB");
        drives().setDriveManifestState("glacierized");
        drives().setDriveMovesRecorded(1204);
        drives().setDriveArchiveCount(1);
        drives().setArchivedCount(1);
        settle(150);
        EXPECT_EQ(shownText("reorgStatus"), "Reorganized 1,204 files by type.");
        EXPECT_TRUE(shown("reorgUndo"));
        EXPECT_EQ(shownText("glacierStatus"), "Glacierized 3 items · 1.2 GB reclaimed");
        EXPECT_EQ(shownText("glacierEstimate"), "Estimated ~720 kB saved  ·  1.0 MB → ~280 kB");
        EXPECT_TRUE(shown("recoverCard"));
        EXPECT_EQ(shownText("recoverMovesLine"), "1,204 files reorganized — restorable to the previous layout.");
        EXPECT_EQ(shownText("recoverArchivesLine"), "1 Glacier bundle · 1 file searchable & individually restorable.");
        // Indexing holds "Reorganize" only.
        state->sources()->setScanning(true);
        settle(100);
        EXPECT_TRUE(shown("reorgStart")->property("disabled").toBool());
        EXPECT_FALSE(shown("reorgUndo")->property("disabled").toBool());
        EXPECT_FALSE(shown("glacierStart")->property("disabled").toBool());
        EXPECT_EQ(titleOf("indexButton"), "Indexing…");
        state->sources()->setScanning(false);
        reveal("glacierCard");
        still(w, "optimize-done-" + scheme);

        // "Open Glacier" goes to the Glacier page.
        press("glacierOpen");
        EXPECT_EQ(state->shell()->screenQml().toString(), "glacier");
        state->shell()->goScreen("optimize");
        settle(500);

        // A second drive: both chips, the chosen one marked; choosing the other.
        volumes << volume(archive(), "Archive 2020", 500'000'000'000, 0);
        QDir().mkpath(archive());
        drives().refreshExternalDrives();
        ASSERT_TRUE(waitUntil([&] { return drives().externalDrives().size() == 2; }, 10000));
        settle(200);
        ASSERT_TRUE(shown("driveSelector"));
        EXPECT_EQ(countShown("driveChip:"), 2);
        EXPECT_TRUE(shown("driveChip:Backup")->property("selected").toBool());
        EXPECT_FALSE(shown("driveChip:Archive 2020")->property("selected").toBool());
        reveal("driveSelector");
        still(w, "optimize-two-drives-" + scheme);
        click("driveChip:Archive 2020");
        ASSERT_TRUE(waitUntil([&] { return drives().optimizeDrive() == archive(); }, 5000));
        settle(200);
        EXPECT_TRUE(shown("driveChip:Archive 2020")->property("selected").toBool());
        EXPECT_EQ(shown("metricFree")->property("v").toString(), "—");
        EXPECT_EQ(shown("metricUsed")->property("v").toString(), "500.0 GB");
        // To a screen reader the chips are radio buttons, the chosen one
        // checked; its toggle chooses a chip as a click does.
        QAccessible::setActive(true);
        const auto chip = [&](const QString& name) -> QAccessibleInterface* {
            return shown(name) ? QAccessible::queryAccessibleInterface(shown(name)) : nullptr;
        };
        ASSERT_TRUE(chip("driveChip:Backup") && chip("driveChip:Archive 2020"));
        EXPECT_EQ(chip("driveChip:Backup")->role(), QAccessible::RadioButton);
        EXPECT_TRUE(chip("driveChip:Archive 2020")->state().checked);
        EXPECT_FALSE(chip("driveChip:Backup")->state().checked);
        chip("driveChip:Backup")->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        ASSERT_TRUE(waitUntil([&] { return drives().optimizeDrive() == backup(); }, 5000));
        settle(200);
        EXPECT_TRUE(chip("driveChip:Backup")->state().checked);
        volumes.removeLast();
        engine.reset();
        stop();
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// From the keyboard: the keys stay on a card, ringed, as its buttons give
// way to one another. "Find duplicates" gives way to "Cancel" while a scan
// runs and comes back after it; a set removed with Return hands the keys to
// the set that takes its place, and the last one to "Find duplicates" (as
// "Remove all extras" goes with it); the runs of cards 3 and 4 swap their
// start buttons for "Stop" and back (also when a card over the page had the
// keys as the run ended); and card 5 going hands them to the control before
// it.
TEST_F(OptimizeScreenTest, TheKeysStayOnTheCardAsItsButtonsGiveWay)
{
    PinnedLocale english;
    QQuickWindow* w = openOnTheDrive();
    ASSERT_TRUE(w);
    ASSERT_TRUE(waitUntil([&] { return drives().optimizeIndexedCount() == 7; }, 10000));
    settle(200);

    shown("dupFind")->forceActiveFocus(Qt::TabFocusReason);
    cleanup().setDupScanning(true);
    settle(150);
    EXPECT_EQ(keysOn(), "dupCancel");
    EXPECT_TRUE(keysRinged());
    cleanup().setDupScanning(false);
    settle(150);
    EXPECT_EQ(keysOn(), "dupFind");
    EXPECT_TRUE(keysRinged());

    pressKey(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !cleanup().dupScanning() && cleanup().dupGroups().size() == 2; }, 10000));
    settle(150);
    EXPECT_EQ(keysOn(), "dupFind");
    findItem(shown("optimizeDupRow:IMG_4021.CR2"), "dupRowRemove")->forceActiveFocus(Qt::TabFocusReason);
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return cleanup().dupGroups().size() == 1; }, 10000));
    settle(200);
    EXPECT_EQ(keysOn(), "dupRowRemove");
    EXPECT_TRUE(findItem(shown("optimizeDupRow:quarterly-review-presentation-final-version-approved.key"), "dupRowRemove")
                    ->hasActiveFocus());
    EXPECT_TRUE(keysRinged());
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return cleanup().dupGroups().size() == 0; }, 10000));
    settle(200);
    EXPECT_FALSE(shown("dupRemoveAll"));
    EXPECT_EQ(keysOn(), "dupFind");
    EXPECT_TRUE(keysRinged());

    shown("reorgStart")->forceActiveFocus(Qt::TabFocusReason);
    drives().setReorganizing(true);
    settle(150);
    EXPECT_EQ(keysOn(), "reorgStop");
    EXPECT_TRUE(keysRinged());
    drives().setReorganizing(false);
    settle(150);
    EXPECT_EQ(keysOn(), "reorgStart");
    EXPECT_TRUE(keysRinged());
    // A card over the page holds the keys as the run ends (the indexing of
    // the reorganised drive): put away, it hands them back to "Stop", gone
    // by then; they go on to the button that took its place.
    drives().setReorganizing(true);
    settle(150);
    ASSERT_EQ(keysOn(), "reorgStop");
    state->sources()->setIndexPopupOpen(true);
    settle(300);
    drives().setReorganizing(false);
    settle(150);
    pressKey(Qt::Key_Escape);
    settle(150);
    EXPECT_FALSE(state->sources()->indexPopupOpen());
    EXPECT_EQ(keysOn(), "reorgStart");
    EXPECT_TRUE(keysRinged());

    shown("glacierStart")->forceActiveFocus(Qt::TabFocusReason);
    drives().setGlacierizing(true);
    settle(150);
    EXPECT_EQ(keysOn(), "glacierStop");
    EXPECT_TRUE(keysRinged());
    drives().setGlacierizing(false);
    settle(150);
    EXPECT_EQ(keysOn(), "glacierStart");

    drives().setDriveManifestState("reorganized");
    drives().setDriveMovesRecorded(12);
    settle(150);
    ASSERT_TRUE(shown("recoverRestore"));
    shown("recoverRestore")->forceActiveFocus(Qt::TabFocusReason);
    drives().setDriveMovesRecorded(0);
    drives().setDriveManifestState("");
    settle(150);
    EXPECT_FALSE(shown("recoverCard"));
    EXPECT_EQ(keysOn(), "glacierStart");
    EXPECT_TRUE(keysRinged());
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// Card 4's estimate is of the drive as its files stand: pressed once, it is
// worked out again as the page's own jobs change the drive (a reorganise,
// its undo, a set of copies removed), so that the figure on show is always
// the one "Estimate savings" would give now; another drive chosen clears it.
TEST_F(OptimizeScreenTest, TheEstimateFollowsTheDrivesFiles)
{
    PinnedLocale english;
    fillDrive();
    volumes = {volume(backup(), "Backup", 2'000'000'000'000, 1'200'000'000'000),
               volume(archive(), "Archive 2020", 500'000'000'000, 0)};
    QDir().mkpath(archive());
    QQuickWindow* w = openOnScreen("optimize", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    // A drive's chip chosen by the keys (on its pointer area).
    const auto choose = [&](const QString& chip) {
        ASSERT_TRUE(waitUntil([&] { return shown(chip); }, 10000)) << chip.toStdString();
        for (QQuickItem* c : shown(chip)->childItems())
            if (c->inherits("QQuickMouseArea"))
                c->forceActiveFocus(Qt::TabFocusReason);
        pressKey(Qt::Key_Return);
    };
    choose("driveChip:Backup");
    ASSERT_TRUE(waitUntil([&] { return drives().optimizeDrive() == backup(); }, 10000));
    settle(200);
    // What pressing the button would show now.
    const auto fresh = [&] { return GlacierEstimate::text(GlacierEstimate::estimate(backup())); };
    const auto settledLine = [&] {
        EXPECT_TRUE(waitUntil([&] { return !drives().driveEstimating() && drives().driveGlacierEstimate() != "Estimating…"; }, 10000));
        settle(100);
        return shownText("glacierEstimate");
    };
    const auto pressOn = [&](const QString& name) {
        QQuickItem* it = shown(name);
        ASSERT_TRUE(it) << name.toStdString();
        it->forceActiveFocus(Qt::TabFocusReason);
        pressKey(Qt::Key_Return);
    };
    pressOn("glacierEstimateButton");
    const QString before = settledLine();
    ASSERT_EQ(before, fresh());

    const std::vector<std::pair<const char*, std::function<void()>>> changes{
        {"reorganised by type",
         [&] {
             pressOn("reorgStart");
             confirm();
             ASSERT_TRUE(waitUntil([&] { return !drives().reorganizing() && !drives().reorgStatus().isEmpty(); }, 10000));
         }},
        {"the layout put back",
         [&] {
             pressOn("reorgUndo");
             confirm();
             ASSERT_TRUE(waitUntil([&] { return !drives().reorganizing() && drives().reorgStatus().startsWith("Restored"); }, 10000));
         }},
        {"a set of copies removed",
         [&] {
             pressOn("dupFind");
             ASSERT_TRUE(waitUntil([&] { return !cleanup().dupScanning() && cleanup().dupGroups().size() == 2; }, 10000));
             settle(150);
             findItem(shown("optimizeDupRow:IMG_4021.CR2"), "dupRowRemove")->forceActiveFocus(Qt::TabFocusReason);
             pressKey(Qt::Key_Return);
             ASSERT_TRUE(waitUntil([&] { return cleanup().dupGroups().size() == 1; }, 10000));
         }},
    };
    QString last = before;
    for (const auto& [change, make] : changes) {
        SCOPED_TRACE(change);
        make();
        afterTheDriveIsIndexed();
        const QString now = settledLine();
        EXPECT_EQ(now, fresh());
        EXPECT_NE(now, last) << "the change leaves the figure as it was: the test shows nothing";
        last = now;
    }

    choose("driveChip:Archive 2020");
    ASSERT_TRUE(waitUntil([&] { return drives().optimizeDrive() == archive(); }, 5000));
    settle(150);
    EXPECT_EQ(shownText("glacierEstimate"), "Estimate how much space glacierizing would reclaim.");
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// The duplicate card lists only copies still where the card says: a
// reorganise, the layout put back and a Glacier run move copies away, and
// the sets found before them shed those copies (a set left with one goes).
TEST_F(OptimizeScreenTest, TheDuplicateSetsShedTheCopiesADriveRunMovedAway)
{
    PinnedLocale english;
    ASSERT_TRUE(openOnTheDrive());
    ASSERT_TRUE(waitUntil([&] { return drives().optimizeDrive() == backup(); }, 10000));
    settle(200);
    const auto listedCopiesThere = [&] {
        for (const DupGroup& g : cleanup().dupGroups())
            for (const QString& p : g.paths)
                if (!QFileInfo(p).isFile())
                    return false;
        return true;
    };
    struct Case {
        const char* run;
        std::function<void()> start;
        bool movesEveryCopy;
    };
    const std::vector<Case> cases{
        {"reorganised by type", [&] { press("reorgStart"); confirm(); }, true},
        {"the layout put back", [&] { press("reorgUndo"); confirm(); }, true},
        {"glacierized", [&] { press("glacierStart"); confirm(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.run);
        afterTheDriveIsIndexed();
        press("dupFind");
        ASSERT_TRUE(waitUntil([&] { return !cleanup().dupScanning() && cleanup().dupGroups().size() == 2; }, 10000));
        c.start();
        ASSERT_TRUE(waitUntil([&] { return !drives().reorganizing() && !drives().glacierizing(); }, 30000));
        if (c.movesEveryCopy)
            EXPECT_TRUE(waitUntil([&] { return cleanup().dupGroups().isEmpty(); }, 10000))
                << cleanup().dupGroups().first().paths.join(", ").toStdString();
        settle(300);
        EXPECT_TRUE(listedCopiesThere());
        if (cleanup().dupGroups().isEmpty())
            EXPECT_FALSE(shown("dupStatus")) << "the scan's line still counts the sets that went";
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(OptimizeScreenTest, AGlacierRunSaysWhatItLeftOutAndListsItWithTheReasons)
{
    PinnedLocale english;
    QList<ScannedFile> files;
    // Two files to archive and two to leave out, the PDF and the dotfile. Unlike the tests above,
    // this one lets the run really pack and remove files.
    files << put("todo.txt", QByteArray(20000, 't'), 1600000100) << put("scan.pdf", "already compressed", 1600000100)
          << put(".hidden-note", "hidden", 1600000100) << put("Music/demo.wav", QByteArray(50000, 'w'), 1600000100);
    addFiles(files);
    volumes = {volume(backup(), "Backup", 2'000'000'000'000, 1'200'000'000'000)};
    QQuickWindow* w = openOnScreen("optimize", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    ASSERT_TRUE(waitUntil([&] { return drives().optimizeDrive() == backup(); }, 10000));
    settle(200);
    EXPECT_FALSE(shown("glacierLeftOutRow")) << "no run yet";

    press("glacierStart");
    // The button asks before it starts; nothing runs until the prompt is answered.
    ASSERT_TRUE(waitUntil([&] { return state->prompts()->pending(); }, 5000));
    // Answer 0 is the choice that goes ahead.
    state->prompts()->answer(0);
    // Both conditions are needed: glacierizing() is also false before the run has begun, and the
    // status text shows that it has come to an end.
    ASSERT_TRUE(waitUntil([&] { return !drives().glacierizing() && !drives().glacierizeStatus().isEmpty(); }, 30000));
    settle(200);
    // Compares the first 20 characters, up to the space after "items", because the size that
    // follows depends on how well the files compress.
    EXPECT_EQ(shownText("glacierStatus").left(20), "Glacierized 2 items ");
    EXPECT_FALSE(QFileInfo::exists(backup() + "/todo.txt"));
    EXPECT_TRUE(QFileInfo::exists(backup() + "/scan.pdf"));

    // The card says how many files stayed out, and lists them on request.
    reveal("glacierLeftOutRow");
    EXPECT_EQ(shownText("glacierLeftOutLine"), "2 files left out of the archives");
    EXPECT_EQ(titleOf("glacierLeftOutShow"), "Show files");
    EXPECT_FALSE(shown("glacierLeftOutList"));
    press("glacierLeftOutShow");
    EXPECT_EQ(titleOf("glacierLeftOutShow"), "Hide list");
    ASSERT_TRUE(shown("glacierLeftOutList"));
    EXPECT_EQ(countShown("glacierLeftOutItem:"), 2);
    // Rows are named by the path relative to the drive, so "scan.pdf" finds its row without the
    // mount folder. A missing row gives a marker text instead of a crash.
    const auto reasonOf = [&](const QString& rel) {
        QQuickItem* row = shown("glacierLeftOutItem:" + rel);
        return row ? findItem(row, "glacierLeftOutReason")->property("text").toString() : QStringLiteral("<missing>");
    };
    EXPECT_EQ(reasonOf("scan.pdf"), "already compressed; left in place");
    EXPECT_EQ(reasonOf(".hidden-note"), "hidden; left in place");
    still(w, "optimize-left-out-light");
    engine.reset();
    stop();
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(OptimizeScreenTest, ArchiveSheetAndItsProgressCardWithThePill)
{
    PinnedLocale english;
    const QString folder = home.home() + "/Projects/Photos 2019";
    QDir().mkpath(folder);
    QFile f(folder + "/beach.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(20000, 'b'));
    f.close();
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openOnScreen("find", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();

        // Every opening starts on the managed folder.
        compression().openArchiveSheet(folder);
        settle(300);
        ASSERT_TRUE(shown("archiveSheet"));
        EXPECT_EQ(shownText("archiveSheetTitle"), "Archive to Glacier Archive");
        EXPECT_TRUE(shown("archiveGlacierRow")->property("on").toBool());
        EXPECT_FALSE(shown("archiveExternalRow")->property("on").toBool());
        still(w, "archive-sheet-" + scheme);
        click("archiveExternalRow");
        EXPECT_TRUE(shown("archiveExternalRow")->property("on").toBool());
        EXPECT_FALSE(shown("archiveGlacierRow")->property("on").toBool());
        // The backdrop, the close button and Cancel each close it, starting nothing.
        click("backdrop", QPointF(20, 20));
        EXPECT_FALSE(compression().archiveSheetOpen());
        compression().openArchiveSheet(folder);
        settle(300);
        EXPECT_TRUE(shown("archiveGlacierRow")->property("on").toBool()) << "the last choice is not kept";
        click("archiveSheetClose");
        EXPECT_FALSE(compression().archiveSheetOpen());
        compression().openArchiveSheet(folder);
        settle(300);
        click("archiveSheetCancel");
        EXPECT_FALSE(compression().archiveSheetOpen());
        EXPECT_FALSE(compression().archiving());

        // "Build archive" hands the choice on: a folder to pick first for
        // "Choose a location…" (dismissed here: nothing starts) ...
        compression().openArchiveSheet(folder);
        settle(300);
        click("archiveExternalRow");
        click("archiveBuild");
        EXPECT_FALSE(compression().archiveSheetOpen());
        ASSERT_TRUE(state->prompts()->pending());
        EXPECT_EQ(state->prompts()->title(), "Save Archive");
        state->prompts()->dismiss();
        settle(100);
        EXPECT_FALSE(compression().archiving());
        // ... and straight to work for the managed folder (a folder gone
        // meanwhile ends in its toast).
        const QString gone = home.home() + "/Projects/Gone";
        compression().openArchiveSheet(gone);
        settle(300);
        click("archiveBuild");
        EXPECT_FALSE(compression().archiveSheetOpen());
        ASSERT_TRUE(waitUntil([&] { return !compression().archiving(); }, 10000));
        settle(100);
        EXPECT_EQ(state->shell()->toastMsg().value_or(""), QString("Couldn't archive “Gone”."));

        // A long run as the card shows it: the title and whole seconds.
        compression().setArchiveName("Photos 2019");
        compression().setArchiveStartedAt(now.addMSecs(-42'900));
        compression().setArchiving(true);
        settle(300);
        ASSERT_TRUE(shown("archiveCard"));
        EXPECT_EQ(shownText("archiveTitle"), "Archiving Photos 2019…");
        EXPECT_EQ(shownText("archiveRunning"), "Compressing the whole folder · 42s");
        EXPECT_EQ(heardBar("Archiving Photos 2019"), "busy");
        EXPECT_FALSE(shown("archivePill"));
        // The dimmed area around the card does nothing.
        click("archiveBackdrop", QPointF(20, 20));
        EXPECT_TRUE(shown("archiveCard"));
        still(w, "archive-progress-" + scheme);

        // Hidden: the pill keeps counting and the window is usable again.
        click("archiveHide");
        EXPECT_TRUE(compression().archiveMinimized());
        EXPECT_FALSE(shown("archiveCard"));
        ASSERT_TRUE(shown("archivePill"));
        EXPECT_EQ(shownText("archivePillName"), "Archiving Photos 2019");
        EXPECT_EQ(shownText("archivePillLine"), "42s");
        still(w, "archive-pill-" + scheme);
        click("archivePillButton", QPointF(12, 12));
        EXPECT_FALSE(compression().archiveMinimized());
        EXPECT_TRUE(shown("archiveCard"));

        // The end of the run takes both away.
        compression().setArchiving(false);
        settle(200);
        EXPECT_FALSE(shown("archiveCard"));
        EXPECT_FALSE(shown("archivePill"));
        engine.reset();
        stop();
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// From the keys: the drive selector is one stop, the chosen drive's chip,
// where the arrows, Home and End choose another drive (its figures follow) and
// take the keys with it, ringed.
TEST_F(OptimizeScreenTest, TheDriveSelectorIsOneStopThatTheArrowsChooseIn)
{
    const QString photos = mediaRoot() + QStringLiteral("/Photos");
    for (const QString& path : {backup(), archive(), photos})
        QDir().mkpath(path);
    volumes = {volume(backup(), "Backup", 2'000'000'000'000, 1'200'000'000'000),
               volume(archive(), "Archive 2020", 500'000'000'000, 0),
               volume(photos, "Photos", 1'000'000'000'000, 400'000'000'000)};
    QQuickWindow* w = openOnScreen("optimize", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    ASSERT_TRUE(waitUntil([&] { return drives().externalDrives().size() == 3; }, 10000));
    settle(200);
    ASSERT_TRUE(shown("driveSelector"));
    reveal("driveSelector");
    const QMap<QString, QString> names{{backup(), "Backup"}, {archive(), "Archive 2020"}, {photos, "Photos"}};
    const auto chosen = [&] { return names.value(drives().optimizeDrive(), "<none>"); };
    // The first drive by name is the one shown, and the chips stand in that order.
    ASSERT_EQ(chosen(), "Archive 2020");
    walkGroup("driveChip:Archive 2020", QAccessible::RadioButton, {"Archive 2020", "Backup", "Photos"},
              {{Qt::Key_Right, "Backup"}, {Qt::Key_Right, "Photos"}, {Qt::Key_Right, "Archive 2020"},
               {Qt::Key_Left, "Photos"}, {Qt::Key_Up, "Backup"}, {Qt::Key_Down, "Photos"},
               {Qt::Key_Home, "Archive 2020"}, {Qt::Key_End, "Photos"}, {Qt::Key_Left, "Backup"}},
              chosen);
    // The figures are the chosen drive's.
    EXPECT_EQ(shown("metricUsed")->property("v").toString(), "800.0 GB");
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}
