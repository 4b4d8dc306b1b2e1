// What libgphoto2's camera detection reads of every driver's cameras, kept
// between detections. The drivers' own list (CameraAbilitiesList) takes
// 2.5 KB a camera model, 6.6 MB for the 2,600 models of libgphoto2 2.5,
// nearly all of it each model's driver file name and id, its serial speeds
// and other fields detection never looks at. Building that list opens every
// driver in turn, too slow to do for the minute's detection; this table
// keeps, for the models a USB device can be matched with, only the port bits,
// the USB numbers and the model name, in list order, and makes the list
// detection needs from them for the time of one detection. In that list a
// model is named by its number in the table (libgphoto2 changes a colon in a
// name it is given, and a session finds its driver by the name): model()
// gives the driver's own name for what detection found.
#pragma once

#include <gphoto2/gphoto2-abilities-list.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Devices {

class CameraDetectionTable {
public:
    // From the drivers' list as gp_abilities_list_load makes it.
    explicit CameraDetectionTable(CameraAbilitiesList* drivers);

    // A list holding the kept models, with what detection reads of each as
    // the drivers gave it and nothing else, each named by its number; freed
    // with gp_abilities_list_free when the deleter runs.
    struct ListFree {
        void operator()(CameraAbilitiesList* list) const { gp_abilities_list_free(list); }
    };
    std::unique_ptr<CameraAbilitiesList, ListFree> detectionList() const;

    // The drivers' name of the model detection gives as `listed` from
    // detectionList(); empty when it is none of them.
    std::string model(const char* listed) const;

    size_t count() const { return m_models.size(); }
    // The memory the table holds, reserved room included.
    size_t heldBytes() const;

    // Whether a driver's model can be found by detection on a USB port.
    static bool usbModel(const CameraAbilities& a);

private:
    struct Model {
        int port; // GPPortType bits
        int usbVendor, usbProduct, usbClass, usbSubclass, usbProtocol;
        uint32_t nameStart; // in m_names, up to the next model's start
    };
    std::vector<Model> m_models;
    std::string m_names;
};

} // namespace Devices
