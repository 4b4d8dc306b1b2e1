// Process entry of the Korvane desktop application. A normal start opens the
// one main window; `--scheduled-slack-sync` runs the due Slack syncs with no
// window (and needs no display) and quits. A launch while Korvane runs hands
// its links (korvane://…, --ask TEXT, --search TEXT) to the running instance
// and exits. `--version` prints the version.
#include "Model/AppState/AppState.h"
#include "Model/Shell/AppDelegate.h"
#include "Model/LoginItem/AutostartLoginItem.h"
#include "Model/Shell/AppIcon.h"
#include "Model/Shell/CursorBlink.h"
#include "Model/Shell/KorvaneIntents.h"
#include "Model/Shell/ShellKit.h"
#include "Model/Shell/StartupServices.h"
#include "Model/Shell/SystemAppearance.h"
#include "Model/Shell/TrayController.h"
#include "Model/Shell/WindowFit.h"
#include "Platform/Paths.h"
#include "Platform/ResourceBundle.h"
#include "Platform/SystemMemory.h"
#include "Platform/Desktop/SingleInstance.h"

#include "Platform/Web/OffscreenWeb.h"

#include <QApplication>
#include <QFile>
#include <QQuickWindow>
#include <QSystemTrayIcon>
#include <QThread>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QUrl>

#include <cstdio>
#include <utility>

int main(int argc, char* argv[])
{
    SystemMemory::keepFreedHeap();
    SystemMemory::shareThreadHeaps();
    SystemMemory::holdTextureAtlasSmall();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // `Korvane --version` answers without a display or a running instance.
    if (arguments.size() == 2 && arguments.at(1) == QLatin1String("--version")) {
        std::printf("Korvane %s\n", KORVANE_VERSION);
        return 0;
    }
    // The index, settings and caches describe the user's files: owner-only.
    Paths::makePrivateFolders();
    const bool headless = StartMode::isScheduledSlackLaunch(arguments);
    if (headless)
        qputenv("QT_QPA_PLATFORM", "offscreen"); // never needs a display

    // The studio's web pages (offscreen, and the live preview's QML web view)
    // load the web engine when first made; it needs this before the application.
    OffscreenWeb::prepare();
    // A QApplication: the tray item is a QSystemTrayIcon.
    QApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Korvane"));
    QGuiApplication::setApplicationVersion(QStringLiteral(KORVANE_VERSION));
    QGuiApplication::setOrganizationName(QStringLiteral("Korvane"));
    QGuiApplication::setDesktopFileName(QStringLiteral("korvane"));
    QGuiApplication::setQuitOnLastWindowClosed(!headless);
    if (!headless)
        QApplication::setWindowIcon(AppIcon::icon());

    // One running instance per user: a later launch forwards its links.
    const QStringList links = AppDelegate::linksIn(arguments) + KorvaneIntents::linksFromOptions(arguments);
    // A restart's new instance waits (at most 10 s) for the old one to quit
    // and free the socket, rather than handing its links to it.
    SingleInstance instance;
    if (!headless) {
        bool listening = instance.listen();
        const bool restarted = arguments.contains(ShellState::restartedArgument, Qt::CaseSensitive);
        for (int i = 0; !listening && restarted && i < 100; ++i) {
            QThread::msleep(100);
            listening = instance.listen();
        }
        // A plain relaunch (no links) brings the running window to the front.
        if (!listening && instance.forwardToRunning(links))
            return 0;
        // Two instances would write one database at once.
        if (!listening && instance.anotherInstanceRuns()) {
            std::fprintf(stderr, "Korvane is already running but did not answer; try again in a moment.\n");
            return 1;
        }
    }

    // From here on, a window in a headless run is a fault.
    StartMode::WindowWatch windows;
    if (headless)
        app.installEventFilter(&windows);

    AppServices services;
    services.loginItem = std::make_shared<AutostartLoginItem>();
    AppDelegate delegate(arguments, std::move(services));

    if (headless) {
        QObject::connect(&delegate, &AppDelegate::headlessRunFinished, &app,
                         [&windows] { QCoreApplication::exit(windows.windowCreated() ? 1 : 0); });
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
    // A focused field's cursor stops blinking once nobody types or clicks.
    CursorBlink cursorBlink;

    QQmlApplicationEngine engine;
    // The global shortcut is taken before the window is made, so a press in
    // the first moments after start is not lost: one that comes before the
    // tray's panel exists opens it as soon as the panel is made.
    std::unique_ptr<TrayController> tray;
    bool pressedBeforeTray = false;
    GlobalHotKey::shared().onPress = [&tray, &pressedBeforeTray] {
        if (tray)
            tray->toggle();
        else
            pressedBeforeTray = true;
    };
    delegate.state().hotkeys()->applyHotkey();
    engine.addImportPath(QStringLiteral("qrc:/"));
    ShellQml::registerTypes(engine);
    AppState::setQmlInstance(&delegate.state());
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app,
        [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Korvane/App/RedesignRoot.qml")));
    // On a screen smaller than the window's default size (1366 × 768), the
    // window fits the screen instead of running past its bottom edge.
    for (QObject* root : engine.rootObjects())
        WindowFit::fitToScreen(qobject_cast<QQuickWindow*>(root));

    // Links come to the front: the main window is raised.
    AppState& state = delegate.state();
    // A window that shows keeps its size and state (show() would take a
    // maximised one back to its normal size); a closed or minimised one
    // comes back as it was.
    QObject::connect(&state, &AppState::activateRequested, &app, [&engine] {
        for (QObject* root : engine.rootObjects())
            if (auto* window = qobject_cast<QQuickWindow*>(root)) {
                if (window->windowStates() & Qt::WindowMinimized)
                    window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
                if (!window->isVisible())
                    window->setVisible(true);
                window->raise();
                window->requestActivate();
            }
    });
    QObject::connect(&instance, &SingleInstance::linkReceived, state.links(), &IncomingLinks::handleIncomingLink);
    QObject::connect(&instance, &SingleInstance::activationRequested, &state, &AppState::activateRequested);

    // The tray item, and its panel for the global shortcut.
    delegate.menuBarInstaller = [&] {
        tray = std::make_unique<TrayController>(state, engine);
        // With an item in the tray, closing the window leaves Korvane
        // running there (its menu quits it); without one, closing quits.
        QGuiApplication::setQuitOnLastWindowClosed(!(tray->hasTrayIcon() && QSystemTrayIcon::isSystemTrayAvailable()));
        if (std::exchange(pressedBeforeTray, false))
            tray->toggle();
    };
    // The desktop entry with the "Ask Korvane" and "Search Korvane" actions
    // and the korvane: scheme. An install the desktop reads its entry from
    // (a package in /usr) is served by that one, and takes the links back
    // from a user's entry another copy wrote; any other copy (the build
    // tree, a prefix of the user's) writes the user's entry for itself and
    // registers the scheme's handler in that folder's MIME cache.
    if (KorvaneIntents::installedEntryServes(QCoreApplication::applicationDirPath(),
                                             KorvaneIntents::systemDataFolders(), KorvaneIntents::pathFolders())) {
        KorvaneIntents::removeUserEntry(KorvaneIntents::applicationsFolder());
    } else if (QFile entry(ResourceBundle::file(QStringLiteral("korvane.desktop")));
               entry.open(QIODevice::ReadOnly)) {
        const QString folder = KorvaneIntents::applicationsFolder();
        if (KorvaneIntents::installDesktopEntry(QString::fromUtf8(entry.readAll()), folder,
                                                QCoreApplication::applicationFilePath()))
            KorvaneIntents::registerSchemeHandler(folder);
    }

    delegate.applicationDidFinishLaunching();
    delegate.openURLs(links);
    const int code = app.exec();
    GlobalHotKey::shared().onPress = nullptr;
    return code;
}
