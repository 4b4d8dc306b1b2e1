// The Korvane QML modules from the source tree, written out as plain files
// (a folder with a qmldir per module) under `importDir`/Korvane, so that a
// test engine can load the views without the application's compiled
// resources. The root view's screens and overlays are then looked up in those
// folders as well.
#pragma once

#include <QSize>
#include <QString>
#include <QUrl>
#include <memory>

class AppState;
class QQuickView;

// Returns the path of the main window's RedesignRoot.qml inside them.
QString writeKorvaneQmlModule(const QString& importDir);

// The file of the view `name` in the modules last written, whichever module
// holds it; empty when none does.
QUrl korvaneView(const QString& name);

// Writes the modules under `importDir` and shows their view <name>
// filling a window of `size` over `appState`; null (and a test failure with
// the QML error) when the view does not load.
std::unique_ptr<QQuickView> showKorvaneView(const QString& importDir, const QString& name, AppState* appState,
                                            QSize size = {1200, 820});
