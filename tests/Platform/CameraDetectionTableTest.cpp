// The table the minute's camera detection keeps gives libgphoto2's detection
// every USB camera model of the installed drivers with what it matches a
// device by, in the drivers' order, for a small part of the drivers' list.
#include "Platform/Devices/CameraDetectionTable.h"

#include <gphoto2/gphoto2-context.h>
#include <gphoto2/gphoto2-list.h>
#include <gphoto2/gphoto2-port-info-list.h>
#include <gphoto2/gphoto2-result.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using Devices::CameraDetectionTable;

namespace {

struct Drivers {
    CameraAbilitiesList* list = nullptr;
    GPContext* context = gp_context_new();
    Drivers()
    {
        gp_abilities_list_new(&list);
        loaded = gp_abilities_list_load(list, context) >= GP_OK;
    }
    ~Drivers()
    {
        gp_abilities_list_free(list);
        gp_context_unref(context);
    }
    bool loaded = false;
};

// The cameras libgphoto2's detection finds on this computer's ports with
// `list`, by the drivers' names (`table` names those of its list).
std::vector<std::pair<std::string, std::string>> detected(CameraAbilitiesList* list, GPContext* context,
                                                          const CameraDetectionTable* table = nullptr)
{
    std::vector<std::pair<std::string, std::string>> out;
    GPPortInfoList* ports = nullptr;
    CameraList* found = nullptr;
    gp_list_new(&found);
    if (gp_port_info_list_new(&ports) >= GP_OK && gp_port_info_list_load(ports) >= GP_OK
        && gp_abilities_list_detect(list, ports, found, context) >= GP_OK) {
        for (int i = 0; i < gp_list_count(found); ++i) {
            const char* name = nullptr;
            const char* value = nullptr;
            gp_list_get_name(found, i, &name);
            gp_list_get_value(found, i, &value);
            const std::string model = table ? table->model(name) : std::string();
            out.emplace_back(!model.empty() ? model : std::string(name ? name : ""), value ? value : "");
        }
    }
    if (ports)
        gp_port_info_list_free(ports);
    gp_list_free(found);
    return out;
}

} // namespace

TEST(CameraDetectionTable, GivesDetectionEveryUsbModelWithWhatItMatchesADeviceBy)
{
    Drivers drivers;
    ASSERT_TRUE(drivers.loaded) << "libgphoto2's camera drivers are not installed";
    const CameraDetectionTable table(drivers.list);
    const auto list = table.detectionList();
    ASSERT_TRUE(list);

    std::vector<CameraAbilities> usb;
    for (int i = 0; i < gp_abilities_list_count(drivers.list); ++i) {
        CameraAbilities a;
        ASSERT_GE(gp_abilities_list_get_abilities(drivers.list, i, &a), GP_OK);
        if (CameraDetectionTable::usbModel(a))
            usb.push_back(a);
    }
    ASSERT_GT(usb.size(), 100u);
    ASSERT_EQ(gp_abilities_list_count(list.get()), int(usb.size()));
    ASSERT_EQ(table.count(), usb.size());

    // What gp_abilities_list_detect reads of a model.
    const std::pair<const char*, int CameraAbilities::*> numbers[] = {
        {"usb_vendor", &CameraAbilities::usb_vendor},     {"usb_product", &CameraAbilities::usb_product},
        {"usb_class", &CameraAbilities::usb_class},       {"usb_subclass", &CameraAbilities::usb_subclass},
        {"usb_protocol", &CameraAbilities::usb_protocol},
    };
    size_t withClass = 0;
    for (size_t i = 0; i < usb.size(); ++i) {
        CameraAbilities kept;
        ASSERT_GE(gp_abilities_list_get_abilities(list.get(), int(i), &kept), GP_OK);
        EXPECT_EQ(table.model(kept.model), usb[i].model) << i;
        EXPECT_EQ(kept.port, usb[i].port) << usb[i].model;
        for (const auto& [name, field] : numbers)
            EXPECT_EQ(kept.*field, usb[i].*field) << usb[i].model << " " << name;
        withClass += usb[i].usb_class != 0;
    }
    EXPECT_GT(withClass, 0u); // the models found by their class (PTP, MTP) are among them

    // libgphoto2's detection over this computer's ports finds the same with either list.
    EXPECT_EQ(detected(list.get(), drivers.context, &table), detected(drivers.list, drivers.context));
    // A name that is no number of the table is none of its models.
    for (const char* other : {"", "Mass Storage Camera", "-1", "1x", "99999999"})
        EXPECT_EQ(table.model(other), "") << other;

    // Kept between detections: a small part of the drivers' list.
    EXPECT_LT(table.heldBytes(), size_t(gp_abilities_list_count(drivers.list)) * sizeof(CameraAbilities) / 10);
}
