// The Sources screen inside the main window as a new user reaches it: from
// onboarding and from the menu, its folder pickers, the Index button of a
// suggestion, a card's context menu in the app's colours and the "Refreshed …
// ago" line on the state's clock. Light and dark, wide and narrow; set
// KORVANE_SHOTS_DIR to keep the screenshots.
#include "tests/Shell/ShellWindowFixture.h"

#include "Model/Scanning/FileScanner.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

namespace {

// Drives the Sources screen through real windows and reads the result back from the QML items by
// object name. A test prepares files and settings under the temporary home, opens a window,
// triggers something, calls settle() so bindings and layout catch up, then checks properties. The
// tests work on what the base fixture shares: the state, the clock, the timers and the engine. A
// test that repeats for each colour scheme drops the engine and calls stop() before it opens the
// next window.
class SourcesScreenTest : public ShellWindowTest {
protected:
    QString folder(const QString& name) const { return home.home() + "/" + name; }

    // The main window on the Sources screen, launch over.
    QQuickWindow* openSources(const QString& scheme)
    {
        // The first argument is true here and false in the tests that begin on the onboarding
        // screen. A failed open gives null, so callers must assert the window before they use it.
        QQuickWindow* w = open(true, scheme);
        if (!w)
            return nullptr;
        state->shell()->setLaunching(false);
        state->shell()->goScreen("locations");
        settle(100);
        return w;
    }

    // The object name carries the full path, not the folder's title, so callers pass
    // folder("Documents") rather than "Documents".
    QQuickItem* card(const QString& path) { return item("sourceCard:" + path); }

    // Lets the scan that onboarding started end before the home goes.
    void endScans()
    {
        // The order matters: first the scanner finishes, then the event loop takes in what it
        // posted, then the fixture's timers move on 500 ms so that work delayed on them runs too.
        state->scanner().waitForIdle();
        settle(50);
        timers->advance(500);
    }
};

// The texts a popup's entries show, as drawn: a control's label draws "&&" as
// "&" and takes a single "&" for the mnemonic mark, not drawing it.
QStringList shownTexts(QQuickItem* from)
{
    // Walks depth first, a parent's text before its children's. Null gives an empty list, which
    // lets callers pass on a menu entry that was not found.
    QStringList out;
    if (!from)
        return out;
    // A hidden text is left out, but its children are still visited and judged by their own
    // visibility.
    if (from->inherits("QQuickText") && from->isVisible()) {
        QString text = from->property("text").toString();
        // One pass handles both cases, because replaced text is not scanned again: "A && B"
        // matches the pair and keeps one "&", while "&Open" matches a lone mark, captures nothing
        // and becomes "Open".
        if (QByteArray(from->metaObject()->className()).contains("MnemonicLabel"))
            text.replace(QRegularExpression("&(&?)"), "\\1");
        out << text;
    }
    for (QQuickItem* c : from->childItems())
        out << shownTexts(c);
    return out;
}

TEST_F(SourcesScreenTest, OnboardingAndTheMenuLeadToTheSourcesScreenWithItsCards)
{
    // Both folders must exist before onboarding offers them, and a file in each gives the scan
    // something to index.
    ASSERT_TRUE(writeFile(folder("Desktop/todo.txt"), "x"));
    ASSERT_TRUE(writeFile(folder("Documents/invoice.pdf"), "x"));
    openStore();
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = open(false, scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        state->shell()->setLaunching(false);
        settle(100);
        QQuickItem* choice = item("useDesktopDocuments");
        ASSERT_TRUE(choice);
        // Invoking the signal by name needs no pointer position. The screen is checked straight
        // afterwards, before any settling, so the change has to happen within the click's own
        // handler.
        QMetaObject::invokeMethod(choice, "clicked");
        ASSERT_EQ(state->shell()->screen(), AppScreen::locations);
        settle(200);

        // Used once for each way to the screen, with "how" naming the way in failure messages. An
        // ASSERT inside a lambda leaves only the lambda, so the test itself goes on after a failed
        // one.
        auto expectCards = [&](const char* how) {
            QQuickItem* screen = item("sourcesScreen");
            ASSERT_TRUE(screen) << how;
            EXPECT_TRUE(screen->isVisible()) << how;
            for (const QString name : {"Desktop", "Documents"}) {
                QQuickItem* c = card(folder(name));
                ASSERT_TRUE(c) << how << " " << name.toStdString();
                EXPECT_TRUE(c->isVisible());
                // Guards against a card that exists and counts as visible but was laid out with
                // next to no height.
                EXPECT_GT(c->height(), 100);
                EXPECT_EQ(findItem(c, "sourceTitle")->property("text").toString(), name);
                EXPECT_EQ(findItem(c, "statePill")->property("text").toString(), "Indexed");
            }
        };
        expectCards("after onboarding");
        endScans();
        // The first-run walkthrough opens over the screen; the pictures show the screen.
        state->shell()->setShowWalkthrough(false);
        settle(100);
        shots(w, "sources-" + scheme);

        // Away and back through the state, as the bar's menu does it.
        state->shell()->goScreen("find");
        settle(100);
        // With the screen no longer found while away, the second round of checks cannot pass on
        // the one left over from onboarding.
        EXPECT_FALSE(item("sourcesScreen"));
        state->shell()->goScreen("locations");
        settle(200);
        expectCards("from the menu");
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        endScans();
        // The items found in this round must not be used past this point; the next round looks up
        // its own from a new window.
        engine.reset();
        stop();
    }
}

TEST_F(SourcesScreenTest, FolderPickersOpenInTheHomeFolder)
{
    const QUrl homeUrl = QUrl::fromLocalFile(home.home());
    for (const QString& scheme : kSchemes) {
        // "Choose a different folder…" on the onboarding screen.
        QQuickWindow* w = open(false, scheme);
        ASSERT_TRUE(w);
        state->shell()->setLaunching(false);
        settle(100);
        QQuickItem* choose = item("chooseFolder");
        ASSERT_TRUE(choose);
        QMetaObject::invokeMethod(choose, "clicked");
        settle(200);
        // The picker is held as a plain QObject, so it is searched for among the screen's QObject
        // children instead of through item(), which gives visual items.
        QObject* picker = item("onboardScreen")->findChild<QObject*>("folderPicker");
        ASSERT_TRUE(picker);
        EXPECT_TRUE(picker->property("visible").toBool());
        EXPECT_EQ(picker->property("currentFolder").toUrl(), homeUrl);
        shot(w, "folder-picker-onboarding-" + scheme);
        QMetaObject::invokeMethod(picker, "close");
        engine.reset();
        stop();

        // "Add a folder…" on the Sources screen.
        w = openSources(scheme);
        // The window variable is reused for the second half, since the onboarding window's engine
        // was dropped just above.
        ASSERT_TRUE(w);
        QQuickItem* add = item("addFolderButton");
        ASSERT_TRUE(add);
        QMetaObject::invokeMethod(add, "clicked");
        settle(200);
        picker = item("sourcesScreen")->findChild<QObject*>("addFolderPicker");
        ASSERT_TRUE(picker);
        EXPECT_TRUE(picker->property("visible").toBool());
        EXPECT_EQ(picker->property("currentFolder").toUrl(), homeUrl);
        shots(w, "folder-picker-sources-" + scheme);
        QMetaObject::invokeMethod(picker, "close");
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

// "Choose a different folder…" on the onboarding screen takes several
// folders: each one chosen in the folder dialog joins the card, one can be
// taken off again, and "Add" makes them all sources and starts the scan.
TEST_F(SourcesScreenTest, TheOnboardingPickerTakesSeveralFolders)
{
    for (const QString name : {"Projects", "Photos 2024", "Taxes", "Old"})
        ASSERT_TRUE(writeFile(folder(name + "/a.txt"), "x"));
    openStore();
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = open(false, scheme);
        ASSERT_TRUE(w);
        state->shell()->setLaunching(false);
        settle(100);
        QMetaObject::invokeMethod(item("chooseFolder"), "clicked");
        settle(200);
        QObject* picker = item("onboardScreen")->findChild<QObject*>("folderPicker");
        ASSERT_TRUE(picker);
        EXPECT_EQ(picker->property("title").toString(), "Choose folders for Korvane to index");
        QObject* dialog = picker->findChild<QObject*>("folderPickerDialog");
        ASSERT_TRUE(dialog);
        const auto choose = [&](const QString& name) {
            ASSERT_TRUE(picker->property("dialogOpen").toBool()) << name.toStdString();
            dialog->setProperty("selectedFolder", QUrl::fromLocalFile(folder(name)));
            QMetaObject::invokeMethod(dialog, "accept");
            settle(100);
        };
        choose("Projects");
        // The card's answer has the keys once a folder is chosen, and "Choose
        // Another Folder…" once another is not.
        EXPECT_EQ(w->activeFocusItem(), shown("folderPickerAccept"));
        QMetaObject::invokeMethod(shown("chooseAnotherFolder"), "clicked");
        settle(100);
        QMetaObject::invokeMethod(dialog, "reject");
        settle(100);
        EXPECT_EQ(w->activeFocusItem(), shown("chooseAnotherFolder"));
        for (const QString name : {"Photos 2024", "Old", "Taxes"}) {
            QMetaObject::invokeMethod(shown("chooseAnotherFolder"), "clicked");
            settle(100);
            choose(name);
        }
        // The same folder twice is listed once.
        QMetaObject::invokeMethod(shown("chooseAnotherFolder"), "clicked");
        settle(100);
        choose("Taxes");
        EXPECT_EQ(picker->property("chosen").toList().size(), 4);
        for (const QString name : {"Projects", "Photos 2024", "Old", "Taxes"})
            EXPECT_TRUE(shown("chosenFolder:~/" + name)) << name.toStdString();
        shot(w, "folder-picker-several-" + scheme);
        QMetaObject::invokeMethod(shown("removeChosen:~/Old"), "clicked");
        settle(50);
        EXPECT_FALSE(shown("chosenFolder:~/Old"));
        EXPECT_EQ(shown("folderPickerAccept")->property("title").toString(), "Add");
        QMetaObject::invokeMethod(shown("folderPickerAccept"), "clicked");
        settle(200);
        EXPECT_FALSE(picker->property("visible").toBool());

        QStringList selected;
        for (const SuggestedRoot& r : state->sources()->roots())
            if (r.selected)
                selected << r.path;
        EXPECT_EQ(selected, (QStringList{folder("Projects"), folder("Photos 2024"), folder("Taxes")}));
        EXPECT_EQ(state->shell()->screen(), AppScreen::locations) << "onboarding is complete";
        endScans();
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
        Settings().remove("korvane.selectedRoots");
    }
}

// Onboarding's "Choose a different folder…" pressed from the keys puts them
// in the folder dialog that comes up over the folders card, not on the card
// hidden behind it: Tab reaches the dialog's "Choose", and Space there
// chooses the folder, which then waits on the card.
TEST_F(SourcesScreenTest, TheFolderDialogTakesTheKeysAsItComesUp)
{
    ASSERT_TRUE(writeFile(folder("Archive/a.txt"), "x"));
    openStore();
    QQuickWindow* w = open(false, "light");
    ASSERT_TRUE(w);
    state->shell()->setLaunching(false);
    settle(300);
    ASSERT_TRUE(tabToName(QString::fromUtf8("Choose a different folder…"))) << keysName().toStdString();
    pressKey(Qt::Key_Return);
    settle(200);
    QObject* picker = item("onboardScreen")->findChild<QObject*>("folderPicker");
    ASSERT_TRUE(picker);
    ASSERT_TRUE(picker->property("dialogOpen").toBool());
    QQuickItem* card = shown("folderPickerCard");
    ASSERT_TRUE(card);
    // The card's frame, which holds it and takes the keys as the card opens.
    QQuickItem* frame = card->parentItem();
    const auto onTheCard = [&] {
        QQuickItem* at = window()->activeFocusItem();
        return at == frame || frame->isAncestorOf(at);
    };
    EXPECT_FALSE(onTheCard()) << "the keys are on the card behind the dialog, on " << keysName().toStdString();
    // The dialog's own buttons are called by what they say.
    const auto keysText = [&] {
        QQuickItem* at = window()->activeFocusItem();
        return at ? at->property("text").toString() : QString();
    };
    QStringList stops;
    for (int i = 0; i < 8 && keysText() != "Choose"; ++i) {
        stops << keysText() + "/" + keysName();
        pressKey(Qt::Key_Tab);
    }
    ASSERT_EQ(keysText(), "Choose") << stops.join(" | ").toStdString();
    pressKey(Qt::Key_Space);
    settle(200);
    EXPECT_FALSE(picker->property("dialogOpen").toBool());
    EXPECT_EQ(picker->property("chosen").toList().size(), 1);
    EXPECT_TRUE(onTheCard()) << "the card takes the keys back, not " << keysOn().toStdString();
    QMetaObject::invokeMethod(picker, "close");
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(SourcesScreenTest, IndexButtonWaitsOnlyWhileAFolderIsBeingIndexed)
{
    ASSERT_TRUE(writeFile(folder("Downloads/setup.txt"), "x"));
    QQuickWindow* w = openSources("light");
    ASSERT_TRUE(w);
    QQuickItem* c = card(folder("Downloads"));
    ASSERT_TRUE(c);
    QQuickItem* button = findItem(c, "suggestButton");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->property("title").toString(), "Index");
    EXPECT_FALSE(button->property("disabled").toBool()) << "nothing is being indexed";

    state->sources()->setIndexingFolder(folder("Music"));
    settle(20);
    EXPECT_TRUE(button->property("disabled").toBool()) << "another folder is being indexed";
    state->sources()->setIndexingFolder(folder("Downloads"));
    settle(20);
    EXPECT_TRUE(button->property("disabled").toBool());
    EXPECT_EQ(button->property("title").toString(), "Indexing…");
    EXPECT_EQ(heardBar("Indexing Downloads"), "busy");
    EXPECT_EQ(heardBar("Indexing Music"), "<not heard>") << "a folder without its card shows no strip";

    state->sources()->setIndexingFolder(std::nullopt);
    settle(20);
    EXPECT_EQ(heardBar("Indexing Downloads"), "<not heard>");
    EXPECT_FALSE(button->property("disabled").toBool());
    EXPECT_EQ(button->property("title").toString(), "Index");
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(SourcesScreenTest, MenusTooltipsAndDialogsFollowTheAppColours)
{
    ASSERT_TRUE(writeFile(folder("Documents/invoice.pdf"), "x"));
    Settings().setTextList("korvane.selectedRoots", {folder("Documents")});
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openSources(scheme);
        ASSERT_TRUE(w);
        const bool dark = scheme == "dark";
        auto* palette = w->property("palette").value<QObject*>();
        ASSERT_TRUE(palette);
        for (const char* role : {"window", "base", "toolTipBase"})
            EXPECT_EQ(palette->property(role).value<QColor>(), Vesperin::token("onyx")->resolve(dark)) << role;
        for (const char* role : {"windowText", "text", "toolTipText", "buttonText"})
            EXPECT_EQ(palette->property(role).value<QColor>(), Vesperin::token("fg")->resolve(dark)) << role;

        QQuickItem* c = card(folder("Documents"));
        ASSERT_TRUE(c);
        QObject* menu = c->findChild<QObject*>("sourceMenu");
        ASSERT_TRUE(menu);
        QMetaObject::invokeMethod(menu, "open");
        settle(300);
        ASSERT_TRUE(menu->property("visible").toBool());
        auto* background = menu->property("background").value<QQuickItem*>();
        ASSERT_TRUE(background);
        EXPECT_EQ(background->property("color").value<QColor>(), Vesperin::token("onyx")->resolve(dark));

        QStringList texts;
        const int count = menu->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QQuickItem* entry = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
            texts << shownTexts(entry);
        }
        EXPECT_TRUE(texts.contains("Remove & delete index data")) << count << ": " << texts.join(" | ").toStdString();
        EXPECT_TRUE(texts.contains("Remove from sources (keep results)"));
        // Each entry shows its symbol beside its title; the one that deletes
        // reads in the warning colour, the others in the text colour.
        for (int i = 0; i < count; ++i) {
            QQuickItem* entry = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
            auto* label = entry ? entry->property("contentItem").value<QQuickItem*>() : nullptr;
            if (!label || !entry->isVisible() || !entry->inherits("QQuickMenuItem"))
                continue;
            EXPECT_GE(label->width() + 0.5, label->implicitWidth()) << "squeezed: " << i;
            const QList<QQuickItem*> parts = label->childItems();
            ASSERT_EQ(parts.size(), 2);
            const QString title = shownTexts(entry).join(" ");
            EXPECT_TRUE(parts[0]->isVisible() && !parts[0]->property("name").toString().isEmpty())
                << "no symbol beside " << title.toStdString();
            const bool deletes = title == "Remove & delete index data";
            EXPECT_EQ(parts[1]->property("color").value<QColor>(),
                      Vesperin::token(deletes ? "signal" : "fg")->resolve(dark))
                << title.toStdString();
        }
        shot(w, "source-menu-" + scheme);
        QMetaObject::invokeMethod(menu, "close");
        settle(200);
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
    }
}

TEST_F(SourcesScreenTest, RefreshedAgeMovesOnWithTheClockWhileShown)
{
    ASSERT_TRUE(writeFile(folder("Documents/invoice.pdf"), "x"));
    Settings().setTextList("korvane.selectedRoots", {folder("Documents")});
    // Five minutes before the fixture's clock, not the system's, so the ages below come out the
    // same on every run. The setting holds seconds since the epoch by folder path, hence the
    // division by 1000.
    const QDateTime refreshed = now.addSecs(-5 * 60);
    Settings().setValue(SettingsKeys::sourceLastRefreshed,
                        QJsonObject{{folder("Documents"), double(refreshed.toMSecsSinceEpoch()) / 1000.0}});
    QQuickWindow* w = openSources("dark");
    ASSERT_TRUE(w);
    // The same item is read after each step, so the text has to change on a card that stays on
    // screen.
    QQuickItem* line = findItem(card(folder("Documents")), "statusLine");
    ASSERT_TRUE(line);

    struct Step {
        qint64 advanceSeconds;
        const char* shown;
    };
    // The steps add up from an age of 300 s: 315 s still reads 5 min., 435 s reads 7 min., and
    // 4035 s passes the hour and reads 1 hr.
    for (const Step& s : {Step{15, "Refreshed 5 min. ago"}, Step{120, "Refreshed 7 min. ago"},
                          Step{3600, "Refreshed 1 hr. ago"}}) {
        // The clock moves before the timers, so whatever a timer triggers already reads the new
        // time. The other way round, the line would be worked out from the old one. The timers
        // take milliseconds.
        now = now.addSecs(s.advanceSeconds);
        timers->advance(s.advanceSeconds * 1000);
        settle(20);
        EXPECT_EQ(line->property("text").toString(), s.shown);
    }
    shots(w, "sources-refreshed-dark");
}

// A source whose folder is empty while the index holds its files (its own
// file system is not mounted) says so on its card; the others do not.
TEST_F(SourcesScreenTest, ASourceThatLooksDisconnectedSaysSoOnItsCard)
{
    ASSERT_TRUE(writeFile(folder("Desktop/todo.txt"), "x"));
    // Only the folder is made, with no file in it, while the index below is given an invoice.pdf
    // inside. That mismatch is what the test is about; Desktop has its file in both places.
    ASSERT_TRUE(QDir().mkpath(folder("Documents")));
    Settings().setTextList("korvane.selectedRoots", {folder("Desktop"), folder("Documents")});
    // Builds an index row from a path below the home: the name is the path's last part, and fields
    // not set here keep their defaults.
    auto row = [&](const QString& rel, bool isDir) {
        ScannedFile f;
        f.path = folder(rel);
        f.name = QFileInfo(f.path).fileName();
        f.isDir = isDir;
        return f;
    };
    addFiles({row("Documents", true), row("Documents/invoice.pdf", false), row("Desktop", true),
              row("Desktop/todo.txt", false)});
    QQuickWindow* w = openSources("dark");
    ASSERT_TRUE(w);
    // The finding may come some time after the window opens, so it is polled for. The short settle
    // after it lets the card's bindings follow.
    ASSERT_TRUE(waitUntil([&] { return state->search()->offlineSourcePaths().contains(folder("Documents")); }));
    settle(50);

    struct Expect {
        const char* source;
        const char* pill;
        const char* status;
    };
    // Desktop is the counterpart that must stay unaffected: its status line still exists but holds
    // no text.
    for (const Expect& e : {Expect{"Documents", "Not connected", "Looks disconnected — its index is kept"},
                            Expect{"Desktop", "Indexed", ""}}) {
        SCOPED_TRACE(e.source);
        QQuickItem* c = card(folder(e.source));
        ASSERT_TRUE(c);
        QQuickItem* pill = findItem(c, "statePill");
        ASSERT_TRUE(pill);
        EXPECT_TRUE(pill->isVisible());
        EXPECT_EQ(pill->property("text").toString(), e.pill);
        QQuickItem* line = findItem(c, "statusLine");
        ASSERT_TRUE(line);
        EXPECT_EQ(line->property("text").toString(), e.status);
    }
    shots(w, "sources-disconnected-dark");
}

// A card's texts never run under its buttons, its counts read on one line
// each, and its path stays on one line (shortened, not broken inside a word).
TEST_F(SourcesScreenTest, CardTextsKeepClearOfTheButtons)
{
    ASSERT_TRUE(writeFile(folder("Documents/invoice.pdf"), "x"));
    ASSERT_TRUE(writeFile(folder("Downloads/setup.txt"), "x"));
    Settings().setTextList("korvane.selectedRoots", {folder("Documents")});
    QQuickWindow* w = openSources("light");
    ASSERT_TRUE(w);
    // Texts and buttons have different parents, so their rectangles can only be compared once both
    // are in scene coordinates.
    const auto sceneRect = [](QQuickItem* i) { return i->mapRectToScene(QRectF(0, 0, i->width(), i->height())); };
    // Hides the function of the same name above within this test, and returns the items themselves
    // because their geometry is needed. A hidden item is dropped with its whole subtree. The class
    // name is compared by its beginning, as QML can add a suffix to it.
    const auto shownTexts = [](QQuickItem* root) {
        QList<QQuickItem*> out;
        QList<QQuickItem*> todo{root};
        while (!todo.isEmpty()) {
            QQuickItem* i = todo.takeFirst();
            if (!i->isVisible())
                continue;
            if (QString::fromLatin1(i->metaObject()->className()).startsWith("QQuickText") && !i->property("text").toString().isEmpty())
                out << i;
            todo << i->childItems();
        }
        return out;
    };
    // One source and one suggestion, so that both kinds of card, with their different buttons, are
    // measured.
    for (const QString& source : {QStringLiteral("Documents"), QStringLiteral("Downloads")}) {
        SCOPED_TRACE(source.toStdString());
        QQuickItem* c = card(folder(source));
        ASSERT_TRUE(c);
        QList<QRectF> buttons;
        QList<QQuickItem*> todo{c};
        while (!todo.isEmpty()) {
            QQuickItem* i = todo.takeFirst();
            if (!i->isVisible())
                continue;
            // Buttons are recognised by having both a "title" and a "small" property; reading a
            // property an item lacks gives an invalid value.
            if (i->property("title").isValid() && i->property("small").isValid())
                buttons << sceneRect(i);
            todo << i->childItems();
        }
        // Without this, a card in which no button was recognised would pass the overlap check with
        // nothing compared.
        ASSERT_FALSE(buttons.isEmpty());
        for (QQuickItem* t : shownTexts(c)) {
            const QString text = t->property("text").toString();
            // These are the buttons' own labels, which lie inside the buttons and would count as
            // overlaps.
            if (text == "Browse" || text == "Enrich" || text == "Index")
                continue;
            // The part of the text that is drawn, not its whole box.
            QRectF drawn = sceneRect(t);
            // The left edge stays and the width shrinks to the content: a box 300 wide holding 120
            // of text counts as 120. The smaller of the two is taken, so the rectangle never grows
            // past the box.
            drawn.setWidth(std::min(drawn.width(), t->property("contentWidth").toReal()));
            for (const QRectF& b : buttons)
                EXPECT_FALSE(drawn.intersects(b)) << text.toStdString();
            EXPECT_EQ(t->property("lineCount").toInt(), 1) << text.toStdString();
        }
    }
    shots(w, "sources-cards-light");
}

// A screen reader tells the cards' buttons apart: each names the source it
// acts on. The counts of the "Indexed" and "Available to add" captions end
// at the same edge, unless the show-hidden button stands at the end of the
// second, when its count stands clear of it.
TEST_F(SourcesScreenTest, CardButtonsNameTheirSourceAndTheCountsLineUp)
{
    ASSERT_TRUE(writeFile(folder("Documents/invoice.pdf"), "x"));
    ASSERT_TRUE(writeFile(folder("Downloads/setup.txt"), "x"));
    ASSERT_TRUE(writeFile(folder("Desktop/todo.txt"), "x"));
    Settings().setTextList("korvane.selectedRoots", {folder("Documents")});
    QQuickWindow* w = openSources("light");
    ASSERT_TRUE(w);
    QStringList buttons;
    forEachShownAccessible(QAccessible::queryAccessibleInterface(w), [&](QAccessibleInterface* i) {
        if (i->role() == QAccessible::Button)
            buttons << i->text(QAccessible::Name);
    });
    for (const char* name : {"Browse Documents", "Enrich Documents", "Index Downloads", "Index Desktop"})
        EXPECT_TRUE(buttons.contains(name)) << name << " not in: " << buttons.join(" | ").toStdString();
    for (const char* bare : {"Browse", "Enrich", "Index"})
        EXPECT_FALSE(buttons.contains(bare)) << bare << " in: " << buttons.join(" | ").toStdString();

    const auto countEdge = [&](const QString& label) {
        QQuickItem* count = findItem(item(label), "secLabelCount");
        return count ? count->mapToScene(QPointF(count->width(), 0)).x() : -1.0;
    };
    EXPECT_GT(countEdge("indexedLabel"), 0);
    EXPECT_NEAR(countEdge("availableLabel"), countEdge("indexedLabel"), 0.5);

    state->sources()->hideRoot(folder("Desktop"));
    settle(100);
    QQuickItem* showHidden = shown("showHiddenButton");
    ASSERT_TRUE(showHidden);
    EXPECT_LT(countEdge("availableLabel"), showHidden->mapToScene(QPointF(0, 0)).x());
    state->sources()->unhideAllRoots();
    settle(100);
    EXPECT_NEAR(countEdge("availableLabel"), countEdge("indexedLabel"), 0.5);
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// From the keys, a card that goes with them leaves them where it now stands,
// ringed, not dropped (where Tab would start again at the top bar): a
// suggestion indexed comes back as a source, with the keys on its Browse once
// its progress card is put away; a home folder removed from the sources comes
// back as a suggestion; a source removed or a suggestion hidden hands them to
// the card that takes its place, or, with none left in its list, to "Add a
// folder…".
TEST_F(SourcesScreenTest, TheKeysStayWithACardThatMovesOrGoes)
{
    for (const char* name : {"Projects/plan.txt", "Work/notes.txt", "Downloads/setup.txt", "Desktop/todo.txt"})
        ASSERT_TRUE(writeFile(folder(name), "x"));
    Settings().setTextList("korvane.selectedRoots", {folder("Projects"), folder("Work")});
    openStore();
    QQuickWindow* w = openSources("light");
    ASSERT_TRUE(w);
    settle(200);
    // The keys' place: the control's name, and whether it is ringed.
    const auto place = [&]() { return keysName() + (keysRinged() ? "" : " (no ring)"); };
    // The card menu's entry `entry`, chosen from the keys on `button`.
    const auto fromMenu = [&](const QString& button, const QString& entry) {
        ASSERT_TRUE(tabToName(button)) << keysName().toStdString();
        pressKey(Qt::Key_Menu);
        for (int i = 0; i < 14 && keysName() != entry; ++i)
            pressKey(Qt::Key_Down);
        ASSERT_EQ(keysName(), entry);
        pressKey(Qt::Key_Return);
    };

    // Indexed from the keys: the progress card, then the source's Browse.
    ASSERT_TRUE(tabToName("Index Downloads")) << keysName().toStdString();
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shown("indexPopup") != nullptr; }));
    endScans();
    pressKey(Qt::Key_Escape);
    settle(300);
    EXPECT_FALSE(shown("indexPopup"));
    EXPECT_EQ(place(), "Browse Downloads");

    struct Case {
        const char* what;
        std::function<void()> act;
        QString then;
    };
    const std::vector<Case> cases{
        {"a source removed", [&] { fromMenu("Browse Projects", "Remove from sources (keep results)"); }, "Browse Work"},
        {"the last suggestion hidden",
         [&] {
             ASSERT_TRUE(tabToName("Hide Desktop")) << keysName().toStdString();
             pressKey(Qt::Key_Return);
         },
         "Add a folder…"},
        {"a home folder removed with its data", [&] { fromMenu("Browse Downloads", "Remove & delete index data"); },
         "Index Downloads"},
        {"the last source removed", [&] { fromMenu("Browse Work", "Remove from sources (keep results)"); },
         "Add a folder…"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        settle(300);
        EXPECT_EQ(place(), c.then);
        // Tab goes on from there, not from the top bar.
        pressKey(Qt::Key_Tab);
        EXPECT_NE(keysName(), "Home");
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// In a card's menu Home and End reach the first and the last entry that
// can act, passing over those the card does not show.
TEST_F(SourcesScreenTest, TheCardMenuTakesHomeAndEnd)
{
    for (const char* name : {"Projects/plan.txt", "Downloads/setup.txt"})
        ASSERT_TRUE(writeFile(folder(name), "x"));
    Settings().setTextList("korvane.selectedRoots", {folder("Projects")});
    openStore();
    QQuickWindow* w = openSources("light");
    ASSERT_TRUE(w);
    settle(200);
    struct Case {
        const char* button;
        const char* last;
    };
    for (const Case& c : {Case{"Browse Projects", "Remove & delete index data"},
                          Case{"Index Downloads", "Hide from this list"}}) {
        SCOPED_TRACE(c.button);
        ASSERT_TRUE(tabToName(c.button)) << keysName().toStdString();
        pressKey(Qt::Key_Menu);
        settle(200);
        ASSERT_EQ(keysName(), "Browse");
        pressKey(Qt::Key_End);
        EXPECT_EQ(keysName(), c.last) << "End goes nowhere";
        EXPECT_TRUE(keysRinged());
        pressKey(Qt::Key_Home);
        EXPECT_EQ(keysName(), "Browse");
        EXPECT_TRUE(keysRinged());
        pressKey(Qt::Key_Down);
        EXPECT_EQ(keysName(), "Prep for AI") << "the arrows go on from there";
        pressKey(Qt::Key_Escape);
        settle(200);
        EXPECT_EQ(keysName(), c.button);
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

} // namespace

// "Show in Files" on a card's menu shows the source's folder selected in its
// parent, whatever its name holds ("#" would end a file URL's path).
TEST_F(SourcesScreenTest, ShowInFilesRevealsTheSourceFolderItself)
{
    const QString stuff = folder("My#Stuff");
    ASSERT_TRUE(writeFile(stuff + "/notes.txt", "x"));
    Settings().setTextList("korvane.selectedRoots", {stuff});
    QQuickWindow* w = openSources("light");
    ASSERT_TRUE(w);
    QStringList revealed;
    QList<QUrl> opened;
    // Both actions are replaced by recorders, so the test sees which one the menu uses and with
    // what. They hold references to local lists and so must not be called after this test's body
    // ends.
    state->fileActions()->revealInFiles = [&](const QString& path) { revealed << path; };
    state->fileActions()->openExternalURL = [&](const QUrl& url) {
        opened << url;
        return true;
    };

    QQuickItem* c = card(stuff);
    ASSERT_TRUE(c);
    // A real right click at the middle of the card's width, 20 below its top, so the card's own
    // mouse handling opens the menu, unlike the colour test, which calls open() on it.
    QTest::mouseClick(w, Qt::RightButton, {}, c->mapToScene(QPointF(c->width() / 2, 20)).toPoint());
    settle(300);
    QObject* menu = c->findChild<QObject*>("sourceMenu");
    ASSERT_TRUE(menu && menu->property("visible").toBool());
    QQuickItem* entry = c->findChild<QQuickItem*>("showInFiles");
    ASSERT_TRUE(entry && entry->isVisible());
    QTest::mouseClick(w, Qt::LeftButton, {}, entry->mapToScene(QPointF(20, entry->height() / 2)).toPoint());
    settle(200);
    EXPECT_FALSE(menu->property("visible").toBool());
    // Comparing the whole list also checks the number of calls: revealing the folder twice would
    // fail. The path must arrive complete, with the "#" and what follows it.
    EXPECT_EQ(revealed, QStringList{stuff});
    EXPECT_TRUE(opened.isEmpty());

    // From the keyboard: the Menu key (and Shift+F10) on the card's "Browse"
    // opens the same menu at its first entry; the arrows pass over the
    // entries a folder's card hides, and Return chooses.
    const auto focusedName = [&] {
        // Reads the name assistive tools would get for the focused item. It is empty when nothing
        // has focus or the item has no accessible interface.
        QQuickItem* at = w->activeFocusItem();
        QAccessibleInterface* i = at ? QAccessible::queryAccessibleInterface(at) : nullptr;
        return i ? i->text(QAccessible::Name) : QString();
    };
    QQuickItem* browse = nullptr;
    for (QQuickItem* i : c->findChildren<QQuickItem*>())
        if (i->property("title").toString() == "Browse" && i->isVisible())
            browse = i;
    ASSERT_TRUE(browse);
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
        SCOPED_TRACE(int(key));
        // Emptied for each key, so the comparison at the end again demands exactly one call from
        // this round.
        revealed.clear();
        // The focus is put back on the button each round, because the menu takes it while open and
        // the key must reach the card.
        browse->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(w, key, modifiers);
        // Waits for "opened" rather than "visible", since a popup is already visible while its
        // opening transition still runs.
        ASSERT_TRUE(waitUntil([&] { return menu->property("opened").toBool(); }));
        settle(100);
        EXPECT_EQ(focusedName(), "Browse");
        QStringList passed;
        // At most twelve presses, so a menu that never reaches the entry ends in the failed
        // assertion below, with the names passed in its message, instead of an endless loop.
        for (int i = 0; i < 12 && focusedName() != "Show in Files"; ++i) {
            QTest::keyClick(w, Qt::Key_Down);
            passed << focusedName();
        }
        for (const char* hidden : {"Choose folders to index…", "Index entire drive", "Hide from this list"})
            EXPECT_FALSE(passed.contains(hidden)) << passed.join(" | ").toStdString();
        ASSERT_EQ(focusedName(), "Show in Files") << passed.join(" | ").toStdString();
        QTest::keyClick(w, Qt::Key_Return);
        // The menu has to be gone before the next key is tried, or the next wait for "opened"
        // could be met by this round's menu.
        ASSERT_TRUE(waitUntil([&] { return !menu->property("visible").toBool(); }));
        EXPECT_EQ(revealed, QStringList{stuff});
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// The folder panel chooses the folder it shows, as its button says ("Index
// This Folder"), until a person picks a folder in its list: by a click on the
// row, or Down from the list, which marks its first row. Qt's own panel marked
// the first folder inside at every step and chose that one; in a folder with
// no folders inside it chose nothing at all.
TEST_F(SourcesScreenTest, TheFolderPanelChoosesTheFolderItShowsUntilARowIsPicked)
{
    ASSERT_TRUE(QDir().mkpath(folder("Empty for now")));
    ASSERT_TRUE(writeFile(folder("Letters/2024/a.txt"), "x"));
    ASSERT_TRUE(writeFile(folder("Letters/Old/b.txt"), "x"));
    enum class Pick { none, click, down };
    const struct {
        const char* into;
        Pick pick;
        const char* chosen;
    } cases[] = {
        {"Letters", Pick::none, "Letters"},
        {"Empty for now", Pick::none, "Empty for now"},
        {"Letters", Pick::click, "Letters/Old"},
        {"Letters", Pick::down, "Letters/2024"},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.into) + " → " + c.chosen;
        QQuickWindow* w = openSources("light");
        ASSERT_TRUE(w) << what;
        QMetaObject::invokeMethod(item("addFolderButton"), "clicked");
        settle(400);
        QObject* picker = item("sourcesScreen")->findChild<QObject*>("addFolderPicker");
        ASSERT_TRUE(picker && picker->property("visible").toBool()) << what;
        // What the panel shows: its entries by name, the one marked, and its
        // accept button.
        const auto shownIn = [&](auto&& wanted) -> QQuickItem* {
            QList<QQuickItem*> todo{w->contentItem()};
            while (!todo.isEmpty()) {
                QQuickItem* at = todo.takeFirst();
                if (at->isVisible() && wanted(at))
                    return at;
                todo << at->childItems();
            }
            return nullptr;
        };
        const auto entry = [&](const QString& path) {
            return shownIn([&](QQuickItem* at) {
                return at->inherits("QQuickFileDialogDelegate") && at->property("file").toUrl().toLocalFile() == path;
            });
        };
        const auto marked = [&] {
            return shownIn([](QQuickItem* at) {
                return at->inherits("QQuickFileDialogDelegate") && at->property("highlighted").toBool();
            });
        };
        const auto centre = [](QQuickItem* at) {
            return at->mapToScene(QPointF(at->width() / 2, at->height() / 2)).toPoint();
        };
        // Where it opens, the home folder, no folder is marked either.
        QQuickItem* into = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (into = entry(folder(c.into))) != nullptr; }, 3000)) << what;
        EXPECT_FALSE(marked()) << what << ": a folder is marked as the panel opens";
        QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, centre(into));
        ASSERT_TRUE(waitUntil(
            [&] { return picker->property("currentFolder").toUrl().toLocalFile() == folder(c.into); }, 3000))
            << what;
        settle(200);
        EXPECT_FALSE(marked()) << what << ": a folder inside is marked as the panel steps in";
        if (c.pick == Pick::click) {
            QQuickItem* row = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (row = entry(folder(c.chosen))) != nullptr; }, 3000)) << what;
            QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, centre(row));
        } else if (c.pick == Pick::down) {
            ASSERT_TRUE(waitUntil([&] { return entry(folder(c.chosen)) != nullptr; }, 3000)) << what;
            pressKey(Qt::Key_Down);
        }
        settle(200);
        if (c.pick != Pick::none) {
            QQuickItem* row = marked();
            ASSERT_TRUE(row) << what;
            EXPECT_EQ(row->property("file").toUrl().toLocalFile(), folder(c.chosen)) << what;
        }
        QQuickItem* accept = shownIn([](QQuickItem* at) {
            return at->inherits("QQuickAbstractButton") && at->property("text").toString() == "Index This Folder";
        });
        ASSERT_TRUE(accept) << what;
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, centre(accept));
        settle(400);
        EXPECT_FALSE(picker->property("visible").toBool()) << what;
        QStringList selected;
        for (const SuggestedRoot& r : state->sources()->roots())
            if (r.selected)
                selected << r.path;
        EXPECT_TRUE(selected.contains(folder(c.chosen))) << what << ": " << selected.join(", ").toStdString();
        for (const char* other : {"Letters", "Letters/2024", "Letters/Old", "Empty for now"})
            if (QString::fromUtf8(other) != QString::fromUtf8(c.chosen))
                EXPECT_FALSE(selected.contains(folder(other))) << what << ": " << other;
        endScans();
        EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
        engine.reset();
        stop();
        Settings().remove("korvane.selectedRoots");
    }
}
