#include "tests/support/QmlModule.h"

#include "Model/AppState/AppState.h"
#include "Model/Shell/Navigation.h"
#include "Model/Shell/ShellKit.h"
#include "tests/support/TempHome.h"

#include <QFile>
#include <QQmlEngine>
#include <QQuickView>
#include <QTest>
#include <gtest/gtest.h>

void useKorvaneModules(QQmlEngine& engine)
{
    if (!QFile::exists(QStringLiteral(":/Korvane/App/RedesignRoot.qml")))
        ADD_FAILURE() << "this test program is not linked with the Korvane QML modules";
    engine.addImportPath(QStringLiteral("qrc:/"));
    ShellQml::registerTypes(engine);
}

bool showKorvaneScene(QQuickView& view, const QString& folder, const char* qml)
{
    const QString scene = folder + QStringLiteral("/Scene.qml");
    if (!writeFile(scene, qml)) {
        ADD_FAILURE() << "cannot write " << scene.toStdString();
        return false;
    }
    useKorvaneModules(*view.engine());
    view.setSource(QUrl::fromLocalFile(scene));
    if (view.status() != QQuickView::Ready) {
        ADD_FAILURE() << view.errors().value(0).toString().toStdString();
        return false;
    }
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) {
        ADD_FAILURE() << "the scene's window did not come on screen";
        return false;
    }
    return true;
}

QUrl korvaneView(const QString& name)
{
    return QUrl(Navigation::viewUrl(name));
}

std::unique_ptr<QQuickView> showKorvaneView(const QString& name, AppState* appState, QSize size)
{
    auto view = std::make_unique<QQuickView>();
    useKorvaneModules(*view->engine());
    AppState::setQmlInstance(appState);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(size);
    view->setSource(korvaneView(name));
    if (view->status() != QQuickView::Ready) {
        ADD_FAILURE() << view->errors().value(0).toString().toStdString();
        return nullptr;
    }
    view->show();
    return view;
}
