/*
 * Condenses the drivers' camera list into a vector of USB numbers and one string of joined model
 * names, then matches ports against them. The constructor fills both together and nothing here
 * changes them later, so detect needs the drivers' list no more. detect walks the ports with a
 * single reused GPPort; usbMatch picks a model index for a USB port, and name turns that index
 * back into text.
 */
#include "Platform/Devices/CameraDetectionTable.h"

#include <gphoto2/gphoto2-port-result.h>
#include <gphoto2/gphoto2-port.h>
#include <gphoto2/gphoto2-result.h>

#include <cstring>
#include <memory>

#include <sys/stat.h>

namespace Devices {

namespace {

constexpr int kUsbPorts = GP_PORT_USB | GP_PORT_USB_SCSI | GP_PORT_USB_DISK_DIRECT;

struct PortFree {
    void operator()(GPPort* port) const { gp_port_free(port); }
};

} // namespace

bool CameraDetectionTable::usbModel(const CameraAbilities& a) { return (a.port & kUsbPorts) != 0; }

CameraDetectionTable::CameraDetectionTable(CameraAbilitiesList* drivers)
{
    const int n = drivers ? gp_abilities_list_count(drivers) : 0;
    auto a = std::make_unique<CameraAbilities>(); // 2.5 KB: not on the stack of a pool thread
    for (int i = 0; i < n; ++i) {
        if (gp_abilities_list_get_abilities(drivers, i, a.get()) < GP_OK || !usbModel(*a))
            continue;
        // nameStart is read before the name is appended, so it is where this name will begin: "AB"
        // then "CDE" get 0 and 2. The drivers' order has to be kept, since usbMatch stops at the
        // first match.
        m_models.push_back({int(a->port), a->usb_vendor, a->usb_product, a->usb_class, a->usb_subclass,
                            a->usb_protocol, uint32_t(m_names.size())});
        m_names.append(a->model, strnlen(a->model, sizeof a->model));
    }
    m_models.shrink_to_fit();
    m_names.shrink_to_fit();
}

std::string_view CameraDetectionTable::name(size_t model) const
{
    // Names have no separator, so one ends where the next begins and the last at the end of the
    // string. `model` must be a valid index.
    const size_t end = model + 1 < m_models.size() ? m_models[model + 1].nameStart : m_names.size();
    return std::string_view(m_names).substr(m_models[model].nameStart, end - m_models[model].nameStart);
}

int CameraDetectionTable::usbMatch(GPPort* port, size_t& model) const
{
    // Also the answer when the table is empty or no model shares a bit with the port's type.
    int result = GP_ERROR_IO_USB_FIND;
    for (size_t i = 0; i < m_models.size(); ++i) {
        const Model& m = m_models[i];
        if (!(m.port & port->type))
            continue;
        // By vendor and product first, then by class; a model's first look
        // that ends in anything but "not there" ends the search.
        if (m.usbVendor) {
            result = gp_port_usb_find_device(port, m.usbVendor, m.usbProduct);
            if (result == GP_OK)
                model = i;
            if (result != GP_ERROR_IO_USB_FIND)
                return result;
        }
        // Reached with a vendor set only if that look found nothing. `model` is written on GP_OK
        // alone, so callers check the result first.
        if (m.usbClass) {
            result = gp_port_usb_find_device_by_class(port, m.usbClass, m.usbSubclass, m.usbProtocol);
            if (result == GP_OK)
                model = i;
            if (result != GP_ERROR_IO_USB_FIND)
                return result;
        }
    }
    return result;
}

int CameraDetectionTable::detect(GPPortInfoList* ports, CameraList* found) const
{
    gp_list_reset(found);
    const int count = gp_port_info_list_count(ports);
    if (count < GP_OK)
        return count;
    GPPort* opened = nullptr;
    if (const int r = gp_port_new(&opened); r < GP_OK)
        return r;
    const std::unique_ptr<GPPort, PortFree> port(opened);
    for (int i = 0; i < count; ++i) {
        GPPortInfo info;
        if (const int r = gp_port_info_list_get_info(ports, i, &info); r < GP_OK)
            return r;
        // Gives the reused port the type that usbMatch tests, so it has to come before the match.
        if (const int r = gp_port_set_info(port.get(), info); r < GP_OK)
            return r;
        GPPortType type = GP_PORT_NONE;
        gp_port_info_get_type(info, &type);
        char* path = nullptr;
        if (gp_port_info_get_path(info, &path) < GP_OK || !path)
            continue;
        const char* colon = std::strchr(path, ':');
        if (type & kUsbPorts) {
            size_t model = 0;
            const int r = usbMatch(port.get(), model);
            // The name is copied to a std::string because the view has no terminating null. An
            // error here skips this port and the loop goes on.
            if (r == GP_OK)
                gp_list_append(found, std::string(name(model)).c_str(), path);
            else if (r < GP_OK)
                gp_port_set_error(port.get(), nullptr);
        } else if (type == GP_PORT_DISK) {
            // For "disk:/media/card" the folder is "/media/card", and "/media/card/DCIM" is looked
            // for.
            if (!colon)
                continue;
            struct stat st;
            const std::string folder(colon + 1);
            if (::stat((folder + "/DCIM").c_str(), &st) == 0 || ::stat((folder + "/dcim").c_str(), &st) == 0)
                gp_list_append(found, "Mass Storage Camera", path);
        } else if (type == GP_PORT_PTPIP) {
            // A path with nothing after the colon holds no address and is passed over.
            if (colon && colon[1] != '\0')
                gp_list_append(found, "PTP/IP Camera", path);
        }
    }
    return GP_OK;
}

size_t CameraDetectionTable::heldBytes() const { return m_models.capacity() * sizeof(Model) + m_names.capacity(); }

} // namespace Devices
