// The settings screen as a whole: its rows and panels, what the switches
// write, the image-description panel leaving in low-memory mode, the
// truthful "Stay local" line, and pictures of every panel, light and dark,
// wide and narrow; the on-device model panel with and without a model file.
#include "Model/GlobalHotKey/HotKeyState.h"
#include "Model/Models/SettingsKeys.h"
#include "Model/Models/Vesperin.h"
#include "Model/Preferences/CloudAIState.h"
#include "Model/Preferences/DataEngineState.h"
#include "Model/Preferences/LocalModelState.h"
#include "tests/AppState/AppStateFixture.h"
#include "tests/Preferences/MemorySecrets.h"
#include "tests/support/QmlModule.h"
#include "tests/support/QuickItems.h"
#include "tests/support/TinyGguf.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickView>
#include <QTcpServer>
#include <QTest>

namespace {

struct SettingsPanels : AppStateTest {
    // Held here as well as in the services handed to AppState, so a test can still reach the store
    // once the state is running.
    std::shared_ptr<MemorySecrets> secrets = std::make_shared<MemorySecrets>();

    AppState& startWithSecrets()
    {
        AppServices s = services();
        s.secrets = secrets;
        state = std::make_unique<AppState>(s);
        return *state;
    }
    // A cloud AI with a key saved and gpt-4o-mini stored, its endpoint a
    // loopback port where nothing listens (every call to it is refused).
    CloudAIState& startWithCloudNobodyAnswers()
    {
        AppState& st = startWithSecrets();
        secrets->items[CloudAIState::keyService + "|" + CloudAIState::keyAccount] = "sk-saved";
        settings().setText(SettingsKeys::cloudLLMModel, "gpt-4o-mini");
        QTcpServer gone;
        gone.listen(QHostAddress::LocalHost, 0);
        settings().setText(SettingsKeys::cloudLLMBaseURL,
                           QStringLiteral("http://127.0.0.1:%1/v1").arg(gone.serverPort()));
        gone.close();
        CloudAIState* cloud = st.preferences()->cloudAI();
        cloud->reload();
        return *cloud;
    }
    // The settings page at `size`, the cloud AI's and the data engine's
    // editors opened as their buttons open them.
    std::unique_ptr<QQuickView> showWithEditorsOpen(AppState& st, QSize size)
    {
        std::unique_ptr<QQuickView> shown = showKorvaneView("SettingsScreen", &st, size);
        if (!shown)
            return shown;
        settleEvents(30);
        press(findItem(shown.get(), "cloudToggle"));
        press(findItem(shown.get(), "dataToggle"));
        settleEvents(60);
        return shown;
    }
    static void press(QQuickItem* item, const char* signal = "clicked")
    {
        ASSERT_TRUE(item);
        QMetaObject::invokeMethod(item, signal);
    }
};

// Scrolls the page so that `item` starts near its top.
void scrollTo(QQuickView& view, QQuickItem* item)
{
    QQuickItem* page = view.rootObject();
    // Mapping into the content item, not the window, gives a position that does not depend on how
    // far the page is scrolled already.
    const QPointF at = item->mapToItem(page->property("contentItem").value<QQuickItem*>(), QPointF(0, 0));
    // A page shorter than the window would give a negative limit, and std::clamp needs its low
    // bound not above its high one; hence the max with 0.
    const double maxY = std::max(0.0, page->property("contentHeight").toDouble() - page->height());
    // Leaves 20 pixels above the item where the page allows it. With content 2000 high in a page
    // of 880 the limit is 1120, so an item at 1500 asks for 1480 and gets 1120, still in view but
    // lower down.
    page->setProperty("contentY", std::clamp(at.y() - 20, 0.0, maxY));
}

} // namespace

TEST_F(SettingsPanels, RowsSwitchesAndTheStayLocalLine)
{
    slack->records = true;
    memory = 32 * GiB;
    AppState& st = startWithSecrets();
    const std::unique_ptr<QQuickView> shown = showKorvaneView("SettingsScreen", &st);
    ASSERT_TRUE(shown);
    QQuickView& view = *shown;
    view.resize(1320, 880);
    settleEvents(30);

    // Appearance: applied at once and written.
    press(findItem(&view, "appearance_dark"));
    EXPECT_EQ(settings().text(SettingsKeys::appearance), QString("dark"));
    EXPECT_EQ(Vesperin::instance()->appearance(), QString("dark"));
    press(findItem(&view, "appearance_system"));
    EXPECT_EQ(Vesperin::instance()->appearance(), QString("system"));
    EXPECT_FALSE(findItem(&view, "appearance_system")->property("ghost").toBool());
    press(findItem(&view, "appearance_light"));

    // Low-memory mode takes the image-description panel away and brings it back.
    QQuickItem* vlm = findItem(&view, "vlmPanel");
    ASSERT_TRUE(vlm);
    EXPECT_TRUE(vlm->isVisible());
    press(findItem(&view, "lowMemRow"), "toggled");
    EXPECT_EQ(settings().flag(SettingsKeys::lowMem), true);
    EXPECT_FALSE(vlm->isVisible());
    press(findItem(&view, "lowMemRow"), "toggled");
    EXPECT_TRUE(vlm->isVisible());

    press(findItem(&view, "cloudDownloadRow"), "toggled");
    EXPECT_EQ(settings().flag(SettingsKeys::cloudDownload), true);
    EXPECT_EQ(st.shell()->toastMsg(), QString("Cloud files will be downloaded for full enrichment"));

    // The fake Slack account has a workspace: "Stay local" says so and is off.
    QQuickItem* local = findItem(&view, "stayLocalRow");
    ASSERT_TRUE(local);
    EXPECT_FALSE(local->property("on").toBool());
    EXPECT_TRUE(local->property("sub").toString().contains("Slack sync"));
    press(local, "toggled");
    EXPECT_TRUE(st.shell()->toastMsg()->startsWith("Data goes out to Slack sync"));
    st.slack()->setWorkspaces({});
    EXPECT_TRUE(local->property("on").toBool());
    // A configured cloud engine sends data out too, unless its endpoint is
    // on this computer (a local Ollama or LM Studio).
    struct Endpoint {
        const char* baseURL;
        bool local;
    };
    for (const Endpoint& e : {Endpoint{"http://127.0.0.1:18794/v1", true}, Endpoint{"http://localhost:11434/v1", true},
                              Endpoint{"http://[::1]:1234/v1", true}, Endpoint{"https://llm.example/v1", false},
                              Endpoint{"https://127.0.0.1.example/v1", false}}) {
        SCOPED_TRACE(e.baseURL);
        ASSERT_TRUE(st.preferences()->cloudAI()->save(e.baseURL, "m", "sk-1"));
        EXPECT_EQ(local->property("on").toBool(), e.local);
        const QString sub = local->property("sub").toString();
        EXPECT_EQ(sub.contains("the cloud AI endpoint"), !e.local) << sub.toStdString();
    }
    EXPECT_TRUE(local->property("sub").toString().contains("the cloud AI endpoint (127.0.0.1.example)"));

    // The local store block is an example and says so.
    press(findItem(&view, "inspectorToggle"));
    QQuickItem* block = findItem(&view, "inspectorBlock");
    ASSERT_TRUE(block);
    EXPECT_TRUE(block->isVisible());
    EXPECT_EQ(findItem(&view, "inspectorToggle")->property("title").toString(), "Hide");
}

// Both editors are opened once and stay open; then 5 places in 2 appearances and 2 sizes give 20
// stops, each with a width check and a picture.
TEST_F(SettingsPanels, PicturesOfEveryPanel)
{
    memory = 32 * GiB;
    AppState& st = startWithSecrets();
    // The memory store's map is keyed by service and account joined with "|". The key goes in
    // after the state is built, and configured() is still expected to find it.
    secrets->items[CloudAIState::keyService + "|" + CloudAIState::keyAccount] = "sk-saved";
    settings().setText(SettingsKeys::cloudLLMModel, "gpt-4o-mini");
    const std::unique_ptr<QQuickView> shown = showKorvaneView("SettingsScreen", &st);
    ASSERT_TRUE(shown);
    QQuickView& view = *shown;
    settleEvents(30);

    // Open both editors, with a failed test, a set-up log and an error showing.
    CloudAIState* cloud = st.preferences()->cloudAI();
    EXPECT_TRUE(cloud->configured());
    press(findItem(&view, "cloudToggle"));
    // The phases and messages are set straight on the state, so the failed test and the loaded
    // list show without any request being made.
    cloud->setTestPhase("failed");
    cloud->setTestMessage("The endpoint refused the key (HTTP 401)");
    cloud->setModels({"gpt-4o-mini", "gpt-4o", "o3-mini"});
    cloud->setModelsPhase("loaded");
    DataEngineState* data = st.preferences()->dataEngine();
    press(findItem(&view, "dataToggle"));
    data->setHasPython(true);
    // The six lines that follow are too long for the log box on purpose. If they pushed the panel
    // wider, the right-edge check for dataEnginePanel would fail.
    QStringList lines{QString::fromUtf8("Creating the Python environment\u2026")};
    for (int i = 0; i < 6; ++i)
        lines << QString("checking /usr/lib/python3/dist-packages/pandas/core/module_%1.py and its many friends "
                         "in a line far too long for the box")
                     .arg(i);
    data->setLog(lines);
    data->setSetupError(QString::fromUtf8("Checking pandas, matplotlib and openpyxl failed (exit 1) \u2014 see the "
                                          "log above. Install python3-pandas, python3-matplotlib and "
                                          "python3-openpyxl, then try again."));
    press(findItem(&view, "inspectorToggle"));

    const QStringList places{"appearanceRow", "cloudAIPanel", "dataEnginePanel", "vlmPanel", "stayLocalRow"};
    for (const QString appearance : {"light", "dark"}) {
        for (const auto& [size, w, h] : {std::tuple{QStringLiteral("wide"), 1320, 880},
                                         std::tuple{QStringLiteral("narrow"), 1180, 760}}) {
            // The appearance is set before pageBg is read, because the page colour depends on it;
            // the resize comes before scrolling, because a new width moves the rows.
            Vesperin::instance()->setAppearance(appearance);
            view.resize(w, h);
            view.setColor(Vesperin::instance()->property("pageBg").value<QColor>());
            for (const QString& place : places) {
                SCOPED_TRACE((appearance + " " + size + " " + place).toStdString());
                QQuickItem* item = findItem(&view, place);
                ASSERT_TRUE(item);
                scrollTo(view, item);
                settleEvents(40);
                // Nothing of the panel runs past the window's right edge.
                const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
                // Half a pixel is allowed for fractional layout positions.
                EXPECT_LE(r.right(), view.width() + 0.5);
                keepShot(&view, "settings-" + place + "-" + appearance + "-" + size);
            }
        }
    }
    Vesperin::instance()->setAppearance("light");
}

TEST_F(SettingsPanels, TheOnDeviceModelPanelShowsTheFileInUseAndWhyNot)
{
    memory = 32 * GiB;
    AppState& st = startWithSecrets();
    LocalModelState* local = st.preferences()->localModel();
    const std::unique_ptr<QQuickView> shown = showKorvaneView("SettingsScreen", &st);
    ASSERT_TRUE(shown);
    QQuickView& view = *shown;
    settleEvents(30);
    QQuickItem* panel = findItem(&view, "localModelPanel");
    ASSERT_TRUE(panel);
    auto text = [&](const char* name) { return findItem(&view, name)->property("text").toString(); };

    // Nothing installed: the plain reason and where the engine looks; a
    // refused file says why.
    EXPECT_EQ(findItem(&view, "aiStatusRow")->property("sub").toString(),
              LocalModel::settingsMessage(LocalModel::Availability::noModel));
    EXPECT_EQ(text("localModelFile"), QString("No model file yet"));
    EXPECT_TRUE(text("localModelPath").endsWith("/Korvane/models"));
    EXPECT_FALSE(findItem(&view, "localModelUseFolder")->isVisible());
    EXPECT_FALSE(local->choose(home.root() + "/notes.txt"));
    settleEvents(5);
    EXPECT_TRUE(findItem(&view, "localModelError")->isVisible());
    EXPECT_EQ(text("localModelError"), local->error());

    auto pictures = [&](const QString& what) {
        for (const QString appearance : {"light", "dark"}) {
            for (const auto& [size, w, h] : {std::tuple{QStringLiteral("wide"), 1320, 880},
                                             std::tuple{QStringLiteral("narrow"), 1180, 760}}) {
                SCOPED_TRACE((what + " " + appearance + " " + size).toStdString());
                Vesperin::instance()->setAppearance(appearance);
                view.resize(w, h);
                view.setColor(Vesperin::instance()->property("pageBg").value<QColor>());
                scrollTo(view, panel);
                settleEvents(40);
                const QRectF r = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
                EXPECT_LE(r.right(), view.width() + 0.5);
                keepShot(&view, "settings-localModel-" + what + "-" + appearance + "-" + size);
            }
        }
    };
    pictures("none");

    // A file chosen somewhere with a long path, and the engine ready.
    const QString file = home.root() + "/Downloads/language models/qwen2.5-3b-instruct-q4_k_m.gguf";
    ASSERT_TRUE(writeFile(file, TinyGguf::header() + QByteArray(3 * 1024 * 1024, '\0')));
    llm->isAvailable = true;
    ASSERT_TRUE(local->choose(QUrl::fromLocalFile(file)));
    settleEvents(5);
    EXPECT_EQ(settings().text(SettingsKeys::localModelPath), file);
    EXPECT_EQ(findItem(&view, "aiStatusRow")->property("sub").toString(), st.enrichment()->aiStatusLine());
    EXPECT_TRUE(text("localModelFile").startsWith("qwen2.5-3b-instruct-q4_k_m.gguf"));
    EXPECT_TRUE(text("localModelFile").contains(local->sizeText()));
    EXPECT_TRUE(text("localModelPath").startsWith(file));
    EXPECT_FALSE(findItem(&view, "localModelError")->isVisible());
    pictures("chosen");

    // A file that is named like a model but isn't one: the panel says so
    // under the file in use, which stays the chosen one.
    const QString fake = home.root() + "/Downloads/renamed photo.gguf";
    ASSERT_TRUE(writeFile(fake, QByteArray("\xff\xd8\xff\xe0") + QByteArray(2048, 'j')));
    EXPECT_FALSE(local->choose(QUrl::fromLocalFile(fake)));
    settleEvents(5);
    EXPECT_EQ(settings().text(SettingsKeys::localModelPath), file);
    EXPECT_TRUE(text("localModelFile").startsWith("qwen2.5-3b-instruct-q4_k_m.gguf"));
    EXPECT_TRUE(text("localModelPath").startsWith(file));
    EXPECT_TRUE(findItem(&view, "localModelError")->isVisible());
    EXPECT_EQ(text("localModelError"),
              QString::fromUtf8("“renamed photo.gguf” isn’t a GGUF model, only named like one. Choose a GGUF model file."));
    // The button the keys come back to from the panel says it too.
    QAccessibleInterface* choose = QAccessible::queryAccessibleInterface(findItem(&view, "localModelChoose"));
    ASSERT_TRUE(choose);
    EXPECT_EQ(choose->text(QAccessible::Description), local->error());

    // "Use models folder" forgets the file.
    QQuickItem* useFolder = findItem(&view, "localModelUseFolder");
    ASSERT_TRUE(useFolder->isVisible());
    press(useFolder);
    settleEvents(5);
    EXPECT_FALSE(settings().contains(SettingsKeys::localModelPath));
    EXPECT_FALSE(useFolder->isVisible());
    Vesperin::instance()->setAppearance("light");
}

// The cloud editor lists the endpoint's models by itself half a second after
// it opens with a key; the list is a "N models" menu with the chosen model
// ticked and "Refresh list", and a failed listing offers the refresh button.
TEST_F(SettingsPanels, TheCloudEditorListsModelsByItselfAndOffersThemAsAMenu)
{
    CloudAIState* cloud = &startWithCloudNobodyAnswers();
    AppState& st = *state;
    const std::unique_ptr<QQuickView> shown = showKorvaneView("SettingsScreen", &st, QSize(1100, 2300));
    ASSERT_TRUE(shown);
    QQuickView& view = *shown;
    settleEvents(30);
    const auto click = [&](QQuickItem* it) {
        ASSERT_TRUE(it && it->isVisible());
        QTest::mouseClick(&view, Qt::LeftButton, {}, it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint());
        settleEvents(60);
    };

    click(findItem(&view, "cloudToggle"));
    EXPECT_EQ(cloud->modelsPhase(), "idle");
    timers->advance(499);
    EXPECT_EQ(cloud->modelsPhase(), "idle");
    timers->advance(1);
    ASSERT_TRUE(waitUntil([&] { return cloud->modelsPhase() == "failed"; }));
    EXPECT_TRUE(cloud->modelsMessage().startsWith("Couldn't reach the endpoint")) << cloud->modelsMessage().toStdString();
    EXPECT_TRUE(findItem(&view, "cloudModelsCaption")->property("text").toString().startsWith(
        "Couldn't list models (you can still type one): "));
    EXPECT_TRUE(findItem(&view, "cloudRefreshModels")->isVisible());

    cloud->setModels({"gpt-4o", "gpt-4o-mini", "o3-mini"});
    cloud->setModelsPhase("loaded");
    settleEvents(30);
    EXPECT_FALSE(findItem(&view, "cloudRefreshModels")->isVisible());
    QQuickItem* button = findItem(&view, "cloudModelsMenuButton");
    click(button);
    QObject* menu = nullptr;
    for (QQuickItem* p = button; p && !menu; p = p->parentItem())
        menu = p->findChild<QObject*>("cloudModelsMenu");
    ASSERT_TRUE(menu);
    ASSERT_TRUE(waitUntil([&] { return menu->property("opened").toBool(); }));
    QQuickItem* ticked = findItem(&view, "menuEntry:gpt-4o-mini");
    ASSERT_TRUE(ticked);
    EXPECT_EQ(ticked->property("symbol").toString(), "checkmark");
    EXPECT_EQ(findItem(&view, "menuEntry:gpt-4o")->property("symbol").toString(), "");
    QQuickItem* refresh = findItem(&view, "menuEntry:Refresh list");
    ASSERT_TRUE(refresh);
    EXPECT_GT(refresh->mapToScene(QPointF(0, 0)).y(), findItem(&view, "menuEntry:o3-mini")->mapToScene(QPointF(0, 0)).y())
        << "the models come first";
    keepShot(view.grabWindow(), "settings-cloud-models-menu");
    QQuickItem* pick = findItem(&view, "menuEntry:o3-mini");
    QTest::mouseClick(&view, Qt::LeftButton, {}, pick->mapToScene(QPointF(20, pick->height() / 2)).toPoint());
    ASSERT_TRUE(waitUntil([&] { return !menu->property("opened").toBool(); }));
    EXPECT_EQ(findItem(&view, "cloudModel")->property("text").toString(), "o3-mini");
    EXPECT_EQ(settings().text(SettingsKeys::cloudLLMModel), QString("gpt-4o-mini")) << "nothing stored before Save";
}

// What an action on the page came to, where only the page tells it (the
// connection test, a model file refused, a Python set-up that failed, a
// shortcut that could not be had or that the desktop keeps for itself), is
// an alert that a screen reader says as it shows, in the page's words.
TEST_F(SettingsPanels, WhatOnlyThePageTellsIsSaidToAScreenReader)
{
    CloudAIState* cloud = &startWithCloudNobodyAnswers();
    AppState& st = *state;
    DataEngineState* engine = st.preferences()->dataEngine();
    HotKeyState* hotkeys = st.hotkeys();
    hotkeys->registerHotkey = [](GlobalHotKey::Choice) { return false; };
    hotkeys->hotkeysAvailable = [] { return true; };
    hotkeys->superSpaceTaken = [] { return true; };
    ASSERT_TRUE(writeFile(home.home() + "/notes.txt", "not a model"));
    const std::unique_ptr<QQuickView> shown = showWithEditorsOpen(st, QSize(1100, 2600));
    ASSERT_TRUE(shown);
    QQuickView& view = *shown;
    engine->setHasPython(true);

    struct Told {
        const char* line;
        std::function<void()> act;
        std::function<QString()> words;
    };
    const Told cases[] = {
        {"cloudTestText",
         [&] {
             press(findItem(&view, "cloudTest"));
             ASSERT_TRUE(waitUntil([&] { return cloud->testPhase() == "failed"; }));
         },
         [&] { return cloud->testMessage(); }},
        {"localModelError",
         [&] { st.preferences()->localModel()->choose(QUrl::fromLocalFile(home.home() + "/notes.txt")); },
         [&] { return st.preferences()->localModel()->error(); }},
        {"dataError", [&] { engine->setSetupError("python3 -m venv failed: no ensurepip"); },
         [&] { return engine->setupError(); }},
        {"hotkeyProblem", [&] { hotkeys->setHotkey(GlobalHotKey::Choice::optionSpace); },
         [&] { return hotkeys->hotkeyProblem(); }},
        {"hotkeyConflictText", [&] { hotkeys->setHotkey(GlobalHotKey::Choice::commandSpace); },
         [&] { return findItem(&view, "hotkeyConflictText")->property("text").toString(); }},
    };
    QAccessible::setActive(true);
    for (const Told& told : cases) {
        SCOPED_TRACE(told.line);
        told.act();
        settleEvents(60);
        QQuickItem* line = findItem(&view, told.line);
        ASSERT_TRUE(line);
        EXPECT_TRUE(line->isVisible());
        const QString words = told.words();
        ASSERT_FALSE(words.isEmpty());
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(line);
        ASSERT_TRUE(iface);
        EXPECT_EQ(iface->role(), QAccessible::AlertMessage) << "a screen reader is not told";
        EXPECT_EQ(iface->text(QAccessible::Name), words);
    }
    QAccessible::setActive(false);
}

// The masked fields (the cloud AI's key, the Mapbox token) are called by
// what they hold, not read out as their placeholder's row of bullets, also
// when a screen reader starts after the page is shown (Qt then takes a
// password field's name away).
TEST_F(SettingsPanels, TheSecretFieldsAreNamedForAScreenReader)
{
    AppState& st = startWithSecrets();
    secrets->items[CloudAIState::keyService + "|" + CloudAIState::keyAccount] = "sk-saved";
    settings().setText(SettingsKeys::cloudLLMModel, "gpt-4o-mini");
    st.preferences()->cloudAI()->reload();
    ASSERT_TRUE(st.preferences()->dataEngine()->saveToken("pk.saved"));
    QAccessible::setActive(false);
    const std::unique_ptr<QQuickView> shown = showWithEditorsOpen(st, QSize(1100, 2300));
    ASSERT_TRUE(shown);
    QQuickView& view = *shown;
    QAccessible::setActive(true);
    settleEvents(30);
    for (const char* boxName : {"cloudKey", "mapboxToken"}) {
        SCOPED_TRACE(boxName);
        QQuickItem* box = findItem(&view, boxName);
        ASSERT_TRUE(box && box->isVisible());
        auto* field = box->property("field").value<QQuickItem*>();
        ASSERT_TRUE(field);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(field);
        ASSERT_TRUE(iface);
        EXPECT_TRUE(iface->state().passwordEdit);
        // What a listener hears: the name, else (a masked field's case) the description.
        const QString name = iface->text(QAccessible::Name);
        const QString heard = name.isEmpty() ? iface->text(QAccessible::Description) : name;
        EXPECT_TRUE(heard.startsWith(box->property("name").toString())) << heard.toStdString();
        EXPECT_TRUE(heard.contains("saved in your keyring", Qt::CaseInsensitive)) << heard.toStdString();
        EXPECT_FALSE(heard.contains(QChar(0x2022))) << heard.toStdString();
    }
}
