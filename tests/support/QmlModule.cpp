#include "tests/support/QmlModule.h"

#include "Model/AppState/AppState.h"
#include "Model/Shell/Navigation.h"
#include "Model/Shell/ShellKit.h"

#include <QFile>
#include <QQmlEngine>
#include <QQuickView>
#include <gtest/gtest.h>

void useKorvaneModules(QQmlEngine& engine)
{
    if (!QFile::exists(QStringLiteral(":/Korvane/App/RedesignRoot.qml")))
        ADD_FAILURE() << "this test program is not linked with the Korvane QML modules";
    engine.addImportPath(QStringLiteral("qrc:/"));
    ShellQml::registerTypes(engine);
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
