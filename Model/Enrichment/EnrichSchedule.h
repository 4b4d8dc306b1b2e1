// When background enrichment may run: the saved schedule record, the nightly
// window, and the one rule every background pass asks before its work
// (AppStateSchedule.cpp feeds it the state object's flags and the probes).
#pragma once

#include <QJsonValue>

#include <optional>

namespace EnrichSchedule {

// The tick that starts and stops the passes.
inline constexpr int kTickMs = 20000;
// Seconds without input after which the user counts as away.
inline constexpr double kIdleThreshold = 300;

// The record under "korvane.enrichSchedule".
struct Record {
    bool enabled = false;
    int start = 1;
    int end = 5;
    bool idle = true;
};

// The record in `value`, key by key (a missing key or one of another type
// keeps its default); none when `value` is not an object. Hours are clamped
// to 0-23, so a hand-edited 25 cannot make a window that never closes.
std::optional<Record> parse(const QJsonValue& value);
int clampHour(qint64 hour);

// Whether `hour` lies in the window from `start` up to (not including) `end`;
// a window whose start is after its end crosses midnight; an empty window
// (start = end) holds no hour.
bool inWindow(int hour, int start, int end);

struct RuleInputs {
    bool scanning = false;
    bool paused = false;
    bool requireIdle = true;
    // Seconds since the last input; none when the desktop cannot say.
    std::optional<double> idleSeconds;
    bool scheduleEnabled = false;
    bool inScheduleWindow = false;
    bool backgroundEnrich = true;
};

// The rule, first deciding test wins: a scan runs, the user paused, the user
// is not idle long enough (when that is required; an unknown idle time does
// not hold work back), then the schedule window when a schedule is on, else
// the background switch.
bool allowed(const RuleInputs& in);

} // namespace EnrichSchedule
