// Numbers as the screens write them.
#pragma once

#include <QLocale>
#include <QString>

// `n` with the current locale's digit grouping.
inline QString groupedNumber(qint64 n)
{
    const QString text = QLocale().toString(n);
    return text.isEmpty() ? QString::number(n) : text;
}
