// The AI Insights screen inside the main window: with no engine the set-up
// card; with the on-device engine a scope of shared and picked files, the
// empty conversation and then a briefing with its steps and files; the
// sidebar's tabs, picks and type chips. Light and dark, wide and narrow; set
// KORVANE_SHOTS_DIR to keep the screenshots.
#include "tests/Shell/ShellWindowFixture.h"
#include "tests/support/ChatMessage.h"
#include "tests/support/HeardAlerts.h"

#include "Model/Assistant/InsightsBriefing.h"
#include "Model/Assistant/InsightsState.h"

#include <QAccessible>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTest>

// Shows a conversation as if the engines had written it.
struct InsightsStateTestPeer {
    // Replaces the messages, the working flag and the steps in one go. The defaults matter: a call
    // with messages alone also ends the working state and clears the steps shown before.
    static void show(InsightsState& s, const QList<ChatMsg>& messages, bool thinking = false,
                     const QStringList& activity = {})
    {
        s.m_chat.messages = messages;
        s.m_chat.thinking = thinking;
        s.m_chat.activity = activity;
        // Last, once all three fields are set, so that what is published is one consistent
        // conversation.
        s.publish();
    }
};

namespace {

// The tests find items by object name through item(), which gives null for a name that is not
// there. The helpers below turn that null into a null result, an empty text or false.
class InsightsScreenTest : public ShellWindowTest {
protected:
    // The tests index into this list, so its order is fixed: 0 to 2 are the photos, 3 the budget
    // sheet, 4 "trip notes.md" and 5 "supplier contract.pdf". fillLibrary() appends, so call it
    // once in a test.
    QList<ScannedFile> files;

    // Three photos, two documents and a sheet, on disk and in the index.
    void fillLibrary()
    {
        const QString h = home.home();
        const QList<std::pair<QString, QColor>> photos{{h + "/Pictures/harbour at dusk.jpg", QColor(220, 140, 60)},
                                                       {h + "/Pictures/beach.jpg", QColor(40, 120, 200)},
                                                       {h + "/Pictures/market stalls.jpg", QColor(90, 160, 80)}};
        for (const auto& [path, colour] : photos) {
            // QImage::save and QFile::open do not make missing folders, so each file's folder is
            // made first.
            QDir().mkpath(QFileInfo(path).path());
            QImage img(320, 240, QImage::Format_RGB32);
            // A QImage made from a size alone has undefined pixels until it is filled.
            img.fill(colour);
            // gtest's ASSERT macros need a function that returns void, which is why the list is
            // kept in a member and not returned.
            ASSERT_TRUE(img.save(path, "JPG"));
            ScannedFile f = fileEntry(path, 2'400'000);
            // The group is set by hand and has to match the "Images" type chip, under which the
            // search test later expects beach.jpg.
            f.group = QStringLiteral("Images");
            files << f;
        }
        for (const QString& name : QStringList{"Quarterly budget review 2025.xlsx", "trip notes.md", "supplier contract.pdf"}) {
            const QString path = h + "/Documents/" + name;
            QDir().mkpath(QFileInfo(path).path());
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The content is plain text whatever the extension says. The QFile closes, and so
            // writes its buffer out, at the end of each pass.
            f.write("some text");
            ScannedFile doc = fileEntry(path, 48'000);
            doc.group = QStringLiteral("Documents");
            files << doc;
        }
        addFiles(files);
    }

    // Clicks the middle of the named item, in the window's coordinates: an item 100 wide and 40
    // high is clicked at its own (50, 20). With no such item nothing is clicked and null comes
    // back, so a caller that ignores the result relies on its next check to fail.
    QQuickItem* click(const QString& name)
    {
        QQuickItem* it = item(name);
        if (!it)
            return nullptr;
        QTest::mouseClick(window(), Qt::LeftButton, {}, it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint());
        settle(150);
        return it;
    }

    // Pictures with the pointer off the screen's items (no hover, no tooltip).
    void still(QQuickWindow* w, const QString& name)
    {
        QTest::mouseMove(w, QPoint(w->width() - 5, w->height() - 5));
        settle(100);
        shots(w, name);
    }

    // Empty for an item that is not there as well as for one without text, so a match with a
    // non-empty text also shows that the item exists.
    QString textOf(const QString& name) { return item(name) ? item(name)->property("text").toString() : QString(); }
    // False both for a hidden item and for one that was never made. An EXPECT_FALSE on it accepts
    // either, and isVisible() also counts hidden parents.
    bool shown(const QString& name) { return item(name) && item(name)->isVisible(); }
};

// No library is filled here, so besides the missing engine the scope is empty too, and the texts
// below speak of both.
TEST_F(InsightsScreenTest, WithoutAnEngineTheSetUpCardFillsTheScreen)
{
    llm->isAvailable = false;
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openOnScreen("insights", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        ASSERT_TRUE(item("insightsScreen")) << g_shellWarnings.join("\n").toStdString();
        EXPECT_TRUE(shown("insightsSetupCard"));
        EXPECT_FALSE(shown("insightsEmptyState"));
        EXPECT_FALSE(shown("insightsSummarize"));
        EXPECT_EQ(item("insightsEngineBadge")->property("text").toString(), "No AI engine set up");
        EXPECT_FALSE(item("insightsQuestion")->isEnabled());
        EXPECT_FALSE(item("insightsSend")->isEnabled());
        EXPECT_FALSE(shown("insightsEngineNotice"));
        EXPECT_EQ(textOf("insightsScopeLine"), "No AI-ready files yet — enrich some first");
        EXPECT_EQ(textOf("insightsSelectionText"), "Nothing picked — analyzing the whole AI-ready library");
        EXPECT_TRUE(shown("insightsOpenAccess"));
        // Taken before the click below, which leaves this screen for Settings.
        still(w, "insights-setup-" + scheme);

        click("insightsOpenSettings");
        EXPECT_EQ(state->shell()->screen(), AppScreen::settings);
        // Each scheme starts with a window of its own. Nothing looked up in this pass, the window
        // included, is used after this.
        engine.reset();
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// A screen reader hears the engine badge by its words, as the eye reads it
// in the header: with no engine it says so.
TEST_F(InsightsScreenTest, AScreenReaderHearsTheEngineBadge)
{
    llm->isAvailable = false;
    QQuickWindow* w = openOnScreen("insights", "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    ASSERT_TRUE(shown("insightsEngineBadge"));
    // Switches Qt's accessibility support on as a running screen reader would, and the wait lets
    // the window catch up before its tree is read.
    QAccessible::setActive(true);
    settle(100);
    EXPECT_TRUE(heard(QAccessible::StaticText, "No AI engine set up"));
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// One long walk through a single state per scheme, where later steps rest on earlier ones: the two
// picks made near the start are counted again after a file is unshared, and the conversation shown
// halfway is what Clear empties at the end.
TEST_F(InsightsScreenTest, AScopeTheWelcomeAndABriefing)
{
    fillLibrary();
    llm->isAvailable = true;
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = open(true, scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        // The window is opened without going straight to the screen, because the files must be
        // shared before it first shows. The launch state and the tour are therefore put away by
        // hand.
        state->shell()->setLaunching(false);
        state->shell()->setShowWalkthrough(false);
        QStringList paths;
        for (const ScannedFile& f : files)
            paths << f.path;
        // Done in each pass, as the pass ends with one file unshared. All six are shared again
        // here, which gives the "Across 6" below.
        state->access()->nominatePaths(paths);
        state->shell()->goScreen("insights");
        settle(700);
        InsightsState& insights = *state->insights();
        ASSERT_TRUE(item("insightsScreen")) << g_shellWarnings.join("\n").toStdString();
        EXPECT_TRUE(shown("insightsEmptyState"));
        EXPECT_EQ(textOf("insightsScopeLine"), "Across 6 MCP-enabled files");
        EXPECT_EQ(textOf("insightsEmptySubtitle"),
                  "Passages are retrieved and answered entirely on this computer — nothing leaves it.");
        EXPECT_EQ(item("insightsEngineBadge")->property("text").toString(), "On-device · private");
        EXPECT_TRUE(shown("insightsSummarize"));
        EXPECT_FALSE(shown("insightsClear"));
        EXPECT_FALSE(shown("insightsEngineNotice"));
        EXPECT_TRUE(item("insightsQuestion")->hasActiveFocus()) << "the question field takes the keys";

        // Picks in the sidebar narrow the scope.
        ASSERT_TRUE(item("sharedRow:beach.jpg"));
        // Two of the six shared files are picked, one photo and one document. The same count of 2
        // must then appear in the scope line, the selection text and the field's placeholder.
        click("sharedRow:beach.jpg");
        click("sharedRow:trip notes.md");
        EXPECT_EQ(textOf("insightsScopeLine"), "Analyzing 2 picked files");
        EXPECT_EQ(textOf("insightsSelectionText"), "2 picked for analysis");
        EXPECT_EQ(item("insightsQuestion")->property("placeholderText").toString(), "Ask about the 2 picked files…");
        still(w, "insights-welcome-" + scheme);

        // Send stays off for blank text and goes with a word.
        item("insightsQuestion")->setProperty("text", "   ");
        settle(50);
        // Three spaces are text but hold no word, so the button must look past the blanks. The
        // next value has blanks around a word and must switch it on.
        EXPECT_FALSE(item("insightsSend")->isEnabled());
        item("insightsQuestion")->setProperty("text", " why? ");
        settle(50);
        EXPECT_TRUE(item("insightsSend")->isEnabled());
        // Emptied again so that the typed word does not stay in the field for the steps and
        // pictures that follow.
        item("insightsQuestion")->setProperty("text", "");

        // A briefing: the question, the steps and the answer with its files.
        ChatMsg ask;
        // The role is left at its default for the question; only the answer sets one.
        ask.text = InsightsBriefing::briefingRequest(6);
        ChatMsg answer;
        answer.role = ChatMsg::Role::assistant;
        answer.activity = {"Read 6 cached summaries", "Condensed 2 batches", "Wrote the synthesis"};
        answer.text = "Across these files, three themes stand out:\n\n"
                      "1. Travel — harbour, beach and market photos from one trip, with notes that list the "
                      "ferry times and the places to eat.\n"
                      "2. Money — the quarterly budget review tracks spend against plan; travel came in 8% over.\n"
                      "3. Suppliers — the contract renews in March and sets a 30-day notice period.";
        // The rows are read back from the store, so the answer carries files as the index has
        // them. Dereferencing each result needs the file to be indexed, which fillLibrary() did.
        // These are the three photos and the budget sheet.
        answer.files = QList<ScannedFile>{*openStore().fileRow(files[0].path), *openStore().fileRow(files[1].path),
                                          *openStore().fileRow(files[2].path), *openStore().fileRow(files[3].path)};
        InsightsStateTestPeer::show(insights, {ask, answer});
        settle(200);
        EXPECT_TRUE(shown("insightsTranscript"));
        EXPECT_FALSE(shown("insightsEmptyState"));
        EXPECT_TRUE(shown("insightsClear"));
        still(w, "insights-briefing-" + scheme);

        // Working: the steps so far and the working line.
        ChatMsg next;
        next.text = "Which of these mention the ferry?";
        // The last message is a question with no answer yet and the working flag is on, so the one
        // step given belongs to the answer still to come.
        InsightsStateTestPeer::show(insights, {ask, answer, next}, true, {"Searched 6 files for “ferry”"});
        settle(200);
        EXPECT_TRUE(shown("insightsWorking"));
        EXPECT_EQ(textOf("insightsWorkingText"), "Working on-device…");
        // While an answer is being worked on no new briefing can be started, but the conversation
        // can still be cleared.
        EXPECT_FALSE(item("insightsSummarize")->isEnabled());
        EXPECT_TRUE(item("insightsClear")->isEnabled());
        still(w, "insights-working-" + scheme);
        // The same three messages with the defaults: working is off and the steps are gone, so the
        // clicks below meet an idle screen.
        InsightsStateTestPeer::show(insights, {ask, answer, next});

        // The cross stops sharing one file and leaves the picks alone.
        QQuickItem* supplier = item("sharedRow:supplier contract.pdf");
        ASSERT_TRUE(supplier);
        // Searched for inside this row, because the button's object name does not say which file
        // it belongs to.
        QQuickItem* revoke = findItem(supplier, "revokeButton");
        ASSERT_TRUE(revoke);
        QTest::mouseClick(w, Qt::LeftButton, {}, revoke->mapToScene(QPointF(8, 8)).toPoint());
        settle(150);
        EXPECT_EQ(state->access()->nominated().size(), 5);
        // Looked up anew after the click: the row may be gone or only hidden, and both count as no
        // longer shown.
        EXPECT_FALSE(item("sharedRow:supplier contract.pdf") && item("sharedRow:supplier contract.pdf")->isVisible());
        // The contract was not among the picks, so sharing drops from 6 files to 5 while the picks
        // stay at 2.
        EXPECT_EQ(insights.insightsSelected().size(), 2);

        // The Find files tab with a type chip.
        click("insightsTab:search");
        EXPECT_TRUE(shown("insightsSearchPane"));
        EXPECT_TRUE(textOf("insightsSearchText").startsWith("Search every indexed file"));
        click("typeChip:Images");
        EXPECT_EQ(item("insightsSidebar")->property("model").value<QObject*>()->property("searchGroup").toString(),
                  "Images");
        // The test moves these timers by hand, so the delayed search starts only now. Its results
        // arrive in real time, hence the wait of up to ten seconds for the row.
        timers->advance(250);
        EXPECT_TRUE(QTest::qWaitFor([&] { return item("resultRow:beach.jpg") != nullptr; }, 10000));
        settle(200);
        still(w, "insights-find-" + scheme);
        // Clear works from the Find files tab as well, since it acts on the conversation and not
        // on the sidebar.
        click("insightsClear");
        EXPECT_EQ(insights.messages()->count(), 0);
        engine.reset();
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

} // namespace

// A screen reader hears each answer once, as it is complete: not the one that
// stood there as the screen opened, not while it is being written, not the
// question, and not again when the conversation is shown anew.
TEST_F(InsightsScreenTest, AScreenReaderHearsEachAnswerOnceAsItIsComplete)
{
    llm->isAvailable = true;
    QList<ChatMsg> messages{chatMessage(ChatMsg::Role::user, "What changed in the budget?"),
                            chatMessage(ChatMsg::Role::assistant, "Travel came in 8% over plan.")};
    QAccessible::setActive(true);
    QQuickWindow* w = open(true, "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    state->shell()->setLaunching(false);
    state->shell()->setShowWalkthrough(false);
    InsightsState& insights = *state->insights();
    // Shown before the screen opens, so this first answer is already there and must not be read
    // out.
    InsightsStateTestPeer::show(insights, messages);
    state->shell()->goScreen("insights");
    settle(500);
    QQuickItem* alert = item("insightsAnnouncement");
    ASSERT_TRUE(alert);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(alert)->role(), QAccessible::AlertMessage);
    // Listening starts here, with the screen already settled.
    HeardAlerts heard(alert);
    // A reference, so each later check sees what has been announced up to then without asking
    // again.
    const QStringList& said = heard.said;

    messages << chatMessage(ChatMsg::Role::user, "Which files mention the ferry?");
    InsightsStateTestPeer::show(insights, messages, true, {"Searched 6 files for “ferry”"});
    messages << chatMessage(ChatMsg::Role::assistant, "Two: the trip notes");
    InsightsStateTestPeer::show(insights, messages, true);
    settle(50);
    // Covers three silences at once: the answer from before, the new question, and the
    // half-written answer shown while the working flag is still on.
    EXPECT_TRUE(said.isEmpty()) << said.join(" | ").toStdString();
    // The same fourth message grows to its full text. No message is added, so it is the working
    // flag going off that marks the answer as complete.
    messages.last().text = "Two: the trip notes and the harbour photo.";
    InsightsStateTestPeer::show(insights, messages, false);
    settle(50);
    EXPECT_EQ(said, QStringList{"Two: the trip notes and the harbour photo."});
    // Nothing differs from the call before, so the count of announcements must stay at 1.
    InsightsStateTestPeer::show(insights, messages, false);
    settle(50);
    EXPECT_EQ(said.size(), 1) << said.join(" | ").toStdString();
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// An answer's files show as the chat shows them: a document its type, only a
// picture the photo placeholder until its thumbnail comes.
TEST_F(InsightsScreenTest, AnAnswersDocumentsShowTheirTypeAndOnlyPicturesThePhotoPlaceholder)
{
    fillLibrary();
    llm->isAvailable = true;
    QQuickWindow* w = open(true, "dark");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    state->shell()->setLaunching(false);
    state->shell()->setShowWalkthrough(false);
    ChatMsg ask = chatMessage(ChatMsg::Role::user, "What is in my notes?");
    ChatMsg answer = chatMessage(ChatMsg::Role::assistant, "Two documents and a photo.");
    // (A photo, "trip notes.md" and "supplier contract.pdf".)
    answer.files = QList<ScannedFile>{*openStore().fileRow(files[0].path), *openStore().fileRow(files[4].path),
                                      *openStore().fileRow(files[5].path)};
    InsightsStateTestPeer::show(*state->insights(), {ask, answer});
    state->shell()->goScreen("insights");
    settle(800);
    int photos = 0, types = 0;
    // A std::function and not auto, because the lambda calls itself by name.
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
        // A hidden item ends the walk for everything beneath it, so only tiles that can be seen
        // are counted.
        if (!i || !i->isVisible())
            return;
        if (i->objectName() == QLatin1String("tilePhoto"))
            ++photos;
        // A document's tile may show its type under either name, and both go into one count. A
        // total of 2 for two documents means that one of them shows on each.
        if (i->objectName() == QLatin1String("tileType") || i->objectName() == QLatin1String("tileTypeIcon"))
            ++types;
        for (QQuickItem* c : i->childItems())
            walk(c);
    };
    walk(w->contentItem());
    EXPECT_EQ(types, 2) << "the two documents show their type";
    // At most 1 and not exactly 1, as the photo's thumbnail may already have replaced its
    // placeholder by now.
    EXPECT_LE(photos, 1) << "only the photo waits behind the photo placeholder";
    shots(w, "insights-answer-tiles-dark");
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}
