/*
 * Turns an availability state into the sentence a screen shows, with one general wording and a
 * second one for the settings panel that falls back on the first.
 */
#include "Model/Engines/LocalModel.h"

QString LocalModel::message(Availability availability)
{
    switch (availability) {
    case Availability::available:
        return QStringLiteral("On-device · private");
    case Availability::noModel:
        return QStringLiteral("No on-device model is installed. Put a GGUF chat model in the models folder, or choose one in Settings.");
    case Availability::modelUnreadable:
        return QStringLiteral("The on-device model file can’t be loaded. Choose another GGUF chat model in Settings.");
    case Availability::notEnoughMemory:
        return QStringLiteral("The on-device model needs more free memory than this computer has right now.");
    }
    // The switch has no default, so a compiler can warn when a new state lacks its text; a value
    // outside the enum gives an empty string.
    return {};
}

QString LocalModel::settingsMessage(Availability availability)
{
    switch (availability) {
    case Availability::noModel:
        return QStringLiteral("No on-device model is installed. Put a GGUF chat model in the models folder, or choose its file below.");
    case Availability::modelUnreadable:
        return QStringLiteral("The on-device model file can’t be loaded. Choose another GGUF chat model file below.");
    case Availability::available:
    // Neither general text mentions Settings, so both states can share it.
    case Availability::notEnoughMemory:
        break;
    }
    return message(availability);
}
