// The preview bridge: what it asks the web view to load and run, how it
// follows a studio, what it does with the page's messages and answers, and
// a real preview page driven through it (served from the document's
// folders only, the document's own scripts held back, messages over the
// web channel).
#include "Model/Studio/StudioPreviewScripts.h"
#include "Model/Studio/StudioWebView.h"
#include "Platform/Web/LivePreviewPages.h"
#include "tests/Studio/StudioStateFixture.h"
#include "tests/support/WaitUntil.h"

#include <QImage>
#include <QQmlWebChannel>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <gtest/gtest.h>

namespace {

// Records what the bridge asks of its web view.
struct ViewRecord {
    QList<QUrl> loads;
    // Each script with its ticket. A positive ticket asks for the answer through scriptFinished; 0
    // means that no answer is expected.
    QList<QPair<QString, int>> scripts;

    // The connections hold a pointer to this record, so it must stay in place for as long as the
    // web view can emit.
    explicit ViewRecord(StudioWebView& web)
    {
        // The signal is used only as a notice; the address is read from the bridge at that moment.
        QObject::connect(&web, &StudioWebView::pageUrlChanged, &web, [this, &web] { loads << web.pageUrl(); });
        QObject::connect(&web, &StudioWebView::scriptRequested, &web,
                         [this](const QString& script, int ticket) { scripts << qMakePair(script, ticket); });
    }
};

} // namespace

TEST(StudioWebViewBridge, TheSameDocumentLoadsOnceUntilForgotten)
{
    StudioWebView web;
    ViewRecord view(web);
    web.load(QStringLiteral("<p>one</p>"), {});
    // Same text and same folders as the page already loaded, so no new address is announced.
    web.load(QStringLiteral("<p>one</p>"), {});
    EXPECT_EQ(view.loads.size(), 1);
    web.forgetLoaded();
    web.load(QStringLiteral("<p>one</p>"), {});
    EXPECT_EQ(view.loads.size(), 2);
    // The address differs on each load even for the same text. With an unchanged address a view
    // bound to it would see no change and load nothing.
    EXPECT_NE(view.loads[0], view.loads[1]);
    EXPECT_EQ(view.loads[0].scheme(), QStringLiteral("korvane-web"));
    EXPECT_TRUE(view.scripts.isEmpty());

    // An empty document loads an empty page.
    web.load(QString(), {QStringLiteral("/tmp")});
    EXPECT_EQ(view.loads.size(), 3);
    EXPECT_EQ(web.loaded(), QString());
}

TEST(StudioWebViewBridge, ADraftLoadsOnceThenIsWrittenInPlace)
{
    StudioWebView web;
    ViewRecord view(web);
    web.loadStreaming(QStringLiteral("<p>a</p>"), {});
    // Three drafts make one load and two scripts: the first needs a page to write into, and the
    // later ones replace its content without a navigation.
    web.loadStreaming(QStringLiteral("<p>ab</p>"), {});
    web.loadStreaming(QStringLiteral("<p>abc</p>"), {});
    EXPECT_TRUE(web.streamingActive());
    ASSERT_EQ(view.loads.size(), 1);
    ASSERT_EQ(view.scripts.size(), 2);
    for (const auto& [script, ticket] : view.scripts) {
        EXPECT_TRUE(script.contains(QStringLiteral("document.open(); document.write(")));
        // Nothing waits for the result of a draft write, hence ticket 0.
        EXPECT_EQ(ticket, 0);
    }
    // Each script carries the whole draft and not just the added part, because document.open
    // clears what was there.
    EXPECT_TRUE(view.scripts[1].first.contains(QStringLiteral("<p>abc</p>")));

    // The finished version equal to the last draft: no reload, streaming over.
    web.load(QStringLiteral("<p>abc</p>"), {});
    EXPECT_FALSE(web.streamingActive());
    EXPECT_EQ(view.loads.size(), 1);
    // The next draft starts with a load again.
    web.loadStreaming(QStringLiteral("<p>x</p>"), {});
    // The finished version ended the streaming state, so "<p>x</p>" counts as a first draft
    // although a page is still up.
    EXPECT_EQ(view.loads.size(), 2);
}

TEST(StudioWebViewBridge, PageMessagesReachTheirReaction)
{
    StudioWebView web;
    QSignalSpy menus(&web, &StudioWebView::imageMenuRequested);
    // The endpoint is the object that receives the page's messages. Finding it as a child of the
    // bridge lets the test post to it without a page.
    auto* endpoint = web.findChild<StudioPageEndpoint*>();
    ASSERT_NE(endpoint, nullptr);
    // Of the four messages only this one is a map with a text type and an id. The second has no
    // id, the third has a number as its type, and the fourth is a bare string.
    endpoint->post(QVariantMap {{"type", "imageMenu"}, {"id", "ctx0-17"}});
    endpoint->post(QVariantMap {{"type", "imageMenu"}});
    endpoint->post(QVariantMap {{"type", 4}, {"id", "x"}});
    endpoint->post(QStringLiteral("imageMenu"));
    ASSERT_EQ(menus.size(), 1);
    // The hyphen is dropped from the id: "ctx0-17" arrives as "ctx017". Ids are later placed
    // inside a selector in a script, so they are reduced first.
    EXPECT_EQ(menus[0][0].toString(), QStringLiteral("ctx017"));
}

TEST(StudioWebViewBridge, ScriptAnswersAndTheirTimeOut)
{
    StudioWebView web;
    ViewRecord view(web);
    // The outer optional tells whether the callback has run, the inner one whether it brought any
    // HTML. A single optional could not tell "not yet" from "ended with nothing".
    std::optional<std::optional<QString>> harvested;
    web.harvestHTML([&](std::optional<QString> html) { harvested = html; });
    ASSERT_EQ(view.scripts.size(), 1);
    // A positive ticket marks a script whose answer is awaited; scriptFinished must be given the
    // same number for the answer to reach its callback.
    EXPECT_GT(view.scripts[0].second, 0);
    web.scriptFinished(view.scripts[0].second, QStringLiteral("<!DOCTYPE html>\n<html></html>"));
    ASSERT_TRUE(waitUntil([&] { return harvested.has_value(); }));
    EXPECT_EQ(harvested->value_or(QString()), QStringLiteral("<!DOCTYPE html>\n<html></html>"));

    // A page that never answers: the harvest ends with nothing.
    web.setScriptTimeout(std::chrono::milliseconds(20));
    // Clears the outer optional, or the wait below would be satisfied by the first harvest.
    harvested.reset();
    web.harvestHTML([&](std::optional<QString> html) { harvested = html; });
    ASSERT_TRUE(waitUntil([&] { return harvested.has_value(); }));
    // The callback ran, since the outer optional is set, but the inner one is empty: the time-out
    // was reported as no HTML.
    EXPECT_FALSE(harvested->has_value());
    // A late answer for it changes nothing.
    web.scriptFinished(view.scripts.last().second, QStringLiteral("late"));
}

class StudioWebViewFiles : public StudioStateTest {};

TEST_F(StudioWebViewFiles, DroppedPicturesAreReportedUnlessEditing)
{
    StudioWebView web;
    ViewRecord view(web);
    QStringList phrases;
    QObject::connect(&web, &StudioWebView::documentEdited, [&](const QString& p) { phrases << p; });
    const QString png = home.root() + QStringLiteral("/in/drop.png");
    QDir().mkpath(home.root() + QStringLiteral("/in"));
    QImage(4, 4, QImage::Format_RGB32).save(png);
    // The file exists, so its refusal below comes from its type, while missing.png has a fitting
    // type but no file.
    ASSERT_TRUE(writeFile(home.root() + QStringLiteral("/in/notes.pdf"), "%PDF-1.4"));

    EXPECT_FALSE(web.insertImage(home.root() + QStringLiteral("/in/notes.pdf"), 10, 10));
    EXPECT_FALSE(web.insertImage(home.root() + QStringLiteral("/in/missing.png"), 10, 10));
    // Both files are refused before anything is asked of the page.
    EXPECT_TRUE(view.scripts.isEmpty());

    // The position is cut to whole pixels and not rounded: 10.9 becomes 10 and 20.2 becomes 20.
    ASSERT_TRUE(web.insertImage(png, 10.9, 20.2));
    ASSERT_EQ(view.scripts.size(), 1);
    EXPECT_TRUE(view.scripts[0].first.contains(QStringLiteral("document.elementFromPoint(10, 20)")));
    // The picture travels inside the script as a data address, so the page needs no access to the
    // folder it was dropped from.
    EXPECT_TRUE(view.scripts[0].first.contains(QStringLiteral("data:image/png;base64,")));
    // The script's answer picks the phrase: "replaced" reports a replacement, "inserted" a
    // placement, and an invalid value reports nothing. Three drops therefore leave two phrases.
    web.scriptFinished(view.scripts[0].second, QStringLiteral("replaced"));
    ASSERT_TRUE(web.insertImage(png, 1, 1));
    web.scriptFinished(view.scripts[1].second, QStringLiteral("inserted"));
    ASSERT_TRUE(web.insertImage(png, 1, 1));
    web.scriptFinished(view.scripts[2].second, QVariant()); // the script failed
    EXPECT_EQ(phrases, (QStringList {QStringLiteral("Replaced the image with drop.png"), QStringLiteral("Placed drop.png")}));

    web.removeImage(QStringLiteral("li-1"));
    // The id passes through the same reduction as in page messages, so "li-1" selects "li1".
    EXPECT_TRUE(view.scripts.last().first.contains(QStringLiteral("img[data-korvane-id=\"li1\"]")));
    // Unlike a drop, a removal is reported even when the script returns no value.
    web.scriptFinished(view.scripts.last().second, QVariant());
    EXPECT_EQ(phrases.last(), QStringLiteral("Removed the image"));

    // While editing is active the script still runs but no edit is reported, so the count stays at
    // 3: two drops and one removal.
    web.setEditingActive(true);
    web.removeImage(QStringLiteral("li2"));
    web.scriptFinished(view.scripts.last().second, QVariant());
    EXPECT_EQ(phrases.size(), 3);

    // Replacing asks for a file; an unknown type changes nothing.
    web.setEditingActive(false);
    web.setStudio(st.get()); // its open panel asks
    // The fixture's prompter answers with this path. It is a PDF at first, so the panel is asked
    // but no script follows.
    prompter.folder = home.root() + QStringLiteral("/in/notes.pdf");
    // Counted after setStudio, so that scripts requested earlier do not enter the comparison.
    const int before = int(view.scripts.size());
    web.replaceImage(QStringLiteral("ctx1"));
    EXPECT_EQ(view.scripts.size(), before);
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].title, QStringLiteral("Replace image"));
    prompter.folder = png;
    web.replaceImage(QStringLiteral("ctx1"));
    ASSERT_EQ(view.scripts.size(), before + 1);
    web.scriptFinished(view.scripts.last().second, QVariant());
    // The phrase for a chosen file names no file, unlike the one for a dropped picture, and it
    // needs no value from the script.
    EXPECT_EQ(phrases.last(), QStringLiteral("Replaced the image"));
}

TEST_F(StudioWebViewFiles, FollowsTheDraftAndTheVersionOnShow)
{
    StudioWebView web;
    ViewRecord view(web);
    web.setStudio(st.get());
    // Attaching a studio may itself load a page, so later loads are counted from here.
    const qsizetype start = view.loads.size();
    st->setThinking(true);
    // The first draft of the turn is loaded and the second is written by script, which gives one
    // load and one script.
    st->setLiveHTML(QStringLiteral("<p>dr</p>"));
    st->setLiveHTML(QStringLiteral("<p>draft</p>"));
    EXPECT_EQ(view.loads.size(), start + 1);
    EXPECT_EQ(view.scripts.size(), 1);
    // The version is pushed first, then the draft is cleared, then thinking ends. Streaming must
    // be over after that without another load.
    st->pushVersion(QStringLiteral("<p>draft</p>"), QStringLiteral("Built (v1)."));
    st->setLiveHTML(QString());
    st->setThinking(false);
    EXPECT_FALSE(web.streamingActive());
    EXPECT_EQ(view.loads.size(), start + 1); // the version equals the last draft

    // A page edited in the preview becomes the next version.
    web.keepEditedPage(QStringLiteral("Replaced the image"));
    // Keeping the page first reads it back by script, so the new version can only appear once that
    // script is answered.
    ASSERT_FALSE(view.scripts.isEmpty());
    web.scriptFinished(view.scripts.last().second, QStringLiteral("<!DOCTYPE html>\n<html><body>edited</body></html>"));
    ASSERT_TRUE(waitUntil([&] { return st->versions().size() == 2; }));
    // The phrase becomes the note with the new version's number added: "Replaced the image" is
    // stored as "Replaced the image (v2)."
    EXPECT_EQ(st->versionNotes().last(), QStringLiteral("Replaced the image (v2)."));
}

TEST_F(StudioWebViewFiles, PagesReachOnlyFilesInsideTheirFolders)
{
    const QString kitDir = home.root() + QStringLiteral("/kit");
    const QString projectDir = home.root() + QStringLiteral("/project");
    // logo.svg is only in the kit, b.png only in the project and a.png in both, which shows the
    // search order. secret.png lies beside the two folders, outside both.
    ASSERT_TRUE(writeFile(kitDir + QStringLiteral("/assets/logo.svg"), "<svg/>"));
    ASSERT_TRUE(writeFile(kitDir + QStringLiteral("/media/a.png"), "kit"));
    ASSERT_TRUE(writeFile(projectDir + QStringLiteral("/media/a.png"), "project"));
    ASSERT_TRUE(writeFile(projectDir + QStringLiteral("/media/b.png"), "b"));
    ASSERT_TRUE(writeFile(home.root() + QStringLiteral("/secret.png"), "secret"));
    // The link itself is inside the project but its target is not, so the check must follow the
    // link and not stop at the path as written.
    QFile::link(home.root() + QStringLiteral("/secret.png"), projectDir + QStringLiteral("/media/link.png"));

    const QString host = LivePreviewPages::addHost();
    // The order of the folders is the order of the search: the kit comes before the project.
    LivePreviewPages::setPage(host, "<p>x</p>", {kitDir, projectDir});
    // An empty want means that the path resolves to no file. That covers a path climbing out of
    // the folder, a link leading out, a missing file and a directory.
    const struct {
        const char* path;
        QString want;
    } cases[] = {
        {"/assets/logo.svg", kitDir + "/assets/logo.svg"},
        {"/media/a.png", kitDir + "/media/a.png"}, // the first folder wins
        {"/media/b.png", projectDir + "/media/b.png"},
        {"/media/../../secret.png", QString()},
        {"/media/link.png", QString()},
        {"/media/missing.png", QString()},
        {"/media", QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LivePreviewPages::resolve(host, QString::fromUtf8(c.path)), c.want) << c.path;
    LivePreviewPages::removeHost(host);
    // b.png resolved while the host was registered, so the empty result comes from the removal
    // alone.
    EXPECT_EQ(LivePreviewPages::resolve(host, QStringLiteral("/media/b.png")), QString());
}

// A real page on the preview's scheme and request filter, driven by the
// bridge as the QML view drives it.
TEST_F(StudioWebViewFiles, ARealPreviewPageShowsTheDocumentAndTalksBack)
{
    const QString projectDir = home.root() + QStringLiteral("/project");
    QDir().mkpath(projectDir + QStringLiteral("/media"));
    // The width of 30 is read back from the page later, as proof that this very picture was
    // decoded.
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(projectDir + QStringLiteral("/media/chart.png")));

    // The order of these objects matters: a profile must outlive its pages, and locals are
    // destroyed in reverse order, so the bridge goes first, then the page, then the profile.
    QWebEngineProfile profile;
    // Installed before the page loads anything, since the preview's scheme is served only by what
    // this adds to the profile.
    LivePreviewPages::installOn(&profile);
    QWebEnginePage page(&profile);
    StudioWebView web;
    page.setWebChannel(qobject_cast<QQmlWebChannel*>(web.channel()));
    bool loaded = false;
    QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool) { loaded = true; });
    QObject::connect(&web, &StudioWebView::pageUrlChanged, [&] {
        // Reset before each load, so that a wait on the flag means the newest page and not an
        // earlier one.
        loaded = false;
        page.load(web.pageUrl());
    });
    QObject::connect(&web, &StudioWebView::scriptRequested, [&](const QString& script, int ticket) {
        // The bridge is destroyed before the page, and a script's callback can still arrive in
        // between; the guarded pointer then turns it into nothing.
        QPointer<StudioWebView> bridge(&web);
        page.runJavaScript(script, [bridge, ticket](const QVariant& v) {
            if (bridge && ticket)
                bridge->scriptFinished(ticket, v);
        });
    });
    // Turns the asynchronous script call into a plain value by running the event loop until the
    // answer is in.
    const auto eval = [&](const QString& script) {
        std::optional<QVariant> out;
        page.runJavaScript(script, [&](const QVariant& v) { out = v; });
        EXPECT_TRUE(waitUntil([&] { return out.has_value(); }));
        return out.value_or(QVariant());
    };

    // One picture for each kind of source: a relative path inside the folder, a network address
    // and a file address. Only the first may show.
    web.load(QStringLiteral("<!DOCTYPE html><html><head><title>Doc</title>"
                            "<script>window.__documentScript = 1;</script></head>"
                            "<body><img id=\"c\" src=\"media/chart.png\"><img id=\"n\" src=\"https://example.org/x.png\">"
                            "<img id=\"f\" src=\"file:///etc/hostname\"></body></html>"),
             {projectDir});
    ASSERT_TRUE(waitUntil([&] { return loaded; }, 20000));
    // naturalWidth is 0 until a picture has been decoded, so the check has to wait for the image
    // itself.
    ASSERT_TRUE(waitUntil([&] { return eval(QStringLiteral("document.getElementById('c').complete")).toBool(); }));
    EXPECT_EQ(eval(QStringLiteral("document.getElementById('c').naturalWidth")).toInt(), 30);
    EXPECT_EQ(eval(QStringLiteral("document.getElementById('n').naturalWidth")).toInt(), 0);
    EXPECT_EQ(eval(QStringLiteral("document.getElementById('f').naturalWidth")).toInt(), 0);
    // The document's own script was held back; the preview's chrome ran.
    EXPECT_FALSE(eval(QStringLiteral("window.__documentScript === 1")).toBool());
    // The messaging function is present although the document's script did not run, so holding
    // scripts back does not touch the preview's own.
    EXPECT_TRUE(eval(QStringLiteral("typeof window.webkit.messageHandlers.korvane.postMessage === 'function'")).toBool());

    // A right click on the picture comes back as the picture's menu.
    QSignalSpy menus(&web, &StudioWebView::imageMenuRequested);
    // The event bubbles so that a listener higher in the page sees it. From there the message
    // crosses the web channel to the endpoint, which makes the bridge emit the menu signal.
    eval(QStringLiteral("document.getElementById('c').dispatchEvent(new MouseEvent('contextmenu', {bubbles: true, cancelable: true}))"));
    ASSERT_TRUE(waitUntil([&] { return menus.size() == 1; }));
    // Only the start of the id is fixed, so the rest is left unchecked.
    EXPECT_TRUE(menus[0][0].toString().startsWith(QStringLiteral("ctx0")));

    // Read back: the document as written, its address kept, no preview markup.
    std::optional<std::optional<QString>> harvested;
    // Read back after the right click on purpose: the picture has been given an id by then, and
    // none of the preview's markings may remain in the result.
    web.harvestHTML([&](std::optional<QString> html) { harvested = html; });
    ASSERT_TRUE(waitUntil([&] { return harvested.has_value(); }));
    const QString html = harvested->value_or(QString());
    EXPECT_TRUE(html.contains(QStringLiteral("src=\"media/chart.png\"")));
    EXPECT_FALSE(html.contains(QStringLiteral("data-korvane")));
    EXPECT_FALSE(html.contains(QStringLiteral("Content-Security-Policy")));
}
