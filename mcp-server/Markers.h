// The two marker files the application sets to steer korvane-mcp. Only their
// presence counts; both paths are built afresh at every test, so a switch in
// the application takes effect from the next message without a restart.
#pragma once

#include <QString>

namespace MCPGate {
// <data folder>/mcp.disabled: assistant access switched off.
QString sentinel();
bool accessOff();
} // namespace MCPGate

namespace LibraryGate {
// <data folder>/mcp.librarymeta: the whole-library tools switched on.
QString sentinel();
bool libraryOn();
} // namespace LibraryGate
