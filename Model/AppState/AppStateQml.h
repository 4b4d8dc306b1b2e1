// How the state object's C++ values reach QML: every published property whose
// type QML cannot read directly is offered as a QVariant made by toQml().
// Enumerations become their raw text ("home", "grid", "Similar (AI)"), the
// guided-flow step its number, an absent optional value null, records plain
// objects with their field names as keys, lists arrays and sets unordered
// arrays. Lists that a screen scrolls through get list models of their own
// where their screens are built.
#pragma once

#include "Model/Models/StateTypes.h"
#include "Model/Models/Published.h"
#include "Model/GlobalHotKey/GlobalHotKey.h"
#include "Model/Models/ChatRecords.h"
#include "Model/Cleanup/CleanupQml.h"
#include "Model/Models/CleanupRecords.h"
#include "Model/Models/Collections.h"
#include "Model/Models/DriveRecords.h"
#include "Model/Models/EnrichRecords.h"
#include "Model/Models/Enums.h"
#include "Model/Models/GlacierItem.h"
#include "Model/Models/ImageMeta.h"
#include "Model/Models/ScanRecords.h"
#include "Model/Models/ScannedFile.h"
#include "Model/Models/TypeGroups.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <optional>
#include <iterator>
#include <type_traits>
#include <vector>


QVariant toQml(const ChatMsg& v);
QVariant toQml(const GlacierItem& v);
QVariant toQml(const DriveArchive& v);

namespace AppStateTypes {
QVariant toQml(ChatEngine v);
QVariant toQml(GlacierStatus v);
QVariant toQml(EncTab v);
QVariant toQml(EncMethod v);
QVariant toQml(PackageScope v);
QVariant toQml(CompressSource v);
QVariant toQml(const ShareGroup& v);
QVariant toQml(const SharedDisplayGroup& v);
QVariant toQml(const VaultInfo& v);
QVariant toQml(const EncItem& v);
QVariant toQml(const GlacierUnitVM& v);
QVariant toQml(const PackageItem& v);
} // namespace AppStateTypes

