// Collects every log line written while it lives.
#pragma once

#include "Platform/Log.h"

#include <QMutex>
#include <QStringList>

class LogCapture {
public:
    LogCapture()
    {
        m_previous = Log::setSink([this](const QString& line) {
            QMutexLocker lock(&m_mutex);
            m_lines << line;
        });
    }
    ~LogCapture() { Log::setSink(m_previous); }

    QStringList lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_lines;
    Log::Sink m_previous;
};
