// Items the shell's views create by name that live with their subsystem: the
// thumbnail picture is a type of Korvane.Shell, so every view that imports the
// shell can draw one without importing the thumbnails' library.
#pragma once

#include "Model/Thumbnails/ThumbnailItem.h"

#include <QtQml/qqmlregistration.h>

struct ThumbnailImageItem {
    Q_GADGET
    QML_FOREIGN(ThumbnailItem)
    QML_NAMED_ELEMENT(ThumbnailImage)
};
