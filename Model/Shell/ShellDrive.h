// The compression state (AppState.compression) as a type of Korvane.Shell,
// so views that import the shell read its properties by name.
#pragma once

#include "Model/Drive/CompressState.h"

#include <QtQml/qqmlregistration.h>

struct CompressStateType {
    Q_GADGET
    QML_FOREIGN(CompressState)
    QML_NAMED_ELEMENT(CompressState)
    QML_UNCREATABLE("The compression state belongs to AppState")
};
