// A small table that maps the cases of an enumeration to their raw texts and
// back, for the enumerations of the state object whose raw value is text.
// Making a case from a text that matches no raw value exactly gives nothing.
#pragma once

#include <QString>

#include <array>
#include <optional>
#include <utility>

template <class E, std::size_t N>
struct RawValues {
    std::array<std::pair<E, const char*>, N> items;

    QString raw(E value) const
    {
        for (const auto& [c, text] : items)
            if (c == value)
                return QString::fromUtf8(text);
        return {};
    }

    std::optional<E> from(const QString& text) const
    {
        for (const auto& [c, t] : items)
            if (text == QString::fromUtf8(t))
                return c;
        return std::nullopt;
    }

    // The cases in declaration order.
    std::array<E, N> all() const
    {
        std::array<E, N> out{};
        for (std::size_t i = 0; i < N; ++i)
            out[i] = items[i].first;
        return out;
    }
};
