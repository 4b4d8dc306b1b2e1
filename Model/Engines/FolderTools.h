// The assistant's read-only tools over the index's folders: counts, child
// folders, rankings, chosen files and type mixes under one folder, and the
// clean-up analysis. Each takes the tool call's arguments and answers the
// result for the model and the activity line; none fails its caller.
#pragma once

#include "Model/Engines/ToolAnswer.h"

#include <QDateTime>
#include <QJsonObject>

class SQLiteStore;

namespace FolderTools {

ToolAnswer folderInventory(SQLiteStore& store, const QJsonObject& args);
ToolAnswer listFolderChildren(SQLiteStore& store, const QJsonObject& args);
ToolAnswer folderBreakdown(SQLiteStore& store, const QJsonObject& args);
ToolAnswer scopedFiles(SQLiteStore& store, const QJsonObject& args);
ToolAnswer typeBreakdown(SQLiteStore& store, const QJsonObject& args);
ToolAnswer analyzeFolder(SQLiteStore& store, const QJsonObject& args);

// The same tools read against a given moment: the recent window (30 days)
// and the stale cut-off (one year) are counted back from `now` in local time.
// The forms above use the current time.
ToolAnswer folderBreakdownAt(SQLiteStore& store, const QJsonObject& args, const QDateTime& now);
ToolAnswer scopedFilesAt(SQLiteStore& store, const QJsonObject& args, const QDateTime& now);
ToolAnswer analyzeFolderAt(SQLiteStore& store, const QJsonObject& args, const QDateTime& now);

} // namespace FolderTools
