#include "Model/Store/StoreOrderings.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>

#include <algorithm>
#include <numeric>
#include <vector>

namespace StoreOrderings {

void sortFolderListing(QList<DirChild>& children)
{
    // The user's current locale. Qt compares plain code points under the C
    // locale, ignoring the case setting, so English collation stands in there.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(children.size()));
    for (const DirChild& c : std::as_const(children))
        keys.push_back(collator.sortKey(c.name));

    std::vector<qsizetype> order(size_t(children.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });

    QList<DirChild> sorted;
    sorted.reserve(children.size());
    for (qsizetype i : order)
        sorted.append(std::move(children[i]));
    children = std::move(sorted);
}

} // namespace StoreOrderings
