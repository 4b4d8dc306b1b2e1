// The Find screen inside the main window over a library of a few hundred
// files: the empty query with its recent searches, a query with results, a
// query without, the keys of the results and the Browse switch. Light and
// dark, wide and narrow; set KORVANE_SHOTS_DIR to keep the screenshots.
#include "tests/Shell/ShellWindowFixture.h"

#include "Model/Collections/PromptHost.h"
#include "Model/Enrichment/EnrichmentState.h"
#include "Model/Models/SettingsKeys.h"
#include "Model/Models/TypeGroups.h"
#include "Model/Search/FindState.h"
#include "Model/Shell/PreviewService.h"
#include "Model/Models/Format.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTest>

namespace {

class FindScreenTest : public ShellWindowTest {
protected:
    // 300 indexed files in four kinds, each with its own words.
    QList<ScannedFile> fillLibrary()
    {
        QList<ScannedFile> files;
        const QString docs = home.home() + "/Documents";
        for (int i = 0; i < 75; ++i) {
            files << fileEntry(QString("%1/Invoices/invoice-%2.pdf").arg(docs).arg(i, 3, 10, QChar('0')), 1000 + i * 517);
            files << fileEntry(QString("%1/Reports/quarterly report %2.docx").arg(docs).arg(i), 20'000 + i);
            files << fileEntry(QString("%1/Pictures/holiday-%2.jpg").arg(home.home()).arg(i), 2'000'000 + i);
            files << fileEntry(QString("%1/Notes/meeting notes %2.txt").arg(docs).arg(i), i == 0 ? 0 : 300);
        }
        files << fileEntry(docs + "/Invoices/invoice for the northern region office refurbishment, final revision "
                                  "approved by finance and the board.pdf",
                           73'400'000);
        // A scan files each one under its type group.
        for (ScannedFile& f : files)
            f.group = TypeGroups::group(f.ext);
        addFiles(files);
        return files;
    }

    FindState& find() { return *state->find(); }

    // The main window on the Find screen, launch over.
    QQuickWindow* openFind(const QString& scheme) { return openOnScreen("find", scheme); }

    // Runs a query as Return in the box does and waits for its results: the
    // searches run on the global thread pool, and their answers come back
    // as queued calls. (Results equal to those shown publish nothing, so the
    // wait cannot be on their change signal.)
    void search(const QString& text)
    {
        find().setSearchText(text);
        QMetaObject::invokeMethod(item("searchField"), "accepted");
        ASSERT_TRUE(waitUntil([&] {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
            return find().submittedQuery() == text && !find().aiThinking()
                && QThreadPool::globalInstance()->activeThreadCount() == 0;
        }));
        settle(150);
    }

    QString textOf(const QString& name) { return item(name) ? item(name)->property("text").toString() : QString(); }

    // The result cards a person sees: shown, not faded out and at least
    // partly inside the list's viewport, by row.
    QMap<int, QString> drawnRows()
    {
        QQuickItem* list = item("resultsList");
        QList<QQuickItem*> rows;
        visibleNamedStarting(list, "resultRow:", rows);
        QMap<int, QString> out;
        for (QQuickItem* r : rows) {
            const QRectF box = r->mapRectToItem(list, QRectF(0, 0, r->width(), r->height()));
            if (r->opacity() > 0.99 && box.bottom() > 0 && box.top() < list->height())
                out.insert(r->objectName().mid(QString("resultRow:").size()).toInt(),
                           findItem(r, "resultName")->property("text").toString());
        }
        return out;
    }

    // Every row the viewport has room for is drawn, in order and with the
    // file of its place in the results; returns how many there are.
    int expectViewportFilled(const QString& what)
    {
        SCOPED_TRACE(what.toStdString());
        QQuickItem* list = item("resultsList");
        const QMap<int, QString> drawn = drawnRows();
        const auto results = find().displayResults();
        if (results.isEmpty()) {
            EXPECT_TRUE(drawn.isEmpty());
            return 0;
        }
        EXPECT_FALSE(drawn.isEmpty());
        if (drawn.isEmpty())
            return 0;
        const int first = drawn.firstKey();
        const int last = drawn.lastKey();
        EXPECT_EQ(last - first + 1, drawn.size()) << "a gap among the drawn rows";
        for (auto it = drawn.cbegin(); it != drawn.cend(); ++it)
            EXPECT_EQ(it.value(), results.value(it.key()).name) << "row " << it.key();
        // Room for more below the last drawn row means the results ended there.
        QQuickItem* lastRow = item(QString("resultRow:%1").arg(last));
        const qreal bottom = lastRow->mapRectToItem(list, QRectF(0, 0, lastRow->width(), lastRow->height())).bottom();
        if (bottom < list->height() - 60)
            EXPECT_EQ(last + 1, results.size()) << "drawn down to " << bottom << " of " << list->height();
        return int(drawn.size());
    }

    // The "All types" row of the type sidebar, as its count reads.
    QString allTypesCount()
    {
        QQuickItem* row = shown("typeRow:all");
        return row ? findItem(row, "typeRowCount")->property("text").toString() : QString("<hidden>");
    }

    // The count line, "All types" and the rows tell the same number; the
    // rows scroll in page by page down to the last result.
    void expectCountsAgreeAndScrollToTheEnd(const QString& what)
    {
        SCOPED_TRACE(what.toStdString());
        const qint64 n = find().resultCount();
        EXPECT_EQ(n, find().displayResults().size());
        EXPECT_EQ(textOf("findResultCount"), groupedNumber(n) + " found");
        EXPECT_EQ(allTypesCount(), groupedNumber(n));
        QQuickItem* list = item("resultsList");
        expectViewportFilled(what + " at the top");
        for (int step = 1; step < 200 && !list->property("atYEnd").toBool(); ++step) {
            const qreal y = list->property("contentY").toReal();
            list->setProperty("contentY", y + list->height() * 0.8);
            settle(60);
            expectViewportFilled(QString("%1 after %2 scroll steps").arg(what).arg(step));
            if (HasFailure())
                break;
        }
        EXPECT_EQ(list->property("count").toInt(), n);
        EXPECT_TRUE(drawnRows().contains(int(n) - 1)) << "the last result is drawn at the end";
        QMetaObject::invokeMethod(list, "positionViewAtBeginning");
        settle(60);
    }
};

TEST_F(FindScreenTest, EmptyQueryShowsTheBoxAndTheRecentSearches)
{
    fillLibrary();
    for (const QString& scheme : kSchemes) {
        Settings().remove(SettingsKeys::recentSearches);
        QQuickWindow* w = openFind(scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        QQuickItem* screen = item("findScreen");
        ASSERT_TRUE(screen) << g_shellWarnings.join("\n").toStdString();
        ASSERT_TRUE(item("searchBox"));
        EXPECT_TRUE(item("searchBox")->isVisible());
        EXPECT_TRUE(item("recentHint")->isVisible());
        EXPECT_EQ(textOf("recentHint"), "Your recent searches will show up here.");
        EXPECT_FALSE(item("typeSidebar")->isVisible());
        EXPECT_FALSE(item("selectionPanel")->isVisible());
        shots(w, "find-empty-" + scheme);

        // Eight searches: chips in rows of three, most recent first.
        find().clearRecentSearches();
        for (int i = 1; i <= 8; ++i)
            find().recordSearch(QString("search number %1").arg(i));
        settle(100);
        EXPECT_FALSE(item("recentHint")->isVisible());
        for (int i = 1; i <= 8; ++i)
            EXPECT_TRUE(item(QString("recentChip:search number %1").arg(i))) << i;
        EXPECT_EQ(item("recentChip:search number 8")->y(), item("recentChip:search number 6")->y());
        EXPECT_LT(item("recentChip:search number 8")->parentItem()->y(), item("recentChip:search number 2")->parentItem()->y());
        shots(w, "find-recent-" + scheme);
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

TEST_F(FindScreenTest, ChipRunsItsSearchAndClearForgetsTheList)
{
    fillLibrary();
    QQuickWindow* w = openFind("light");
    ASSERT_TRUE(w);
    find().recordSearch("holiday");
    find().recordSearch("meeting");
    settle(100);
    QQuickItem* chip = item("recentChip:holiday");
    ASSERT_TRUE(chip);
    QTest::mouseClick(w, Qt::LeftButton, {}, chip->mapToScene(QPointF(chip->width() / 2, chip->height() / 2)).toPoint());
    ASSERT_TRUE(waitUntil([&] { return find().submittedQuery() == "holiday"; }));
    EXPECT_EQ(find().searchText(), "holiday");
    EXPECT_EQ(find().recentSearches().value(0), "holiday");
    ASSERT_TRUE(waitUntil([&] { return find().resultCount() == 75; }));

    // Back to the empty box, then "Clear".
    QQuickItem* clearBox = item("searchClear");
    ASSERT_TRUE(clearBox && clearBox->isVisible());
    QTest::mouseClick(w, Qt::LeftButton, {}, clearBox->mapToScene(QPointF(10, 10)).toPoint());
    settle(100);
    EXPECT_EQ(find().searchText(), "");
    EXPECT_EQ(find().recentSearches().size(), 2) << "clearing the box records nothing";
    QQuickItem* clear = item("recentClear");
    ASSERT_TRUE(clear && clear->isVisible());
    QTest::mouseClick(w, Qt::LeftButton, {}, clear->mapToScene(QPointF(5, 5)).toPoint());
    settle(100);
    EXPECT_TRUE(find().recentSearches().isEmpty());
    EXPECT_TRUE(item("recentHint")->isVisible());
    EXPECT_FALSE(Settings().contains(SettingsKeys::recentSearches));
}

TEST_F(FindScreenTest, QueryShowsCardsThatStayInsideTheColumn)
{
    fillLibrary();
    // One invoice lives in a Glacier bundle now.
    execOnStore("UPDATE file SET glacier_path = path || '.zst' WHERE name = 'invoice-073.pdf'");
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openFind(scheme);
        ASSERT_TRUE(w);
        search("invoice");
        EXPECT_EQ(find().resultCount(), 76);
        EXPECT_EQ(textOf("findResultCount"), "76 found");
        EXPECT_EQ(textOf("findModeLabel"), "Matching names & content");
        EXPECT_TRUE(item("typeSidebar")->isVisible());
        EXPECT_TRUE(item("typeSidebarHeading")->isVisible());
        // "All types", then the one group the invoices fall in.
        ASSERT_EQ(find().typeFacets()->rowCount(), 2);
        EXPECT_EQ(find().typeFacets()->data(find().typeFacets()->index(1), TypeFacetModel::LabelRole).toString(),
                  "PDF");
        QQuickItem* first = item("resultRow:0");
        ASSERT_TRUE(first);
        EXPECT_EQ(findItem(first, "resultName")->property("text").toString(), find().displayResults().front().name);
        EXPECT_EQ(findItem(first, "resultFolder")->property("text").toString(), "~/Documents/Invoices");
        EXPECT_FALSE(item("findNoMatches") && item("findNoMatches")->isVisible());

        // Rows 1 and 2 are invoice-074 and invoice-073: only the archived one has the badge.
        QQuickItem* second = item("resultRow:1");
        QQuickItem* third = item("resultRow:2");
        ASSERT_TRUE(second && third);
        EXPECT_FALSE(findItem(second, "glacierBadge")->isVisible());
        EXPECT_TRUE(findItem(third, "glacierBadge")->isVisible());
        // The share button shares the file (and the next start still shows it shared).
        QQuickItem* shareLabel = findItem(second, "shareLabel");
        if (scheme == "light") {
            EXPECT_EQ(shareLabel->property("text").toString(), "Share");
            QQuickItem* button = findItem(second, "shareButton");
            QTest::mouseClick(w, Qt::LeftButton, {}, button->mapToScene(QPointF(8, 8)).toPoint());
            settle(50);
            EXPECT_EQ(state->shell()->toastMsg().value_or(QString()), "Shared with AI");
        }
        EXPECT_EQ(shareLabel->property("text").toString(), "Shared");
        EXPECT_TRUE(state->access()->nominated().contains(find().displayResults()[1].id));

        for (const QSize size : {QSize(1320, 880), QSize(1180, 760)}) {
            w->resize(size);
            settle(200);
            QQuickItem* list = item("resultsList");
            for (int row = 0; row < 6; ++row) {
                QQuickItem* card = findItem(item(QString("resultRow:%1").arg(row)), "resultCard");
                ASSERT_TRUE(card) << row;
                EXPECT_LE(card->mapToItem(list, QPointF(card->width(), 0)).x(), list->width() - 34 + 0.5);
                QList<std::pair<QString, QRectF>> texts;
                visibleTexts(card, card, texts);
                EXPECT_GE(texts.size(), 3);
                for (const auto& [text, r] : texts) {
                    EXPECT_GE(r.left(), 0) << text.toStdString();
                    EXPECT_LE(r.right(), card->width() - 8) << text.toStdString() << " reaches " << r.right()
                                                             << " of " << card->width();
                }
            }
        }
        shots(w, "find-results-" + scheme);

        // Two ticked results bring the selection actions panel. The second
        // tick is where it was before the first one opened the panel: the
        // click meant for it does not land on a moved row.
        settle(300); // the window back at its size after the shots
        const QPoint secondTick =
            findItem(item("resultRow:2"), "resultTick")->mapToScene(QPointF(8, 8)).toPoint();
        for (const int row : {0, 2}) {
            QQuickItem* tick = findItem(item(QString("resultRow:%1").arg(row)), "resultTick");
            QTest::mouseClick(w, Qt::LeftButton, {}, tick->mapToScene(QPointF(8, 8)).toPoint());
            settle(250);
        }
        EXPECT_EQ(findItem(item("resultRow:2"), "resultTick")->mapToScene(QPointF(8, 8)).toPoint(), secondTick)
            << "the rows moved when the selection panel opened";
        settle(250);
        EXPECT_EQ(find().selectedResultIDs().size(), 2);
        EXPECT_TRUE(item("selectionPanel")->isVisible());
        EXPECT_EQ(textOf("selectAllButton"), "Select all 76");
        shots(w, "find-selection-" + scheme);
        find().clearResultSelection();

        search("zzqqxx");
        EXPECT_EQ(textOf("findResultCount"), "0 found");
        ASSERT_TRUE(item("findNoMatches"));
        EXPECT_TRUE(item("findNoMatches")->isVisible());
        EXPECT_EQ(textOf("findNoMatches"), "No matches. Try fewer or different words.");
        shots(w, "find-nomatch-" + scheme);
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

// In an index that can't be read nothing is found, and Find says why rather
// than suggesting other words.
TEST_F(FindScreenTest, ASearchInADamagedIndexSaysTheIndexCantBeRead)
{
    ASSERT_TRUE(writeFile(SQLiteStore::defaultPath(), QByteArray(20000, 'x')));
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openFind(scheme);
        ASSERT_TRUE(w);
        ASSERT_TRUE(state->facts()->indexDamaged());
        search("harbour");
        EXPECT_EQ(textOf("findResultCount"), "0 found");
        ASSERT_TRUE(shown("findNoMatches"));
        EXPECT_EQ(textOf("findNoMatches"),
                  "The index can't be read: its file is damaged, so no file can be found. Rebuild it from Home.");
        EXPECT_FALSE(shown("findContentsWaiting"));
        shots(w, "find-damaged-index-" + scheme);
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

// On a new index the words inside files are found only once their contents
// were read: a search that finds nothing says how many files still wait, and
// "Read them now" reads them without waiting for the computer to be idle.
TEST_F(FindScreenTest, ASearchThatFindsNothingSaysWhichContentsStillWait)
{
    QList<ScannedFile> files;
    for (const QString name : {"trip.txt", "todo.txt", "letter.txt"}) {
        const QString path = home.home() + "/Notes/" + name;
        ASSERT_TRUE(writeFile(path, name == QString("letter.txt") ? "Dear harbour master, the mooring fee is due."
                                                                  : "Nothing of note in here at all."));
        ScannedFile f = fileEntry(path, QFileInfo(path).size());
        f.group = TypeGroups::group(f.ext);
        files << f;
    }
    addFiles(files);
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openFind(scheme);
        ASSERT_TRUE(w);
        search("harbour");
        EXPECT_EQ(textOf("findResultCount"), "0 found");
        EXPECT_TRUE(item("findNoMatches")->isVisible());
        ASSERT_TRUE(waitUntil([&] { return shown("findContentsWaiting") != nullptr; }));
        EXPECT_EQ(textOf("findContentsWaitingText"),
                  "The contents of 3 files are still waiting to be read, so words inside them are not found yet.");
        ASSERT_TRUE(shown("findReadContentsNow"));
        shots(w, "find-contents-waiting-" + scheme);
        // The last pass reads them (the first one finds them still waiting).
        if (scheme == kSchemes.last()) {
            QMetaObject::invokeMethod(shown("findReadContentsNow"), "clicked");
            ASSERT_TRUE(waitUntil([&] { return state->facts()->analyzedIds().size() == 3 && !state->enrichment()->enrichRunning(); },
                                  30000));
            search("mooring");
            EXPECT_EQ(textOf("findResultCount"), "1 found");
            search("harbourmaster-nowhere");
            EXPECT_TRUE(item("findNoMatches")->isVisible());
            ASSERT_TRUE(waitUntil([&] { return state->enrichment()->contentsWaiting() == 0; }));
            EXPECT_FALSE(shown("findContentsWaiting")) << "nothing waits any more";
        }
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

TEST_F(FindScreenTest, KeysMoveTheSelectionShowItInFilesAndClearTheQuery)
{
    fillLibrary();
    QQuickWindow* w = openFind("dark");
    ASSERT_TRUE(w);
    QStringList revealed;
    state->fileActions()->revealInFiles = [&](const QString& path) { revealed << path; };
    search("holiday");
    ASSERT_EQ(find().resultCount(), 75);
    const auto rows = find().displayResults();
    ASSERT_TRUE(find().selectedFileID());
    EXPECT_EQ(*find().selectedFileID(), rows[0].id);

    // From the search box: the arrows move, Alt+Return shows the file in Files.
    QTest::keyClick(w, Qt::Key_Down);
    QTest::keyClick(w, Qt::Key_Down);
    QTest::keyClick(w, Qt::Key_Up);
    EXPECT_EQ(*find().selectedFileID(), rows[1].id);
    QTest::keyClick(w, Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(revealed, QStringList{rows[1].path});
    EXPECT_EQ(find().submittedQuery(), "holiday") << "Alt+Return runs no search";

    // A click selects a card and takes the keys to the list.
    QQuickItem* card = findItem(item("resultRow:3"), "resultCard");
    ASSERT_TRUE(card);
    QTest::mouseClick(w, Qt::LeftButton, {}, card->mapToScene(QPointF(card->width() / 2, 10)).toPoint());
    EXPECT_EQ(*find().selectedFileID(), rows[3].id);
    QTest::keyClick(w, Qt::Key_Down);
    EXPECT_EQ(*find().selectedFileID(), rows[4].id);

    // The tick box marks a result for the selection actions.
    QQuickItem* tick = findItem(item("resultRow:2"), "resultTick");
    ASSERT_TRUE(tick && tick->isVisible());
    QTest::mouseClick(w, Qt::LeftButton, {}, tick->mapToScene(QPointF(8, 8)).toPoint());
    settle(50);
    EXPECT_TRUE(find().selectedResultIDs().contains(rows[2].id));
    EXPECT_TRUE(item("selectionPanel")->isVisible());
    EXPECT_EQ(findItem(item("resultRow:2"), "resultCard")->property("selection").toStringList(), QStringList{rows[2].path});

    // Escape empties the query and brings the recent searches back.
    QTest::keyClick(w, Qt::Key_Escape);
    settle(100);
    EXPECT_EQ(find().searchText(), "");
    EXPECT_TRUE(item("recentSearches")->isVisible());
}

// Space previews the selected result in the own window (no desktop previewer
// answers here). Keys go to whichever window has the focus: in the list and
// in the preview window the arrows move the selection and the preview
// follows; Space and Escape close it; Return and Alt+Return in the preview
// window open and reveal the file shown.
TEST_F(FindScreenTest, SpacePreviewsTheSelectionAndThePreviewFollowsTheKeys)
{
    QStringList opened;
    QStringList revealed;
    PreviewService& preview = *PreviewService::instance();
    PreviewService::Services seams;
    seams.desktop.show = [](const QString&) { return false; };
    seams.open = [&](const QString& path) { opened << path; };
    seams.reveal = [&](const QString& path) { revealed << path; };
    preview.setServices(seams);
    struct Restore {
        ~Restore() { PreviewService::instance()->setServices({}); }
    } restore;

    fillLibrary();
    QQuickWindow* w = openFind("dark");
    ASSERT_TRUE(w);
    search("holiday");
    const auto rows = find().displayResults();
    ASSERT_GE(rows.size(), 4);
    auto* previewWindow = w->findChild<QQuickWindow*>("filePreview");
    ASSERT_TRUE(previewWindow);
    EXPECT_FALSE(previewWindow->isVisible());
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(QGuiApplication::focusWindow(), key, modifiers);
    };
    // (A window counts as active while its preview window has the focus.)
    const auto focused = [](QQuickWindow* window) {
        return QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == window; });
    };
    const auto activate = [&](QQuickWindow* window) {
        window->requestActivate();
        return focused(window);
    };

    // From the list: Space opens; the arrows, wherever the focus went, move
    // the selection and the preview follows; Space again closes.
    QQuickItem* card = findItem(item("resultRow:0"), "resultCard");
    ASSERT_TRUE(card);
    QTest::mouseClick(w, Qt::LeftButton, {}, card->mapToScene(QPointF(card->width() / 2, 10)).toPoint());
    ASSERT_EQ(*find().selectedFileID(), rows[0].id);
    press(Qt::Key_Space);
    EXPECT_TRUE(preview.windowShown());
    EXPECT_TRUE(previewWindow->isVisible());
    EXPECT_EQ(preview.path(), rows[0].path);
    EXPECT_EQ(previewWindow->title(), rows[0].name);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(*find().selectedFileID(), rows[2].id);
    EXPECT_EQ(preview.path(), rows[2].path);
    ASSERT_TRUE(activate(w));
    QTest::keyClick(w, Qt::Key_Up);
    EXPECT_EQ(*find().selectedFileID(), rows[1].id);
    EXPECT_EQ(preview.path(), rows[1].path);
    QTest::keyClick(w, Qt::Key_Space);
    EXPECT_FALSE(preview.isShown());
    EXPECT_FALSE(previewWindow->isVisible());
    QTest::keyClick(w, Qt::Key_Down);
    EXPECT_EQ(preview.path(), rows[1].path) << "a closed preview does not follow";

    // Escape in the list closes the preview before it clears the query.
    QTest::keyClick(w, Qt::Key_Space);
    ASSERT_TRUE(activate(w));
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_FALSE(preview.isShown());
    EXPECT_EQ(find().searchText(), "holiday");

    // The keys of the preview window itself; closing it hands the keys back.
    QTest::keyClick(w, Qt::Key_Space);
    ASSERT_TRUE(activate(previewWindow));
    QTest::keyClick(previewWindow, Qt::Key_Return);
    QTest::keyClick(previewWindow, Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(opened, QStringList{rows[2].path});
    EXPECT_EQ(revealed, QStringList{rows[2].path});
    QTest::keyClick(previewWindow, Qt::Key_Escape);
    EXPECT_FALSE(preview.isShown());
    EXPECT_EQ(find().searchText(), "holiday");
    EXPECT_TRUE(focused(w));
    press(Qt::Key_Space);
    ASSERT_TRUE(activate(previewWindow));
    QTest::keyClick(previewWindow, Qt::Key_Space);
    EXPECT_FALSE(preview.isShown());

    // In the search box Space is typed.
    ASSERT_TRUE(activate(w));
    item("searchField")->forceActiveFocus();
    QTest::keyClick(w, Qt::Key_Space);
    EXPECT_EQ(find().searchText(), "holiday ");
    EXPECT_FALSE(preview.isShown());
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// The list's keys, one table: Up and Down move (whatever modifiers are held),
// Return and keypad Enter open, with Alt they show the file in Files, other
// modifiers leave Return a plain Return; Space toggles the preview of the
// current file and does nothing without one.
TEST_F(FindScreenTest, TheListKeysFollowOneTable)
{
    PreviewService& preview = *PreviewService::instance();
    PreviewService::Services seams;
    seams.desktop.show = [](const QString&) { return false; };
    preview.setServices(seams);
    struct Restore {
        ~Restore()
        {
            PreviewService::instance()->close();
            PreviewService::instance()->setServices({});
        }
    } restore;

    fillLibrary();
    QQuickWindow* w = openFind("light");
    ASSERT_TRUE(w);
    QStringList opened, revealed;
    state->fileActions()->openFile = [&](const ScannedFile& f) { opened << f.path; };
    state->fileActions()->revealInFiles = [&](const QString& path) { revealed << path; };
    search("holiday");
    const auto rows = find().displayResults();
    ASSERT_GE(rows.size(), 6);
    QQuickItem* card = findItem(item("resultRow:2"), "resultCard");
    ASSERT_TRUE(card);
    QTest::mouseClick(w, Qt::LeftButton, {}, card->mapToScene(QPointF(card->width() / 2, 10)).toPoint());
    ASSERT_EQ(*find().selectedFileID(), rows[2].id);

    enum Effect { moveDown, moveUp, open, reveal, preview_ };
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Effect effect;
    } cases[] = {
        {Qt::Key_Down, {}, moveDown},
        {Qt::Key_Down, Qt::ShiftModifier, moveDown},
        {Qt::Key_Up, Qt::ControlModifier, moveUp},
        {Qt::Key_Up, Qt::AltModifier, moveUp},
        {Qt::Key_Return, {}, open},
        {Qt::Key_Return, Qt::ControlModifier, open},
        {Qt::Key_Return, Qt::ShiftModifier, open},
        {Qt::Key_Enter, Qt::KeypadModifier, open},
        {Qt::Key_Return, Qt::AltModifier, reveal},
        {Qt::Key_Return, Qt::AltModifier | Qt::ShiftModifier, reveal},
        {Qt::Key_Enter, Qt::KeypadModifier | Qt::AltModifier, reveal},
        {Qt::Key_Space, {}, preview_},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QTest::toString(QKeySequence(c.key | c.modifiers).toString()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == w; }));
        const qint64 before = *find().selectedFileID();
        const qsizetype at = std::find_if(rows.begin(), rows.end(), [&](const ScannedFile& f) { return f.id == before; }) - rows.begin();
        opened.clear();
        revealed.clear();
        QTest::keyClick(w, c.key, c.modifiers);
        settle(30);
        const qint64 after = *find().selectedFileID();
        EXPECT_EQ(after, c.effect == moveDown ? rows[at + 1].id : c.effect == moveUp ? rows[at - 1].id : before);
        EXPECT_EQ(opened, c.effect == open ? QStringList{rows[at].path} : QStringList{});
        EXPECT_EQ(revealed, c.effect == reveal ? QStringList{rows[at].path} : QStringList{});
        EXPECT_EQ(preview.isShown(), c.effect == preview_);
        if (c.effect == preview_) {
            EXPECT_EQ(preview.path(), rows[at].path);
            // A second Space closes it.
            w->requestActivate();
            ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == w; }));
            QTest::keyClick(w, Qt::Key_Space);
            EXPECT_FALSE(preview.isShown());
        }
    }

    // With no current file, Space opens nothing.
    find().setSelectedFileID(std::nullopt);
    find().setSelectedFileObj(std::nullopt);
    settle(30);
    QTest::keyClick(w, Qt::Key_Space);
    EXPECT_FALSE(preview.isShown());
    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(FindScreenTest, ModePillsAndTheBrowseSwitch)
{
    fillLibrary();
    QQuickWindow* w = openFind("light");
    ASSERT_TRUE(w);
    search("report");
    QQuickItem* meaning = item("modePill:semantic");
    ASSERT_TRUE(meaning);
    QTest::mouseClick(w, Qt::LeftButton, {}, meaning->mapToScene(QPointF(5, 5)).toPoint());
    settle(100);
    EXPECT_EQ(find().searchMode(), SearchMode::semantic);
    EXPECT_EQ(textOf("findModeLabel"), "Matching by meaning");

    QQuickItem* browse = item("findModeBrowse");
    ASSERT_TRUE(browse);
    QTest::mouseClick(w, Qt::LeftButton, {}, browse->mapToScene(QPointF(10, 10)).toPoint());
    settle(100);
    EXPECT_TRUE(find().findBrowse());
    EXPECT_TRUE(item("findBrowseMode")->isVisible());
    EXPECT_FALSE(item("findSearchMode")->isVisible());
    shots(w, "find-browse-light");
    QQuickItem* searchButton = item("findModeSearch");
    QTest::mouseClick(w, Qt::LeftButton, {}, searchButton->mapToScene(QPointF(10, 10)).toPoint());
    settle(100);
    EXPECT_FALSE(find().findBrowse());
    EXPECT_TRUE(item("findSearchMode")->isVisible());
}

// The mode pills are one radio group to the keys: Tab reaches the chosen
// pill only, every arrow chooses another pill (round the ends) and takes the
// keys there, ringed, and no arrow moves the highlighted result under them.
// The Search / Browse switch is such a group too.
TEST_F(FindScreenTest, TheModePillsAreOneRadioGroupToTheKeys)
{
    fillLibrary();
    QQuickWindow* w = openFind("dark");
    ASSERT_TRUE(w);
    search("holiday");
    ASSERT_GE(find().displayResults().size(), 6);
    ASSERT_TRUE(tabToName("Smart"));
    EXPECT_EQ(keysOn(), "modePill:precise");
    EXPECT_EQ(keysHeard().first, QAccessible::RadioButton);

    struct Case {
        Qt::Key key;
        const char* pill;
        SearchMode mode;
    } cases[] = {
        {Qt::Key_Down, "modePill:semantic", SearchMode::semantic},
        {Qt::Key_Right, "modePill:ai", SearchMode::ai},
        {Qt::Key_Right, "modePill:precise", SearchMode::precise},
        {Qt::Key_Up, "modePill:ai", SearchMode::ai},
        {Qt::Key_Left, "modePill:semantic", SearchMode::semantic},
        {Qt::Key_Down, "modePill:ai", SearchMode::ai},
        {Qt::Key_Down, "modePill:precise", SearchMode::precise},
        {Qt::Key_End, "modePill:ai", SearchMode::ai},
        {Qt::Key_Home, "modePill:precise", SearchMode::precise},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QTest::toString(QKeySequence(c.key).toString()) + std::string(" to ") + c.pill);
        const auto rows = find().displayResults();
        ASSERT_GE(rows.size(), 3);
        find().setSelectedFileID(rows[1].id);
        pressKey(c.key);
        ASSERT_TRUE(waitUntil([&] { return !find().aiThinking(); }));
        settle(100);
        EXPECT_EQ(find().searchMode(), c.mode);
        EXPECT_EQ(keysOn(), QString::fromLatin1(c.pill));
        EXPECT_TRUE(keysRinged());
        EXPECT_TRUE(heardTicked(QAccessible::RadioButton, keysName()));
        // The highlight is where it was, or on the first row of the new
        // search: never one row on from where it was.
        const auto now = find().displayResults();
        ASSERT_TRUE(find().selectedFileID());
        const qint64 at = *find().selectedFileID();
        EXPECT_TRUE(at == rows[1].id || (!now.isEmpty() && at == now.front().id))
            << "the arrow moved the highlighted result";
    }

    // The group is one stop: Tab goes on past the other pills, and back
    // lands on the chosen one.
    pressKey(Qt::Key_Tab);
    EXPECT_FALSE(keysOn().startsWith("modePill:")) << keysOn().toStdString();
    pressKey(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(keysOn(), "modePill:precise");

    // The Search / Browse switch: the arrows switch the mode, the keys go
    // with it.
    for (int i = 0; i < 40 && keysOn() != "findModeSearch"; ++i)
        pressKey(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(keysOn(), "findModeSearch");
    pressKey(Qt::Key_Down);
    EXPECT_TRUE(find().findBrowse());
    EXPECT_EQ(keysOn(), "findModeBrowse");
    EXPECT_TRUE(keysRinged());
    pressKey(Qt::Key_Left);
    EXPECT_FALSE(find().findBrowse());
    EXPECT_EQ(keysOn(), "findModeSearch");
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(FindScreenTest, LongResultListsArriveAHundredRowsAtATime)
{
    QList<ScannedFile> files;
    for (int i = 0; i < 250; ++i) {
        files << fileEntry(QString("%1/Scans/page %2.png").arg(home.home()).arg(i, 3, 10, QChar('0')), 5000);
        files.back().group = TypeGroups::group("png");
    }
    addFiles(files);
    QQuickWindow* w = openFind("light");
    ASSERT_TRUE(w);
    search("page");
    ASSERT_EQ(find().resultCount(), 250);
    QQuickItem* list = item("resultsList");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->property("count").toInt(), 100);
    EXPECT_EQ(textOf("findResultCount"), "250 found");

    // Scrolling to the end of what is shown brings the next page, until all are there.
    for (const int expected : {200, 250, 250}) {
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        settle(100);
        EXPECT_EQ(list->property("count").toInt(), expected);
    }

    // Another query text starts again from the first page.
    find().setSearchText("page ");
    EXPECT_EQ(list->property("count").toInt(), 100);

    // The keys move past the shown rows: their page joins and the row is in view.
    QMetaObject::invokeMethod(list, "positionViewAtBeginning");
    settle(50);
    for (int i = 0; i < 120; ++i)
        find().moveSelection(1);
    settle(100);
    EXPECT_EQ(list->property("count").toInt(), 200);
    QQuickItem* selected = item("resultRow:120");
    ASSERT_TRUE(selected);
    EXPECT_TRUE(selected->isVisible());
}

// Each search draws its own rows, whatever the one before it had: a single
// result, then 150 (more than a page), none, then 75. The count line, "All
// types" and the rows agree, and scrolling brings every row in.
TEST_F(FindScreenTest, EverySearchDrawsAllItsRowsWhateverTheSearchBefore)
{
    fillLibrary();
    QList<ScannedFile> scans;
    for (int i = 0; i < 150; ++i) {
        scans << fileEntry(QString("%1/Scans/page %2.png").arg(home.home()).arg(i, 3, 10, QChar('0')), 5000);
        scans.back().group = TypeGroups::group("png");
    }
    // A folder among the holiday pictures' matches.
    scans << fileEntry(home.home() + "/Pictures/holiday plans", 0, true);
    addFiles(scans);
    QQuickWindow* w = openFind("light");
    ASSERT_TRUE(w);
    const struct {
        QString text;
        int found;
    } searches[] = {{"refurbishment", 1}, {"page", 150}, {"zzqqxx", 0}, {"holiday", 76}, {"refurbishment", 1},
                    {"invoice", 76}};
    for (const auto& s : searches) {
        search(s.text);
        settle(500); // the first rows fade in one by one
        ASSERT_EQ(find().resultCount(), s.found) << s.text.toStdString();
        if (s.found == 0) {
            EXPECT_TRUE(drawnRows().isEmpty());
            EXPECT_TRUE(item("findNoMatches")->isVisible());
            continue;
        }
        const int drawn = expectViewportFilled(s.text);
        if (s.found > 10)
            EXPECT_GE(drawn, 6) << s.text.toStdString();
        expectCountsAgreeAndScrollToTheEnd(s.text);
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// Meaning mode after a one-result search: the 200 closest files, all drawn
// as they scroll in, and counted alike by the count line and the sidebar.
TEST_F(FindScreenTest, MeaningModeDrawsAllTwoHundredAfterASingleResult)
{
    const QList<ScannedFile> files = fillLibrary();
    {
        SQLiteStore& st = openStore();
        int i = 0;
        for (const ScannedFile& f : files) {
            std::vector<float> v(8, 0.0f);
            v[0] = 1.0f;
            v[1 + i++ % 7] = 0.5f;
            st.saveEmbedding(f.path, v);
        }
    }
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openFind(scheme);
        ASSERT_TRUE(w);
        ASSERT_TRUE(state->facts()->hasEmbeddings());
        state->search()->queryEmbedder = [](const QString&) {
            std::vector<float> v(8, 0.0f);
            v[0] = 1.0f;
            return std::optional<std::vector<float>>(v);
        };
        search("refurbishment");
        ASSERT_EQ(find().resultCount(), 1);
        QQuickItem* meaning = item("modePill:semantic");
        ASSERT_TRUE(meaning);
        QTest::mouseClick(w, Qt::LeftButton, {}, meaning->mapToScene(QPointF(5, 5)).toPoint());
        ASSERT_TRUE(waitUntil([&] {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
            return find().resultCount() == 200;
        }));
        settle(500);
        EXPECT_EQ(textOf("findModeLabel"), "Matching by meaning");
        EXPECT_GE(expectViewportFilled("meaning"), 6);
        shots(w, "find-meaning-" + scheme);
        expectCountsAgreeAndScrollToTheEnd("meaning");
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

// Words typed without Return are searched once typing pauses: until their
// results come the status line says so instead of counting the old words'
// results, and no count stays "Counting matches…" once the search is done —
// also when it finds nothing. Only Return keeps a search among the recent ones.
TEST_F(FindScreenTest, TypedWordsAreSearchedWithoutReturnAndNoCountWaitsForever)
{
    fillLibrary();
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openFind(scheme);
        ASSERT_TRUE(w);
        search("invoice");
        ASSERT_GT(find().resultCount(), 0);
        const qint64 invoices = find().resultCount();
        EXPECT_EQ(textOf("findResultCount"), groupedNumber(invoices) + " found");

        QQuickItem* field = item("searchField");
        field->forceActiveFocus();
        const auto type = [&](const QString& text) {
            QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
            for (const QChar c : text)
                QTest::keyClick(w, c.toLatin1());
            ASSERT_EQ(find().searchText(), text);
        };
        const auto settled = [&](const QString& text) {
            return waitUntil([&] {
                QThreadPool::globalInstance()->waitForDone();
                QCoreApplication::processEvents();
                return find().submittedQuery() == text && !find().searching()
                    && QThreadPool::globalInstance()->activeThreadCount() == 0;
            });
        };
        const auto sidebarNote = [&] {
            QQuickItem* note = shown("typeSidebarNote");
            return note ? note->property("text").toString() : QString();
        };

        type("holiday");
        EXPECT_EQ(textOf("findResultCount"), "Searching…") << "the invoices' count is no answer to the new words";
        ASSERT_TRUE(settled("holiday"));
        settle(150);
        const qint64 holidays = find().resultCount();
        ASSERT_GT(holidays, 0);
        EXPECT_NE(holidays, invoices);
        EXPECT_EQ(textOf("findResultCount"), groupedNumber(holidays) + " found");
        for (const ScannedFile& f : find().displayResults())
            EXPECT_TRUE(f.name.contains("holiday")) << f.name.toStdString();
        EXPECT_EQ(allTypesCount(), groupedNumber(holidays));
        EXPECT_NE(sidebarNote(), "Counting matches…");
        EXPECT_FALSE(find().recentSearches().contains("holiday")) << "typing alone keeps no recent search";

        type("zzqqxx");
        ASSERT_TRUE(settled("zzqqxx"));
        settle(150);
        EXPECT_EQ(textOf("findResultCount"), "0 found");
        EXPECT_TRUE(item("findNoMatches")->isVisible());
        EXPECT_EQ(sidebarNote(), QString()) << "a search that found nothing has nothing left to count";
        // Another search that finds nothing, after one that found nothing.
        type("qqzzyy");
        ASSERT_TRUE(settled("qqzzyy"));
        settle(150);
        EXPECT_EQ(textOf("findResultCount"), "0 found");
        EXPECT_EQ(sidebarNote(), QString()) << "the second search that found nothing still counts";
        shots(w, "find-typed-nomatch-" + scheme);
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

// Return in a search field runs the search and nothing else: it opens no
// file in Search, and in Browse it does not enter the selected folder.
// Return on the list still opens the selected row.
TEST_F(FindScreenTest, ReturnInTheSearchFieldOnlySearches)
{
    fillLibrary();
    const QString invoices = home.home() + "/Documents/Invoices";
    addFiles({fileEntry(invoices, 0, true)});
    QQuickWindow* w = openFind("light");
    ASSERT_TRUE(w);
    QStringList opened;
    state->fileActions()->openFile = [&](const ScannedFile& f) { opened << f.path; };
    const auto settled = [&](const QString& text) {
        return waitUntil([&] {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
            return find().submittedQuery() == text && QThreadPool::globalInstance()->activeThreadCount() == 0;
        });
    };
    const auto typeInto = [&](const QString& field, const QString& text) {
        QQuickItem* f = item(field);
        ASSERT_TRUE(f && f->isVisible()) << field.toStdString();
        f->forceActiveFocus();
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : text)
            QTest::keyClick(w, c.toLatin1());
        ASSERT_EQ(find().searchText(), text);
    };

    // Search: a selected result stays unopened however often Return is pressed.
    typeInto("searchField", "holiday");
    QTest::keyClick(w, Qt::Key_Return);
    ASSERT_TRUE(settled("holiday"));
    ASSERT_TRUE(find().selectedFileObj());
    EXPECT_EQ(find().recentSearches().value(0), "holiday");
    typeInto("searchField", "invoice");
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(w, Qt::Key_Return);
    ASSERT_TRUE(settled("invoice"));
    QTest::keyClick(w, Qt::Key_Enter, Qt::KeypadModifier);
    settle(100);
    EXPECT_EQ(opened, QStringList{});
    EXPECT_TRUE(item("searchField")->hasActiveFocus());

    // Return on the list opens the selected row.
    QQuickItem* card = findItem(item("resultRow:1"), "resultCard");
    ASSERT_TRUE(card);
    QTest::mouseClick(w, Qt::LeftButton, {}, card->mapToScene(QPointF(card->width() / 2, 10)).toPoint());
    const QString picked = find().selectedFileObj()->path;
    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_EQ(opened, QStringList{picked});
    opened.clear();

    // Browse: the folder selected in the rows is not entered from the filter field.
    QQuickItem* browse = item("findModeBrowse");
    QTest::mouseClick(w, Qt::LeftButton, {}, browse->mapToScene(QPointF(10, 10)).toPoint());
    settle(200);
    ASSERT_TRUE(find().findBrowse());
    ASSERT_TRUE(waitUntil([&] { return find().browseRows()->rowOf(invoices) >= 0; }));
    find().selectBrowseRow(find().browseRows()->rowOf(invoices));
    ASSERT_TRUE(find().selectedFileObj() && find().selectedFileObj()->isDir);
    typeInto("browseFilterField", "invoices");
    QTest::keyClick(w, Qt::Key_Return);
    ASSERT_TRUE(settled("invoices"));
    EXPECT_FALSE(find().browsePath()) << "entered " << find().browsePath()->toStdString();
    EXPECT_EQ(opened, QStringList{});
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// A screen reader or another assistive tool sets a field's text outright
// (no key reaches the field): the query is that text, and Return searches
// it, in the search field and in Browse's filter field alike.
TEST_F(FindScreenTest, TextAnAssistiveToolSetsIsTheQuery)
{
    fillLibrary();
    QQuickWindow* w = openFind("dark");
    ASSERT_TRUE(w);
    QAccessible::setActive(true);
    const auto setByTool = [&](const QString& field, const QString& text) {
        QQuickItem* f = item(field);
        ASSERT_TRUE(f && f->isVisible()) << field.toStdString();
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(f);
        ASSERT_TRUE(heard && heard->role() == QAccessible::EditableText) << field.toStdString();
        heard->setText(QAccessible::Value, text);
        ASSERT_EQ(f->property("text").toString(), text);
        EXPECT_EQ(find().searchText(), text) << field.toStdString();
        f->forceActiveFocus();
        QTest::keyClick(w, Qt::Key_Return);
        EXPECT_TRUE(waitUntil([&] {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
            return find().submittedQuery() == text && QThreadPool::globalInstance()->activeThreadCount() == 0;
        })) << field.toStdString() << ": " << find().submittedQuery().toStdString();
    };
    setByTool("searchField", "holiday");
    EXPECT_FALSE(find().displayResults().isEmpty());
    EXPECT_EQ(find().recentSearches().value(0), "holiday");

    QQuickItem* browse = item("findModeBrowse");
    QTest::mouseClick(w, Qt::LeftButton, {}, browse->mapToScene(QPointF(10, 10)).toPoint());
    settle(200);
    ASSERT_TRUE(find().findBrowse());
    setByTool("browseFilterField", "invoice");
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(FindScreenTest, ARightClickOpensTheFilesMenu)
{
    fillLibrary();
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openFind(scheme);
        ASSERT_TRUE(w);
        search("report");
        const ScannedFile first = find().displayResults().front();
        QObject* menu = w->findChild<QObject*>("fileActionsMenu");
        ASSERT_TRUE(menu);
        auto rightClickFirst = [&] {
            QQuickItem* card = findItem(item("resultRow:0"), "resultCard");
            QTest::mouseClick(w, Qt::RightButton, {}, card->mapToScene(QPointF(card->width() / 3, 12)).toPoint());
            settle(150);
        };
        auto choose = [&](const QString& title) {
            QQuickItem* entry = item("menuEntry:" + title);
            ASSERT_TRUE(entry && entry->isVisible()) << title.toStdString();
            QTest::mouseClick(w, Qt::LeftButton, {}, entry->mapToScene(QPointF(20, entry->height() / 2)).toPoint());
            settle(150);
        };

        rightClickFirst();
        EXPECT_TRUE(menu->property("opened").toBool()) << qmlProblems().join("\n").toStdString();
        EXPECT_EQ(*find().selectedFileID(), first.id);
        // Sixteen entries top to bottom; with no on-device model the chat
        // entry does not claim to stay on this computer.
        qreal above = -1;
        for (const QString& title :
             QStringList{"Chat with file (no engine)", "Contents → ChatGPT", "Contents → Claude", "Contents → Gemini", "Open",
              "Preview", "Reveal in Korvane", "Show in Files", "Copy", "Copy path", "Send…", "Add to File Collection…",
              "Duplicate", "Compress", "Move to…", "Nominate for MCP"}) {
            QQuickItem* entry = item("menuEntry:" + title);
            ASSERT_TRUE(entry && entry->isVisible()) << title.toStdString();
            const qreal y = entry->mapToScene(QPointF(0, 0)).y();
            EXPECT_GT(y, above) << title.toStdString();
            above = y;
        }
        shots(w, "find-menu-" + scheme);
        // "Move to…" asks for the folder in the chooser's own words.
        choose("Move to…");
        QObject* moveDialog = w->findChild<QObject*>("moveDialog");
        ASSERT_TRUE(moveDialog);
        EXPECT_TRUE(moveDialog->property("visible").toBool());
        EXPECT_EQ(moveDialog->property("title").toString(), "Choose a destination folder");
        EXPECT_EQ(moveDialog->property("acceptLabel").toString(), "Move Here");
        QMetaObject::invokeMethod(moveDialog, "reject");
        settle(150);
        rightClickFirst();
        choose("Copy path");
        EXPECT_FALSE(menu->property("opened").toBool());
        EXPECT_EQ(QGuiApplication::clipboard()->text(), first.path);

        // The chat opens on the file; collecting asks for a collection.
        rightClickFirst();
        choose("Chat with file (no engine)");
        EXPECT_TRUE(state->assistant()->chatOpen());
        ASSERT_EQ(state->assistant()->chat().scopeFiles.size(), 1);
        EXPECT_EQ(state->assistant()->chat().scopeFiles.first().path, first.path);
        EXPECT_EQ(state->assistant()->chatTitle(), first.name);
        state->assistant()->setChatOpen(false);
        settle(100);
        rightClickFirst();
        choose("Add to File Collection…");
        ASSERT_TRUE(QTest::qWaitFor([&] { return state->prompts()->pending(); }, 10000));
        EXPECT_EQ(state->prompts()->message(), QString("Create a collection for 1 selected item."));
        state->prompts()->dismiss();

        // Sharing from the menu; the next opening offers to stop.
        rightClickFirst();
        choose("Nominate for MCP");
        EXPECT_TRUE(state->access()->nominated().contains(first.id));
        rightClickFirst();
        EXPECT_TRUE(item("menuEntry:Remove from MCP"));
        choose("Remove from MCP");
        EXPECT_FALSE(state->access()->nominated().contains(first.id));
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

// The menu hands its actions the row the list gave it, all of it: the file
// opens as the index knows it (its type decides how), and is shown by its path.
TEST_F(FindScreenTest, TheFilesMenuHandsItsActionsTheWholeRow)
{
    fillLibrary();
    QQuickWindow* w = openFind("light");
    ASSERT_TRUE(w);
    QList<ScannedFile> opened;
    QStringList revealed;
    state->fileActions()->openFile = [&](const ScannedFile& f) { opened << f; };
    state->fileActions()->revealInFiles = [&](const QString& path) { revealed << path; };
    search("report");
    const ScannedFile first = find().displayResults().front();
    ASSERT_GT(first.id, 0);
    for (const QString& title : {QString("Open"), QString("Show in Files")}) {
        QQuickItem* card = findItem(item("resultRow:0"), "resultCard");
        ASSERT_TRUE(card);
        QTest::mouseClick(w, Qt::RightButton, {}, card->mapToScene(QPointF(card->width() / 3, 12)).toPoint());
        settle(150);
        QQuickItem* entry = item("menuEntry:" + title);
        ASSERT_TRUE(entry && entry->isVisible()) << title.toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, entry->mapToScene(QPointF(20, entry->height() / 2)).toPoint());
        settle(150);
    }
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), first);
    EXPECT_EQ(revealed, QStringList{first.path});
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// The menu key and Shift+F10 open the selected result's menu, as a right
// click on its card does, wherever the focus is on the screen; with nothing
// selected they open nothing.
TEST_F(FindScreenTest, TheMenuKeyOpensTheSelectedResultsMenu)
{
    fillLibrary();
    QQuickWindow* w = openFind("dark");
    ASSERT_TRUE(w);
    QStringList revealed;
    state->fileActions()->revealInFiles = [&](const QString& path) { revealed << path; };
    search("holiday");
    const auto rows = find().displayResults();
    ASSERT_GE(rows.size(), 3);
    QObject* menu = w->findChild<QObject*>("fileActionsMenu");
    ASSERT_TRUE(menu);

    find().setSelectedFileID(std::nullopt);
    find().setSelectedFileObj(std::nullopt);
    settle(30);
    QTest::keyClick(w, Qt::Key_Menu);
    settle(100);
    EXPECT_FALSE(menu->property("opened").toBool()) << "no selection, no menu";

    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int downs;
    } cases[] = {{Qt::Key_Menu, {}, 1}, {Qt::Key_F10, Qt::ShiftModifier, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QTest::toString(QKeySequence(c.key | c.modifiers).toString()));
        // The arrows in the search box choose the row; the key stays there.
        item("searchField")->forceActiveFocus();
        find().setSelectedFileID(std::nullopt);
        find().setSelectedFileObj(std::nullopt);
        for (int i = 0; i < c.downs; ++i)
            QTest::keyClick(w, Qt::Key_Down);
        settle(50);
        ASSERT_TRUE(find().selectedFileID());
        const qint64 chosen = *find().selectedFileID();
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const ScannedFile& f) { return f.id == chosen; });
        ASSERT_NE(it, rows.end());
        revealed.clear();
        QTest::keyClick(w, c.key, c.modifiers);
        settle(150);
        ASSERT_TRUE(menu->property("opened").toBool());
        EXPECT_EQ(menu->property("file").toMap().value("path").toString(), it->path);
        QQuickItem* entry = item("menuEntry:Show in Files");
        ASSERT_TRUE(entry && entry->isVisible());
        QTest::mouseClick(w, Qt::LeftButton, {}, entry->mapToScene(QPointF(20, entry->height() / 2)).toPoint());
        settle(150);
        EXPECT_FALSE(menu->property("opened").toBool());
        EXPECT_EQ(revealed, QStringList{it->path});
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

} // namespace
