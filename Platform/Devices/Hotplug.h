// When USB devices arrive and leave. Asking libgphoto2 which cameras are
// connected loads all its port modules each time, so the device list is
// refreshed on these events instead of on a short timer.
#pragma once

#include <QObject>

struct udev;
struct udev_monitor;
class QSocketNotifier;

namespace Devices {

class Hotplug : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // False when no events can be had (no udev daemon, as in most
    // containers); the watcher then looks for devices now and then instead.
    virtual bool watching() const = 0;

signals:
    // A USB device was plugged in or removed.
    void changed();
};

// USB hot-plug through libudev: a monitor on the "usb" subsystem that hears
// whole devices (not each interface) once udev's rules have run, so the
// device is ready to be opened; its socket is read on the main thread.
class UdevHotplug : public Hotplug {
    Q_OBJECT
public:
    explicit UdevHotplug(QObject* parent = nullptr);
    ~UdevHotplug() override;
    bool watching() const override { return m_notifier != nullptr; }

private:
    void readEvents();

    struct udev* m_udev = nullptr;
    struct udev_monitor* m_monitor = nullptr;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace Devices
