// Manual editing in a real preview page: the editing kit run by the bridge
// makes the page editable, names its pictures, selects and resizes pictures
// and blocks under one resize box, asks for a replacement on a double click,
// and leaves the page again; what it changed is what the page reads back.
// The gestures are dispatched as DOM events in the page.
#include "Model/Studio/StudioEditingKit.h"
#include "Model/Studio/StudioWebView.h"
#include "Platform/Web/LivePreviewPages.h"
#include "tests/Studio/StudioStateFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WaitUntil.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <gtest/gtest.h>

namespace {

// A small red picture as a data address.
QString redPicture()
{
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

// A picture 200 × 100, a named picture, a third picture, a card 300 × 150
// and a chart 120 × 60.
QString document()
{
    const QString pic = redPicture();
    return QStringLiteral("<!DOCTYPE html><html><head><title>Doc</title><style>"
                          "body { margin: 0; } img { display: block; }"
                          "#pic { width: 200px; height: 100px; } #named, #third { width: 40px; height: 40px; }"
                          "#card { width: 300px; height: 150px; } #chart { display: block; }"
                          "</style></head><body>"
                          "<p id=\"para\">Some words to edit.</p>"
                          "<img id=\"pic\" src=\"")
        + pic + QStringLiteral("\"><img id=\"named\" data-korvane-id=\"ctx7\" src=\"") + pic
        + QStringLiteral("\"><img id=\"third\" src=\"") + pic
        + QStringLiteral("\"><div id=\"card\"><span id=\"inCard\">A card</span></div>"
                         "<svg id=\"chart\" width=\"120\" height=\"60\"><rect width=\"120\" height=\"60\" fill=\"teal\"/></svg>"
                         "</body></html>");
}

} // namespace

// The bridge and a preview page on the preview's scheme, driven as the QML
// view drives it.
class StudioEditingKitPage : public StudioStateTest {
protected:
    QWebEngineProfile profile;
    QWebEnginePage page {&profile};
    StudioWebView web;
    bool loaded = false;
    int pageLoads = 0; // the loads the bridge asked for

    void SetUp() override
    {
        LivePreviewPages::installOn(&profile);
        page.setWebChannel(qobject_cast<QQmlWebChannel*>(web.channel()));
        web.setPrompter(&prompter);
        QObject::connect(&page, &QWebEnginePage::loadFinished, [this](bool) { loaded = true; });
        QObject::connect(&web, &StudioWebView::pageUrlChanged, [this] {
            loaded = false;
            ++pageLoads;
            page.load(web.pageUrl());
        });
        QObject::connect(&web, &StudioWebView::scriptRequested, [this](const QString& script, int ticket) {
            QPointer<StudioWebView> bridge(&web);
            page.runJavaScript(script, [bridge, ticket](const QVariant& v) {
                if (bridge && ticket)
                    bridge->scriptFinished(ticket, v);
            });
        });
    }

    QVariant eval(const QString& script)
    {
        std::optional<QVariant> out;
        page.runJavaScript(script, [&](const QVariant& v) { out = v; });
        EXPECT_TRUE(waitUntil([&] { return out.has_value(); }));
        return out.value_or(QVariant());
    }
    QString text(const QString& script) { return eval(script).toString(); }
    QJsonObject json(const QString& script)
    {
        return QJsonDocument::fromJson(eval(script).toString().toUtf8()).object();
    }

    // Waits until the page the bridge asked for has loaded.
    void waitForPage()
    {
        ASSERT_TRUE(waitUntil([&] { return loaded; }, 20000));
        ASSERT_TRUE(waitUntil([&] { return eval(QStringLiteral("document.readyState")).toString() == "complete"; }));
    }
    void open(const QString& html)
    {
        web.load(html, {});
        waitForPage();
    }
    // Turns editing on and waits until the page is editable.
    void startEditing()
    {
        web.setEditingActive(true);
        ASSERT_TRUE(waitUntil([&] { return eval(QStringLiteral("document.designMode")).toString() == "on"; }));
    }

    // A click on the element `selector`, with Alt held or not.
    void click(const QString& selector, bool alt = false)
    {
        eval(QStringLiteral("(function(){ var el = document.querySelector('%1');"
                            " el.dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true, altKey: %2})); })()")
                 .arg(selector, alt ? QStringLiteral("true") : QStringLiteral("false")));
    }
    void doubleClick(const QString& selector)
    {
        eval(QStringLiteral("document.querySelector('%1').dispatchEvent("
                            "new MouseEvent('dblclick', {bubbles: true, cancelable: true}))")
                 .arg(selector));
    }
    // The resize box: shown or not, where and how large, and its badge.
    QJsonObject box()
    {
        return json(QStringLiteral(
            "(function(){ var b = document.querySelectorAll('#korvane-resize-box');"
            " if (b.length !== 1) return JSON.stringify({count: b.length});"
            " var s = b[0].style;"
            " return JSON.stringify({count: 1, shown: s.display === 'block', left: parseFloat(s.left),"
            "   top: parseFloat(s.top), width: parseFloat(s.width), height: parseFloat(s.height),"
            "   badge: b[0].firstChild.textContent}); })()"));
    }
    QJsonObject rectOf(const QString& selector)
    {
        return json(QStringLiteral("(function(){ var r = document.querySelector('%1').getBoundingClientRect();"
                                   " return JSON.stringify({left: r.left, top: r.top, width: r.width, height: r.height}); })()")
                        .arg(selector));
    }
    // Presses the handle `dir` of the box, moves the pointer by (dx, dy),
    // lets go and clicks where it was let go (on the page, as a browser
    // does when press and release hit different elements); answers the
    // selected element's inline size and whether the box still shows.
    QJsonObject drag(const QString& selector, const QString& dir, int dx, int dy, bool shift)
    {
        return json(QStringLiteral(
                        "(function(){\n"
                        "  var target = document.querySelector('%1');\n"
                        "  var h = document.querySelector('#korvane-resize-box [data-korvane-handle=\"%2\"]');\n"
                        "  var r = h.getBoundingClientRect(), x = r.left + 5, y = r.top + 5;\n"
                        "  function ev(type, at, more){ var o = {bubbles: true, cancelable: true, clientX: at[0], clientY: at[1]};\n"
                        "    for (var k in (more || {})) o[k] = more[k]; return new MouseEvent(type, o); }\n"
                        "  h.dispatchEvent(ev('mousedown', [x, y]));\n"
                        "  document.dispatchEvent(ev('mousemove', [x + %3 / 2, y + %4 / 2], {shiftKey: %5}));\n"
                        "  document.dispatchEvent(ev('mousemove', [x + %3, y + %4], {shiftKey: %5}));\n"
                        "  document.dispatchEvent(ev('mouseup', [x + %3, y + %4]));\n"
                        "  document.documentElement.dispatchEvent(ev('click', [x + %3, y + %4]));\n"
                        "  var s = target.style;\n"
                        "  return JSON.stringify({w: s.getPropertyValue('width'), h: s.getPropertyValue('height'),\n"
                        "    wp: s.getPropertyPriority('width'), hp: s.getPropertyPriority('height'),\n"
                        "    shown: document.getElementById('korvane-resize-box').style.display === 'block'});\n"
                        "})()")
                        .arg(selector, dir)
                        .arg(dx)
                        .arg(dy)
                        .arg(shift ? QStringLiteral("true") : QStringLiteral("false")));
    }
    QString harvest()
    {
        std::optional<std::optional<QString>> harvested;
        web.harvestHTML([&](std::optional<QString> html) { harvested = html; });
        EXPECT_TRUE(waitUntil([&] { return harvested.has_value(); }));
        return harvested.value_or(std::nullopt).value_or(QString());
    }
};

TEST_F(StudioEditingKitPage, MakesThePageEditableAndNamesItsPictures)
{
    open(document());
    EXPECT_EQ(text(QStringLiteral("document.designMode")), QStringLiteral("off"));
    startEditing();
    EXPECT_TRUE(eval(QStringLiteral("window.__korvaneEditing === true")).toBool());
    EXPECT_EQ(text(QStringLiteral("Array.prototype.map.call(document.images, function(i){ return i.dataset.korvaneId; }).join()")),
              QStringLiteral("li0,ctx7,li1"));
    EXPECT_EQ(box().value("count").toInt(), 1);
    EXPECT_FALSE(box().value("shown").toBool());

    // Started again: one box; pictures that have an id keep it, a new one
    // gets an id nothing else in the page carries.
    eval(QStringLiteral("var n = document.createElement('img'); n.id = 'added'; document.body.appendChild(n);"));
    eval(StudioEditingKit::script());
    eval(StudioEditingKit::script());
    EXPECT_EQ(box().value("count").toInt(), 1);
    EXPECT_EQ(text(QStringLiteral("Array.prototype.map.call(document.images, function(i){ return i.dataset.korvaneId; }).join()")),
              QStringLiteral("li0,ctx7,li1,li2"));

    // Leaving: not editable, no box, no listeners (a click selects nothing).
    web.setEditingActive(false);
    ASSERT_TRUE(waitUntil([&] { return text(QStringLiteral("document.designMode")) == QStringLiteral("off"); }));
    EXPECT_EQ(box().value("count").toInt(), 0);
    EXPECT_TRUE(eval(QStringLiteral("window.__korvaneKitCleanup === null && window.__korvaneEditing === false")).toBool());
    click(QStringLiteral("#pic"));
    EXPECT_EQ(box().value("count").toInt(), 0);
    // The leave script can run again on a page without a kit.
    EXPECT_TRUE(eval(StudioEditingKit::leaveScript() + QStringLiteral("; true")).toBool());
}

TEST_F(StudioEditingKitPage, AClickSelectsPicturesChartsAndWithAltAnyBlock)
{
    open(document());
    startEditing();
    const struct {
        const char* clicked;
        bool alt;
        const char* selected; // nullptr: nothing
        const char* badge;
    } cases[] = {
        {"#pic", false, "#pic", "200 \u00d7 100 px"},
        {"#chart rect", false, "#chart", "120 \u00d7 60 px"},
        {"#card", false, nullptr, nullptr},
        {"#card", true, "#card", "300 \u00d7 150 px"},
        {"#inCard", true, "#inCard", nullptr}, // the element clicked itself
        {"body", true, nullptr, nullptr},
        {"html", true, nullptr, nullptr},
        {"#para", false, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.clicked) + (c.alt ? " with Alt" : ""));
        click(QStringLiteral("#pic")); // something selected before
        click(QString::fromUtf8(c.clicked), c.alt);
        const QJsonObject b = box();
        ASSERT_EQ(b.value("count").toInt(), 1);
        EXPECT_EQ(b.value("shown").toBool(), c.selected != nullptr);
        if (!c.selected)
            continue;
        // Over the selection's rectangle.
        const QJsonObject rect = rectOf(QString::fromUtf8(c.selected));
        for (const char* side : {"left", "top", "width", "height"})
            EXPECT_NEAR(b.value(side).toDouble(-1), rect.value(side).toDouble(), 0.01) << side;
        if (c.badge)
            EXPECT_EQ(b.value("badge").toString(), QString::fromUtf8(c.badge));
    }

    // Escape lets the selection go; a click inside the box keeps it.
    click(QStringLiteral("#pic"));
    click(QStringLiteral("#korvane-resize-box [data-korvane-handle=\"se\"]"));
    EXPECT_TRUE(box().value("shown").toBool());
    eval(QStringLiteral("document.body.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}))"));
    EXPECT_FALSE(box().value("shown").toBool());

    // A selected element taken out of the page takes the box with it.
    click(QStringLiteral("#card"), true);
    eval(QStringLiteral("document.getElementById('card').remove(); window.dispatchEvent(new Event('scroll'));"));
    EXPECT_FALSE(box().value("shown").toBool());
}

TEST_F(StudioEditingKitPage, DraggingAHandleResizes)
{
    open(document());
    startEditing();
    // #pic is a picture of 200 × 100, #chart one of 120 × 60, #card a block
    // of 300 × 150 (selected with Alt): pictures keep their proportions unless Shift is held,
    // blocks only while it is held; the larger movement leads at a corner.
    const struct {
        const char* element;
        const char* handle;
        int dx, dy;
        bool shift;
        int w, h;
    } cases[] = {
        {"#pic", "se", 40, 10, false, 240, 120},
        {"#pic", "se", 10, 40, false, 280, 140},
        {"#pic", "se", 40, 10, true, 240, 110},
        {"#pic", "nw", 20, 20, false, 180, 90},
        {"#pic", "e", 50, 30, false, 250, 125},
        {"#pic", "n", 7, -20, false, 240, 120},
        {"#pic", "sw", -31, 0, false, 231, 116},
        {"#pic", "w", 300, 0, false, 16, 16},
        {"#chart", "se", 40, 10, false, 160, 80}, // a chart (inline svg) is a picture too
        {"#card", "se", 40, 10, false, 340, 160},
        {"#card", "se", 40, 10, true, 340, 170},
        {"#card", "n", 0, -30, false, 300, 180},
        {"#card", "e", 25, 99, false, 325, 150},
        {"#card", "se", -500, -500, false, 16, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 by %3,%4%5")
                         .arg(c.element, c.handle)
                         .arg(c.dx)
                         .arg(c.dy)
                         .arg(c.shift ? " with Shift" : "")
                         .toStdString());
        const QString element = QString::fromUtf8(c.element);
        eval(QStringLiteral("var s = document.querySelector('%1').style; s.removeProperty('width'); s.removeProperty('height');")
                 .arg(element));
        click(element, element == QStringLiteral("#card"));
        const QJsonObject after = drag(element, QString::fromUtf8(c.handle), c.dx, c.dy, c.shift);
        EXPECT_EQ(after.value("w").toString(), QStringLiteral("%1px").arg(c.w));
        EXPECT_EQ(after.value("h").toString(), QStringLiteral("%1px").arg(c.h));
        EXPECT_EQ(after.value("wp").toString(), QStringLiteral("important"));
        EXPECT_EQ(after.value("hp").toString(), QStringLiteral("important"));
        // Letting go away from the handle keeps the selection.
        EXPECT_TRUE(after.value("shown").toBool());
    }

    // Without a selection a handle starts nothing; after leaving, moves do
    // nothing either.
    eval(QStringLiteral("var s = document.getElementById('pic').style; s.removeProperty('width'); s.removeProperty('height');"));
    eval(QStringLiteral("document.body.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}))"));
    EXPECT_EQ(drag(QStringLiteral("#pic"), QStringLiteral("se"), 40, 10, false).value("w").toString(), QString());
}

TEST_F(StudioEditingKitPage, TheReadBackPageKeepsTheNewSizeWithoutTheKit)
{
    open(document());
    startEditing();
    click(QStringLiteral("#pic"));
    drag(QStringLiteral("#pic"), QStringLiteral("se"), 40, 10, false);
    eval(QStringLiteral("document.getElementById('para').textContent = 'Typed in place.'"));

    const QString html = harvest();
    EXPECT_TRUE(html.startsWith(QStringLiteral("<!DOCTYPE html>\n")));
    EXPECT_TRUE(html.contains(QStringLiteral("width: 240px !important; height: 120px !important;"))) << qPrintable(html);
    EXPECT_TRUE(html.contains(QStringLiteral("Typed in place.")));
    EXPECT_FALSE(html.contains(QStringLiteral("korvane-resize-box")));
    EXPECT_FALSE(html.contains(QStringLiteral("data-korvane")));
    EXPECT_FALSE(html.contains(QStringLiteral("__korvane")));
    // The live page still is being edited.
    EXPECT_EQ(box().value("count").toInt(), 1);
    EXPECT_EQ(text(QStringLiteral("document.designMode")), QStringLiteral("on"));
}

TEST_F(StudioEditingKitPage, ADoubleClickOnAPictureAsksForItsReplacement)
{
    const QString png = home.root() + QStringLiteral("/in/new.png");
    QDir().mkpath(home.root() + QStringLiteral("/in"));
    QImage blue(6, 6, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(png));
    prompter.folder = png;
    open(document());

    // Not while editing is off.
    doubleClick(QStringLiteral("#third"));
    startEditing();
    // Not on text; then on the third picture (li1).
    doubleClick(QStringLiteral("#para"));
    doubleClick(QStringLiteral("#third"));
    ASSERT_TRUE(waitUntil([&] { return !prompter.asked.isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] {
        return text(QStringLiteral("document.getElementById('third').src")).startsWith(QStringLiteral("data:image/png"))
            && text(QStringLiteral("document.getElementById('third').src")) != redPicture();
    }));
    EXPECT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].title, QStringLiteral("Replace image"));
    EXPECT_EQ(text(QStringLiteral("document.getElementById('pic').src")), redPicture());

    // A picture put in after editing started is named on its double click.
    eval(QStringLiteral("var n = document.createElement('img'); n.id = 'late'; n.src = document.getElementById('pic').src;"
                        " document.body.appendChild(n);"));
    doubleClick(QStringLiteral("#late"));
    ASSERT_TRUE(waitUntil([&] { return prompter.asked.size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return text(QStringLiteral("document.getElementById('late').src")) != redPicture(); }));
    EXPECT_EQ(text(QStringLiteral("document.getElementById('late').dataset.korvaneId")), QStringLiteral("li2"));
}

TEST_F(StudioEditingKitPage, APageLoadedWhileEditingIsEditableOnceLoaded)
{
    open(document());
    startEditing();
    web.load(document().replace(QStringLiteral("Some words"), QStringLiteral("Other words")), {});
    waitForPage();
    ASSERT_TRUE(waitUntil([&] { return text(QStringLiteral("document.designMode")) == QStringLiteral("on"); }));
    EXPECT_EQ(text(QStringLiteral("document.getElementById('pic').dataset.korvaneId")), QStringLiteral("li0"));
    EXPECT_EQ(box().value("count").toInt(), 1);
    click(QStringLiteral("#pic"));
    EXPECT_TRUE(box().value("shown").toBool());
    // The kit's script is preview-only.
    EXPECT_FALSE(harvest().contains(QStringLiteral("__korvane")));

    // After editing, a reload of the page is plain again.
    web.setEditingActive(false);
    web.forgetLoaded();
    web.load(document(), {});
    waitForPage();
    EXPECT_EQ(text(QStringLiteral("document.designMode")), QStringLiteral("off"));
    EXPECT_EQ(box().value("count").toInt(), 0);
}

TEST_F(StudioEditingKitPage, SavedEditsBecomeAVersionAndDiscardedOnesLeaveThePage)
{
    st->pushVersion(document(), QStringLiteral("Built (v1)."));
    web.setStudio(st.get());
    waitForPage();

    // Save: the page is read while still edited, then editing ends and the
    // new version shows.
    st->beginEditing();
    startEditing();
    click(QStringLiteral("#card"), true);
    drag(QStringLiteral("#card"), QStringLiteral("e"), 20, 0, false);
    web.finishEditing();
    ASSERT_TRUE(waitUntil([&] { return st->versions().size() == 2; }));
    EXPECT_FALSE(st->editing());
    EXPECT_FALSE(web.editingActive());
    EXPECT_EQ(st->versionNotes().last(), QStringLiteral("Manual edits saved (v2)."));
    EXPECT_TRUE(st->html().contains(QStringLiteral("width: 320px !important; height: 150px !important;")));
    EXPECT_FALSE(st->html().contains(QStringLiteral("data-korvane")));
    waitForPage();
    ASSERT_TRUE(waitUntil([&] { return text(QStringLiteral("document.getElementById('card').style.width")) == "320px"; }));
    EXPECT_EQ(text(QStringLiteral("document.designMode")), QStringLiteral("off"));

    // Discard: what was typed leaves the page, no version is written.
    st->beginEditing();
    startEditing();
    eval(QStringLiteral("document.getElementById('para').textContent = 'Typed, then dropped.'"));
    const int before = pageLoads;
    st->discardEdits();
    web.setEditingActive(false); // as the screen's binding does
    ASSERT_TRUE(waitUntil([&] { return pageLoads > before; }));
    waitForPage();
    EXPECT_EQ(text(QStringLiteral("document.getElementById('para').textContent")), QStringLiteral("Some words to edit."));
    EXPECT_EQ(st->versions().size(), 2);
    EXPECT_EQ(text(QStringLiteral("document.designMode")), QStringLiteral("off"));
}
