#include "Model/Scanning/VolumeEvents.h"

VolumeEvents::VolumeEvents(QObject* parent) : QObject(parent)
{
    m_timer.setInterval(pollMs);
    connect(&m_timer, &QTimer::timeout, this, &VolumeEvents::checkNow);
}

void VolumeEvents::start()
{
    if (m_started)
        return;
    m_started = true;
    for (const MountTable::Mount& m : readMounts())
        if (!m_points.contains(m.mountPoint))
            m_points << m.mountPoint;
    m_timer.start();
}

void VolumeEvents::checkNow()
{
    QStringList now;
    for (const MountTable::Mount& m : readMounts())
        if (!now.contains(m.mountPoint))
            now << m.mountPoint;
    const QStringList before = m_points;
    m_points = now;
    for (const QString& p : now)
        if (!before.contains(p))
            emit didMount(p);
    for (const QString& p : before)
        if (!now.contains(p))
            emit didUnmount(p);
}
