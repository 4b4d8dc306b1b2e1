// What the "New type group" sheet reads of the state object.
#include "Model/AppState/AppState.h"

QVariantList AppState::groupPaletteEntries() const
{
    QVariantList out;
    for (const auto& [name, hex] : groupPalette)
        out << QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("hex"), hex}};
    return out;
}
