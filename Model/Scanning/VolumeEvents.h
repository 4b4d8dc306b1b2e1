// Notifications that a file system was mounted or unmounted, delivered on the
// main thread. The state object re-checks its sources and the external drives
// on each. Linux sends no such events to applications, so the mount table
// (/proc/self/mountinfo) is read every two seconds and compared with the last
// reading. A renamed volume shows up as an unmount and a mount; didRenameVolume
// is never sent here.
#pragma once

#include "Platform/MountTable.h"

#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>

class VolumeEvents : public QObject {
    Q_OBJECT
public:
    explicit VolumeEvents(QObject* parent = nullptr);

    static constexpr int pollMs = 2000;

    // Starts watching; called once by the state object after it connected.
    virtual void start();

    // Reads the mount table; tests replace it.
    std::function<QList<MountTable::Mount>()> readMounts = [] { return MountTable::current(); };

    // Compares the mount table with the last reading and reports the
    // differences (mounts first, in table order).
    void checkNow();

signals:
    void didMount(const QString& path);
    void didUnmount(const QString& path);
    void didRenameVolume(const QString& path);

private:
    QTimer m_timer;
    // Mount points now, each once.
    QStringList currentPoints() const;
    QStringList m_points;
    bool m_started = false;
};
