// Blank texts count as missing throughout the Slack features.
#pragma once

#include <QString>

#include <optional>

// The text without white space and line breaks at either end, or nothing
// when that leaves it empty.
inline std::optional<QString> nilIfEmpty(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}
