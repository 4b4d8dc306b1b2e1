#include "Model/Shell/TrayController.h"

#include "Model/AppState/AppState.h"
#include "Model/Shell/AppIcon.h"
#include "Model/Shell/QuickPanel.h"
#include "Platform/Desktop/ScreenCompositing.h"
#include "Platform/Log.h"
#include "Platform/Settings.h"
#include "Platform/TimerSource.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QSystemTrayIcon>

#include <memory>
#include <utility>

namespace {
const QString kPositionSeeded = QStringLiteral("korvane.menuBarPositionSeeded");
} // namespace

TrayController::TrayController(AppState& state, QQmlEngine& engine, QUrl panelView, QObject* parent)
    : QObject(parent), m_state(&state), m_engine(engine), m_view(std::move(panelView))
{
    // Tray hosts keep no position of ours to seed; the flag is still set so
    // the first start is told from later ones.
    Settings().setBool(kPositionSeeded, true);

    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    m_icon = new QSystemTrayIcon(this);
    // The application's icon: the window's own where one is set (its drawn
    // sizes are read once, and held once, for both); without the resource
    // folder (logged), the quick-search symbol keeps the item visible.
    QIcon icon = QGuiApplication::windowIcon();
    if (icon.isNull())
        icon = AppIcon::icon();
    if (icon.isNull()) {
        icon = QIcon(QStringLiteral(":/Korvane/symbols/scan-search.svg"));
        icon.setIsMask(true);
    }
    m_icon->setIcon(icon);
    m_icon->setToolTip(QStringLiteral("Korvane — quick search"));
    m_menu = std::make_unique<QMenu>();
    m_menu->setTitle(QStringLiteral("Korvane"));
    connect(m_menu->addAction(QStringLiteral("Open Korvane")), &QAction::triggered, this, [this] {
        closePanel();
        if (m_state)
            emit m_state->activateRequested();
    });
    m_menu->addSeparator();
    connect(m_menu->addAction(QStringLiteral("Quit Korvane")), &QAction::triggered, this, [this] {
        closePanel();
        if (m_state)
            m_state->shell()->quitKorvane();
    });
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            toggle();
    });
    m_icon->show();
}

TrayController::~TrayController()
{
    if (m_panel)
        delete m_panel.data();
    // A panel closed just before (its deletion still waiting for the event
    // loop) goes now too, while the engine that made it is there.
    for (const QPointer<QQuickWindow>& closed : std::exchange(m_closing, {}))
        delete closed.data();
    if (m_icon)
        m_icon->setContextMenu(nullptr);
}

QQuickWindow* TrayController::panel() const { return m_panel; }

QuickPanel* TrayController::search() const { return m_search; }

bool TrayController::panelVisible() const { return m_panel && m_panel->isVisible(); }

void TrayController::toggle()
{
    if (panelVisible()) {
        closePanel();
        return;
    }
    // The press that closes a panel can take its focus first: the global
    // shortcut's key grab, or a click on the tray item, deactivates the panel,
    // which then closes before the press itself arrives. That press meant
    // "close", so it opens nothing.
    if (m_closedByFocusLoss) {
        // The flag swallows one press: after a focus loss, a press 100 ms later does nothing, but
        // another at 200 ms opens the panel.
        m_closedByFocusLoss = false;
        return;
    }
    showPanel();
}

std::optional<QPoint> TrayController::panelOrigin(const QList<QRect>& screens, QPoint cursor,
                                                  std::optional<QRect> fallback, QSize size)
{
    std::optional<QRect> target;
    for (const QRect& s : screens)
        if (s.contains(cursor)) {
            target = s;
            break;
        }
    if (!target)
        target = fallback;
    if (!target)
        return std::nullopt;
    // QRect::center rounds down for even sizes, hence the + 1. On a 1920 by 1080 screen at 0,0 the
    // centre is 959,539, so a 560 by 440 panel goes to 680,320.
    return QPoint(target->center().x() + 1 - size.width() / 2, target->center().y() + 1 - size.height() / 2);
}

void TrayController::showPanel()
{
    if (!m_state)
        return;
    closePanel();
    m_closedByFocusLoss = false;
    m_keysFrom = QGuiApplication::focusWindow();
    auto* search = new QuickPanel(*m_state, m_state->services().timers, this);
    QQmlComponent component(&m_engine, m_view);
    QObject* made = component.createWithInitialProperties(
        {{QStringLiteral("search"), QVariant::fromValue<QObject*>(search)},
         {QStringLiteral("facts"), QVariant::fromValue<QObject*>(m_state->facts())},
         {QStringLiteral("composited"), screenComposites()}});
    auto* window = qobject_cast<QQuickWindow*>(made);
    if (!window) {
        Log::write(QStringLiteral("Korvane: the quick-search panel could not be created: ") + component.errorString());
        delete made;
        delete search;
        return;
    }
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    search->setParent(window);
    m_panel = window;
    m_search = search;
    connect(search, &QuickPanel::closeRequested, this, &TrayController::putAway);
    connect(search, &QuickPanel::openAppRequested, this, &TrayController::openMainApp);
    connect(window, &QWindow::activeChanged, this, &TrayController::panelFocusChanged);
    connect(window, &QWindow::visibleChanged, this, &TrayController::panelVisibleChanged);

    QList<QRect> screens;
    for (QScreen* s : QGuiApplication::screens())
        screens << s->geometry();
    std::optional<QRect> fallback;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        fallback = primary->geometry();
    const QSize size(panelWidth, panelHeight);
    window->resize(size);
    if (const auto origin = panelOrigin(screens, QCursor::pos(), fallback, size))
        window->setPosition(*origin);
    window->show();
    window->raise();
    window->requestActivate();
    emit panelVisibleChanged();
}

void TrayController::closePanel()
{
    if (!m_panel)
        return;
    QQuickWindow* window = m_panel;
    m_panel.clear();
    m_search.clear();
    window->disconnect(this);
    if (auto* search = window->findChild<QuickPanel*>())
        search->cancelReveal();
    window->hide();
    m_closing.removeAll(nullptr);
    m_closing.append(window);
    window->deleteLater();
    emit panelVisibleChanged();
}

void TrayController::putAway()
{
    QPointer<QWindow> back = m_keysFrom;
    m_keysFrom.clear();
    closePanel();
    if (back && back != m_panel && back->isVisible() && !(back->windowStates() & Qt::WindowMinimized))
        giveKeysBack(back);
}

void TrayController::giveKeysBack(QWindow* window)
{
    // (Judged once the window is active again: until then it reports no
    // control with the keys, whatever it will give them back to.)
    auto keysOnNothing = [window = QPointer<QWindow>(window)] {
        // The main window knows where keys on nothing go (as an overlay put
        // away with them on nothing does).
        if (window && window->isActive() && window->metaObject()->indexOfMethod("keysBack()") >= 0)
            QMetaObject::invokeMethod(window, "keysBack");
    };
    if (window->isActive()) {
        keysOnNothing();
        return;
    }
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(window, &QWindow::activeChanged, this, [window, once, keysOnNothing] {
        if (!window->isActive())
            return;
        disconnect(*once);
        QMetaObject::invokeMethod(window, keysOnNothing, Qt::QueuedConnection);
    });
    // A window the desktop does not make active soon is not waited for.
    const auto giveUp = [once] { disconnect(*once); };
    if (m_state && m_state->services().timers)
        m_state->services().timers->singleShot(keysBackMs, this, giveUp);
    else
        TimerSource().singleShot(keysBackMs, this, giveUp);
    window->requestActivate();
}

void TrayController::openMainApp()
{
    closePanel();
    if (!m_state)
        return;
    emit m_state->activateRequested();
    m_state->shell()->goScreen(AppScreen::find);
}

void TrayController::panelFocusChanged()
{
    if (!m_panel || m_panel->isActive())
        return;
    // Judged one turn later, when focus has settled: a menu of the panel
    // (a row's context menu) keeps it open.
    QPointer<QQuickWindow> panel = m_panel;
    QMetaObject::invokeMethod(
        this,
        [this, panel] {
            // The panel may have been closed, replaced or activated again before this queued call
            // runs; then there is nothing to close.
            if (!panel || panel != m_panel || panel->isActive())
                return;
            if (panel->property("menuOpen").toBool())
                return;
            closePanel();
            m_closedByFocusLoss = true;
            // Ties the timer to this loss. If a second loss comes 300 ms after the first, the
            // first timer fires at 500 ms, finds a newer generation and leaves the flag alone; the
            // second clears it at 800 ms.
            const int generation = ++m_focusLossGeneration;
            const auto forget = [this, generation] {
                if (generation == m_focusLossGeneration)
                    m_closedByFocusLoss = false;
            };
            if (m_state && m_state->services().timers)
                m_state->services().timers->singleShot(focusLossGraceMs, this, forget);
            else
                TimerSource().singleShot(focusLossGraceMs, this, forget);
        },
        Qt::QueuedConnection);
}
