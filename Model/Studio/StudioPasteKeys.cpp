#include "Model/Studio/StudioPasteKeys.h"

#include <QKeyEvent>

namespace StudioPasteKeys {

bool isPasteChord(const QKeyEvent& event)
{
    return event.type() == QEvent::KeyPress && event.key() == Qt::Key_V
        && event.modifiers() == Qt::ControlModifier;
}

} // namespace StudioPasteKeys

StudioPasteFilter::StudioPasteFilter(std::function<bool()> paste, QObject* parent)
    : QObject(parent)
    , m_paste(std::move(paste))
{
}

bool StudioPasteFilter::eventFilter(QObject* watched, QEvent* event)
{
    // A key passes the filter once per object on its way (the window, then
    // the focused item): it is offered once, at the window.
    if (event->type() == QEvent::KeyPress && watched->isWindowType() && m_paste
        && StudioPasteKeys::isPasteChord(*static_cast<QKeyEvent*>(event)))
        return m_paste();
    return QObject::eventFilter(watched, event);
}
