// The `name` of every item of a list, in order (for rows that wrap a file in
// `file`, the file's name): what most list assertions compare.
#pragma once

#include <QStringList>

template <class Items>
QStringList namesOf(const Items& items)
{
    QStringList out;
    for (const auto& item : items) {
        if constexpr (requires { item.file; })
            out << item.file.name;
        else
            out << item.name;
    }
    return out;
}
