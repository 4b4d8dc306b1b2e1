// The "Free Disk Space" screen inside the main window, as a person uses it:
// the largest files of the library, the "> 100 MB" list with two rows
// selected by dragging over them and the action bar, the Bin opened from its
// card, the exact duplicates in place of the list, and a first clean-up from
// start to end (pick "Largest", click and Shift-click two big files, "Move to
// Trash", then the toast, the Bin and the Trash folder). Light and dark, wide
// and narrow; set KORVANE_SHOTS_DIR to keep the screenshots.
#include "tests/Shell/DuplicateSetsByKeys.h"

#include "Model/Cleanup/CleanupState.h"
#include "Model/Drive/CompressState.h"
#include "Model/Scanning/SourcesState.h"
#include "tests/support/PinnedLocale.h"
#include "tests/support/WaitUntil.h"

#include <QAccessible>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTest>

#include <functional>
#include <vector>

class CleanupScreenTest : public DuplicateSetsTest {
protected:
    QString lib() const { return home.home() + QStringLiteral("/Library files"); }

    // A small file on disk whose index row claims `size` bytes, last opened
    // `accessed` (seconds since 1970, 0 for never recorded).
    ScannedFile put(const QString& rel, qint64 size, const QString& group, double accessed,
                    const QByteArray& bytes = "data")
    {
        const QString path = lib() + QLatin1Char('/') + rel;
        EXPECT_TRUE(writeFile(path, bytes));
        ScannedFile e = fileEntry(path, size);
        e.group = group;
        e.modified = 1650000000;
        e.accessed = accessed;
        return e;
    }

    // Files of many sizes and ages, three of them above 100 MB.
    void fillLibrary()
    {
        addFiles({put("Movies/holiday-2024-4k.mov", 2'400'000'000, "Videos", 1700000000),
                  put("Backups/old-laptop-disk.img", 850'000'000, "Archives", 1600000000),
                  put("Projects/render-cache-final-v3.bin", 310'000'000, "Other", 0),
                  put("Music/live-at-the-harbour.flac", 45'000'000, "Audio", 1710000000),
                  put("Documents/annual-report.pdf", 2'000'000, "Documents", 1720000000),
                  put("Documents/notes.txt", 12'000, "Documents", 1720000000),
                  put("Pictures/harbour.jpg", 3'400'000, "Images", 1690000000)});
    }

    // Two byte-identical copies, for the exact duplicates.
    void addDuplicates()
    {
        const QByteArray deck(1'600'000, 'd');
        auto a = put("Decks/pitch.key", deck.size(), "Presentations", 0, deck);
        auto b = put("Mail/pitch.key", deck.size(), "Presentations", 0, deck);
        a.modified = 1700000100;
        b.modified = 1700000200;
        addFiles({a, b});
    }

    CleanupState& cleanup() { return *state->cleanup(); }

    QPoint centre(QQuickItem* it) { return it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint(); }
    void click(const QString& name, Qt::KeyboardModifiers mods = {})
    {
        QQuickItem* it = shown(name);
        ASSERT_TRUE(it) << name.toStdString();
        QTest::mouseClick(window(), Qt::LeftButton, mods, centre(it));
        settle(150);
    }
    void press(const QString& name)
    {
        QQuickItem* it = shown(name);
        ASSERT_TRUE(it) << name.toStdString();
        QMetaObject::invokeMethod(it, "clicked");
        settle(80);
    }
    // Brings `name` into view: the list scrolls by the wheel only.
    void scrollTo(const QString& name)
    {
        auto* flick = qobject_cast<QQuickItem*>(item("cleanupFiles"));
        QQuickItem* it = shown(name);
        ASSERT_TRUE(flick && it) << name.toStdString();
        const qreal inContent = it->mapToItem(flick->property("contentItem").value<QQuickItem*>(), QPointF(0, 0)).y();
        const qreal max = std::max<qreal>(0, flick->property("contentHeight").toReal() - flick->height());
        flick->setProperty("contentY", std::clamp<qreal>(inContent - 200, 0, max));
        settle(100);
    }
    void waitForList(int rows)
    {
        ASSERT_TRUE(waitUntil([&] { return !cleanup().cleanupLoading() && cleanup().cleanupRows().size() == rows; },
                              10000))
            << cleanup().cleanupRows().size();
        settle(150);
    }
    void still(QQuickWindow* w, const QString& name)
    {
        QTest::mouseMove(w, QPoint(w->width() - 5, w->height() - 5));
        shots(w, name);
    }
    QString toast() const { return state->shell()->toastMsg().value_or(QString()); }

    // The window on the screen with the Bin open over three items, largest
    // first: a.txt, b.txt, c.txt, each with its record of where it came from.
    QString trashFiles() const { return home.dataHome() + QStringLiteral("/Trash/files/"); }
    QQuickWindow* openOnTheBin(const QString& scheme)
    {
        for (const auto& [name, size] :
             {std::pair{"a.txt", 3000}, std::pair{"b.txt", 2000}, std::pair{"c.txt", 1000}}) {
            const QString n = QString::fromLatin1(name);
            if (!writeFile(trashFiles() + n, QByteArray(size, 'x'))
                || !writeFile(home.dataHome() + "/Trash/info/" + n + ".trashinfo",
                              "[Trash Info]\nPath=" + (lib() + "/" + n).toUtf8()
                                  + "\nDeletionDate=2026-01-02T10:00:00\n"))
                return nullptr;
        }
        QQuickWindow* w = openOnScreen("cleanup", scheme);
        if (!w || !waitUntil([&] { return !cleanup().trashLoading() && cleanup().trashEntries().size() == 3; }, 10000))
            return nullptr;
        click("cleanupBinCard");
        if (!waitUntil([&] { return !cleanup().trashLoading(); }, 10000))
            return nullptr;
        settle(150);
        return w;
    }

    // The window on the screen over the library and its duplicates, listed.
    QQuickWindow* openWithDuplicates()
    {
        fillLibrary();
        addDuplicates();
        QQuickWindow* w = openOnScreen("cleanup", "light");
        if (w)
            waitForList(9);
        return w;
    }
};

TEST_F(CleanupScreenTest, LargestThenBigFilesDragSelectedWithTheActionBar)
{
    PinnedLocale english;
    fillLibrary();
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openOnScreen("cleanup", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        ASSERT_TRUE(item("cleanupScreen")) << g_shellWarnings.join("\n").toStdString();
        waitForList(7);

        click("chip:sort:Largest");
        waitForList(7);
        EXPECT_EQ(heardBar("Loading the clean-up list"), "<not heard>") << "the strip is idle with the list in";
        // While a list loads, the strip is heard as busy.
        cleanup().setCleanupLoading(true);
        settle(50);
        EXPECT_EQ(heardBar("Loading the clean-up list"), "busy");
        cleanup().setCleanupLoading(false);
        settle(50);
        EXPECT_TRUE(shown("chip:sort:Largest")->property("on").toBool());
        EXPECT_EQ(shown("metric:Showing")->property("v").toString(), "7");
        EXPECT_EQ(shown("metric:Free")->property("note").toString(), "System disk");
        EXPECT_EQ(shown("cleanupListLabel")->property("count").toString(), "7");
        EXPECT_EQ(countShown("cleanRow:"), 7);
        EXPECT_EQ(shownText("cleanupScopeLabel"), "System disk");
        EXPECT_FALSE(shown("cleanupActionBar"));
        still(w, "cleanup-largest-" + scheme);

        click("chip:size:> 100 MB");
        waitForList(3);
        EXPECT_EQ(shown("metric:Showing")->property("v").toString(), "3");
        EXPECT_EQ(countShown("cleanRow:"), 3);

        // A drag from the first row onto the second selects both.
        const QPoint from = centre(shown("cleanRow:holiday-2024-4k.mov"));
        const QPoint to = centre(shown("cleanRow:old-laptop-disk.img"));
        QTest::mousePress(w, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 8; ++i)
            QTest::mouseMove(w, from + (to - from) * i / 8);
        QTest::mouseRelease(w, Qt::LeftButton, {}, to);
        settle(150);
        EXPECT_EQ(cleanup().cleanupSelected().size(), 2);
        ASSERT_TRUE(shown("cleanupActionBar"));
        EXPECT_EQ(shownText("cleanupSelectedCount"), "2 selected");
        EXPECT_TRUE(shown("cleanRow:holiday-2024-4k.mov")->property("selected").toBool());
        EXPECT_FALSE(shown("cleanRow:render-cache-final-v3.bin")->property("selected").toBool());
        still(w, "cleanup-big-selected-" + scheme);

        // The bar goes with the "Directories" tab and comes back on "Files".
        click("cleanupTabDirectories");
        EXPECT_FALSE(shown("cleanupActionBar"));
        EXPECT_FALSE(shown("cleanupFilterBar"));
        click("cleanupTabFiles");
        EXPECT_TRUE(shown("cleanupActionBar"));

        click("cleanupClearSelection");
        EXPECT_TRUE(cleanup().cleanupSelected().isEmpty());
        EXPECT_FALSE(shown("cleanupActionBar"));
        click("chip:size:Any");
        waitForList(7);
    }
}

TEST_F(CleanupScreenTest, TheBinOpensFromItsCardAndFollowsTheApplicationComingBack)
{
    PinnedLocale english;
    fillLibrary();
    const QString trash = home.dataHome() + "/Trash";
    ASSERT_TRUE(writeFile(trash + "/files/old-invoice-scan.pdf", QByteArray(180'000, 'p')));
    ASSERT_TRUE(writeFile(trash + "/info/old-invoice-scan.pdf.trashinfo",
                          "[Trash Info]\nPath=/home/u/old-invoice-scan.pdf\nDeletionDate=2026-11-02T10:15:00\n"));
    ASSERT_TRUE(writeFile(trash + "/files/Screenshots/shot-1.png", QByteArray(420'000, 's')));
    ASSERT_TRUE(writeFile(trash + "/files/draft.txt", QByteArray(900, 't')));
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openOnScreen("cleanup", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        // What the window of the previous appearance said as it went.
        g_shellWarnings.clear();
        waitForList(7);
        ASSERT_TRUE(waitUntil([&] { return !cleanup().trashLoading() && cleanup().trashEntries().size() == 3; }, 10000));
        settle(100);
        EXPECT_EQ(shownText("cleanupBinCount"), "3 items — click to view");
        EXPECT_FALSE(shown("cleanupBinSection"));
        // A screen reader hears the figures too, not just "Bin".
        QAccessibleInterface* bin = QAccessible::queryAccessibleInterface(shown("cleanupBinCard"));
        ASSERT_TRUE(bin);
        EXPECT_EQ(bin->text(QAccessible::Name), "Bin");
        EXPECT_EQ(bin->text(QAccessible::Description),
                  shownText("cleanupBinValue") + " in 3 items. Files in the Trash — click to list them");

        click("cleanupBinCard");
        ASSERT_TRUE(waitUntil([&] { return !cleanup().trashLoading(); }, 10000));
        settle(150);
        ASSERT_TRUE(shown("cleanupBinSection"));
        EXPECT_EQ(countShown("binRow:"), 3);
        EXPECT_TRUE(shown("binRow:Screenshots"));
        ASSERT_TRUE(shown("cleanupBinEmpty"));
        EXPECT_TRUE(shown("cleanupBinEmpty")->property("title").toString().startsWith("Empty Bin — free "));
        still(w, "cleanup-bin-" + scheme);

        // Something went to the Trash in another application: coming back
        // reads the Bin again, the list stays as it was.
        ASSERT_TRUE(writeFile(trash + "/files/from-elsewhere.zip", QByteArray(5000, 'z')));
        const int seq = cleanup().cleanupSeq();
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        ASSERT_TRUE(waitUntil([&] { return !cleanup().trashLoading() && cleanup().trashEntries().size() == 4; }, 10000));
        EXPECT_EQ(cleanup().cleanupSeq(), seq);
        ASSERT_TRUE(QFile::remove(trash + "/files/from-elsewhere.zip"));

        click("cleanupBinCard");
        EXPECT_FALSE(shown("cleanupBinSection"));
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
    }
}

// From the keyboard: the keys on a row of the Bin whose item goes (restored,
// or gone from the Trash elsewhere, the Bin read again) move to the row that
// takes its place, or the one above when it was the last, and to "Open in
// Files" when the Bin is empty.
TEST_F(CleanupScreenTest, TheKeysStayInTheBinAsItsRowsGo)
{
    PinnedLocale english;
    QQuickWindow* w = openOnTheBin("dark");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    const auto gone = [&](const char* name, int left) {
        ASSERT_TRUE(QFile::remove(trashFiles() + name));
        cleanup().refreshTrashInfo();
        ASSERT_TRUE(waitUntil([&] { return !cleanup().trashLoading() && cleanup().trashEntries().size() == left; }, 10000));
        settle(200);
    };
    ASSERT_TRUE(shown("binRow:b.txt"));
    shown("binRow:b.txt")->forceActiveFocus(Qt::TabFocusReason);
    gone("b.txt", 2);
    EXPECT_EQ(keysOn(), "binRow:c.txt");
    gone("c.txt", 1);
    EXPECT_EQ(keysOn(), "binRow:a.txt");
    gone("a.txt", 0);
    QQuickItem* at = w->activeFocusItem();
    EXPECT_TRUE(at && at->parentItem() && at->parentItem()->objectName() == "cleanupBinOpen") << keysOn().toStdString();
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// A row of the Bin that goes while its own menu has the keys (its item
// restored from that menu by the keys, or gone from the Trash elsewhere as the
// menu is open) takes the menu with it: the keys go on, ringed, to the row in
// its place, to the one above when it was the last, and to "Open in Files"
// once the Bin is empty.
TEST_F(CleanupScreenTest, ARowRestoredFromItsMenuByTheKeysHandsThemOn)
{
    PinnedLocale english;
    QQuickWindow* w = openOnTheBin("light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    const auto binSettled = [&](int left) {
        ASSERT_TRUE(waitUntil([&] { return !cleanup().trashLoading() && cleanup().trashEntries().size() == left; }, 10000))
            << cleanup().trashEntries().size();
        settle(250);
    };
    const auto menuOn = [&](const QString& row) {
        ASSERT_TRUE(tabToName(row)) << keysName().toStdString();
        pressKey(Qt::Key_Menu);
        settle(150);
        ASSERT_EQ(keysName(), "Restore");
    };
    const struct {
        const char* row;
        bool elsewhere; // gone from the Trash while its menu is open
        QString after;
    } steps[] = {
        {"b.txt", false, "c.txt"}, // restored: the row in its place
        {"c.txt", true, "a.txt"}, // gone elsewhere, the last row: the one above
        {"a.txt", false, "Open in Files"}, // the Bin empty
    };
    int left = 3;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.row);
        menuOn(step.row);
        if (step.elsewhere) {
            ASSERT_TRUE(QFile::remove(trashFiles() + step.row));
            cleanup().refreshTrashInfo();
        } else {
            pressKey(Qt::Key_Return);
        }
        binSettled(--left);
        EXPECT_EQ(keysName(), step.after);
        EXPECT_TRUE(keysRinged());
    }
    EXPECT_TRUE(QFile::exists(lib() + "/a.txt"));
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(CleanupScreenTest, ExactDuplicatesReplaceTheList)
{
    PinnedLocale english;
    fillLibrary();
    addDuplicates();
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openOnScreen("cleanup", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        waitForList(9);

        click("chip:duplicates:Exact");
        ASSERT_TRUE(waitUntil([&] { return !cleanup().dupScanning(); }, 10000));
        settle(150);
        EXPECT_TRUE(shown("chip:duplicates:Exact")->property("on").toBool());
        EXPECT_FALSE(shown("cleanupList"));
        ASSERT_TRUE(shown("cleanupDupResults")) << qmlProblems().join("\n").toStdString();
        EXPECT_EQ(shown("cleanupDupLabel")->property("count").toString(), "1");
        EXPECT_EQ(shown("cleanupDupAction")->property("title").toString(), "Remove all extras");
        EXPECT_EQ(countShown("dupRow:"), 1);
        EXPECT_EQ(shownText("dupRowLine"), "2 copies · 1.6 MB each · 1.6 MB reclaimable");
        // With no size filter the smallest files are not compared, and the
        // line under the header says so beside the sets found.
        EXPECT_EQ(shownText("cleanupDupScanning"), "1 duplicate set · 1.6 MB reclaimable · files of 1.0 MB or more");
        scrollTo("cleanupDupResults");
        still(w, "cleanup-dups-exact-" + scheme);

        // "Off" brings the list back as it was, without a rebuild.
        const int seq = cleanup().cleanupSeq();
        click("chip:duplicates:Off");
        EXPECT_TRUE(shown("cleanupList"));
        EXPECT_EQ(cleanup().cleanupSeq(), seq);
    }
}

// Removing a set's extra copy: a copy changed since the scan is skipped and
// the line of the scan does not go on counting the set; a real removal shows
// in the Bin card and in the number of files shown.
TEST_F(CleanupScreenTest, RemovingDuplicatesKeepsTheFiguresTrue)
{
    PinnedLocale english;
    QQuickWindow* w = openWithDuplicates();
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    ASSERT_TRUE(waitUntil([&] { return !cleanup().trashLoading(); }, 10000));
    settle(100);
    EXPECT_EQ(shownText("cleanupBinCount"), "Trash is empty");
    EXPECT_EQ(shown("metric:Showing")->property("v").toString(), "9");

    const auto scanExact = [&] {
        click("chip:duplicates:Exact");
        ASSERT_TRUE(waitUntil([&] { return !cleanup().dupScanning(); }, 10000));
        settle(150);
    };
    scanExact();
    ASSERT_EQ(countShown("dupRow:"), 1);
    // The newer copy changes after the scan (same size, other bytes).
    ASSERT_TRUE(writeFile(lib() + "/Mail/pitch.key", QByteArray(1'600'000, 'e')));
    click("dupRemove");
    ASSERT_TRUE(waitUntil([&] { return toast().contains("skipped"); }, 10000)) << toast().toStdString();
    settle(150);
    EXPECT_EQ(countShown("dupRow:"), 0);
    EXPECT_EQ(shown("cleanupDupLabel")->property("count").toString(), "0");
    EXPECT_FALSE(shownText("cleanupDupEmpty").contains("duplicate set")) << shownText("cleanupDupEmpty").toStdString();
    EXPECT_FALSE(shownText("cleanupDupEmpty").contains("reclaimable")) << shownText("cleanupDupEmpty").toStdString();
    still(w, "cleanup-dups-skipped-light");

    // The same bytes again: the set comes back, and its extra copy goes.
    ASSERT_TRUE(writeFile(lib() + "/Mail/pitch.key", QByteArray(1'600'000, 'd')));
    click("chip:duplicates:Off");
    scanExact();
    ASSERT_EQ(countShown("dupRow:"), 1);
    click("dupRemove");
    ASSERT_TRUE(waitUntil([&] { return toast().startsWith("Removed 1 duplicate"); }, 10000)) << toast().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !cleanup().trashLoading() && !cleanup().cleanupLoading()
                                       && cleanup().trashEntries().size() == 1 && cleanup().cleanupRows().size() == 8; },
                          10000));
    settle(150);
    EXPECT_EQ(shownText("cleanupBinCount"), "1 item — click to view");
    click("chip:duplicates:Off");
    EXPECT_EQ(shown("metric:Showing")->property("v").toString(), "8");
    for (const QString& scheme : kSchemes) {
        Vesperin::instance()->setAppearance(scheme);
        still(w, "cleanup-after-dup-removal-" + scheme);
    }
    Vesperin::instance()->setAppearance("light");
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// With nothing made searchable, Similar (AI) says what it needs.
TEST_F(CleanupScreenTest, SimilarSaysFilesMustBeMadeSearchableFirst)
{
    PinnedLocale english;
    fillLibrary();
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openOnScreen("cleanup", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        waitForList(7);
        click("chip:duplicates:Similar (AI)");
        ASSERT_TRUE(waitUntil([&] { return cleanup().semDupScanned() && !cleanup().semDupScanning(); }, 10000));
        settle(150);
        EXPECT_TRUE(cleanup().semDupNothingSearchable());
        const QString empty = shownText("cleanupDupEmpty");
        EXPECT_TRUE(empty.startsWith("No near-duplicates found in this area.")) << empty.toStdString();
        EXPECT_TRUE(empty.contains("made searchable")) << empty.toStdString();
        still(w, "cleanup-similar-needs-searchable-" + scheme);
        engine.reset();
        stop();
    }
}

TEST_F(CleanupScreenTest, AFirstCleanUpMovesTwoBigFilesToTheTrash)
{
    PinnedLocale english;
    fillLibrary();
    QQuickWindow* w = openOnScreen("cleanup", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    waitForList(7);

    click("chip:sort:Oldest");
    waitForList(7);
    click("chip:sort:Largest");
    waitForList(7);
    const ScannedFile first = cleanup().cleanupRows()[0];
    const ScannedFile second = cleanup().cleanupRows()[1];
    EXPECT_EQ(first.name, "holiday-2024-4k.mov");
    EXPECT_EQ(second.name, "old-laptop-disk.img");

    click("cleanRow:" + first.name);
    click("cleanRow:" + second.name, Qt::ShiftModifier);
    EXPECT_EQ(cleanup().cleanupSelected(), (QSet<qint64>{first.id, second.id}));
    ASSERT_TRUE(shown("cleanupActionBar"));
    EXPECT_EQ(shownText("cleanupSelectedCount"), "2 selected");

    click("cleanupMoveToTrash");
    ASSERT_TRUE(waitUntil([&] { return toast().startsWith("Moved"); }, 10000)) << toast().toStdString();
    EXPECT_EQ(toast(), "Moved 2 files to Trash");
    timers->advance(400);
    ASSERT_TRUE(waitUntil([&] { return !cleanup().cleanupLoading() && !cleanup().trashLoading(); }, 10000));
    settle(200);
    EXPECT_EQ(cleanup().cleanupRows().size(), 5);
    EXPECT_FALSE(shown("cleanRow:" + first.name));
    EXPECT_FALSE(shown("cleanupActionBar"));
    EXPECT_EQ(shown("metric:Showing")->property("v").toString(), "5");

    for (const ScannedFile& f : {first, second}) {
        EXPECT_FALSE(QFileInfo::exists(f.path));
        EXPECT_TRUE(QFileInfo::exists(home.dataHome() + "/Trash/files/" + f.name)) << f.name.toStdString();
    }
    click("cleanupBinCard");
    ASSERT_TRUE(waitUntil([&] { return !cleanup().trashLoading(); }, 10000));
    settle(150);
    EXPECT_TRUE(shown("binRow:" + first.name));
    EXPECT_TRUE(shown("binRow:" + second.name));
    still(w, "cleanup-after-trash-light");
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// "Compress" on the action bar counts the ticked rows, compresses those files,
// and their rows go with snow falling over them.
TEST_F(CleanupScreenTest, CompressFromTheActionBarTakesTheTickedFiles)
{
    PinnedLocale english;
    fillLibrary();
    QQuickWindow* w = openOnScreen("cleanup", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    waitForList(7);
    click("chip:sort:Largest");
    waitForList(7);
    const ScannedFile first = cleanup().cleanupRows()[0];
    const ScannedFile second = cleanup().cleanupRows()[1];
    click("cleanRow:" + first.name);
    click("cleanRow:" + second.name, Qt::ShiftModifier);
    ASSERT_EQ(cleanup().cleanupSelected().size(), 2);

    click("cleanupCompress");
    settle(250);
    ASSERT_TRUE(state->compression()->compressSheetOpen());
    EXPECT_EQ(shownText("compressTitle"), "Compress 2 files");
    EXPECT_FALSE(shown("nothingToCompress"));
    EXPECT_FALSE(shown("compressConfirm")->property("disabled").toBool());
    for (const QString& scheme : kSchemes) {
        Vesperin::instance()->setAppearance(scheme);
        still(w, "cleanup-compress-sheet-" + scheme);
    }
    Vesperin::instance()->setAppearance("light");

    click("inPlaceRow");
    press("compressConfirm");
    ASSERT_TRUE(waitUntil([&] { return state->compression()->compressFinished(); }, 60000));
    EXPECT_EQ(state->compression()->compressStatus().left(17), "Compressed 2 file");
    EXPECT_TRUE(cleanup().cleanupSelected().isEmpty());
    for (const ScannedFile& f : {first, second}) {
        EXPECT_FALSE(QFileInfo::exists(f.path)) << f.name.toStdString();
        EXPECT_TRUE(QFileInfo::exists(f.path + ".zst")) << f.name.toStdString();
    }
    timers->advance(CompressState::finishedHoldMs);
    settle(100);
    EXPECT_EQ(cleanup().glacierDepartingIDs(), (QSet<qint64>{first.id, second.id}));
    QQuickItem* snow = item("cleanRowSnowfall");
    ASSERT_TRUE(snow);
    EXPECT_TRUE(snow->property("active").toBool());
    // The rows fade over a second with the flakes falling through them.
    settle(250);
    keepShot(w, "cleanup-compress-snowfall-light");
    timers->advance(CleanupState::glacierDepartMs);
    settle(150);
    EXPECT_EQ(cleanup().cleanupRows().size(), 5);
    EXPECT_FALSE(shown("cleanRow:" + first.name));
    EXPECT_TRUE(cleanup().glacierDepartingIDs().isEmpty());
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// From the keyboard alone: each control Tab brings the keys to on the
// "Files" tab comes into view (the list scrolls by the wheel only), and a
// row picked with Space stays clear of the action bar that comes up over the
// foot of the list.
TEST_F(CleanupScreenTest, TabBringsEachControlIntoViewClearOfTheActionBar)
{
    PinnedLocale english;
    QList<ScannedFile> many;
    for (int i = 0; i < 30; ++i)
        many << put(QString("Exports/export-%1.csv").arg(i, 2, 10, QChar('0')), 1'000'000 + i * 1000, "Data", 1700000000);
    addFiles(many);
    QQuickWindow* w = openOnScreen("cleanup", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    w->resize(1180, 760);
    waitForList(30);
    QQuickItem* files = item("cleanupFiles");
    ASSERT_TRUE(files);
    const auto onTab = [&](QQuickItem* at) {
        for (QQuickItem* p = at; p; p = p->parentItem())
            if (p == files)
                return true;
        return false;
    };
    // Whole inside the tab's view, above `foot` points at its bottom.
    const auto clear = [&](QQuickItem* at, qreal foot) {
        const QRectF box = at->mapRectToItem(files, QRectF(0, 0, at->width(), at->height()));
        return box.top() >= 0 && box.bottom() <= files->height() - foot;
    };
    int rows = 0;
    qreal furthest = 0;
    for (int i = 0; i < 200 && rows < 30; ++i) {
        QTest::keyClick(w, Qt::Key_Tab);
        settle(40);
        QQuickItem* at = w->activeFocusItem();
        if (!at || !onTab(at))
            continue;
        rows += at->objectName().startsWith("cleanRow:");
        furthest = std::max(furthest, files->property("contentY").toReal());
        EXPECT_TRUE(clear(at, 0)) << at->objectName().toStdString() << " is out of view";
    }
    EXPECT_EQ(rows, 30);
    EXPECT_GT(furthest, 0) << "the list did not need scrolling, the test shows nothing";

    // The last row picked with Space: the bar comes up, the row above it.
    QQuickItem* last = w->activeFocusItem();
    ASSERT_TRUE(last && last->objectName().startsWith("cleanRow:"));
    QTest::keyClick(w, Qt::Key_Space);
    settle(300);
    ASSERT_EQ(cleanup().cleanupSelected().size(), 1);
    QQuickItem* bar = shown("cleanupActionBar");
    ASSERT_TRUE(bar);
    EXPECT_TRUE(clear(last, bar->height())) << "the picked row is under the action bar";
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// From the keyboard: the keys keep their place, ringed, as the action bar
// and the rows go. The selection cleared with the bar's × hands them back to
// the row they were on; a file moved to the Trash from the bar hands them to
// the row that takes its place.
TEST_F(CleanupScreenTest, TheKeysKeepTheirPlaceAsTheBarAndTheRowsGo)
{
    PinnedLocale english;
    QList<ScannedFile> few;
    for (int i = 0; i < 6; ++i)
        few << put(QString("Exports/export-%1.csv").arg(i), 1'000'000 + i * 1000, "Data", 1700000000);
    addFiles(few);
    QQuickWindow* w = openOnScreen("cleanup", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    waitForList(6);
    // (The bar's × is a pointer area over its mark.)
    const auto clearButton = [&]() -> QQuickItem* {
        for (QQuickItem* c : shown("cleanupClearSelection")->childItems())
            if (c->inherits("QQuickMouseArea"))
                return c;
        return nullptr;
    };

    shown("cleanRow:export-3.csv")->forceActiveFocus(Qt::TabFocusReason);
    pressKey(Qt::Key_Space);
    ASSERT_TRUE(shown("cleanupActionBar"));
    ASSERT_TRUE(clearButton());
    clearButton()->forceActiveFocus(Qt::TabFocusReason);
    pressKey(Qt::Key_Return);
    EXPECT_TRUE(cleanup().cleanupSelected().isEmpty());
    EXPECT_FALSE(shown("cleanupActionBar"));
    EXPECT_EQ(keysOn(), "cleanRow:export-3.csv");
    EXPECT_TRUE(keysRinged());

    pressKey(Qt::Key_Space);
    ASSERT_TRUE(shown("cleanupMoveToTrash"));
    shown("cleanupMoveToTrash")->forceActiveFocus(Qt::TabFocusReason);
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return toast().startsWith("Moved"); }, 10000)) << toast().toStdString();
    timers->advance(400);
    ASSERT_TRUE(waitUntil([&] { return !cleanup().cleanupLoading() && cleanup().cleanupRows().size() == 5; }, 10000));
    settle(300);
    EXPECT_FALSE(shown("cleanRow:export-3.csv"));
    EXPECT_EQ(keysOn(), "cleanRow:export-2.csv");
    EXPECT_TRUE(keysRinged());
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// From the keyboard: a filter chosen with Space keeps the keys on its chip,
// ringed, though the filter bar's chips are made afresh with each choice, so
// that Tab goes on from there.
TEST_F(CleanupScreenTest, AFilterChosenByTheKeysKeepsThemOnItsChip)
{
    PinnedLocale english;
    QQuickWindow* w = openWithDuplicates();
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    for (const char* chip : {"chip:sort:Oldest", "chip:size:> 100 MB", "chip:duplicates:Exact", "chip:duplicates:Off"}) {
        SCOPED_TRACE(chip);
        ASSERT_TRUE(shown(chip));
        shown(chip)->forceActiveFocus(Qt::TabFocusReason);
        pressKey(Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return !cleanup().cleanupLoading() && !cleanup().dupScanning(); }, 10000));
        settle(200);
        EXPECT_TRUE(shown(chip)->property("on").toBool());
        EXPECT_EQ(keysOn(), chip);
        EXPECT_TRUE(keysRinged());
    }
    // Each row is one stop: Tab from its lit chip leaves the row.
    pressKey(Qt::Key_Tab);
    EXPECT_FALSE(keysOn().startsWith("chip:duplicates:")) << keysOn().toStdString();
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// From the keyboard each row of filter chips is one Tab stop, its lit chip;
// the arrows choose the chip beside (round the ends), and the keys stay on
// the chip chosen, ringed.
TEST_F(CleanupScreenTest, EachFilterRowIsOneStopThatTheArrowsChooseIn)
{
    PinnedLocale english;
    QQuickWindow* w = openWithDuplicates();
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    const auto settled = [&] {
        ASSERT_TRUE(waitUntil([&] { return !cleanup().cleanupLoading() && !cleanup().dupScanning(); }, 10000));
        settle(200);
    };
    ASSERT_TRUE(shown("chip:sort:Largest"));
    shown("chip:sort:Largest")->forceActiveFocus(Qt::TabFocusReason);
    QStringList stops{keysOn()};
    for (int i = 0; i < 10; ++i) {
        pressKey(Qt::Key_Tab);
        if (!keysOn().startsWith("chip:"))
            break;
        stops << keysOn();
    }
    ASSERT_EQ(stops.size(), 5) << stops.join(" | ").toStdString();
    QStringList groups;
    for (const QString& stop : stops) {
        EXPECT_TRUE(shown(stop)->property("on").toBool()) << stop.toStdString();
        groups << stop.section(':', 1, 1);
    }
    groups.removeDuplicates();
    EXPECT_EQ(groups.size(), 5) << stops.join(" | ").toStdString();

    shown("chip:sort:Largest")->forceActiveFocus(Qt::TabFocusReason);
    const struct {
        Qt::Key key;
        const char* chip;
    } moves[] = {
        {Qt::Key_Right, "chip:sort:Oldest"},
        {Qt::Key_Left, "chip:sort:Largest"},
        {Qt::Key_Left, "chip:sort:Least used"},
        {Qt::Key_Right, "chip:sort:Largest"},
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(move.chip);
        pressKey(move.key);
        settled();
        EXPECT_EQ(keysOn(), move.chip);
        ASSERT_TRUE(shown(move.chip));
        EXPECT_TRUE(shown(move.chip)->property("on").toBool());
        EXPECT_TRUE(keysRinged());
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// From the keyboard: the compress sheet the bar's "Compress" opened gives the
// keys back to that button, ringed, however it is put away. Once its files
// are compressed (the run's card shown and gone, the bar and the file's row
// with it), they are on the row that takes the file's place.
TEST_F(CleanupScreenTest, TheCompressSheetGivesTheKeysBackToWhereItWasAskedFor)
{
    PinnedLocale english;
    QByteArray ledger;
    for (int i = 0; i < 2000; ++i)
        ledger += "2026-01-0" + QByteArray::number(i % 9 + 1) + ",groceries,12.40\n";
    QList<ScannedFile> few;
    for (int i = 0; i < 4; ++i)
        few << put(QString("Exports/export-%1.csv").arg(i), 1'000'000 + i * 1000, "Data", 1700000000, ledger);
    addFiles(few);
    QQuickWindow* w = openOnScreen("cleanup", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    waitForList(4);
    CompressState& compression = *state->compression();

    shown("cleanRow:export-2.csv")->forceActiveFocus(Qt::TabFocusReason);
    pressKey(Qt::Key_Space);
    ASSERT_TRUE(shown("cleanupCompress"));
    shown("cleanupCompress")->forceActiveFocus(Qt::TabFocusReason);
    // The sheet takes the keys on its ticked destination, ringed: the one
    // confirmed last.
    const auto openSheet = [&] {
        ASSERT_EQ(keysOn(), "cleanupCompress");
        pressKey(Qt::Key_Return);
        settle(250);
        ASSERT_TRUE(compression.compressSheetOpen());
        EXPECT_EQ(keysName(), compression.compressToGlacier() ? "Move to Glacier Archive" : "Leave compressed file in place")
            << keysOn().toStdString();
        EXPECT_TRUE(keysRinged());
    };
    compression.publishCompressToGlacier(true);
    openSheet();
    pressKey(Qt::Key_Escape);
    settle(250);
    compression.publishCompressToGlacier(false);
    const auto tabTo = [&](const QString& name) {
        for (int i = 0; i < 8 && keysOn() != name; ++i)
            pressKey(Qt::Key_Tab);
        ASSERT_EQ(keysOn(), name);
    };
    const std::vector<std::pair<const char*, std::function<void()>>> ways{
        {"Escape", [&] { pressKey(Qt::Key_Escape); }},
        {"Cancel",
         [&] {
             tabTo("compressCancel");
             pressKey(Qt::Key_Return);
         }},
        {"the close button",
         [&] {
             tabTo("compressClose");
             pressKey(Qt::Key_Return);
         }},
    };
    for (const auto& [way, putAway] : ways) {
        SCOPED_TRACE(way);
        openSheet();
        putAway();
        settle(250);
        EXPECT_FALSE(compression.compressSheetOpen());
        EXPECT_EQ(keysOn(), "cleanupCompress");
        EXPECT_TRUE(keysRinged());
    }

    openSheet();
    tabTo("compressConfirm");
    pressKey(Qt::Key_Return);
    // The run's card, over the window, keeps the keys till it closes.
    const auto onTheCard = [&] {
        QQuickItem* card = item("compressProgress");
        QQuickItem* at = w->activeFocusItem();
        return card && at && (at == card || card->isAncestorOf(at));
    };
    EXPECT_TRUE(onTheCard()) << keysOn().toStdString();
    ASSERT_TRUE(waitUntil([&] { return compression.compressFinished(); }, 60000));
    settle(100);
    EXPECT_TRUE(onTheCard()) << keysOn().toStdString();
    timers->advance(CompressState::finishedHoldMs);
    settle(100);
    timers->advance(CleanupState::glacierDepartMs);
    ASSERT_TRUE(waitUntil([&] { return !compression.compressing() && cleanup().cleanupRows().size() == 3; }, 10000))
        << cleanup().cleanupRows().size();
    settle(300);
    EXPECT_FALSE(shown("cleanupActionBar"));
    EXPECT_FALSE(shown("cleanRow:export-2.csv"));
    EXPECT_EQ(keysOn(), "cleanRow:export-1.csv");
    EXPECT_TRUE(keysRinged());
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(CleanupScreenTest, AFullListCountsEveryRowAndDrawsTheFirst120)
{
    PinnedLocale english;
    QList<ScannedFile> many;
    for (int i = 0; i < 300; ++i)
        many << put(QString("Bulk/part-%1.dat").arg(i, 3, 10, QLatin1Char('0')), 5'000'000 + i, "Other", 0);
    addFiles(many);
    QQuickWindow* w = openOnScreen("cleanup", "dark");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    waitForList(300);
    EXPECT_EQ(shown("metric:Showing")->property("v").toString(), "300");
    EXPECT_EQ(shown("cleanupListLabel")->property("count").toString(), "300");
    EXPECT_EQ(countShown("cleanRow:"), 120);
    EXPECT_TRUE(shown("cleanRow:part-299.dat")) << "largest first";
    EXPECT_FALSE(shown("cleanRow:part-179.dat"));
    EXPECT_FALSE(shown("cleanupEmpty"));
}

// The "Directories" tab, opened by its chip: the folder-size tree of the
// library's source fills the tab's own area, drawn without a QML warning.
TEST_F(CleanupScreenTest, TheDirectoriesTabDrawsTheFolderTree)
{
    PinnedLocale english;
    fillLibrary();
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openOnScreen("cleanup", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        SuggestedRoot r;
        r.name = "Library files";
        r.path = lib();
        r.selected = true;
        state->sources()->setRoots({r});
        cleanup().setTreeVolumes([] { return QList<FolderTree::Volume>(); });
        waitForList(7);
        g_shellWarnings.clear();

        click("cleanupTabDirectories");
        QQuickItem* tab = shown("cleanupDirectories");
        ASSERT_TRUE(tab);
        ASSERT_TRUE(waitUntil([&] {
            QCoreApplication::processEvents();
            return shown("dirNode:Library files") != nullptr && state->facts()->rootBytes().contains(lib());
        }, 10000)) << qmlProblems().join("\n").toStdString();
        QQuickItem* tree = shown("directoryTreeView");
        ASSERT_TRUE(tree);
        EXPECT_TRUE(tab->isAncestorOf(tree));
        EXPECT_GT(tree->width(), 400);
        EXPECT_GT(tree->height(), 300);
        for (const QString& name : QStringList{"dirTreeHeader", "dirNode:Library files"}) {
            QQuickItem* it = shown(name);
            ASSERT_TRUE(it) << name.toStdString();
            EXPECT_TRUE(tab->isAncestorOf(it)) << name.toStdString();
            const QRectF box = it->mapRectToItem(tab, QRectF(0, 0, it->width(), it->height()));
            EXPECT_TRUE(QRectF(0, 0, tab->width(), tab->height()).intersects(box)) << name.toStdString();
        }
        EXPECT_FALSE(shown("cleanupFilterBar"));
        still(w, "cleanup-directories-" + scheme);
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();

        click("cleanupTabFiles");
        EXPECT_FALSE(shown("directoryTreeView"));
        EXPECT_TRUE(shown("cleanupFilterBar"));
        engine.reset();
        stop();
    }
}

// A screen reader on the box that stands for a folder's smaller items hears
// how many there are and how many the next press shows, as the box says.
TEST_F(CleanupScreenTest, TheFolderTreesShowMoreBoxSaysHowManyItHolds)
{
    PinnedLocale english;
    QList<ScannedFile> many;
    for (int i = 0; i < 12; ++i)
        many << put(QString("note-%1.txt").arg(i), 100'000 + i * 1000, "Text", 1700000000);
    addFiles(many);
    QQuickWindow* w = openOnScreen("cleanup", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    SuggestedRoot r;
    r.name = "Library files";
    r.path = lib();
    r.selected = true;
    state->sources()->setRoots({r});
    cleanup().setTreeVolumes([] { return QList<FolderTree::Volume>(); });
    waitForList(12);
    click("cleanupTabDirectories");
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return shown("dirNode:Library files") != nullptr;
    }, 10000)) << qmlProblems().join("\n").toStdString();
    cleanup().toggleDir(item("dirNode:Library files")->property("child").toMap());
    const QString more = QStringLiteral("+4 smaller · show 4 more");
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return shown("dirNode:" + more) != nullptr;
    }, 10000)) << qmlProblems().join("\n").toStdString();
    QAccessible::setActive(true);
    settle(50);
    QAccessibleInterface* box = heard(QAccessible::TreeItem, "Show more");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(QAccessible::Description), more);
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// A file picked with Space goes to the Trash from the bar with its row, and
// the keys go on, ringed, to the row in its place, to the one above when it
// was the last, and to the "Files" tab once the list is empty: whether
// "Move to Trash" was reached by Tab (which takes the keys on through the rows
// below it) or clicked with the pointer while the row kept the keys (as a
// screen reader's press leaves them too).
struct TrashFromTheBar {
    const char* name;
    bool byTab;
    const char* appearance;
    int files;
    struct Step {
        const char* row;
        const char* after;
    };
    std::vector<Step> steps;
};

class CleanupTrashFromTheBar : public CleanupScreenTest, public testing::WithParamInterface<TrashFromTheBar> {};

TEST_P(CleanupTrashFromTheBar, HandsTheKeysOn)
{
    const TrashFromTheBar& way = GetParam();
    PinnedLocale english;
    QList<ScannedFile> few;
    for (int i = 0; i < way.files; ++i)
        few << put(QString("Exports/export-%1.csv").arg(i), 1'000'000 + i * 1000, "Data", 1700000000);
    addFiles(few);
    QQuickWindow* w = openOnScreen("cleanup", way.appearance);
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    waitForList(way.files);
    int left = way.files;
    for (const auto& step : way.steps) {
        SCOPED_TRACE(step.row);
        ASSERT_TRUE(tabToName(step.row)) << keysName().toStdString();
        pressKey(Qt::Key_Space);
        if (way.byTab) {
            ASSERT_TRUE(tabToName("Move to Trash", 10)) << keysName().toStdString();
            pressKey(Qt::Key_Return);
        } else {
            click("cleanupMoveToTrash");
        }
        ASSERT_TRUE(waitUntil([&] { return toast().startsWith("Moved"); }, 10000)) << toast().toStdString();
        timers->advance(400);
        --left;
        ASSERT_TRUE(waitUntil([&] { return !cleanup().cleanupLoading() && cleanup().cleanupRows().size() == left; }, 10000));
        settle(300);
        state->shell()->setToastMsg(std::nullopt);
        EXPECT_EQ(keysName(), QString::fromUtf8(step.after));
        EXPECT_TRUE(keysRinged());
        EXPECT_FALSE(QFileInfo::exists(lib() + "/Exports/" + step.row));
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// Largest first: export-3 (or -2), …, export-0.
INSTANTIATE_TEST_SUITE_P(
    Ways, CleanupTrashFromTheBar,
    testing::Values(TrashFromTheBar{"TabToTheBar", true, "dark", 4,
                                    {{"export-2.csv", "export-1.csv"}, // the row in its place, not the last one Tab passed
                                     {"export-0.csv", "export-1.csv"}, // the last row: the one above
                                     {"export-3.csv", "export-1.csv"}, // the first row
                                     {"export-1.csv", "Files"}}}, // the list empty
                    TrashFromTheBar{"ClickWithTheKeysOnTheRow", false, "light", 3,
                                    {{"export-1.csv", "export-0.csv"}, // the row in its place
                                     {"export-0.csv", "export-2.csv"}}}), // the last row: the one above
    [](const testing::TestParamInfo<TrashFromTheBar>& info) { return std::string(info.param.name); });

// From the keyboard: a set of exact duplicates whose extra copies go to the
// Trash with Return on its button goes with the keys; they go on, ringed, to
// that button of the set in its place, of the one above when it was the last,
// and to the "Exact" chip that asked for the sets once none is left.
TEST_F(CleanupScreenTest, ADuplicateSetRemovedByTheKeysHandsThemOn)
{
    PinnedLocale english;
    fillLibrary();
    addDuplicates();
    for (const auto& [name, size] : {std::pair{"alpha.bin", 3'000'000}, std::pair{"beta.bin", 2'000'000}}) {
        const QByteArray bytes(size, name[0]);
        addFiles({put(QString("Old/") + name, size, "Other", 0, bytes), put(QString("New/") + name, size, "Other", 0, bytes)});
    }
    QQuickWindow* w = openOnScreen("cleanup", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    waitForList(13);
    click("chip:duplicates:Exact");
    ASSERT_TRUE(waitUntil([&] { return !cleanup().dupScanning() && cleanup().dupGroups().size() == 3; }, 10000));
    settle(150);
    removeEachExactSetByTheKeys(cleanup(), "chip:duplicates:Exact");
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// From the keyboard: a set of Similar (AI) files whose older ones go to the
// Trash with Return on its "Keep newest" (asked first) goes with the keys;
// they go on, ringed, to "Keep newest" of the set in its place, of the one
// above when it was the last, and to the "Similar (AI)" chip that asked for
// the sets once none is left.
TEST_F(CleanupScreenTest, ASimilarSetKeptNewestByTheKeysHandsThemOn)
{
    PinnedLocale english;
    // Three sets of two versions of one size and other bytes (alike by name,
    // so removable), the most space first.
    const std::pair<const char*, qint64> versions[] = {
        {"Reports/quarterly-report", 300'000}, {"Minutes/meeting-minutes", 200'000}, {"Drafts/chapter-draft", 100'000}};
    QList<ScannedFile> files;
    for (const auto& [stem, size] : versions) {
        for (int v : {1, 2}) {
            ScannedFile f = put(QString("%1-v%2.txt").arg(stem).arg(v), size, "Text", 0, QByteArray(64, char('0' + v)));
            f.modified = 1700000000 + v * 100;
            files << f;
        }
    }
    addFiles(files);
    QQuickWindow* w = openOnScreen("cleanup", "dark");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    waitForList(6);
    click("chip:duplicates:Similar (AI)");
    ASSERT_TRUE(waitUntil([&] { return cleanup().semDupScanned() && !cleanup().semDupScanning(); }, 10000));
    ASSERT_EQ(cleanup().semDupGroups().size(), 3);
    settle(150);
    keepEachNewestByTheKeys(cleanup(), "cleanupSimilarSet:", "cleanupKeepNewest", "chip:duplicates:Similar (AI)", lib());
}

// A row of the list whose file goes (the list read again after the file left
// the index elsewhere) with the keys on it, or in its menu: they go on,
// ringed, once the menu is put away, to the row in its place, to the one
// above when it was the last, and to the "Files" tab once the list is empty.
TEST_F(CleanupScreenTest, ARowThatGoesWithTheKeysOnItOrInItsMenuHandsThemOn)
{
    PinnedLocale english;
    QList<ScannedFile> few;
    for (int i = 0; i < 3; ++i)
        few << put(QString("Exports/export-%1.csv").arg(i), 1'000'000 + i * 1000, "Data", 1700000000);
    addFiles(few);
    QQuickWindow* w = openOnScreen("cleanup", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    waitForList(3);
    const struct {
        const char* row;
        bool menu; // its menu open as it goes
        QString after;
    } steps[] = {
        {"export-1.csv", true, "export-0.csv"}, // the row in its place
        {"export-0.csv", false, "export-2.csv"}, // the last row: the one above
        {"export-2.csv", true, "Files"}, // the list empty
    };
    int left = 3;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.row);
        ASSERT_TRUE(tabToName(step.row)) << keysName().toStdString();
        if (step.menu) {
            pressKey(Qt::Key_Menu);
            ASSERT_TRUE(keysName().startsWith("Chat with file")) << keysName().toStdString();
        }
        const QString path = lib() + "/Exports/" + step.row;
        ASSERT_TRUE(QFile::remove(path));
        openStore().deleteUnder(path);
        cleanup().reloadCleanupRows();
        ASSERT_TRUE(waitUntil([&] { return !cleanup().cleanupLoading() && cleanup().cleanupRows().size() == left - 1; },
                              10000));
        --left;
        settle(200);
        if (step.menu)
            pressKey(Qt::Key_Escape);
        EXPECT_EQ(keysName(), step.after);
        EXPECT_TRUE(keysRinged());
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}
