// Sets the process's time zone for one test and puts the former one back.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

class PinnedTimeZone {
public:
    explicit PinnedTimeZone(const char* zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_was(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~PinnedTimeZone()
    {
        if (m_had)
            qputenv("TZ", m_was);
        else
            qunsetenv("TZ");
        tzset();
    }
    PinnedTimeZone(const PinnedTimeZone&) = delete;
    PinnedTimeZone& operator=(const PinnedTimeZone&) = delete;

private:
    bool m_had;
    QByteArray m_was;
};
