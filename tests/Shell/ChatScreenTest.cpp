// The chat panel over the main window, as a person uses it: the header's
// engine picker and on-device status, sending with Return (and not while an
// answer is being made), the cards under the conversation in their order,
// the working set's files (paging, picking, excluding, cards and rows), the
// toolbar's strip while an action runs, a receipt's buttons, and the whole
// panel from the keyboard. Light and dark, wide and narrow; set
// KORVANE_SHOTS_DIR to keep the screenshots.
#include "tests/Shell/ShellWindowFixture.h"
#include "tests/support/HeardAlerts.h"

#include "Model/Assistant/AssistantState.h"
#include "Model/Assistant/ChatMessageModel.h"
#include "Model/Engines/AgentTools.h"
#include "Model/Engines/CloudSettings.h"
#include "Model/Models/FileRowModel.h"
#include "Model/Preferences/CloudAIState.h"
#include "Model/Preferences/SettingsState.h"
#include "Model/Search/FindState.h"
#include "Platform/Desktop/SecretStore.h"
#include "tests/Engines/FakeChatServer.h"

#include <QAccessible>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QTest>
#include <QWheelEvent>

#include <sys/stat.h>

namespace {

// Every visible item under `from` whose name starts with `prefix`, in tree order.
void collectItems(QQuickItem* from, const QString& prefix, QList<QQuickItem*>& out)
{
    if (!from || !from->isVisible())
        return;
    if (from->objectName().startsWith(prefix))
        out << from;
    for (QQuickItem* c : from->childItems())
        collectItems(c, prefix, out);
}

// The first shown object of `role` named `name` under `iface`, or null.
QAccessibleInterface* accessibleNamed(QAccessibleInterface* iface, QAccessible::Role role, const QString& name)
{
    for (int i = 0; iface && i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        if (!child || child->state().invisible)
            continue;
        if (child->role() == role && child->text(QAccessible::Name) == name)
            return child;
        if (QAccessibleInterface* found = accessibleNamed(child, role, name))
            return found;
    }
    return nullptr;
}

} // namespace

class ChatScreenTest : public ShellWindowTest {
protected:
    void TearDown() override
    {
        AgentTools::setFixedFoldersForTest(std::nullopt);
        AgentTools::clearCacheForTest();
        ShellWindowTest::TearDown();
    }

    AssistantState& chat() { return *state->assistant(); }
    QString docs() const { return home.home() + QStringLiteral("/Documents"); }

    // A file of `bytes` on disk and in the index.
    ScannedFile onDisk(const QString& path, qint64 bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4 fixture\n");
        f.resize(bytes);
        f.close();
        ScannedFile e = fileEntry(path, bytes);
        e.group = QStringLiteral("PDF");
        e.modified = double(now.toSecsSinceEpoch() - 86400);
        return e;
    }

    ScannedFile picture(const QString& path, QColor colour)
    {
        QDir().mkpath(QFileInfo(path).path());
        QImage img(320, 240, QImage::Format_RGB32);
        img.fill(colour);
        EXPECT_TRUE(img.save(path, "JPG"));
        ScannedFile e = fileEntry(path, QFileInfo(path).size());
        e.group = QStringLiteral("Images");
        e.modified = double(now.toSecsSinceEpoch() - 7200);
        return e;
    }

    // Three reports (two over 5 MB), notes, two photos, and thirteen
    // project folders with a file each.
    void library(int extraImages = 0)
    {
        QList<ScannedFile> files{
            fileEntry(docs(), 0, true),
            fileEntry(docs() + "/Reports", 0, true),
            onDisk(docs() + "/Reports/annual report.pdf", 6'200'000),
            onDisk(docs() + "/Reports/budget 2025.pdf", 7'500'000),
            onDisk(docs() + "/Reports/minutes.pdf", 210'000),
            onDisk(docs() + "/Reports/scanned contract.pdf", 5'600'000),
            picture(home.home() + "/Pictures/beach.jpg", QColor(40, 120, 200)),
            picture(home.home() + "/Pictures/harbour at dusk.jpg", QColor(220, 140, 60)),
            fileEntry(docs() + "/Projects", 0, true),
        };
        for (int i = 1; i <= 13; ++i) {
            const QString folder = docs() + QStringLiteral("/Projects/project %1").arg(i, 2, 10, QLatin1Char('0'));
            files << fileEntry(folder, 0, true) << onDisk(folder + "/plan.pdf", 10'000 * i);
        }
        for (int i = 0; i < extraImages; ++i) {
            ScannedFile e = fileEntry(home.home() + QStringLiteral("/Pictures/shot %1.jpg").arg(i, 3, 10, QLatin1Char('0')), 900);
            e.group = QStringLiteral("Images");
            e.modified = double(now.toSecsSinceEpoch() - 9000 - i);
            files << e;
        }
        addFiles(files);
    }

    // Agent tools on this computer that answer after `delay` seconds.
    void agents(const QStringList& executables, const QString& delay = QStringLiteral("0"))
    {
        const QString bin = home.home() + QStringLiteral("/.local/bin");
        for (const QString& exe : executables) {
            ASSERT_TRUE(writeFile(bin + "/" + exe, "#!/bin/sh\ncat > /dev/null\nsleep " + delay.toUtf8()
                                                       + "\necho 'The reports cover revenue and the 2025 budget.'\n"));
            ASSERT_EQ(::chmod(QFile::encodeName(bin + "/" + exe).constData(), 0755), 0);
        }
        AgentTools::setFixedFoldersForTest(QStringList{});
        AgentTools::clearCacheForTest();
    }

    // The main window with the library chat open.
    QQuickWindow* openChat(const QString& scheme)
    {
        QQuickWindow* w = openOnScreen(QStringLiteral("home"), scheme);
        if (!w)
            return nullptr;
        state->assistant()->askKorvane(QVariant());
        settle(400);
        return w;
    }

    // The chat open on the library, with an agent tool to answer questions.
    QQuickWindow* openChatOnTheLibrary(const QString& scheme)
    {
        library();
        agents({QStringLiteral("claude")});
        return openChat(scheme);
    }

    QList<QQuickItem*> shown(const QString& prefix)
    {
        QList<QQuickItem*> out;
        collectItems(window()->contentItem(), prefix, out);
        return out;
    }
    bool showing(const QString& name) { return item(name) && item(name)->isVisible(); }
    QString textOf(const QString& name) { return item(name) ? item(name)->property("text").toString() : QString(); }

    // Scrolls the chat's list so that `it` (a part of its content) is in view.
    void bringIntoView(QQuickItem* it)
    {
        // A button of the sideways strip first scrolls the strip.
        QQuickItem* strip = it ? it->parentItem() : nullptr;
        while (strip && strip->objectName() != QLatin1String("assistantStrip"))
            strip = strip->parentItem();
        if (strip) {
            const QRectF r = it->mapRectToItem(strip, QRectF(0, 0, it->width(), it->height()));
            if (r.right() > strip->width() || r.left() < 0) {
                strip->setProperty("contentX", strip->property("contentX").toDouble() + r.right() - strip->width());
                settle(100);
            }
        }
        // A row's part, or a card's under the conversation (they move with the list).
        QQuickItem* list = item(QStringLiteral("chatMessages"));
        QQuickItem* footer = item(QStringLiteral("chatFooter"));
        if (!list || !it || !(list->isAncestorOf(it) || (footer && footer->isAncestorOf(it))))
            return;
        const QRectF r = it->mapRectToItem(list, QRectF(0, 0, it->width(), it->height()));
        double shift = 0;
        if (r.top() < 0)
            shift = r.top() - 8;
        else if (r.bottom() > list->height())
            shift = r.bottom() - list->height() + 8;
        if (shift != 0) {
            list->setProperty("contentY", list->property("contentY").toDouble() + shift);
            settle(100);
        }
    }

    void clickOn(QQuickItem* it, QPointF at = {-1, -1}, Qt::MouseButton button = Qt::LeftButton)
    {
        ASSERT_TRUE(it);
        bringIntoView(it);
        const QPointF p = at.x() < 0 ? QPointF(it->width() / 2, it->height() / 2) : at;
        QTest::mouseClick(window(), button, {}, it->mapToScene(p).toPoint());
        settle(120);
    }
    void click(const QString& name) { clickOn(item(name)); }

    // Types into the focused field, key by key.
    void typeText(const QString& text)
    {
        for (const QChar c : text)
            QTest::keyClick(window(), c.toLatin1());
    }
    // Types into the chat's field and presses Return.
    void send(const QString& text)
    {
        typeText(text);
        QTest::keyClick(window(), Qt::Key_Return);
        settle(100);
    }
    void answered()
    {
        ASSERT_TRUE(waitUntil([this] { return !chat().chatThinking(); }, 30000));
        settle(400);
    }
    // Pictures with the pointer out of the way (no hover tooltips).
    void chatShots(QQuickWindow* w, const QString& name)
    {
        QTest::mouseMove(w, QPoint(2, w->height() - 2));
        settle(100);
        shots(w, name);
    }
    // The names of the visible footer slots, top to bottom.
    QStringList slotOrder()
    {
        QQuickItem* footer = item(QStringLiteral("chatFooter"));
        QList<std::pair<double, QString>> found;
        for (QQuickItem* c : footer ? footer->childItems() : QList<QQuickItem*>{})
            if (c->isVisible() && !c->objectName().isEmpty())
                found << std::pair{c->y(), c->objectName()};
        std::sort(found.begin(), found.end());
        QStringList out;
        for (const auto& f : found)
            out << f.second;
        return out;
    }
};

TEST_F(ChatScreenTest, TheHeaderOffersAChoiceOnlyBetweenTwoEnginesAndLeadsToTheModelSettings)
{
    library();
    agents({QStringLiteral("claude")});
    QQuickWindow* w = openChat(QStringLiteral("light"));
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    ASSERT_TRUE(showing(QStringLiteral("chatView"))) << g_shellWarnings.join("\n").toStdString();
    EXPECT_EQ(textOf(QStringLiteral("chatKind")), QStringLiteral("ASK KORVANE"));
    EXPECT_EQ(item(QStringLiteral("chatInput"))->property("placeholderText").toString(),
              QStringLiteral("Ask anything across your files…"));
    // One usable engine: no picker. No model file: the status is the way to its settings.
    EXPECT_FALSE(showing(QStringLiteral("chatEnginePicker")));
    ASSERT_TRUE(showing(QStringLiteral("chatStatusButton")));
    EXPECT_EQ(textOf(QStringLiteral("chatStatusButton")), QStringLiteral("Turn on the on-device model"));

    // A second tool: the picker lists both, the current one ticked.
    agents({QStringLiteral("codex")});
    chat().refreshEngines();
    settle(100);
    ASSERT_TRUE(showing(QStringLiteral("chatEnginePicker")));
    EXPECT_EQ(textOf(QStringLiteral("chatEngineLabel")), QStringLiteral("Claude Code"));
    click(QStringLiteral("chatEnginePicker"));
    settle(300);
    // Overlays are made by a Repeater: their menus are found under the view.
    QObject* menu = item(QStringLiteral("chatView"))->findChild<QObject*>(QStringLiteral("chatEngineMenu"));
    ASSERT_TRUE(menu);
    ASSERT_TRUE(menu->property("visible").toBool());
    QStringList entries;
    for (int i = 0; i < menu->property("count").toInt(); ++i) {
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
        entries << entry->property("text").toString() + "|" + entry->property("symbol").toString();
    }
    EXPECT_EQ(entries, (QStringList{"Claude Code|checkmark", "Codex CLI|"}));
    QQuickItem* codex = nullptr;
    QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, codex), Q_ARG(int, 1));
    clickOn(codex);
    settle(300);
    EXPECT_EQ(chat().chatEngineName(), QStringLiteral("codex"));
    EXPECT_EQ(textOf(QStringLiteral("chatEngineLabel")), QStringLiteral("Codex CLI"));

    // A chat about one file asks about that file.
    chat().startChat(QList<ScannedFile>{fileEntry(docs() + "/Reports/minutes.pdf")}, QStringLiteral("minutes.pdf"),
                     QStringLiteral("Chat with file"));
    settle(300);
    EXPECT_EQ(item(QStringLiteral("chatInput"))->property("placeholderText").toString(),
              QStringLiteral("Ask a question about this file…"));
    EXPECT_EQ(textOf(QStringLiteral("chatTitle")), QStringLiteral("minutes.pdf"));

    // A click inside the panel keeps it open; one on the backdrop closes it.
    // Opened again, the field is empty and has the keys.
    typeText(QStringLiteral("half a question"));
    clickOn(item(QStringLiteral("chatPanel")), QPointF(400, 300));
    EXPECT_TRUE(chat().chatOpen());
    clickOn(item(QStringLiteral("chatBackdrop")), QPointF(20, 400));
    settle(300);
    EXPECT_FALSE(chat().chatOpen());
    EXPECT_FALSE(item(QStringLiteral("chatView")));
    state->assistant()->askKorvane(QVariant());
    settle(400);
    ASSERT_TRUE(item(QStringLiteral("chatInput")));
    EXPECT_EQ(textOf(QStringLiteral("chatInput")), QString());
    EXPECT_TRUE(item(QStringLiteral("chatInput"))->hasActiveFocus());

    // The status button closes the chat and opens the model's settings.
    click(QStringLiteral("chatStatusButton"));
    settle(400);
    EXPECT_FALSE(chat().chatOpen());
    EXPECT_EQ(state->shell()->screen(), AppScreen::settings);
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// The on-device model's status in the header is a Tab stop while it is the
// way to the model's settings, and only then: as the model's status it is
// text that Tab passes by and a screen reader reads as text.
TEST_F(ChatScreenTest, TheStatusIsATabStopOnlyWhileItLeadsToTheModelSettings)
{
    library();
    agents({QStringLiteral("claude")});
    struct Case {
        const char* scheme;
        bool modelInPlace;
        QAccessible::Role role;
        const char* name;
    };
    for (const Case& c : {Case{"light", false, QAccessible::Button, "Turn on the on-device model"},
                          Case{"dark", true, QAccessible::StaticText, "On-device · private"}}) {
        SCOPED_TRACE(c.scheme);
        llm->isAvailable = c.modelInPlace;
        QQuickWindow* w = openChat(QString::fromLatin1(c.scheme));
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        chat().refreshEngines();
        settle(100);
        QAccessible::setActive(true);
        QQuickItem* status = item(QStringLiteral("chatStatusArea"));
        ASSERT_TRUE(status);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(status);
        ASSERT_TRUE(iface);
        EXPECT_EQ(iface->role(), c.role);
        EXPECT_EQ(iface->text(QAccessible::Name), QString::fromUtf8(c.name));

        // Once round the panel from the field.
        QQuickItem* input = item(QStringLiteral("chatInput"));
        input->forceActiveFocus();
        bool reached = false;
        for (int i = 0; i < 40; ++i) {
            pressKey(Qt::Key_Tab);
            if (w->activeFocusItem() == input)
                break;
            reached = reached || w->activeFocusItem() == status;
        }
        EXPECT_EQ(reached, !c.modelInPlace);
        if (!c.modelInPlace) {
            // As a button, Return on it opens the model's settings.
            status->forceActiveFocus(Qt::TabFocusReason);
            pressKey(Qt::Key_Return);
            settle(300);
            EXPECT_FALSE(chat().chatOpen());
            EXPECT_EQ(state->shell()->screen(), AppScreen::settings);
        }
        chat().closeChat();
        engine.reset();
    }
    llm->isAvailable = false;
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// The top bar's Ask button says what would answer a question, and says it
// again as soon as that changes: a cloud AI saved (or its key removed) on
// the settings screen, with no other screen shown in between.
TEST_F(ChatScreenTest, TheAskButtonSaysWhatAnswersAsSoonAsACloudAIIsSavedOrRemoved)
{
    // The engines read the cloud settings of this home (the process keeps
    // those of the first it read).
    CloudSettings::shared().rebind(Settings(), SecretStore::keyring());
    QQuickWindow* w = openOnScreen(QStringLiteral("settings"), QStringLiteral("light"));
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    QAccessible::setActive(true);
    const auto askSays = [&] {
        QAccessibleInterface* ask =
            accessibleNamed(QAccessible::queryAccessibleInterface(w), QAccessible::Button, QStringLiteral("Ask Korvane"));
        return ask ? ask->text(QAccessible::Description) : QStringLiteral("<no Ask button>");
    };
    const QString nothing = QStringLiteral("nothing can answer yet");
    EXPECT_TRUE(askSays().contains(nothing)) << askSays().toStdString();

    CloudAIState& cloud = *state->preferences()->cloudAI();
    ASSERT_TRUE(cloud.save(QStringLiteral("http://127.0.0.1:9/v1"), QStringLiteral("gpt-4o-mini"), QStringLiteral("sk-1")));
    settle(50);
    EXPECT_TRUE(askSays().endsWith(QStringLiteral("answered by your cloud model"))) << askSays().toStdString();
    EXPECT_EQ(state->shell()->screen(), AppScreen::settings);
    // Pressed, it opens the chat on the cloud model rather than saying none can answer.
    QAccessibleInterface* ask =
        accessibleNamed(QAccessible::queryAccessibleInterface(w), QAccessible::Button, QStringLiteral("Ask Korvane"));
    auto* askButton = ask ? qobject_cast<QQuickItem*>(ask->object()) : nullptr;
    ASSERT_TRUE(askButton);
    askButton->forceActiveFocus(Qt::TabFocusReason);
    pressKey(Qt::Key_Return);
    settle(300);
    EXPECT_TRUE(chat().chatOpen());
    EXPECT_EQ(chat().chatEngineName(), QStringLiteral("cloud"));
    chat().closeChat();
    settle(300);

    cloud.removeKey();
    settle(50);
    EXPECT_TRUE(askSays().contains(nothing)) << askSays().toStdString();
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(ChatScreenTest, ReturnSendsTheTextAsTypedButNotWhileAnAnswerIsBeingMade)
{
    library();
    agents({QStringLiteral("claude")}, QStringLiteral("1.5"));
    QQuickWindow* w = openChat(QStringLiteral("dark"));
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    QQuickItem* input = item(QStringLiteral("chatInput"));
    ASSERT_TRUE(input);
    EXPECT_TRUE(input->hasActiveFocus()) << "the field takes the keys when the chat opens";
    const int greeting = chat().messages()->count();

    // Return with nothing typed does nothing.
    QTest::keyClick(w, Qt::Key_Return);
    settle(50);
    EXPECT_EQ(chat().messages()->count(), greeting);
    EXPECT_FALSE(item(QStringLiteral("chatSend"))->property("usable").toBool());

    // A question the engine answers: sent as typed, the field empties and
    // the working line shows while the tool thinks.
    send(QStringLiteral("what do the reports say about revenue?"));
    EXPECT_EQ(input->property("text").toString(), QString());
    EXPECT_EQ(chat().chat().messages.value(greeting).text, QStringLiteral("what do the reports say about revenue?"));
    ASSERT_TRUE(chat().chatThinking());
    EXPECT_TRUE(showing(QStringLiteral("chatWorking")));

    // Return while it thinks keeps the draft and sends nothing.
    const int during = chat().messages()->count();
    send(QStringLiteral("and the budget?"));
    EXPECT_EQ(input->property("text").toString(), QStringLiteral("and the budget?"));
    EXPECT_EQ(chat().messages()->count(), during);
    EXPECT_FALSE(item(QStringLiteral("chatSend"))->property("usable").toBool());
    shot(w, QStringLiteral("chat-thinking-dark"));

    // Once the answer is in, Return sends it.
    answered();
    EXPECT_FALSE(showing(QStringLiteral("chatWorking")));
    EXPECT_TRUE(item(QStringLiteral("chatSend"))->property("usable").toBool());
    QTest::keyClick(w, Qt::Key_Return);
    settle(100);
    EXPECT_EQ(input->property("text").toString(), QString());
    EXPECT_TRUE(chat().chat().messages.last().text == QStringLiteral("and the budget?")
                || chat().chat().messages.value(during + 1).text == QStringLiteral("and the budget?"));
    answered();
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(ChatScreenTest, TheCardsUnderTheConversationKeepTheirOrder)
{
    library();
    agents({QStringLiteral("claude")});
    QQuickWindow* w = openChat(QStringLiteral("light"));
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    // An empty conversation shows no card at all.
    EXPECT_EQ(slotOrder(), QStringList{});

    // A folder answer: its card, the next actions, how the request was read.
    chat().exploreFolder(docs() + "/Projects");
    answered();
    EXPECT_EQ(slotOrder(), (QStringList{"chatFolderCard", "chatSuggestions", "chatInterpretation"}));
    EXPECT_EQ(textOf(QStringLiteral("chatInterpretationText")), QStringLiteral("Interpreted as folder overview"));
    // The answer's "Work performed" opens on a click to its lines, in order.
    const QStringList activity = chat().chat().messages.last().activity;
    ASSERT_FALSE(activity.isEmpty());
    EXPECT_TRUE(shown(QStringLiteral("chatWorkLine")).isEmpty());
    QList<QQuickItem*> toggles = shown(QStringLiteral("chatWorkToggle"));
    ASSERT_FALSE(toggles.isEmpty());
    clickOn(toggles.last());
    QStringList lines;
    for (QQuickItem* l : shown(QStringLiteral("chatWorkLine")))
        lines << l->property("text").toString();
    EXPECT_EQ(lines, activity);

    // "Largest folders" ranks its thirteen folders: twelve rows and the count.
    click(QStringLiteral("chatSuggestion:Largest folders"));
    answered();
    EXPECT_EQ(shown(QStringLiteral("chatFolderRow:")).size(), 12);
    EXPECT_TRUE(showing(QStringLiteral("chatFolderCardCount")));
    EXPECT_EQ(textOf(QStringLiteral("chatFolderCardCount")), QStringLiteral("Showing 12 of 13"));
    chatShots(w, QStringLiteral("chat-folder-card-light"));

    // Correcting the reading asks a question, which takes the line's place.
    click(QStringLiteral("chatCorrect"));
    EXPECT_EQ(slotOrder(), (QStringList{"chatFolderCard", "chatSuggestions", "chatClarification"}));
    EXPECT_EQ(shown(QStringLiteral("chatChoice:")).size(), 4);

    // A row with a folder explores it.
    chat().sendChat(QStringLiteral("Explore a folder"));
    answered();
    const int before = chat().messages()->count();
    QList<QQuickItem*> rows = shown(QStringLiteral("chatFolderRow:"));
    if (!rows.isEmpty()) {
        clickOn(rows.first());
        answered();
        EXPECT_GT(chat().messages()->count(), before);
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(ChatScreenTest, AWorkingSetPagesItsFilesAndTheToolbarActsOnThem)
{
    library(119); // with the two photos: 121 images
    agents({QStringLiteral("claude")});
    QQuickWindow* w = openChat(QStringLiteral("light"));
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    send(QStringLiteral("find images"));
    answered();
    ASSERT_TRUE(chat().hasResultSet());
    ASSERT_EQ(chat().chat().resultSet->files.size(), 121);

    // 120 cards, every one picked, and the button for the last one.
    EXPECT_EQ(shown(QStringLiteral("chatCard:")).size(), 120) << g_shellWarnings.join("\n").toStdString();
    EXPECT_EQ(shown(QStringLiteral("chatCardSelect")).size(), 120);
    EXPECT_EQ(textOf(QStringLiteral("chatLoadMore")), QStringLiteral("+1 more · Load next 120"));
    ASSERT_TRUE(showing(QStringLiteral("assistantToolbar")));
    EXPECT_EQ(textOf(QStringLiteral("assistantSelectionLine")).left(13), QStringLiteral("121 selected "));
    click(QStringLiteral("chatLoadMore"));
    settle(300);
    EXPECT_EQ(shown(QStringLiteral("chatCard:")).size(), 121);
    EXPECT_FALSE(showing(QStringLiteral("chatLoadMore")));

    // A card's mark unpicks the file; its exclude control drops it from the
    // set but not from the grid.
    QQuickItem* beach = item(QStringLiteral("chatCard:beach.jpg"));
    ASSERT_TRUE(beach);
    clickOn(findItem(beach, QStringLiteral("chatCardSelect")));
    EXPECT_TRUE(textOf(QStringLiteral("assistantSelectionLine")).startsWith(QStringLiteral("120 selected")));
    clickOn(findItem(beach, QStringLiteral("chatCardExclude")));
    EXPECT_TRUE(chat().chat().resultSet->excludedIDs.size() == 1);
    EXPECT_TRUE(item(QStringLiteral("chatCard:beach.jpg")));
    EXPECT_EQ(chat().messages()->count(), chat().chat().messages.size()) << "no message for a mark";

    // None leaves nothing picked; an action then asks for a file first.
    click(QStringLiteral("assistantNone"));
    EXPECT_TRUE(textOf(QStringLiteral("assistantSelectionLine")).startsWith(QStringLiteral("0 selected")));
    click(QStringLiteral("assistantButton:Trash"));
    EXPECT_EQ(state->shell()->toastMsg().value_or(QString()), QStringLiteral("Select at least one file first."));
    EXPECT_TRUE(chat().actionPlan().isNull());
    click(QStringLiteral("assistantAll"));
    EXPECT_TRUE(textOf(QStringLiteral("assistantSelectionLine")).startsWith(QStringLiteral("120 selected")));

    // The switch shows the same files as rows, and back.
    click(QStringLiteral("assistantLayoutSwitch"));
    settle(300);
    EXPECT_EQ(shown(QStringLiteral("chatRow:")).size(), 121);
    EXPECT_EQ(shown(QStringLiteral("chatCard:")).size(), 0);
    click(QStringLiteral("assistantLayoutSwitch"));
    settle(300);
    EXPECT_EQ(shown(QStringLiteral("chatCard:")).size(), 121);

    // While an action runs, every strip button is off and the first row still works.
    chat().publishActionBusy(true);
    settle(100);
    QList<QQuickItem*> strip = shown(QStringLiteral("assistantButton:"));
    ASSERT_EQ(strip.size(), 14);
    for (QQuickItem* b : strip)
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(showing(QStringLiteral("chatApplying")));
    EXPECT_FALSE(showing(QStringLiteral("chatApplyingCancel"))) << "no plan is known to be running";
    chat().publishChatThinking(true);
    settle(100);
    EXPECT_EQ(slotOrder().mid(slotOrder().size() - 2), (QStringList{"chatWorking", "chatApplying"}));
    chat().publishChatThinking(false);
    click(QStringLiteral("assistantNone"));
    EXPECT_TRUE(textOf(QStringLiteral("assistantSelectionLine")).startsWith(QStringLiteral("0 selected")));
    chat().publishActionBusy(false);
    settle(100);
    for (QQuickItem* b : shown(QStringLiteral("assistantButton:")))
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// The strip of fourteen actions is wider than the panel: its cut edge says
// so with an arrow that scrolls on, and the mouse wheel scrolls it too, so a
// mouse reaches Trash without a sideways drag.
TEST_F(ChatScreenTest, TheActionStripShowsWhereItIsCutAndScrollsToItsEnd)
{
    library(3);
    agents({QStringLiteral("claude")});
    QQuickWindow* w = openChat(QStringLiteral("light"));
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    send(QStringLiteral("find images"));
    answered();
    ASSERT_TRUE(showing(QStringLiteral("assistantToolbar")));
    QQuickItem* strip = item(QStringLiteral("assistantStrip"));
    ASSERT_TRUE(strip);
    ASSERT_GT(strip->property("contentWidth").toDouble(), strip->width()) << "the panel is narrower than the strip";
    EXPECT_TRUE(showing(QStringLiteral("assistantStripMoreRight")));
    EXPECT_FALSE(showing(QStringLiteral("assistantStripMoreLeft")));

    // The arrow scrolls until the last action is in full view, then goes.
    QQuickItem* trash = item(QStringLiteral("assistantButton:Trash"));
    ASSERT_TRUE(trash);
    for (int i = 0; i < 6 && showing(QStringLiteral("assistantStripMoreRight")); ++i) {
        QQuickItem* arrow = item(QStringLiteral("assistantStripMoreRight"));
        QTest::mouseClick(w, Qt::LeftButton, {}, arrow->mapToScene(QPointF(arrow->width() - 6, arrow->height() / 2)).toPoint());
        settle(300);
    }
    EXPECT_FALSE(showing(QStringLiteral("assistantStripMoreRight")));
    EXPECT_TRUE(showing(QStringLiteral("assistantStripMoreLeft")));
    const QRectF t = trash->mapRectToItem(strip, QRectF(0, 0, trash->width(), trash->height()));
    EXPECT_LE(t.right(), strip->width() + 0.5);
    shot(w, "chat-strip-end-light");

    // The wheel goes back to the start.
    const QPoint middle = strip->mapToScene(QPointF(strip->width() / 2, strip->height() / 2)).toPoint();
    for (int i = 0; i < 10; ++i) {
        QWheelEvent wheel(middle, w->mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w, &wheel);
        settle(20);
    }
    EXPECT_EQ(strip->property("contentX").toDouble(), 0.0);
    EXPECT_TRUE(showing(QStringLiteral("assistantStripMoreRight")));
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(ChatScreenTest, ScreenshotsOfAConversationWithAWorkingSetAndAStreamingAnswer)
{
    library();
    agents({QStringLiteral("claude")});
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openChat(scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        // Both sides of the conversation and a folder card, then a working set
        // (a folder answer ends a working set, so the two follow each other).
        chat().exploreFolder(docs() + "/Reports");
        answered();
        ASSERT_TRUE(showing(QStringLiteral("chatFolderCard")));
        chatShots(w, QStringLiteral("chat-folder-") + scheme);
        send(QStringLiteral("find images"));
        answered();
        ASSERT_TRUE(showing(QStringLiteral("assistantToolbar")));
        chatShots(w, QStringLiteral("chat-working-set-") + scheme);
        click(QStringLiteral("assistantLayoutSwitch"));
        settle(300);
        chatShots(w, QStringLiteral("chat-working-set-list-") + scheme);
        chat().closeChat();
        engine.reset();
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

TEST_F(ChatScreenTest, ScreenshotsOfAnAnswerAsItStreamsIn)
{
    library();
    // A conversation answered by a cloud endpoint on this computer, whose
    // answer stalls after its first words.
    FakeChatServer server;
    FakeChatServer::Answer stream = FakeChatServer::events(
        {"data: {\"choices\":[{\"delta\":{\"content\":\"The annual report shows revenue up 12% on the year, \"}}]}",
         "data: {\"choices\":[{\"delta\":{\"content\":\"driven by the new subscription plans. The budget for \"}}]}"});
    stream.hold = true;
    for (int i = 0; i < 2; ++i)
        server.push(stream);
    for (const QString& scheme : kSchemes) {
        QQuickWindow* w = openOnScreen(QStringLiteral("home"), scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        FeatureContext context;
        context.openStore = [this] { return store.get(); };
        context.clock = [this] { return now; };
        AssistantState::Services s;
        s.cloudConfig = [&server]() -> std::optional<CloudLLM::Config> {
            CloudLLM::Config c;
            c.baseURL = server.base();
            c.model = QStringLiteral("gpt-4o-mini");
            c.apiKey = QStringLiteral("test-key");
            return c;
        };
        s.cloudModelName = [] { return QStringLiteral("gpt-4o-mini"); };
        AssistantState cloud(context, s);
        cloud.startChat(QList<ScannedFile>{}, QStringLiteral("your library"), QStringLiteral("Ask Korvane"));
        cloud.sendChat(QStringLiteral("find pdfs over 5 mb"));
        ASSERT_TRUE(waitUntil([&] { return !cloud.chatThinking(); }));
        chat().setChatOpen(true);
        settle(300);
        QQuickItem* view = item(QStringLiteral("chatView"));
        ASSERT_TRUE(view);
        view->setProperty("assistant", QVariant::fromValue(&cloud));
        settle(200);
        // A click on a card asks for the file to be read; the answer streams in.
        clickOn(item(QStringLiteral("chatCard:annual report.pdf")));
        ASSERT_TRUE(waitUntil([&] {
            const QList<ChatMsg>& m = cloud.chat().messages;
            return !m.isEmpty() && m.last().text.contains(QStringLiteral("The budget for"));
        }));
        settle(300);
        EXPECT_TRUE(cloud.chatThinking());
        EXPECT_TRUE(showing(QStringLiteral("chatWorking")));
        chatShots(w, QStringLiteral("chat-streaming-") + scheme);
        view->setProperty("assistant", QVariant::fromValue(state->assistant()));
        chat().closeChat();
        engine.reset();
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// The chat from the keyboard alone, over two answers with working sets and a
// ZIP's preview (more than the list shows): Tab goes round the header, the
// conversation, then the cards under it and the field, as they are laid out;
// each control it reaches is in view whole (scrolled to in the list and in
// the strip of actions) and ringed. Confirm and Undo pressed with Return go
// away with what they did, and the field takes the keys.
TEST_F(ChatScreenTest, TheKeysGoRoundInTheLayoutsOrderSeeEachStopAndStayInThePanel)
{
    library();
    agents({QStringLiteral("claude")});
    QQuickWindow* w = openChat(QStringLiteral("light"));
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    send(QStringLiteral("pdfs over 5 mb"));
    answered();
    send(QStringLiteral("pdfs over 5 mb"));
    answered();
    ASSERT_TRUE(chat().hasResultSet());
    click(QStringLiteral("assistantNone"));
    clickOn(findItem(item(QStringLiteral("chatCard:budget 2025.pdf")), QStringLiteral("chatCardSelect")));
    click(QStringLiteral("assistantButton:ZIP"));
    ASSERT_TRUE(state->prompts()->pending());
    const QString zip = home.home() + "/budget.zip";
    state->prompts()->answer(0, QString(), -1, {QUrl::fromLocalFile(zip)});
    settle(400);
    ASSERT_TRUE(showing(QStringLiteral("chatActionPreview")));

    QQuickItem* list = item(QStringLiteral("chatMessages"));
    QQuickItem* footer = item(QStringLiteral("chatFooter"));
    QQuickItem* input = item(QStringLiteral("chatInput"));
    ASSERT_TRUE(list && footer && input);
    ASSERT_GT(list->property("contentHeight").toDouble() + footer->height(), list->height()) << "it all fits: nothing to scroll";
    const auto sceneBox = [](QQuickItem* it) { return it->mapRectToScene(QRectF(0, 0, it->width(), it->height())); };
    const auto named = [](QQuickItem* it) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(it);
        return iface ? iface->text(QAccessible::Name) : QString();
    };
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(w, k, mods);
        settle(80);
    };

    input->forceActiveFocus();
    settle(50);
    QStringList stops;
    QStringList unseen;
    int lastRowStop = -1;
    int firstCardStop = -1;
    for (int i = 0; i < 200; ++i) {
        key(Qt::Key_Tab);
        QQuickItem* at = w->activeFocusItem();
        ASSERT_TRUE(at);
        if (at == input)
            break;
        const QString name = named(at);
        stops << name;
        const bool inRow = list->isAncestorOf(at);
        const bool inCard = footer->isAncestorOf(at);
        if (inRow)
            lastRowStop = int(stops.size()) - 1;
        if (inCard && firstCardStop < 0)
            firstCardStop = int(stops.size()) - 1;
        // In view whole: within the list (and the strip it may be part of).
        const QRectF box = sceneBox(at);
        const auto holds = [&](QQuickItem* view) { return sceneBox(view).adjusted(-0.5, -0.5, 0.5, 0.5).contains(box); };
        QStringList cutBy;
        for (QQuickItem* p = at->parentItem(); p; p = p->parentItem())
            if ((p == list || p->objectName() == QLatin1String("assistantStrip")) && !holds(p))
                cutBy << p->objectName();
        if (inCard && !holds(list))
            cutBy << QStringLiteral("chatMessages");
        bool ringed = false;
        for (QQuickItem* c : at->childItems())
            ringed = ringed || (c->objectName() == QLatin1String("focusRing") && c->isVisible());
        if (!cutBy.isEmpty() || !ringed)
            unseen << QString("%1 (%2%3)").arg(name, cutBy.isEmpty() ? QString() : "cut by " + cutBy.join(", "),
                                                ringed ? QString() : " no ring");
    }
    EXPECT_TRUE(unseen.isEmpty()) << unseen.join("\n").toStdString() << "\nstops: " << stops.join(" | ").toStdString();
    // The cards (Correct, the preview's Cancel and Confirm) come after every
    // control of the conversation.
    ASSERT_GE(firstCardStop, 0) << stops.join(" | ").toStdString();
    EXPECT_LT(lastRowStop, firstCardStop) << stops.join(" | ").toStdString();
    EXPECT_EQ(stops.mid(stops.size() - 2), (QStringList{"Cancel", "Confirm"})) << stops.join(" | ").toStdString();

    // Confirm with Return: the preview goes, and the keys go to the field.
    key(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(named(w->activeFocusItem()), QStringLiteral("Confirm"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([this] { return !chat().actionBusy(); }, 30000));
    settle(400);
    ASSERT_TRUE(QFileInfo(zip).isFile());
    EXPECT_EQ(w->activeFocusItem(), input);
    // Shift+Tab reaches the receipt's Undo; once used it goes, and the keys go to the field.
    key(Qt::Key_Tab, Qt::ShiftModifier);
    if (named(w->activeFocusItem()) == QStringLiteral("Reveal"))
        key(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(named(w->activeFocusItem()), QStringLiteral("Undo"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([this] { return !chat().actionBusy(); }, 30000));
    settle(400);
    EXPECT_FALSE(QFileInfo::exists(zip));
    EXPECT_EQ(w->activeFocusItem(), input);
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// A long conversation scrolled to its end and back makes its rows again
// from those that scrolled away, in another order than the messages': Tab
// still goes through the conversation top to bottom, each answer's "Work
// performed" once, and on to the cards under it.
TEST_F(ChatScreenTest, AfterLongScrollingTabFollowsTheConversationTopToBottom)
{
    library();
    agents({QStringLiteral("claude")});
    QQuickWindow* w = openChat(QStringLiteral("dark"));
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    QList<ChatMsg> talk;
    for (int i = 0; i < 40; ++i) {
        ChatMsg question;
        question.text = QStringLiteral("question %1").arg(i);
        ChatMsg answer;
        answer.role = ChatMsg::Role::assistant;
        answer.text = QStringLiteral("answer %1\n").arg(i) + QStringLiteral("a line of the answer\n").repeated(i % 4);
        answer.activity = {QStringLiteral("step of answer %1").arg(i)};
        talk << question << answer;
    }
    chat().messages()->setMessages(talk);
    QQuickItem* list = item(QStringLiteral("chatMessages"));
    ASSERT_TRUE(list);
    // Down to the end and back up, by pages, as a wheel would.
    const double page = list->height() * 0.9;
    for (int pass = 0; pass < 2; ++pass) {
        for (double y = 0; y < list->property("contentHeight").toDouble(); y += page) {
            list->setProperty("contentY", y);
            settle(30);
        }
        for (double y = list->property("contentY").toDouble(); y > -page; y -= page) {
            list->setProperty("contentY", std::max(y, -16.0));
            settle(30);
        }
    }
    QMetaObject::invokeMethod(list, "positionViewAtBeginning");
    settle(100);

    // The answer a control belongs to, by the index of its message.
    const auto messageOf = [&](QQuickItem* at) {
        for (QQuickItem* p = at; p; p = p->parentItem())
            if (p->objectName().startsWith(QLatin1String("chatBubble:"))) {
                const QUuid id(p->property("messageId").toString());
                for (int i = 0; i < talk.size(); ++i)
                    if (talk[i].id == id)
                        return i;
            }
        return -1;
    };
    QQuickItem* close = nullptr;
    for (QQuickItem* c : item(QStringLiteral("chatClose"))->childItems())
        if (c->activeFocusOnTab())
            close = c;
    ASSERT_TRUE(close);
    close->forceActiveFocus(Qt::TabFocusReason);
    QList<int> order;
    for (int i = 0; i < 200; ++i) {
        QTest::keyClick(w, Qt::Key_Tab);
        settle(60);
        QQuickItem* at = w->activeFocusItem();
        ASSERT_TRUE(at);
        if (!list->isAncestorOf(at))
            break;
        order << messageOf(at);
    }
    QList<int> answers;
    for (int i = 1; i < talk.size(); i += 2)
        answers << i;
    QStringList seen;
    for (int i : order)
        seen << QString::number(i);
    EXPECT_EQ(order, answers) << seen.join(" ").toStdString();
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// Tried as a new user would: ask for big PDFs, pick two, zip them after
// reading the preview, find the zip, undo, and find it gone.
TEST_F(ChatScreenTest, ANewUserZipsTwoBigPdfsAndUndoesIt)
{
    library();
    agents({QStringLiteral("claude")});
    QStringList revealed;
    QQuickWindow* w = openChat(QStringLiteral("light"));
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    state->fileActions()->revealInFiles = [&](const QString& path) { revealed << path; };

    send(QStringLiteral("pdfs over 5 mb"));
    answered();
    ASSERT_TRUE(chat().hasResultSet()) << chat().chat().messages.last().text.toStdString();
    QStringList found;
    for (const ScannedFile& f : chat().chat().resultSet->files)
        found << f.name;
    found.sort();
    EXPECT_EQ(found, (QStringList{"annual report.pdf", "budget 2025.pdf", "scanned contract.pdf"}));
    EXPECT_EQ(shown(QStringLiteral("chatCard:")).size(), 3);

    // Pick two: none first, then their marks.
    click(QStringLiteral("assistantNone"));
    clickOn(findItem(item(QStringLiteral("chatCard:annual report.pdf")), QStringLiteral("chatCardSelect")));
    clickOn(findItem(item(QStringLiteral("chatCard:budget 2025.pdf")), QStringLiteral("chatCardSelect")));
    EXPECT_EQ(textOf(QStringLiteral("assistantSelectionLine")), QStringLiteral("2 selected · 13.7 MB"));

    // ZIP asks where to save, then previews the plan; nothing exists yet.
    click(QStringLiteral("assistantButton:ZIP"));
    ASSERT_TRUE(state->prompts()->pending());
    EXPECT_EQ(state->prompts()->kind(), QStringLiteral("save"));
    QDir().mkpath(home.home() + "/Desktop");
    const QString zip = home.home() + "/Desktop/big reports.zip";
    state->prompts()->answer(0, QString(), -1, {QUrl::fromLocalFile(zip)});
    settle(300);
    ASSERT_TRUE(showing(QStringLiteral("chatActionPreview")));
    EXPECT_EQ(textOf(QStringLiteral("chatPreviewTitle")), QStringLiteral("Review: Make ZIP package"));
    EXPECT_EQ(textOf(QStringLiteral("chatPreviewCount")), QStringLiteral("2 items · 13.7 MB"));
    EXPECT_EQ(textOf(QStringLiteral("chatPreviewDestination")), QStringLiteral("Destination: ") + zip);
    QStringList lines;
    for (QQuickItem* l : shown(QStringLiteral("chatPreviewLine")))
        lines << l->property("text").toString();
    EXPECT_EQ(lines, (QStringList{docs() + "/Reports/annual report.pdf", docs() + "/Reports/budget 2025.pdf"}));
    EXPECT_EQ(textOf(QStringLiteral("chatPreviewConfirm")), QStringLiteral("Confirm"));
    EXPECT_FALSE(QFileInfo::exists(zip));
    chatShots(w, QStringLiteral("chat-zip-preview-light"));

    // Confirm: the zip is made, the receipt offers Undo and Reveal.
    click(QStringLiteral("chatPreviewConfirm"));
    ASSERT_TRUE(waitUntil([this] { return !chat().actionBusy(); }, 30000));
    settle(400);
    EXPECT_FALSE(showing(QStringLiteral("chatActionPreview")));
    ASSERT_TRUE(QFileInfo(zip).isFile()) << chat().chat().messages.last().text.toStdString();
    EXPECT_GT(QFileInfo(zip).size(), 0);
    EXPECT_EQ(chat().chat().messages.last().text, QStringLiteral("Make ZIP package: 2 succeeded"));
    ASSERT_TRUE(showing(QStringLiteral("chatReceipt")));
    EXPECT_EQ(textOf(QStringLiteral("chatReceiptMessage")), QStringLiteral("Make ZIP package: 2 succeeded"));
    EXPECT_TRUE(showing(QStringLiteral("chatReceiptUndo")));
    ASSERT_TRUE(showing(QStringLiteral("chatReceiptReveal")));
    click(QStringLiteral("chatReceiptReveal"));
    EXPECT_EQ(revealed, QStringList{zip});
    chatShots(w, QStringLiteral("chat-zip-receipt-light"));

    // Undo takes the zip away again; the card says so and offers no second undo.
    click(QStringLiteral("chatReceiptUndo"));
    ASSERT_TRUE(waitUntil([this] { return !chat().actionBusy(); }, 30000));
    settle(400);
    EXPECT_FALSE(QFileInfo::exists(zip));
    EXPECT_TRUE(chat().chat().messages.last().text.endsWith(QStringLiteral(" · Undone")))
        << chat().chat().messages.last().text.toStdString();
    EXPECT_FALSE(showing(QStringLiteral("chatReceiptUndo")));
    EXPECT_EQ(item(QStringLiteral("chatReceiptSymbol"))->property("name").toString(),
              QStringLiteral("arrow.uturn.backward.circle"));
    // The originals are where they were.
    EXPECT_TRUE(QFileInfo::exists(docs() + "/Reports/annual report.pdf"));
    EXPECT_TRUE(QFileInfo::exists(docs() + "/Reports/budget 2025.pdf"));
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// A file moved to the Trash leaves the chat's grid and its picks, whether the
// chat's own Trash took it or another screen did while the chat stayed open:
// the next action never reaches a file that is no longer where it was.
TEST_F(ChatScreenTest, AFileTrashedFromTheChatOrFromFindLeavesTheGridAndThePicks)
{
    QQuickWindow* w = openChatOnTheLibrary(QStringLiteral("light"));
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    send(QStringLiteral("pdfs over 5 mb"));
    answered();
    const auto cards = [this] {
        QStringList names;
        for (QQuickItem* c : shown(QStringLiteral("chatCard:")))
            names << c->objectName().mid(9);
        names.sort();
        return names;
    };
    // The card's mark as drawn: the filled check of a picked file.
    const auto ticked = [this](const QString& card) {
        QQuickItem* mark = findItem(item(QStringLiteral("chatCard:") + card), QStringLiteral("chatCardSelect"));
        for (QQuickItem* c : mark ? mark->childItems() : QList<QQuickItem*>{})
            if (c->property("name").toString() == QLatin1String("checkmark.circle.fill"))
                return true;
        return false;
    };
    ASSERT_EQ(cards(), (QStringList{"annual report.pdf", "budget 2025.pdf", "scanned contract.pdf"}));

    // The chat's own Trash on the one picked file.
    const QString annual = docs() + "/Reports/annual report.pdf";
    click(QStringLiteral("assistantNone"));
    clickOn(findItem(item(QStringLiteral("chatCard:annual report.pdf")), QStringLiteral("chatCardSelect")));
    EXPECT_EQ(textOf(QStringLiteral("assistantSelectionLine")), QStringLiteral("1 selected · 6.2 MB"));
    click(QStringLiteral("assistantButton:Trash"));
    ASSERT_TRUE(showing(QStringLiteral("chatActionPreview")));
    click(QStringLiteral("chatPreviewConfirm"));
    ASSERT_TRUE(waitUntil([this] { return !chat().actionBusy(); }, 30000));
    settle(400);
    EXPECT_FALSE(QFileInfo::exists(annual));
    EXPECT_EQ(chat().chat().messages.last().text, QStringLiteral("Move to Trash: 1 succeeded"));
    EXPECT_EQ(cards(), (QStringList{"budget 2025.pdf", "scanned contract.pdf"}));
    EXPECT_FALSE(ticked(QStringLiteral("budget 2025.pdf")));
    EXPECT_FALSE(ticked(QStringLiteral("scanned contract.pdf")));
    // Nothing is picked now, so the next action has no file to act on.
    EXPECT_EQ(textOf(QStringLiteral("assistantSelectionLine")), QStringLiteral("0 selected · 0 bytes"));
    EXPECT_TRUE(chat().chat().resultSet->selectionForChange().files.isEmpty());

    // Find's Trash while the chat is open: the picked budget goes.
    const QString budget = docs() + "/Reports/budget 2025.pdf";
    clickOn(findItem(item(QStringLiteral("chatCard:budget 2025.pdf")), QStringLiteral("chatCardSelect")));
    EXPECT_EQ(textOf(QStringLiteral("assistantSelectionLine")), QStringLiteral("1 selected · 7.5 MB"));
    FindState* find = state->find();
    find->refreshResults();
    qint64 budgetId = 0;
    ASSERT_TRUE(waitUntil([&] {
        for (const ScannedFile& f : find->displayResults())
            if (f.path == budget)
                budgetId = f.id;
        return budgetId != 0;
    }, 10000));
    find->setSearchSelected({budgetId});
    find->bulkTrash();
    ASSERT_TRUE(waitUntil([&] { return !QFileInfo::exists(budget) && cards().size() == 1; }, 10000))
        << cards().join(", ").toStdString();
    settle(200);
    EXPECT_EQ(cards(), QStringList{"scanned contract.pdf"});
    EXPECT_FALSE(ticked(QStringLiteral("scanned contract.pdf")));
    EXPECT_EQ(textOf(QStringLiteral("assistantSelectionLine")), QStringLiteral("0 selected · 0 bytes"));
    EXPECT_TRUE(chat().chat().resultSet->selectionForChange().files.isEmpty());
    chatShots(w, QStringLiteral("chat-trashed-leaves-grid-light"));
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// A document in the chat's results shows its type, as Find shows it; only a
// picture waits behind the photo placeholder.
TEST_F(ChatScreenTest, ADocumentShowsItsTypeAndOnlyAPictureThePhotoPlaceholder)
{
    library(1); // "shot 000.jpg" is indexed but has no picture to show
    agents({QStringLiteral("claude")});
    const QString notes = docs() + "/notes.md";
    ASSERT_TRUE(writeFile(notes, "# Notes\n\nThe roof is due in May.\n"));
    ScannedFile md = fileEntry(notes, QFileInfo(notes).size());
    md.group = QStringLiteral("Documents");
    md.modified = double(now.toSecsSinceEpoch() - 3600);
    addFiles({md});
    QQuickWindow* w = openChat(QStringLiteral("dark"));
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();

    const auto standIn = [this](const QString& card) {
        QQuickItem* c = item(QStringLiteral("chatCard:") + card);
        QStringList out;
        for (const char* part : {"tilePhoto", "tileTypeIcon", "tileType"})
            if (QQuickItem* p = c ? findItem(c, QString::fromLatin1(part)) : nullptr; p && p->isVisible())
                out << QString::fromLatin1(part);
        return out.join(QLatin1Char(','));
    };
    send(QStringLiteral("find documents"));
    answered();
    ASSERT_TRUE(item(QStringLiteral("chatCard:notes.md"))) << chat().chat().messages.last().text.toStdString();
    const QString shownForNotes = standIn(QStringLiteral("notes.md"));
    EXPECT_TRUE(shownForNotes == QStringLiteral("tileTypeIcon") || shownForNotes == QStringLiteral("tileType"))
        << shownForNotes.toStdString();
    // As rows too.
    click(QStringLiteral("assistantLayoutSwitch"));
    settle(300);
    QQuickItem* row = item(QStringLiteral("chatRow:notes.md"));
    ASSERT_TRUE(row);
    QQuickItem* photo = findItem(row, QStringLiteral("tilePhoto"));
    EXPECT_TRUE(photo && !photo->isVisible());
    click(QStringLiteral("assistantLayoutSwitch"));
    settle(300);
    chatShots(w, QStringLiteral("chat-document-tiles-dark"));

    send(QStringLiteral("find images"));
    answered();
    ASSERT_TRUE(item(QStringLiteral("chatCard:shot 000.jpg")));
    EXPECT_EQ(standIn(QStringLiteral("shot 000.jpg")), QStringLiteral("tilePhoto"));
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// A confirmed move ends with its receipt in view, Undo on it, below a
// conversation long enough to scroll; Undo puts every file back as it was.
TEST_F(ChatScreenTest, AConfirmedMoveShowsItsReceiptInViewAndUndoPutsTheFilesBack)
{
    QQuickWindow* w = openChatOnTheLibrary(QStringLiteral("light"));
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    send(QStringLiteral("pdfs over 5 mb"));
    answered();
    ASSERT_TRUE(chat().hasResultSet());
    // Asked in words, as a person would: the preview follows a folder choice.
    send(QStringLiteral("move these"));
    answered();
    const QStringList moved{docs() + "/Reports/annual report.pdf", docs() + "/Reports/budget 2025.pdf",
                            docs() + "/Reports/scanned contract.pdf"};
    QMap<QString, QByteArray> before;
    for (const QString& p : moved) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        before[p] = f.readAll();
    }

    const QString archive = home.home() + "/Archive";
    QDir().mkpath(archive);
    ASSERT_TRUE(state->prompts()->pending());
    state->prompts()->answer(0, QString(), -1, {QUrl::fromLocalFile(archive)});
    settle(300);
    ASSERT_TRUE(showing(QStringLiteral("chatActionPreview")));
    // A screen reader is told of the preview, which the keys do not go to.
    EXPECT_EQ(keysOn(), QStringLiteral("chatInput"));
    EXPECT_TRUE(heard(QAccessible::AlertMessage, QStringLiteral("Review: Move to folder · 3 items · 19.3 MB")));
    // From the keys: Shift+Tab from the field reaches Confirm first.
    QTest::keyClick(window(), Qt::Key_Backtab);
    settle(150);
    ASSERT_EQ(window()->activeFocusItem(), item(QStringLiteral("chatPreviewConfirm")));
    QTest::keyClick(window(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([this] { return !chat().actionBusy(); }, 30000));
    settle(800);
    for (const QString& p : moved) {
        EXPECT_FALSE(QFileInfo::exists(p)) << p.toStdString();
        EXPECT_TRUE(QFileInfo::exists(archive + "/" + QFileInfo(p).fileName())) << p.toStdString();
    }

    // The card that can undo it is on screen, not below the list's end (the
    // messages alone fit: the view once went back to their start).
    QQuickItem* list = item(QStringLiteral("chatMessages"));
    QQuickItem* undo = item(QStringLiteral("chatReceiptUndo"));
    ASSERT_TRUE(list && undo && undo->isVisible());
    const QRectF at = undo->mapRectToItem(list, QRectF(0, 0, undo->width(), undo->height()));
    EXPECT_GE(at.top(), 0);
    EXPECT_LE(at.bottom(), list->height()) << "Undo lies " << at.bottom() - list->height() << " below the list's end";
    chatShots(w, QStringLiteral("chat-move-receipt-light"));

    click(QStringLiteral("chatReceiptUndo"));
    ASSERT_TRUE(waitUntil([this] { return !chat().actionBusy(); }, 30000));
    settle(400);
    for (const QString& p : moved) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << p.toStdString();
        EXPECT_EQ(f.readAll(), before[p]) << p.toStdString();
        EXPECT_FALSE(QFileInfo::exists(archive + "/" + QFileInfo(p).fileName()));
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// A screen reader reads every message's text, and is told of each new answer
// once as it arrives, that answer alone: not the greeting that stood there
// as the chat opened, nor the conversation again.
TEST_F(ChatScreenTest, AScreenReaderReadsTheMessagesAndHearsEachNewAnswerOnce)
{
    QAccessible::setActive(true);
    QQuickWindow* w = openChatOnTheLibrary(QStringLiteral("dark"));
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    // A screen reader is told of an alert as it shows: each showing, with
    // what it says then.
    QQuickItem* alert = item(QStringLiteral("chatAnnouncement"));
    ASSERT_TRUE(alert);
    HeardAlerts alerts(alert);
    const QStringList& shownAlerts = alerts.said;
    QStringList answers;
    for (const QString& question : {QStringLiteral("pdfs over 5 mb"), QStringLiteral("what do the reports say?")}) {
        send(question);
        answered();
        const ChatMsg& last = chat().chat().messages.last();
        ASSERT_EQ(last.role, ChatMsg::Role::assistant);
        answers << last.text;
        EXPECT_EQ(shownAlerts, answers);
        EXPECT_TRUE(heard(QAccessible::AlertMessage, last.text));
    }
    // Every message, the person's and the answers, reads as its text.
    for (const ChatMsg& m : chat().chat().messages)
        EXPECT_TRUE(heard(QAccessible::StaticText, m.text)) << m.text.toStdString();
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}

// The chat opens silent, the first time and again later: a screen reader is
// told nothing as it opens (its greeting stands there, to be read in the
// list), and of the first answer once it comes.
TEST_F(ChatScreenTest, TheChatOpensWithoutAnAlertAndTellsOfTheFirstAnswer)
{
    QAccessible::setActive(true);
    QQuickWindow* w = openChatOnTheLibrary(QStringLiteral("dark"));
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    for (const char* opening : {"the first opening", "an opening after the chat was closed"}) {
        SCOPED_TRACE(opening);
        if (opening != std::string("the first opening")) {
            chat().closeChat();
            settle(300);
            state->assistant()->askKorvane(QVariant());
            settle(400);
        }
        QQuickItem* alert = item(QStringLiteral("chatAnnouncement"));
        ASSERT_TRUE(alert);
        ASSERT_FALSE(chat().chat().messages.isEmpty());
        // (An alert is told as it shows: it has not shown.)
        EXPECT_FALSE(alert->isVisible()) << "told as the chat opened: "
                                         << QAccessible::queryAccessibleInterface(alert)->text(QAccessible::Name).toStdString();
        EXPECT_TRUE(alert->property("said").toString().isEmpty());
        HeardAlerts alerts(alert);
        send(QStringLiteral("pdfs over 5 mb"));
        answered();
        const ChatMsg& last = chat().chat().messages.last();
        EXPECT_EQ(alerts.said, QStringList{last.text});
    }
    EXPECT_TRUE(qmlProblems().isEmpty()) << qmlProblems().join("\n").toStdString();
}
