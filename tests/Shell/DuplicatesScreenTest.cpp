// The Duplicates screen and the library health screen inside the main
// window, as a person uses them: an exact scan from the page's own button,
// the sets with their "Remove N" buttons and the confirmation of "Remove all
// extras"; the Similar (AI) mode scanning on first choice, its pills and
// kept files; library health for the whole library and for one folder, with
// "All sources" and "Open clean up". Light and dark, wide and narrow; set
// KORVANE_SHOTS_DIR to keep the screenshots.
#include "tests/Shell/DuplicateSetsByKeys.h"

#include "Model/Cleanup/CleanupState.h"
#include "Model/Collections/PromptHost.h"
#include "tests/support/NoFileManager.h"
#include "tests/support/PinnedLocale.h"

#include <QAccessible>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <functional>
#include <vector>

class DuplicatesScreenTest : public DuplicateSetsTest {
protected:
    QString lib() const { return home.home() + QStringLiteral("/Library files"); }

    // A file on disk with its index row.
    ScannedFile put(const QString& rel, const QByteArray& bytes, const QString& group, qint64 modified = 1700000000)
    {
        const QString path = lib() + QLatin1Char('/') + rel;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        // The copy kept is the oldest on disk.
        const QDateTime when = QDateTime::fromSecsSinceEpoch(modified);
        if (f.open(QIODevice::ReadWrite)) {
            f.setFileTime(when, QFileDevice::FileModificationTime);
            f.close();
        }
        ScannedFile e = fileEntry(path, bytes.size());
        e.group = group;
        e.modified = double(modified);
        return e;
    }

    // Three sets of identical files (3, 2 and 2 copies) and look-alikes of
    // the same size; near duplicates by name (same size, and different
    // sizes); two files whose content vectors match.
    void fillLibrary()
    {
        QList<ScannedFile> files;
        // These sizes give the exact figures: two extra videos, one deck and one scan are 2 × 2.4
        // + 1.6 + 1.2 = 7.6 MB in 4 extra copies.
        const QByteArray video(2400000, 'v'), deck(1600000, 'd'), scan(1200000, 's');
        files << put("Footage/holiday-cut.mov", video, "Video", 1700000100)
              << put("Backup/holiday-cut.mov", video, "Video", 1700000200)
              << put("Old drive/holiday-cut copy.mov", video, "Video", 1700000300)
              << put("Decks/pitch.key", deck, "Presentations") << put("Mail/pitch.key", deck, "Presentations")
              << put("Scans/passport.pdf", scan, "PDF") << put("Desktop/passport.pdf", scan, "PDF");
        // As large as passport.pdf but with other bytes, so a scan that compared sizes alone would
        // wrongly put it in that set.
        QByteArray other(1200000, 'o');
        files << put("Scans/visa.pdf", other, "PDF");
        // Both versions hold 60000 bytes with different content, and the two invoices differ in
        // size as well. Only their names are close, so they belong to the similar mode and must
        // stay out of the exact sets.
        files << put("Notes/meeting_minutes_march_v1.txt", QByteArray(60000, '1'), "Text", 1700000100)
              << put("Notes/meeting_minutes_march_v2.txt", QByteArray(60000, '2'), "Text", 1700000200)
              << put("Invoices/invoice_000123.pdf", QByteArray(70000, 'a'), "PDF", 1700000100)
              << put("Invoices/invoice_000124.pdf", QByteArray(80000, 'b'), "PDF", 1700000200)
              << put("Photos/harbour.jpg", QByteArray(90000, 'h'), "Images", 1700000300)
              << put("Exports/harbour-web.jpg", QByteArray(91000, 'w'), "Images", 1700000100);
        addFiles(files);
        // The two vectors point almost the same way: the dot product is 0.99 and the lengths are 1
        // and about 0.995, so their cosine is about 0.995.
        vector(lib() + "/Photos/harbour.jpg", {1, 0, 0});
        vector(lib() + "/Exports/harbour-web.jpg", {0.99f, 0.1f, 0});
    }

    void vector(const QString& path, std::initializer_list<float> values)
    {
        // The vector is stored as the raw bytes of its floats in the machine's own byte order.
        // Three values make 12 bytes, written as 24 hex digits inside the X'…' blob literal, with
        // dim holding the count of values, not of bytes.
        QByteArray blob;
        for (float v : values)
            blob.append(reinterpret_cast<const char*>(&v), sizeof v);
        execOnStore(QStringLiteral("INSERT OR REPLACE INTO embedding(path, dim, vec) VALUES('%1', %2, X'%3')")
                        .arg(path)
                        .arg(values.size())
                        .arg(QString::fromLatin1(blob.toHex())));
    }

    CleanupState& cleanup() { return *state->cleanup(); }
    // Emits the control's clicked signal directly, without a pointer event, so it works wherever
    // the control lies but does not show that a mouse could reach it. click() below covers that.
    void press(const QString& name)
    {
        QQuickItem* it = shown(name);
        ASSERT_TRUE(it) << name.toStdString();
        QMetaObject::invokeMethod(it, "clicked");
        settle(80);
    }
    void click(const QString& name)
    {
        QQuickItem* it = shown(name);
        ASSERT_TRUE(it) << name.toStdString();
        // The item's centre is mapped to scene coordinates because the event is sent to the
        // window. The item must therefore lie inside the window with nothing over its centre.
        QTest::mouseClick(window(), Qt::LeftButton, {},
                          it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint());
        settle(120);
    }
    void still(QQuickWindow* w, const QString& name)
    {
        // Parks the pointer in the bottom right corner, so that no control is drawn hovered in the
        // screenshot.
        QTest::mouseMove(w, QPoint(w->width() - 5, w->height() - 5));
        shots(w, name);
    }
};

TEST_F(DuplicatesScreenTest, ExactScanListsSetsAndRemoveAllExtrasAsksFirst)
{
    PinnedLocale english;
    fillLibrary();
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openOnScreen("duplicates", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        ASSERT_TRUE(item("duplicatesScreen")) << g_shellWarnings.join("\n").toStdString();

        // Opening starts nothing: the description and "Find duplicates".
        EXPECT_FALSE(cleanup().dupScanning());
        EXPECT_EQ(shownText("dupExactStatus"),
                  "Scan every indexed file for byte-for-byte identical copies (SHA-256 verified).");
        EXPECT_EQ(shown("dupScan")->property("title").toString(), "Find duplicates");
        EXPECT_FALSE(shown("dupRemoveAll"));
        EXPECT_FALSE(shown("dupExactResults"));
        still(w, "duplicates-exact-empty-" + scheme);
        press("dupScan");
        ASSERT_TRUE(waitUntil([&] { return !cleanup().dupScanning(); }, 10000));
        settle(100);

        EXPECT_EQ(shownText("dupSummaryTitle"), "3 duplicate sets");
        EXPECT_EQ(shownText("dupSummaryDetail"), "  ·  7.6 MB reclaimable");
        EXPECT_EQ(shown("dupScan")->property("title").toString(), "Re-scan");
        EXPECT_TRUE(shown("dupScan")->property("ghost").toBool());
        EXPECT_TRUE(shown("dupRemoveAll"));
        EXPECT_EQ(countShown("dupRow:"), 3);
        EXPECT_EQ(shown("dupExactLabel")->property("count").toString(), "3");
        EXPECT_FALSE(shown("dupExactNote")) << "no note below 61 sets";
        QQuickItem* video = shown("dupRow:holiday-cut.mov");
        ASSERT_TRUE(video);
        EXPECT_EQ(findItem(video, "dupRowLine")->property("text").toString(),
                  "3 copies · 2.4 MB each · 4.8 MB reclaimable");
        EXPECT_EQ(findItem(video, "dupRemove")->property("title").toString(), "Remove 2");
        still(w, "duplicates-exact-sets-" + scheme);

        // "Remove 2" says which copy stays (the oldest) and which go: drawn
        // while the pointer rests on it and while it has the keys, and heard
        // by a screen reader.
        QQuickItem* remove = findItem(video, "dupRemove");
        const QString hint = "Keeps the oldest copy: ~/Library files/Footage/holiday-cut.mov\nMoves to the Trash: "
                             "~/Library files/Backup/holiday-cut.mov, ~/Library files/Old drive/holiday-cut copy.mov";
        const auto hintDrawn = [&] {
            QList<QQuickItem*> todo{w->contentItem()->parentItem() ? w->contentItem()->parentItem() : w->contentItem()};
            while (!todo.isEmpty()) {
                QQuickItem* i = todo.takeFirst();
                if (!i->isVisible())
                    continue;
                if (i->property("text").toString() == hint && i->opacity() > 0)
                    return true;
                todo << i->childItems();
            }
            return false;
        };
        EXPECT_FALSE(hintDrawn());
        settle(400); // the row takes its final width
        const QPoint over = remove->mapToScene(QPointF(remove->width() / 2, remove->height() / 2)).toPoint();
        QTest::mouseMove(w, over);
        EXPECT_TRUE(waitUntil(hintDrawn)) << "on hover";
        if (scheme == "light")
            shot(w, "duplicates-exact-remove-hint-" + scheme);
        QTest::mouseMove(w, QPoint(w->width() - 5, w->height() - 5));
        EXPECT_TRUE(waitUntil([&] { return !hintDrawn(); }));
        remove->forceActiveFocus(Qt::TabFocusReason);
        EXPECT_TRUE(waitUntil(hintDrawn)) << "with the keys";
        if (scheme == "dark")
            shot(w, "duplicates-exact-remove-hint-keys-" + scheme);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(remove)->text(QAccessible::Description), hint);
        remove->setFocus(false);

        // "Remove all extras" asks with the count and the size; Cancel keeps all.
        press("dupRemoveAll");
        ASSERT_TRUE(state->prompts()->pending());
        EXPECT_EQ(state->prompts()->title(), "Move 4 duplicate files to the Trash?");
        EXPECT_EQ(state->prompts()->message(), "One copy of each set is kept (the oldest). The 4 extra copies (7.6 MB) "
                                               "move to the Trash — recoverable until you empty it.");
        if (scheme == "light")
            shot(w, "duplicates-exact-confirm-" + scheme);
        state->prompts()->answer(1);
        settle(100);
        EXPECT_EQ(cleanup().dupGroups().size(), 3);
        EXPECT_TRUE(QFileInfo::exists(lib() + "/Backup/holiday-cut.mov"));
        engine.reset();
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// From the keyboard, without a file manager: "Show the copies in Files" on a
// set says so in the toast, and where the copies are, on the Duplicates
// screen and among Free Disk Space's exact duplicates alike.
TEST_F(DuplicatesScreenTest, ShowingTheCopiesWithoutAFileManagerSaysWhereTheyAre)
{
    PinnedLocale english;
    fillLibrary();
    NoFileManager none(home.root() + "/no-file-manager");
    const QString told = "The 3 copies of “holiday-cut.mov” are in " + lib() + "/Footage, " + lib() + "/Backup and "
                         + lib() + "/Old drive — no file manager opened to show them.";
    const std::vector<std::pair<const char*, std::function<void()>>> screens{
        {"duplicates", [&] { press("dupScan"); }},
        {"cleanup", [&] { click("chip:duplicates:Exact"); }},
    };
    for (const auto& [screen, scan] : screens) {
        SCOPED_TRACE(screen);
        QQuickWindow* w = openOnScreen(screen, "light");
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        ASSERT_TRUE(waitUntil([&] { return !cleanup().cleanupLoading(); }, 10000));
        scan();
        ASSERT_TRUE(waitUntil([&] { return !cleanup().dupScanning() && shown("dupRow:holiday-cut.mov"); }, 10000));
        settle(100);
        // (The eye is a pointer area over its symbol.)
        for (QQuickItem* c : findItem(shown("dupRow:holiday-cut.mov"), "dupReveal")->childItems())
            if (c->inherits("QQuickMouseArea"))
                c->forceActiveFocus(Qt::TabFocusReason);
        ASSERT_TRUE(keysRinged());
        pressKey(Qt::Key_Return);
        EXPECT_TRUE(waitUntil([&] { return state->shell()->toastMsg().has_value(); }, 10000)) << "nothing said";
        EXPECT_EQ(state->shell()->toastMsg().value_or(QString()), told);
        settle(100);
        EXPECT_TRUE(shown("toast")) << "the toast is not on show";
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

TEST_F(DuplicatesScreenTest, SimilarModeScansOnFirstChoiceAndListsItsSets)
{
    PinnedLocale english;
    fillLibrary();
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openOnScreen("duplicates", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        ASSERT_TRUE(item("duplicatesScreen")) << g_shellWarnings.join("\n").toStdString();

        click("dupMode:Similar (AI)");
        EXPECT_EQ(cleanup().dupModeQml().toString(), "Similar (AI)");
        EXPECT_TRUE(shown("similarContent"));
        EXPECT_FALSE(shown("dupExactContent"));
        // Waits for the finished mark rather than for scanning to stop, so a scan that has not
        // begun yet cannot pass as done.
        ASSERT_TRUE(waitUntil([&] { return cleanup().semDupScanned(); }, 10000));
        settle(150);
        // The sets are the minutes, the invoices and the harbour pictures. The byte-identical
        // files are not listed here, or there would be more than three.
        const bool scanned = cleanup().semDupGroups().size() == 3;
        ASSERT_TRUE(scanned) << cleanup().semDupGroups().size();

        EXPECT_EQ(shownText("dupSummaryTitle"), "3 duplicate sets");
        // Each set is a pair, so keeping one file of each leaves 3 × 1 extra copies.
        EXPECT_EQ(shownText("similarExtra"), "3 extra copies — keeping the newest of each frees the space above.");
        EXPECT_EQ(shown("similarScan")->property("title").toString(), "Re-scan");
        EXPECT_EQ(countShown("similarSet:"), 3);
        QQuickItem* names = shown("similarSet:invoice_000124.pdf");
        // invoice_000124.pdf has the later time on its row, 1700000200 against 1700000100, which
        // is why the set goes by its name.
        ASSERT_TRUE(names) << "the newest file heads its set";
        EXPECT_EQ(findItem(names, "similarPill")->property("text").toString(), "similar names");
        EXPECT_EQ(findItem(names, "similarCopies")->property("text").toString(), "2 copies");
        QQuickItem* photos = shown("similarSet:harbour.jpg");
        ASSERT_TRUE(photos);
        // Matched by content, this pair shows a percentage instead of "similar names". Only the
        // ending is checked, so the test does not depend on how the figure is rounded.
        EXPECT_TRUE(findItem(photos, "similarPill")->property("text").toString().endsWith("% similar"))
            << findItem(photos, "similarPill")->property("text").toString().toStdString();
        EXPECT_EQ(countShown("similarKept"), 3) << "one kept file per set";
        still(w, "duplicates-similar-" + scheme);

        // Keeping the newest of a set asks first, and says the two versions
        // (one size, other bytes) are no copies.
        settle(300);
        QQuickItem* minutes = shown("similarSet:meeting_minutes_march_v2.txt");
        ASSERT_TRUE(minutes);
        EXPECT_EQ(findItem(minutes, "similarPill")->property("text").toString(), "similar names");
        // Looked up inside its own set, since the other sets have controls of the same name and a
        // search of the whole window could hit the wrong one.
        QQuickItem* keep = findItem(minutes, "similarKeep");
        QTest::mouseClick(window(), Qt::LeftButton, {},
                          keep->mapToScene(QPointF(keep->width() / 2, keep->height() / 2)).toPoint());
        settle(100);
        ASSERT_TRUE(state->prompts()->pending());
        EXPECT_EQ(state->prompts()->title(), "Move 1 older similar file to the Trash?");
        // Cancel again: v1 stays, and the count of 3 sets after the mode changes below depends on
        // that.
        state->prompts()->answer(1);
        settle(50);

        // Exact without sets scans; back in Similar (AI) its sets are shown
        // again without a new scan.
        click("dupMode:Exact");
        // Lets the exact scan finish before changing back, so that the check after the next click
        // concerns the similar mode alone.
        ASSERT_TRUE(waitUntil([&] { return !cleanup().dupScanning(); }, 10000));
        click("dupMode:Similar (AI)");
        EXPECT_FALSE(cleanup().semDupScanning()) << "a mode with sets is only shown again";
        EXPECT_EQ(cleanup().semDupGroups().size(), 3);
        engine.reset();
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(DuplicatesScreenTest, LibraryHealthForTheLibraryAndForOneFolder)
{
    PinnedLocale english;
    fillLibrary();
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openOnScreen("library", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        ASSERT_TRUE(item("libraryScreen")) << g_shellWarnings.join("\n").toStdString();
        // Both values are needed: the figures and the reclaimable amount are separate, and the
        // tiles read below show both.
        ASSERT_TRUE(waitUntil([&] { return cleanup().cleanupData().has_value() && cleanup().healthReclaimable(); },
                              10000));
        settle(150);

        EXPECT_EQ(shownText("healthTitle"), "Library health");
        EXPECT_FALSE(shown("healthAllSources"));
        EXPECT_EQ(shown("healthTile0")->property("k").toString(), "Findable files");
        // The amount expected below is one extra each of holiday-cut.mov, pitch.key and
        // passport.pdf: 2.4 + 1.6 + 1.2 = 5.2 MB. "holiday-cut copy.mov" has another name and is
        // left out, hence less than the 7.6 MB of the exact scan.
        EXPECT_EQ(shown("healthTile2")->property("k").toString(), "Could reclaim");
        // Extra copies of one name and size only: no file reaches the large line.
        EXPECT_EQ(shown("healthTile2")->property("v").toString(), "5.2 MB");
        // One row per group given in fillLibrary(): Video, Presentations, PDF, Text and Images.
        EXPECT_EQ(countShown("healthType:"), 5);
        EXPECT_TRUE(shown("healthType:Video"));
        EXPECT_EQ(shownText("healthReclaimTitle"), "Find space to reclaim");
        still(w, "library-health-" + scheme);

        // One folder: its own figures, "All sources" back to the whole library.
        cleanup().optimiseSource(lib() + "/Scans");
        // The count of 2 tells the folder's figures from those of the whole library, which has 14
        // files; without it the checks could read the old numbers.
        ASSERT_TRUE(waitUntil([&] { return cleanup().libraryFiles() == 2 && cleanup().healthReclaimable(); }, 10000));
        settle(150);
        EXPECT_EQ(shownText("healthTitle"), "Library health · Scans");
        EXPECT_TRUE(shown("healthAllSources"));
        EXPECT_EQ(shown("healthTile0")->property("k").toString(), "Files here");
        EXPECT_EQ(shown("healthTile0")->property("v").toString(), "2");
        // passport.pdf and visa.pdf, 1.2 MB each.
        EXPECT_EQ(shown("healthTile1")->property("v").toString(), "2.4 MB");
        // The other passport.pdf is in Desktop, outside this folder, and visa.pdf shares its size
        // but not its name, so no extra copy is left to count.
        EXPECT_EQ(shown("healthTile2")->property("v").toString(), "—") << "nothing to reclaim in this folder";
        EXPECT_EQ(countShown("healthType:"), 1);
        EXPECT_EQ(shownText("healthReclaimTitle"), "Clean up Scans");
        still(w, "library-health-scoped-" + scheme);

        press("healthAllSources");
        EXPECT_FALSE(cleanup().libraryScope());
        EXPECT_EQ(shownText("healthTitle"), "Library health");

        // Checked before the step to the clean-up screen, so it covers what the health screen
        // reported up to here.
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();

        // "Open clean up" with a scope opens the clean-up screen on that folder.
        cleanup().optimiseSource(lib() + "/Scans");
        settle(100);
        press("healthOpenCleanup");
        // The folder must travel with the change of screen; otherwise clean-up would open on the
        // whole library.
        EXPECT_EQ(cleanup().cleanupScope(), std::optional<QString>(lib() + "/Scans"));
        EXPECT_EQ(state->shell()->screenQml().toString(), "cleanup");
        // The next pass begins by expecting the plain "Library health" title and no "All sources",
        // so the folder must not stay set.
        cleanup().clearLibraryScope();
        engine.reset();
    }
}

// From the keyboard: a set of identical files whose extra copies go to the
// Trash with Return on its "Remove N" goes with the keys; they go on, ringed,
// to that button of the set in its place, of the one above when it was the
// last, and to the page's scan button once none is left.
TEST_F(DuplicatesScreenTest, AnExactSetRemovedByTheKeysHandsThemOn)
{
    PinnedLocale english;
    fillLibrary();
    QQuickWindow* w = openOnScreen("duplicates", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    press("dupScan");
    ASSERT_TRUE(waitUntil([&] { return !cleanup().dupScanning() && cleanup().dupGroups().size() == 3; }, 10000));
    settle(150);
    removeEachExactSetByTheKeys(cleanup(), "dupScan");
    // One copy of each set is left.
    EXPECT_NE(QFileInfo::exists(lib() + "/Mail/pitch.key"), QFileInfo::exists(lib() + "/Decks/pitch.key"));
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// From the keyboard: a set of Similar (AI) files whose older ones go to the
// Trash with Return on its "Keep newest" (asked first) goes with the keys;
// they go on, ringed, to "Keep newest" of the set in its place, of the one
// above when it was the last, and to the page's scan button once none is
// left.
TEST_F(DuplicatesScreenTest, ASimilarSetKeptNewestByTheKeysHandsThemOn)
{
    PinnedLocale english;
    // Three sets of two versions of one size and other bytes (alike by name,
    // so removable), the most space first.
    const std::pair<const char*, int> versions[] = {
        {"Reports/quarterly-report", 300'000}, {"Minutes/meeting-minutes", 200'000}, {"Drafts/chapter-draft", 100'000}};
    QList<ScannedFile> files;
    for (const auto& [stem, size] : versions)
        for (int v : {1, 2})
            files << put(QString("%1-v%2.txt").arg(stem).arg(v), QByteArray(size, char('0' + v)), "Text",
                         1700000000 + v * 100);
    addFiles(files);
    QQuickWindow* w = openOnScreen("duplicates", "dark");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    click("dupMode:Similar (AI)");
    ASSERT_TRUE(waitUntil([&] { return cleanup().semDupScanned() && !cleanup().semDupScanning(); }, 10000));
    ASSERT_EQ(cleanup().semDupGroups().size(), 3);
    settle(150);
    keepEachNewestByTheKeys(cleanup(), "similarSet:", "similarKeep", "similarScan", lib());
}
