// The tools korvane-mcp offers on "tools/list": nine base tools over the
// nominated files and two whole-library tools, offered only while the library
// marker exists. Names, titles, descriptions, schemas and annotations are
// what assistants read; every tool only reads.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace ToolCatalogue {

// TOOLS, in catalogue order.
const QJsonArray& baseTools();
// LIBRARY_TOOLS, in catalogue order.
const QJsonArray& libraryTools();
// The base tools, followed by the library tools while LibraryGate's marker exists.
QJsonArray currentTools();
// A tool of either list, by its exact name.
std::optional<QJsonObject> find(const QString& name);
// `tools` as `revision` describes tools: titles from 2025-06-18, annotations
// from 2025-03-26, output schemas from 2025-06-18.
QJsonArray forRevision(const QJsonArray& tools, const QString& revision);

} // namespace ToolCatalogue
