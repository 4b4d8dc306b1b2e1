// The quick-search palette's key monitor: while it is active it sees every
// key press of the application, in any of its windows, before the focused
// item does, and hands it to PaletteState::paletteKey, which consumes Return,
// Enter, Escape, Up and Down and lets every other key through. The palette
// view holds one for as long as it is shown. As the keys stay in the field
// while the arrows choose a row, it also tells a screen reader which row that
// is (follow), so that the row is read out as the arrows reach it.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

class AppState;
class QQuickItem;

class PaletteKeyMonitor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
public:
    explicit PaletteKeyMonitor(QObject* parent = nullptr);
    ~PaletteKeyMonitor() override;

    QObject* app() const;
    void setApp(QObject* app);
    bool active() const { return m_active; }
    void setActive(bool on);
    // Tells a screen reader that its place is now `row`, the row the arrows
    // (or a refresh) chose, which reads as focused while the field keeps
    // the keys (Accessible.focused); nothing while no screen reader listens.
    Q_INVOKABLE void follow(QQuickItem* row) const;

signals:
    void appChanged();
    void activeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<AppState> m_app;
    bool m_active = false;
    bool m_installed = false;
};
