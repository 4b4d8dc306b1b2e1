#include "Model/Drive/CompressText.h"

#include "Model/Models/Format.h"
#include "Platform/Originals.h"

#include <algorithm>

namespace CompressText {

QString files(qint64 n) { return n == 1 ? QStringLiteral("file") : QStringLiteral("files"); }

QString sheetTitle(qint64 count)
{
    return QStringLiteral("Compress ") + groupedNumber(count) + QLatin1Char(' ') + files(count);
}

QString counter(qint64 done, qint64 total)
{
    const qint64 k = std::min(done + 1, total);
    return QStringLiteral("Compressing ") + groupedNumber(k) + QStringLiteral(" of ") + groupedNumber(total);
}

double fileEstimate(qint64 outBytes, qint64 fileSize)
{
    if (fileSize <= 0)
        return 0;
    return std::min(double(outBytes) / (double(fileSize) * 0.13), 0.97);
}

double barFraction(qint64 done, qint64 total, double estimate)
{
    const double base = total > 0 ? double(done) / double(total) : 0.0;
    const double divisor = total < 2 ? 1.0 : double(total);
    return std::min(std::max(base, base + estimate / divisor), 1.0);
}

QString statsLine(qint64 outBytes, qint64 savedBytes, qint64 seconds)
{
    const QString written = outBytes < 1 ? QStringLiteral("reading…") : byteSizeText(outBytes) + QStringLiteral(" written");
    return written + QStringLiteral(" · ") + byteSizeOrDash(savedBytes) + QStringLiteral(" saved · ")
        + QString::asprintf("%lld", static_cast<long long>(std::max<qint64>(seconds, 0))) + QLatin1Char('s');
}

QString resultLine(const QString& status, qint64 done)
{
    if (!status.isEmpty())
        return status;
    return QStringLiteral("Compressed ") + groupedNumber(done) + QLatin1Char(' ') + files(done);
}

QString headline(qint64 savedBytes) { return QStringLiteral("Saved ") + byteSizeOrDash(savedBytes); }

QString runStatus(qint64 compressed, qint64 savedBytes, qint64 sent, qint64 skipped)
{
    QString s = QStringLiteral("Compressed ") + QString::number(compressed) + QLatin1Char(' ') + files(compressed)
        + QStringLiteral(" · saved ") + byteSizeOrDash(savedBytes);
    if (sent > 0)
        s += QStringLiteral(" · ") + QString::number(sent) + QStringLiteral(" sent to Glacier");
    if (skipped > 0)
        s += QStringLiteral(" · ") + QString::number(skipped) + QStringLiteral(" skipped");
    return s;
}

QString changedNote(const QStringList& names)
{
    if (names.isEmpty())
        return QString();
    if (names.size() == 1)
        return QStringLiteral(" · kept “%1”: it %2").arg(names.first(), Originals::changedReason());
    return QStringLiteral(" · kept %1 files that changed while they were being archived: %2")
        .arg(names.size())
        .arg(names.join(QStringLiteral(", ")));
}

} // namespace CompressText
