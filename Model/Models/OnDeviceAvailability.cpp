#include "Model/Models/OnDeviceAvailability.h"

namespace OnDeviceAvailability {

QString message(const QString& state)
{
    if (state == QLatin1String("available"))
        return QStringLiteral("On-device · private");
    if (state == QLatin1String("needsNewerSystem"))
        return QStringLiteral("On-device AI needs a newer system (on-device model).");
    if (state == QLatin1String("deviceNotEligible"))
        return QStringLiteral("This computer can’t run the on-device model (needs a 64-bit x86 processor).");
    if (state == QLatin1String("turnedOff"))
        return QStringLiteral("Turn on the on-device model in Settings to enable on-device AI.");
    if (state == QLatin1String("modelNotReady"))
        return QStringLiteral("The on-device model is still downloading — check back soon.");
    return QStringLiteral("On-device AI isn’t available in this region/language yet.");
}

} // namespace OnDeviceAvailability
