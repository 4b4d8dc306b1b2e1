// The studio walked through as a new user would, in the main window over a
// real state object: two PDFs in a folder are indexed by the real scanner and
// made searchable by the real text extraction; the cloud engine answers from
// a loopback endpoint. The user opens the Studio tab, starts an A4 document,
// finds the two PDFs in the sidebar (one by its name, one by a word inside
// it), adds both, asks for a one-page report comparing them, watches it arrive
// in the live page and exports it as a PDF. Only the folder and save dialogs
// and the engine's settings are done in code. Set KORVANE_SHOTS_DIR to keep
// the screenshots of every step.
#include "tests/Shell/ShellWindowFixture.h"

#include "Model/Engines/AgentTools.h"
#include "Model/Engines/CloudSettings.h"
#include "Model/Scanning/SourcesState.h"
#include "Model/Studio/StudioScreenController.h"
#include "Model/Studio/StudioState.h"
#include "Model/Studio/StudioWebView.h"
#include "Platform/TextRecognition.h"
#include "Platform/Desktop/SecretStore.h"
#include "tests/Preferences/MemorySecrets.h"
#include "tests/Studio/StudioStreams.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

const QString kTitle = QStringLiteral("Harbour and rail compared");
const QString kRequest = QStringLiteral("Write a one-page report comparing these two documents");

// The report the engine writes: one A4 page.
QString report()
{
    return QStringLiteral(
               "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title><style>\n"
               "body{margin:0;background:#fff;font-family:sans-serif;color:#1d2433}\n"
               ".page{width:794px;height:1123px;padding:64px 72px;box-sizing:border-box;overflow:hidden}\n"
               "h1{font-size:34px;color:#0b3d91;margin:0 0 8px} h2{font-size:19px;color:#0b3d91;margin:28px 0 6px}\n"
               ".lede{font-size:15px;color:#4a5568} table{border-collapse:collapse;width:100%;margin-top:14px}\n"
               "td,th{border-bottom:1px solid #d5dbe6;padding:8px;text-align:left;font-size:13px}\n"
               "</style></head><body>\n<section class=\"page\">\n<h1>%1</h1>\n"
               "<p class=\"lede\">A one-page comparison of the harbour ferry survey and the commuter rail study.</p>\n"
               "<h2>Harbour ferry survey</h2>\n"
               "<p>The northern pier handled 4,200 passengers a day in spring, most of them before nine.</p>\n"
               "<h2>Commuter rail study</h2>\n"
               "<p>The valley line carried 9,800 riders each weekday, with the evening peak the busiest.</p>\n"
               "<table><tr><th>Measure</th><th>Ferry</th><th>Rail</th></tr>\n"
               "<tr><td>Daily travellers</td><td>4,200</td><td>9,800</td></tr>\n"
               "<tr><td>Busiest time</td><td>Morning</td><td>Evening</td></tr></table>\n"
               "<h2>What they share</h2>\n"
               "<p>Both services are full at their peak and both studies ask for more frequent departures.</p>\n"
               "</section>\n</body></html>")
        .arg(kTitle);
}

// The first visible item under `from` (in tree order) whose property `name`
// reads `value`.
QQuickItem* itemWith(QQuickItem* from, const char* name, const QString& value)
{
    if (!from)
        return nullptr;
    if (from->isVisible() && from->property(name).toString() == value)
        return from;
    for (QQuickItem* child : from->childItems())
        if (QQuickItem* hit = itemWith(child, name, value))
            return hit;
    return nullptr;
}

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

class StudioNewUserTest : public ShellWindowTest {
protected:
    FakeChatServer server;
    QString folder;

    // The cloud engine's settings in this home, its key in a keyring in
    // memory (the desktop's keyring is never touched).
    std::shared_ptr<MemorySecrets> keyring = std::make_shared<MemorySecrets>();
    void SetUp() override
    {
        ShellWindowTest::SetUp();
        CloudSettings::shared().rebind(Settings(), keyring);
    }
    void TearDown() override
    {
        ShellWindowTest::TearDown();
        CloudSettings::shared().rebind(Settings(), SecretStore::keyring());
    }

    StudioState& studio() { return *state->studio(); }
    StudioScreenController* controller()
    {
        QQuickItem* screen = item("studioScreen");
        return screen ? qobject_cast<StudioScreenController*>(screen->property("controller").value<QObject*>()) : nullptr;
    }
    StudioWebView* bridge()
    {
        QQuickItem* pane = item("studioPreviewPane");
        return pane ? qobject_cast<StudioWebView*>(pane->property("web").value<QObject*>()) : nullptr;
    }
    bool shownItem(const QString& name) { return shown(name) != nullptr; }
    QString text(const QString& name) { return item(name) ? item(name)->property("text").toString() : "<missing>"; }
    QString toast() const { return state->shell()->toastMsg().value_or(QString()); }

    void clickOn(QQuickItem* it, const std::string& what)
    {
        ASSERT_TRUE(it) << what;
        ASSERT_TRUE(it->isVisible()) << what;
        ASSERT_TRUE(it->isEnabled()) << what;
        QTest::mouseClick(window(), Qt::LeftButton, {},
                          it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint());
        settle(250);
    }
    void click(const QString& name) { clickOn(shown(name), name.toStdString()); }

    // Types into the field the way a person does: a click, then the keys.
    void typeInto(const QString& name, const QString& keys)
    {
        click(name);
        for (const QChar ch : keys)
            QTest::keyClick(window(), ch.toLatin1());
        settle(100);
    }

    // The sidebar's search waits for a pause in the typing (on the state's
    // clock), then asks the index off the main thread.
    bool findInSidebar(const QString& words, const QString& fileName)
    {
        if (!shownItem("studioQuery:input"))
            return false;
        if (shownItem("studioQuery:clear"))
            click("studioQuery:clear");
        typeInto("studioQuery:input", words);
        timers->advance(400);
        return waitUntil([&] { return shownItem("studioResultRow:" + fileName); }, 20000);
    }

    // Two small PDFs with distinct text, in a folder of the home.
    void writePdfs()
    {
        folder = home.home() + "/Reports";
        QDir().mkpath(folder);
        const QList<QPair<QString, QStringList>> pdfs = {
            {"harbour-survey.pdf",
             {"Harbour ferry survey. The northern pier handled 4,200 passengers a day in spring."}},
            {"commuter-study.pdf",
             {"Commuter rail study. The valley line carried 9,800 riders each weekday."}},
        };
        for (const auto& [name, pages] : pdfs) {
            QFile f(folder + "/" + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(MediaFixtures::pdf(pages));
        }
    }
};

} // namespace

TEST_F(StudioNewUserTest, AOnePageReportFromTwoIndexedPdfsReachesThePreviewAndAPdf)
{
    if (QStandardPaths::findExecutable("pdfinfo").isEmpty() || QStandardPaths::findExecutable("pdftoppm").isEmpty())
        GTEST_SKIP() << "poppler's pdfinfo and pdftoppm are not installed";
    // The cloud engine as the Settings screen saves it: address, model, key.
    ASSERT_TRUE(CloudSettings::shared().save(server.base(), "writer", "sk-newuser-0000").ok);
    // Triage plans the first build; the writer streams the report.
    server.push(studioReply(R"({"plan": ["Read both PDFs", "Compare the two services", "Write the page"]})"));
    const QString html = report();
    server.push(studioStream({"Here is your report:\n\n", html.left(700), html.mid(700, 600), html.mid(1300),
                              "\n\nLet me know what to change."}));

    // The library: a folder of two PDFs, walked by the scanner; the
    // background pass reads their text while the user is away.
    writePdfs();
    settings().setValue(SettingsKeys::enrichSchedule, QJsonObject{{"enabled", true}, {"start", 8}, {"end", 18}});
    idleProbe->idle = 900;
    QQuickWindow* w = open(true, "light");
    ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
    state->shell()->setLaunching(false);
    state->shell()->setShowWalkthrough(false);
    state->sources()->indexFolder(folder, false); // the folder dialog's answer
    ASSERT_TRUE(waitUntil([&] {
        timers->advance(500);
        return !state->sources()->scanning();
    }, 60000));
    timers->advance(20000); // the background pass's tick
    ASSERT_TRUE(waitUntil([&] { return dbText("SELECT count(*) FROM analysis") == "2"; }, 120000))
        << dbText("SELECT group_concat(path) FROM analysis").toStdString();
    idleProbe->idle = 0; // the user is back
    settle(700);

    // 1. The Studio entry of the top bar's menu (the window is too narrow
    // for the strip of tabs).
    shot(w, "newuser-0-library-light");
    clickOn(itemWith(w->contentItem(), "text", "Menu"), "the Menu button");
    settle(300);
    clickOn(itemWith(w->contentItem(), "text", "Studio"), "the menu's Studio entry");
    ASSERT_TRUE(waitUntil([&] { return shownItem("studioScreen"); }));
    settle(600);
    shot(w, "newuser-1-studio-opened-light");
    StudioScreenController* c = controller();
    ASSERT_TRUE(c);
    // Nothing is in the studio yet, no style guide either: no sheet opens by
    // itself, and the welcome offers a new document beside the import.
    EXPECT_FALSE(c->showStart());
    EXPECT_FALSE(c->showNewDoc());
    EXPECT_TRUE(shownItem("studioImportStyleGuide"));
    // The cloud engine is the one that writes.
    EXPECT_TRUE(shownItem("studioSend"));
    EXPECT_EQ(studio().engine(), StudioState::ChatEngine::cloud);

    // 2. A new A4 document, named.
    click("studioNewDocument");
    ASSERT_TRUE(waitUntil([&] { return shownItem("studioNewDocumentSheet"); }));
    settle(300);
    EXPECT_EQ(text("sizeLineText"), QString::fromUtf8("A4 · portrait  ·  794 × 1123 px"));
    typeInto("newDocName", "Harbour and rail");
    shot(w, "newuser-2-new-document-light");
    click("newDocCreate");
    ASSERT_TRUE(waitUntil([&] { return !shownItem("studioNewDocumentSheet"); }));
    ASSERT_TRUE(studio().page().has_value());
    EXPECT_EQ(studio().page()->label, QString::fromUtf8("A4 · portrait"));
    EXPECT_EQ(studio().docName(), "Harbour and rail");
    EXPECT_EQ(text("studioEmptyDocLine"), QString::fromUtf8("Harbour and rail — A4 · portrait"));

    // 3. The two PDFs from the sidebar's index search: one by its name, one
    // by a word that only its text holds.
    click("studioTab:search");
    ASSERT_TRUE(findInSidebar("harbour", "harbour-survey.pdf"));
    shot(w, "newuser-3-search-by-name-light");
    click("studioResultRow:harbour-survey.pdf");
    ASSERT_TRUE(findInSidebar("valley", "commuter-study.pdf"));
    EXPECT_FALSE(shownItem("studioResultRow:harbour-survey.pdf"));
    click("studioResultRow:commuter-study.pdf");
    ASSERT_TRUE(waitUntil([&] { return studio().sourceFiles().size() == 2; }));
    EXPECT_TRUE(shownItem("studioSourceRow:harbour-survey.pdf"));
    EXPECT_TRUE(shownItem("studioSourceRow:commuter-study.pdf"));
    EXPECT_EQ(text("studioHeaderLine"), QString::fromUtf8("A4 · portrait · No brand imported · 2 source files"));
    shot(w, "newuser-4-sources-added-light");

    // 4. The request, sent with Return.
    typeInto("studioDraft", kRequest);
    EXPECT_TRUE(item("studioSend")->isEnabled());
    QTest::keyClick(w, Qt::Key_Return);
    settle(50);
    EXPECT_EQ(text("studioDraft"), "");
    ASSERT_TRUE(waitUntil([&] { return !studio().thinking(); }, 90000)) << studio().progress().toStdString();
    ASSERT_EQ(studio().versions().size(), 1) << g_shellWarnings.join("\n").toStdString();
    const QList<ChatMsg> messages = studio().messageList();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages.first().text, kRequest);
    EXPECT_EQ(messages.last().text, "Built the document — it's in the preview. Tell me what to change.");

    // What the endpoint was asked: the plan, then the writing with both
    // PDFs' names in the prompt.
    ASSERT_EQ(server.count(), 2);
    EXPECT_EQ(server.requests()[0].json()["stream"], QJsonValue(false));
    const QString writing = QString::fromUtf8(server.requests()[1].body);
    EXPECT_TRUE(writing.contains("harbour-survey.pdf") && writing.contains("commuter-study.pdf"));

    // 5. The live page shows the report.
    QQuickItem* web = item("studioWebView");
    ASSERT_TRUE(web);
    ASSERT_TRUE(waitUntil([&] { return web->isVisible() && web->property("title").toString() == kTitle
                                       && !web->property("loading").toBool(); }, 30000))
        << web->property("title").toString().toStdString();
    StudioWebView* page = bridge();
    ASSERT_TRUE(page);
    std::optional<QString> shownPage;
    bool answered = false;
    page->harvestHTML([&](std::optional<QString> h) {
        shownPage = h;
        answered = true;
    });
    ASSERT_TRUE(waitUntil([&] { return answered; }, 20000));
    ASSERT_TRUE(shownPage.has_value());
    EXPECT_TRUE(shownPage->contains("<h1>" + kTitle + "</h1>"));
    EXPECT_TRUE(shownPage->contains("9,800 riders"));
    EXPECT_EQ(text("studioVersionLabel"), "v1/1");
    // Beside the sidebar and the navigator the A4 page is wider than the
    // view: it is shown smaller, whole.
    const double zoom = web->property("zoomFactor").toDouble();
    EXPECT_LT(zoom, 1.0);
    EXPECT_LE(794 * zoom, web->width() - 40);
    settle(1500);
    shot(w, "newuser-5-report-in-preview-light");

    // 6. Export PDF, saved to a file of the user's choosing. At the window's
    // first size the other pills show only their symbols; this one keeps
    // its name.
    EXPECT_TRUE(item("studioNewPill")->property("compact").toBool());
    EXPECT_FALSE(item("studioExportPDFPill")->property("compact").toBool());
    click("studioExportPDFPill");
    ASSERT_TRUE(state->prompts()->pending());
    EXPECT_EQ(state->prompts()->kind(), "save");
    EXPECT_EQ(state->prompts()->value(), "Harbour and rail.pdf");
    const QString pdf = home.home() + "/Exports/harbour-and-rail.pdf";
    QDir().mkpath(QFileInfo(pdf).path());
    state->prompts()->answer(0, QString(), -1, {QUrl::fromLocalFile(pdf)});
    ASSERT_TRUE(waitUntil([&] { return toast().startsWith("Exported "); }, 60000)) << toast().toStdString();
    EXPECT_EQ(toast(), QString::fromUtf8("Exported 1 page → harbour-and-rail.pdf"));
    settle(200);
    shot(w, "newuser-6-exported-light");
    // One A4 page, in points.
    const QString info = run("pdfinfo", {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+59[45](\\.\\d+)? x 84[12](\\.\\d+)? pts")))
        << info.toStdString();
    // Its words are text a reader gets out of it…
    const QString text = run("pdftotext", {pdf, "-"}).simplified();
    EXPECT_TRUE(text.contains(kTitle)) << text.toStdString();
    EXPECT_TRUE(text.contains("valley line carried 9,800 riders")) << text.toStdString();
    // …and the page is drawn: its words read back by OCR.
    const QString drawn = home.root() + "/exported-page";
    run("pdftoppm", {"-png", "-r", "110", "-singlefile", pdf, drawn});
    keepShot(QImage(drawn + ".png"), "newuser-6-exported-pdf-page");
    const QString read = TextRecognition::recogniseFile(drawn + ".png").join(' ').simplified();
    EXPECT_TRUE(read.contains(kTitle)) << read.toStdString();
    EXPECT_TRUE(read.contains("valley line carried 9,800 riders")) << read.toStdString();

    // The end state in both appearances, wide and narrow.
    shots(w, "newuser-7-final-light");
    Vesperin::instance()->setAppearance("dark");
    settle(300);
    shots(w, "newuser-7-final-dark");

    const QStringList problems = qmlProblems();
    EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
    engine.reset();
    stop();
}

TEST_F(StudioNewUserTest, WithoutAnEngineTheStudioSaysWhatToSetUp)
{
    AgentTools::clearCacheForTest();
    if (!AgentTools::installed().isEmpty())
        GTEST_SKIP() << "an agent tool is installed on this machine, so an engine can write";
    for (const QString& scheme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        QQuickWindow* w = openOnScreen("studio", scheme);
        ASSERT_TRUE(w) << g_shellWarnings.join("\n").toStdString();
        ASSERT_TRUE(shownItem("studioInputBar"));
        // The field and the send button are off, no chip shows, and a line
        // says what to set up.
        EXPECT_FALSE(item("studioDraft")->isEnabled());
        EXPECT_FALSE(item("studioSend")->isEnabled());
        EXPECT_TRUE(shownText("studioNoEngine").startsWith("No AI engine can write yet. Add a cloud model"))
            << shownText("studioNoEngine").toStdString();
        shots(w, "newuser-no-engine-" + scheme);

        // The engine set up in Settings: back in the studio, the line has gone.
        ASSERT_TRUE(CloudSettings::shared().save(server.base(), "writer", "sk-newuser-0000").ok);
        state->shell()->goScreen("find");
        settle(200);
        state->shell()->goScreen("studio");
        settle(500);
        EXPECT_FALSE(shownItem("studioNoEngine"));
        EXPECT_TRUE(item("studioDraft")->isEnabled());
        ASSERT_TRUE(CloudSettings::shared().removeKey().ok);
        engine.reset();
        stop();
    }
}
