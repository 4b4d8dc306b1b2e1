// What the script engine says to the cloud model and takes from its replies:
// the instruction, the first request, the request to fix a failed script, and
// the script cut out of a reply.
#pragma once

#include <QString>
#include <QStringList>

namespace StudioScriptEngine {

// The Python packages the instruction names when nothing narrower is known,
// in the order it names them.
const QStringList& knownPackages();

// The code-generation instruction, the same on every attempt. `packages` are
// the ones the environment can import (in knownPackages() order); the rule
// to prefer DuckDB SQL is only given when duckdb is among them.
QString systemMessage(const QStringList& packages = knownPackages());

// The first request: the document request, the catalog, the approach the
// user was shown (when any) and up to six brand colours (when any).
QString codegenMessage(const QString& request, const QString& schema, const QStringList& plan,
                       const QStringList& brandColors);

// The request to rewrite a failed script: why it failed, the last 40 lines
// of what it printed and the script itself.
QString retryMessage(const QString& request, const QString& schema, const QString& reason, const QString& output,
                     const QString& script);

// The script in a model's reply: the first ```python block, else the first
// fenced block, else the whole reply; trimmed.
QString extractPython(const QString& reply);

} // namespace StudioScriptEngine
