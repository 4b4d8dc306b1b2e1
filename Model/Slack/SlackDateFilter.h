// The arithmetic behind the Slack date filter controls (`SlackDateFilter` of
// Korvane.Slack): the years offered, the month names, and the date each menu
// choice writes. Dates are the user's local time; a choice the calendar
// cannot form (29 February of a common year) changes nothing.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class SlackDateFilter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The first year offered.
    static constexpr int firstYear = 2000;

    // From next year (the year of `now` plus one) down to 2000, newest first.
    static QList<int> years(const QDateTime& now);
    // Where the date's year stands in years(now); -1 (no choice) outside it.
    static int yearIndex(const QDateTime& date, const QDateTime& now);
    // The date's month and day in `year`, at 00:00.
    static std::optional<QDateTime> withYear(const QDateTime& date, int year);
    // Day 1 of `month` in the date's year, at 00:00.
    static std::optional<QDateTime> withMonth(const QDateTime& date, int month);
    // Day 1 of the date's month in `year`, at 00:00.
    static std::optional<QDateTime> withMonthYear(const QDateTime& date, int year);
    // The day field: `day` of `month` in `year`, at the date's time of day;
    // a day past the month's end becomes its last day.
    static std::optional<QDateTime> withDay(const QDateTime& date, int year, int month, int day);
    // Days in a month (31 for a month the calendar cannot form).
    static int daysInMonth(int year, int month);
    // The twelve month names of the user's locale, January first.
    static QStringList monthNames(bool abbreviated = false);

    // ---- For QML (the current moment; answers undefined for "nothing") ----
    Q_INVOKABLE QVariantList yearList() const;
    Q_INVOKABLE int yearIndexOf(const QDateTime& date) const;
    Q_INVOKABLE QStringList months() const { return monthNames(false); }
    Q_INVOKABLE QStringList shortMonths() const { return monthNames(true); }
    Q_INVOKABLE int days(int year, int month) const { return daysInMonth(year, month); }
    Q_INVOKABLE QVariant yearChoice(const QDateTime& date, int year) const;
    Q_INVOKABLE QVariant monthChoice(const QDateTime& date, int month) const;
    Q_INVOKABLE QVariant monthYearChoice(const QDateTime& date, int year) const;
    Q_INVOKABLE QVariant dayChoice(const QDateTime& date, int year, int month, int day) const;
    // The date itself, or the current moment when it is not valid (a
    // workspace without settings shows the current moment).
    Q_INVOKABLE QDateTime shown(const QDateTime& date) const;
};
