#include "tests/support/QmlModule.h"

#include "Model/AppState/AppState.h"
#include "Model/Shell/Navigation.h"
#include "Model/Shell/ShellKit.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickView>
#include <gtest/gtest.h>

QString writeKorvaneQmlModule(const QString& importDir)
{
    const QString module = importDir + "/Korvane";
    QString qmldir = "module Korvane\n";
    for (const char* folder : {"Redesign", "Theme", "Screens", "AppIntents"}) {
        QDirIterator it(QStringLiteral(KORVANE_SOURCE_DIR) + "/" + folder, {"*.qml"}, QDir::Files);
        while (it.hasNext()) {
            const QFileInfo f(it.next());
            QDir().mkpath(module + "/" + folder);
            QFile::copy(f.filePath(), module + "/" + folder + "/" + f.fileName());
            qmldir += QStringLiteral("%1 1.0 %2/%3\n").arg(f.baseName(), folder, f.fileName());
        }
    }
    writeFile(module + "/qmldir", qmldir.toUtf8());
    // The root's screens and overlays come from these files too.
    Navigation::setModuleFolder(module);
    return module + "/Redesign/RedesignRoot.qml";
}

std::unique_ptr<QQuickView> showKorvaneView(const QString& importDir, const QString& name, AppState* appState, QSize size)
{
    const QString rootQml = writeKorvaneQmlModule(importDir);
    auto view = std::make_unique<QQuickView>();
    view->engine()->addImportPath(importDir);
    ShellQml::registerTypes(*view->engine());
    AppState::setQmlInstance(appState);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(size);
    view->setSource(QUrl::fromLocalFile(QFileInfo(rootQml).path() + "/" + name + ".qml"));
    if (view->status() != QQuickView::Ready) {
        ADD_FAILURE() << view->errors().value(0).toString().toStdString();
        return nullptr;
    }
    view->show();
    return view;
}
