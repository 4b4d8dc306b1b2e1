// The Korvane QML module from the source tree, written out as plain files
// (with a qmldir) under `importDir`/Korvane, so that a test engine can load
// the views without the application's compiled resources. The root view's
// screens and overlays are then looked up in that folder as well.
#pragma once

#include <QSize>
#include <QString>
#include <memory>

class AppState;
class QQuickView;

// Returns the path of RedesignRoot.qml inside the written module.
QString writeKorvaneQmlModule(const QString& importDir);

// Writes the module under `importDir` and shows its Redesign/<name>.qml
// filling a window of `size` over `appState`; null (and a test failure with
// the QML error) when the view does not load.
std::unique_ptr<QQuickView> showKorvaneView(const QString& importDir, const QString& name, AppState* appState,
                                            QSize size = {1200, 820});
