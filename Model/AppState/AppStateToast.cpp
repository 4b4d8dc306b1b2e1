// Toasts: the one-line messages over the main window, and the result line of
// an allow-list import from a link.
#include "Model/AppState/AppState.h"

void AppState::flashToast(const QString& message)
{
    setToastMsg(message);
    // A newer, different message keeps its own 2.3 seconds: only the text
    // this call set is cleared.
    m_services.timers->singleShot(2300, this, [this, message] {
        if (m_toastMsg && *m_toastMsg == message)
            setToastMsg(std::nullopt);
    });
}

void AppState::clearToastSoon()
{
    // Like the toast, a newer line is left to its own timer, so every line
    // stays for its full 6 seconds.
    const OptText line = m_finderToast;
    m_services.timers->singleShot(6000, this, [this, line] {
        if (m_finderToast == line)
            setFinderToast(std::nullopt);
    });
}
