// How often a workspace syncs on its own; stored in the workspace settings by
// its label.
#pragma once

#include <QList>
#include <QString>

#include <optional>

// Each value needs a case in slackAutoSyncFrequencyText() and an entry in
// slackAutoSyncFrequencies(); without the entry its label cannot be read back.
enum class SlackAutoSyncFrequency { off, hourly, daily, weekly, monthly };

// "Off", "Hourly", "Daily", "Weekly", "Monthly".
inline QString slackAutoSyncFrequencyText(SlackAutoSyncFrequency f)
{
    switch (f) {
    case SlackAutoSyncFrequency::off: return QStringLiteral("Off");
    case SlackAutoSyncFrequency::hourly: return QStringLiteral("Hourly");
    case SlackAutoSyncFrequency::daily: return QStringLiteral("Daily");
    case SlackAutoSyncFrequency::weekly: return QStringLiteral("Weekly");
    case SlackAutoSyncFrequency::monthly: return QStringLiteral("Monthly");
    }
    // Reached only by a value outside the enum, such as a cast integer. With no default case,
    // compilers can warn when a new value lacks its label.
    return {};
}

inline const QList<SlackAutoSyncFrequency>& slackAutoSyncFrequencies()
{
    static const QList<SlackAutoSyncFrequency> all = {SlackAutoSyncFrequency::off, SlackAutoSyncFrequency::hourly,
                                                      SlackAutoSyncFrequency::daily, SlackAutoSyncFrequency::weekly,
                                                      SlackAutoSyncFrequency::monthly};
    return all;
}

// Tries the label of each listed value and compares exactly: "Daily" matches at the third entry,
// while "daily" or an empty text gives nullopt.
inline std::optional<SlackAutoSyncFrequency> slackAutoSyncFrequencyFromText(const QString& text)
{
    for (SlackAutoSyncFrequency f : slackAutoSyncFrequencies())
        if (slackAutoSyncFrequencyText(f) == text)
            return f;
    return std::nullopt;
}
