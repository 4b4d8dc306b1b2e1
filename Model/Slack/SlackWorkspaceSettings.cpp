/*
 * Builds the settings record of one workspace and converts it to and from JSON. A fresh record
 * starts in make(), which fills defaults and then, when given the older separate keys, lays their
 * values over them. A stored record comes back through fromJson(), which reads each value through
 * one Fields object and refuses the whole record if a present value was unusable. Two date scales
 * meet here: the older keys count from 1970 and go through unixDate(), while the JSON form goes
 * through SlackReferenceDate, so a number from one must not be fed to the other.
 */
#include "Model/Slack/SlackWorkspaceSettings.h"

#include "Model/Slack/SlackReferenceDate.h"
#include "Platform/Settings.h"

#include <QJsonArray>

#include <algorithm>

namespace {

// The earlier separate settings.
const QString legacyChannels = QStringLiteral("korvane.slack.selectedChannels");
const QString legacyDestination = QStringLiteral("korvane.slack.downloadDestination");
const QString legacyPrecision = QStringLiteral("korvane.slack.datePrecision");
const QString legacyStart = QStringLiteral("korvane.slack.dateStart");
const QString legacyEnd = QStringLiteral("korvane.slack.dateEnd");
const QString legacyLastSync = QStringLiteral("korvane.slack.lastSync");
const QString legacyScopes = QStringLiteral("korvane.slack.dmScopesGranted");

// A number of seconds since 1970 when greater than 0.
std::optional<QDateTime> unixDate(const Settings& s, const QString& key)
{
    // The test is written as !(n > 0) so that NaN is refused along with zero and negatives. The
    // upper bound keeps the product with 1000 inside qint64: 1e14 seconds give 1e17 milliseconds.
    // A value of 1700000000.5 becomes 1700000000500, so fractions of a second survive down to the
    // millisecond.
    const std::optional<double> n = s.number(key);
    if (!n || !(*n > 0) || *n > 1e14)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(*n * 1000.0), Qt::UTC).toLocalTime();
}

// Reads one field of a record; `ok` turns false on a value of another type.
class Fields {
public:
    explicit Fields(const QJsonObject& o) : m_o(o) {}
    // Shared by all the readers and never set back to true, so one check after the last read
    // covers the whole record. A missing value leaves it alone; only a present but unusable one
    // clears it.
    bool ok = true;

    std::optional<QJsonValue> present(const char* key) const
    {
        // A missing key and an explicit null are folded together here, so the readers below treat
        // both as "take the default".
        const QJsonValue v = m_o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        return v;
    }
    std::optional<QString> text(const char* key)
    {
        const auto v = present(key);
        if (!v)
            return std::nullopt;
        // A value of another type still returns an empty string, not nothing, so a caller can't
        // tell from the result alone and has to look at ok.
        ok = ok && v->isString();
        return v->toString();
    }
    std::optional<QDateTime> date(const char* key)
    {
        const auto v = present(key);
        if (!v)
            return std::nullopt;
        // A number that SlackReferenceDate cannot turn into a date counts as a failure just like a
        // value of another type.
        const auto d = v->isDouble() ? SlackReferenceDate::fromSeconds(v->toDouble()) : std::nullopt;
        ok = ok && d.has_value();
        return d ? std::optional<QDateTime>(d->toLocalTime()) : std::nullopt;
    }
    std::optional<int> integer(const char* key)
    {
        const auto v = present(key);
        if (!v)
            return std::nullopt;
        const double d = v->toDouble();
        const bool whole = v->isDouble() && d == double(int(d));
        ok = ok && whole;
        return whole ? std::optional<int>(int(d)) : std::nullopt;
    }
    std::optional<QSet<QString>> texts(const char* key)
    {
        const auto v = present(key);
        if (!v)
            return std::nullopt;
        if (!v->isArray()) {
            ok = false;
            return std::nullopt;
        }
        QSet<QString> out;
        for (const QJsonValue& item : v->toArray()) {
            // One item that is not a string refuses the whole list, so a partly read selection
            // never passes for the full one. Repeated ids collapse in the set.
            if (!item.isString()) {
                ok = false;
                return std::nullopt;
            }
            out.insert(item.toString());
        }
        return out;
    }

private:
    QJsonObject m_o;
};

} // namespace

QDateTime SlackWorkspaceSettings::oneYearBefore(const QDateTime& now)
{
    // addYears() moves 29 February to the 28th when the earlier year has no such day.
    const QDateTime before = now.addYears(-1);
    return before.isValid() ? before : now;
}

SlackWorkspaceSettings SlackWorkspaceSettings::make(const SlackConnection& connection, const Settings* legacy,
                                                    const QDateTime& now)
{
    SlackWorkspaceSettings s;
    s.teamID = connection.teamID;
    s.teamName = connection.teamName;
    s.userID = connection.userID;
    // Set before the older keys are looked at, because their value_or() calls fall back on these
    // two dates.
    s.dateStart = oneYearBefore(now);
    s.dateEnd = now;
    if (legacy) {
        const QStringList channels = legacy->textList(legacyChannels).value_or(QStringList{});
        s.selectedChannelIDs = QSet<QString>(channels.begin(), channels.end());
        s.downloadDestinationPath = legacy->text(legacyDestination);
        s.datePrecision = slackDatePrecisionFromText(legacy->text(legacyPrecision).value_or(QString()))
                              .value_or(SlackDatePrecision::all);
        s.dateStart = unixDate(*legacy, legacyStart).value_or(s.dateStart);
        s.dateEnd = unixDate(*legacy, legacyEnd).value_or(s.dateEnd);
        s.lastSync = unixDate(*legacy, legacyLastSync);
        // Without a stored number the version becomes 0, below currentScopeVersion, instead of
        // keeping the struct's default. Settings taken over from the older keys therefore don't
        // claim the newer permission set unless the number says so.
        const std::optional<double> scopes = legacy->number(legacyScopes);
        s.scopeVersion = scopes ? int(*scopes) : 0;
    }
    return s;
}

QJsonObject SlackWorkspaceSettings::toJson() const
{
    QStringList channels(selectedChannelIDs.begin(), selectedChannelIDs.end());
    // A QSet has no fixed iteration order, so without the sort equal settings could be written
    // differently from one run to the next.
    std::sort(channels.begin(), channels.end()); // the same settings give the same bytes
    QJsonObject o{{QStringLiteral("teamID"), teamID},
                  {QStringLiteral("teamName"), teamName},
                  {QStringLiteral("userID"), userID},
                  {QStringLiteral("selectedChannelIDs"), QJsonArray::fromStringList(channels)},
                  {QStringLiteral("datePrecision"), slackDatePrecisionText(datePrecision)},
                  {QStringLiteral("dateStart"), SlackReferenceDate::toSeconds(dateStart)},
                  {QStringLiteral("dateEnd"), SlackReferenceDate::toSeconds(dateEnd)},
                  {QStringLiteral("scopeVersion"), scopeVersion},
                  {QStringLiteral("autoSyncFrequency"), slackAutoSyncFrequencyText(autoSyncFrequency)}};
    // Absent dates get no key at all, which fromJson() reads back as no date.
    auto putDate = [&o](const char* key, const std::optional<QDateTime>& d) {
        if (d)
            o.insert(QLatin1String(key), SlackReferenceDate::toSeconds(*d));
    };
    if (downloadDestinationPath)
        o.insert(QStringLiteral("downloadDestinationPath"), *downloadDestinationPath);
    putDate("lastSync", lastSync);
    putDate("nextSyncAt", nextSyncAt);
    putDate("lastAutoSyncAt", lastAutoSyncAt);
    if (lastAutoSyncError)
        o.insert(QStringLiteral("lastAutoSyncError"), *lastAutoSyncError);
    return o;
}

std::optional<SlackWorkspaceSettings> SlackWorkspaceSettings::fromJson(const QJsonObject& o, const QDateTime& now)
{
    Fields f(o);
    SlackWorkspaceSettings s;
    // Only a missing or null teamID stops here. One of another type passes as an empty string and
    // is refused by the ok check at the end.
    const auto teamID = f.text("teamID");
    if (!teamID)
        return std::nullopt;
    s.teamID = *teamID;
    s.teamName = f.text("teamName").value_or(QStringLiteral("Slack"));
    s.userID = f.text("userID").value_or(QString());
    s.selectedChannelIDs = f.texts("selectedChannelIDs").value_or(QSet<QString>{});
    s.downloadDestinationPath = f.text("downloadDestinationPath");
    // A missing label keeps the struct's default, but an unknown one clears ok; the fallback value
    // then goes away with the refused record.
    if (const auto p = f.text("datePrecision")) {
        const auto precision = slackDatePrecisionFromText(*p);
        f.ok = f.ok && precision.has_value();
        s.datePrecision = precision.value_or(SlackDatePrecision::all);
    }
    s.dateStart = f.date("dateStart").value_or(oneYearBefore(now));
    s.dateEnd = f.date("dateEnd").value_or(now);
    s.lastSync = f.date("lastSync");
    // Unlike make() with older keys, a record without this key is taken to be at the current
    // version.
    s.scopeVersion = f.integer("scopeVersion").value_or(currentScopeVersion);
    if (const auto text = f.text("autoSyncFrequency")) {
        const auto frequency = slackAutoSyncFrequencyFromText(*text);
        f.ok = f.ok && frequency.has_value();
        s.autoSyncFrequency = frequency.value_or(SlackAutoSyncFrequency::off);
    }
    s.nextSyncAt = f.date("nextSyncAt");
    s.lastAutoSyncAt = f.date("lastAutoSyncAt");
    s.lastAutoSyncError = f.text("lastAutoSyncError");
    // Checked only after the last read, since any of the readers above may have cleared it.
    if (!f.ok)
        return std::nullopt;
    return s;
}
