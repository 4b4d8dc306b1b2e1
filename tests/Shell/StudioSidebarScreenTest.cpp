// The studio sidebar as a person sees it beside a stand-in preview: brand
// kits, sources, a conversation with a running turn, media and staged
// screenshots, the engine chips; and the empty studio. Its sections come and
// go with the lists, the send button follows the draft and the stop button
// the turn. Light and dark, tall and short; set KORVANE_SHOTS_DIR to keep
// the screenshots.
#include "Model/Engines/AgentTools.h"
#include "Model/Models/Vesperin.h"
#include "Model/Shell/ShellKit.h"
#include "Model/Studio/BrandKitStore.h"
#include "Model/Studio/StudioState.h"
#include "tests/AppState/AppStateFixture.h"
#include "tests/support/ChatMessage.h"
#include "tests/support/HeardAlerts.h"
#include "tests/support/QmlModule.h"
#include "tests/support/QuickItems.h"

#include <QAccessible>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

namespace {

QStringList g_sidebarWarnings;
void collectWarning(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_sidebarWarnings << msg;
}

class StudioSidebarScreenTest : public AppStateTest {
protected:
    void SetUp() override
    {
        g_sidebarWarnings.clear();
        m_previous = qInstallMessageHandler(collectWarning);
    }
    void TearDown() override
    {
        view.reset();
        qInstallMessageHandler(m_previous);
        Vesperin::instance()->setAppearance("system");
        AgentTools::clearCacheForTest();
        AppStateTest::TearDown();
    }

    StudioState& studio() { return *state->studio(); }

    // Two agent tools "installed" in the home folder, so two engines can write.
    void installAgents()
    {
        for (const char* name : {"claude", "codex"}) {
            const QString path = home.home() + "/.local/bin/" + name;
            ASSERT_TRUE(writeFile(path, "#!/bin/sh\nexit 0\n"));
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        AgentTools::clearCacheForTest();
    }

    // The sidebar at the left of a stand-in preview, in a window of `size`.
    QQuickView* show(const QString& scheme)
    {
        Settings().setText("korvane.appearance", scheme);
        Vesperin::instance()->setAppearance(scheme);
        const QString harness = home.root() + "/harness/SidebarHarness.qml";
        EXPECT_TRUE(writeFile(harness, R"(
import QtQuick
import Korvane.Theme
import Korvane.Shell
import Korvane.Studio
Rectangle {
    color: Vesperin.pageBg
    StudioSidebar { id: sidebar; height: parent.height; studio: AppState.studio }
    Rectangle { x: sidebar.width; width: 1; height: parent.height; color: Vesperin.char }
    Rectangle {
        x: sidebar.width + 41; y: 40
        width: Math.min(560, parent.width - sidebar.width - 82); height: parent.height - 80
        color: "white"; border.color: Vesperin.char
        Text { anchors.centerIn: parent; text: "preview"; color: "#999" }
    }
}
)"));
        view = std::make_unique<QQuickView>();
        useKorvaneModules(*view->engine());
        AppState::setQmlInstance(state.get());
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(1180, 880);
        view->setSource(QUrl::fromLocalFile(harness));
        if (view->status() != QQuickView::Ready) {
            QStringList errors;
            for (const QQmlError& e : view->errors())
                errors << e.toString();
            ADD_FAILURE() << errors.join("\n").toStdString();
            return nullptr;
        }
        view->show();
        settle(300);
        return view.get();
    }

    static void settle(int ms) { settleEvents(ms); }
    QQuickItem* item(const QString& name) { return findItem(view.get(), name); }
    // The first visible item of that name (rows and chips repeat names).
    QQuickItem* shown(const QString& name)
    {
        QList<QQuickItem*> all;
        visibleNamed(view->contentItem(), name, all);
        return all.isEmpty() ? nullptr : all.first();
    }
    bool visible(const QString& name) { return shown(name) != nullptr; }
    QString text(const QString& name) { return shown(name) ? shown(name)->property("text").toString() : "<hidden>"; }
    QStringList problems() const { return qmlProblemsIn(g_sidebarWarnings); }

    // A tall window and a short one (the sidebar's width is fixed).
    void shots(const QString& name)
    {
        for (const auto& [suffix, size] : {std::pair{"wide", QSize(1320, 880)}, std::pair{"narrow", QSize(1180, 640)}}) {
            view->resize(size);
            settle(400);
            const QImage img = view->grabWindow();
            ASSERT_FALSE(img.isNull());
            keepShot(img, name + "-" + suffix);
            // However short the window, the message field stays inside it.
            QQuickItem* bar = item("studioInputBar");
            ASSERT_TRUE(bar);
            EXPECT_LE(bar->mapToScene({0, bar->height()}).y(), size.height() + 0.5) << suffix;
        }
        view->resize(1180, 880);
    }

    // A small picture file.
    static bool writePicture(const QString& path, QColor color)
    {
        QImage img(64, 40, QImage::Format_RGB32);
        img.fill(color);
        QPainter p(&img);
        p.fillRect(8, 8, 24, 24, Qt::white);
        p.end();
        QDir().mkpath(QFileInfo(path).path());
        return img.save(path);
    }

    // Two brand kits, three sources, a conversation with a running turn, an
    // image, a chart, a styleable map and a staged screenshot.
    void fillDocument()
    {
        ASSERT_TRUE(writeFile(home.root() + "/in/Acme.css",
                              ":root { --brand: #0a5cff; --ink: #1b1f24; --sun: #ffb400; --leaf: #18a058; }\n"
                              "body { font-family: 'Inter', sans-serif; color: #1b1f24 }\nh1 { color: #0a5cff }\n"));
        ASSERT_TRUE(writeFile(home.root() + "/in/Northwind.css", "body { font-family: Georgia; color: #7a2e2e }\n"));
        if (BrandKitStore::list(BrandKitStore::defaultRoot()).isEmpty()) {
            ASSERT_TRUE(BrandKitStore::importKit(home.root() + "/in/Acme.css", BrandKitStore::defaultRoot()));
            ASSERT_TRUE(BrandKitStore::importKit(home.root() + "/in/Northwind.css", BrandKitStore::defaultRoot()));
        }
        studio().prepare();

        QList<ScannedFile> sources;
        for (const QString& name : QStringList{"Q3 board report.pdf", "regional-sales-2026-with-a-long-name.xlsx", "notes.md"})
            sources << withId(fileEntry(home.home() + "/Documents/" + name, 120'000), qHash(name));
        studio().setSourceFiles(sources);

        QList<ChatMsg> messages;
        ChatMsg ask;
        ask.role = ChatMsg::Role::user;
        ask.text = "Turn these files into a one-page brief for the exec team";
        ChatMsg answer;
        answer.role = ChatMsg::Role::assistant;
        answer.text = "First version ready (v1). A one-page brief with a KPI strip, the regional chart and next steps.";
        answer.activity = {"Approach: Read the sources → Pick the KPIs → Lay out one page",
                           "Read 3 source files — 2.1s", "Planned the approach", "Wrote the page — 14.2s"};
        ChatMsg follow;
        follow.role = ChatMsg::Role::user;
        follow.text = "two columns, and more whitespace\n[1 screenshot attached]";
        messages << ask << answer << follow;
        studio().setMessageList(messages);
        studio().pushVersion("<html><body><h1>Brief</h1></body></html>", "First version ready (v1).");
        studio().setMessageList(messages); // the push announced itself; keep the three above

        const QString media = studio().projectFolder() + "/media/";
        ASSERT_TRUE(writePicture(media + "team-photo.png", QColor("#3a7bd5")));
        ASSERT_TRUE(writeFile(media + "chart-regional-sales.svg",
                              "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='40'><rect width='40' "
                              "height='40' fill='#18a058'/></svg>"));
        ASSERT_TRUE(writePicture(media + "map-density.png", QColor("#7b2ff7")));
        ASSERT_TRUE(writeFile(media + "map-density.json", "{}"));
        ASSERT_TRUE(writePicture(media + "shot-20260101-101010.png", QColor("#eeeeee")));
        studio().setMedia({"media/team-photo.png", "media/chart-regional-sales.svg", "media/map-density.png"});
        studio().setPendingShots({"media/shot-20260101-101010.png"});

        studio().setThinking(true);
        studio().setPlan({"Read the sources", "Split the page into two columns", "Loosen the spacing",
                          "Check the layout"});
        studio().setPlanDone(2);
        studio().setActivity({"Sized up the brief — 1.2s", "Planned the approach"});
        studio().setProgress("Writing the page…");
    }

    std::unique_ptr<QQuickView> view;
    QtMessageHandler m_previous = nullptr;
};

TEST_F(StudioSidebarScreenTest, AFullDocumentWithARunningTurn)
{
    installAgents();
    for (const QString& scheme : kSchemes) {
        start();
        fillDocument();
        studio().setEngine(StudioState::ChatEngine::claudeCode);
        ASSERT_TRUE(show(scheme));

        // Every section, in order, with both strips.
        EXPECT_TRUE(visible("studioBrandSection"));
        EXPECT_TRUE(visible("brandRow:Acme"));
        EXPECT_TRUE(visible("studioSourceList"));
        EXPECT_TRUE(visible("studioMediaStrip"));
        EXPECT_TRUE(visible("studioShotsStrip"));
        EXPECT_LT(item("studioTranscript")->mapToScene({}).y(), item("studioMediaStrip")->mapToScene({}).y());
        EXPECT_LT(item("studioMediaStrip")->mapToScene({}).y(), item("studioShotsStrip")->mapToScene({}).y());
        EXPECT_LT(item("studioShotsStrip")->mapToScene({}).y(), item("studioInputBar")->mapToScene({}).y());
        EXPECT_EQ(item("studioSidebar")->width(), 380);

        // The running turn: plan ticks, working line, stop button.
        EXPECT_TRUE(visible("studioLiveBlock"));
        EXPECT_EQ(text("studioWorkingLine"), "Writing the document via Claude Code…");
        EXPECT_EQ(text("studioProgressLine"), "Writing the page…");
        EXPECT_TRUE(visible("studioStop"));
        EXPECT_FALSE(visible("studioSend"));
        EXPECT_EQ(text("studioStepsLabel"), "4 analysis steps");
        EXPECT_TRUE(visible("studioMapStyle"));
        EXPECT_EQ(text("studioMediaHint"), "Say where each goes — e.g. “put team-photo.png in the header”.");
        EXPECT_TRUE(visible("studioEngineChip:claudeCode"));
        EXPECT_TRUE(visible("studioEngineChip:codex"));
        EXPECT_FALSE(item("studioEngineChip:cloud"));
        shots("studio-sidebar-turn-" + scheme);

        // The turn ends: the live block goes, the send button follows the draft.
        studio().setThinking(false);
        settle(200);
        EXPECT_FALSE(visible("studioLiveBlock"));
        EXPECT_TRUE(visible("studioSend"));
        EXPECT_FALSE(item("studioSend")->isEnabled());
        item("studioDraft")->setProperty("text", "  add a KPI table ");
        settle(50);
        EXPECT_TRUE(item("studioSend")->isEnabled());
        EXPECT_EQ(item("studioDraft")->property("placeholderText").toString(), "What should change?");

        // A new message glides the conversation to its end; a new activity
        // line does not move it.
        auto* flick = item("studioMessages");
        ASSERT_TRUE(flick);
        QList<ChatMsg> many = studio().messageList();
        for (int i = 0; i < 12; ++i) {
            ChatMsg m;
            m.role = i % 2 ? ChatMsg::Role::assistant : ChatMsg::Role::user;
            m.text = QStringLiteral("Message %1 about the layout of the brief").arg(i);
            many << m;
        }
        studio().setMessageList(many);
        settle(600);
        const qreal bottom = flick->property("contentHeight").toReal() - flick->height();
        EXPECT_NEAR(flick->property("contentY").toReal(), bottom, 1.0);
        flick->setProperty("contentY", 0);
        studio().setThinking(true);
        studio().setActivity({"Sized up the brief — 1.2s", "Planned the approach", "Read 3 sources"});
        settle(600);
        EXPECT_EQ(flick->property("contentY").toReal(), 0);
        studio().setThinking(false);

        // Removing the last image and screenshot hides both strips.
        QQuickItem* removeShot = item("studioRemoveShot");
        ASSERT_TRUE(removeShot);
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, removeShot->mapToScene({5, 5}).toPoint());
        settle(200);
        EXPECT_TRUE(studio().pendingShots().isEmpty());
        EXPECT_FALSE(visible("studioShotsStrip"));
        studio().setMedia({});
        settle(200);
        EXPECT_FALSE(visible("studioMediaStrip"));
        EXPECT_TRUE(problems().isEmpty()) << problems().join("\n").toStdString();
        view.reset();
        stop();
    }
}

// A brand kit's row to a screen reader and the keyboard: a button read out by
// the kit's name, chosen or not; its menu button named, opened from the
// keyboard at "Rename…"; "Delete brand" after it (a kit imported from CSS
// keeps no style guide, so that entry is passed over) deletes the kit.
TEST_F(StudioSidebarScreenTest, ABrandRowAndItsMenuByScreenReaderAndKeyboard)
{
    start();
    fillDocument();
    ASSERT_TRUE(show("dark"));
    QQuickItem* row = shown("brandRow:Acme");
    ASSERT_TRUE(row);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(row);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->text(QAccessible::Name), "Acme");
    EXPECT_TRUE(a->state().checkable);
    // Each row chosen in turn by Space and by Return; the other reads as not chosen.
    QQuickItem* other = shown("brandRow:Northwind");
    ASSERT_TRUE(other);
    QAccessibleInterface* o = QAccessible::queryAccessibleInterface(other);
    ASSERT_TRUE(o);
    for (const auto& [pick, key] : {std::pair{other, Qt::Key_Space}, std::pair{row, Qt::Key_Space},
                                    std::pair{other, Qt::Key_Return}, std::pair{row, Qt::Key_Return}}) {
        SCOPED_TRACE(int(key));
        pick->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(view.get(), key);
        settle(100);
        EXPECT_EQ(a->state().checked, pick == row);
        EXPECT_EQ(o->state().checked, pick == other);
    }

    QQuickItem* button = shown("brandMenu:Acme");
    ASSERT_TRUE(button);
    QAccessibleInterface* b = QAccessible::queryAccessibleInterface(button);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->text(QAccessible::Name), "Brand menu");
    button->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(view.get(), Qt::Key_Space);
    QObject* menu = button->findChild<QObject*>("brandMenu");
    ASSERT_TRUE(menu);
    ASSERT_TRUE(waitUntil([&] { return menu->property("opened").toBool(); }));
    settle(100);
    const auto focusedName = [&] {
        QQuickItem* at = view->activeFocusItem();
        QAccessibleInterface* i = at ? QAccessible::queryAccessibleInterface(at) : nullptr;
        return i ? i->text(QAccessible::Name) : QString();
    };
    EXPECT_EQ(focusedName(), "Rename…");
    QTest::keyClick(view.get(), Qt::Key_Down);
    EXPECT_EQ(focusedName(), "Delete brand");
    QTest::keyClick(view.get(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !visible("brandRow:Acme"); }));
    EXPECT_TRUE(visible("brandRow:Northwind"));
    EXPECT_EQ(BrandKitStore::list(BrandKitStore::defaultRoot()).size(), 1);
    EXPECT_TRUE(problems().isEmpty()) << problems().join("\n").toStdString();
}

// A screen reader is told of each reply of the writing model once, as the
// turn that wrote it ends: not the reply that stood there as the studio
// opened, nor a reply still being written, nor the conversation again.
TEST_F(StudioSidebarScreenTest, AScreenReaderHearsEachReplyOnceAsItsTurnEnds)
{
    start();
    QList<ChatMsg> messages{chatMessage(ChatMsg::Role::user, "A one-page brief"),
                            chatMessage(ChatMsg::Role::assistant, "First version ready (v1).")};
    studio().setMessageList(messages);
    QAccessible::setActive(true);
    ASSERT_TRUE(show("light"));
    QQuickItem* alert = item("studioAnnouncement");
    ASSERT_TRUE(alert);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(alert)->role(), QAccessible::AlertMessage);
    HeardAlerts heard(alert);
    const QStringList& said = heard.said;

    // A turn: the request, a reply written while it runs, then its end.
    studio().setThinking(true);
    messages << chatMessage(ChatMsg::Role::user, "Two columns");
    studio().setMessageList(messages);
    messages << chatMessage(ChatMsg::Role::assistant, "Two columns now (v2).");
    studio().setMessageList(messages);
    settle(50);
    EXPECT_TRUE(said.isEmpty()) << said.join(" | ").toStdString();
    studio().setThinking(false);
    settle(50);
    EXPECT_EQ(said, QStringList{"Two columns now (v2)."});

    // A turn that fails says why; the person's own message is not said.
    studio().setThinking(true);
    messages << chatMessage(ChatMsg::Role::user, "Add a map") << chatMessage(ChatMsg::Role::assistant, "The engine stopped.");
    studio().setMessageList(messages);
    studio().setThinking(false);
    settle(50);
    EXPECT_EQ(said, (QStringList{"Two columns now (v2).", "The engine stopped."}));
    EXPECT_TRUE(problems().isEmpty()) << problems().join("\n").toStdString();
    view.reset();
    stop();
}

TEST_F(StudioSidebarScreenTest, AnEmptyStudioWithNoEngine)
{
    for (const QString& scheme : kSchemes) {
        start();
        ASSERT_TRUE(show(scheme));
        EXPECT_TRUE(visible("studioNoBrands"));
        EXPECT_TRUE(visible("studioTranscriptHint"));
        EXPECT_FALSE(visible("studioMediaStrip"));
        EXPECT_FALSE(visible("studioShotsStrip"));
        EXPECT_EQ(text("studioSharedEmpty"),
                  "No files have AI access yet — enable some on the AI access screen, or use Find files.");
        EXPECT_FALSE(item("studioDraft")->isEnabled());
        EXPECT_EQ(item("studioDraft")->property("placeholderText").toString(), "Describe the document to build…");
        EXPECT_FALSE(item("studioSend")->isEnabled());
        shots("studio-sidebar-empty-" + scheme);

        // The search tab with nothing asked shows the note on where content
        // comes from.
        QQuickItem* tab = item("studioTab:search");
        ASSERT_TRUE(tab);
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, tab->mapToScene({tab->width() / 2, tab->height() / 2}).toPoint());
        settle(200);
        EXPECT_TRUE(visible("studioSearchPane"));
        EXPECT_TRUE(visible("studioSourcesNote"));
        shots("studio-sidebar-search-" + scheme);
        EXPECT_TRUE(problems().isEmpty()) << problems().join("\n").toStdString();
        view.reset();
        stop();
    }
}

} // namespace
