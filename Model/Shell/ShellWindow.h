// The window shell's state (AppState.shell) as a type of Korvane.Shell, so the
// views hold it by its type and qmllint checks its members.
#pragma once

#include "Model/Window/ShellState.h"

#include <QtQml/qqmlregistration.h>

struct ShellStateType {
    Q_GADGET
    QML_FOREIGN(ShellState)
    QML_NAMED_ELEMENT(ShellState)
    QML_UNCREATABLE("The window shell belongs to AppState")
};
