// Which of korvane-mcp's tools can take seconds (text recognition, reading a
// large file, meaning search over every stored vector). korvane-mcp runs
// them on a lane of their own, and the loopback bridge keeps them off the
// child it holds for quick calls, so slow calls never hold a quick one back.
#pragma once

#include <QString>
#include <QStringList>

namespace MCPToolLanes {

inline bool isSlow(const QString& tool)
{
    static const QStringList slow = {QStringLiteral("read_file_content"), QStringLiteral("semantic_search"),
                                     QStringLiteral("retrieve_passages"), QStringLiteral("search_library"),
                                     QStringLiteral("ask_korvane")};
    return slow.contains(tool);
}

} // namespace MCPToolLanes
