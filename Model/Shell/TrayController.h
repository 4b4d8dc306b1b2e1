// The tray item and its floating quick-search panel. Clicking the item, or
// pressing the global shortcut, toggles a frameless, always-on-top panel
// centred on the screen under the pointer; each showing builds a new panel
// (TrayPanel.qml over a new QuickPanel), so it always starts empty. The panel
// hides when it loses the focus, unless one of its menus is open. The start-up
// creates exactly one controller in a normal, windowed start. The item's menu
// (a right click, or any click where the tray host shows menus) holds "Open
// Korvane", which brings the main window back after it was closed, and "Quit
// Korvane", which ends the application. Put away by Escape (or its own
// "close"), the panel gives the keys back to the window of the app that had
// them as it showed: that window is made active again, and a window whose
// keys were on nothing (the main window as it starts) has them on the first
// control of its screen, ringed.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QUrl>

#include <memory>
#include <optional>

class AppState;
class QQmlEngine;
class QQuickWindow;
class QMenu;
class QSystemTrayIcon;
class QWindow;
class QuickPanel;

class TrayController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool panelVisible READ panelVisible NOTIFY panelVisibleChanged)
public:
    static constexpr int panelWidth = 560;
    static constexpr int panelHeight = 440;
    // How long after the panel closed on losing its focus a toggle counts as
    // the press that took the focus, and opens nothing.
    static constexpr int focusLossGraceMs = 500;
    // How long after Escape put the panel away the window that had the keys
    // is waited for to be active again.
    static constexpr int keysBackMs = 2000;

    // Creates the tray item where the application has one (a QApplication).
    TrayController(AppState& state, QQmlEngine& engine,
                   QUrl panelView = QUrl(QStringLiteral("qrc:/Korvane/Palette/TrayPanel.qml")),
                   QObject* parent = nullptr);
    ~TrayController() override;

    // Hides a visible panel, else shows a new one; right after the panel
    // closed on losing its focus, does nothing (see toggle()).
    Q_INVOKABLE void toggle();
    void showPanel();
    Q_INVOKABLE void closePanel();
    // Hides the panel and brings the main window forward at Find.
    Q_INVOKABLE void openMainApp();

    bool panelVisible() const;
    QQuickWindow* panel() const;
    QuickPanel* search() const;
    bool hasTrayIcon() const { return m_icon != nullptr; }

    // Where a panel of `size` goes: centred on the first screen that holds
    // `cursor`, else on `fallback`; nothing when there is no screen at all.
    static std::optional<QPoint> panelOrigin(const QList<QRect>& screens, QPoint cursor,
                                             std::optional<QRect> fallback, QSize size);

signals:
    void panelVisibleChanged();

private:
    void panelFocusChanged();
    // Escape in the panel: it goes, and the keys go back (see above).
    void putAway();
    void giveKeysBack(QWindow* window);

    QPointer<AppState> m_state;
    QQmlEngine& m_engine;
    QUrl m_view;
    QSystemTrayIcon* m_icon = nullptr;
    std::unique_ptr<QMenu> m_menu;
    QPointer<QQuickWindow> m_panel;
    QPointer<QuickPanel> m_search;
    // The app's window that had the keys as the panel showed, if any.
    QPointer<QWindow> m_keysFrom;
    // Panels closed and waiting for their deferred deletion: made by an
    // engine the controller only borrows, none may outlive the controller.
    QList<QPointer<QQuickWindow>> m_closing;
    bool m_closedByFocusLoss = false;
    int m_focusLossGeneration = 0;
};
