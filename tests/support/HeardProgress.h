// What a screen reader hears of a progress bar's progress, as one line:
// "0.4 from 0 to 1" (its value, from, to), "busy" for one that cannot say
// how far it is, "no value" for one that says neither, and "<not heard>"
// when there is no such progress bar.
//     EXPECT_EQ(heardProgress(heard(QAccessible::ProgressBar, "Copying")), "0.4 from 0 to 1");
#pragma once

#include <QAccessible>
#include <QString>

inline QString heardProgress(QAccessibleInterface* bar)
{
    if (!bar || bar->role() != QAccessible::ProgressBar)
        return QStringLiteral("<not heard>");
    if (QAccessibleValueInterface* value = bar->valueInterface()) {
        const QString said = QStringLiteral("%1 from %2 to %3")
                                 .arg(value->currentValue().toDouble())
                                 .arg(value->minimumValue().toDouble())
                                 .arg(value->maximumValue().toDouble());
        return bar->state().busy ? said + QStringLiteral(", busy") : said;
    }
    return bar->state().busy ? QStringLiteral("busy") : QStringLiteral("no value");
}
