// The Korvane QML modules as the application ships them: the screen tests'
// programs link the same module libraries as the Korvane executable (their
// compiled QML and qmldir under qrc:/Korvane/<Module>/), and an engine set up
// here finds them the way the application's engine does, through the import
// path qrc:/. No test loads a copy of the source files.
#pragma once

#include <QSize>
#include <QString>
#include <QUrl>
#include <memory>

class AppState;
class QQmlEngine;
class QQuickView;

// Sets `engine` up as the application sets its own: the import path qrc:/
// and Korvane.Shell's types. A test failure when this program was built
// without the modules (tests/CMakeLists.txt lists the programs that link them).
void useKorvaneModules(QQmlEngine& engine);

// Writes `qml` into `folder` as Scene.qml and shows it in `view`, its
// imports found as the application finds them, once the window is on
// screen; false (and a test failure saying why) when it does not load.
bool showKorvaneScene(QQuickView& view, const QString& folder, const char* qml);

// The compiled file of the view `name` (qrc:/Korvane/<Module>/<name>.qml),
// whichever module holds it; empty when none does.
QUrl korvaneView(const QString& name);

// Shows the view <name> filling a window of `size` over `appState`; null (and
// a test failure with the QML error) when the view does not load.
std::unique_ptr<QQuickView> showKorvaneView(const QString& name, AppState* appState, QSize size = {1200, 820});
