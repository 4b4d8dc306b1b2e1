// JSON schema → GBNF grammar, through llama.cpp's own converter, so that a
// constrained reply can only be JSON of that schema.
#pragma once

#include <QJsonObject>
#include <QString>

namespace SchemaGrammar {

// The grammar (start rule "root") for `schema`; empty, with `error` set, when
// the converter refuses the schema or the runtime is not built in.
QString fromSchema(const QJsonObject& schema, QString* error = nullptr);

// The schema of one step of a reply that may call tools: either
// {"tool": <name>, "arguments": {…its parameters…}} for one of `tools`
// (name → parameter schema), or {"answer": "<text>"}. With no tools only the
// answer form remains.
QJsonObject toolStepSchema(const QList<QPair<QString, QJsonObject>>& tools);

} // namespace SchemaGrammar
