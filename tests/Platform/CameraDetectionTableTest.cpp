// The table the minute's camera detection keeps holds every USB camera model
// of the installed drivers with what detection matches a device by, in the
// drivers' order, for a small fraction of the drivers' list, and detects what
// libgphoto2's own detection finds with the whole list.
#include "Platform/Devices/CameraDetectionTable.h"
#include "Platform/Devices/GPhotoBackend.h"
#include "Platform/SystemMemory.h"

#include <gphoto2/gphoto2-context.h>
#include <gphoto2/gphoto2-list.h>
#include <gphoto2/gphoto2-port-info-list.h>
#include <gphoto2/gphoto2-result.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using Devices::CameraDetectionTable;

namespace {

struct Drivers {
    CameraAbilitiesList* list = nullptr;
    GPContext* context = gp_context_new();
    bool loaded = false;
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
};

using Found = std::vector<std::pair<std::string, std::string>>;

using Detect = std::function<int(GPPortInfoList*, CameraList*)>;

// What a detection over `ports` finds (model, port path).
Found detectedOn(GPPortInfoList* ports, const Detect& detect)
{
    Found out;
    CameraList* found = nullptr;
    gp_list_new(&found);
    if (detect(ports, found) >= GP_OK) {
        for (int i = 0; i < gp_list_count(found); ++i) {
            const char* name = nullptr;
            const char* value = nullptr;
            gp_list_get_name(found, i, &name);
            gp_list_get_value(found, i, &value);
            out.emplace_back(name ? name : "", value ? value : "");
        }
    } else {
        out.emplace_back("detection failed", "");
    }
    gp_list_free(found);
    return out;
}

// What a detection over this computer's ports finds; nothing when it failed.
Found detected(const Detect& detect)
{
    GPPortInfoList* ports = nullptr;
    Found out{{"detection failed", ""}};
    if (gp_port_info_list_new(&ports) >= GP_OK && gp_port_info_list_load(ports) >= GP_OK)
        out = detectedOn(ports, detect);
    if (ports)
        gp_port_info_list_free(ports);
    return out;
}

// The process's resident anonymous memory (RssAnon), in bytes.
long long anonBytes()
{
    long long kb = -1;
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "RssAnon: %lld", &kb) == 1)
                break;
        std::fclose(f);
    }
    return kb * 1024;
}

} // namespace

TEST(CameraDetectionTable, KeepsEveryUsbModelWithWhatDetectionMatchesADeviceBy)
{
    Drivers drivers;
    ASSERT_TRUE(drivers.loaded) << "libgphoto2's camera drivers are not installed";
    const CameraDetectionTable table(drivers.list);

    std::vector<CameraAbilities> usb;
    for (int i = 0; i < gp_abilities_list_count(drivers.list); ++i) {
        CameraAbilities a;
        ASSERT_GE(gp_abilities_list_get_abilities(drivers.list, i, &a), GP_OK);
        if (CameraDetectionTable::usbModel(a))
            usb.push_back(a);
    }
    ASSERT_GT(usb.size(), 100u);
    ASSERT_EQ(table.models().size(), usb.size());

    using Model = CameraDetectionTable::Model;
    const std::tuple<const char*, int Model::*, int CameraAbilities::*> numbers[] = {
        {"usb_vendor", &Model::usbVendor, &CameraAbilities::usb_vendor},
        {"usb_product", &Model::usbProduct, &CameraAbilities::usb_product},
        {"usb_class", &Model::usbClass, &CameraAbilities::usb_class},
        {"usb_subclass", &Model::usbSubclass, &CameraAbilities::usb_subclass},
        {"usb_protocol", &Model::usbProtocol, &CameraAbilities::usb_protocol},
    };
    size_t byClass = 0, withColon = 0;
    for (size_t i = 0; i < usb.size(); ++i) {
        const Model& kept = table.models()[i];
        // The drivers' own name, which a session looks its driver up by.
        EXPECT_EQ(table.name(i), std::string(usb[i].model)) << i;
        EXPECT_EQ(kept.port, int(usb[i].port)) << usb[i].model;
        for (const auto& [what, mine, theirs] : numbers)
            EXPECT_EQ(kept.*mine, usb[i].*theirs) << usb[i].model << " " << what;
        byClass += usb[i].usb_class != 0;
        withColon += std::string(usb[i].model).find(':') != std::string::npos;
    }
    EXPECT_GT(byClass, 0u);   // the models found by their class (PTP, MTP) are among them
    EXPECT_GT(withColon, 0u); // and names with a colon, kept as they are

    // Kept between detections: a small fraction of the drivers' list.
    EXPECT_LT(table.heldBytes(), size_t(gp_abilities_list_count(drivers.list)) * sizeof(CameraAbilities) / 10);
}

TEST(CameraDetectionTable, FindsWhatLibgphoto2FindsWithTheWholeList)
{
    Drivers drivers;
    ASSERT_TRUE(drivers.loaded) << "libgphoto2's camera drivers are not installed";
    const CameraDetectionTable table(drivers.list);
    const Found theirs = detected([&](GPPortInfoList* ports, CameraList* found) {
        return gp_abilities_list_detect(drivers.list, ports, found, drivers.context);
    });
    EXPECT_EQ(detected([&](GPPortInfoList* ports, CameraList* found) { return table.detect(ports, found); }), theirs);

    // A list given models no port has: none of them is found, and the list
    // is emptied of what it held.
    CameraList* found = nullptr;
    gp_list_new(&found);
    gp_list_append(found, "left over", "usb:001,001");
    GPPortInfoList* none = nullptr;
    gp_port_info_list_new(&none);
    EXPECT_EQ(table.detect(none, found), GP_OK);
    EXPECT_EQ(gp_list_count(found), 0);
    gp_port_info_list_free(none);
    gp_list_free(found);
}

// Ports no computer here has: mounted folders with and without a camera's
// DCIM folder, and network cameras with and without an address. Made from
// the ports this computer lists (an entry's port library has to load), with
// their kind and path written over.
TEST(CameraDetectionTable, FindsMountedCamerasAndNetworkCamerasAsLibgphoto2Does)
{
    Drivers drivers;
    ASSERT_TRUE(drivers.loaded) << "libgphoto2's camera drivers are not installed";
    const CameraDetectionTable table(drivers.list);
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const std::string root = home.path().toStdString();
    for (const char* folder : {"Camera/DCIM", "Phone/dcim", "Stick/Music"})
        ASSERT_TRUE(QDir().mkpath(home.filePath(QString::fromLatin1(folder))));

    const std::pair<GPPortType, std::string> ports[] = {
        {GP_PORT_PTPIP, "ptpip:192.0.2.7"},
        {GP_PORT_DISK, "disk:" + root + "/Camera"},
        {GP_PORT_DISK, "disk:" + root + "/Phone"},
        {GP_PORT_DISK, "disk:" + root + "/Stick"},
        {GP_PORT_PTPIP, "ptpip:"},
    };
    GPPortInfoList* list = nullptr;
    ASSERT_GE(gp_port_info_list_new(&list), GP_OK);
    ASSERT_GE(gp_port_info_list_load(list), GP_OK);
    if (gp_port_info_list_count(list) < int(std::size(ports))) {
        gp_port_info_list_free(list);
        GTEST_SKIP() << "libgphoto2 lists fewer ports than the case needs";
    }
    for (size_t i = 0; i < std::size(ports); ++i) {
        GPPortInfo info;
        ASSERT_GE(gp_port_info_list_get_info(list, int(i), &info), GP_OK);
        gp_port_info_set_type(info, ports[i].first);
        gp_port_info_set_path(info, ports[i].second.c_str());
    }

    const Found theirs = detectedOn(list, [&](GPPortInfoList* p, CameraList* found) {
        return gp_abilities_list_detect(drivers.list, p, found, drivers.context);
    });
    const Found mine = detectedOn(list, [&](GPPortInfoList* p, CameraList* found) { return table.detect(p, found); });
    gp_port_info_list_free(list);
    const Found expected = {{"PTP/IP Camera", "ptpip:192.0.2.7"},
                            {"Mass Storage Camera", "disk:" + root + "/Camera"},
                            {"Mass Storage Camera", "disk:" + root + "/Phone"}};
    EXPECT_EQ(theirs, expected);
    EXPECT_EQ(mine, expected);
}

// In a fresh process: pages an earlier test freed and the heap kept would
// take the list without the resident set growing.
TEST(CameraDetectionTable, TheFirstDetectionLeavesLittleOfTheDriversListInTheHeap)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // The heap as the application sets it up: freed memory is kept.
            // The camera watch detects on a pool thread, in a heap of its own.
            SystemMemory::keepFreedHeap();
            SystemMemory::shareThreadHeaps();
            Devices::GPhotoBackend backend({}, true);
            const long long before = anonBytes();
            // Builds the table from the drivers' list (6.6 MB) and lets the list go.
            std::thread([&] { backend.detect(); }).join();
            const long long grown = anonBytes() - before;
            std::fprintf(stderr, "grown %lld kB\n", grown / 1024);
            std::_Exit(grown < 2'000'000 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
