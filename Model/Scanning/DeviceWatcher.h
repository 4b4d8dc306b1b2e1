// The watcher of connected cameras and phones used by media import. The state
// object owns one from start-up on; device discovery arrives with the import
// feature.
#pragma once

#include "Model/AppState/NotBuilt.h"

class DeviceWatcher {
public:
    DeviceWatcher() { NotBuilt::note("DeviceWatcher (camera and phone import)"); }
    virtual ~DeviceWatcher() = default;
    DeviceWatcher(const DeviceWatcher&) = delete;
    DeviceWatcher& operator=(const DeviceWatcher&) = delete;
};
