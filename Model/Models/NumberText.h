// Counts as every screen writes them.
#pragma once

#include <QLocale>
#include <QString>

// `n` with the current locale's digit grouping.
inline QString groupedNumber(qint64 n)
{
    const QString text = QLocale().toString(n);
    return text.isEmpty() ? QString::number(n) : text;
}

// A size as the file manager writes it (decimal units); 0 or less is "—".
inline QString byteSizeText(qint64 bytes)
{
    if (bytes <= 0)
        return QStringLiteral("—");
    if (bytes == 1)
        return QStringLiteral("1 byte"); // Qt writes "1 bytes"
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}
