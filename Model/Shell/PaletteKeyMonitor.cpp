#include "Model/Shell/PaletteKeyMonitor.h"

#include "Model/AppState/AppState.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>

PaletteKeyMonitor::PaletteKeyMonitor(QObject* parent) : QObject(parent) {}

PaletteKeyMonitor::~PaletteKeyMonitor()
{
    if (m_installed && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

QObject* PaletteKeyMonitor::app() const { return m_app; }

void PaletteKeyMonitor::setApp(QObject* app)
{
    if (m_app == app)
        return;
    m_app = qobject_cast<AppState*>(app);
    emit appChanged();
}

void PaletteKeyMonitor::setActive(bool on)
{
    if (m_active == on)
        return;
    m_active = on;
    // At most one filter per monitor: installed once, removed once.
    if (auto* core = QCoreApplication::instance()) {
        if (on && !m_installed) {
            core->installEventFilter(this);
            m_installed = true;
        } else if (!on && m_installed) {
            core->removeEventFilter(this);
            m_installed = false;
        }
    }
    emit activeChanged();
}

void PaletteKeyMonitor::follow(QQuickItem* row) const
{
    if (!row || !QAccessible::isActive())
        return;
    QAccessibleEvent moved(row, QAccessible::Focus);
    QAccessible::updateAccessibility(&moved);
}

bool PaletteKeyMonitor::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_active || !m_app)
        return false;
    // The same key event reaches the filter once per receiver on its way up
    // (window, then item); only the window's delivery is judged, so one press
    // acts once.
    if (event->type() != QEvent::KeyPress || !watched->isWindowType())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    return m_app->palette()->paletteKey(key->key(), int(key->modifiers()));
}
