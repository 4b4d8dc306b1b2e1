// What every journey does around its own steps, written once: the
// application speaks to the accessibility bus, starts as shipped on the
// journey's home with its settings file, and shows its home screen; at the
// end only its window is on the screen, it ends when the desktop asks and
// its log holds no QML problem.
#pragma once

#include "tests/Journeys/JourneyDesktop.h"

#include <QByteArray>

#include <gtest/gtest.h>

// Words of the home screen, read once it is drawn.
inline constexpr const char* kJourneyHomeText = "organize, and build with your files";

// While this lives, Korvane started from here joins the accessibility bus
// (as it does in a screen reader's session). Made before the desktop starts.
class AccessibleSession {
public:
    AccessibleSession();
    ~AccessibleSession();
    AccessibleSession(const AccessibleSession&) = delete;
    AccessibleSession& operator=(const AccessibleSession&) = delete;
};

// Writes `settings` (the settings file's JSON) into the desktop's home,
// starts Korvane and waits until its home screen is drawn.
::testing::AssertionResult startOnHome(JourneyDesktop& desktop, KorvaneRun& app, const QByteArray& settings);
// Only Korvane's own window on the screen; it ends on SIGTERM; no QML
// problem in its log.
::testing::AssertionResult endsClean(JourneyDesktop& desktop, KorvaneRun& app);
