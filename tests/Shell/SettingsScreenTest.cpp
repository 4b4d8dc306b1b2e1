// The settings screen's global shortcut: the choices as this desktop names
// them, and a visible line when the chosen shortcut could not be had.
#include "Model/Models/Vesperin.h"
#include "tests/AppState/AppStateFixture.h"
#include "tests/support/QmlModule.h"
#include "tests/support/QuickItems.h"

#include <QQuickItem>
#include <QQuickView>

TEST_F(AppStateTest, SettingsSaysWhenTheShortcutCouldNotBeHad)
{
    AppState& st = start();
    bool refused = true;
    bool grabsOffered = true;
    st.registerHotkey = [&](GlobalHotKey::Choice) { return !refused; };
    st.hotkeysAvailable = [&] { return grabsOffered; };
    st.superSpaceTaken = [] { return false; };
    st.setHotkey(GlobalHotKey::Choice::optionSpace);

    const std::unique_ptr<QQuickView> shown = showKorvaneView("SettingsScreen", &st);
    ASSERT_TRUE(shown);
    QQuickView& view = *shown;

    QQuickItem* chosen = findItem(&view, "hotkey_optionSpace");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->property("title").toString(), "Ctrl+Alt+Space");
    EXPECT_FALSE(chosen->property("ghost").toBool()) << "the saved choice is highlighted";

    QQuickItem* line = findItem(&view, "hotkeyProblem");
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->isVisible());
    EXPECT_TRUE(line->property("text").toString().startsWith("Ctrl+Alt+Space is in use by another application"));

    grabsOffered = false;
    QMetaObject::invokeMethod(findItem(&view, "hotkey_commandSpace"), "clicked");
    EXPECT_EQ(settings().text(SettingsKeys::globalHotkey), QString("commandSpace"));
    EXPECT_TRUE(line->isVisible());
    EXPECT_TRUE(line->property("text").toString().startsWith("This desktop gives Korvane no global shortcut"));

    // The screen as a person sees it with the problem line showing: light and
    // dark, wide and narrow; the line stays inside the window.
    grabsOffered = true;
    QMetaObject::invokeMethod(findItem(&view, "hotkey_optionSpace"), "clicked");
    ASSERT_TRUE(line->isVisible());
    for (const QString appearance : {"light", "dark"}) {
        for (const auto& [size, width] : {std::pair{QStringLiteral("wide"), 1200}, {QStringLiteral("narrow"), 560}}) {
            SCOPED_TRACE((appearance + " " + size).toStdString());
            Vesperin::instance()->setAppearance(appearance);
            view.resize(width, 820);
            // The main window paints the page colour behind every screen.
            view.setColor(Vesperin::instance()->property("pageBg").value<QColor>());
            settleEvents(60);
            const QRectF shown = line->mapRectToScene(QRectF(0, 0, line->width(), line->height()));
            EXPECT_LE(shown.right(), view.width() + 0.5);
            EXPECT_GE(shown.left(), -0.5);
            keepShot(view.grabWindow(), "settings-shortcut-" + appearance + "-" + size);
        }
    }
    Vesperin::instance()->setAppearance("light");

    refused = false;
    QMetaObject::invokeMethod(findItem(&view, "hotkey_optionSpace"), "clicked");
    EXPECT_FALSE(line->isVisible());
}
