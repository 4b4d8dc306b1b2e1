#include "mcp-server/Markers.h"

#include "Platform/Paths.h"

#include <QFileInfo>

namespace MCPGate {
QString sentinel() { return Paths::dataFolder() + QStringLiteral("/mcp.disabled"); }
bool accessOff() { return QFileInfo::exists(sentinel()); }
} // namespace MCPGate

namespace LibraryGate {
QString sentinel() { return Paths::dataFolder() + QStringLiteral("/mcp.librarymeta"); }
bool libraryOn() { return QFileInfo::exists(sentinel()); }
} // namespace LibraryGate
