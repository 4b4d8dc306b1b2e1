// The locale-aware, case-insensitive name order of listings. Under the C
// locale (which has no collation rules) English rules stand in.
#pragma once

#include <QCollator>
#include <QLocale>

inline QCollator nameCollator()
{
    const QLocale system;
    QCollator c(system.language() == QLocale::C ? QLocale(QLocale::English) : system);
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
}
