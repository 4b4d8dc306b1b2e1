// The file actions (AppState.fileActions) as a type of Korvane.Shell, so the
// menus, the bulk bar, the selection panel and the zip sheet hold them by their
// type and qmllint checks their members.
#pragma once

#include "Model/FileActions/FileActions.h"

#include <QtQml/qqmlregistration.h>

struct FileActionsType {
    Q_GADGET
    QML_FOREIGN(FileActions)
    QML_NAMED_ELEMENT(FileActions)
    QML_UNCREATABLE("The file actions belong to AppState")
};
