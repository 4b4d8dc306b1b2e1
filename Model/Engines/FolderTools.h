// The assistant's read-only tools over the index's folders: counts, child
// folders, rankings, chosen files and type mixes under one folder, and the
// clean-up analysis. Each takes the tool call's arguments and answers the
// result for the model and the activity line; none fails its caller.
#pragma once

#include "Model/Engines/ToolAnswer.h"

#include <QJsonObject>

class SQLiteStore;

namespace FolderTools {

ToolAnswer folderInventory(SQLiteStore& store, const QJsonObject& args);
ToolAnswer listFolderChildren(SQLiteStore& store, const QJsonObject& args);
ToolAnswer folderBreakdown(SQLiteStore& store, const QJsonObject& args);
ToolAnswer scopedFiles(SQLiteStore& store, const QJsonObject& args);
ToolAnswer typeBreakdown(SQLiteStore& store, const QJsonObject& args);
ToolAnswer analyzeFolder(SQLiteStore& store, const QJsonObject& args);

} // namespace FolderTools
