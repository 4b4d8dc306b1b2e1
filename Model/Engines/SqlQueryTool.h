// sql_query: one read-only SELECT over a tabular file, run by our own small
// duckdb command in a child process with a watchdog.
#pragma once

#include "Model/Engines/ToolAnswer.h"
#include "Platform/ProcessRunner.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

class ToolAccess;

namespace SqlQueryTool {

// The duckdb command when it is installed; looked up on every call (only in
// the application's own folder and fixed system folders).
std::optional<QString> locate();

// Runs the call's "path" and "sql" arguments; the file must be readable
// through `access`.
ToolAnswer run(const QJsonObject& args, const ToolAccess& access);

// Tests only: look for the command in `folders` alone (nothing restores the
// usual places), and stop it after `limits` instead of 60 seconds.
void setSearchFoldersForTests(std::optional<QStringList> folders);
void setLimitsForTests(std::optional<ProcessRunner::Limits> limits);

} // namespace SqlQueryTool
