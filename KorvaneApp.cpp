// Process entry of the Korvane desktop application. A normal start opens the
// one main window; `--scheduled-slack-sync` runs the due Slack syncs with no
// window (and needs no display) and quits.
#include "Model/AppState/AppState.h"
#include "Model/Shell/AppDelegate.h"
#include "Model/Shell/AutostartLoginItem.h"
#include "Model/Shell/ShellKit.h"
#include "Model/Shell/StartupServices.h"
#include "Model/Shell/SystemAppearance.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QUrl>

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const bool headless = StartMode::isScheduledSlackLaunch(arguments);
    if (headless)
        qputenv("QT_QPA_PLATFORM", "offscreen"); // never needs a display

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Korvane"));
    QGuiApplication::setOrganizationName(QStringLiteral("Korvane"));
    QGuiApplication::setDesktopFileName(QStringLiteral("korvane"));
    QGuiApplication::setQuitOnLastWindowClosed(!headless);

    AppServices services;
    services.loginItem = std::make_shared<AutostartLoginItem>();
    AppDelegate delegate(arguments, std::move(services));

    if (headless) {
        QObject::connect(&delegate, &AppDelegate::headlessRunFinished, &app, [] { QCoreApplication::exit(0); });
        delegate.applicationDidFinishLaunching();
        return app.exec();
    }

    ShellKit::instance()->setResourceProblems([] {
        QVariantList out;
        for (const ResourceCheck::Problem& p : ResourceCheck::run())
            out << QVariantMap{{QStringLiteral("feature"), p.feature}, {QStringLiteral("message"), p.message}};
        return out;
    }());
    SystemAppearance systemAppearance;
    systemAppearance.start();

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    ShellQml::registerTypes(engine);
    engine.rootContext()->setContextProperty(QStringLiteral("appState"), &delegate.state());
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app,
        [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Korvane/Redesign/RedesignRoot.qml")));
    delegate.applicationDidFinishLaunching();
    delegate.openURLs(AppDelegate::linksIn(arguments));
    return app.exec();
}
