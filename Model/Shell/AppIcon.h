// Korvane's own icon, from the resource folder (icons/korvane.svg and the
// sizes the build draws from it, icons/korvane-<n>.png): the windows' icon,
// the tray item's and the home button's. The desktop entry names the same
// picture, installed into the hicolor theme as "korvane".
#pragma once

#include <QIcon>
#include <QString>

namespace AppIcon {

// Every size of the icon found in `resourceFolder`; a null icon when it has
// none (the resource lookup has logged why).
QIcon fromFolder(const QString& resourceFolder);
// The same from the application's resource folder.
QIcon icon();

// A file URL of a drawn size suited to a small button, or empty.
QString imageUrl();

} // namespace AppIcon
