#include "tests/support/QmlModule.h"

#include "Model/AppState/AppState.h"
#include "Model/Shell/Navigation.h"
#include "Model/Shell/ShellKit.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickView>
#include <gtest/gtest.h>

QString writeKorvaneQmlModule(const QString& importDir)
{
    // The same modules the build makes: Theme/ is Korvane.Theme, each folder
    // of Screens/ is Korvane.<Folder>.
    const QString source = QStringLiteral(KORVANE_SOURCE_DIR);
    QList<QFileInfo> folders{QFileInfo(source + "/Theme")};
    folders += QDir(source + "/Screens").entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    const QString root = importDir + "/Korvane";
    for (const QFileInfo& folder : folders) {
        const QString module = root + "/" + folder.fileName();
        QDir().mkpath(module);
        QString qmldir = "module Korvane." + folder.fileName() + "\n";
        for (const QFileInfo& f : QDir(folder.filePath()).entryInfoList({"*.qml"}, QDir::Files, QDir::Name)) {
            QFile::copy(f.filePath(), module + "/" + f.fileName());
            qmldir += QStringLiteral("%1 1.0 %2\n").arg(f.baseName(), f.fileName());
        }
        writeFile(module + "/qmldir", qmldir.toUtf8());
    }
    // The root's screens and overlays come from these files too.
    Navigation::setModuleFolder(root);
    return root + "/App/RedesignRoot.qml";
}

QUrl korvaneView(const QString& name)
{
    return QUrl(Navigation::viewUrl(name));
}

std::unique_ptr<QQuickView> showKorvaneView(const QString& importDir, const QString& name, AppState* appState, QSize size)
{
    writeKorvaneQmlModule(importDir);
    auto view = std::make_unique<QQuickView>();
    view->engine()->addImportPath(importDir);
    ShellQml::registerTypes(*view->engine());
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
