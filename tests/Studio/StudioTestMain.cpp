// main() of the studio tests: a widgets application (the offscreen web pages
// are hidden web views) with the private page scheme registered first. Under
// the test command's private X display the pages get WebGL (xcb with Mesa's
// software GL); elsewhere they run on the offscreen platform without it.
#include "Platform/Web/OffscreenWeb.h"
#include "Platform/Web/WebEngineModule.h"

#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    OffscreenWeb::useTestDisplayForWebGL();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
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
