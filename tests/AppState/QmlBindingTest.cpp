// Screens bind to the state object as the singleton `AppState`: a QML
// item loads offscreen, follows property changes and calls back.
#include "AppStateFixture.h"
#include "Model/Shell/ShellKit.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

// Creates a small QML item from inline source, lets its bindings read the C++ state, then changes
// that state through its setters and checks that the bound properties moved along. The other
// direction comes last: functions of the item are invoked from C++, and their effect is read from
// the state and, for the screen, from the binding again. The state is handed over with
// setQmlInstance before the component is created, because creation already evaluates the bindings.
TEST_F(AppStateTest, AQmlViewFollowsTheStateAndCallsBack)
{
    AppState& st = start();
    QQmlEngine engine;
    ShellQml::registerTypes(engine);
    AppState::setQmlInstance(&st);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Korvane.Shell
        Item {
            property string screenName: AppState.shell.screen
            property var toast: AppState.shell.toastMsg
            property bool splash: AppState.shell.launching
            property real iconScale: AppState.shell.browseIconScale
            property var engines: AppState.enrichment.extractOptions.length
            property int jobs: AppState.enrichment.enrichQueue.count
            function typeInPalette(text) { AppState.palette.paletteQuery = text }
            function open(name) { AppState.shell.goScreen(name) }
        }
    )", QUrl("qrc:/test/Binding.qml"));
    // Declared after the engine and the component, so it is destroyed before them; a QML object
    // must not outlive its engine.
    std::unique_ptr<QObject> view(component.create());
    // A QML error such as a failed import leaves this null; the test then stops with the
    // component's message instead of dereferencing it.
    ASSERT_TRUE(view) << component.errorString().toStdString();

    EXPECT_EQ(view->property("screenName").toString(), "onboard");
    EXPECT_TRUE(view->property("toast").isNull());
    EXPECT_TRUE(view->property("splash").toBool());
    EXPECT_EQ(view->property("engines").toInt(), 5);
    EXPECT_EQ(view->property("jobs").toInt(), 0);
    st.enrichment()->setEnrichPaused(true); // queued, not run
    st.enrichment()->appendJob(EnrichJob{});
    EXPECT_EQ(view->property("jobs").toInt(), 1);

    st.shell()->goScreen(AppScreen::find);
    st.shell()->flashToast("Indexing stopped");
    st.shell()->finishLaunch();
    st.shell()->bumpIconScale(0.15);
    EXPECT_EQ(view->property("screenName").toString(), "find");
    EXPECT_EQ(view->property("toast").toString(), "Indexing stopped");
    EXPECT_FALSE(view->property("splash").toBool());
    EXPECT_NEAR(view->property("iconScale").toDouble(), 1.15, 1e-9);

    // An untyped QML function parameter is a QVariant to the meta-object system, so the argument
    // has to be passed as one for the call to find the function.
    QMetaObject::invokeMethod(view.get(), "typeInPalette", Q_ARG(QVariant, "tax"));
    EXPECT_EQ(st.palette()->paletteQuery(), "tax");
    QMetaObject::invokeMethod(view.get(), "open", Q_ARG(QVariant, "settings"));
    EXPECT_EQ(st.shell()->screen(), AppScreen::settings);
    EXPECT_EQ(view->property("screenName").toString(), "settings");
}
