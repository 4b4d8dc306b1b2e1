// Numbers, sizes, dates, paths and names as every screen and message writes
// them. C++ calls these functions; QML reaches the same texts through the
// `Format` singleton (FormatKit.h).
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <iterator>

// `n` with the current locale's digit grouping.
inline QString groupedNumber(qint64 n)
{
    const QString text = QLocale().toString(n);
    return text.isEmpty() ? QString::number(n) : text;
}

// `n` grouped, then the word for one or for many: "1 file", "2,048 files".
inline QString countText(qint64 n, const QString& one, const QString& many)
{
    return groupedNumber(n) + QLatin1Char(' ') + (n == 1 ? one : many);
}

// A byte count in decimal units, as the desktop's file manager writes sizes:
// below 1000 in bytes, else with one decimal rounded half up (5,880,759 is
// "5.9 MB", 1,950 is "2.0 kB"), in the largest unit that keeps the figure
// under 1000 (999,999 is "1.0 MB", not "1,000.0 kB").
inline QString byteSizeText(qint64 bytes)
{
    const QLocale locale;
    if (bytes > -1000 && bytes < 1000)
        return countText(bytes, QStringLiteral("byte"), QStringLiteral("bytes"));
    static const char* const units[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    const bool negative = bytes < 0;
    // The magnitude, kept clear of the overflow at the most negative value.
    const quint64 n = negative ? quint64(-(bytes + 1)) + 1 : quint64(bytes);
    quint64 tenth = 100; // a tenth of the unit in bytes
    qsizetype unit = 0;
    quint64 tenths = (n + tenth / 2) / tenth;
    while (tenths >= 10000 && unit + 1 < qsizetype(std::size(units))) {
        tenth *= 1000;
        ++unit;
        tenths = (n + tenth / 2) / tenth;
    }
    const QString figure = locale.toString(double(tenths) / 10.0, 'f', 1);
    return (negative ? QStringLiteral("-") : QString()) + figure + QLatin1Char(' ') + QLatin1String(units[unit]);
}

// A size as byteSizeText writes it, or "—" where there is none (zero or
// less): how lists, cards and messages show an empty or unknown size.
inline QString byteSizeOrDash(qint64 bytes) { return bytes >= 1 ? byteSizeText(bytes) : QStringLiteral("—"); }

// A file time as "MM-dd · HH:mm" in local time; at or before 1970 is "—".
inline QString fileDateText(double secondsSince1970)
{
    if (secondsSince1970 <= 0)
        return QStringLiteral("—");
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(qint64(secondsSince1970 * 1000.0));
    return t.toString(QStringLiteral("MM-dd · HH:mm"));
}

// The display name of an AI provider key: "claude" and "anthropic" give
// "Claude"; an unknown key is written with each word capitalised.
QString providerName(const QString& key);

// A path with the home folder written as "~" ("~/Documents"); other paths
// as they are.
QString abbreviatedPath(const QString& path);

// The folder line of a row: its parent folder, abbreviated.
QString folderLine(const QString& path);
