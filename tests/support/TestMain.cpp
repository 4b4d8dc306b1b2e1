// main() of every test program: a Qt application (offscreen unless a display
// platform was chosen) so tests can use Qt's event loop, timers and images.
// A widgets application with the private page scheme registered, so tests
// can also load offscreen web pages (without WebGL on the offscreen platform).
#include "Platform/Web/OffscreenWeb.h"
#include "Platform/Web/WebEngineModule.h"

#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    OffscreenWeb::prepare();
    // Tests make web profiles of their own, which must come after the private
    // scheme: the web module (which registers it) is loaded first here.
    WebEngineModule::functions();
    // The studio's live preview is a QML web view.
    QtWebEngineQuick::initialize();
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
