#include "Platform/TimerSource.h"

#include <QPointer>
#include <QTimer>

namespace {

class QtHandle : public TimerSource::Handle {
public:
    QtHandle(int ms, QObject* context, std::function<void()> fn) : m_timer(new QTimer(context))
    {
        m_timer->setInterval(ms);
        QObject::connect(m_timer, &QTimer::timeout, context, std::move(fn));
        m_timer->start();
    }
    ~QtHandle() override
    {
        if (m_timer) {
            m_timer->stop();
            m_timer->deleteLater();
        }
    }

private:
    QPointer<QTimer> m_timer;
};

} // namespace

void TimerSource::singleShot(int ms, QObject* context, std::function<void()> fn)
{
    QTimer::singleShot(ms, context, std::move(fn));
}

std::unique_ptr<TimerSource::Handle> TimerSource::repeating(int ms, QObject* context, std::function<void()> fn)
{
    return std::make_unique<QtHandle>(ms, context, std::move(fn));
}

void Debounce::restart(std::function<void()> fn)
{
    m_pending = std::make_unique<QObject>();
    m_timers.singleShot(m_ms, m_pending.get(), std::move(fn));
}
