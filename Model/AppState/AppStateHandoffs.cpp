// Which sources live on drives.
#include "Model/AppState/AppState.h"


bool AppState::isDriveSource(const SuggestedRoot& root)
{
    if (root.icon.toLower().contains(QStringLiteral("drive")) || root.meta.toLower().contains(QStringLiteral("volume")))
        return true;
    const QString path = rootLocation(root);
    // Where this desktop mounts drives.
    for (const char* mounts : {"/media/", "/run/media/", "/mnt/"})
        if (path.startsWith(QLatin1String(mounts)))
            return true;
    return false;
}

