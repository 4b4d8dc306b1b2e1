// The rule that lets background enrichment run, the optional nightly window,
// the idle rule and the 20-second tick that starts and stops the passes.
#include "Model/Enrichment/EnrichmentState.h"

#include "Model/Enrichment/EnrichSchedule.h"
#include "Platform/IdleProbe.h"
#include "Model/Models/SettingsKeys.h"
#include "Platform/Settings.h"

#include <QPointer>

// Gathers the scan, pause, idle, window and switch states into one yes or no, which
// enrichmentAllowedNow computes afresh on every call. scheduleTick acts on that answer: it stops
// passes that are no longer allowed, starts them when the queue is idle, and gives a waiting queue
// another push. The idle time and memory figures come from an optional probe, and without one they
// stay unknown.
std::optional<double> EnrichmentState::userIdleSeconds() const
{
    return m_services.idleProbe ? m_services.idleProbe->idleSeconds() : std::nullopt;
}

bool EnrichmentState::scanning() const { return m_services.scanning && m_services.scanning(); }

bool EnrichmentState::enrichmentAllowedNow() const
{
    EnrichSchedule::RuleInputs in;
    in.scanning = scanning();
    in.paused = enrichPaused();
    in.requireIdle = requireIdle();
    // Asked afresh each time: the passes check the rule before every file.
    if (in.requireIdle)
        in.idleSeconds = userIdleSeconds();
    in.scheduleEnabled = scheduleEnabled();
    in.inScheduleWindow = in.scheduleEnabled && inScheduleWindow(m_context.now());
    in.backgroundEnrich = backgroundEnrich();
    return EnrichSchedule::allowed(in);
}

// Compares whole hours, so 22:59 is judged as 22.
bool EnrichmentState::inScheduleWindow(const QDateTime& date) const
{
    return EnrichSchedule::inWindow(date.time().hour(), int(scheduleStart()), int(scheduleEnd()));
}

void EnrichmentState::loadSchedule()
{
    const std::optional<EnrichSchedule::Record> r =
        EnrichSchedule::parse(m_context.settings->object(SettingsKeys::enrichSchedule));
    // A record that is missing or cannot be parsed leaves the current schedule values as they are.
    if (!r)
        return;
    setScheduleEnabled(r->enabled);
    setScheduleStart(r->start);
    setScheduleEnd(r->end);
    setScheduleRequireIdle(r->idle);
}

void EnrichmentState::startScheduleTimer()
{
    scheduleTimer.reset();
    QPointer<EnrichmentState> self(this);
    scheduleTimer = m_context.timers->repeating(EnrichSchedule::kTickMs, this, [self] {
        if (self)
            self->scheduleTick();
    });
}

void EnrichmentState::sampleMemory()
{
    if (!m_services.idleProbe)
        return;
    if (const std::optional<qint64> bytes = m_services.idleProbe->processMemoryBytes())
        setAppMemoryBytes(*bytes);
}

void EnrichmentState::scheduleTick()
{
    if (m_memoryWatchers > 0)
        sampleMemory();
    const bool allowed = enrichmentAllowedNow();
    setScheduleActiveNow(scheduleEnabled() && allowed);

    // A background pass starts just when the queue has neither a running nor a waiting job, so the
    // user's requests go first.
    if (!allowed && bgRunning())
        stopBackgroundEnrich();
    else if (allowed && !bgRunning() && !enrichRunning() && !hasDrainableJob())
        startBackgroundEnrichIfChanged();

    if (!enrichPaused() && !enrichRunning() && hasDrainableJob())
        ensureDrain();

    if (vlmAutoDescribe() && !lowMemoryMode()) {
        if (!allowed && vlmPassRunning()) {
            // Moving the token on makes the pass under way stale; clearing the flag alone would
            // not tell it.
            ++vlmPassToken;
            setVlmPassRunning(false);
        } else if (allowed && !vlmPassRunning()) {
            startVLMDeepPass();
        }
    }
    Q_EMIT ticked();
}

bool EnrichmentState::enrichIdleWaiting() const
{
    if (!backgroundEnrich() || !requireIdle() || scanning() || bgRunning() || enrichRunning())
        return false;
    const std::optional<double> idle = userIdleSeconds();
    // An unknown idle time counts as not waiting, so the screen does not blame the user's activity
    // without a measurement.
    return idle && *idle < EnrichSchedule::kIdleThreshold;
}

void EnrichmentState::setRequireIdle(bool on)
{
    // Published before the tick, which reads the new value and applies it at once instead of at
    // the next interval.
    publishRequireIdle(on);
    m_context.settings->setBool(SettingsKeys::requireIdle, on);
    scheduleTick();
    m_context.flashToast(on ? QStringLiteral("Will pause when you're using your computer")
                            : QStringLiteral("Will run regardless of activity"));
}
