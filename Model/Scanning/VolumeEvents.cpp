/*
 * Turns successive readings of the mount table into mount and unmount signals by comparing each
 * reading with the stored one.
 */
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
    // Taken before the timer runs, so file systems already mounted are not announced.
    m_points = currentPoints();
    m_timer.start();
}

QStringList VolumeEvents::currentPoints() const
{
    QStringList points;
    for (const MountTable::Mount& m : readMounts())
        if (!points.contains(m.mountPoint))
            points << m.mountPoint;
    return points;
}

void VolumeEvents::checkNow()
{
    const QStringList now = currentPoints();
    const QStringList before = m_points;
    // Stored before the signals go out, so a slot that calls checkNow again does not repeat them.
    m_points = now;
    for (const QString& p : now)
        if (!before.contains(p))
            emit didMount(p);
    for (const QString& p : before)
        if (!now.contains(p))
            emit didUnmount(p);
}
