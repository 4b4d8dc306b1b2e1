// The tools korvane-mcp offers on "tools/list": nine base tools over the
// nominated files and two whole-library tools, offered only while the library
// marker exists. Names, descriptions and schemas are what assistants read.
#pragma once

#include <QJsonArray>

namespace ToolCatalogue {

// TOOLS, in catalogue order.
const QJsonArray& baseTools();
// LIBRARY_TOOLS, in catalogue order.
const QJsonArray& libraryTools();
// The base tools, followed by the library tools while LibraryGate's marker exists.
QJsonArray currentTools();

} // namespace ToolCatalogue
