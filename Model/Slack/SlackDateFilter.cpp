#include "Model/Slack/SlackDateFilter.h"

#include <QLocale>

#include <algorithm>

namespace {

std::optional<QDateTime> localDate(const QDate& day, const QTime& time)
{
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime made(day, time, Qt::LocalTime);
    if (!made.isValid())
        return std::nullopt;
    return made;
}

QVariant answer(const std::optional<QDateTime>& date)
{
    return date ? QVariant(*date) : QVariant();
}

} // namespace

QList<int> SlackDateFilter::years(const QDateTime& now)
{
    QList<int> out;
    const int next = now.toLocalTime().date().year() + 1;
    for (int y = next; y >= firstYear; --y)
        out << y;
    return out;
}

int SlackDateFilter::yearIndex(const QDateTime& date, const QDateTime& now)
{
    if (!date.isValid())
        return -1;
    return int(years(now).indexOf(date.toLocalTime().date().year()));
}

std::optional<QDateTime> SlackDateFilter::withYear(const QDateTime& date, int year)
{
    if (!date.isValid())
        return std::nullopt;
    const QDate d = date.toLocalTime().date();
    return localDate(QDate(year, d.month(), d.day()), QTime(0, 0));
}

std::optional<QDateTime> SlackDateFilter::withMonth(const QDateTime& date, int month)
{
    if (!date.isValid())
        return std::nullopt;
    return localDate(QDate(date.toLocalTime().date().year(), month, 1), QTime(0, 0));
}

std::optional<QDateTime> SlackDateFilter::withMonthYear(const QDateTime& date, int year)
{
    if (!date.isValid())
        return std::nullopt;
    return localDate(QDate(year, date.toLocalTime().date().month(), 1), QTime(0, 0));
}

std::optional<QDateTime> SlackDateFilter::withDay(const QDateTime& date, int year, int month, int day)
{
    if (!date.isValid() || day < 1)
        return std::nullopt;
    const QDate first(year, month, 1);
    if (!first.isValid())
        return std::nullopt;
    return localDate(QDate(year, month, std::min(day, first.daysInMonth())), date.toLocalTime().time());
}

int SlackDateFilter::daysInMonth(int year, int month)
{
    const QDate first(year, month, 1);
    return first.isValid() ? first.daysInMonth() : 31;
}

QStringList SlackDateFilter::monthNames(bool abbreviated)
{
    const QLocale locale;
    QStringList names;
    for (int m = 1; m <= 12; ++m)
        names << locale.standaloneMonthName(m, abbreviated ? QLocale::ShortFormat : QLocale::LongFormat);
    return names;
}

QVariantList SlackDateFilter::yearList() const
{
    QVariantList out;
    for (int y : years(QDateTime::currentDateTime()))
        out << y;
    return out;
}

int SlackDateFilter::yearIndexOf(const QDateTime& date) const { return yearIndex(date, QDateTime::currentDateTime()); }

QVariant SlackDateFilter::yearChoice(const QDateTime& date, int year) const { return answer(withYear(date, year)); }

QVariant SlackDateFilter::monthChoice(const QDateTime& date, int month) const
{
    return answer(withMonth(date, month));
}

QVariant SlackDateFilter::monthYearChoice(const QDateTime& date, int year) const
{
    return answer(withMonthYear(date, year));
}

QVariant SlackDateFilter::dayChoice(const QDateTime& date, int year, int month, int day) const
{
    return answer(withDay(date, year, month, day));
}

QDateTime SlackDateFilter::shown(const QDateTime& date) const
{
    return date.isValid() ? date : QDateTime::currentDateTime();
}
