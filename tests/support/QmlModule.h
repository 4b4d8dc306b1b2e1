// The Korvane QML module from the source tree, written out as plain files
// (with a qmldir) under `importDir`/Korvane, so that a test engine can load
// the views without the application's compiled resources. The root view's
// screens and overlays are then looked up in that folder as well.
#pragma once

#include <QString>

// Returns the path of RedesignRoot.qml inside the written module.
QString writeKorvaneQmlModule(const QString& importDir);
