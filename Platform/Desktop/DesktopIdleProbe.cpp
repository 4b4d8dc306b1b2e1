#include "Platform/Desktop/DesktopIdleProbe.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDateTime>
#include <QVariant>

#include <algorithm>

#ifdef KORVANE_HAVE_XCB_SCREENSAVER
#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <cstdlib>
#endif

struct DesktopIdleProbe::X11 {
#ifdef KORVANE_HAVE_XCB_SCREENSAVER
    xcb_connection_t* conn = nullptr;
    xcb_window_t root = 0;
    ~X11()
    {
        if (conn)
            xcb_disconnect(conn);
    }
#endif
};

DesktopIdleProbe::DesktopIdleProbe() = default;
DesktopIdleProbe::~DesktopIdleProbe() = default;

std::optional<double> DesktopIdleProbe::idleSeconds() const
{
    // The background passes ask before every file. The answer is kept for a
    // second: the idle rule is about minutes, and each question is a round
    // trip to the X server (or a call over the system bus).
    {
        std::lock_guard<std::mutex> lock(m_answerMutex);
        if (m_answeredAt.isValid() && m_answeredAt.elapsed() < kKeepAnswerMs)
            return m_answer;
    }
    std::optional<double> answer = x11IdleSeconds();
    if (!answer)
        answer = logindIdleSeconds();
    std::lock_guard<std::mutex> lock(m_answerMutex);
    m_answer = answer;
    m_answeredAt.start();
    return answer;
}

std::optional<double> DesktopIdleProbe::x11IdleSeconds() const
{
#ifdef KORVANE_HAVE_XCB_SCREENSAVER
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_x11Tried) {
        m_x11Tried = true;
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            return std::nullopt;
        int screenIndex = 0;
        xcb_connection_t* conn = xcb_connect(display, &screenIndex);
        if (xcb_connection_has_error(conn)) {
            xcb_disconnect(conn);
            return std::nullopt;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
        for (int i = 0; i < screenIndex && it.rem; ++i)
            xcb_screen_next(&it);
        if (!it.rem) {
            xcb_disconnect(conn);
            return std::nullopt;
        }
        m_x11 = std::make_unique<X11>();
        m_x11->conn = conn;
        m_x11->root = it.data->root;
    }
    if (!m_x11 || xcb_connection_has_error(m_x11->conn))
        return std::nullopt;
    xcb_screensaver_query_info_reply_t* reply = xcb_screensaver_query_info_reply(
        m_x11->conn, xcb_screensaver_query_info(m_x11->conn, m_x11->root), nullptr);
    if (!reply)
        return std::nullopt;
    const double seconds = double(reply->ms_since_user_input) / 1000.0;
    free(reply);
    return seconds;
#else
    return std::nullopt;
#endif
}

// logind marks a session idle once the desktop says so; IdleSinceHint is the
// wall-clock time (microseconds) it became idle. An active session is 0 s idle.
std::optional<double> DesktopIdleProbe::logindIdleSeconds() const
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return std::nullopt;
    const QString service = QStringLiteral("org.freedesktop.login1");
    const QString props = QStringLiteral("org.freedesktop.DBus.Properties");
    const QString session = QStringLiteral("org.freedesktop.login1.Session");
    QDBusInterface p(service, QStringLiteral("/org/freedesktop/login1/session/auto"), props, bus);
    if (!p.isValid())
        return std::nullopt;
    p.setTimeout(500);
    const QDBusReply<QDBusVariant> hint = p.call(QStringLiteral("Get"), session, QStringLiteral("IdleHint"));
    if (!hint.isValid())
        return std::nullopt;
    if (!hint.value().variant().toBool())
        return 0.0;
    const QDBusReply<QDBusVariant> since = p.call(QStringLiteral("Get"), session, QStringLiteral("IdleSinceHint"));
    if (!since.isValid())
        return std::nullopt;
    const qint64 sinceUs = since.value().variant().toLongLong();
    if (sinceUs <= 0)
        return std::nullopt;
    const qint64 nowUs = QDateTime::currentMSecsSinceEpoch() * 1000;
    return std::max(0.0, double(nowUs - sinceUs) / 1e6);
}
