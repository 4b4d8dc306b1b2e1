#include "Model/Engines/SqlQueryTool.h"

namespace SqlQueryTool {

std::optional<QString> locate() { return std::nullopt; }

ToolAnswer run(const QJsonObject&, const ToolAccess&)
{
    return {QStringLiteral("DuckDB isn't available in this build."), QStringLiteral("SQL unavailable")};
}

} // namespace SqlQueryTool
