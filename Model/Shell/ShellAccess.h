// What outside assistants may read (AppState.access) as a type of
// Korvane.Shell, so the AI access views hold it by its type and qmllint checks
// every member they use.
#pragma once

#include "Model/Access/AccessState.h"

#include <QtQml/qqmlregistration.h>

struct AccessStateType {
    Q_GADGET
    QML_FOREIGN(AccessState)
    QML_NAMED_ELEMENT(AccessState)
    QML_UNCREATABLE("AI access belongs to AppState")
};
