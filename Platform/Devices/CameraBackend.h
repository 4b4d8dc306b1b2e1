// Cameras and phones connected to this computer, as media import sees them:
// which devices are there, and a session on one that lists its files and
// copies them out. GPhotoBackend (libgphoto2: PTP and MTP over USB) is the
// real one; the import logic only uses this interface.
#pragma once

#include <QList>
#include <QString>

#include <memory>

namespace Devices {

// One connected device. `id` stays the same while it stays connected.
struct DeviceInfo {
    QString id;
    QString name;  // what the device calls itself; may be empty
    QString model; // the libgphoto2 driver model, e.g. "Directory Browse"
    QString port;  // the libgphoto2 port path, e.g. "usb:001,005" or "disk:/path"
    bool operator==(const DeviceInfo&) const = default;
};

// One file on a device, as listed.
struct DeviceFile {
    QString folder;   // the device's folder, e.g. "/DCIM/100CANON"
    QString name;     // as the device reports it: untrusted
    qint64 size = 0;  // 0 when the device does not tell
    QString mimeType; // e.g. "image/jpeg"; empty when unknown
};

// An open connection to one device. Used from one thread at a time.
class CameraSession {
public:
    virtual ~CameraSession() = default;
    // Opens the session; empty on success, else why it failed.
    virtual QString open() = 0;
    // Every file on the device, folder by folder; `error` is set when the
    // listing failed.
    virtual QList<DeviceFile> listFiles(QString* error) = 0;
    // Copies one file into the already open file `fd`; empty on success,
    // else why it failed.
    virtual QString download(const DeviceFile& file, int fd) = 0;
    virtual void close() = 0;
};

class CameraBackend {
public:
    virtual ~CameraBackend() = default;
    // The devices connected now. Safe on any thread.
    virtual QList<DeviceInfo> detect() = 0;
    // A session on `device`, not yet opened.
    virtual std::unique_ptr<CameraSession> session(const DeviceInfo& device) = 0;
};

} // namespace Devices
