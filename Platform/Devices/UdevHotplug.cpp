/*
 * Turns udev's USB events into the changed() signal. The constructor sets up the udev handle, the
 * monitor and the notifier in that order and returns early when a step fails, which leaves
 * m_notifier null and watching() false. Once the monitor's socket is readable, readEvents empties
 * the queue and emits at most once.
 */
#include "Platform/Devices/Hotplug.h"

#include "Platform/Log.h"

#include <QSocketNotifier>

#include <cstring>
#include <libudev.h>
#include <unistd.h>

namespace Devices {

UdevHotplug::UdevHotplug(QObject* parent) : Hotplug(parent)
{
    // Without the udev daemon (containers) a monitor opens but never hears
    // anything; its control socket tells whether it runs.
    if (::access("/run/udev/control", F_OK) != 0) {
        Log::write(QStringLiteral("Korvane: udev is not running; cameras are looked for once a minute"));
        return;
    }
    m_udev = udev_new();
    if (m_udev)
        m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    if (!m_monitor || udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "usb", "usb_device") < 0 ||
        udev_monitor_enable_receiving(m_monitor) < 0) {
        Log::write(QStringLiteral("Korvane: cannot watch USB devices through udev"));
        return;
    }
    m_notifier = new QSocketNotifier(udev_monitor_get_fd(m_monitor), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UdevHotplug::readEvents);
}

UdevHotplug::~UdevHotplug()
{
    // The notifier goes first because it watches a descriptor the monitor owns; left to QObject's
    // child cleanup, it would outlive that descriptor.
    delete m_notifier;
    if (m_monitor)
        udev_monitor_unref(m_monitor);
    if (m_udev)
        udev_unref(m_udev);
}

void UdevHotplug::readEvents()
{
    // Several events may be queued; one look covers them all.
    bool arrivedOrLeft = false;
    while (udev_device* device = udev_monitor_receive_device(m_monitor)) {
        const char* action = udev_device_get_action(device);
        // Other actions, such as "change", are taken off the queue without a signal.
        if (action && (std::strcmp(action, "add") == 0 || std::strcmp(action, "remove") == 0))
            arrivedOrLeft = true;
        udev_device_unref(device);
    }
    if (arrivedOrLeft)
        emit changed();
}

} // namespace Devices
