#include "Model/Shell/AppIcon.h"

#include "Platform/ResourceBundle.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace AppIcon {

QIcon fromFolder(const QString& resourceFolder)
{
    QIcon icon;
    if (resourceFolder.isEmpty())
        return icon;
    const QDir icons(resourceFolder + QStringLiteral("/icons"));
    // The drawn sizes first: at those sizes they are what the window manager
    // and the tray show; the SVG serves every other size.
    for (const QFileInfo& png : icons.entryInfoList({QStringLiteral("korvane-*.png")}, QDir::Files))
        icon.addFile(png.filePath());
    if (icons.exists(QStringLiteral("korvane.svg")))
        icon.addFile(icons.filePath(QStringLiteral("korvane.svg")));
    return icon;
}

QIcon icon() { return fromFolder(ResourceBundle::korvaneResources()); }

QString imageUrl()
{
    const QString path = ResourceBundle::file(QStringLiteral("icons/korvane-64.png"));
    return path.isEmpty() ? QString() : QUrl::fromLocalFile(path).toString();
}

} // namespace AppIcon
