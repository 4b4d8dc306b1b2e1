// How the clean-up records reach QML (plain objects, see Published.h).
#pragma once

#include "Model/Models/CleanupRecords.h"
#include "Model/Models/DriveRecords.h"
#include "Model/Models/Published.h"
#include "Model/Models/StateTypes.h"

#include <QVariant>

QVariant toQml(CleanupSort v);
QVariant toQml(const DupGroup& v);
QVariant toQml(const SemDupGroup& v);
QVariant toQml(const AStat& v);
QVariant toQml(const ADup& v);
QVariant toQml(const CleanupData& v);
QVariant toQml(const DirChild& v);
QVariant toQml(const DriveInfo& v);

namespace AppStateTypes {
QVariant toQml(DupMode v);
QVariant toQml(const TrashEntry& v);
} // namespace AppStateTypes

// A tree node handed back from QML.
DirChild dirChildFromQml(const QVariantMap& m);
