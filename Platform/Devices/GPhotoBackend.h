// Cameras and phones through libgphoto2: detection lists what is plugged in
// over USB (PTP, MTP); `fixed` devices are listed as well, which is how a
// folder is offered as a camera through libgphoto2's "Directory Browse"
// driver (a `disk:` port).
#pragma once

#include "Platform/Devices/CameraBackend.h"

namespace Devices {

class GPhotoBackend : public CameraBackend {
public:
    explicit GPhotoBackend(QList<DeviceInfo> fixed = {}, bool autodetect = true);

    QList<DeviceInfo> detect() override;
    std::unique_ptr<CameraSession> session(const DeviceInfo& device) override;

    // The folder `folder` as a camera named `name`.
    static DeviceInfo directoryCamera(const QString& folder, const QString& name);

private:
    QList<DeviceInfo> m_fixed;
    bool m_autodetect;
};

} // namespace Devices
