#include "Model/Engines/FolderTools.h"

#include "Model/Models/NotBuilt.h"

namespace FolderTools {

namespace {
ToolAnswer notYet(const char* tool)
{
    NotBuilt::note(tool);
    return {QStringLiteral("This tool isn't available yet."), QStringLiteral("Tool unavailable")};
}
} // namespace

ToolAnswer folderInventory(SQLiteStore&, const QJsonObject&) { return notYet("folder_inventory"); }
ToolAnswer listFolderChildren(SQLiteStore&, const QJsonObject&) { return notYet("list_folder_children"); }
ToolAnswer folderBreakdown(SQLiteStore&, const QJsonObject&) { return notYet("folder_breakdown"); }
ToolAnswer scopedFiles(SQLiteStore&, const QJsonObject&) { return notYet("scoped_files"); }
ToolAnswer typeBreakdown(SQLiteStore&, const QJsonObject&) { return notYet("type_breakdown"); }
ToolAnswer analyzeFolder(SQLiteStore&, const QJsonObject&) { return notYet("analyze_folder"); }

} // namespace FolderTools
