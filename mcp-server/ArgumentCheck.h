// Checks a tools/call's arguments against the tool's input schema before the
// tool runs, so a call the schema does not allow is refused with a message
// naming the argument instead of running with defaults. Knows the part of
// JSON Schema the catalogue uses: an object's "properties", "required" and
// "additionalProperties": false; "type" string, integer, number, boolean;
// "minLength", "minimum" and "maximum".
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace ArgumentCheck {

// Nothing when `arguments` fits `inputSchema`, else what is wrong with the
// first argument that does not, e.g. "Invalid arguments: limit must be an
// integer".
std::optional<QString> check(const QJsonObject& inputSchema, const QJsonObject& arguments);

} // namespace ArgumentCheck
