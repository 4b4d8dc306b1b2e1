// The window's prompt view for each kind of question (an alert, a name, a
// pop-up choice, files and folders), rendered over the main window in light
// and dark, and its answers going back to the asker. Set KORVANE_SHOTS_DIR
// to keep the screenshots.
#include "tests/Shell/ShellWindowFixture.h"

#include <QQuickItem>
#include <QTest>

namespace {

class PromptDialogTest : public ShellWindowTest {
protected:
    std::optional<PromptAnswer> answer;
    void ask(const Prompt& p)
    {
        answer.reset();
        state->prompts()->ask(p, [this](const PromptAnswer& a) { answer = a; });
        settle(300);
    }
    // The prompt is a popup: its card is found through the object tree, its
    // parts (some made by a Repeater) through the card's items.
    QQuickItem* item(const QString& name) { return findItem(find<QQuickItem>("promptCard"), name); }
    bool promptShown()
    {
        QQuickItem* card = item("promptCard");
        return card && card->isVisible();
    }
    QString text(const QString& name)
    {
        QQuickItem* i = item(name);
        return i ? i->property("text").toString() : QStringLiteral("<missing>");
    }
    void click(const QString& name)
    {
        QQuickItem* i = item(name);
        ASSERT_TRUE(i) << name.toStdString();
        QMetaObject::invokeMethod(i, "clicked");
        settle(50);
    }
    // The save panel's name field while it shows, found from the window's
    // root (the panel is a popup of the overlay).
    QQuickItem* nameField()
    {
        QList<QQuickItem*> all;
        visibleNamed(window()->contentItem(), "fileNameTextField", all);
        return all.isEmpty() ? nullptr : all.first();
    }
};

} // namespace

TEST_F(PromptDialogTest, EachKindShowsItsQuestionAndAnswers)
{
    QQuickWindow* w = openOnScreen("home", "light");
    ASSERT_TRUE(w);
    for (const QString appearance : {"light", "dark"}) {
        state->shell()->setAppearance(appearance);
        // The prompt's card shows while a question waits.
        EXPECT_FALSE(promptShown());

        ask(Prompt::alert(QString::fromUtf8("Delete “Trip”?"),
                          "The files will not be deleted. Only this collection and its links are removed.",
                          {"Delete", "Cancel"}, true));
        EXPECT_TRUE(promptShown());
        EXPECT_EQ(text("promptTitle"), QString::fromUtf8("Delete “Trip”?"));
        EXPECT_EQ(text("promptButton:0"), QString());
        EXPECT_EQ(item("promptButton:0")->property("title").toString(), "Delete");
        shot(w, "prompt-alert-" + appearance);
        click("promptButton:1");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->button, 1);
        EXPECT_FALSE(promptShown());

        ask(Prompt::text("New File Collection", "Create a collection for 3 selected items.", "Trip", "Create & Add"));
        QQuickItem* field = item("promptField");
        ASSERT_TRUE(field && field->isVisible());
        EXPECT_EQ(field->property("text").toString(), "Trip");
        shot(w, "prompt-text-" + appearance);
        field->setProperty("text", "  Work ");
        click("promptButton:0");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->button, 0);
        EXPECT_EQ(answer->text, "  Work "); // trimmed by the asker

        ask(Prompt::popUp("Add to File Collection", "Add 3 items as links (no copies).",
                          {"Trip", "Work", QString::fromUtf8("New Collection…")}, "Add"));
        QQuickItem* choice = item("promptChoice");
        ASSERT_TRUE(choice && choice->isVisible());
        EXPECT_EQ(choice->property("currentIndex").toInt(), 0);
        shot(w, "prompt-choice-" + appearance);
        choice->setProperty("currentIndex", 2);
        click("promptButton:0");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->choice, 2);

        ask(Prompt::open("Add Indexed Files", "Choose files already indexed by Korvane.",
                         Prompt::Pick::filesAndFolders, true));
        EXPECT_TRUE(item("promptPickFiles")->isVisible());
        EXPECT_TRUE(item("promptPickFolder")->isVisible());
        EXPECT_TRUE(item("promptButton:0")->property("disabled").toBool()); // nothing chosen yet
        shot(w, "prompt-open-" + appearance);
        click("promptButton:0");
        EXPECT_FALSE(answer);
        state->prompts()->dismiss();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->button, -1);

        ask(Prompt::open("Choose a Cloud Folder", "Choose an iCloud, OneDrive, Dropbox, or other synced folder.",
                         Prompt::Pick::folders, false));
        EXPECT_FALSE(item("promptPickFiles")->isVisible());
        EXPECT_TRUE(item("promptPickFolder")->isVisible());
        state->prompts()->dismiss();
        settle(50);
    }
    EXPECT_TRUE(qmlProblemsIn(g_shellWarnings).isEmpty()) << qmlProblemsIn(g_shellWarnings).join("\n").toStdString();
}

// The stock save panel saved from its button only: a typed name followed by
// Return left it open. Return now saves under the typed name, in both panels
// that ask where a new file goes.
TEST_F(PromptDialogTest, ReturnInTheSavePanelSavesTheTypedName)
{
    QQuickWindow* w = openOnScreen("home", "light");
    ASSERT_TRUE(w);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ask(Prompt::save("Export the list", "Where should the list go?", "list.csv", "Export"));
        click("promptPickSave");
        settle(300);
        QQuickItem* field = nameField();
        ASSERT_TRUE(field);
        field->forceActiveFocus();
        field->setProperty("text", QString());
        for (const char c : std::string("typed-name.csv"))
            QTest::keyClick(w, c);
        settle(50);
        QTest::keyClick(w, Qt::Key_Return);
        settle(300);
        EXPECT_FALSE(nameField()) << "the panel is still open";
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->button, 0);
        ASSERT_EQ(answer->paths.size(), 1);
        EXPECT_TRUE(answer->paths.first().endsWith("/typed-name.csv")) << answer->paths.first().toStdString();
    }
    EXPECT_TRUE(qmlProblemsIn(g_shellWarnings).isEmpty()) << qmlProblemsIn(g_shellWarnings).join("\n").toStdString();
}

// Where to save, asked with no more than a title (the studio's exports, the
// assistant's packages), is the save panel alone: no card comes before it,
// the panel carries the question's title and has the keys on the proposed
// name, Escape cancels the question, and a name typed and Return answer it.
TEST_F(PromptDialogTest, ASaveQuestionWithNothingButItsTitleIsTheSavePanelAlone)
{
    QQuickWindow* w = openOnScreen("home", "light");
    ASSERT_TRUE(w);
    const auto panelTitle = [w] {
        QList<QQuickItem*> all;
        visibleNamed(w->contentItem(), "dialogTitleBarLabel", all);
        return all.isEmpty() ? QStringLiteral("<no panel>") : all.first()->property("text").toString();
    };
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "Escape" : "a name and Return");
        ask(Prompt::save("Export HTML", "", "Document.html", "Export"));
        settle(300);
        EXPECT_FALSE(promptShown()) << "a card came before the panel";
        QQuickItem* field = nameField();
        ASSERT_TRUE(field) << "no save panel";
        EXPECT_EQ(panelTitle(), "Export HTML");
        EXPECT_EQ(w->activeFocusItem(), field);
        EXPECT_EQ(field->property("selectedText").toString(), "Document");
        if (cancel) {
            QTest::keyClick(w, Qt::Key_Escape);
            settle(300);
            EXPECT_FALSE(nameField()) << "the panel is still up";
            ASSERT_TRUE(answer) << "the question is still waiting";
            EXPECT_EQ(answer->button, -1);
        } else {
            for (const char c : std::string("Harbour"))
                QTest::keyClick(w, c);
            QTest::keyClick(w, Qt::Key_Return);
            settle(300);
            EXPECT_FALSE(nameField()) << "the panel is still up";
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->button, 0);
            ASSERT_EQ(answer->paths.size(), 1);
            EXPECT_TRUE(answer->paths.first().endsWith("/Harbour.html")) << answer->paths.first().toStdString();
        }
        EXPECT_FALSE(promptShown()) << "the card came after the panel";
    }
    // Withdrawn by its asker, the question takes its panel along.
    ask(Prompt::save("Export HTML", "", "Document.html", "Export"));
    ASSERT_TRUE(nameField());
    state->prompts()->dismiss();
    settle(300);
    EXPECT_FALSE(nameField()) << "the panel outlived its question";
    EXPECT_TRUE(qmlProblemsIn(g_shellWarnings).isEmpty()) << qmlProblemsIn(g_shellWarnings).join("\n").toStdString();
}

// Where a folder alone is asked for, choosing it in the panel answers the
// question, so the panel's button says the question's first button ("Restore
// Here"), not Qt's own; so does a panel of files alone. A choice of files and
// folders keeps the panels' own buttons (choosing there does not answer yet).
TEST_F(PromptDialogTest, APanelWhoseChoiceAnswersSaysTheQuestionsButton)
{
    QQuickWindow* w = openOnScreen("home", "light");
    ASSERT_TRUE(w);
    // The panel's buttons as drawn (the panel is a popup of the overlay).
    const auto panelButtons = [w] {
        QStringList out;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
            if (!i || !i->isVisible())
                return;
            if (i->inherits("QQuickAbstractButton") && i->window())
                out << i->property("text").toString();
            for (QQuickItem* c : i->childItems())
                walk(c);
        };
        walk(w->contentItem());
        return out;
    };
    Prompt restore = Prompt::open("Restore", QString::fromUtf8("Where should “notes” be restored to?"),
                                  Prompt::Pick::folders, false);
    restore.buttons = QStringList{"Restore Here", "Cancel"};
    Prompt copy = Prompt::open("Copy 2 selected items", "Choose a folder.", Prompt::Pick::folders, false);
    copy.buttons = QStringList{"Copy here", "Cancel"};
    struct Case {
        Prompt prompt;
        const char* opener;
        QString says; // what the panel's button says; empty: the panel's own
    };
    const Case cases[] = {
        {restore, "promptPickFolder", "Restore Here"},
        {copy, "promptPickFolder", "Copy here"},
        {Prompt::open("Replace image", "Choose an image.", Prompt::Pick::files, false), "promptPickFiles", "Choose"},
        {Prompt::open("Add Indexed Files", "Choose files.", Prompt::Pick::filesAndFolders, true), "promptPickFolder",
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prompt.title.toStdString());
        ask(c.prompt);
        click(c.opener);
        settle(400);
        const QStringList buttons = panelButtons();
        if (!c.says.isEmpty())
            EXPECT_TRUE(buttons.contains(c.says)) << buttons.join(" | ").toStdString();
        else
            EXPECT_FALSE(buttons.contains(c.prompt.buttons.first())) << buttons.join(" | ").toStdString();
        QTest::keyClick(w, Qt::Key_Escape); // the panel
        settle(200);
        state->prompts()->dismiss();
        settle(200);
    }
    EXPECT_TRUE(qmlProblemsIn(g_shellWarnings).isEmpty()) << qmlProblemsIn(g_shellWarnings).join("\n").toStdString();
}
