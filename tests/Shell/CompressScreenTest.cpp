// The compress sheet and the compression progress card inside the main
// window: the sheet's title, ticks, closing and confirming; the card mid-run
// and finished; and a real run over two files that ends by itself. Light and
// dark, wide and narrow; set KORVANE_SHOTS_DIR to keep the screenshots.
#include "tests/Shell/RadioGroupByKeys.h"

#include "Model/Window/ShellState.h"
#include "tests/support/Noise.h"

#include <QFileInfo>
#include <QTest>

namespace {

// Drives the compress sheet and the progress card from two sides: state is set or read through
// compression(), and the result is looked up in the live window by item name. Each lookup goes
// back through item(), so no item is held from one scheme's window to the next.
class CompressScreenTest : public RadioGroupTest {
protected:
    CompressState& compression() { return *state->compression(); }

    // A missing item reads as "<missing>", so a failed comparison says that the item was absent
    // rather than crashing on null or looking like an empty label.
    QString text(const QString& name) { return item(name) ? item(name)->property("text").toString() : "<missing>"; }
    // Visibility counts the parents too: an item inside a hidden card is not shown, whatever its
    // own setting. A missing item and a hidden one give the same answer.
    bool shown(const QString& name) { return item(name) && item(name)->isVisible(); }

    // A click in the middle of the item, or at `at` inside it.
    void click(const QString& name, std::optional<QPointF> at = std::nullopt)
    {
        QQuickItem* it = item(name);
        // This leaves click() only; the calling test records the failure and carries on.
        ASSERT_TRUE(it) << name.toStdString();
        // `at` is in the item's own coordinates, and mapToScene turns either point into the
        // window's. The backdrop needs an explicit point because a click there has to miss the
        // card.
        const QPointF point = at.value_or(QPointF(it->width() / 2, it->height() / 2));
        QTest::mouseClick(window(), Qt::LeftButton, {}, it->mapToScene(point).toPoint());
        settle(250);
    }

    // A row that is not there reads as unticked, just like one whose `on` is false.
    bool ticked(const QString& row) { return item(row) && item(row)->property("on").toBool(); }

    // Two files that compress well, in the home folder.
    QVariantList twoFiles()
    {
        // Each call writes both files afresh at the same two paths, so it can be repeated within a
        // test; a caller that wants one file takes the first path.
        QVariantList paths;
        for (const QString& name : QStringList{"ledger-2025.csv", "ledger-2026.csv"}) {
            QByteArray bytes;
            // i % 9 + 1 runs from 1 to 9, which keeps the day at two digits. Each line is 27
            // bytes, so a file is 81,000 bytes whose text repeats every nine lines.
            for (int i = 0; i < 3000; ++i)
                bytes += "2026-01-0" + QByteArray::number(i % 9 + 1) + ",groceries,12.40\n";
            const QString path = home.home() + "/Documents/" + name;
            // EXPECT rather than ASSERT, because ASSERT returns without a value and this function
            // has to return its list.
            EXPECT_TRUE(writeFile(path, bytes));
            paths << path;
        }
        return paths;
    }

    // A run as the card shows it: the second of three files, partly written.
    void midRun()
    {
        // Nothing is compressed here: the fields are set by hand, so the card holds still while
        // its texts and widths are measured.
        CompressState& c = compression();
        c.setCompressing(true);
        c.setCompressFinished(false);
        c.setCompressTotal(3);
        // One file done means that the second is under way, so the card counts done + 1:
        // "Compressing 2 of 3".
        c.setCompressDone(1);
        c.setCompressCurrent("quarterly-sales-by-region-and-product-line-2026-final-v3.csv");
        c.setCompressCurrentSize(10'000'000);
        c.setCompressOutBytes(650'000);
        c.setCompressSaved(3'400'000);
        // Counted back from the fixture's `now`, this is what the card shows as "12s".
        c.setCompressFileStart(now.addSecs(-12));
        c.setCompressStatus(QString());
    }
};

TEST_F(CompressScreenTest, SheetAsksWhereTheCopiesGoAndClosesWithoutStoring)
{
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openOnScreen("find", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();

        compression().openCompressSheetFor(twoFiles());
        settle(300);
        ASSERT_TRUE(shown("compressSheet")) << g_shellWarnings.join("\n").toStdString();
        EXPECT_EQ(text("compressTitle"), "Compress 2 files");
        EXPECT_TRUE(ticked("inPlaceRow"));
        EXPECT_FALSE(ticked("glacierRow"));
        // With files to compress the button is on; the empty sheet further down is the opposite
        // case.
        EXPECT_FALSE(item("compressConfirm")->property("disabled").toBool());
        shots(w, "compress-sheet-" + scheme);

        click("glacierRow");
        EXPECT_TRUE(ticked("glacierRow"));
        EXPECT_FALSE(ticked("inPlaceRow"));
        shots(w, "compress-sheet-glacier-" + scheme);

        // A click on the card stays there; Cancel closes and forgets the tick.
        click("overlayCard");
        EXPECT_TRUE(compression().compressSheetOpen());
        click("compressCancel");
        EXPECT_FALSE(compression().compressSheetOpen());
        EXPECT_FALSE(shown("compressSheet")) << "Cancel leaves the sheet on screen";
        EXPECT_FALSE(compression().compressToGlacier());
        // The key must be absent altogether. A stored false would fail here too, since ticking and
        // cancelling are to write nothing.
        EXPECT_FALSE(Settings().contains("korvane.compressToGlacier"));

        // One file: the singular; the close button closes as well.
        compression().openCompressSheetFor(QVariantList{twoFiles().first()});
        settle(300);
        EXPECT_EQ(text("compressTitle"), "Compress 1 file");
        // Glacier was ticked before Cancel, so finding the first row ticked again shows that the
        // sheet starts over each time it opens.
        EXPECT_TRUE(ticked("inPlaceRow"));
        click("compressClose");
        EXPECT_FALSE(compression().compressSheetOpen());
        EXPECT_FALSE(shown("compressSheet")) << "the close button leaves the sheet on screen";

        // Escape closes it too.
        compression().openCompressSheetFor(QVariantList{twoFiles().first()});
        settle(300);
        ASSERT_TRUE(shown("compressSheet"));
        QTest::keyClick(window(), Qt::Key_Escape);
        settle(250);
        EXPECT_FALSE(compression().compressSheetOpen());
        EXPECT_FALSE(shown("compressSheet")) << "Escape leaves the sheet on screen";

        // Nothing chosen: "Compress files" is off and says why.
        compression().openCompressSheet(QStringLiteral("cleanup"), state->cleanup()->cleanupSelectedRows());
        settle(300);
        EXPECT_EQ(text("compressTitle"), "Compress 0 files");
        EXPECT_TRUE(item("compressConfirm")->property("disabled").toBool());
        EXPECT_TRUE(shown("nothingToCompress"));
        click("compressConfirm");
        // The click landed on a disabled button, so the sheet has to be still open, with no run
        // started behind it.
        EXPECT_TRUE(compression().compressSheetOpen());
        shots(w, "compress-sheet-empty-" + scheme);
        // The backdrop, away from the card.
        click("backdrop", QPointF(20, 20));
        EXPECT_FALSE(compression().compressSheetOpen());
        EXPECT_FALSE(shown("compressSheet")) << "a click outside leaves the sheet on screen";
        // Read before the engine goes, while this pass's window is still up.
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        // Ends this scheme's pass; the next one opens its own window. `w` and the items found
        // above are not to be used after this.
        engine.reset();
        stop();
    }
}

TEST_F(CompressScreenTest, ProgressCardMidRunAndFinished)
{
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openOnScreen("find", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();

        midRun();
        settle(300);
        ASSERT_TRUE(shown("compressProgress"));
        EXPECT_EQ(text("compressCounter"), "Compressing 2 of 3");
        EXPECT_EQ(text("compressStats"), "650.0 kB written · 3.4 MB saved · 12s");
        // One share done and half of the second (650 kB of the 1.3 MB expected).
        EXPECT_NEAR(item("compressBarFill")->width(), 320.0 / 3 * 1.5, 0.01);
        // The bar's value agrees with its width: (1 + 0.5) / 3 = 0.5, which is 160 of the bar's
        // 320 points.
        EXPECT_EQ(heardBar("Compressing files"), "0.5 from 0 to 1");
        EXPECT_TRUE(shown("compressSnowfall"));
        // Nine flakes of 7, 10 and 13 points in turn, spread evenly across the card.
        QQuickItem* snow = item("compressSnowfall");
        // A disabled item gets no mouse or key events, so the flakes drawn over the card cannot
        // take its clicks.
        EXPECT_FALSE(snow->isEnabled());
        QList<QQuickItem*> flakes;
        // The snowfall may have other children, so flakes are picked by their `name` property.
        // Their order in the list is the index used below.
        for (QQuickItem* child : snow->childItems())
            if (child->property("name").toString() == "snowflake")
                flakes << child;
        // ASSERT, because the loop below indexes nine entries without checking.
        ASSERT_EQ(flakes.size(), 9);
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(flakes[i]->width(), 7 + 3 * (i % 3)) << i;
            // Centres are compared, not left edges, because the flakes differ in width. On a card
            // 360 wide they would fall at 20, 60, 100 and so on up to 340.
            EXPECT_NEAR(flakes[i]->x() + flakes[i]->width() / 2, (i + 0.5) * snow->width() / 9, 0.01) << i;
        }
        EXPECT_FALSE(shown("compressFinished"));
        shots(w, "compress-progress-" + scheme);

        compression().setCompressDone(3);
        compression().setCompressSaved(4'100'000);
        compression().setCompressStatus("Compressed 3 files · saved 4.1 MB · 3 sent to Glacier");
        // Set last, once the count, saving and status are in place. `compressing` stays true,
        // since the finished card is still part of the run.
        compression().setCompressFinished(true);
        settle(500);
        EXPECT_TRUE(shown("compressFinished"));
        EXPECT_FALSE(shown("compressRunning"));
        EXPECT_FALSE(shown("compressSnowfall"));
        EXPECT_EQ(text("compressHeadline"), "Saved 4.1 MB");
        // The result line is the status text word for word.
        EXPECT_EQ(text("compressResult"), "Compressed 3 files · saved 4.1 MB · 3 sent to Glacier");
        shots(w, "compress-finished-" + scheme);

        // Both flags are cleared before the card is expected to go, as at the end of a run.
        compression().setCompressing(false);
        compression().setCompressFinished(false);
        settle(200);
        EXPECT_FALSE(shown("compressProgress"));
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

TEST_F(CompressScreenTest, CompressingTwoFilesCountsThemShowsTheSavingAndCloses)
{
    QQuickWindow* w = openOnScreen("find", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    const QVariantList files = twoFiles();
    QStringList counters;
    QObject::connect(&compression(), &CompressState::compressCurrentChanged, [&] {
        // Samples the counter whenever the current file changes. The signal can come when the card
        // has no counter yet, hence the null check.
        if (QQuickItem* counter = item("compressCounter"))
            counters << counter->property("text").toString();
    });

    QStringList toasts;
    QObject::connect(state->shell(), &ShellState::toastMsgChanged,
                     [&] { toasts << state->shell()->toastMsg().value_or(QString()); });

    compression().openCompressSheetFor(files);
    settle(300);
    click("compressConfirm");
    EXPECT_EQ(toasts.value(0), "Compressing in place");
    // Real compression takes real time, so this waits for the flag, with a generous limit.
    ASSERT_TRUE(waitUntil([&] { return compression().compressFinished(); }, 60000));
    settle(400);
    EXPECT_EQ(counters.value(0), "Compressing 1 of 2");
    EXPECT_TRUE(text("compressHeadline").startsWith("Saved ")) << text("compressHeadline").toStdString();
    // "—" stands in for the figure when nothing was saved, and it would pass the prefix check
    // above.
    EXPECT_NE(text("compressHeadline"), "Saved —");
    EXPECT_TRUE(text("compressResult").startsWith("Compressed 2 files · saved ")) << text("compressResult").toStdString();
    for (const QVariant& f : files) {
        // In place means replaced: the original is gone and the .zst lies beside where it was.
        EXPECT_FALSE(QFileInfo::exists(f.toString()));
        EXPECT_TRUE(QFileInfo::exists(f.toString() + ".zst"));
    }
    // The summary stays on the toast once the card has closed.
    EXPECT_EQ(state->shell()->toastMsg(), std::optional<QString>(text("compressResult")));
    EXPECT_FALSE(state->shell()->toastFailure());
    // The finished card's hold runs on the test's timers, so it stays up for the checks above
    // until it is advanced here.
    timers->advance(CompressState::finishedHoldMs);
    settle(200);
    EXPECT_FALSE(compression().compressing());
    EXPECT_FALSE(shown("compressProgress"));
    EXPECT_TRUE(shown("toast"));
    EXPECT_TRUE(state->shell()->toastMsg().value_or(QString()).startsWith("Compressed 2 files · saved "));
}

// A file of noise does not get smaller: nothing is archived, the file stays,
// and the card and then the toast say that it was skipped, the toast as a
// failure that stays until it is closed.
TEST_F(CompressScreenTest, AFileThatWouldNotGetSmallerIsSkippedAndTheWindowSaysSo)
{
    QQuickWindow* w = openOnScreen("find", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    // Kept in memory to compare with the file byte for byte at the end.
    const QByteArray noise = noiseBytes(200 * 1024, 88172645u);
    const QString path = home.home() + "/Documents/noise.bin";
    ASSERT_TRUE(writeFile(path, noise));

    QStringList toasts;
    QObject::connect(state->shell(), &ShellState::toastMsgChanged,
                     [&] { toasts << state->shell()->toastMsg().value_or(QString()); });

    compression().openCompressSheetFor(QVariantList{path});
    settle(300);
    click("glacierRow");
    click("compressConfirm");
    ASSERT_TRUE(waitUntil([&] { return compression().compressFinished(); }, 60000));
    settle(400);
    const QString summary = "Compressed 0 files · saved — · 1 skipped";
    // The whole list is compared, so an extra toast, or one cleared in between, which would be
    // recorded as an empty string, fails as well.
    EXPECT_EQ(toasts, QStringList({"Compressing → Glacier Archive", summary}));
    EXPECT_TRUE(shown("compressFinished"));
    EXPECT_EQ(text("compressResult"), summary);
    EXPECT_EQ(state->shell()->toastMsg(), std::optional<QString>(summary));
    EXPECT_TRUE(state->shell()->toastFailure());
    shots(w, "compress-skipped-light");

    timers->advance(CompressState::finishedHoldMs);
    settle(200);
    EXPECT_FALSE(shown("compressProgress"));
    EXPECT_TRUE(shown("toast"));
    EXPECT_EQ(state->shell()->toastMsg(), std::optional<QString>(summary));
    QFile kept(path);
    // An unopened file would read as empty and blur the comparison that follows.
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), noise);
    EXPECT_FALSE(QFileInfo::exists(path + ".zst"));
    EXPECT_EQ(compression().glacierCount(), 0);
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

} // namespace

// From the keys: the two destinations of each sheet that asks where files go
// are one stop, the ticked one, where the arrows, Home and End tick the other
// and take the keys with it; neither sheet starts anything until confirmed.
TEST_F(CompressScreenTest, EachSheetsDestinationsAreOneStopThatTheArrowsTickIn)
{
    QQuickWindow* w = openOnScreen("find", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    // One entry per sheet: how to open it, how to tell that it is open, its two rows, and the
    // titles that the walk expects for them.
    const struct {
        const char* sheet;
        std::function<void()> open;
        std::function<bool()> isOpen;
        QString first, second;
        QString firstTitle, secondTitle;
    } sheets[] = {
        {"compress", [&] { compression().openCompressSheetFor(twoFiles()); },
         [&] { return compression().compressSheetOpen(); }, "inPlaceRow", "glacierRow",
         "Leave compressed file in place", "Move to Glacier Archive"},
        {"archive", [&] { compression().openArchiveSheet(home.home() + "/Documents"); },
         [&] { return compression().archiveSheetOpen(); }, "archiveGlacierRow", "archiveExternalRow",
         "Glacier Archive (default)", "Choose a location…"},
    };
    for (const auto& sheet : sheets) {
        SCOPED_TRACE(sheet.sheet);
        sheet.open();
        settle(300);
        ASSERT_TRUE(sheet.isOpen());
        const QString a = sheet.firstTitle, b = sheet.secondTitle;
        // Gives the title of the ticked row. If both or neither are ticked it gives a marker that
        // matches no title, so every step of the walk also checks that exactly one is ticked.
        const auto ticked = [&] {
            const bool first = item(sheet.first)->property("on").toBool();
            const bool second = item(sheet.second)->property("on").toBool();
            return first == second ? QStringLiteral("<both or neither>") : first ? a : b;
        };
        // Each pair is a key and the title expected to be ticked after it. With two rows the
        // arrows wrap: Right goes from a to b, then from b back to a, and Left from a goes to b.
        walkGroup(sheet.first, QAccessible::RadioButton, {a, b},
                  {{Qt::Key_Right, b}, {Qt::Key_Right, a}, {Qt::Key_Left, b}, {Qt::Key_Up, a}, {Qt::Key_Down, b},
                   {Qt::Key_Home, a}, {Qt::Key_End, b}, {Qt::Key_Left, a}, {Qt::Key_Down, b}},
                  ticked);
        // The walk changed the tick many times and ended on the second row, yet the sheet is still
        // open and nothing has started.
        EXPECT_TRUE(sheet.isOpen());
        EXPECT_FALSE(compression().compressing());
        EXPECT_FALSE(compression().archiving());
        pressKey(Qt::Key_Escape);
        settle(250);
        EXPECT_FALSE(sheet.isOpen());
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}
