// The compression state (AppState.compression) and the drive tools
// (AppState.drives) with their lists as types of Korvane.Shell,
// so views that import the shell read its properties by name.
#pragma once

#include "Model/Drive/CompressState.h"
#include "Model/Drive/DriveState.h"

#include <QtQml/qqmlregistration.h>

struct CompressStateType {
    Q_GADGET
    QML_FOREIGN(CompressState)
    QML_NAMED_ELEMENT(CompressState)
    QML_UNCREATABLE("The compression state belongs to AppState")
};

struct DriveStateType {
    Q_GADGET
    QML_FOREIGN(DriveState)
    QML_NAMED_ELEMENT(DriveState)
    QML_UNCREATABLE("The drive tools state belongs to AppState")
};

struct DriveArchiveModelType {
    Q_GADGET
    QML_FOREIGN(DriveArchiveModel)
    QML_NAMED_ELEMENT(DriveArchiveModel)
    QML_UNCREATABLE("The list of cold archives belongs to AppState.drives")
};

struct GlacierItemModelType {
    Q_GADGET
    QML_FOREIGN(GlacierItemModel)
    QML_NAMED_ELEMENT(GlacierItemModel)
    QML_UNCREATABLE("The Glacier register belongs to AppState.compression")
};
