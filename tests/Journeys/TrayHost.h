// A panel with a system tray on a journey's display (trayer along the top
// edge), there before Korvane starts, as a desktop session has it.
#pragma once

#include "tests/Journeys/JourneyDesktop.h"

#include <QProcess>
#include <QRect>
#include <QString>

#include <optional>

class TrayHost {
public:
    explicit TrayHost(const JourneyDesktop& desktop) : m_desktop(desktop) {}
    ~TrayHost();
    TrayHost(const TrayHost&) = delete;
    TrayHost& operator=(const TrayHost&) = delete;

    // Starts the panel and waits until it shows. A panel that has not shown
    // after half the wait is started once more; false, with `why` (the
    // panel's own output and the display's windows), when neither showed.
    bool start(QString* why);
    // The panel's window (its class is "trayer"), while it shows.
    std::optional<QString> window() const;
    // Where on the screen Korvane's icon lies once it is docked in the panel
    // `host`: a viewable window of Korvane's class among its descendants.
    std::optional<QRect> dockedIcon(const QString& host) const;

private:
    void stop();

    const JourneyDesktop& m_desktop;
    QProcess m_process;
};
