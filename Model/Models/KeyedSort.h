// A stable sort by keys computed once per element, so each comparison is a
// strict weak order on fixed keys (collation keys, sizes, times) and elements
// that tie keep the order they had.
#pragma once

#include <QList>

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

// Sorts `list` by keyOf(element); `less` compares two keys.
template <class T, class KeyFn, class Less>
void keyedSort(QList<T>& list, KeyFn keyOf, Less less)
{
    if (list.isEmpty())
        return;
    using Key = decltype(keyOf(list.at(0)));
    std::vector<Key> keys;
    keys.reserve(size_t(list.size()));
    for (const T& item : std::as_const(list))
        keys.push_back(keyOf(item));
    std::vector<qsizetype> order(size_t(list.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return less(keys[size_t(a)], keys[size_t(b)]); });
    QList<T> sorted;
    sorted.reserve(list.size());
    for (qsizetype i : order)
        sorted.append(std::move(list[i]));
    list = std::move(sorted);
}
