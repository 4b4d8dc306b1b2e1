// The tables behind the top navigation bar and the screen switch: which
// destinations the bar offers, which view each screen shows, the sentences for
// the on-device model's availability, and the bar's tooltips.
#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

namespace Navigation {

struct NavDest {
    QString title;
    QString icon;   // symbol name
    QString screen; // AppScreen raw value
    bool locked = false;
    int group = 1;  // tab-strip group, separated from the next by a rule
};

// The bar's destinations in order: 12, or 13 while an external drive is
// mounted. "Prep for AI" is locked where on-device AI cannot run at all.
std::vector<NavDest> destinations(bool aiCapable, bool hasExternalDrives);

// The on-device model's availability states, in declaration order.
enum class Availability { available, needsNewerSystem, deviceNotEligible, turnedOff, modelNotReady, other };
QString availabilityMessage(Availability state);

// The Ask button's tooltip while it is usable, naming the engine
// (AskEngine::choose); with no engine (empty) it names what is missing.
QString askHint(const QString& engine);

// The refresh button's tooltip.
QString refreshHelp(bool autoIndexing, const QDateTime& lastIndexRefresh);

// One top-level screen: the view that fills the window for it and the title a
// page shows until that view is built.
struct ScreenEntry {
    QString screen; // AppScreen raw value
    QString view;   // QML type name
    QString title;
    bool showsTopBar = true;
};
const std::vector<ScreenEntry>& screens();
const ScreenEntry* screen(const QString& raw);

// The overlays over the window (bottom to top) and the modal sheets.
struct OverlayEntry {
    // The AppState property that presents it, or "feature.property" of one of
    // its feature objects; empty: always present.
    QString flag;
    QString view;
    QString transition; // "opacity", "trailing" or "none"
    QString title;      // for the stand-in card until the view is built
    // A property of the same form that, while true, has the overlay set
    // aside as a pill in a corner (a run sent to the background): the window
    // below is in reach again and keeps the keys. Empty: never set aside.
    QString aside = QString();
};
const std::vector<OverlayEntry>& overlays();
const std::vector<OverlayEntry>& sheets();

// URL of a view in whichever Korvane QML module (Korvane.<Module>) holds it,
// empty until that view exists. The modules are the application's compiled
// ones (qrc:/Korvane/<Module>).
QString viewUrl(const QString& view);

} // namespace Navigation
