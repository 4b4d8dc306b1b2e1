// The global shortcut's state (AppState.hotkeys) as a type of Korvane.Shell,
// so the settings screen holds it by its type and qmllint checks its members.
#pragma once

#include "Model/GlobalHotKey/HotKeyState.h"

#include <QtQml/qqmlregistration.h>

struct HotKeyStateType {
    Q_GADGET
    QML_FOREIGN(HotKeyState)
    QML_NAMED_ELEMENT(HotKeyState)
    QML_UNCREATABLE("The global shortcut belongs to AppState")
};
