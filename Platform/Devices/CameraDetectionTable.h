// What camera detection reads of every driver's cameras, kept between
// detections. The drivers' own list (CameraAbilitiesList) takes 2.5 KB a
// camera model, 6.6 MB for the 2,600 models of libgphoto2 2.5, nearly all of
// it each model's driver file name and id, its serial speeds and other fields
// detection never looks at; building it opens every driver in turn, too slow
// to do for the minute's detection. This table keeps, for the models a USB
// device can be matched with, only the port bits, the USB numbers and the
// model name, in the drivers' order, and detects with them the way
// gp_abilities_list_detect does with the whole list. (Making that list again
// from the table for each detection is no way round: the 6.6 MB it is made
// in stay in the application's heap.)
#pragma once

#include <gphoto2/gphoto2-abilities-list.h>
#include <gphoto2/gphoto2-list.h>
#include <gphoto2/gphoto2-port-info-list.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Devices {

class CameraDetectionTable {
public:
    // From the drivers' list as gp_abilities_list_load makes it.
    explicit CameraDetectionTable(CameraAbilitiesList* drivers);

    // The cameras on `ports` into `found` (model name, port path), as
    // gp_abilities_list_detect finds them with the drivers' list: on a USB
    // port the first model whose USB vendor and product, or else whose USB
    // class, a device on it has; a mounted folder with a DCIM folder as a
    // "Mass Storage Camera"; a PTP/IP address as a "PTP/IP Camera". A
    // gphoto2 error code when the ports could not be gone through.
    int detect(GPPortInfoList* ports, CameraList* found) const;

    // What the table keeps of a model.
    struct Model {
        int port; // GPPortType bits
        int usbVendor, usbProduct, usbClass, usbSubclass, usbProtocol;
        uint32_t nameStart; // in the names, up to the next model's start
    };
    const std::vector<Model>& models() const { return m_models; }
    std::string_view name(size_t model) const;

    // The memory the table holds, reserved room included.
    size_t heldBytes() const;

    // Whether a driver's model can be found by detection on a USB port.
    static bool usbModel(const CameraAbilities& a);

private:
    // The first model a device on the USB port `port` is; GP_ERROR_IO_USB_FIND
    // when none, another error when looking failed.
    int usbMatch(GPPort* port, size_t& model) const;

    std::vector<Model> m_models;
    std::string m_names;
};

} // namespace Devices
