#include "Model/Shell/CursorBlink.h"

#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>

CursorBlink::CursorBlink(int restAfterMs, QObject* parent) : QObject(parent)
{
    m_flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    if (m_flashTime <= 0)
        return;
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(restAfterMs);
    connect(&m_quiet, &QTimer::timeout, this, &CursorBlink::rest);
    m_quiet.start();
    qApp->installEventFilter(this);
}

CursorBlink::~CursorBlink()
{
    if (m_flashTime <= 0)
        return;
    qApp->removeEventFilter(this);
    if (m_resting)
        QGuiApplication::styleHints()->setCursorFlashTime(m_flashTime);
}

void CursorBlink::rest()
{
    m_resting = true;
    // Text fields and editors follow the change at once: a flash time of 0
    // shows their cursor without blinking.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
}

bool CursorBlink::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
        break;
    default:
        return false;
    }
    // An event reaches the filter once for each receiver on its way (the
    // window, then its items): the window's delivery is the one counted.
    if (!watched->isWindowType())
        return false;
    m_quiet.start();
    if (m_resting) {
        m_resting = false;
        QGuiApplication::styleHints()->setCursorFlashTime(m_flashTime);
    }
    return false;
}
