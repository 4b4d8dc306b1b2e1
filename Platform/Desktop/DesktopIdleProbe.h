// The desktop's idle time: the X11 screensaver extension's "ms since last
// input" when an X display answers (and the extension was built in), else
// logind's idle hint for this session over the system bus, else unknown.
// AppState's default probe; everything else comes from the base class.
#pragma once

#include "Platform/IdleProbe.h"

#include <QElapsedTimer>

#include <memory>
#include <mutex>

class DesktopIdleProbe : public IdleProbe {
public:
    DesktopIdleProbe();
    ~DesktopIdleProbe() override;

    std::optional<double> idleSeconds() const override;

private:
    struct X11;
    std::optional<double> x11IdleSeconds() const;
    std::optional<double> logindIdleSeconds() const;

    static constexpr qint64 kKeepAnswerMs = 1000;
    mutable std::mutex m_answerMutex;
    mutable QElapsedTimer m_answeredAt;
    mutable std::optional<double> m_answer;

    mutable std::mutex m_mutex;
    mutable std::unique_ptr<X11> m_x11;
    mutable bool m_x11Tried = false;
};
