#include "Model/Shell/LastInput.h"

#include "Model/Shell/AppEventFilter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace {

bool g_key = false;
unsigned g_presses = 0;

class Watcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // An event reaches the filter once for each receiver on its way (the
        // window, then its items): the window's delivery is the one read.
        if (!watched->isWindowType())
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            g_key = true;
            ++g_presses;
            emit LastInput::notifier()->keyPressed();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            g_key = false;
            ++g_presses;
            break;
        default:
            break;
        }
        return false;
    }
};

} // namespace

namespace LastInput {

void watch() { installAppEventFilterOnce<Watcher>(); }

bool wasKey() { return g_key; }

unsigned presses() { return g_presses; }

LastInputNotifier* notifier()
{
    static LastInputNotifier notifier;
    return &notifier;
}

} // namespace LastInput
