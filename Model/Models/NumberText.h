// Counts as every screen writes them.
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// `n` with the current locale's digit grouping.
inline QString groupedNumber(qint64 n)
{
    const QString text = QLocale().toString(n);
    return text.isEmpty() ? QString::number(n) : text;
}

// A byte count in decimal units, as the desktop's file manager writes sizes.
inline QString byteSizeText(qint64 bytes)
{
    if (bytes == 1)
        return QStringLiteral("1 byte"); // Qt writes "1 bytes"
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

// A file time as "MM-dd · HH:mm" in local time; at or before 1970 is "—".
inline QString fileDateText(double secondsSince1970)
{
    if (secondsSince1970 <= 0)
        return QStringLiteral("—");
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(qint64(secondsSince1970 * 1000.0));
    return t.toString(QStringLiteral("MM-dd · HH:mm"));
}
