// Where the state object's delays and repeating timers come from. The default
// uses Qt timers on the main thread; tests inject a manual clock so that
// seconds-long delays (the 2.3-second toast, the 20-second schedule tick)
// run without waiting.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

class TimerSource {
public:
    // A running repeating timer; it stops when the handle is destroyed.
    class Handle {
    public:
        virtual ~Handle() = default;
    };

    virtual ~TimerSource() = default;

    // Runs `fn` on `context`'s thread once, `ms` milliseconds from now, unless
    // `context` has been destroyed by then.
    virtual void singleShot(int ms, QObject* context, std::function<void()> fn);

    // Runs `fn` every `ms` milliseconds on `context`'s thread until the handle
    // is destroyed or `context` is gone.
    virtual std::unique_ptr<Handle> repeating(int ms, QObject* context, std::function<void()> fn);
};

// A delay that starts over on every restart: the function given last runs
// once, `ms` after the last restart (a quiet period after typing). Restarting
// or destroying it drops the pending run.
class Debounce {
public:
    Debounce(TimerSource& timers, int ms) : m_timers(timers), m_ms(ms) {}

    void restart(std::function<void()> fn);
    void cancel() { m_pending.reset(); }

private:
    TimerSource& m_timers;
    int m_ms;
    // The pending run's context: a run whose context is gone never happens.
    std::unique_ptr<QObject> m_pending;
};
