// What outside assistants may read (AppState.access), the access switches and
// the bridge (AppState.bridge) and the share question a link asks
// (AppState.linkShare) as types of Korvane.Shell, so the views hold
// them by their types and qmllint checks every member they use.
#pragma once

#include "Model/Access/AccessState.h"
#include "Model/Access/BridgeState.h"
#include "Model/Access/LinkSharePrompt.h"

#include <QtQml/qqmlregistration.h>

struct AccessStateType {
    Q_GADGET
    QML_FOREIGN(AccessState)
    QML_NAMED_ELEMENT(AccessState)
    QML_UNCREATABLE("AI access belongs to AppState")
};

struct LinkSharePromptType {
    Q_GADGET
    QML_FOREIGN(LinkSharePrompt)
    QML_NAMED_ELEMENT(LinkSharePrompt)
    QML_UNCREATABLE("The share question belongs to AppState")
};

struct BridgeStateType {
    Q_GADGET
    QML_FOREIGN(BridgeState)
    QML_NAMED_ELEMENT(BridgeState)
    QML_UNCREATABLE("The assistant-access switches belong to AppState")
};
