#include "Platform/Devices/CameraDetectionTable.h"

#include <gphoto2/gphoto2-port-info-list.h>
#include <gphoto2/gphoto2-result.h>

#include <charconv>
#include <cstdio>
#include <cstring>

namespace Devices {

bool CameraDetectionTable::usbModel(const CameraAbilities& a)
{
    return (a.port & (GP_PORT_USB | GP_PORT_USB_SCSI | GP_PORT_USB_DISK_DIRECT)) != 0;
}

CameraDetectionTable::CameraDetectionTable(CameraAbilitiesList* drivers)
{
    const int n = drivers ? gp_abilities_list_count(drivers) : 0;
    for (int i = 0; i < n; ++i) {
        CameraAbilities a;
        if (gp_abilities_list_get_abilities(drivers, i, &a) < GP_OK || !usbModel(a))
            continue;
        m_models.push_back({int(a.port), a.usb_vendor, a.usb_product, a.usb_class, a.usb_subclass, a.usb_protocol,
                            uint32_t(m_names.size())});
        m_names.append(a.model, strnlen(a.model, sizeof a.model));
    }
    m_models.shrink_to_fit();
    m_names.shrink_to_fit();
}

std::unique_ptr<CameraAbilitiesList, CameraDetectionTable::ListFree> CameraDetectionTable::detectionList() const
{
    CameraAbilitiesList* list = nullptr;
    if (gp_abilities_list_new(&list) < GP_OK)
        return nullptr;
    std::unique_ptr<CameraAbilitiesList, ListFree> out(list);
    // One model at a time: the whole struct is 2.5 KB.
    auto a = std::make_unique<CameraAbilities>();
    for (size_t i = 0; i < m_models.size(); ++i) {
        const Model& m = m_models[i];
        std::memset(a.get(), 0, sizeof(CameraAbilities));
        std::snprintf(a->model, sizeof a->model, "%zu", i);
        a->port = GPPortType(m.port);
        a->usb_vendor = m.usbVendor;
        a->usb_product = m.usbProduct;
        a->usb_class = m.usbClass;
        a->usb_subclass = m.usbSubclass;
        a->usb_protocol = m.usbProtocol;
        if (gp_abilities_list_append(list, *a) < GP_OK)
            return nullptr;
    }
    return out;
}

std::string CameraDetectionTable::model(const char* listed) const
{
    if (!listed || !*listed)
        return {};
    size_t i = 0;
    const char* end = listed + std::strlen(listed);
    const auto [at, error] = std::from_chars(listed, end, i);
    if (error != std::errc() || at != end || i >= m_models.size())
        return {};
    const size_t stop = i + 1 < m_models.size() ? m_models[i + 1].nameStart : m_names.size();
    return m_names.substr(m_models[i].nameStart, stop - m_models[i].nameStart);
}

size_t CameraDetectionTable::heldBytes() const
{
    return m_models.capacity() * sizeof(Model) + m_names.capacity();
}

} // namespace Devices
