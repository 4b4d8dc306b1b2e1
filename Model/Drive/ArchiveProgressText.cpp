/*
 * Builds the texts and the visibility of an archive run's card and pill from the arguments alone,
 * so the caller has to ask again as time passes or a flag changes.
 */
#include "Model/Drive/ArchiveProgressText.h"

#include <algorithm>

namespace ArchiveProgressText {

qint64 elapsedSeconds(const QDateTime& start, const QDateTime& now)
{
    if (!start.isValid() || !now.isValid())
        return 0;
    // Integer division truncates toward zero: 59.9 s is 59.
    return std::max<qint64>(0, start.msecsTo(now) / 1000);
}

QString title(const QString& name) { return QStringLiteral("Archiving ") + name + QStringLiteral("…"); }

QString runningLine(qint64 seconds, bool stopping)
{
    if (stopping)
        return QStringLiteral("Stopping…");
    return QStringLiteral("Compressing the whole folder · ") + QString::number(seconds) + QLatin1Char('s');
}

QString pillName(const QString& name) { return QStringLiteral("Archiving ") + name; }

QString pillLine(qint64 seconds, bool stopping)
{
    // `+` binds tighter than `?:`, so the "s" belongs to the number only.
    return stopping ? QStringLiteral("Stopping…") : QString::number(seconds) + QLatin1Char('s');
}

Look look(bool archiving, bool minimized)
{
    Look l;
    // Both need `archiving`, so a `minimized` left set between runs shows nothing.
    l.cardShown = archiving && !minimized;
    l.pillShown = archiving && minimized;
    return l;
}

} // namespace ArchiveProgressText
