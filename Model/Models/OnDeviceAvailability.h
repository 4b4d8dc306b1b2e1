// The sentences for the on-device model's states, one vocabulary for the top
// bar, the home screen's locked card and the toasts that explain a lock.
#pragma once

#include <QString>

namespace OnDeviceAvailability {

// The states by name, in order: "available", "needsNewerSystem",
// "deviceNotEligible", "turnedOff", "modelNotReady", "other".
QString message(const QString& state);

} // namespace OnDeviceAvailability
