// Pins the default locale to English (United States) for its lifetime, so
// counts are written with a comma between thousands whatever the machine's
// locale; the locale before it comes back afterwards.
#pragma once

#include <QLocale>

class PinnedLocale {
public:
    PinnedLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~PinnedLocale() { QLocale::setDefault(m_previous); }
    PinnedLocale(const PinnedLocale&) = delete;
    PinnedLocale& operator=(const PinnedLocale&) = delete;

private:
    QLocale m_previous;
};
