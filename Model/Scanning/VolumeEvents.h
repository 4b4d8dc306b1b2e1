// Notifications that a volume was mounted, unmounted or renamed, delivered on
// the main thread. The state object re-checks its sources and the external
// drives on each. The mount watcher (polling /proc/self/mountinfo) arrives
// with the sources feature; this default never reports anything.
#pragma once

#include "Model/AppState/NotBuilt.h"

#include <QObject>

class VolumeEvents : public QObject {
    Q_OBJECT
public:
    explicit VolumeEvents(QObject* parent = nullptr) : QObject(parent) {}

    // Starts watching; called once by the state object after it connected.
    virtual void start() { NotBuilt::note("VolumeEvents (mount watcher)"); }

signals:
    void didMount(const QString& path);
    void didUnmount(const QString& path);
    void didRenameVolume(const QString& path);
};
