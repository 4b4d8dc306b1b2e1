// The assistant's enumerations are written as their case names; reading one
// back is an exact, case-sensitive match against every case.
#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <optional>

template <typename Enum, std::size_t N>
std::optional<Enum> fromRawValue(const std::array<Enum, N>& all, const QString& raw)
{
    for (Enum value : all)
        if (rawValue(value) == raw)
            return value;
    return std::nullopt;
}
